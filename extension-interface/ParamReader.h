#pragma once
// A plug-in's reader of expression arguments: the first fetch of each expression call goes to
// the player's first-argument service, every later one to the next-argument service. The player
// never includes this header.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"

namespace zrplugin {

struct ParamReader;
using FetchRoutine = intptr_t (*)(ParamReader* reader, intptr_t passThrough, intptr_t wantedType);
struct ParamReader {
    ObjectHeader* owner;
    FetchRoutine routine;
};

// A service the player left empty answers 0.
inline intptr_t CallService(ServiceRoutine service, ObjectHeader* owner, intptr_t a, intptr_t b) {
    return service ? service(owner, a, b) : 0;
}

inline intptr_t FetchThrough(ServiceRoutine FrameRunServices::*service, ParamReader* reader,
                             intptr_t passThrough, intptr_t wantedType) {
    FrameRunState* frame = reader->owner ? reader->owner->frameRunState : nullptr;
    return frame ? CallService(frame->services.*service, reader->owner, wantedType, passThrough) : 0;
}

inline intptr_t ReadNextParam(ParamReader* reader, intptr_t passThrough, intptr_t wantedType) {
    return FetchThrough(&FrameRunServices::NextExpressionParameterService, reader, passThrough, wantedType);
}

inline intptr_t ReadFirstParam(ParamReader* reader, intptr_t passThrough, intptr_t wantedType) {
    reader->routine = ReadNextParam;
    return FetchThrough(&FrameRunServices::FirstExpressionParameterService, reader, passThrough, wantedType);
}

} // namespace zrplugin

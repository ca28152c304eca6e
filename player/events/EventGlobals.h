#pragma once
// The global values and strings of the frame's application, as the event routines read and
// write them: the application record's own tables (or its ancestor's when they are shared).
// Values are integers and doubles; a text stored into a value leaves the entry as it was.
#include "extension-interface/FrameRunState.h"
#include "player/events/Expression.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"

#include <cstdint>
#include <cstring>

// The table of values the frame's application reads and writes, when it is its own.
inline std::vector<ValueRecord>* OwnGlobalValues(FrameRunState* frameRunState) {
    AppRecord* app = frameRunState->app;
    if (!app || (app->shareValues && app->parent)) return nullptr;
    return &app->values;
}

inline ValueRecord ReadEventGlobalValue(FrameRunState* frameRunState, int32_t index) {
    std::vector<ValueRecord>* values = OwnGlobalValues(frameRunState);
    if (values && uint32_t(index) < values->size()) return LoadValue(&(*values)[size_t(index)]);
    return GetGlobalValue(frameRunState->app, index);
}

// A global's number into a record; false (nothing written) when the entry is not at hand.
inline bool ReadNumericGlobalValue(FrameRunState* frameRunState, int32_t index, ValueRecord* out) {
    std::vector<ValueRecord>* values = OwnGlobalValues(frameRunState);
    if (!values || uint32_t(index) >= values->size()) return false;
    CopyValue(out, &(*values)[size_t(index)]);
    return true;
}

inline void WriteEventGlobalValue(FrameRunState* frameRunState, int32_t index, const ValueRecord& value) {
    std::vector<ValueRecord>* values = OwnGlobalValues(frameRunState);
    if (values && uint32_t(index) < values->size() &&
        (value.type == ValueType::kInteger || value.type == ValueType::kDouble)) {
        CopyValue(&(*values)[size_t(index)], &value);
        return;
    }
    SetGlobalValue(frameRunState->app, index, value);
}

inline const char* ReadEventGlobalString(FrameRunState* frameRunState, int32_t index) {
    return GetGlobalString(frameRunState->app, index);
}
inline void WriteEventGlobalString(FrameRunState* frameRunState, int32_t index, const char* text) {
    SetGlobalString(frameRunState->app, index, text);
}

// The entry points of the physics plug-in. The player binds and calls the ones of
// PluginExports.h; the rest serve only the authoring tool and answer as stubs. Each keeps its
// argument count, which is part of its contract.
#include "base/ByteStream.h"
#include "extension-interface/PluginExports.h"
#include "kinetra/extension/Kinetra.h"
#include "kinetra/extension/KinetraListeners.h"

#include "Dynamics/Joints/knJoint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

using namespace kinetra;

namespace kinetra {

namespace {
// What the player's record holds after its header and blocks: the object's state lives on the
// heap, owned through this slot and released by DestroyRunObject.
struct RunObjectSlot {
    RunObjectData* data;
};

RunObjectSlot* SlotOf(ObjectHeader* object) {
    return zrkit::KindDataOf<RunObjectSlot>(object);
}
} // namespace

RunObjectData* DataOf(ObjectHeader* object) {
    RunObjectSlot* slot = SlotOf(object);
    return slot && slot->data && slot->data->object == object ? slot->data : nullptr;
}

namespace {

bool CapacityIsSound(int32_t capacity) {
    return capacity >= 0 && capacity <= kMaxTableCapacity;
}

template <class T> T** NewTable(int32_t capacity) {
    // One slot more than asked, so that a capacity of 0 still gives a table to free.
    return new (std::nothrow) T*[size_t(capacity) + 1]();
}

// Fills the record from stored data of the right size and version; false for data that cannot
// make a world (capacities out of range, a unit scale that is not a positive number).
bool ReadStoredData(RunObjectData* data, const uint8_t* editData) {
    using namespace EditOffset;
    // Its size was checked against the stored header; the fields are found by their offsets.
    const ByteReader stored(editData, kEditDataSize);
    auto ReadI32 = [&stored](size_t at) { return stored.from(at).i32(); };
    auto ReadF32 = [&stored](size_t at) { return stored.from(at).f32(); };
    auto ReadU8 = [&stored](size_t at) { return stored.from(at).u8(); };
    data->maxBodies = ReadI32(kMaxBodies);
    data->maxJoints = ReadI32(kMaxJoints);
    data->maxBodyDefs = ReadI32(kMaxBodyDefs);
    data->maxShapeDefs = ReadI32(kMaxShapeDefs);
    data->maxJointDefs = ReadI32(kMaxJointDefs);
    data->maxControllers = ReadI32(kMaxControllers);
    for (int32_t capacity : {data->maxBodies, data->maxJoints, data->maxBodyDefs, data->maxShapeDefs,
                             data->maxJointDefs, data->maxControllers})
        if (!CapacityIsSound(capacity)) return false;

    data->unitScale = ReadF32(kUnitScale);
    if (!(data->unitScale > 0.0f) || !std::isfinite(data->unitScale)) return false;

    if (!knReadSettings(editData + kSettings, kn_settingsSize, &data->settings)) return false;
    // The engine relies on its structural invariants and never establishes them itself.
    if (knValidateSettings(data->settings) != 0) knRepairSettings(&data->settings);

    data->storedGravity = knVec2(ReadF32(kGravityX), ReadF32(kGravityY));
    if (!Finite(data->storedGravity)) return false;
    data->allowSleep = ReadU8(kAllowSleep) != 0;
    const float inverseScale = 1.0f / data->unitScale;
    data->worldBoundary.lowerBound =
        inverseScale * knVec2(ReadF32(kBoundaryMinX), ReadF32(kBoundaryMinY));
    data->worldBoundary.upperBound =
        inverseScale * knVec2(ReadF32(kBoundaryMaxX), ReadF32(kBoundaryMaxY));
    if (!BoxIsProper(data->worldBoundary)) return false;
    // Iteration counts are taken as stored (0 or below runs none); only one past the ceiling is
    // held at it.
    data->positionIterations = std::min(ReadI32(kPositionIterations), kMaxIterations);
    data->velocityIterations = std::min(ReadI32(kVelocityIterations), kMaxIterations);
    // The step is taken as stored (one of 0 or less steps nothing); one that is not a number
    // cannot step a world.
    data->timeStep = ReadF32(kTimeStep);
    if (!std::isfinite(data->timeStep)) return false;
    data->useWarmStarting = ReadU8(kUseWarmStarting) != 0;
    data->usePositionCorrection = ReadU8(kUsePositionCorrection) != 0;
    data->useCCD = ReadU8(kUseCCD) != 0;
    data->anglesAreReal = ReadU8(kAnglesAreReal) == 1;
    data->automaticUpdate = ReadU8(kAutomaticUpdate) != 0;
    return true;
}

// Releases whatever a record holds, also one whose creation stopped half-way.
void ReleaseRecord(RunObjectData* data) {
    DeleteCallbacks(data);
    DeleteDefinitions(data);
    if (data->world) knWorld::Destroy(data->world);
    data->world = nullptr;
    delete[] data->bodies;
    delete[] data->joints;
    delete[] data->bodyDefs;
    delete[] data->jointDefs;
    delete[] data->shapeDefs;
    delete[] data->controllers;
    delete[] data->objectBodyMap;
    delete[] data->objectCreationIds;
    DeleteListeners(data);
    // The teardown of the world reports the joints that go with it; those are not raised.
    DeleteCallbacks(data);
    data->ray.Release();
    delete data->currentBodyDef;
    delete data->currentJointDef;
    delete data->currentShapeDef;
    delete data->reader;
    if (RunObjectSlot* slot = SlotOf(data->object)) slot->data = nullptr;
    delete data;
}

} // namespace
} // namespace kinetra

// ---- Entry points the player calls.

intptr_t GetInfos(intptr_t code) {
    return zrkit::AnswerInfo(kPlugin, code);
}

intptr_t GetRunObjectInfos(PlayerServices*, ExtensionRunInfo* info) {
    return zrkit::AnswerRunInfo(kPlugin, Routines(), info);
}

intptr_t GetRunObjectDataSize(FrameRunState*, const uint8_t*) {
    return ExtensionObjectSize(sizeof(RunObjectSlot));
}

// Stored data shorter than its 180 bytes or of another version cannot make a world: the object
// is refused (a non-zero answer) rather than read past its data.
intptr_t CreateRunObject(ObjectHeader* object, const uint8_t* editData, ObjectCreateInfo*) {
    RunObjectSlot* slot = SlotOf(object);
    if (!slot || DataOf(object)) return 1;
    ExtensionEditHeader header;
    if (!ReadExtensionEditHeader(editData, kExtensionEditHeaderSize, &header)) return 1;
    if (header.totalSize < kEditDataSize || header.version != kEditDataVersion) return 1;

    auto* data = new (std::nothrow) RunObjectData(object);
    if (!data) return 1;
    slot->data = data;
    bool built = (data->reader = new (std::nothrow) ParamReader{object, ReadFirstParam}) != nullptr;
    built = built && ReadStoredData(data, editData);
    if (built) {
        data->bodies = NewTable<knBody>(data->maxBodies);
        data->joints = NewTable<knJoint>(data->maxJoints);
        data->bodyDefs = NewTable<knBodyDef>(data->maxBodyDefs);
        data->jointDefs = NewTable<knJointDef>(data->maxJointDefs);
        data->shapeDefs = NewTable<knShapeDef>(data->maxShapeDefs);
        data->controllers = NewTable<knController>(data->maxControllers);
        built = data->bodies && data->joints && data->bodyDefs && data->jointDefs && data->shapeDefs &&
                data->controllers;
    }
    if (built) {
        const FrameRunState* frame = object->frameRunState;
        const int32_t count = frame && frame->maxObjects > 0 ? frame->maxObjects : 0;
        data->objectBodyMap = new (std::nothrow) int32_t[size_t(count) + 1];
        data->objectCreationIds = new (std::nothrow) uint16_t[size_t(count) + 1]();
        built = data->objectBodyMap != nullptr && data->objectCreationIds != nullptr;
        if (built) {
            data->objectBodyMapSize = count;
            for (int32_t i = 0; i < count; ++i) data->objectBodyMap[i] = -1;
        }
    }
    built = built && CreateListeners(data) && CreateWorld(data);
    if (!built) {
        ReleaseRecord(data);
        return 1;
    }
    return 0;
}

intptr_t DestroyRunObject(ObjectHeader* object, intptr_t) {
    RunObjectData* data = DataOf(object);
    if (!data) return 0;
    FlushCallbacks(data);
    ReleaseRecord(data);
    return 0;
}

intptr_t HandleRunObject(ObjectHeader* object) {
    RunObjectData* data = DataOf(object);
    if (!data) return 0;
    if (data->automaticUpdate)
        UpdateWorld(data);
    else
        FlushCallbacks(data);
    return 0;
}

// The stored data never changes shape: nothing to upgrade.
void* UpdateEditStructure(PlayerServices*, const uint8_t*) {
    return nullptr;
}

#include "extension-interface/IdleExports.inc"

// ---- Entry points of the authoring tool only.
#include "extension-interface/AuthoringExports.inc"

// The shared answers and checks of the plug-ins.
#include "extension-kit/PluginKit.h"

namespace zrkit {

namespace {
// GetInfos codes the player asks.
constexpr intptr_t kInterfaceVersionInfo = 0;
constexpr intptr_t kPlayerFlagsInfo = 2;
constexpr intptr_t kInterfaceFamilyInfo = 6;
constexpr intptr_t kBuildInfo = 7;
} // namespace

intptr_t AnswerInfo(const PluginDescription& plugin, intptr_t code) {
    if (code == kInterfaceVersionInfo) return 0x300;
    if (code == kPlayerFlagsInfo) return 0x100;
    if (code == kInterfaceFamilyInfo) return 2;
    if (code == kBuildInfo) return plugin.buildNumber;
    return 0;
}

intptr_t AnswerRunInfo(const PluginDescription& plugin, const RoutineTables& routines, ExtensionRunInfo* info) {
    if (!info) return 0;
    *info = ExtensionRunInfo{};
    // The record was reset just above, so a field not set below keeps nothing from an earlier
    // call. It takes pointers to the tables, not copies, so the tables must outlive it.
    info->conditions = routines.conditions;
    info->actions = routines.actions;
    info->expressions = routines.expressions;
    // The counts leave out the null entry that ends each table: 3 conditions mean a count of 3
    // over an array of 4.
    info->conditionCount = plugin.conditionCount;
    info->actionCount = plugin.actionCount;
    info->expressionCount = plugin.expressionCount;
    // Only the low 16 bits survive, so a size of 0x10000 would be reported as 0.
    info->editDataSize = uint16_t(plugin.editDataSize);
    info->flags = plugin.runInfoFlags;
    info->hookPriority = plugin.hookPriority;
    info->editPreferences = 0;
    info->identifier = plugin.identifier;
    info->editDataVersion = uint16_t(plugin.editDataVersion);
    return 1;
}

FrameRunState* FrameOf(const ObjectHeader* object) {
    return object ? object->frameRunState : nullptr;
}

intptr_t ActionParameter(ObjectHeader* object, intptr_t wantedType) {
    FrameRunState* frame = FrameOf(object);
    // No object, no frame and an empty service all give 0, which a caller cannot tell from a
    // parameter whose value is 0.
    return frame ? zrplugin::CallService(frame->services.ActionParameterService, object, wantedType, 0) : 0;
}

void RaiseCondition(ObjectHeader* object, int32_t condition) {
    if (FrameRunState* frame = FrameOf(object))
        zrplugin::CallService(frame->services.TriggerExtensionEventService, object, condition, 0);
}

intptr_t FloatResult(ObjectHeader* object, double value) {
    // The answer travels as an integer, so this flag marks it as float bits: 1.0 goes back as
    // 0x3F800000. The object must not be null here.
    object->stateFlags |= ObjectStateFlags::kFloatResult;
    return FloatToValue(float(value));
}

ObjectHeader* LiveObject(const FrameRunState* frame, intptr_t value) {
    if (!frame || !frame->objectTable || value == 0) return nullptr;
    // Searched, not looked up by the number the record holds: the value may point anywhere.
    for (int32_t i = 0; i < frame->maxObjects; ++i) {
        ObjectHeader* object = frame->objectTable[i].object;
        // The value is only compared as an address; the fields read belong to the table's own
        // object. An entry filed under another number, or with a creation id of 0, does not count
        // as live.
        if (object && reinterpret_cast<intptr_t>(object) == value)
            return object->number == i && object->creationId != 0 ? object : nullptr;
    }
    return nullptr;
}

namespace {
// The record at the cursor, when the value handed over is that record and it is an object's.
const EventParameter* ObjectRecordAt(const EventParameter* cursor, intptr_t value) {
    if (!cursor || reinterpret_cast<intptr_t>(cursor) != value) return nullptr;
    // The cast keeps the comparison signed, so a negative size fails instead of turning into a
    // huge unsigned one.
    if (cursor->type != ParameterType::kObject || cursor->size < int16_t(sizeof(ObjectParameter))) return nullptr;
    return cursor;
}
} // namespace

const EventParameter* ObjectParameterAt(const ObjectHeader* object, intptr_t value) {
    return ObjectRecordAt(object ? object->currentParameter : nullptr, value);
}

const EventParameter* ReadObjectParameter(ObjectHeader* object) {
    // Taken before the read, because the service moves the cursor on; compared afterwards, the
    // value would meet the next parameter and be refused.
    const EventParameter* cursor = object ? object->currentParameter : nullptr;
    return ObjectRecordAt(cursor, ActionParameter(object, WantedType::kAsEvaluated));
}

} // namespace zrkit

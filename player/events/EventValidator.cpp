// The one check between loading an event program and preparing it. Everything the rest of the
// engine walks without checking again is checked here: the nesting of groups, elements,
// parameters and tokens, the kinds and numbers that index routine tables, the parameters each
// object routine reads, the data each
// parameter type must hold, the end of every expression and the targets of group activation.
#include "extension-interface/ExtensionBasics.h"
#include "player/events/EventProgram.h"
#include "player/events/KindCounts.h"
#include "player/events/RoutineParameters.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Each check answers false for a malformed program.
struct Validator {
    const uint8_t* base;
    uint32_t end; // the end marker's offset: groups lie before it
    std::vector<uint32_t> groupStarts;
    std::vector<uint32_t> activationTargets; // offsets that must be group-start markers

    bool NumberInRange(int kind, int number, bool condition) const {
        if (IsSystemKind(kind)) {
            const KindRoutineCounts& counts = SystemKindCounts(kind);
            return condition ? number >= -int(counts.conditions) : number < int(counts.actions);
        }
        if (IsBuiltInObjectKind(kind)) {
            const KindRoutineCounts& own = kBuiltInOwnCounts[kind - 2];
            return condition ? number >= -(kCommonRange + int(own.conditions))
                             : number < kCommonRange + int(own.actions);
        }
        // Backdrop kinds and the unused kinds reach empty cells; an extension's own range is
        // known only once its plug-in runs, and its dispatch checks it then.
        return true;
    }

    bool HasTerminatedText(const uint8_t* text, uint32_t room) const {
        return room > 0 && std::memchr(text, 0, room) != nullptr;
    }

    bool CheckTokens(const uint8_t* tokens, uint32_t room) const {
        uint32_t at = 0;
        for (;;) {
            if (room - at < 4) return false; // no end token
            const uint8_t* token = tokens + at;
            if (TokenWord(token) == 0) return true;
            if (room - at < kTokenHeadSize) return false;
            int kind = TokenKind(token), number = TokenNumber(token), size = TokenSize(token);
            if (size < int(kTokenHeadSize) || (size & 1) || uint32_t(size) > room - at) return false;
            uint32_t dataSize = uint32_t(size) - kTokenHeadSize;
            if (kind < ObjectKind::kFirst || kind > ObjectKind::kLast) return false;
            if (kind == ObjectKind::kOperator) {
                // Operators 2 to 18, the end and separator marks from 20; nothing odd below 20.
                if (number < Operator::kAdd || (number < Operator::kFirstEnd && (number & 1))) return false;
            } else if (kind == ObjectKind::kSystem) {
                if (number < -1 || number >= int(SystemKindCounts(kind).expressions)) return false;
                const uint8_t* data = TokenData(token);
                if ((number == SystemExpressions::kIntegerConstant && dataSize < 4) ||
                    (number == SystemExpressions::kDoubleConstant && dataSize < 8) ||
                    ((number == SystemExpressions::kStoredGlobalValue ||
                      number == SystemExpressions::kStoredGlobalString) &&
                     dataSize < 6) ||
                    (number == SystemExpressions::kTextConstant && !HasTerminatedText(data, dataSize)))
                    return false;
            } else if (IsSystemKind(kind)) {
                if (number < 0 || number >= int(SystemKindCounts(kind).expressions)) return false;
            } else {
                // An object's value: the token holds an object-info number and its reference.
                if (dataSize < 4 || number < 0) return false;
                if (IsBuiltInObjectKind(kind) &&
                    number >= kCommonRange + int(kBuiltInOwnCounts[kind - 2].expressions))
                    return false;
            }
            at += uint32_t(size);
        }
    }

    bool CheckParameter(const EventParameter* parameter) const {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(parameter) + kParameterHeadSize;
        uint32_t size = ParameterDataSize(parameter);
        int type = parameter->type;
        if (type < 1 || type > ParameterType::kLast) return false;
        if (IsExpressionType(type)) return size >= 2 && CheckTokens(data + 2, size - 2);
        if (uint32_t fixed = ParameterTypeDataSize(type)) return size >= fixed;
        switch (type) {
            case ParameterType::kFileNameAt2: return size > 2 && HasTerminatedText(data + 2, size - 2);
            case ParameterType::kFileName:
            case ParameterType::kFileName63: return HasTerminatedText(data, size);
            default: return true;
        }
    }

    // System routines that read fixed records from their parameters.
    bool CheckSystemElement(const EventElement* element, const EventParameter* first, uint32_t firstOffset) {
        bool condition = IsCondition(element);
        int number = element->number;
        bool groupMarker = condition && number == SystemConditions::kGroupStart;
        bool activation =
            condition ? number == SystemConditions::kGroupIsActive
                      : number == SystemActions::kActivateGroup || number == SystemActions::kDeactivateGroup;
        bool program = !condition && number == SystemActions::kExecuteProgram;
        if (!groupMarker && !activation && !program) return true;
        if (ParameterCount(element) < 1) return false;
        uint32_t size = ParameterDataSize(first);
        const uint8_t* data = reinterpret_cast<const uint8_t*>(first) + kParameterHeadSize;
        if (groupMarker) return size >= 2;
        if (activation) {
            if (size < 4) return false;
            int64_t target = int64_t(firstOffset) + LoadI32(data);
            if (target < 0 || target >= int64_t(end)) return false;
            activationTargets.push_back(uint32_t(target));
            return true;
        }
        // Flags, a path of kPathBufferSize bytes holding its end, then the command line's text.
        return size > 2 + kPathBufferSize && HasTerminatedText(data + 2, kPathBufferSize) &&
               HasTerminatedText(data + 2 + kPathBufferSize, size - 2 - kPathBufferSize);
    }

    bool CheckElement(uint32_t at, uint32_t groupEnd, bool condition, uint32_t& next) {
        uint32_t head = condition ? kConditionHeadSize : kActionHeadSize;
        if (groupEnd - at < head) return false;
        auto element = reinterpret_cast<const EventElement*>(base + at);
        int size = element->size;
        if (size < int(head) || (size & 1) || uint32_t(size) > groupEnd - at) return false;
        if (IsCondition(element) != condition) return false;
        if (element->kind < ObjectKind::kFirst || element->kind > ObjectKind::kLast) return false;
        if (!NumberInRange(element->kind, element->number, condition)) return false;
        if (ParameterCount(element) < RoutineParameterCount(element->kind, element->number)) return false;
        uint32_t elementEnd = at + uint32_t(size);
        uint32_t p = at + head;
        const EventParameter* first = reinterpret_cast<const EventParameter*>(base + p);
        for (int i = 0; i < ParameterCount(element); ++i) {
            if (elementEnd - p < kParameterHeadSize) return false;
            auto parameter = reinterpret_cast<const EventParameter*>(base + p);
            int psize = parameter->size;
            if (psize < int(kParameterHeadSize) || (psize & 1) || uint32_t(psize) > elementEnd - p)
                return false;
            if (!CheckParameter(parameter)) return false;
            p += uint32_t(psize);
        }
        if (element->kind == ObjectKind::kSystem && !CheckSystemElement(element, first, at + head))
            return false;
        next = elementEnd;
        return true;
    }

    bool CheckGroups() {
        uint32_t at = 0;
        for (;;) {
            if (end - at < 2) return at == end && LoadI16(base + at) == 0;
            int16_t size = LoadI16(base + at);
            if (size == 0) return true;
            // Stored negative and even; a group lies before the end marker.
            if (size > 0 || (size & 1) || -int32_t(size) < int32_t(sizeof(EventGroup)) ||
                uint32_t(-int32_t(size)) > end - at)
                return false;
            uint32_t groupEnd = at + uint32_t(-int32_t(size));
            auto group = reinterpret_cast<const EventGroup*>(base + at);
            if (group->conditionCount == 0) return false; // evaluation starts at a condition
            groupStarts.push_back(at);
            uint32_t e = at + sizeof(EventGroup);
            for (int i = 0; i < group->conditionCount + group->actionCount; ++i)
                if (!CheckElement(e, groupEnd, i < group->conditionCount, e)) return false;
            if (e != groupEnd) return false;
            at = groupEnd;
        }
    }

    bool CheckActivationTargets() const {
        for (uint32_t target : activationTargets) {
            if (!std::binary_search(groupStarts.begin(), groupStarts.end(), target)) return false;
            auto group = reinterpret_cast<const EventGroup*>(base + target);
            auto first = reinterpret_cast<const EventElement*>(base + target + sizeof(EventGroup));
            if (group->conditionCount == 0 || first->kind != ObjectKind::kSystem ||
                first->number != SystemConditions::kGroupStart)
                return false;
        }
        return true;
    }
};

} // namespace

int ValidateEventProgram(const EventProgram& program) {
    if (!program.groups || program.groupsSize < 4 || program.groupsSize > program.groupsCapacity)
        return kEventFileError;
    Validator validator{program.groups, program.groupsSize - 4, {}, {}};
    if (!validator.CheckGroups() || !validator.CheckActivationTargets()) return kEventFileError;
    return 0;
}

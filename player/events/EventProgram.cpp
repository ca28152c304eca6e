/*
 * Reads an event program from a stream of tagged records into one flat buffer of groups, then
 * offers walks over that buffer. LoadEventBlock empties the program, lets LoadBlock fill it and
 * validates the result; a failure at either step leaves the program empty. The walks go from group
 * to group until the end marker that LoadBlock writes, so they need a completed load. Some of them
 * write into the parameters and flags in place, without resizing anything. FreePreparedEvents
 * drops what was derived from the groups, and FreeEventProgram drops the groups as well.
 */
#include "player/events/EventProgram.h"

#include "extension-interface/ExtensionBasics.h"
#include "player/events/EventPlan.h"
#include "player/runtime/Alloc.h"

#include <cstdlib>
#include <cstring>

namespace {

// The first character lands in the lowest byte, so "ERes" gives 0x73655245. The array of five
// counts the terminating zero, so a literal of another length does not compile.
constexpr uint32_t Tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}
constexpr uint32_t kTagHeader = Tag("ER>>");
constexpr uint32_t kTagSize = Tag("ERes");
constexpr uint32_t kTagEvents = Tag("ERev");
constexpr uint32_t kTagEnd = Tag("<<ER");

constexpr uint32_t kEndMarkerSize = 4;

// position stays at or below size, so size - position does not wrap.
struct ByteSpan {
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

int ReadFromSpan(void* context, void* buffer, size_t size) {
    auto* span = static_cast<ByteSpan*>(context);
    // Comparing with what is left, not adding to position, keeps a huge size from overflowing; a
    // refused read consumes nothing.
    if (size > span->size - span->position) return 0x40000001; // the stream's read error
    std::memcpy(buffer, span->bytes + span->position, size);
    span->position += size;
    return 0;
}

// Groups buffer: room for size bytes of groups and the end marker, starting as an empty program.
bool AllocGroups(EventProgram& program, uint32_t size) {
    uint32_t capacity = size + kEndMarkerSize;
    if (!AllocZeroedWithRetry(capacity, &program.groups)) return false;
    program.groupsCapacity = capacity;
    program.groupsSize = 0;
    return true;
}

// Returns 0 only on the end tag; a stream that stops earlier gives the reader's own error.
// Whatever was allocated before an error stays in the program for LoadEventBlock to free.
int LoadBlock(EventProgram& program, EventStreamRead read, void* context) {
    auto readExact = [&](void* buffer, size_t size) { return read(context, buffer, size); };
    for (;;) {
        uint8_t tagBytes[4];
        if (int error = readExact(tagBytes, 4)) return error;
        uint32_t tag = LoadU32(tagBytes);
        if (tag == kTagHeader) {
            if (program.sawHeader) return kEventFileError; // a second header would replace the first
            program.sawHeader = 1;
            uint8_t head[6];
            if (int error = readExact(head, 6)) return error;
            int16_t maxObjects = LoadI16(head);
            // The count is signed, so a negative value is raised to 300 like any other small one.
            program.maxObjects = maxObjects < 300 ? 300 : maxObjects;
            program.objectInfoCount = LoadU16(head + 2);
            program.playerCount = LoadU16(head + 4);
            uint8_t counts[kHeaderConditionCounts * 2];
            if (int error = readExact(counts, sizeof counts)) return error;
            for (int i = 0; i < kHeaderConditionCounts; ++i)
                program.conditionCounts[i] = LoadU16(counts + 2 * i);
            uint8_t countBytes[2];
            if (int error = readExact(countBytes, 2)) return error;
            uint16_t count = LoadU16(countBytes);
            if (count > 0) {
                if (!AllocZeroedWithRetry(size_t(count) * sizeof(QualifierEntry), &program.qualifiers))
                    return kEventNoMemory;
                program.qualifierCount = count;
                uint8_t* pairs = nullptr;
                if (!AllocWithRetry(size_t(count) * 4, &pairs)) return kEventNoMemory;
                // The error is held until the temporary pairs are freed, so a failed read does not
                // leak them.
                int error = readExact(pairs, size_t(count) * 4);
                if (!error) {
                    for (uint16_t i = 0; i < count; ++i)
                        program.qualifiers[i] = {LoadU16(pairs + 4 * i), LoadU16(pairs + 4 * i + 2), 0};
                }
                std::free(pairs);
                if (error) return error;
            }
        } else if (tag == kTagSize) {
            uint8_t sizeBytes[4];
            if (int error = readExact(sizeBytes, 4)) return error;
            uint32_t size = LoadU32(sizeBytes);
            // A second size record would drop the groups already read.
            if (program.groups || size > kMaxEventProgramSize) return kEventFileError;
            if (!AllocGroups(program, size)) return kEventNoMemory;
        } else if (tag == kTagEvents) {
            uint8_t sizeBytes[4];
            if (int error = readExact(sizeBytes, 4)) return error;
            uint32_t size = LoadU32(sizeBytes);
            // Groups must arrive after their size and fit in it, the end marker's room kept.
            if (!program.groups || size > program.groupsCapacity - kEndMarkerSize - program.groupsSize)
                return kEventFileError;
            // Records append, so the groups may come in several pieces. With a size of 100 the
            // capacity is 104; after a piece of 60, 104 - 4 - 60 leaves 40, and a piece of 41 is
            // refused.
            if (int error = readExact(program.groups + program.groupsSize, size)) return error;
            program.groupsSize += size;
        } else if (tag == kTagEnd) {
            // Without a size record the program is empty but still gets its marker, so FirstGroup
            // has something to return.
            if (!program.groups && !AllocGroups(program, 0)) return kEventNoMemory;
            StoreU16(program.groups + program.groupsSize, 0);
            StoreU16(program.groups + program.groupsSize + 2, 0xFFFF);
            program.groupsSize += kEndMarkerSize;
            return 0;
        }
        // Any other tag is skipped: the next four bytes are the next tag.
    }
}

// Calls visit(parameter) for every parameter of every element of the program.
template <class Visit> void ForEachParameter(EventProgram& program, Visit&& visit) {
    // The visitor may change a parameter's data but not counts or sizes, because the walk finds
    // its way by them while it runs.
    EventGroup* group = FirstGroup(program);
    if (!group) return;
    for (; !IsProgramEnd(group); group = NextGroup(group)) {
        EventElement* element = FirstElement(group);
        for (int e = 0; e < group->conditionCount + group->actionCount; ++e, element = NextElement(element)) {
            EventParameter* parameter = FirstParameter(element);
            for (int p = 0; p < ParameterCount(element); ++p, parameter = NextParameter(parameter))
                visit(parameter);
        }
    }
}

// The condition count must be tested too: in a group without conditions the first element is an
// action, where the same number means something else.
bool IsMarker(EventGroup* group, int16_t number) {
    EventElement* first = FirstElement(group);
    return group->conditionCount > 0 && first->kind == ObjectKind::kSystem && first->number == number;
}

// Meaningful only for a group that IsMarker has recognised as a group start.
EventParameter* MarkerWordParameter(EventGroup* group) {
    return FirstParameter(FirstElement(group));
}

uint16_t MarkerWord(EventGroup* group) {
    return ParameterU16(MarkerWordParameter(group), 0);
}
void SetMarkerWord(EventGroup* group, uint16_t word) {
    EventParameter* parameter = MarkerWordParameter(group);
    if (ParameterDataSize(parameter) >= 2) StoreU16(ParameterData(parameter), word);
}

} // namespace

int LoadEventBlock(EventProgram& program, EventStreamRead read, void* context) {
    // The old program goes first, so a failed load does not bring it back. The structure must be
    // zeroed or hold an earlier load, since its pointers are freed here.
    FreeEventProgram(program);
    int error = LoadBlock(program, read, context);
    if (!error) error = ValidateEventProgram(program);
    if (error) {
        FreeEventProgram(program);
        return error;
    }
    program.loaded = 1;
    return 0;
}

int LoadEventBlockFromBytes(EventProgram& program, const uint8_t* bytes, size_t size) {
    // The span can live on the stack because the reader is used only during the load; what the
    // program keeps is copied out of bytes.
    ByteSpan span{bytes, size, 0};
    return LoadEventBlock(program, ReadFromSpan, &span);
}

void FreePreparedEvents(EventProgram& program) {
    FreeAndClear(&program.qualifierLists);
    FreeAndClear(&program.obstacles);
    FreeAndClear(&program.tables);
    FreeAndClear(&program.eventLists);
    FreeEventPlan(program.plan);
    // FreeEventPlan gets the pointer by value, so it is cleared here; otherwise a second call
    // would free the plan twice.
    program.plan = nullptr;
    program.qualifierListsSize = 0;
    program.obstacleCount = 0;
    program.tableEntries = 0;
    program.eventListsSize = 0;
    program.prepared = 0;
}

void FreeEventProgram(EventProgram& program) {
    FreePreparedEvents(program);
    FreeAndClear(&program.qualifiers);
    FreeAndClear(&program.groups);
    // Clearing everything also resets sawHeader, without which the next load would refuse its
    // header. It must follow the frees, which need the pointers.
    std::memset(&program, 0, sizeof program);
}

EventGroup* FirstGroup(const EventProgram& program) {
    return program.groups && program.groupsSize >= kEndMarkerSize
               ? reinterpret_cast<EventGroup*>(program.groups)
               : nullptr;
}

// Rewrites paths in place. A result that does not fit the parameter with its terminator is dropped
// and the old path stays: with room for 64 bytes, 63 characters fit and 64 do not.
void RemapEventFileNames(EventProgram& program, intptr_t context, PathRewriteRoutine routine) {
    ForEachParameter(program, [&](EventParameter* parameter) {
        uint32_t at;
        if (parameter->type == ParameterType::kFileNameAt2)
            at = 2;
        else if (parameter->type == ParameterType::kFileName || parameter->type == ParameterType::kFileName63)
            at = 0;
        else
            return;
        uint32_t room = ParameterDataSize(parameter);
        // Tested before the subtraction, which would wrap for a parameter shorter than the offset.
        if (room <= at) return;
        room -= at;
        char* path = reinterpret_cast<char*>(ParameterData(parameter) + at);
        // The routine may write a whole path buffer; the parameter may be smaller.
        char buffer[kPathBufferSize] = {};
        size_t length = strnlen(path, room);
        // A path with no terminator within its room, or too long for the buffer, is left alone and
        // the routine is not called.
        if (length >= room || length >= sizeof buffer) return;
        std::memcpy(buffer, path, length);
        routine(context, buffer);
        size_t newLength = strnlen(buffer, sizeof buffer);
        if (newLength < room && newLength < sizeof buffer) std::memcpy(path, buffer, newLength + 1);
    });
}

// The routine gets a pointer to the number inside the parameter, so it can renumber the sound in
// place. A sound used by several parameters is reported once for each, and the routine's result is
// ignored.
int EnumEventSounds(EventProgram& program, ResourceEnumRoutine routine, intptr_t user1, intptr_t user2) {
    ForEachParameter(program, [&](EventParameter* parameter) {
        intptr_t type;
        switch (parameter->type) {
            case ParameterType::kSample6:
            case ParameterType::kSample35: type = 2; break;
            case ParameterType::kMusic7:
            case ParameterType::kMusic36: type = 3; break;
            default: return;
        }
        if (ParameterDataSize(parameter) < 2) return;
        routine(reinterpret_cast<uint16_t*>(ParameterData(parameter)), type, user1, user2);
    });
    return 0;
}

void ScanEventFrameFlags(EventProgram& program) {
    program.frameEventFlags = 0;
    ForEachParameter(program, [&](EventParameter* parameter) {
        if (parameter->type != ParameterType::kFrameFlag) return;
        uint16_t value = ParameterU16(parameter, 0);
        if (value == 1)
            program.frameEventFlags |= FrameEventFlags::kFlag1;
        else if (value == 2)
            program.frameEventFlags |= FrameEventFlags::kFlag2;
    });
}

// Actions follow the conditions, so with 2 conditions and 3 actions, n = 1 steps over 3 elements.
// An n at or past the action count gives the position just after the last action, which is not an
// action to read.
EventAction* GetGroupAction(EventGroup* group, int n) {
    EventElement* element = FirstElement(group);
    for (int c = 0; c < group->conditionCount; ++c) element = NextElement(element);
    if (n > group->actionCount) n = group->actionCount;
    for (int a = 0; a < n; ++a) element = NextElement(element);
    return static_cast<EventAction*>(element);
}

// Works in three passes: the first derives each group start's own state, the second spreads
// inactivity over the enclosed groups, the third clears what the last run left in ordinary groups.
void ResetEventGroupsForFrameStart(EventProgram& program) {
    EventGroup* first = FirstGroup(program);
    if (!first) return;
    constexpr uint16_t kStartsInactive = 0x01, kParentInactive = 0x04, kInactiveWord = 0x08;
    for (EventGroup* group = first; !IsProgramEnd(group); group = NextGroup(group)) {
        group->flags &= GroupFlags::kKeptAtFrameStart;
        if (IsMarker(group, SystemConditions::kGroupStart)) {
            // Only kStartsInactive outlives a run, the other two bits being derived again: 0x0D
            // becomes 0x01 and then 0x09, while 0x0C becomes 0.
            uint16_t word = MarkerWord(group) & ~(kParentInactive | kInactiveWord);
            if (word & kStartsInactive) word |= kInactiveWord;
            SetMarkerWord(group, word);
        }
    }
    for (EventGroup* group = first; !IsProgramEnd(group); group = NextGroup(group)) {
        group->flags &= GroupFlags::kKeptAtFrameStart;
        if (!IsMarker(group, SystemConditions::kGroupStart)) continue;
        SetMarkerWord(group, MarkerWord(group) & ~kParentInactive);
        if (!(MarkerWord(group) & kInactiveWord)) continue;
        // The whole group, nested groups and its end marker included, starts inactive.
        int depth = 0;
        EventGroup* inner = group;
        for (; !IsProgramEnd(inner); inner = NextGroup(inner)) {
            inner->flags = (inner->flags & GroupFlags::kKeptAtFrameStart) | GroupFlags::kInactive;
            if (IsMarker(inner, SystemConditions::kGroupStart)) {
                if (inner != group) SetMarkerWord(inner, MarkerWord(inner) | kParentInactive);
                // Depth counts open groups: start A, start B, end B, end A give 1, 2, 1, 0, and
                // the walk stops at the end of A.
                ++depth;
            } else if (IsMarker(inner, SystemConditions::kGroupEnd) && --depth == 0) {
                break;
            }
        }
        // A group that is not closed reaches the end marker; stepping on from there would leave
        // the buffer.
        if (IsProgramEnd(inner)) break;
        // Resumes after the closing marker. Visiting the nested starts again would clear the
        // kParentInactive just given to them.
        group = inner;
    }
    for (EventGroup* group = first; !IsProgramEnd(group); group = NextGroup(group)) {
        if (IsMarker(group, SystemConditions::kGroupStart) || IsMarker(group, SystemConditions::kGroupEnd))
            continue;
        group->runWord1 = 0;
        group->runWord2 = 0;
        EventElement* element = FirstElement(group);
        for (int e = 0; e < group->conditionCount + group->actionCount; ++e, element = NextElement(element)) {
            // Conditions and actions have their own flag sets, so each kind needs its own mask.
            if (IsCondition(element))
                element->flags &= ~(ConditionFlags::kFired | ConditionFlags::kRunTime40);
            else
                element->flags &= ~(ActionFlags::kMoreObjects | ActionFlags::kNoObject);
            EventParameter* parameter = FirstParameter(element);
            for (int p = 0; p < ParameterCount(element); ++p, parameter = NextParameter(parameter)) {
                // The first four bytes keep the timer's starting value and the next four are set
                // back to it, which takes a parameter of at least 8 bytes.
                if (parameter->type == ParameterType::kTimer && ParameterDataSize(parameter) >= 8)
                    std::memcpy(ParameterData(parameter) + 4, ParameterData(parameter), 4);
            }
        }
    }
}

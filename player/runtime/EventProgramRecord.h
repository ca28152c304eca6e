#pragma once
// A frame's event program as the frame definition keeps it: what the event block's header
// tells, the writable buffer of event groups, and the run-time tables that preparation builds
// from them. A zero-filled record is an empty, unloaded program; the event engine loads, prepares
// and frees it (player/events/EventProgram.h), FreeEventProgram releasing everything it holds.
#include "extension-interface/QualifierEntry.h"

#include <cstdint>

struct EventPlan;

// Header condition counts: system kinds -7 to -1, then kinds 0 to 9.
inline constexpr int kHeaderConditionCounts = 17;
// Kinds -7 to -1 take entries 0 to 6, kinds 0 to 9 entries 7 to 16.
constexpr int HeaderCountIndex(int kind) {
    return kind + 7;
}

namespace FrameEventFlags {
inline constexpr uint16_t kFlag1 = 0x0001; // a frame-flag parameter holds 1
inline constexpr uint16_t kFlag2 = 0x0002; // a frame-flag parameter holds 2
} // namespace FrameEventFlags

struct EventProgram {
    // From the "ER>>" header.
    int32_t maxObjects;
    uint16_t objectInfoCount;
    uint16_t playerCount;
    uint16_t conditionCounts[kHeaderConditionCounts];
    uint16_t qualifierCount;
    QualifierEntry* qualifiers;

    // The groups, followed by the end marker {0, 0xFFFF}.
    uint8_t* groups;
    uint32_t groupsCapacity; // bytes allocated: the "ERes" size and the end marker's 4 bytes
    uint32_t groupsSize;     // bytes used, the end marker included
    uint8_t loaded;          // the block ended with "<<ER" and passed validation
    uint8_t sawHeader;
    uint16_t frameEventFlags; // FrameEventFlags, set by ScanEventFrameFlags
    uint16_t frameFlags;      // the frame's own flags, copied by the frame loader (0x0020 whole frame)

    // Built by PrepareEvents; all offsets, so the buffers may move.
    uint8_t* qualifierLists;
    uint32_t qualifierListsSize;
    uint16_t* obstacles;
    uint32_t obstacleCount;
    uint32_t* tables; // triggered tables: entry 0 of each holds its number of entries after it
    uint32_t tableEntries;
    uint32_t systemTables[7]; // word offset of kind k's table at -1 - k
    uint8_t* eventLists;
    uint32_t eventListsSize;
    EventPlan* plan; // the per-loop list decoded; null when it runs the general way
    uint8_t prepared;
};

// The total size of the program's event groups as its "ERes" record gave it (0 without one):
// what saved positions record of the groups.
inline uint32_t EventGroupsTotalSize(const EventProgram& program) {
    return program.groups && program.groupsCapacity >= 4 ? program.groupsCapacity - 4 : 0;
}

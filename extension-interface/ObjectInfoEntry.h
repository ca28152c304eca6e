#pragma once
// One entry per object definition used by the playing frame, in the frame run state's
// object-info list: the definition's chain of live objects, the current selection of its
// objects, and the event engine's per-definition state. Built by the player at frame start and
// by its event preparation; the physics plug-in filters selections through it directly.
#include <cstdint>

// The frame run state's stamp; an entry's selection is valid only while its stamp equals it.
using SelectionStamp = uint32_t;

// Event flags of an entry, copied into every object of the entry (ObjectHeader::infoFlags).
namespace ObjectInfoEventFlags {
inline constexpr uint16_t kBackdropObstacle = 0x0010; // with 0x8000: stop or bounce on backdrops
inline constexpr uint16_t kBorderObstacles = 0x000F;  // with 0x8000: play-area borders as obstacles
inline constexpr uint16_t kOverlapTests = 0x0100;
inline constexpr uint16_t kBackdropCollisions = 0x0200;
inline constexpr uint16_t kPlayAreaTests = 0x0400;
inline constexpr uint16_t kNonSpriteOverlaps = 0x1000;
inline constexpr uint16_t kObstacles = 0x8000;
} // namespace ObjectInfoEventFlags

// How an entry's action walk advances (a code, so that the entry holds no routine address).
namespace WalkRoutine {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kRepeatLast = 1;
inline constexpr uint32_t kSelection = 2;
inline constexpr uint32_t kDefinition = 3;
} // namespace WalkRoutine

inline constexpr int kObjectInfoQualifierCount = 8;
inline constexpr int kObjectInfoNameSize = 24; // 23 characters and the terminator

struct ObjectInfoEntry {
    int16_t number;        // object-info number; -1 = empty entry, which ends the list for walks
    int16_t firstSelected; // first of the selection chain, negative = none
    int16_t kind;
    int16_t firstObject;     // first live object of the definition, negative = none
    uint32_t triggeredTable; // byte offset of its TriggeredEventTable in the table buffer
    uint8_t wrapBorders;
    uint8_t walkMore;
    uint8_t reserved[2];
    int32_t objectCount; // live objects of the definition
    uint32_t walkRun;
    uint32_t walkPass;
    uint32_t walkRoutine; // WalkRoutine
    int32_t walkCurrent;
    int32_t walkNext;
    SelectionStamp stamp;
    int32_t selectedCount;
    uint32_t definitionFlags; // the definition's ObjectFlags
    uint16_t eventFlags;      // ObjectInfoEventFlags
    int16_t obstacleList;     // word offset in the obstacle buffer, -1 = none
    uint16_t headerWord;
    uint16_t displayFlags;
    uint32_t inkEffect;
    uint32_t effectParameter;
    int16_t frameItem; // -1 until an object created from a frame item lends its own
    uint32_t inkParameter;
    uint16_t qualifiers[kObjectInfoQualifierCount]; // ended by 0xFFFF
    char name[kObjectInfoNameSize];
    uint32_t orStamp;
};

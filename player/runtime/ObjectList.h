#pragma once
// The run-time objects of the playing frame: each one heap record that starts with the common
// ObjectHeader, followed by the blocks its flags ask for (placed by ObjectLayout.h) and then by
// its kind's own data. The frame run state's ObjectTable holds each under its object number,
// with the routine the object pass runs for it each loop.
//
// Objects are made by CreateFrameObject (CreateObject.h) and destroyed in two stages: a record
// whose display must still be erased stays in the table with creation id 0 and no loop routine
// until its display binding frees it (ObjectDisplay.h). Readers treat creation id 0 as gone.
#include "base/ByteStream.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

// Values of an object's display-chain link, and of the frame's chain ends when it is empty.
inline constexpr int16_t kChainLast = -3;
inline constexpr int16_t kChainSkipped = -2;
inline constexpr int16_t kChainNone = -1;
inline constexpr int16_t kChainEmpty = int16_t(0x8000);

// ---- destruction

// fast: 1 at the frame's end and after a failed creation, 0 otherwise. An empty slot, or an
// object whose destruction has begun (but for the fast path), is left alone.
void DestroyFrameObject(FrameRunState* frameRunState, int32_t number, bool fast);
// The object is destroyed after the loop's events (DestroyMarkedObjects); marking it twice, or
// marking an empty slot, changes nothing more.
void MarkObjectForDestroy(FrameRunState* frameRunState, int32_t number);
void DestroyMarkedObjects(FrameRunState* frameRunState);
// Frees a record whose destruction has begun: its table entry cleared, the live count lowered.
void FreeObjectRecord(FrameRunState* frameRunState, ObjectHeader* object);

// ---- the per-definition chains

// The object becomes the first of its definition's chain in its ObjectInfoEntry (found by its
// definition number); false when the frame has no entry for it.
bool LinkObjectToInfo(FrameRunState* frameRunState, ObjectHeader* object);
void UnlinkObjectFromInfo(FrameRunState* frameRunState, ObjectHeader* object);

// ---- loop routines and redisplay

// Chooses the object's per-loop routine (RunObjectWithoutHandler, RunSpriteObject,
// RunMovingObject, RunAnimatedObject or RunPlainObject) and stores it in its table entry.
// Also a service slot of the frame run state; answers 0.
intptr_t SelectLoopRoutine(ObjectHeader* object, intptr_t, intptr_t);
uint32_t RunObjectWithoutHandler(ObjectHeader* object);
uint32_t RunSpriteObject(ObjectHeader* object);
uint32_t RunMovingObject(ObjectHeader* object);
uint32_t RunAnimatedObject(ObjectHeader* object);
uint32_t RunPlainObject(ObjectHeader* object);

// The object's update routine, then its changed flag set when it has a motion part. 0.
intptr_t NotifyObjectChanged(ObjectHeader* object);
// For walks over the object table that update sprites: the records lie apart in memory, and the
// loop's drawing has pushed them out of the cache, so headers are fetched some objects ahead of
// the one at n, then the motion parts, then the sprite blocks and library sprites the updates read.
void PrefetchObjectsAhead(FrameRunState* frameRunState, int32_t n);
// Once per loop after the pushed events: the update routine of every changed object. Objects
// whose update and display routines are both leftToDisplay (and that are not drawn with the
// frame) are left to the display update that follows, which calls it for each of them itself.
void RedisplayChangedObjects(FrameRunState* frameRunState, ObjectRoutine leftToDisplay = nullptr);
// After the window was painted again: the update routine of every object shown without a
// library sprite.
void RedisplayAllObjects(FrameRunState* frameRunState);

// A list of {flag mask, routine} pairs ended by the mask kFlagRoutinesEnd: each routine whose
// mask meets the object's flags runs with (object, mode), in order.
using FlagRoutine = void (*)(ObjectHeader* object, int mode);
struct FlagRoutineEntry {
    uint32_t mask;
    FlagRoutine routine;
};
inline constexpr uint32_t kFlagRoutinesEnd = 0xFFFF;
void RunFlagRoutines(ObjectHeader* object, const FlagRoutineEntry* table, int mode);
// The three lists: at destruction, when all sprites are taken off, when they are made again.
extern const FlagRoutineEntry kDestroyFlagRoutines[];
extern const FlagRoutineEntry kRemoveSpriteFlagRoutines[];
extern const FlagRoutineEntry kRecreateSpriteFlagRoutines[];

// Every live object in slot order: the flag routines first, then a built-in kind's routine of
// the given column (none: null), and for extension objects PauseRunObject when extensionEntry is
// 20, ContinueRunObject when it is 24.
using KindColumnRoutine = ObjectRoutine;
inline constexpr int kBroadcastPause = 20, kBroadcastContinue = 24;
void BroadcastToObjects(FrameRunState* frameRunState, KindColumnRoutine (*kindRoutine)(int32_t kind),
                        int extensionEntry, const FlagRoutineEntry* flagRoutines, int mode);
// Takes every object's sprite off (before a fade-in) and makes them again.
void RemoveAllSprites(FrameRunState* frameRunState);
void RecreateAllSprites(FrameRunState* frameRunState);

// ---- redraw requests

// Redraw flag 4, and 8 too when second is set.
void RequestRedraw(FrameRunState* frameRunState, bool second);
// The display routine of objects drawn as part of the frame display: a full redraw instead.
intptr_t RedrawFrameDisplay(ObjectHeader* object);

// ---- alterable values and strings

// 1, or 0 when the values could not be allocated (the object then has none; it still lives).
int InitAlterableData(ObjectHeader* object, const uint8_t* properties, uint32_t propertiesSize);
void FreeAlterableData(ObjectHeader* object);
// The string, or the shared empty string when the object has none, n is outside 0 to 9 or the
// slot is empty.
const char* GetAlterableString(ObjectHeader* object, int32_t n);
// A copy of the text; null or empty text empties the slot. Nothing for n outside 0 to 9.
void SetAlterableString(ObjectHeader* object, int32_t n, const char* text);

// ---- where the properties say what

namespace ObjectProperty {
inline constexpr uint32_t kAlterableValues = 8;   // u16 offset of {u16 count, count x i32}
inline constexpr uint32_t kAlterableStrings = 10; // u16 offset of {u16 count, strings}
inline constexpr uint32_t kObjectFlags = 16;      // u32 ObjectFlags
inline constexpr uint32_t kEditData = 36;         // u16 offset of an extension's stored data
inline constexpr uint32_t kDisplayFlags = 42;     // u16
inline constexpr uint32_t kDefinitionValue = 46;  // u32, kept for saved positions
inline constexpr uint32_t kInkParameter = 50;     // u32
inline constexpr uint32_t kSmallest = 54;         // every field above lies inside
} // namespace ObjectProperty
// Bits of the display-flags word.
namespace DisplayFlags {
inline constexpr uint16_t kLibraryBackground = 0x01;
inline constexpr uint16_t kInkParameter = 0x02;
inline constexpr uint16_t kBit2 = 0x04;
inline constexpr uint16_t kVisibleAtStart = 0x08;
inline constexpr uint16_t kObstacleBits = 0x30;
} // namespace DisplayFlags

// Little-endian reads of a properties block; 0 beyond its size. In line: each object's creation
// and movement set-up read a dozen fields.
inline uint16_t PropertyU16(const uint8_t* properties, uint32_t size, uint32_t at) {
    return properties && at <= size && size - at >= 2 ? byte_order::LoadU16(properties + at) : 0;
}
inline uint32_t PropertyU32(const uint8_t* properties, uint32_t size, uint32_t at) {
    return properties && at <= size && size - at >= 4 ? byte_order::LoadU32(properties + at) : 0;
}
// The block's size as its first u32 says, never beyond what the caller knows.
inline uint32_t PropertiesSizeOf(const uint8_t* properties) {
    return properties ? byte_order::LoadU32(properties) : 0;
}

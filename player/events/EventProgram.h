#pragma once
// A frame's event program loaded, checked, walked and freed; its record, which the frame
// definition holds, is player/runtime/EventProgramRecord.h.
#include "extension-interface/ExtensionExports.h"
#include "player/events/EventRecords.h"
#include "player/runtime/EventProgramRecord.h"

#include <cstddef>
#include <cstdint>

// Codes answered by the loader and the preparation (message ids of the player).
inline constexpr int kEventNoMemory = 8;  // "Not enough memory!"
inline constexpr int kEventFileError = 9; // "File error!"
inline constexpr uint16_t kPrepareFailed = 0xFFFF;

// The loader never takes a program larger than this; no authored frame comes near it.
inline constexpr uint32_t kMaxEventProgramSize = 16u << 20;

// Reads the block through a stream whose read answers 0, or an error code in its low 16 bits
// (a short read is an error).
using EventStreamRead = int (*)(void* context, void* buffer, size_t size);

// Loads the body of the frame's event chunk and validates it. Answers 0; the stream's error
// code; kEventNoMemory; kEventFileError for a block or program that is malformed (the program is
// then freed). A program that loaded is safe to walk with the helpers of EventRecords.h.
int LoadEventBlock(EventProgram& program, EventStreamRead read, void* context);
int LoadEventBlockFromBytes(EventProgram& program, const uint8_t* bytes, size_t size);

// The structural check the loader runs: every size, offset, kind, number, parameter type and
// expression token. Answers 0 or kEventFileError.
int ValidateEventProgram(const EventProgram& program);

void FreeEventProgram(EventProgram& program);
void FreePreparedEvents(EventProgram& program);

// The first group (the program's end marker when it is empty); null when nothing is loaded.
EventGroup* FirstGroup(const EventProgram& program);

// Hands every file-name parameter's path to routine (type 33 at its data + 2, types 40 and 63 at
// their data + 0). The routine works on a path buffer of kPathBufferSize bytes; its result is
// written back only when it fits in the parameter.
void RemapEventFileNames(EventProgram& program, intptr_t context, PathRewriteRoutine routine);
// Calls routine(data, 2, user1, user2) for every sample parameter (types 6 and 35) and
// routine(data, 3, ...) for every music parameter (types 7 and 36).
int EnumEventSounds(EventProgram& program, ResourceEnumRoutine routine, intptr_t user1, intptr_t user2);
// Sets frameEventFlags from the frame-flag parameters (type 43).
void ScanEventFrameFlags(EventProgram& program);
// The group's action n (0-based); n at or beyond the action count gives the address after the
// last action.
EventAction* GetGroupAction(EventGroup* group, int n);

// Puts the groups in their frame-start state: stored flags only, inactive groups from their
// group-start markers, counters, fired and run-time flags cleared, timers re-armed.
void ResetEventGroupsForFrameStart(EventProgram& program);

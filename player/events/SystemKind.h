#pragma once
// The system kind (-1): conditions and actions that belong to no object (group conditions,
// general, global and string comparisons, group activation, menus, dropped files, fast loops,
// the clipboard, random chance, external programs, embedded data files) and its expressions.
#include "extension-interface/FrameRunState.h"
#include "player/events/EventRecords.h"

#include <cstdint>
#include <string>
#include <vector>

// One named fast loop of the frame, in the frame run state's list (newest first).
struct FastLoop {
    FastLoop* next;
    char name[64]; // at most 63 characters, compared without regard to case
    uint8_t flags; // bit 0: stop
    int32_t index; // the pass counter
};
inline constexpr int kMaxFastLoopNesting = 64; // fast loops started from inside fast loops

// Runs the loop of that name count times (a negative count: until an event stops it).
void RunFastLoop(FrameRunState* frameRunState, const char* name, int32_t count);
FastLoop* FindFastLoop(FrameRunState* frameRunState, const char* name);
void FreeFastLoops(FrameRunState* frameRunState);

// Group activation from a group-start marker (a group whose first condition is system -10).
void ActivateGroup(EventGroup* marker);
void DeactivateGroup(EventGroup* marker);

// Starts a program: its path and its command line split into arguments the way the command
// lines of stored programs are written (spaces separate, double quotes group, backslashes
// escape quotes). flags bit 0 waits for its end with the frame paused, bit 1 hides the main
// window meanwhile. Answers 0 when started, 1 when it was refused.
int ExecuteProgram(FrameRunState* frameRunState, uint16_t flags, const char* path, const char* commandLine);
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The service slot for plug-ins: record = u16 flags, a path of kPathBufferSize bytes, the
// command line's zero-terminated text.
intptr_t ExecuteProgramService(ObjectHeader* object, intptr_t ignored, intptr_t record);

// The value of a command-line parameter as expression 39 finds it ("" when absent, "empty" when
// the switch has no value).
std::string CommandLineParameter(const std::string& commandLine, const std::string& name);

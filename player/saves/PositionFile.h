#pragma once
// Saved positions: the state of a playing frame, of its objects and of the application-wide data
// written to a file, and read back into the same frame of the same application. The file is a
// sequence of sections, little-endian, each written and read field by field (PositionCodec.h).
#include "player/runtime/PlayerHooks.h" // LoadOutcome
#include "zrvs2/ZsFile.h"

#include <cstdint>
#include <string>

struct AppRecord;
struct FrameRunState;

// Why a load was refused; the message shown is string 129 + code.
enum PositionError : int {
    kPositionOk = 0,
    kPositionReadError = 1,       // 130
    kPositionNotAPosition = 2,    // 131
    kPositionOtherApplication = 3, // 132
    kPositionOtherRuntime = 4,    // 133
    kPositionOtherVersion = 5,    // 134
    kPositionOtherFrame = 6,      // 135
};
const char* PositionErrorMessage(int code);
inline constexpr const char* kPositionWriteMessage = "An error has occured while writing the file.";

// Writes the playing frame. file -1: the name comes from the pending name of the save action or
// from the save dialog, and the file is replaced only once it is written whole; a given handle is
// written from where it stands and left open. 1 on success, 0 on failure or cancel (a failure
// shows the write message).
int SavePosition(FrameRunState* frameRunState, ZsInputFile file);

// Loads a position into the playing frame: file -1 asks for it (pending name, remembered name,
// or the open dialog).
LoadOutcome LoadPositionFile(FrameRunState* frameRunState, ZsInputFile file);
// Request 7: chooses a file and reads its header; answers its frame number, or -1 (cancelled or
// refused). The file is remembered for the start of that frame.
int32_t AskPositionFile(FrameRunState* frameRunState);
// A file remembered by AskPositionFile waits for the frame start.
bool PositionWaiting(const AppRecord* app);
void ForgetWaitingPosition(AppRecord* app);
// At the start of the frame the remembered file belongs to: loads it into the frame just begun.
LoadOutcome LoadWaitingPosition(FrameRunState* frameRunState);

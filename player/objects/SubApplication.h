#pragma once
// The sub-application object (kind 9): a second application, another data file or other frames
// of the running one, played in a window of the frame: a child region at the object's place, a
// pop-up or a docked window. The child is a full application record with its own state machine;
// the object steps it once per parent loop from its display routine, the child made current for
// the step, or modally, the parent paused until the child leaves. Its conditions, actions and
// expressions are of the plug-in form, reached through the event engine's adapters.
#include "extension-interface/ExtensionRunInfo.h"
#include "extension-interface/ObjectHeader.h"
#include "player/runtime/KindRoutineTable.h"
#include "player/runtime/SubAppFlags.h"

#include <cstdint>

struct AppRecord;

// The stored data: the u16 at byte 12 of the properties gives its start; the fields below are
// offsets from there.
namespace SubAppProperty {
inline constexpr uint32_t kWidth = 4, kHeight = 8, kStartFrame = 14, kFlags = 16, kIcon = 20, kFileName = 28;
inline constexpr uint32_t kFileNameRoom = 260;
} // namespace SubAppProperty

struct SubApplicationObject {
    uint16_t word;
    AppRecord* child; // null: none (never made, failed, or ended)
    int32_t previousFrame, currentFrame; // of the child, from 0; -1 until its first frame opens
    int32_t width, height;
    // The parent's loop of the last step: the display routine is reached from the object pass and
    // from the display update, and the child takes one step a loop.
    int32_t steppedLoop;
};

// Null unless the object is a sub-application whose record holds a SubApplicationObject.
SubApplicationObject* SubApplicationOf(ObjectHeader* object);
// The object that runs a child, or null: its place and size follow the child's window as the
// window is moved, sized and laid out.
ObjectHeader* SubApplicationObjectOf(const AppRecord* child);
// The object's size, in its own fields and its header.
void SetSubApplicationSize(ObjectHeader* object, int32_t width, int32_t height);

// Makes the child: startFrame -1 is the stored start frame (internal frames) or 0. False when no
// child could be made (the object then has none).
bool CreateSubApplication(ObjectHeader* object, bool initialising, int32_t startFrame);
void DestroySubApplication(ObjectHeader* object);

// The object's block in saved positions: a byte, 1 while a child exists, then the child's frame
// number and its whole saved position, counted in bytes (none before its first frame opened), so
// that the reader can check the file before any object exists. Written with the child current.
// 1 ok, 0 failed.
int WriteSubApplicationState(ObjectHeader* object, int file);
// Reads what the writer wrote from the file (where it stands): makes the child at the saved frame
// and loads its position into it. 1 ok, 0 failed (the object is then without a child).
int ReadSubApplicationState(ObjectHeader* object, int file);

extern const ObjectKindRoutines kSubApplicationKindRow;
extern const ExtensionRunInfo kSubApplicationRunInfo;

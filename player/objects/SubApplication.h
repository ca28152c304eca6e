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

#include <cstdint>

struct AppRecord;

// The stored data: the u16 at byte 12 of the properties gives its start; the fields below are
// offsets from there.
namespace SubAppProperty {
inline constexpr uint32_t kWidth = 4, kHeight = 8, kStartFrame = 14, kFlags = 16, kIcon = 20, kFileName = 28;
inline constexpr uint32_t kFileNameRoom = 260;
} // namespace SubAppProperty

// Bits of the stored flags word.
namespace SubAppFlags {
inline constexpr uint32_t kStretch = 0x10;
inline constexpr uint32_t kPopup = 0x20;
inline constexpr uint32_t kCaption = 0x40;
inline constexpr uint32_t kCaptionOption = 0x80;
inline constexpr uint32_t kBorder = 0x100;
inline constexpr uint32_t kSizingBorder = 0x200;
inline constexpr uint32_t kSystemMenu = 0x400;
inline constexpr uint32_t kModal = 0x1000;
inline constexpr uint32_t kDialogFrame = 0x2000;
inline constexpr uint32_t kInternalFrames = 0x4000;
inline constexpr uint32_t kOwnSize = 0x10000;
inline constexpr uint32_t kClipSiblings = 0x40000;
inline constexpr uint32_t kNotMoved = 0x100000;
inline constexpr uint32_t kDocked = 0x200000;
inline constexpr uint32_t kDockSide = 0xC00000;
inline constexpr uint32_t kDockWide = 0x400000; // with kDockSide: the child takes the screen's width
inline constexpr uint32_t kSizedReplacement = 0x1000000;
} // namespace SubAppFlags

struct SubApplicationObject {
    uint16_t word;
    AppRecord* child; // null: none (never made, failed, or ended)
    int32_t previousFrame, currentFrame; // of the child, from 0
    int32_t width, height;
    // The last place the child's window was moved to, so that it moves only when the object does.
    int32_t placedX, placedY;
    bool placed;
    // The parent's loop of the last step: the display routine is reached from the object pass and
    // from the display update, and the child takes one step a loop.
    int32_t steppedLoop;
};

// Null unless the object is a sub-application whose record holds a SubApplicationObject.
SubApplicationObject* SubApplicationOf(ObjectHeader* object);

// Makes the child: startFrame -1 is the stored start frame (internal frames) or 0. False when no
// child could be made (the object then has none).
bool CreateSubApplication(ObjectHeader* object, bool initialising, int32_t startFrame);
void DestroySubApplication(ObjectHeader* object);

// The object's block in saved positions: a byte, 1 when a child runs, then the child's frame
// number and its whole saved position, counted in bytes, so that the reader can check the file
// before any object exists. Written with the child current. 1 ok, 0 failed.
int WriteSubApplicationState(ObjectHeader* object, int file);
// Reads what the writer wrote from the file (where it stands): makes the child at the saved frame
// and loads its position into it. 1 ok, 0 failed (the object is then without a child).
int ReadSubApplicationState(ObjectHeader* object, int file);

extern const ObjectKindRoutines kSubApplicationKindRow;
extern const ExtensionRunInfo kSubApplicationRunInfo;

#pragma once
// The flags of a sub-application object's stored data. The child's record keeps them as its
// options word, as they were when it was loaded: the loader, the frame windows, the docked
// layout and the window procedures read them there, the object in its definition's data.
#include <cstdint>

namespace SubAppFlags {
inline constexpr uint32_t kShareValues = 0x01; // global values and strings
inline constexpr uint32_t kShareLives = 0x02;
inline constexpr uint32_t kShareScores = 0x04;
inline constexpr uint32_t kStretch = 0x10; // own size, the display stretched to the window
inline constexpr uint32_t kPopup = 0x20;   // a top-level window; the object's place is on the screen
inline constexpr uint32_t kCaption = 0x40;
inline constexpr uint32_t kCaptionOption = 0x80;
inline constexpr uint32_t kBorder = 0x100;
inline constexpr uint32_t kSizingBorder = 0x200;
inline constexpr uint32_t kSystemMenu = 0x400;
inline constexpr uint32_t kCloseDoesNothing = 0x800;
// Modal while shown; a child without it also takes its steps without waiting for frame times.
inline constexpr uint32_t kModal = 0x1000;
inline constexpr uint32_t kDialogFrame = 0x2000;
// Frames of the parent's own data; such a child keeps sharing whatever its data file says.
inline constexpr uint32_t kInternalFrames = 0x4000;
inline constexpr uint32_t kCloseHides = 0x8000;
inline constexpr uint32_t kOwnSize = 0x10000;
inline constexpr uint32_t kClipSiblings = 0x40000;
inline constexpr uint32_t kShareControls = 0x80000; // controls and player names
// The window is not moved with the object; in a several-document parent, a child frame of it.
inline constexpr uint32_t kNotMoved = 0x100000;
inline constexpr uint32_t kDocked = 0x200000;
inline constexpr uint32_t kDockSide = 0xC00000;
inline constexpr uint32_t kDockLeft = 0x000000, kDockTop = 0x400000, kDockRight = 0x800000,
                          kDockBottom = 0xC00000;
inline constexpr uint32_t kSizedReplacement = 0x1000000; // a replacement loads with a given outer size
inline constexpr uint32_t kRunsInactive = 0x2000000;     // a child frame that runs behind the active one

// Top and bottom windows lie across the main window; left and right ones along its height.
constexpr bool DockedAcross(uint32_t flags) {
    return (flags & kDockSide) == kDockTop || (flags & kDockSide) == kDockBottom;
}
} // namespace SubAppFlags

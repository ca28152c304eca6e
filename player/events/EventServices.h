#pragma once
// What the event engine reaches outside itself: the frame's random generator, frame items, the
// embedded data files, and the host of the player's facilities above it (external programs, the
// command line, menus, the frame's pause).
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ValueRecord.h"
#include "player/runtime/PlayerHooks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The frame's 16-bit generator: seed = seed x 31415 + 1; answers 0 to n - 1 (0 for n below 1).
int32_t EventRandom(FrameRunState* frameRunState, int32_t n);

// The cursor shown (or hidden) whatever its show count was; the count is kept in the run state.
void ForceCursorVisible(FrameRunState* frameRunState);
void ForceCursorHidden(FrameRunState* frameRunState);

// The handle of the first of the frame's items that places an object-info number; -1 for none
// (or without a loaded frame).
int32_t FirstFrameItemOf(FrameRunState* frameRunState, uint16_t objectInfoNumber);

// The facilities that system routines reach outside the event engine: the events' part of the
// player's hooks (player/runtime/PlayerHooks.h).
inline EventHost& g_eventHost = g_playerHooks.events;
// The host without the layers above: no menu, no full-screen switch, no program started, no pause,
// an empty command line, the keys as the keyboard routines see them and no input recorder. The
// shell fills in the rest.
EventHost DefaultEventHost();

// An embedded data file's readable copy, as plug-ins see it; "" when there is none.
std::string EmbeddedFilePath(const char* name);

// Parts of the application's path (the frame's application, else the current one): 1 drive, 2
// directory, 3 drive and directory, 4 name without extension, 5 the player's plug-in folder
// ending with '\'.
std::string AppPathPart(FrameRunState* frameRunState, int part);

// Part of a player path as the application's path expressions answer it: 1 drive (letter and
// colon), 2 directory (up to and including its last backslash), 3 both, 4 file name without its
// extension; any other part "".
std::string PathPart(std::string_view path, int part);

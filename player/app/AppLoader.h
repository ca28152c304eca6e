#pragma once
// Loading an application from its data file: a separate file, or application data stored in
// the player's own program file at the data offset known from start-up.
#include <cstdint>

struct AppRecord;

// Frame window style and extended style of the main application's frame window.
constexpr uint32_t kMainFrameWindowStyle = 0x42000000;
constexpr uint32_t kMainFrameWindowExtra = 4;
// The pop-up bit of a sub-application's frame window style: it gets the application's icon.
constexpr uint32_t kFrameWindowPopup = 0x80000000;

// Opens and checks the data file, walks its chunks once and fills a new record, then sets up
// the display. path null: the data inside the player's program (g_player.programPath at
// g_player.dataOffset). subAppOptions null for the main application, else the sub-application's
// options word. On failure answers null; a positive code has been shown (when error messages
// are on) and, with errorOut, is stored there as well.
AppRecord* LoadApplication(const char* path, int32_t startFrame, AppRecord* parent,
                           const uint32_t* subAppOptions, uint32_t frameWindowStyle,
                           uint32_t frameWindowExtra, int* errorOut = nullptr);

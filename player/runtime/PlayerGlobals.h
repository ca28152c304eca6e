#pragma once
// The player's global block: what one run of the player shares between its applications.
#include "zrvs2/ZsInstance.h"

#include <cstdint>
#include <string>
#include <vector>

struct AppRecord;
struct FrameDefinition;
struct FrameRunState;
struct ZsTextFont;

// One entry of the object font cache (player/objects/FontCache.h): a bank font number (0: free),
// the lookups it answered and the drawable font made for it.
struct ObjectFontCacheEntry {
    int32_t number = 0;
    uint32_t useCount = 0;
    ZsTextFont* handle = nullptr;
};
inline constexpr int kObjectFontCacheSize = 8;

// Bits of the display-mode request the command line may give.
struct DisplaySwitches {
    bool overrideMode = false; // a display switch was given
    uint32_t requestedMode = 0;
    bool noFullScreen = false;
    bool noAspectTest = false; // full screen takes any mode's shape
    bool verticalSync = false; // option bit 0 of the data-location header
};

struct PlayerGlobals {
    // Current records: switched together by SetCurrentApp.
    AppRecord* currentApp = nullptr;
    FrameDefinition* currentFrame = nullptr;
    FrameRunState* currentRunState = nullptr; // the current frame's, none while it has none
    void* frameWindow = nullptr;

    std::vector<AppRecord*> apps; // every loaded application, in load order

    ZsInstance* instance = nullptr;
    ZsInstance* bank = nullptr;
    uint32_t displayModeWord = 0;        // low 16 bits: granted mode word; next 16 bits: granted code
    std::vector<ZsPaletteEntry> palette; // the player palette handed to the instance

    DisplaySwitches display;
    bool debugTitle = false;   // the window title shows the display mode and the library's build
    int catchUp = -1;          // the speed switch: 0 off, 1 on, -1 as the application's header says
    bool errorMessages = true; // error boxes are shown
    uint16_t soundFlags = 0;   // samples and music switches
    bool noCloseBox = false;   // the main window's close command is ignored

    std::string commandLine;            // the whole line, the program first, as the system gave it
    std::string programPath;            // the player's own file, or the /SF file
    bool programPathFromSwitch = false; // programPath came from /SF
    int64_t dataOffset = 0;             // of application data inside the program file; 0: none

    // The player's plug-in folder: the temporary folder holding extracted plug-ins, or the
    // folder an application names for its plug-ins (a player path).
    std::string pluginFolder;
    bool pluginFolderOwned = false;

    std::string errorFileName; // shown in front of "Error while opening file."

    void* mainWindow = nullptr;
    bool quitPosted = false; // the quit message or the main window's close came: the application ends
    bool pauseHookInstalled = false;
    // A modal phase of a plug-in's window, a menu, a scroll bar or a window move is under way.
    bool modal = false;
    // Modal sub-applications running: the main window then drops clicks and menu commands.
    int32_t modalSubApps = 0;
    // The range each joystick 1 to 4 answers in, read when a player is given the joystick.
    struct JoystickCalibration {
        uint32_t xMin = 0, xMax = 0xFFFF, yMin = 0, yMax = 0xFFFF;
    } joystickCalibration[4];

    // The object font cache: [1] fonts drawn without smoothing, [0] the others.
    ObjectFontCacheEntry objectFonts[2][kObjectFontCacheSize] = {};
};

extern PlayerGlobals g_player;

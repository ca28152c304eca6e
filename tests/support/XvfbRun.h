#pragma once
// The real `player` in a real SDL2 window under a virtual X server: it starts once the X server
// is up, the screen is captured once the window reports its first presented frame, and each shot
// is taken again until the screen shows the picture it waits for or the deadline passes.
#include <string>
#include <vector>

namespace zrtest {

struct XvfbShot {
    std::string expected; // a PNG of the whole screen to wait for; "" takes the first capture
    std::string captured; // where the last capture of this shot is written (PNG); once it is
                          // taken, captured + ".seen" exists, for the input script's waits
};

struct XvfbOptions {
    std::string app; // the application file
    // The player's first presented picture is reported in "presented" of the scratch folder.
    std::vector<XvfbShot> shots;          // taken in order
    std::vector<std::string> environment; // "NAME=value" for the player
    int screenWidth = 640, screenHeight = 480;
    // After the last shot the player is asked to end as a signal asks it; without, it ends by
    // itself (a stop time in the environment), within the deadline.
    bool endBySignal = true;
    // A shell command run once the shots are taken, while the player still runs; what it prints
    // is written to "after-shots.txt" of the scratch folder.
    std::string afterShots;
    int deadlineSeconds = 120;
};

struct XvfbResult {
    int exitCode = -1;  // of the run under the X server: 0 when the player ended normally
    std::string errors; // the player's standard error
};

// The tool the run needs that is not installed, or "" when all are.
std::string MissingXvfbTool();
// Runs it in the scratch folder given (its files are written there).
XvfbResult RunPlayerUnderXvfb(const std::string& scratchFolder, const XvfbOptions& options);

// A picture written by the headless player for the same application (its ZR_SCREENSHOT).
bool HeadlessScreenshot(const std::string& app, const std::string& png, int stopAfterMs = 300);

} // namespace zrtest

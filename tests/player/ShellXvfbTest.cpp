// The shell in a real window under a virtual X server: the application's menu bar drawn over the
// frame opens a menu at a click, the pause dialog opens from its accelerator and a key answers
// it, and full screen comes and goes by accelerator. The open menu and the dialog are the
// committed pictures. Skipped where the X server or the capture tools are not installed.
#include "tests/support/AppParts.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/MenuElements.h"
#include "tests/support/Scratch.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace zrtest;

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";
constexpr uint16_t kMenuShown = 0x0100, kKeepFullScreen = 0x1000, kControl = 0x08;
constexpr uint16_t kPause = 1012, kFullScreen = 1025;

// Moments far apart enough for a capture to see each state, the first well after the window shows
// under a loaded machine; every check waits for its picture.
const char kInput[] = R"(
8000 click 15 -9
11000 click 200 120
12000 key control down
12020 key p down
12040 key p up
12060 key control up
15000 key return hold 40
16000 key control down
16020 key f down
16040 key f up
16060 key control up
18500 key control down
18520 key f down
18540 key f up
18560 key control up
)";

TEST(ShellXvfb, TheMenuOpensThePauseDialogAnswersAKeyAndFullScreenComesAndGoes) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    AppSpec spec;
    spec.header.flagsA = kMenuShown | kKeepFullScreen;
    spec.extraChunks.push_back(
        {0x2226, MenuChunkBody(MenuTemplate(PlayerMenu()),
                               AcceleratorTable({{kControl, 'P', kPause}, {kControl, 'F', kFullScreen}}))});
    const std::string app = scratch.nativeFile("shell.pkd");
    {
        const auto bytes = WriteApp(spec).file();
        std::ofstream(app, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::ofstream(scratch.nativeFile("input.txt")) << kInput;
    XvfbOptions o;
    o.app = app;
    const char* kShots[] = {"shell-menu-open", "shell-paused", "shell-full-screen", "shell-windowed"};
    for (const char* name : kShots)
        o.shots.push_back({kExpected + "/" + name + ".png", scratch.nativeFile(std::string(name) + ".png")});
    o.environment = {"ZR_STOP_AFTER_MS=21000", "ZR_INPUT_SCRIPT=" + scratch.nativeFile("input.txt"),
                     "SDL_RENDER_DRIVER=software"};
    o.endBySignal = false;
    const XvfbResult run = RunPlayerUnderXvfb(scratch.native(), o);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("dialog 700 \"Application paused\": 1"), std::string::npos)
        << "the pause dialog ended by its Continue button: " << run.errors;
    EXPECT_NE(run.errors.find("full screen 640x480"), std::string::npos) << run.errors;
    for (const char* name : kShots) {
        Picture32 expected, shown;
        ASSERT_TRUE(ReadPng(kExpected + "/" + name + ".png", &expected)) << name;
        ASSERT_TRUE(ReadPng(scratch.nativeFile(std::string(name) + ".png"), &shown)) << name;
        EXPECT_TRUE(expected.width == shown.width && expected.height == shown.height &&
                    expected.pixels == shown.pixels)
            << name << ": the screen never showed the committed picture";
    }
}

} // namespace

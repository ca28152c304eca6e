// The shell in a real window under a virtual X server: the application's menu bar drawn over the
// frame opens a menu at a click (its items with their pictures), the pause dialog opens from its
// accelerator and a key answers it, full screen comes and goes by accelerator, and F10 opens the
// menu from the keyboard; a save without a name asks for one in the drawn file dialog. Each
// state is a committed picture. Skipped where the X server or the capture tools are not
// installed.
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/MenuElements.h"
#include "tests/support/PositionApp.h"
#include "tests/support/RenderApp.h"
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
19500 key f10 down
19520 key f10 up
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
    // Restart and quit have pictures: a red square, and a blue bar wider than the cell.
    std::string bar;
    for (int y = 0; y < 8; ++y) bar += std::string(32, 'b') + "\n";
    AddBankChunks(spec, kBankImages,
                  {ImageItem(Picture("rrrrrrrrrr\n"
                                     "rrrrrrrrrr\n"
                                     "rrrrrrrrrr\n"
                                     "rrrrrrrrrr\n"
                                     "rrrrrrrrrr\n"
                                     "rrrrrrrrrr\n"
                                     "rrrrrrrrrr\n"
                                     "rrrrrrrrrr\n"
                                     "rrrrrrrrrr\n"
                                     "rrrrrrrrrr\n")),
                   ImageItem(Picture(bar))});
    spec.extraChunks.push_back({0x2239, Bytes().u32(2).i16(1010).u16(0).i16(1008).u16(1)});
    const std::string app = scratch.nativeFile("shell.pkd");
    {
        const auto bytes = WriteApp(spec).file();
        std::ofstream(app, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::ofstream(scratch.nativeFile("input.txt")) << kInput;
    XvfbOptions o;
    o.app = app;
    const char* kShots[] = {"shell-menu-open", "shell-paused", "shell-full-screen", "shell-windowed",
                            "shell-menu-by-key"};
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

// The storyboard saves the position without a name at loop 50: the file dialog asks for one,
// a typed name and Return choose it, and the position is written under it.
TEST(ShellXvfb, TheFileDialogTakesATypedName) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    EventProgramWriter events;
    events.group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(0, "1")));
    events.group(PositionActionAt(kSavePositionAction, 50, ""));
    AppSpec spec;
    spec.frames[0].events = Bytes().raw(events.bytes());
    const std::string app = scratch.nativeFile("files.pkd");
    {
        const auto bytes = WriteApp(spec).file();
        std::ofstream(app, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::ofstream(scratch.nativeFile("input.txt")) << "9000 text game\n13000 key return hold 40\n";
    XvfbOptions o;
    o.app = app;
    o.shots.push_back({kExpected + "/shell-file-dialog.png", scratch.nativeFile("shell-file-dialog.png")});
    o.environment = {"ZR_STOP_AFTER_MS=15000", "ZR_INPUT_SCRIPT=" + scratch.nativeFile("input.txt"),
                     "SDL_RENDER_DRIVER=software"};
    o.endBySignal = false;
    const XvfbResult run = RunPlayerUnderXvfb(scratch.native(), o);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("save file dialog: chosen"), std::string::npos) << run.errors;
    EXPECT_TRUE(std::ifstream(scratch.nativeFile("game.zrp")).good()) << "the typed name, with its extension";
    Picture32 expected, shown;
    ASSERT_TRUE(ReadPng(kExpected + "/shell-file-dialog.png", &expected));
    ASSERT_TRUE(ReadPng(scratch.nativeFile("shell-file-dialog.png"), &shown));
    EXPECT_TRUE(expected.width == shown.width && expected.height == shown.height &&
                expected.pixels == shown.pixels)
        << "the screen never showed the committed dialog";
}

} // namespace

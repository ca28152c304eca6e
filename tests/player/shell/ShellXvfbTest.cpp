// The shell in a real window under a virtual X server: the application's menu bar drawn over the
// frame opens a menu at a click (its items with their pictures), the pause dialog opens from its
// accelerator and a key answers it, full screen comes and goes by accelerator, and F10 opens the
// menu from the keyboard; a save without a name asks for one in the drawn file dialog; two child
// frames of a several-document window are tiled. Each state is a committed picture. Skipped where
// the X server or the capture tools are not installed.
#include "player/runtime/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/MenuElements.h"
#include "tests/support/MovementElements.h"
#include "tests/support/PositionApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/Scratch.h"
#include "tests/support/SubAppElements.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace zrtest;

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";
constexpr uint16_t kMenuShown = 0x0100, kKeepFullScreen = 0x1000, kControl = 0x08;
constexpr uint16_t kPause = 1012, kFullScreen = 1025;

void SaveApp(const std::string& path, const AppSpec& spec) {
    const auto bytes = WriteApp(spec).file();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The shot the run took last of a committed picture (tests/player/expected/<name>.png, or the
// same screen with the menu and dialog borders as some machines' renderers draw them,
// <name>.alt.png) is it.
void ExpectShown(const ScratchFolder& scratch, const std::string& name) {
    Picture32 shown;
    ASSERT_TRUE(ReadPng(scratch.nativeFile(name + ".png"), &shown)) << name;
    bool matched = false;
    for (const char* suffix : {".png", ".alt.png"}) {
        Picture32 expected;
        if (!ReadPng(kExpected + "/" + name + suffix, &expected)) {
            EXPECT_STRNE(suffix, ".png") << name << ": no committed picture";
            continue;
        }
        matched = matched || (expected.width == shown.width && expected.height == shown.height &&
                              expected.pixels == shown.pixels);
    }
    EXPECT_TRUE(matched) << name << ": the screen never showed the committed picture";
}

// The input, with moments far apart enough for each state to settle. Each state the harness
// captures is waited for before the input moves on ("wait" holds the script until the shot is
// taken), and the first moment counts from the first picture shown.
std::string ShellInput(const ScratchFolder& scratch) {
    auto seen = [&](const char* shot) { return scratch.nativeFile(std::string(shot) + ".png.seen"); };
    return "1 wait " + scratch.nativeFile("presented") +
           "\n"
           "3000 click 15 -9\n"
           "3001 wait " +
           seen("shell-menu-open") +
           "\n"
           "4000 click 200 120\n"
           "5000 key control down\n"
           "5020 key p down\n"
           "5040 key p up\n"
           "5060 key control up\n"
           "5061 wait " +
           seen("shell-paused") +
           "\n"
           "6000 key return hold 40\n"
           "7000 key control down\n"
           "7020 key f down\n"
           "7040 key f up\n"
           "7060 key control up\n"
           "7061 wait " +
           seen("shell-full-screen") +
           "\n"
           "8000 key control down\n"
           "8020 key f down\n"
           "8040 key f up\n"
           "8060 key control up\n"
           "8061 wait " +
           seen("shell-windowed") +
           "\n"
           "9000 key f10 down\n"
           "9020 key f10 up\n";
}

// The player's menu on the bar, with accelerators for pause and full screen and two pictures.
AppSpec ShellMenuApp() {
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
    return spec;
}

TEST(ShellXvfb, TheMenuOpensThePauseDialogAnswersAKeyAndFullScreenComesAndGoes) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    AppSpec spec = ShellMenuApp();
    const std::string app = scratch.nativeFile("shell.pkd");
    SaveApp(app, spec);
    std::ofstream(scratch.nativeFile("input.txt")) << ShellInput(scratch);
    XvfbOptions o;
    o.app = app;
    const char* kShots[] = {"shell-menu-open", "shell-paused", "shell-full-screen", "shell-windowed",
                            "shell-menu-by-key"};
    for (const char* name : kShots)
        o.shots.push_back({kExpected + "/" + name + ".png", scratch.nativeFile(std::string(name) + ".png")});
    // The run ends once the last shot is taken, however long the states took to come.
    o.environment = {"ZR_INPUT_SCRIPT=" + scratch.nativeFile("input.txt"), "SDL_RENDER_DRIVER=software"};
    const XvfbResult run = RunPlayerUnderXvfb(scratch.native(), o);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("dialog 700 \"Application paused\": 1"), std::string::npos)
        << "the pause dialog ended by its Continue button: " << run.errors;
    EXPECT_NE(run.errors.find("full screen 640x480"), std::string::npos) << run.errors;
    for (const char* name : kShots) ExpectShown(scratch, name);
}

// The storyboard saves the position without a name at loop 50: the file dialog asks for one,
// a typed name and Return choose it, and the position is written under it; the next loop ends
// the application. The name is typed once the screen shows the empty dialog, and Return pressed
// once it shows the typed name, however long the machine took to get there.
TEST(ShellXvfb, TheFileDialogTakesATypedName) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    EventProgramWriter events;
    events.group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(0, "1")));
    events.group(PositionActionAt(kSavePositionAction, 50, ""));
    events.group(Group()
                     .condition(std::move(CompareGlobal(0, kEqual, "51").everyLoop()))
                     .action(Action(ObjectKind::kStoryboard, StoryboardActions::kEndApplication)));
    AppSpec spec;
    spec.frames[0].events = Bytes().raw(events.bytes());
    const std::string app = scratch.nativeFile("files.pkd");
    SaveApp(app, spec);
    std::ofstream(scratch.nativeFile("input.txt"))
        << "1 wait " << scratch.nativeFile("presented") << "\n1 wait "
        << scratch.nativeFile("shell-file-dialog-open.png.seen") << "\n100 text game\n101 wait "
        << scratch.nativeFile("shell-file-dialog.png.seen") << "\n200 key return hold 40\n";
    XvfbOptions o;
    o.app = app;
    for (const char* name : {"shell-file-dialog-open", "shell-file-dialog"})
        o.shots.push_back({kExpected + "/" + name + ".png", scratch.nativeFile(std::string(name) + ".png")});
    // The stop time only ends a run that went wrong, within the harness's deadline.
    o.environment = {"ZR_STOP_AFTER_MS=100000", "ZR_INPUT_SCRIPT=" + scratch.nativeFile("input.txt"),
                     "SDL_RENDER_DRIVER=software"};
    o.endBySignal = false;
    const XvfbResult run = RunPlayerUnderXvfb(scratch.native(), o);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("save file dialog: chosen"), std::string::npos) << run.errors;
    EXPECT_TRUE(std::ifstream(scratch.nativeFile("game.zrp")).good()) << "the typed name, with its extension";
    ExpectShown(scratch, "shell-file-dialog-open");
    ExpectShown(scratch, "shell-file-dialog");
}

// Opening the menu pauses the frame for its modal phase; closing it must end the phase. The
// frame counts its loops and, at 250, saves its position and ends: a phase left open keeps it
// paused and the file is never written. The shot proves that the menu opened first.
TEST(ShellXvfb, TheFrameRunsAgainOnceTheMenuHasClosed) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    AppSpec spec = ShellMenuApp();
    EventProgramWriter events;
    events.group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(0, "1")));
    events.group(PositionActionAt(kSavePositionAction, 250, "after.zrp"));
    events.group(Group()
                     .condition(std::move(CompareGlobal(0, kEqual, "251").everyLoop()))
                     .action(Action(ObjectKind::kStoryboard, StoryboardActions::kEndApplication)));
    spec.frames[0].events = Bytes().raw(events.bytes());
    SaveApp(scratch.nativeFile("phase.pkd"), spec);
    std::ofstream(scratch.nativeFile("input.txt"))
        << "1 wait " << scratch.nativeFile("presented") << "\n100 click 15 -9\n101 wait "
        << scratch.nativeFile("shell-menu-open.png.seen") << "\n500 click 200 120\n";
    XvfbOptions o;
    o.app = scratch.nativeFile("phase.pkd");
    o.shots.push_back({kExpected + "/shell-menu-open.png", scratch.nativeFile("shell-menu-open.png")});
    o.environment = {"ZR_STOP_AFTER_MS=60000", "ZR_INPUT_SCRIPT=" + scratch.nativeFile("input.txt"),
                     "SDL_RENDER_DRIVER=software"};
    o.endBySignal = false;
    const XvfbResult run = RunPlayerUnderXvfb(scratch.native(), o);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ExpectShown(scratch, "shell-menu-open");
    EXPECT_TRUE(std::ifstream(scratch.nativeFile("after.zrp")).good())
        << "the frame went on counting after the menu closed";
}

// A several-document main window with two child frames, tiled side by side by the window
// command's accelerator: each frame with its caption (the active one's lit) over the view.
TEST(ShellXvfb, TwoChildFramesTiledSideBySide) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    constexpr uint16_t kMdiFrame = 0x4000, kTileVertical = 1028;
    constexpr uint32_t kMdiChild = 0x100000;
    ScratchFolder scratch;
    AppSpec spec = SubAppParent(SubAppSpec{.flags = kMdiChild, .fileName = "child.pkd"});
    spec.header.flagsB |= kMdiFrame;
    spec.header.windowWidth = 400, spec.header.windowHeight = 300;
    spec.definitions.push_back(
        DefinitionSpec{.number = 2,
                       .kind = kSubAppKind,
                       .name = "Sub2",
                       .properties = SubAppBody(SubAppSpec{.flags = kMdiChild, .fileName = "child2.pkd"})});
    spec.frames[0].items.push_back({2, 2, 60, 50, 0, 0});
    spec.extraChunks.push_back(
        {0x2226, MenuChunkBody(MenuTemplate({MenuPopup("&Window", {MenuCommand("&Tile", kTileVertical)})}),
                               AcceleratorTable({{kControl, 'T', kTileVertical}}))});
    SaveApp(scratch.nativeFile("mdi.pkd"), spec);
    SaveApp(scratch.nativeFile("child.pkd"), CountingApp({.backgrounds = {0x000000FF}}));
    SaveApp(scratch.nativeFile("child2.pkd"), CountingApp({.backgrounds = {0x0000FF00}}));
    std::ofstream(scratch.nativeFile("input.txt"))
        << "1 wait " << scratch.nativeFile("presented") << "\n"
        << "1000 key control down\n1020 key t down\n1040 key t up\n1060 key control up\n";
    XvfbOptions o;
    o.app = scratch.nativeFile("mdi.pkd");
    o.shots.push_back({kExpected + "/shell-mdi-tiled.png", scratch.nativeFile("shell-mdi-tiled.png")});
    o.environment = {"ZR_INPUT_SCRIPT=" + scratch.nativeFile("input.txt"), "SDL_RENDER_DRIVER=software"};
    const XvfbResult run = RunPlayerUnderXvfb(scratch.native(), o);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ExpectShown(scratch, "shell-mdi-tiled");
}

// A frame whose player moves with the mouse keeps the real pointer on the centre of its frame
// window on the screen, where the window system placed that window (here the main window's
// client area, 320 x 240, the frame window filling it).
TEST(ShellXvfb, TheMousePlayersPointerRestsOnTheFrameWindowsCentre) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    const std::string probe = std::string(ZR_BIN_DIR) + "/pointer_probe";
    if (!std::ifstream(probe).good()) GTEST_SKIP() << "pointer_probe is not built (no X11 library)";
    ScratchFolder scratch;
    AppSpec spec;
    AddBankChunks(spec, kBankImages, {ImageItem(Picture("aaaa\naaaa\naaaa\naaaa\n", 2, 2))});
    spec.definitions = {
        DefinitionSpec{.number = 1,
                       .kind = kActiveKind,
                       .name = "Mouse",
                       .properties = MovingActiveBody(0, {MouseMovement(-100, 100, -100, 100)})}};
    spec.frames[0].items = {{1, 1, 160, 120, 0, 0}};
    SaveApp(scratch.nativeFile("mouse.pkd"), spec);
    XvfbOptions o;
    o.app = scratch.nativeFile("mouse.pkd");
    o.shots = {{"", scratch.nativeFile("first.png")}};
    o.environment = {"SDL_RENDER_DRIVER=software"};
    o.afterShots = "'" + probe + "'";
    const XvfbResult run = RunPlayerUnderXvfb(scratch.native(), o);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::ifstream report(scratch.nativeFile("after-shots.txt"));
    int pointerX = -1, pointerY = -1, left = -1, top = -1;
    std::string listed;
    for (std::string word; report >> word;) {
        if (word == "pointer") report >> pointerX >> pointerY;
        if (word != "window") continue;
        int x, y, w, h;
        report >> x >> y >> w >> h;
        listed += " " + std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                  std::to_string(y);
        if (w == 320 && h == 240) left = x, top = y;
    }
    ASSERT_GE(left, 0) << "no 320 x 240 window among" << listed;
    EXPECT_EQ(pointerX, left + 160);
    EXPECT_EQ(pointerY, top + 120);
}

// In a real window the sound card is tried quietly: the system's sound layer writes none of its
// own lines, and the player says in one line that it plays without sound when none opens.
TEST(ShellXvfb, WithoutASoundCardTheDevicesAreTriedQuietly) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    SaveApp(scratch.nativeFile("quiet.pkd"), CountingApp({.backgrounds = {0x000000FF}}));
    XvfbOptions o;
    o.app = scratch.nativeFile("quiet.pkd");
    o.environment = {"ZR_STOP_AFTER_MS=500", "SDL_RENDER_DRIVER=software"};
    o.endBySignal = false;
    const XvfbResult run = RunPlayerUnderXvfb(scratch.native(), o);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("ALSA"), std::string::npos) << run.errors;
    std::istringstream lines(run.errors);
    int soundLines = 0;
    for (std::string line; std::getline(lines, line);) soundLines += line.find("sound") != std::string::npos;
    EXPECT_LE(soundLines, 1) << run.errors;
    if (!std::filesystem::exists("/dev/snd")) {
        EXPECT_NE(run.errors.find("plays without sound"), std::string::npos) << run.errors;
    }
}

} // namespace

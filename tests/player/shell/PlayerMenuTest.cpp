// The application menu as the player plays it: the stored template read with its sizes checked,
// the bar on the main window, accelerators from real key presses, the player's commands and
// dialogs driven by posted messages and the dialog script, the system kind's menu routines, and
// full screen and back.
#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/DialogScript.h"
#include "platform/Display.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/Keys.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerControls.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/AppMenu.h"
#include "player/shell/FullScreen.h"
#include "player/shell/MainWindow.h"
#include "player/shell/PlayerDialogs.h"
#include "player/sound/SoundPlayback.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/InputElements.h"
#include "tests/support/MenuElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsPixel.h"
#include "zrvs2/ZsWindow.h"

#include <gtest/gtest.h>

#include <utility>

using namespace zrtest;

namespace {

// Bits of the header's flagsA: the first puts the bar on the window from the start, and without
// the second the full-screen command is taken out of the loaded menu.
constexpr uint16_t kMenuShown = 0x0100, kKeepFullScreen = 0x1000;

// The defaults give a one-frame application with the player's menu, its bar shown and the
// full-screen command kept, so a test states just what differs.
struct MenuAppOptions {
    std::vector<MenuItemSpec> menu = PlayerMenu();
    std::vector<AcceleratorSpec> accelerators;
    // False leaves the last-entry flag off the accelerator table.
    bool terminated = true;
    uint16_t flagsA = kMenuShown | kKeepFullScreen;
    // The number of entries sets the number of frames. An empty string among them gives a frame
    // without a password.
    std::vector<std::string> passwords; // one frame each; empty: one frame without
    // When set, it replaces the built chunk, and menu, accelerators and terminated have no effect.
    std::optional<Bytes> chunk;         // the menu chunk as it stands
};

// Puts the menu chunk and the frames together into a specification for PlayedApp. The same event
// program goes into every frame, so the events are there whichever frame a password or a restart
// opens.
AppSpec MenuApp(const EventProgramWriter& events, const MenuAppOptions& o = {}) {
    AppSpec spec;
    spec.header.flagsA = o.flagsA;
    spec.extraChunks.push_back(
        {0x2226, o.chunk ? *o.chunk
                         : MenuChunkBody(MenuTemplate(o.menu), AcceleratorTable(o.accelerators, o.terminated))});
    spec.frames.clear();
    // An application needs a frame to play even when no passwords are given, hence at least one.
    const size_t frames = std::max<size_t>(o.passwords.size(), 1);
    for (size_t i = 0; i < frames; ++i) {
        FrameSpec frame = NamedFrame("Frame " + std::to_string(i));
        if (i < o.passwords.size() && !o.passwords[i].empty()) frame.password = o.passwords[i];
        frame.events.raw(events.bytes());
        spec.frames.push_back(frame);
    }
    return spec;
}

PlWindow* Main() {
    return static_cast<PlWindow*>(g_player.mainWindow);
}
PlMenu* Menu(const PlayedApp& played) {
    return static_cast<PlMenu*>(played.app()->menu);
}
FrameRunState* Running() {
    return g_player.currentRunState;
}
PlRect Client(PlWindow* window) {
    PlRect r;
    PlGetClientRect(window, &r);
    return r;
}

// A group that counts a menu command in a global value.
void CountCommand(EventProgramWriter& w, int32_t command, uint16_t global) {
    w.group(Group()
                .condition(SystemCondition(SystemConditions::kMenuChosen).param(Long(command)))
                .action(AddToGlobal(global, "1")));
}

// Loads dialog answers for one block and replaces them with an empty script at its end, so that
// lines left over after a failed step can't answer the dialogs of a later test. It must exist
// before the message that opens the dialog is sent, because the dialog runs inside that send.
class ScriptScope {
public:
    explicit ScriptScope(std::string_view text) { PlScriptLoadText(text); }
    ~ScriptScope() { PlScriptLoadText(""); }
};

// Takes the condition by value, so that a temporary can be marked for testing in each loop and
// then moved into the group.
Group EveryLoop(Element condition) {
    return Group().condition(std::move(condition.everyLoop()));
}

// A line still waiting means that a dialog didn't open or closed before its answers were read, so
// the tests use this as proof that the expected dialogs ran to the end.
bool ScriptUsedUp() {
    PlScriptLine line;
    return !PlScriptPeek(&line);
}

} // namespace

TEST(MenuTemplate, ReadsItemsAndRefusesEveryFault) {
    // The item flags come back through the state queries below: 0x08 on Open as checked, 0x01 on
    // Deep as greyed.
    const Bytes good = MenuTemplate({MenuPopup("File", {MenuCommand("Open", 100, 0x08), MenuSeparator(),
                                                        MenuPopup("More", {MenuCommand("Deep", 101, 0x01)})}),
                                     MenuCommand("Go", 200)});
    PlMenu* menu = PlLoadMenuTemplate(good.view().data(), good.size());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(PlGetMenuItemCount(menu), 2);
    EXPECT_EQ(PlGetMenuItemId(menu, 0), -1) << "a popup has no command";
    EXPECT_EQ(PlGetMenuItemId(menu, 1), 200);
    PlMenu* file = PlGetSubMenu(menu, 0);
    EXPECT_EQ(PlGetMenuItemCount(file), 3);
    EXPECT_EQ(PlGetMenuState(menu, 100, 0) & kPlMenuChecked, kPlMenuChecked);
    // A separator has no command to search for, so it is asked for by its position, which counts
    // within the given popup. A search by command goes down into nested popups.
    EXPECT_EQ(PlGetMenuState(file, 1, kPlMenuByPosition) & kPlMenuSeparator, kPlMenuSeparator);
    EXPECT_EQ(PlGetMenuState(menu, 101, 0) & kPlMenuGrayed, kPlMenuGrayed) << "found through two popups";
    std::string text;
    EXPECT_TRUE(PlGetMenuString(menu, 101, 0, &text));
    EXPECT_EQ(text, "Deep");
    // A missing command gives -1, which has every bit set, so compare the whole value before
    // testing single flags. Later tests rely on this answer to tell that a command was removed.
    EXPECT_EQ(PlGetMenuState(menu, 999, 0), -1);
    EXPECT_TRUE(PlDestroyMenu(menu));
    EXPECT_FALSE(PlIsMenu(menu));

    std::vector<uint8_t> bytes(good.view().begin(), good.view().end());
    // Keeps the first n bytes, to end the template at a chosen point.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)); };
    std::vector<uint8_t> noEnd = bytes;
    // "Go" takes the last 10 bytes: 2 for its flags, 2 for its command and 6 for two 16-bit
    // letters and the terminator. Size minus 10 is thus the low byte of the flags, where 0x80
    // marks the last item of a level.
    noEnd[noEnd.size() - 10] &= uint8_t(~0x80); // "Go" loses its last-item flag: the level runs on
    std::vector<uint8_t> version = bytes;
    // The template starts with its version number: 0 is the plain form that the loader reads, 1
    // the extended one.
    version[0] = 1;
    std::vector<MenuItemSpec> deep{MenuCommand("leaf", 1)};
    // Each turn wraps what was built so far in one more popup, which ends two levels beyond the
    // loader's limit.
    for (int i = 0; i < kPlMenuMaxDepth + 2; ++i) deep = {MenuPopup("p", deep)};
    const Bytes tooDeep = MenuTemplate(deep);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    // The cuts follow the layout: 2 bytes are half of the 4-byte header, 3 bytes off the end split
    // the letter "o" of "Go", and 8 bytes off the end leave that item just its flags.
    const Case kBad[] = {
        {"no header", cut(2)},
        {"a text cut short", cut(bytes.size() - 3)},
        {"the last item missing", cut(bytes.size() - 8)},
        {"no level ends", noEnd},
        {"the extended version", version},
        {"popups nested too deep", std::vector<uint8_t>(tooDeep.view().begin(), tooDeep.view().end())},
    };
    // A fault anywhere refuses the whole template; the caller gets null and not the part read so
    // far.
    for (const Case& c : kBad) EXPECT_EQ(PlLoadMenuTemplate(c.data.data(), c.data.size()), nullptr) << c.what;
}

TEST(AppMenu, TheBarShowsWithTheClientAreaKeptAndTheCommandsTrimmed) {
    PlayedApp played(MenuApp(EventProgramWriter()));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(1));
    ASSERT_NE(Menu(played), nullptr);
    EXPECT_EQ(PlGetMenu(Main()), Menu(played)) << "header flag 0x0100 shows the bar with the window";
    EXPECT_EQ(Client(Main()).Width(), 320);
    EXPECT_EQ(Client(Main()).Height(), 240) << "the window was sized with room for the bar";
    // The stored menu has the password command. It is taken out at loading when no frame has a
    // password, and -1 shows that it is gone and not merely greyed.
    EXPECT_EQ(PlGetMenuState(Menu(played), kCommandPassword, 0), -1) << "no frame has a password";
    EXPECT_NE(PlGetMenuState(Menu(played), kCommandFullScreen, 0), -1);

    // Hiding and showing keep the client area's size.
    PlSendMessage(Main(), kPlMsgCommand, kCommandMenuBar, 0);
    // Hiding takes the menu off the window but doesn't destroy it: the application keeps it, and
    // showing the bar puts the same menu object back.
    EXPECT_EQ(PlGetMenu(Main()), nullptr);
    EXPECT_EQ(Client(Main()).Height(), 240);
    PlSendMessage(Main(), kPlMsgCommand, kCommandMenuBar, 0);
    EXPECT_EQ(PlGetMenu(Main()), Menu(played));
    EXPECT_EQ(Client(Main()).Height(), 240);
    played.finish();
}

// The options popup ends with a separator in the stored menu: it goes whether or not the
// full-screen command before it goes.
TEST(AppMenu, TheTrailingSeparatorGoesWithOrWithoutTheFullScreenCommand) {
    struct Case {
        const char* what;
        uint16_t flagsA;
        // Items expected to remain in the options popup. The two rows differ by one, the
        // full-screen command itself, because the separator goes in both.
        int items;
    };
    const Case kCases[] = {{"without the full-screen flag: its command goes too", kMenuShown, 5},
                           {"with it: the command stays", kMenuShown | kKeepFullScreen, 6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        MenuAppOptions o;
        o.flagsA = c.flagsA;
        PlayedApp played(MenuApp(EventProgramWriter(), o));
        ASSERT_TRUE(played.started());
        // In the player's menu the top level holds the file popup at 0, options at 1 and help at
        // 2.
        PlMenu* options = PlGetSubMenu(Menu(played), 1);
        // Six items stand for the row where the command stays, so this checks that the right item
        // was removed before the count is compared.
        EXPECT_EQ(PlGetMenuState(Menu(played), kCommandFullScreen, 0) != -1, c.items == 6);
        ASSERT_EQ(PlGetMenuItemCount(options), c.items);
        EXPECT_FALSE(PlGetMenuState(options, unsigned(c.items - 1), kPlMenuByPosition) & kPlMenuSeparator);
        played.finish();
    }
}

// The template and the accelerator table are checked separately: a bad offset or size loses that
// part alone, and the application still starts. In the chunk's record the template's offset is at
// byte 4 and its size at 8, and the accelerator table's size is at 16.
TEST(AppMenu, PartsOutsideTheChunkAreLeftOut) {
    const Bytes menu = MenuTemplate(PlayerMenu());
    const Bytes table = AcceleratorTable({{0, 'Q', 1008}});
    struct Case {
        const char* what;
        Bytes chunk;
        bool menu, accelerators;
    };
    Bytes pastEnd = MenuChunkBody(menu, table);
    pastEnd.patchU32(4, 0x7FFFFFF0);
    Bytes tooLong = MenuChunkBody(menu, table);
    tooLong.patchU32(16, 0xFFFFFFFF);
    Bytes wraps = MenuChunkBody(menu, table);
    // A sum of offset and size in 32 bits would wrap here: 20 + 0xFFFFFFF0, for instance, gives 4,
    // which looks as if it lay inside the chunk. The bounds check has to refuse the size all the
    // same.
    wraps.patchU32(8, 0xFFFFFFF0);
    std::vector<Case> cases;
    cases.push_back({"a template offset past the end", pastEnd, false, true});
    cases.push_back({"an accelerator size past the end", tooLong, true, false});
    cases.push_back({"a template size that wraps", wraps, false, true});
    // These 8 bytes end before the sizes, so neither part can be located.
    cases.push_back({"a record cut short", Bytes().u32(0).u32(20), false, false});
    for (const Case& c : cases) {
        MenuAppOptions o;
        o.chunk = c.chunk;
        PlayedApp played(MenuApp(EventProgramWriter(), o));
        ASSERT_TRUE(played.started()) << c.what;
        EXPECT_EQ(played.app()->menu != nullptr, c.menu) << c.what;
        EXPECT_EQ(!played.app()->accelerators.empty(), c.accelerators) << c.what;
        played.finish();
    }
}

// Each command has its own counter, so a key that fires the wrong command shows up as well as one
// that fires nothing. The counters run on through the whole test, and the order of the presses
// therefore matters to the expected numbers.
TEST(AppMenu, AcceleratorsFireFromKeysWithExactlyTheirModifiers) {
    EventProgramWriter w;
    CountCommand(w, 2100, 0);
    CountCommand(w, 1500, 1);
    CountCommand(w, 2200, 2);
    CountCommand(w, 2300, 3);
    MenuAppOptions o;
    o.menu = PlayerMenu();
    o.menu.push_back(MenuPopup("Game", {MenuCommand("Save", 2100), MenuCommand("Grey", 2200, 0x01)}));
    // In the flags 0x08 asks for Ctrl and 0x10 for Alt. 0x40 turns round the rule on whether a
    // command needs an enabled menu item: 2100 without it needs one, 2300 with it doesn't. X
    // stands twice, first with command 0, to show that the search goes on to the later entry.
    o.accelerators = {{0x08, 'S', 2100},       {0, 'X', 0},           {0, 'X', 1500}, {0x10, 'G', 2200},
                      {0x40, 'B', 1600},       {0x40 | 0x08, 'N', 2300}};
    PlayedApp played(MenuApp(w, o));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    // Holds the modifiers down around the key, as a person would, then plays on so that the key
    // message becomes a command and the command an event. playLoops takes the total number of
    // loops to reach, not a number to add, hence the sum with loopsPlayed.
    const auto press = [&](std::vector<int> modifiers, int key) {
        for (int m : modifiers) PlSimulateKey(m, true);
        PlSimulateKey(key, true);
        PlSimulateKey(key, false);
        for (int m : modifiers) PlSimulateKey(m, false);
        played.playLoops(played.loopsPlayed() + 3);
    };
    press({kPlKeyControl}, 'S');
    EXPECT_EQ(played.globalInt(0), 1) << "Ctrl+S";
    press({kPlKeyControl, kPlKeyShift}, 'S');
    EXPECT_EQ(played.globalInt(0), 1) << "Ctrl+Shift+S is another key";
    press({}, 'S');
    EXPECT_EQ(played.globalInt(0), 1) << "S alone";
    press({}, 'X');
    EXPECT_EQ(played.globalInt(1), 1) << "an entry of command 0 passes the key on; 1500 needs no menu item";
    press({kPlKeyAlt}, 'G');
    EXPECT_EQ(played.globalInt(2), 0) << "a greyed item's command never fires";
    press({kPlKeyControl}, 'N');
    EXPECT_EQ(played.globalInt(3), 1) << "inverted range: 2300 needs no menu item";
    // The event disables 2100: its accelerator stops.
    PlEnableMenuItem(Menu(played), 2100, 0, kPlMenuGrayed);
    // The item's state is read when the key arrives, so greying the item while the application
    // plays stops its accelerator at once.
    press({kPlKeyControl}, 'S');
    EXPECT_EQ(played.globalInt(0), 1);
    // Enabled again, but the bar hidden: the window has no menu, so no item 2100 to fire; 1500
    // needs none and fires on.
    PlEnableMenuItem(Menu(played), 2100, 0, 0);
    PlSendMessage(Main(), kPlMsgCommand, kCommandMenuBar, 0);
    ASSERT_EQ(PlGetMenu(Main()), nullptr);
    press({kPlKeyControl}, 'S');
    EXPECT_EQ(played.globalInt(0), 1) << "Ctrl+S with the bar hidden";
    press({}, 'X');
    EXPECT_EQ(played.globalInt(1), 2);
    PlSendMessage(Main(), kPlMsgCommand, kCommandMenuBar, 0);
    press({kPlKeyControl}, 'S');
    EXPECT_EQ(played.globalInt(0), 2) << "the bar back";
    played.finish();
}

TEST(AppMenu, AnAcceleratorTableWithoutItsLastFlagEndsAtItsSize) {
    EventProgramWriter w;
    CountCommand(w, 1500, 0);
    MenuAppOptions o;
    o.accelerators = {{0, 'A', 1400}, {0, 'Z', 1500}};
    // Without the flag on the last entry, just the table's size can end the walk. Z is the last
    // entry, so its command also shows that the entry isn't lost for lack of the flag.
    o.terminated = false;
    PlayedApp played(MenuApp(w, o));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    PlSimulateKey('Z', true);
    PlSimulateKey('Z', false);
    PlSimulateKey('Q', true); // no entry: the walk must stop at the table's end
    PlSimulateKey('Q', false);
    ASSERT_TRUE(played.playLoops(4));
    EXPECT_EQ(played.globalInt(0), 1);
    played.finish();
}

// Restart and quit don't act at once: they leave a request in the running frame's state for the
// loop to carry out. The sound commands, by contrast, take effect during the send.
TEST(PlayerCommands, QuitRestartAndSoundSwitches) {
    PlayedApp played(MenuApp(EventProgramWriter()));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(2));
    struct Case {
        unsigned command;
        int16_t request;
        int32_t argument;
        PlResult answer;
    };
    const Case kCases[] = {{kCommandRestart, 4, 1, 1}, {kCommandQuit, -2, 1, 1}, {kCommandQuitOther, -2, 1, 1}};
    for (const Case& c : kCases) {
        FrameRunState* s = Running();
        ASSERT_NE(s, nullptr);
        // Cleared first, so that the values checked below can come from this command alone.
        s->loopRequest = 0;
        s->requestArgument = 0;
        PlSendMessage(Main(), kPlMsgCommand, c.command, 0);
        EXPECT_EQ(s->loopRequest, c.request) << c.command;
        EXPECT_EQ(s->requestArgument, c.argument) << c.command;
        // No loop is played between the send and this line, so clearing the request cancels it.
        // Left in place, the first row would restart the frame and the others would end the
        // application before the sound checks.
        s->loopRequest = 0;
    }

    const uint16_t before = g_player.soundFlags;
    EXPECT_EQ(PlSendMessage(Main(), kPlMsgCommand, kCommandSamples, 0), 0);
    // The command flips its own bit and leaves the rest of the flags alone; the second switch
    // below adds its own flip to the first.
    EXPECT_EQ(g_player.soundFlags, uint16_t(before ^ kSoundFlagSamples));
    // The check mark has to follow the flag in either direction, so the two are compared without
    // assuming which way the sound stood at the start.
    EXPECT_EQ(bool(PlGetMenuState(Menu(played), kCommandSamples, 0) & kPlMenuChecked),
              bool(g_player.soundFlags & kSoundFlagSamples));
    PlSendMessage(Main(), kPlMsgCommand, kCommandMusic, 0);
    EXPECT_EQ(g_player.soundFlags, uint16_t(before ^ kSoundFlagSamples ^ kSoundFlagMusic));
    EXPECT_EQ(bool(PlGetMenuState(Menu(played), kCommandMusic, 0) & kPlMenuChecked),
              bool(g_player.soundFlags & kSoundFlagMusic));
    PlSendMessage(Main(), kPlMsgCommand, kCommandSamples, 0);
    PlSendMessage(Main(), kPlMsgCommand, kCommandMusic, 0);
    // Switching each sound a second time must bring back exactly the flags from the start, since
    // g_player is shared with later tests.
    EXPECT_EQ(g_player.soundFlags, before);
    EXPECT_EQ(Running()->pauseCount, 0) << "paused and resumed around the switch";
    played.finish();
}

TEST(PlayerCommands, PauseDialogThenTheResumedEvent) {
    EventProgramWriter w;
    w.group(Group()
                .condition(Condition(ObjectKind::kStoryboard, StoryboardConditions::kApplicationResumed))
                .action(AddToGlobal(0, "1")));
    PlayedApp played(MenuApp(w));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(2));
    // Dialog 700 runs inside the send until a button closes it, so its answer has to be ready
    // beforehand.
    ScriptScope script("dialog 700 click 1\n");
    EXPECT_EQ(PlSendMessage(Main(), kPlMsgCommand, kCommandPause, 0), 0);
    EXPECT_TRUE(ScriptUsedUp()) << "the paused dialog opened";
    EXPECT_EQ(Running()->pauseCount, 0);
    // The resume is stamped with the current loop's number.
    EXPECT_EQ(Running()->lastResumeLoop, Running()->loopCount);
    // No loop is played after the command, so the count shows that the resumed event ran within
    // the send itself.
    EXPECT_EQ(played.globalInt(0), 1) << "the application-resumed event";
    played.finish();
}

TEST(PlayerCommands, ThePasswordOpensAnotherFrameWhateverTheCase) {
    MenuAppOptions o;
    // The index of a password is the index of its frame: "first" belongs to frame 0, which is
    // open, and "LevelTwo" to frame 1.
    o.passwords = {"first", "LevelTwo", "third"};
    PlayedApp played(MenuApp(EventProgramWriter(), o));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    EXPECT_NE(PlGetMenuState(Menu(played), kCommandPassword, 0), -1) << "kept: a frame has a password";
    struct Case {
        const char* what;
        const char* script;
        int32_t request, argument;
    };
    // A match asks for a frame jump, request 3, with the frame's index and the bit 0x8000: frame 1
    // gives 0x8001. The long text is cut to "thirdxxxx", which still differs from "third", so
    // nothing is requested.
    const Case kCases[] = {
        {"typed in another case", "dialog 703 set 101 \"LEVELTWO\"\ndialog 703 click 1\n", 3, 0x8000 | 1},
        {"only nine characters count", "dialog 703 set 101 \"thirdxxxxxxx\"\ndialog 703 click 1\n", 0, 0},
        {"the current frame is never chosen", "dialog 703 set 101 \"first\"\ndialog 703 click 1\n", 0, 0},
        {"Cancel", "dialog 703 set 101 \"third\"\ndialog 703 click 2\n", 0, 0},
        {"nothing typed", "dialog 703 click 1\n", 0, 0},
    };
    for (const Case& c : kCases) {
        ScriptScope script(c.script);
        // The dialogs report what they do on the error stream; it is caught here to look for the
        // typed password.
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlSendMessage(Main(), kPlMsgCommand, kCommandPassword, 0), 0);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ScriptUsedUp()) << c.what;
        EXPECT_EQ(Running()->loopRequest, c.request) << c.what;
        EXPECT_EQ(Running()->requestArgument, c.argument) << c.what;
        EXPECT_EQ(report.find("third"), std::string::npos) << "the typed text is never reported";
        EXPECT_EQ(report.find("LEVELTWO"), std::string::npos);
        // Cleared before a loop can run, so that frame 0 stays open for the next row. After a jump
        // "first" would no longer be the current frame's password.
        Running()->loopRequest = 0;
        Running()->requestArgument = 0;
        EXPECT_EQ(Running()->pauseCount, 0) << c.what;
    }
    played.finish();
}

TEST(PlayerCommands, PlayerControlsEditACopyAndTheKeyboardRowOpensTheKeys) {
    PlayedApp played(MenuApp(EventProgramWriter()));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    uint8_t* controls = played.app()->controls;
    ASSERT_NE(controls, nullptr);
    // The block starts with four 16-bit control types, low byte first. From byte 8 on, each player
    // has eight 16-bit keys: key(1, 2), for example, lies at 8 + 16 + 4 = 28.
    const auto type = [&](int player) { return controls[2 * player] | (controls[2 * player + 1] << 8); };
    const auto key = [&](int player, int index) {
        const uint8_t* k = controls + 8 + 16 * player + 2 * index;
        return k[0] | (k[1] << 8);
    };
    const int oldKey = key(1, 0);
    // The grid is item 121 at (100, 40), 160 x 125: cells of 40 x 25; player 2 is column 1, the
    // keyboard row 4, joystick 1 row 0.
    {
        // The click at (110, 45) falls in column 10 / 40 = 0 and row 5 / 25 = 0; the one at (150,
        // 145) in column 50 / 40 = 1 and row 105 / 25 = 4. That second click opens dialog 701 on
        // top of 704, so the lines have to stand in the order in which the dialogs ask for them.
        // Buttons 101 to 103 start the capture of keys 0 to 2.
        ScriptScope script("dialog 704 lclick 110 45\n" // joystick 1 for player 1: none is connected
                           "box default\n"
                           "dialog 704 lclick 150 145\n"
                           "dialog 701 click 101\n"
                           "dialog 701 key 20\n" // Caps Lock is never a player's key
                           "dialog 701 click 102\n"
                           "dialog 701 key 66\n"
                           "dialog 701 click 101\n"
                           "dialog 701 lclick 5 5\n" // a click cancels the capture
                           "dialog 701 click 1\n"
                           "dialog 704 click 1\n");
        EXPECT_EQ(PlSendMessage(Main(), kPlMsgCommand, kCommandPlayerControls, 0), 0);
        EXPECT_TRUE(ScriptUsedUp());
    }
    // 5 is the keyboard's control type.
    EXPECT_EQ(type(1), 5) << "keyboard for player 2";
    EXPECT_EQ(key(1, 0), oldKey) << "Caps Lock and the click kept the old key";
    EXPECT_EQ(key(1, 1), 66) << "B set for down";
    EXPECT_EQ(type(0), 5) << "a joystick that answers no position is not chosen";
    {
        // The same way in, but both dialogs end with button 2, Cancel, after a new key was
        // captured.
        ScriptScope script("dialog 704 lclick 150 145\n"
                           "dialog 701 click 103\n"
                           "dialog 701 key 67\n"
                           "dialog 701 click 2\n"
                           "dialog 704 click 2\n");
        PlSendMessage(Main(), kPlMsgCommand, kCommandPlayerControls, 0);
        EXPECT_TRUE(ScriptUsedUp());
    }
    // The captured key lived in the dialogs' copy, so the application's block must not show it.
    EXPECT_NE(key(1, 2), 67) << "Cancel writes nothing back";
    EXPECT_EQ(Running()->pauseCount, 0);
    played.finish();
}

// The controls grid marks each player's control with a cross in its row; the marks follow a
// choice. The lines are read as the dialog shows them, when a click and the OK reach it.
std::vector<std::vector<PlDialogLine>> g_shownCrosses;
// A call hook that notes the crosses of the controls dialog when a mouse press or the OK command
// arrives. Hooks see the messages of other windows too, so everything else is passed over. It sees
// a message before the dialog acts on it: the first note shows the grid before the click, the
// second after it.
void ReadCrosses(PlWindow* window, unsigned message, PlWParam wparam, PlLParam) {
    PlDialogTemplate shown;
    if (PlDialogId(window) != kDialogPlayerControls || !PlDialogShown(window, &shown)) return;
    if (message != kPlMsgLButtonDown && !(message == kPlMsgCommand && wparam == 1)) return;
    std::vector<PlDialogLine> crosses;
    // The crosses are the lines of width 3, which tells them from the other lines of the dialog.
    for (const PlDialogLine& l : shown.lines)
        if (l.width == 3) crosses.push_back(l);
    g_shownCrosses.push_back(crosses);
}

TEST(PlayerCommands, TheControlsGridMarksEachPlayersControl) {
    PlayedApp played(MenuApp(EventProgramWriter()));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    // Joystick 1 is plugged in, so that player 1 may take it.
    PlInputScriptLoadText(std::to_string(PlTimeMs64()) + " joystick 1 32768 32768\n", '\n', "grid test");
    // The input script is read as the application plays, so some loops have to pass before the
    // joystick counts as connected. Emptying the script afterwards does not unplug it.
    ASSERT_TRUE(played.playLoops(3));
    PlInputScriptLoadText("", '\n', "");
    // The notes are global, so an earlier run must not add to the two counted below.
    g_shownCrosses.clear();
    ASSERT_TRUE(PlAddCallHook(ReadCrosses));
    {
        ScriptScope script("dialog 704 lclick 110 45\n" // player 1 takes joystick 1 (row 0)
                           "dialog 704 click 1\n");
        PlSendMessage(Main(), kPlMsgCommand, kCommandPlayerControls, 0);
        EXPECT_TRUE(ScriptUsedUp());
    }
    // The hook would otherwise stay on for the tests that follow.
    PlRemoveCallHook(ReadCrosses);
    ASSERT_EQ(g_shownCrosses.size(), 2u);
    // Looks for the stroke from the upper left to the lower right of a cell. For column 1, row 4
    // it runs from (144, 144) to (176, 161). The other stroke is covered by the total of eight
    // lines.
    const auto crossAt = [](const std::vector<PlDialogLine>& lines, int column, int row) {
        // Cells of 40 x 25 from (100, 40); the cross from the corners inset by 4.
        const PlPoint from{100 + 40 * column + 4, 40 + 25 * row + 4},
            to{100 + 40 * column + 36, 40 + 25 * row + 21};
        for (const PlDialogLine& l : lines)
            if (l.from.x == from.x && l.from.y == from.y && l.to.x == to.x && l.to.y == to.y) return true;
        return false;
    };
    const std::vector<PlDialogLine>& before = g_shownCrosses[0];
    EXPECT_EQ(before.size(), 8u) << "two strokes for each of four players";
    EXPECT_TRUE(crossAt(before, 0, 4)) << "player 1 on the keyboard";
    EXPECT_TRUE(crossAt(before, 1, 4)) << "player 2 on the keyboard";
    EXPECT_FALSE(crossAt(before, 0, 0));
    const std::vector<PlDialogLine>& after = g_shownCrosses[1];
    EXPECT_EQ(after.size(), 8u);
    EXPECT_TRUE(crossAt(after, 0, 0)) << "the mark followed the choice";
    EXPECT_FALSE(crossAt(after, 0, 4));
    EXPECT_TRUE(crossAt(after, 1, 4));
    // The joystick goes again, as it came: the next test finds none plugged in.
    PlInputScriptLoadText(std::to_string(PlTimeMs64()) + " joystick 1 unplug\n", '\n', "grid test");
    ASSERT_TRUE(played.playLoops(played.loopsPlayed() + 2));
    PlInputScriptLoadText("", '\n', "");
    played.finish();
}

// Choosing a joystick row takes the joystick's own range as its calibration: a joystick left
// calibrated for another device's narrow range reads its centre as the middle once chosen.
TEST(PlayerCommands, AJoystickRowChosenInTheGridCalibratesTheJoystick) {
    EventProgramWriter w;
    // The two groups count the loops in which player 1 is held to the right or down. With the
    // stick at its centre both counts must stay 0.
    w.group(EveryLoop(PlayerCondition(0, -6).param(Short(0x08, ParameterType::kShort)))
                .action(AddToGlobal(0, "1"))); // right
    w.group(EveryLoop(PlayerCondition(0, -6).param(Short(0x02, ParameterType::kShort)))
                .action(AddToGlobal(1, "1"))); // down
    AppSpec spec = MenuApp(w);
    spec.globalValues = {0, 0};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    PlInputScriptLoadText(std::to_string(PlTimeMs64()) + " joystick 1 32768 32768\n", '\n',
                          "calibration test");
    ASSERT_TRUE(played.playLoops(3));
    // Against this range of 0 to 100, the centre 32768 would lie far beyond the maximum and read
    // as right and down. Just a new calibration to the full range of 0 to 65535 makes it the
    // middle.
    g_player.joystickCalibration[0] = {0, 100, 0, 100};
    {
        ScriptScope script("dialog 704 lclick 110 45\n" // player 1 takes joystick 1 (row 0)
                           "dialog 704 click 1\n");
        PlSendMessage(Main(), kPlMsgCommand, kCommandPlayerControls, 0);
        EXPECT_TRUE(ScriptUsedUp());
    }
    EXPECT_EQ(played.app()->controls[0], 1) << "joystick 1 for player 1";
    const auto& calibration = g_player.joystickCalibration[0];
    EXPECT_EQ(calibration.xMax, 0xFFFFu);
    EXPECT_EQ(calibration.yMax, 0xFFFFu);
    const int32_t from = played.loopsPlayed();
    // The conditions need loops after the choice to read the stick through its new calibration.
    ASSERT_TRUE(played.playLoops(from + 4));
    PlInputScriptLoadText("", '\n', "");
    EXPECT_EQ(played.globalInt(0), 0) << "the centre is not right";
    EXPECT_EQ(played.globalInt(1), 0) << "the centre is not down";
    played.finish();
}

TEST(PlayerCommands, AboutAndHelpOpenTheirDialogs) {
    PlayedApp played(MenuApp(EventProgramWriter()));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    // Button 1 closes the dialog, and its number is the result at the end of the report line
    // checked below.
    ScriptScope script("dialog 705 click 1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlSendMessage(Main(), kPlMsgCommand, kCommandAbout, 0), 0);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ScriptUsedUp());
    EXPECT_NE(report.find("dialog 705 \"About\": 1"), std::string::npos) << report;
    // No help file: the help command opens nothing, and its item is greyed when the menu opens.
    PlSendMessage(Main(), kPlMsgInitMenu, 0, 0);
    EXPECT_TRUE(PlGetMenuState(Menu(played), kCommandHelp, 0) & kPlMenuGrayed);
    played.finish();
}

// Pictures beside menu items come from the image bank by the table's numbers: a small one
// centred, a wide one scaled into the cell with its aspect, the check mark's on the bar; a number
// outside the bank gives none.
TEST(AppMenu, ItemsShowTheirPicturesFromTheImageBank) {
    AppSpec spec = MenuApp(EventProgramWriter());
    std::string wide;
    // A picture of 32 x 16, twice as wide as a menu cell.
    for (int y = 0; y < 16; ++y) wide += std::string(32, 'g') + "\n";
    AddBankChunks(spec, kBankImages,
                  {ImageItem(Picture("rrrr\nrrrr\nrrrr\nrrrr\n")), ImageItem(Picture(wide)),
                   ImageItem(Picture("b.\nbb\n"))});
    // Pairs of command and image number: 1010 is restart, 1024 about and 1012 pause. -2 is no
    // command but the check mark's entry. The bank holds images 0 to 2, so 99 finds nothing.
    const std::pair<int16_t, uint16_t> kTable[] = {{1010, 0}, {1024, 1}, {-2, 2}, {1012, 99}};
    Bytes table;
    table.u32(uint32_t(std::size(kTable)));
    // The table is its entry count followed by 4 bytes per entry, the command signed because of
    // the -2.
    for (const auto& [command, image] : kTable) table.i16(command).u16(image);
    spec.extraChunks.push_back({0x2239, table});
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(1));
    PlSendMessage(Main(), kPlMsgInitMenu, reinterpret_cast<PlWParam>(Menu(played)), 0);
    PlMenu* file = PlGetSubMenu(Menu(played), 0);
    PlMenu* options = PlGetSubMenu(Menu(played), 1);
    PlMenu* help = PlGetSubMenu(Menu(played), 2);
    const uint32_t red = ZsColourToPixel(PictureColour('r')), green = ZsColourToPixel(PictureColour('g'));
    const uint32_t blue = ZsColourToPixel(PictureColour('b'));
    // A cell is stored row by row, kPlMenuImageSize pixels to a row; the value 0 is see-through.
    auto at = [](const std::vector<uint32_t>& cell, int x, int y) {
        return cell[size_t(y) * kPlMenuImageSize + size_t(x)];
    };

    std::vector<uint32_t> cell;
    ASSERT_TRUE(PlGetMenuItemImage(file, 0, &cell)) << "restart has picture 0";
    // A 4 x 4 picture in a 16 x 16 cell starts at (16 - 4) / 2 = 6 and ends at 9, so 5 and 10 are
    // the first points outside it.
    EXPECT_EQ(at(cell, 6, 6), red);
    EXPECT_EQ(at(cell, 9, 9), red);
    EXPECT_EQ(at(cell, 5, 6), 0u) << "centred, the rest see-through";
    EXPECT_EQ(at(cell, 10, 9), 0u);

    ASSERT_TRUE(PlGetMenuItemImage(help, 1, &cell)) << "about has picture 1";
    // The height of 8 leaves (16 - 8) / 2 = 4 empty rows above and below, so the picture covers
    // rows 4 to 11.
    EXPECT_EQ(at(cell, 0, 4), green) << "32 x 16 becomes 16 x 8, centred";
    EXPECT_EQ(at(cell, 15, 11), green);
    EXPECT_EQ(at(cell, 0, 3), 0u);
    EXPECT_EQ(at(cell, 15, 12), 0u);

    EXPECT_FALSE(PlGetMenuItemImage(options, 0, nullptr)) << "pause names an image the bank lacks";
    EXPECT_FALSE(PlGetMenuItemImage(file, 1, nullptr)) << "the password command has no picture";
    ASSERT_TRUE(PlGetMenuCheckImage(options, &cell)) << "checked items show the check mark's picture";
    // The 2 x 2 picture starts at (16 - 2) / 2 = 7. Its upper row is "b.", which puts blue at (7,
    // 7) and the see-through point beside it at (8, 7).
    EXPECT_EQ(at(cell, 7, 7), blue);
    EXPECT_EQ(at(cell, 8, 7), 0u) << "the see-through colour stays see-through";
    played.finish();
}

// The main window's picture as last presented, at a point of its client area.
uint32_t PresentedAt(int x, int y) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // The picture has to be read before the bounds are tested, because the read supplies width and
    // height. The answer 1 for a failed read or a point outside doesn't match white, so either
    // case fails the caller's comparison.
    if (!PlReadPresented(Main(), &pixels, &width, &height) || x < 0 || y < 0 || x >= width || y >= height)
        return 1;
    return pixels[size_t(y) * size_t(width) + size_t(x)];
}

// After each switch the whole frame shows again, centred, with the border colour around it.
void ExpectWholeFrameShown(const char* when) {
    PlRect client = Client(Main());
    // In a 640 x 480 client area the frame starts at (160, 120); in the windowed 320 x 240 one it
    // starts at (0, 0).
    const int left = (client.Width() - 320) / 2, top = (client.Height() - 240) / 2;
    const uint32_t white = ZsColourToPixel(0xFFFFFF), border = ZsColourToPixel(0x0000FF);
    EXPECT_EQ(PresentedAt(left, top), white) << when;
    EXPECT_EQ(PresentedAt(left + 319, top + 239), white) << when;
    EXPECT_EQ(PresentedAt(left + 160, top + 120), white) << when;
    // In the window the frame fills the client area and there is no border to look at.
    if (left > 0) {
        EXPECT_EQ(PresentedAt(left - 1, top + 10), border) << when << ": the border around the frame";
        EXPECT_EQ(PresentedAt(0, 0), border) << when;
    }
}

TEST(PlayerCommands, FullScreenInTheClosestModeAndBack) {
    AppSpec spec = MenuApp(EventProgramWriter());
    spec.header.borderColour = 0x0000FF; // red
    PlayedApp played(spec);
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    PlRect windowed;
    // Kept so that the placement after leaving full screen can be compared with it.
    PlGetWindowRect(Main(), &windowed);
    testing::internal::CaptureStderr();
    PlSendMessage(Main(), kPlMsgCommand, kCommandFullScreen, 0);
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(InFullScreen());
    PlDisplayMode mode;
    ASSERT_TRUE(PlCurrentDisplayMode(&mode));
    // 320 x 240 is not offered: the smallest mode at least that large at the depth.
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 480);
    EXPECT_EQ(mode.depth, FullScreenDepth());
    EXPECT_NE(report.find("full screen 640x480"), std::string::npos) << report;
    PlRect covered;
    PlGetWindowRect(Main(), &covered);
    EXPECT_EQ(covered, (PlRect{0, 0, 640, 480})) << "the window covers the new screen";
    EXPECT_TRUE(PlGetMenuState(Menu(played), kCommandFullScreen, 0) & kPlMenuChecked);
    // The switch changes the window's size, so the frame needs fresh loops before its presented
    // picture can be checked.
    ASSERT_TRUE(played.playLoops(played.loopsPlayed() + 2)) << "the frame plays on in full screen";
    ExpectWholeFrameShown("in full screen");

    PlSendMessage(Main(), kPlMsgCommand, kCommandFullScreen, 0);
    EXPECT_FALSE(InFullScreen());
    // The answer false means that no display mode is set, so there is nothing to fill in and no
    // structure is passed.
    EXPECT_FALSE(PlCurrentDisplayMode(nullptr));
    EXPECT_EQ(PlGetSystemMetric(kPlMetricScreenWidth), 1024);
    PlRect back;
    PlGetWindowRect(Main(), &back);
    EXPECT_EQ(back, windowed) << "the placement comes back";
    EXPECT_FALSE(PlGetMenuState(Menu(played), kCommandFullScreen, 0) & kPlMenuChecked);
    ASSERT_TRUE(played.playLoops(played.loopsPlayed() + 2));
    ExpectWholeFrameShown("windowed again");

    // With this setting the command leaves the window as it is. It lives in the shared g_player
    // and is put back below for later tests.
    g_player.display.noFullScreen = true;
    PlSendMessage(Main(), kPlMsgCommand, kCommandFullScreen, 0);
    EXPECT_FALSE(InFullScreen()) << "/NOF";
    g_player.display.noFullScreen = false;
    played.finish();
}

// A window too large for every mode the screen offers stays windowed; maximised before, it is
// maximised after.
TEST(PlayerCommands, AFailedSwitchToFullScreenGivesTheWindowBackAsItWas) {
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        AppSpec spec = MenuApp(EventProgramWriter());
        // No mode holds 4000 x 3000, so the search for one fails and the switch has to be undone.
        spec.header.windowWidth = 4000, spec.header.windowHeight = 3000;
        if (maximised) spec.header.flagsA |= 0x0200;
        PlayedApp played(spec);
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(1));
        // Without this check, a window that didn't start maximised would make the comparison after
        // the switch mean nothing.
        ASSERT_EQ(PlIsZoomed(Main()), maximised);
        PlRect before;
        PlGetWindowRect(Main(), &before);
        PlSendMessage(Main(), kPlMsgCommand, kCommandFullScreen, 0);
        EXPECT_FALSE(InFullScreen());
        EXPECT_FALSE(PlCurrentDisplayMode(nullptr));
        EXPECT_EQ(PlIsZoomed(Main()), maximised);
        PlRect after;
        PlGetWindowRect(Main(), &after);
        EXPECT_EQ(after, before);
        played.finish();
    }
}

// A maximised main window is not restored for the switch: it stays maximised in full screen,
// where it covers the new screen, and is maximised on the desktop again after. The main window
// object's two size limits (the screen's size and 16 more, with the caption and frames in the
// height) change as the screen does in full screen, and are back after.
TEST(PlayerCommands, FullScreenKeepsAMaximisedWindowAndTheSizeLimitsFollowTheScreen) {
    AppSpec spec = MenuApp(EventProgramWriter());
    spec.header.flagsA |= 0x0200; // shown maximised
    PlayedApp played(spec);
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    ASSERT_TRUE(PlIsZoomed(Main()));
    PlRect maximised{};
    PlGetWindowRect(Main(), &maximised);
    // Reads both limits as a pair, so that one comparison covers width and height.
    const auto limits = [] {
        int32_t w = 0, h = 0;
        ZsWindowGetSizeLimits(MainWindowObject(), &w, &h);
        return std::pair{w, h};
    };
    const int caption = PlGetSystemMetric(kPlMetricCaptionHeight),
              frame = PlGetSystemMetric(kPlMetricFrameHeight);
    // The width limit is 1040. The height adds the caption and the frame at top and bottom, taken
    // from the system metrics because they are not fixed numbers.
    const std::pair desktop{1024 + 16, 768 + caption + 2 * frame + 16};
    EXPECT_EQ(limits(), desktop);

    PlSendMessage(Main(), kPlMsgCommand, kCommandFullScreen, 0);
    ASSERT_TRUE(InFullScreen());
    EXPECT_TRUE(PlIsZoomed(Main()));
    PlRect covered{};
    PlGetWindowRect(Main(), &covered);
    EXPECT_EQ(covered, (PlRect{0, 0, 640, 480}));
    // The limits move by the difference between the screens: the width goes from 1040 to 656, and
    // the height drops by 768 - 480 = 288 with caption and frames unchanged.
    EXPECT_EQ(limits(), (std::pair{desktop.first + 640 - 1024, desktop.second + 480 - 768}));

    PlSendMessage(Main(), kPlMsgCommand, kCommandFullScreen, 0);
    EXPECT_FALSE(InFullScreen());
    EXPECT_TRUE(PlIsZoomed(Main()));
    PlRect back{};
    PlGetWindowRect(Main(), &back);
    EXPECT_EQ(back, maximised);
    EXPECT_EQ(limits(), desktop);
    played.finish();
}

// The main window is asked to take the player's palette again after a switch only outside full
// screen; a frame that opens asks in full screen too.
int g_paletteQueries = 0;
// Counts just the main window's palette messages, since the hook also sees those of other windows.
void CountPaletteQueries(PlWindow* window, unsigned message, PlWParam, PlLParam) {
    if (window == Main() && message == kPlMsgQueryNewPalette) ++g_paletteQueries;
}

TEST(PlayerCommands, ThePaletteIsNotAskedForInFullScreen) {
    PlayedApp played(MenuApp(EventProgramWriter()));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    PlSendMessage(Main(), kPlMsgCommand, kCommandFullScreen, 0);
    ASSERT_TRUE(InFullScreen());
    // Reset after the switch, so that whatever the switch itself sent is not counted.
    g_paletteQueries = 0;
    ASSERT_TRUE(PlAddCallHook(CountPaletteQueries));
    // The direct request to realise the palette, which is passed over while in full screen.
    RealizeMainPalette(Main());
    EXPECT_EQ(g_paletteQueries, 0) << "in full screen";
    // A frame that opens asks in full screen too.
    PlPostMessage(Main(), kPlMsgCommand, kCommandRestart, 0);
    ASSERT_TRUE(played.playLoops(played.loopsPlayed() + 2));
    ASSERT_TRUE(InFullScreen());
    EXPECT_EQ(g_paletteQueries, 1) << "the restarted frame opened";
    PlSendMessage(Main(), kPlMsgCommand, kCommandFullScreen, 0);
    EXPECT_FALSE(InFullScreen());
    EXPECT_EQ(g_paletteQueries, 2) << "leaving full screen asks once";
    // Removed before the application closes, so that neither its end nor later tests run the
    // counter.
    PlRemoveCallHook(CountPaletteQueries);
    played.finish();
}

TEST(PlayerCommands, FullScreenIsLeftWhenTheApplicationEnds) {
    EventProgramWriter w;
    // Setting global 0 to 1 in the same group keeps the action to a single run. The condition is
    // tested in each loop, and the group would otherwise switch again in the next one.
    w.group(Group()
                .condition(SystemCondition(SystemConditions::kCompareGlobalValue).param(GlobalIndex(0)).param(Compare(kEqual, "0")).everyLoop())
                .action(Action(ObjectKind::kStoryboard, StoryboardActions::kFullScreen))
                .action(SetGlobal(0, "1")));
    {
        // The block ends the application's life before the checks below, which look at the display
        // once the application has been freed.
        PlayedApp played(MenuApp(w));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(2));
        EXPECT_TRUE(InFullScreen()) << "the storyboard's action";
        played.finish();
    }
    EXPECT_FALSE(InFullScreen()) << "freeing the application left full screen";
    EXPECT_FALSE(PlCurrentDisplayMode(nullptr));
}

TEST(SystemMenuRoutines, EventsCheckGreyShowAndChooseMenuItems) {
    // Global 9 lets the first group run once. The counting groups stand after it, so they see its
    // changes already in loop 1; placed before it, they would count the item as enabled and the
    // bar as shown once.
    EventProgramWriter w;
    // Loop 1: check 2100, grey 2101, hide the bar; then the conditions count what they see.
    w.group(Group()
                .condition(SystemCondition(SystemConditions::kCompareGlobalValue).param(GlobalIndex(9)).param(Compare(kEqual, "0")).everyLoop())
                .action(SystemAction(SystemActions::kCheckMenuItem).param(Long(2100)))
                .action(SystemAction(SystemActions::kDisableMenuItem).param(Long(2101)))
                .action(SystemAction(SystemActions::kHideMenuBar))
                .action(SystemAction(SystemActions::kChooseMenuCommand).param(Long(2102)))
                .action(SetGlobal(9, "1")));
    w.group(EveryLoop(SystemCondition(SystemConditions::kMenuItemChecked).param(Long(2100))).action(AddToGlobal(0, "1")));
    w.group(EveryLoop(SystemCondition(SystemConditions::kMenuItemEnabled).param(Long(2101))).action(AddToGlobal(1, "1")));
    w.group(EveryLoop(SystemCondition(SystemConditions::kMenuBarShown)).action(AddToGlobal(2, "1")));
    // The chosen command goes round as a message and is counted here as if the user had picked it
    // from the menu.
    CountCommand(w, 2102, 3);
    MenuAppOptions o;
    o.menu = PlayerMenu();
    o.menu.push_back(MenuPopup("Game", {MenuCommand("A", 2100), MenuCommand("B", 2101), MenuCommand("C", 2102)}));
    PlayedApp played(MenuApp(w, o));
    ASSERT_TRUE(played.started());
    // Four loops give the counter of the checked item room to reach at least 3.
    ASSERT_TRUE(played.playLoops(4));
    EXPECT_TRUE(PlGetMenuState(Menu(played), 2100, 0) & kPlMenuChecked);
    EXPECT_TRUE(PlGetMenuState(Menu(played), 2101, 0) & kPlMenuGrayed);
    EXPECT_GE(played.globalInt(0), 3) << "checked, seen every loop after the first";
    EXPECT_EQ(played.globalInt(1), 0) << "never enabled after the first loop";
    EXPECT_EQ(played.globalInt(2), 0) << "the bar is hidden";
    EXPECT_EQ(PlGetMenu(Main()), nullptr);
    EXPECT_EQ(played.globalInt(3), 1) << "the chosen command came back as a menu event";
    played.finish();
}

// The player kind's key-name expression names a player's keys as the keyboard setup does.
TEST(PlayerDialogs, TheKeyNameExpressionNamesKeysAsTheSetupShowsThem) {
    // Eight codes for the eight keys of player 1. The last one, 0, has no name and must give an
    // empty string.
    const std::array<uint16_t, 8> keys = {105, 27, 32, 123, 65, 0xBA, 37, 0};
    const char* const kNames[] = {"9 (Num. keypad)", "Escape", "Space bar", "F12", "A", ";",
                                  "Left Arrow",      ""};
    EventProgramWriter w;
    // The group runs once and asks for key i through the expression, writing the answer to global
    // string i.
    Group g = EveryLoop(SystemCondition(SystemConditions::kRunOnce));
    for (int i = 0; i < 8; ++i)
        g.action(SetGlobalString(uint16_t(i), PlayerExpr(0, 3) + "(" + std::to_string(i) + ")"));
    w.group(g);
    AppSpec spec = MenuApp(w);
    spec.header.controlKeys[0] = keys;
    // Starting from "?" tells an empty name that was written, as for key 0, from a string that the
    // events didn't reach.
    spec.globalStrings = std::vector<std::string>(8, "?");
    PlayedApp played(spec);
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(2));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(played.globalString(i), kNames[i]) << "key " << keys[size_t(i)];
    played.finish();
}

TEST(PlayerDialogs, KeyNamesAndTheControlsGrid) {
    struct Case {
        unsigned key;
        const char* name;
    };
    // The rows take both ends of the number pad, 96 and 105, the last function key 135, and a code
    // without a name, 0xFF, which gives an empty text.
    const Case kNames[] = {{105, "9 (Num. keypad)"}, {96, "0 (Num. keypad)"}, {123, "F12"}, {135, "F24"},
                           {65, "A"},               {13, "Enter"},           {27, "Escape"}, {0xBA, ";"},
                           {0xFF, ""}};
    for (const Case& c : kNames) EXPECT_EQ(GetKeyName(c.key), c.name) << c.key;

    int column = -1, row = -1;
    // Four columns and five rows give 162 / 4 = 40 and 127 / 5 = 25, both rounded down, which
    // leaves 2 unused at the right and the bottom.
    const PlRect grid{100, 40, 262, 167}; // 162 x 127: cells of 40 x 25 and a strip of 2
    EXPECT_TRUE(ControlsGridCell(grid, 100, 40, &column, &row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    // The last point inside: (259 - 100) / 40 = 3 and (164 - 40) / 25 = 4. At x = 261 the same sum
    // gives column 4, which doesn't exist.
    EXPECT_TRUE(ControlsGridCell(grid, 259, 164, &column, &row));
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 4);
    EXPECT_FALSE(ControlsGridCell(grid, 261, 50, &column, &row)) << "the rounding strip";
    EXPECT_FALSE(ControlsGridCell(grid, 99, 50, &column, &row));
    // A width of 3 split by four columns gives cells of width 0. The point lies inside the
    // rectangle, so the refusal must come from the cell size, before a division by it.
    EXPECT_FALSE(ControlsGridCell(PlRect{0, 0, 3, 100}, 1, 1, &column, &row)) << "too narrow to split";
}

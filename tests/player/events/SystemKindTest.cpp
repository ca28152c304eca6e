// System conditions and actions that reach the platform: menus, the clipboard, external
// programs (an argument list, never a shell; argv_writer writes what it was given) and embedded
// data files; and the comparisons of global strings and general values.
#include "player/events/SystemKind.h"
#include "platform/Clipboard.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/ScopeGuard.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using namespace zrtest;

namespace {

// The menus of the host recorded (the shell's, above the event engine).
struct FakeHost {
    static FakeHost* current;
    std::map<uint32_t, int> menu; // command -> state bits
    bool menuBar = true;
    std::vector<std::string> calls;
    // The host as it was comes back as the fake goes, whatever the test did.
    decltype(RestoreOnExit(g_eventHost)) restore = RestoreOnExit(g_eventHost);

    FakeHost() {
        current = this;
        g_eventHost.menuState = [](FrameRunState*, uint32_t command) {
            auto found = current->menu.find(command);
            return found == current->menu.end() ? 0 : found->second;
        };
        g_eventHost.enableMenuItem = [](FrameRunState*, uint32_t command, bool enabled) {
            int& state = current->menu[command];
            state = enabled ? state & ~1 : state | 1;
        };
        g_eventHost.checkMenuItem = [](FrameRunState*, uint32_t command, bool checked) {
            int& state = current->menu[command];
            state = checked ? state | 8 : state & ~8;
        };
        g_eventHost.menuBarShown = [](FrameRunState*) { return current->menuBar; };
        g_eventHost.showMenuBar = [](FrameRunState*, bool shown) { current->menuBar = shown; };
        g_eventHost.postMenuCommand = [](FrameRunState*, uint32_t command) {
            current->calls.push_back("post " + std::to_string(command));
        };
    }
    ~FakeHost() { current = nullptr; }
};
FakeHost* FakeHost::current = nullptr;

Group EveryLoop(Element condition) {
    return Group().condition(std::move(condition.everyLoop()));
}
Element Command(int16_t number, int32_t command) {
    return SystemAction(number).param(Long(command));
}

const std::string kWriter = std::string(ZR_BIN_DIR) + "/argv_writer";

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
// The lines of a file a program outside writes whole; none when it has not come within the deadline.
std::vector<std::string> LinesOnceWritten(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Lines(path);
}

} // namespace

TEST(SystemKind, MenusThroughThePlatform) {
    FakeHost host;
    host.menu[10] = 8; // checked
    host.menu[11] = 1; // greyed
    EventProgramWriter writer;
    writer.group(EveryLoop(SystemCondition(SystemConditions::kMenuItemChecked).param(Long(10)))
                     .action(AddToGlobal(0, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kMenuItemEnabled).param(Long(11)))
                     .action(AddToGlobal(1, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kMenuItemEnabled).param(Long(12)))
                     .action(AddToGlobal(2, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kMenuBarShown)).action(AddToGlobal(3, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kMenuItemEnabled).param(Long(11)).negated())
                     .action(AddToGlobal(4, "1")));
    writer.group(EveryLoop(CompareGlobal(9, kEqual, "1"))
                     .action(Command(11, 10))
                     .action(Command(8, 11))
                     .action(Command(9, 12))
                     .action(SystemAction(SystemActions::kHideMenuBar))
                     .action(Command(18, 1017))
                     .action(Command(10, 13)));
    EventTestFrame frame;
    ASSERT_EQ(frame.start(writer), 0);
    frame.runLoop();
    EXPECT_EQ(frame.globalInt(0), 1);
    EXPECT_EQ(frame.globalInt(1), 0);
    EXPECT_EQ(frame.globalInt(2), 1);
    EXPECT_EQ(frame.globalInt(3), 1);
    EXPECT_EQ(frame.globalInt(4), 1);
    frame.setGlobal(9, int32_t(1));
    frame.runLoop();
    frame.setGlobal(9, int32_t(0));
    frame.runLoop();
    EXPECT_EQ(host.menu[10], 0);
    EXPECT_EQ(host.menu[11], 0);
    EXPECT_EQ(host.menu[12], 1);
    EXPECT_EQ(host.menu[13], 8);
    EXPECT_FALSE(host.menuBar);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"post 1017"}));
    EXPECT_EQ(frame.globalInt(0), 2); // unchecked in the second loop's end
    EXPECT_EQ(frame.globalInt(1), 1); // enabled from the third loop
    EXPECT_EQ(frame.globalInt(3), 2);
}

TEST(SystemKind, TheClipboardHoldsText) {
    ASSERT_TRUE(PlSetClipboardText("left by another program"));
    EventProgramWriter writer;
    writer.group(EveryLoop(CompareGlobal(9, kEqual, "1"))
                     .action(SystemAction(SystemActions::kPutTextOnClipboard)
                                 .param(StringExpr("\"copied \" + Str(6 * 7)"))));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kClipboardHasText))
                     .action(SetGlobalString(0, "Clipboard")));
    writer.group(
        EveryLoop(CompareGlobal(9, kEqual, "2")).action(SystemAction(SystemActions::kClearClipboard)));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kClipboardHasText).negated())
                     .action(AddToGlobal(1, "1")));
    EventTestFrame frame;
    ASSERT_EQ(frame.start(writer), 0);
    auto loop = [&](int command) {
        frame.setGlobal(9, int32_t(command));
        frame.runLoop();
    };
    loop(0);
    EXPECT_EQ(frame.globalString(0), "left by another program");
    loop(1);
    EXPECT_EQ(PlGetClipboardText(), "copied 42");
    EXPECT_EQ(frame.globalString(0), "copied 42");
    EXPECT_EQ(frame.globalInt(1), 0);
    loop(2);
    EXPECT_FALSE(PlClipboardHasText());
    EXPECT_EQ(frame.globalInt(1), 1);
}

// A window that takes a message posted before the program starts: the pump of the player's wait
// brings it, and it looks at the frame and the main window then.
struct WaitSeen {
    static inline FrameRunState* frame = nullptr;
    static inline int calls = 0;
    static inline int16_t pauseCount = 0;
    static inline bool mainVisible = true;
    static PlResult Procedure(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
        if (message != kPlMsgUser) return PlDefWindowProc(window, message, wparam, lparam);
        ++calls;
        pauseCount = frame->pauseCount;
        mainVisible = PlIsWindowVisible(static_cast<PlWindow*>(g_player.mainWindow));
        return 0;
    }
};

TEST(SystemKind, ProgramsStartFromArgumentLists) {
    ScratchFolder scratch;
    const std::string waited = scratch.nativeFile("waited"), free = scratch.nativeFile("free");
    const std::string service = scratch.nativeFile("service"), go = scratch.nativeFile("go");
    EventProgramWriter writer;
    writer.group(
        EveryLoop(CompareGlobal(9, kEqual, "1"))
            .action(SystemAction(SystemActions::kExecuteProgram)
                        .param(ProgramParam(3, kWriter,
                                            "--after-ms 300 \"" + waited + "\" -a \"b c\" d;rm -rf /"))));
    writer.group(EveryLoop(CompareGlobal(9, kEqual, "2"))
                     .action(SystemAction(SystemActions::kExecuteProgramFromExpressions)
                                 .param(StringExpr("\"" + kWriter + "\""))
                                 .param(StringExpr("\"--after-file \\\"" + go + "\\\" \\\"" + free +
                                                   "\\\" \\\"$(echo x)\\\" `y`\""))
                                 .param(Short(0))));
    EventTestFrame frame;
    ASSERT_EQ(frame.start(writer), 0);
    auto loop = [&](int command) {
        frame.setGlobal(9, int32_t(command));
        frame.runLoop();
    };
    WaitSeen::frame = frame.state();
    WaitSeen::calls = 0;
    PlWindowClass watcher;
    watcher.name = "WaitWatcher";
    watcher.procedure = WaitSeen::Procedure;
    ASSERT_TRUE(PlRegisterClass(watcher));
    PlCreateWindowInfo info;
    info.className = "WaitWatcher";
    info.style = kPlStylePopup | kPlStyleVisible;
    PlWindow* main = PlCreateWindow(info); // stands for the main window
    PlWindow* watch = PlCreateWindow(info);
    ASSERT_TRUE(main && watch);
    const auto restoreMain = RestoreOnExit(g_player.mainWindow);
    g_player.mainWindow = main;
    const ScopeGuard closeWindows([=] {
        PlDestroyWindow(watch);
        PlDestroyWindow(main);
        PlUnregisterClass("WaitWatcher");
    });
    ASSERT_TRUE(PlPostMessage(watch, kPlMsgUser, 0, 0));
    loop(1);
    // Waited for: the program has ended as the action returns. Shell text stays text: each
    // argument goes to the program as it is.
    EXPECT_EQ(Lines(waited), (std::vector<std::string>{"-a", "b c", "d;rm", "-rf", "/"}));
    // The messages are pumped while the player waits, the frame paused and the main window
    // hidden; after, the frame runs again and the window shows.
    EXPECT_EQ(WaitSeen::calls, 1);
    EXPECT_EQ(WaitSeen::pauseCount, 1);
    EXPECT_FALSE(WaitSeen::mainVisible);
    EXPECT_TRUE(PlIsWindowVisible(main));
    EXPECT_EQ(frame.state()->pauseCount, 0);

    loop(2); // not waited for: the action returns while the program waits for the word to write
    EXPECT_FALSE(std::filesystem::exists(free));
    std::ofstream{go}; // the word to write
    EXPECT_EQ(LinesOnceWritten(free), (std::vector<std::string>{"$(echo x)", "`y`"}));
    // An empty path never reaches the platform; one it refuses is not waited for.
    EXPECT_EQ(ExecuteProgram(frame.state(), 1, "", "x"), 1);
    EXPECT_EQ(ExecuteProgram(frame.state(), 1, scratch.nativeFile("missing").c_str(), ""), 1);
    EXPECT_EQ(frame.state()->pauseCount, 0);

    // The service slot for plug-ins reads the same record.
    std::vector<uint8_t> record(2 + 260, 0);
    std::memcpy(record.data() + 2, kWriter.data(), kWriter.size());
    const std::string line = "\"" + service + "\" one two";
    for (char c : line) record.push_back(uint8_t(c));
    record.push_back(0);
    ObjectHeader object{};
    object.frameRunState = frame.state();
    EXPECT_EQ(ExecuteProgramService(&object, 0, reinterpret_cast<intptr_t>(record.data())), 0);
    EXPECT_EQ(LinesOnceWritten(service), (std::vector<std::string>{"one", "two"}));
    std::memset(record.data() + 2, 'x', 260); // no end inside the path's room
    EXPECT_EQ(ExecuteProgramService(&object, 0, reinterpret_cast<intptr_t>(record.data())), 1);
}

TEST(SystemKind, CommandLinesSplitAsStoredProgramsWriteThem) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"  a  b ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\\\"x\\\"", {"\"x\""}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\b", {"a\\b"}},
        {"\"unclosed", {"unclosed"}},
        {"tab\tseparated", {"tab", "separated"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

// The embedded files' actions take a name from an expression (what they do to a file:
// EndToEndEvents.EmbeddedDataFilesArePreparedAndReleased).
TEST(SystemKind, EmbeddedFilesAndComparisons) {
    EventProgramWriter writer;
    writer.group(
        EveryLoop(Always())
            .condition(SystemCondition(SystemConditions::kRunOnce))
            .action(SystemAction(SystemActions::kPrepareEmbeddedFile).param(StringExpr("\"data.bin\"")))
            .action(SystemAction(SystemActions::kReleaseEmbeddedFile).param(StringExpr("\"data.bin\"")))
            .action(SetGlobalString(2, "\"beta\""))
            .action(SystemAction(SystemActions::kSetGlobalString)
                        .param(GlobalIndexExpr("5", ParameterType::kGlobalStringIndex))
                        .param(StringExpr("\"via expression\""))));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kCompareGlobalString)
                               .param(GlobalIndex(2))
                               .param(StringCompare(kGreater, "\"alpha\"")))
                     .action(AddToGlobal(0, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kCompareGlobalString)
                               .param(GlobalIndexExpr("3", ParameterType::kGlobalStringIndex))
                               .param(StringCompare(kEqual, "\"beta\"")))
                     .action(AddToGlobal(1, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kCompareGeneralValues)
                               .param(Expr("\"x\" + \"y\""))
                               .param(StringCompare(kEqual, "\"xy\"")))
                     .action(AddToGlobal(2, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kCompareGeneralValues)
                               .param(Expr("2"))
                               .param(Compare(kEqual, "2.0")))
                     .action(AddToGlobal(3, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kCompareGeneralValues)
                               .param(Expr("2"))
                               .param(StringCompare(kEqual, "\"2\"")))
                     .action(AddToGlobal(4, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kCompareGlobalValue)
                               .param(GlobalIndexExpr("1"))
                               .param(CompareConstant(2, kGreaterOrEqual)))
                     .action(AddToGlobal(5, "1")));
    EventTestFrame frame;
    ASSERT_EQ(frame.start(writer), 0);
    frame.runLoops(3);
    EXPECT_EQ(frame.globalString(4), "via expression");
    EXPECT_EQ(frame.globalInt(0), 3);
    EXPECT_EQ(frame.globalInt(1), 3);
    EXPECT_EQ(frame.globalInt(2), 3);
    EXPECT_EQ(frame.globalInt(3), 3);
    EXPECT_EQ(frame.globalInt(4), 0); // a number and a text never compare equal
    EXPECT_EQ(frame.globalInt(5), 2); // G0 reached 2 in the second loop
}

// System conditions and actions that reach the platform: menus, the clipboard, external
// programs (an argument list, never a shell) and embedded data files; and the comparisons of
// global strings and general values.
#include "player/events/SystemKind.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/runtime/ScopeGuard.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace zrtest;

namespace {

// The host facilities recorded.
struct FakeHost {
    static FakeHost* current;
    std::map<uint32_t, int> menu; // command -> state bits
    bool menuBar = true;
    std::string clipboard;
    bool clipboardOpens = true;
    std::vector<std::vector<std::string>> started;
    int runningPolls = 0;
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
        g_eventHost.clipboardHasText = [] { return !current->clipboard.empty(); };
        g_eventHost.clipboardText = [] { return current->clipboard; };
        g_eventHost.setClipboardText = [](const std::string& text) {
            if (!current->clipboardOpens) return false;
            current->clipboard = text;
            return true;
        };
        g_eventHost.startProgram = [](const std::vector<std::string>& arguments) -> int64_t {
            if (arguments[0] == "refused") return -1;
            current->started.push_back(arguments);
            current->runningPolls = 3;
            return 42;
        };
        g_eventHost.programRunning = [](int64_t id) { return id == 42 && current->runningPolls-- > 0; };
        g_eventHost.pumpMessagesAndWait = [](FrameRunState*, int64_t, int ms) {
            current->calls.push_back("wait " + std::to_string(ms));
        };
        g_eventHost.showMainWindow = [](FrameRunState*, bool shown) {
            current->calls.push_back(shown ? "show" : "hide");
        };
        g_eventHost.pauseFrame = [](FrameRunState* f) {
            ++f->pauseCount;
            current->calls.push_back("pause");
        };
        g_eventHost.resumeFrame = [](FrameRunState* f) {
            --f->pauseCount;
            current->calls.push_back("resume");
        };
        g_eventHost.acquireEmbeddedFile = [](FrameRunState*, const char* name) {
            current->calls.push_back(std::string("acquire ") + name);
        };
        g_eventHost.releaseEmbeddedFile = [](FrameRunState*, const char* name) {
            current->calls.push_back(std::string("release ") + name);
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
    FakeHost host;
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
    loop(1);
    EXPECT_EQ(host.clipboard, "copied 42");
    EXPECT_EQ(frame.globalString(0), "copied 42");
    loop(2);
    EXPECT_EQ(host.clipboard, "");
    EXPECT_EQ(frame.globalInt(1), 1);
    host.clipboardOpens = false; // a clipboard that cannot be opened changes nothing
    loop(1);
    EXPECT_EQ(host.clipboard, "");
}

TEST(SystemKind, ProgramsStartFromArgumentLists) {
    FakeHost host;
    EventProgramWriter writer;
    writer.group(EveryLoop(CompareGlobal(9, kEqual, "1"))
                     .action(SystemAction(SystemActions::kExecuteProgram)
                                 .param(ProgramParam(3, "C:\\tools\\app.exe", "-a \"b c\" d;rm -rf /"))));
    writer.group(EveryLoop(CompareGlobal(9, kEqual, "2"))
                     .action(SystemAction(SystemActions::kExecuteProgramFromExpressions)
                                 .param(StringExpr("\"viewer\""))
                                 .param(StringExpr("\"\\\"$(echo x)\\\" `y`\""))
                                 .param(Short(0))));
    writer.group(EveryLoop(CompareGlobal(9, kEqual, "3"))
                     .action(SystemAction(SystemActions::kExecuteProgramFromExpressions)
                                 .param(StringExpr("\"\""))
                                 .param(StringExpr("\"x\""))
                                 .param(Short(0)))
                     .action(SystemAction(SystemActions::kExecuteProgramFromExpressions)
                                 .param(StringExpr("\"refused\""))
                                 .param(StringExpr("\"\""))
                                 .param(Short(1))));
    EventTestFrame frame;
    ASSERT_EQ(frame.start(writer), 0);
    auto loop = [&](int command) {
        frame.setGlobal(9, int32_t(command));
        frame.runLoop();
    };
    loop(1);
    ASSERT_EQ(host.started.size(), 1u);
    // Shell text stays text: each argument goes to the program as it is.
    EXPECT_EQ(host.started[0],
              (std::vector<std::string>{"C:\\tools\\app.exe", "-a", "b c", "d;rm", "-rf", "/"}));
    // Waiting pauses the frame and hides the main window while the program runs.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pause", "hide", "wait 200", "wait 200", "wait 200",
                                                    "show", "resume"}));
    EXPECT_EQ(frame.state()->pauseCount, 0);
    host.calls.clear();
    loop(2);
    ASSERT_EQ(host.started.size(), 2u);
    EXPECT_EQ(host.started[1], (std::vector<std::string>{"viewer", "$(echo x)", "`y`"}));
    EXPECT_TRUE(host.calls.empty());
    loop(3); // an empty path never reaches the platform; a refused one does not wait
    EXPECT_EQ(host.started.size(), 2u);
    EXPECT_TRUE(host.calls.empty());

    // The service slot for plug-ins reads the same record.
    std::vector<uint8_t> record(2 + 260, 0);
    std::memcpy(record.data() + 2, "tool", 4);
    const char line[] = "one two";
    for (char c : line) record.push_back(uint8_t(c));
    ObjectHeader object{};
    object.frameRunState = frame.state();
    EXPECT_EQ(ExecuteProgramService(&object, 0, reinterpret_cast<intptr_t>(record.data())), 0);
    EXPECT_EQ(host.started.back(), (std::vector<std::string>{"tool", "one", "two"}));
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

TEST(SystemKind, EmbeddedFilesAndComparisons) {
    FakeHost host;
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
    EXPECT_EQ(host.calls, (std::vector<std::string>{"acquire data.bin", "release data.bin"}));
    EXPECT_EQ(frame.globalString(4), "via expression");
    EXPECT_EQ(frame.globalInt(0), 3);
    EXPECT_EQ(frame.globalInt(1), 3);
    EXPECT_EQ(frame.globalInt(2), 3);
    EXPECT_EQ(frame.globalInt(3), 3);
    EXPECT_EQ(frame.globalInt(4), 0); // a number and a text never compare equal
    EXPECT_EQ(frame.globalInt(5), 2); // G0 reached 2 in the second loop
}

// The event host of the player program: generated applications start programs, read their
// command line and path parts, and copy text through the clipboard, played by `player` itself.
// What their events computed comes out through a helper program they start, which writes its
// arguments to a file.
#include "extension-interface/FrameRunState.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "player/events/EventServices.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/ScopeGuard.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
const std::string kWriter = std::string(ZR_BIN_DIR) + "/argv_writer";
const std::vector<std::string> kStopSoon{"ZR_STOP_AFTER_MS=500"};

Group FirstLoop() {
    return Group()
        .condition(std::move(Always().everyLoop()))
        .condition(SystemCondition(SystemConditions::kRunOnce));
}
// Action 2: the program and its command line stored in the event.
Element StoredProgram(uint16_t flags, const std::string& path, const std::string& commandLine) {
    return SystemAction(SystemActions::kExecuteProgram).param(ProgramParam(flags, path, commandLine));
}
// Action 22: the program and its command line from expressions.
Element ProgramFromExpressions(uint16_t flags, const std::string& path, const std::string& commandLine) {
    return SystemAction(SystemActions::kExecuteProgramFromExpressions)
        .param(StringExpr(path))
        .param(StringExpr(commandLine))
        .param(Short(int16_t(flags)));
}
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}
// An expression that writes each text of the list (expressions) as one argument into file out.
std::string WriterCommandLine(const std::string& out, const std::vector<std::string>& texts) {
    std::string line = "\"\\\"" + out + "\\\"\"";
    for (const std::string& t : texts) line += " + \" \\\"\" + " + t + " + \"\\\"\"";
    return line;
}

std::string WriteEventApp(const ScratchFolder& scratch, const EventProgramWriter& events) {
    AppSpec spec;
    FrameSpec frame;
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    spec.globalStrings = std::vector<std::string>(8);
    const std::string path = scratch.nativeFile("app.pkd");
    SaveBytes(path, WriteApp(spec).file());
    return path;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Waits for a file a program outside makes; false when it has not come within the deadline.
bool WaitForFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path))
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

TEST(PlayerEventHost, StartsProgramsAndWaitsForThemWhenAsked) {
    ScratchFolder scratch;
    const std::string waited = scratch.nativeFile("waited"), free = scratch.nativeFile("free");
    const std::string slow = scratch.nativeFile("slow"), fromExpressions = scratch.nativeFile("expr");
    EventProgramWriter events;
    events.group(FirstLoop()
                     .action(StoredProgram(1, "/usr/bin/touch", Quoted(waited)))
                     .action(StoredProgram(0, "/usr/bin/touch", Quoted(free)))
                     // The player goes on only once this one has ended, well after the stop time.
                     .action(StoredProgram(3, kWriter, "--after-ms 400 " + Quoted(slow) + " done"))
                     .action(ProgramFromExpressions(
                         1, Quoted(kWriter), WriterCommandLine(fromExpressions, {"\"a b\"", "Str(6 * 7)"})))
                     // Nothing runs, nothing breaks: no such program, no program at all.
                     .action(StoredProgram(1, scratch.nativeFile("missing"), ""))
                     .action(StoredProgram(1, "", "")));
    const std::string app = WriteEventApp(scratch, events);
    ProgramRun run = RunProgram(kPlayer, {app}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(waited)) << "a waited program has ended before the player goes on";
    EXPECT_EQ(Lines(slow), std::vector<std::string>{"done"}) << "the player waited for the slow program";
    EXPECT_EQ(Lines(fromExpressions), (std::vector<std::string>{"a b", "42"}));
    EXPECT_TRUE(WaitForFile(free)) << "a program not waited for runs on its own";
}

TEST(PlayerEventHost, ExpressionsReadTheCommandLineAndTheApplicationsPath) {
    ScratchFolder scratch;
    const std::string out = scratch.nativeFile("parts");
    EventProgramWriter events;
    events.group(FirstLoop()
                     .action(SetGlobalString(0, "CommandLine"))
                     .action(SetGlobalString(1, "Parameter(\"level\")"))
                     .action(SetGlobalString(2, "Parameter(\"NAME\")"))
                     .action(SetGlobalString(3, "Parameter(\"x\") + \",\" + Parameter(\"missing\")"))
                     .action(SetGlobalString(4, "Drive + \"|\" + Directory + \"|\" + Path + \"|\" + AppName"))
                     .action(ProgramFromExpressions(
                         1, Quoted(kWriter),
                         WriterCommandLine(out, {"GS#1", "GS#2", "GS#3", "GS#4", "Str(Len(GS#0))"}) +
                             " + \" \" + GS#0")));
    const std::string app = WriteEventApp(scratch, events);
    ProgramRun run =
        RunProgram(kPlayer, {app, "-level3", "/Name\"Big One\"", "-x"}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string programPath = PlPlayerPath(std::filesystem::canonical(kPlayer).string());
    const std::string appPath = PlPlayerPath(app);
    const std::string folder = appPath.substr(0, appPath.rfind('\\') + 1);
    const std::string line = Quoted(programPath) + " " + Quoted(appPath) + " -level3 /Name\"Big One\" -x";
    // The command line itself comes last, unquoted: its words as the program's arguments split it.
    EXPECT_EQ(Lines(out),
              (std::vector<std::string>{"3", "Big One", "empty,", "|" + folder + "|" + folder + "|app",
                                        std::to_string(line.size()), programPath, appPath, "-level3",
                                        "/NameBig One", "-x"}));
}

TEST(PlayerEventHost, TextGoesThroughTheClipboard) {
    ScratchFolder scratch;
    const std::string out = scratch.nativeFile("clip");
    EventProgramWriter events;
    events.group(
        FirstLoop()
            .action(SystemAction(SystemActions::kPutTextOnClipboard).param(StringExpr("\"caf\xE9 au lait\"")))
            .action(SetGlobalString(0, "Clipboard")));
    events.group(FirstLoop()
                     .condition(SystemCondition(SystemConditions::kClipboardHasText))
                     .action(SetGlobalString(1, "\"has text\"")));
    events.group(FirstLoop()
                     .action(SystemAction(SystemActions::kClearClipboard))
                     .action(SetGlobalString(2, "\"[\" + Clipboard + \"]\"")));
    events.group(FirstLoop()
                     .condition(SystemCondition(SystemConditions::kClipboardHasText).negated())
                     .action(SetGlobalString(3, "\"emptied\"")));
    events.group(FirstLoop().action(ProgramFromExpressions(
        1, Quoted(kWriter), WriterCommandLine(out, {"GS#0", "GS#1", "GS#2", "GS#3"}))));
    const std::string app = WriteEventApp(scratch, events);
    ProgramRun run = RunProgram(kPlayer, {app}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Windows-1252 inside the player, UTF-8 outside.
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"caf\xC3\xA9 au lait", "has text", "[]", "emptied"}));
}

// The application plays in process here so that the frame and the main window can be looked at
// once the player has waited (SystemKind.ProgramsStartFromArgumentLists looks at them during the
// wait).
TEST(PlayerEventHost, AfterAWaitTheFrameRunsAndTheMainWindowShowsAgain) {
    ScratchFolder scratch;
    const std::string out = scratch.nativeFile("done");
    EventProgramWriter events;
    events.group(FirstLoop().action(StoredProgram(3, kWriter, "--after-ms 100 " + Quoted(out) + " x")));
    AppSpec spec;
    FrameSpec frame;
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(2));
    EXPECT_EQ(Lines(out), std::vector<std::string>{"x"}) << "the program ended before the second loop";
    ASSERT_NE(played.state(), nullptr);
    EXPECT_EQ(played.state()->pauseCount, 0) << "the frame runs again";
    EXPECT_TRUE(PlIsWindowVisible(static_cast<PlWindow*>(g_player.mainWindow))) << "shown again";
    played.finish();
}

} // namespace

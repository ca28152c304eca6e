/*
 * Checks how a command line becomes player settings, how a header offset in it finds the
 * application data inside a program file, which text an error code gets in the error box, and how
 * separate arguments join into one line. Most checks go through Parse, which starts from a fresh
 * CommandLine, so no setting carries over between cases. The tables pair an input with a predicate
 * or an expected file name, and a failing case prints its input. The error box takes its file name
 * from the shared g_player, which its test therefore sets first and clears at the end.
 */
#include "player/shell/CommandLine.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/ErrorBox.h"
#include "tests/support/AppParts.h"
#include "tests/support/Scratch.h"
#include "zrvs2/ZsFile.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Outputs that a test doesn't pass in go to locals that end with the call. The default reader is
// null, so a case such as /SO1024 can check the parsed number without a file to read a header
// from.
CommandLine Parse(const std::string& text, std::string* program = nullptr, DataLocation* location = nullptr,
                  SoHeaderReader reader = nullptr) {
    CommandLine line;
    std::string path = "player";
    DataLocation where;
    ParseCommandLine(text, &line, program ? program : &path, location ? location : &where, reader);
    return line;
}

TEST(CommandLine, TableOfSwitches) {
    struct Case {
        std::string text;
        std::function<bool(const CommandLine&)> holds;
    };
    // Order and length matter in some rows: /DDRAW before /NOVR gives 0x20 but after it 0x60, and
    // a file name of 600 characters comes out with 519. A bare word counts as the file, but does
    // not replace one that /F has already named.
    const Case kCases[] = {
        {"/dib8", [](auto& l) { return l.displayOverride && l.requestedMode == 8; }},
        {"-Dib8", [](auto& l) { return l.displayOverride && l.requestedMode == 8; }},
        {"/DIB5", [](auto& l) { return l.displayOverride && l.requestedMode == 0; }},
        {"/DIB", [](auto& l) { return l.displayOverride && l.requestedMode == 0; }},
        {"/DDRAW /NOVR", [](auto& l) { return l.requestedMode == 0x20; }},
        {"/DDRAW /NOVSYNCX", [](auto& l) { return l.requestedMode == 0x20; }}, // no blank needed after it
        {"/NOVR /DDRAW", [](auto& l) { return l.requestedMode == 0x60; }},
        {"/NOKX", [](auto& l) { return !l.noAspectTest; }},
        {"/NOK", [](auto& l) { return l.noAspectTest; }},
        {"   /NOF", [](auto& l) { return l.noFullScreen; }},
        {"/nox /noc /nods",
         [](auto& l) { return l.noCloseBox && l.noBankColourFlag && l.noDeviceSoundOption; }},
        {"/R0", [](auto& l) { return !l.errorMessages; }},
        {"/R0 /Rx", [](auto& l) { return l.errorMessages; }},
        {"/MIS0", [](auto& l) { return l.catchUp == 0; }},
        {"/mis1 /DEBUG /VSYNC", [](auto& l) { return l.catchUp == 1 && l.debugTitle && l.verticalSync; }},
        {"/F game.pkd", [](auto& l) { return l.file == "game.pkd"; }},
        {"/F \"my game.pkd\" /NOF", [](auto& l) { return l.file == "my game.pkd" && l.noFullScreen; }},
        {"/X \"/NOF\" /NOK",
         [](auto& l) { return !l.noFullScreen && l.noAspectTest; }}, // quoted argument skipped
        {"/SF \"C:\\a b\\play.scr\" /SO1024 /F \"c.pkd\"",
         [](auto& l) {
             return l.programPath == "C:\\a b\\play.scr" && l.soOffset == 1024 && l.file == "c.pkd";
         }},
        // The file switch before a quoted /SF lies in the part of the other switches.
        {"/F \"a.pkd\" /SF \"p.scr\" /NOF",
         [](auto& l) { return l.file.empty() && l.programPath == "p.scr"; }},
        {"/F " + std::string(600, 'x'), [](auto& l) { return l.file.size() == 519; }},
        {"", [](auto& l) { return l.file.empty() && l.errorMessages && !l.displayOverride; }},
        {"game.pkd", [](auto& l) { return l.file == "game.pkd"; }},
        {"/NOF \"my game.pkd\"", [](auto& l) { return l.file == "my game.pkd" && l.noFullScreen; }},
        {"/F a.pkd b.pkd", [](auto& l) { return l.file == "a.pkd"; }},
    };
    // The predicate yields just true or false, so the text is added to the message to tell which
    // row failed.
    for (const Case& c : kCases) EXPECT_TRUE(c.holds(Parse(c.text))) << c.text;
}

// Builds 3000 zero bytes of program with an application behind them and gets back the offsets of
// the data and of its header. The header's offset goes in through /SO, and the data's offset must
// come out in the location.
TEST(CommandLine, SoReadsAHeaderFromTheProgram) {
    zrtest::ScratchFolder scratch;
    std::vector<uint8_t> program(3000, 0);
    const zrtest::AppSpec plain;
    std::vector<uint8_t> app = zrtest::WriteApp(plain).file();
    uint64_t data = 0, header = 0;
    std::vector<uint8_t> file = zrtest::ProgramWithAppData(program, app, &data, &header);
    zrtest::SaveBytes(scratch.nativeFile("play.scr"), file);
    std::string path = scratch.playerFile("play.scr");

    SoHeaderReader reader = ReadDataLocationAt;
    std::string programPath = path;
    DataLocation location;
    Parse("/SO" + std::to_string(header), &programPath, &location, reader);
    EXPECT_EQ(location.dataOffset, data);

    // 77 is a marker value: finding it again after the two failed reads shows that a bad header
    // leaves the caller's location as it was.
    DataLocation untouched;
    untouched.dataOffset = 77;
    Parse("/SO5", &programPath, &untouched, reader); // no marker there: the header stays
    EXPECT_EQ(untouched.dataOffset, 77u);
    Parse("/SO" + std::to_string(file.size() - 16), &programPath, &untouched, reader); // cut short
    EXPECT_EQ(untouched.dataOffset, 77u);
}

TEST(ErrorBox, Texts) {
    // The text for a file that fails to open begins with this name, while the two "File error!"
    // texts leave it out.
    g_player.errorFileName = "C:\\games\\demo.pkd";
    EXPECT_EQ(ErrorBoxText(kZsFileErrorData), "File error!");
    EXPECT_EQ(ErrorBoxText(kZsFileErrorRead), "File error!");
    EXPECT_EQ(ErrorBoxText(kErrorOpenFile), "C:\\games\\demo.pkd : Error while opening file.");
    EXPECT_EQ(ErrorBoxText(kErrorNotAnApplication), "This is not an application file!");
    EXPECT_FALSE(ErrorBoxText(kErrorNoInstance).empty()); // never an empty box
    // g_player outlives the test, so the name is cleared for the tests that follow.
    g_player.errorFileName.clear();
}

} // namespace

// A native path begins with the same slash as a switch, so /home/me/game.pkd has to reach the
// parser in the player's form, with backslashes. The program's own name must not be taken for the
// file: with /NOF alone the file stays empty.
TEST(CommandLine, ProgramArgumentsKeepNativePathsAsFiles) {
    struct Case { std::vector<const char*> argv; std::string file; };
    const Case kCases[] = {
        {{"player", "/home/me/game.pkd"}, "\\home\\me\\game.pkd"},
        {{"player", "/NOF", "build/my demo.pkd"}, "build\\my demo.pkd"},
        {{"player", "-F", "/tmp/x.pkd"}, "\\tmp\\x.pkd"},
        {{"player", "/NOF"}, ""},
    };
    for (const Case& c : kCases) {
        std::string line = JoinArguments(int(c.argv.size()), c.argv.data());
        EXPECT_EQ(Parse(line).file, c.file) << line;
    }
}

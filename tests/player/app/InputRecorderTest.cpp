// Input recordings made and played by the player program: a frame whose flags ask for it writes
// the loops' input behind its random seed when it ends, and a storyboard action plays such a
// file back in place of the devices. The loops run every 20 ms from 0; the first one records
// nothing, and each script entry lies between two loops.
#include "player/app/InputRecorder.h"
#include "platform/Keys.h"
#include "player/runtime/EventCodes.h"
#include "tests/support/Bytes.h"
#include "tests/support/CommonElements.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/InputApp.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace zrtest;

namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
constexpr uint16_t kProbe = 1, kTarget = 2;
constexpr int16_t kRecordSeed = 0x1234, kPlaySeed = 777;
constexpr uint32_t kRecordInputFlag = 0x4000;
const char* const kRecording = "run.rec";

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// A recording of the given stream behind the seed.
std::vector<uint8_t> Recording(uint16_t seed, std::vector<uint8_t> stream) {
    stream.insert(stream.begin(), {uint8_t(seed), uint8_t(seed >> 8)});
    return stream;
}

Group EveryLoop(Element first) {
    return Group().condition(std::move(first.everyLoop()));
}
Element Journal(const std::string& a, const std::string& b) {
    return Action(input_app_detail::kProbeKind, ExtensionActionNumber(probe::Action::kJournalValues), kProbe)
        .param(Expr(a))
        .param(Expr(b));
}
Element PlayRecording(const std::string& name) {
    return Action(ObjectKind::kStoryboard, StoryboardActions::kPlayInputRecording)
        .param(FileNameParam(ParameterType::kFileName, name));
}
std::string TargetExpr(int16_t code) {
    return ObjectExpr(ObjectKind::kActive, code, kTarget);
}
Element MoveTarget(int16_t action, int16_t expression, const std::string& by) {
    return ObjectDoes(ObjectKind::kActive, kTarget, action).param(Expr(TargetExpr(expression) + by));
}

// The input application (tests/support/InputApp.h) with player 1 on the arrow keys; its first
// group plays the recording at the start of the frame. Recording, its flags ask for input to be
// recorded into the same file (so that playing it does nothing) and its seed differs.
struct RecorderApp {
    InputApp app;
    explicit RecorderApp(bool record) {
        app.spec.header.controlTypes = {5, 0, 0, 0};
        app.spec.header.controlKeys[0] = {kPlKeyUp,    kPlKeyDown, kPlKeyLeft, kPlKeyRight,
                                          kPlKeySpace, 0,          0,          0};
        FrameSpec& frame = app.spec.frames[0];
        frame.randomSeed = record ? kRecordSeed : kPlaySeed;
        if (record) {
            frame.flags |= kRecordInputFlag;
            frame.recordingFile = kRecording;
        }
        app.events.group(
            Group()
                .condition(Condition(ObjectKind::kStoryboard, StoryboardConditions::kStartOfFrame))
                .action(PlayRecording(kRecording)));
    }
};

struct Played {
    std::vector<Journalled> journal;
    int exitCode = -1;
    std::string errors;
};
// Plays the application's first frame for that long with the script (none: no input at all),
// with the environment's extra entries; `launcher` runs the player through a shell command.
Played Play(const InputApp& app, ScratchFolder& scratch, const std::string& script, int milliseconds,
            std::vector<std::string> environment = {}, const std::string& launcher = "") {
    AppSpec spec = app.spec;
    spec.frames[0].events.raw(app.events.bytes());
    const std::string file = scratch.nativeFile("input.pkd");
    SaveBytes(file, WriteApp(spec).file());
    const std::string journalFile = scratch.nativeFile("journal.txt");
    std::remove(journalFile.c_str());
    ProbeJournal journal(journalFile);
    environment.push_back("ZR_STOP_AFTER_MS=" + std::to_string(milliseconds));
    if (!script.empty()) {
        const std::string scriptFile = scratch.nativeFile("input.txt");
        std::ofstream(scriptFile, std::ios::binary) << script;
        environment.push_back("ZR_INPUT_SCRIPT=" + scriptFile);
    }
    std::vector<std::string> arguments{"/F", file};
    std::string program = kPlayer;
    if (!launcher.empty()) {
        arguments.insert(arguments.begin(), {"-c", launcher + "; exec \"$0\" \"$@\"", kPlayer});
        program = "/bin/bash";
    }
    const ProgramRun run = RunProgram(program, arguments, scratch.native(), environment, 60);
    Played played;
    played.exitCode = run.exitCode;
    played.errors = run.errors;
    for (const std::string& line : journal.calls({"Action"})) {
        Journalled j{};
        if (std::sscanf(line.c_str(), "Action %*d object=%*d a=%d b=%d", &j.a, &j.b) == 2)
            played.journal.push_back(j);
    }
    return played;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char digits[4];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        text += digits;
    }
    return text;
}

// The pointer on a new place every loop for 200 loops: more than the first 1024 bytes of stream.
struct Moves {
    std::string script = "5 pointer 0 0\n";
    std::vector<uint8_t> stream{1};
    int milliseconds = 201 * 20 + 10;
    Moves() {
        for (int i = 1; i <= 200; ++i) {
            const int x = i % 61, y = i / 61 + 1;
            script +=
                std::to_string(20 * i + 5) + " pointer " + std::to_string(x) + " " + std::to_string(y) + "\n";
            stream.insert(stream.end(), {5, 0, uint8_t(x), 0, uint8_t(y), 1});
        }
        stream.push_back(0);
    }
};

} // namespace

// What each loop's input writes into the file: nothing for the frame's first loop, the end-of-loop
// code for every other, key changes by key order, the controls, the mouse, and button messages
// ahead of the loop's other records; the end code when the frame ends.
TEST(InputRecorder, TheRecordingFileHoldsTheSeedAndEachLoopsChanges) {
    const Moves moves;
    struct Case {
        const char* what;
        std::string script;
        int milliseconds;
        std::vector<uint8_t> stream;
    };
    const Case kCases[] = {
        {"three loops without input: the seed, 1, 1, 0", "5 pointer 0 0\n", 50, {1, 1, 0}},
        {"a key pressed and released within one loop is never seen",
         "5 pointer 0 0\n25 key A down\n30 key A up\n",
         70,
         {1, 1, 1, 0}},
        {"keys held across loops, in key order",
         "5 pointer 0 0\n25 key B down\n26 key A down\n45 key A up\n46 key B up\n",
         70,
         {1, 2, 0x41, 2, 0x42, 1, 3, 0x41, 3, 0x42, 1, 0}},
        {"the mouse at (-1, 300)",
         "5 pointer 0 0\n25 pointer -1 300\n",
         50,
         {1, 5, 0xFF, 0xFF, 0x01, 0x2C, 1, 0}},
        {"player 1's controls follow the key",
         "5 pointer 0 0\n25 key right down\n45 key right up\n",
         70,
         {1, 2, kPlKeyRight, 4, 0x08, 0, 0, 0, 1, 3, kPlKeyRight, 4, 0, 0, 0, 0, 1, 0}},
        {"a click where the pointer moved: the move, then the message, ahead of the loop",
         "5 pointer 0 0\n25 click 30 40\n45 button right click\n",
         70,
         {1, 5, 0, 30, 0, 40, 6, 0x01, 1, 6, 0x04, 1, 0}},
        {"a stream longer than its first 1024 bytes", moves.script, moves.milliseconds, moves.stream},
    };
    for (const Case& c : kCases) {
        ScratchFolder scratch;
        RecorderApp recorder(true);
        const Played played = Play(recorder.app, scratch, c.script, c.milliseconds);
        EXPECT_EQ(played.exitCode, 0) << c.what << "\n" << played.errors;
        const std::vector<uint8_t> expected = Recording(uint16_t(kRecordSeed), c.stream);
        const std::vector<uint8_t> got = ReadFile(scratch.nativeFile(kRecording));
        EXPECT_EQ(got, expected) << c.what << "\n got " << Hex(got) << "\nwant " << Hex(expected);
    }
}

// A run of keys, player controls, the pointer and clicks recorded, then played by the same
// application without any input and with another seed: every loop sees what the recorded one
// saw, random numbers included, and the last frame drawn is the same.
TEST(InputRecorder, ARecordedRunPlaysBackLoopForLoop) {
    auto trace = [](RecorderApp& r) {
        auto& w = r.app.events;
        namespace CA = CommonActions;
        namespace CE = CommonExpressions;
        w.group(EveryLoop(KeyHeld(kPlKeyRight)).action(MoveTarget(CA::kSetX, CE::kX, " + 3")));
        w.group(EveryLoop(KeyHeld('A')).action(MoveTarget(CA::kSetX, CE::kX, " - 2")));
        w.group(EveryLoop(PlayerCondition(0, -6).param(Short(0x02, ParameterType::kShort)))
                    .action(MoveTarget(CA::kSetY, CE::kY, " + 2")));
        w.group(Group().condition(ButtonClicked(0)).action(AddToGlobal(0, "1")));
        w.group(Group().condition(ButtonClicked(0x100)).action(AddToGlobal(0, "100")));
        w.group(Group().condition(ButtonClickedOn(0, kTarget)).action(AddToGlobal(1, "1")));
        w.group(EveryLoop(Always())
                    .action(SetGlobal(2, "Random(30000)"))
                    .action(Journal(TargetExpr(CommonExpressions::kX), TargetExpr(CommonExpressions::kY)))
                    .action(Journal("$-6.0[65535]", "$-6.1[65535]"))
                    .action(Journal("G#0 * 1000 + G#1", "G#2")));
    };
    const std::string script = "100 pointer 50 40\n"
                               "150 key right hold 200\n"
                               "410 key down hold 100\n"
                               "430 key A hold 60\n"
                               "555 click 125 70\n" // the pointer moves and clicks between two loops
                               "615 button left double\n"
                               "700 pointer 300 200\n"
                               "760 button right click\n"
                               "800 key right hold 40\n";
    ScratchFolder scratch;
    // A recording is there already: the start-of-frame playback must leave the recording frame alone.
    WriteFile(scratch.nativeFile(kRecording), Recording(1, {2, kPlKeyRight, 1, 1, 1, 1}));
    RecorderApp recording(true), playing(false);
    trace(recording);
    trace(playing);
    const std::string recordedShot = scratch.nativeFile("recorded.png"),
                      playedShot = scratch.nativeFile("played.png");
    const Played recorded = Play(recording.app, scratch, script, 1000, {"ZR_SCREENSHOT=" + recordedShot});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
    ASSERT_GE(recorded.journal.size(), 3u * 45);
    const Journalled last = recorded.journal[recorded.journal.size() - 1];
    // Left clicks: one, then a double (a click, then the double one); on the object: both clicks.
    EXPECT_EQ(last.a, (1 + 1 + 100) * 1000 + 2);
    EXPECT_EQ(ReadFile(scratch.nativeFile(kRecording)).at(0), uint8_t(kRecordSeed)) << "recorded anew";
    EXPECT_NE(recorded.journal[recorded.journal.size() - 3].a, 100) << "the object moved";

    const Played played = Play(playing.app, scratch, "", 1000, {"ZR_SCREENSHOT=" + playedShot});
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    ASSERT_EQ(played.journal.size(), recorded.journal.size());
    for (size_t i = 0; i < played.journal.size(); ++i)
        ASSERT_EQ(played.journal[i], recorded.journal[i]) << "loop " << i / 3 + 1
                                                          << (i % 3 == 0   ? " object"
                                                              : i % 3 == 1 ? " pointer"
                                                                           : " clicks, random");
    Picture32 a, b;
    ASSERT_TRUE(ReadPng(recordedShot, &a));
    ASSERT_TRUE(ReadPng(playedShot, &b));
    EXPECT_EQ(a.width, b.width);
    EXPECT_TRUE(a.pixels == b.pixels) << "the last frame drawn";
}

// Recordings as anyone may write them: a file that cannot be one is refused, one that breaks off
// or holds what no recorder writes plays to its end; either way the frame goes on with the
// devices, and the script's key held for ten loops is seen in each of them.
TEST(InputRecorder, MalformedRecordingsPlayToASaneEndOrAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int keyLoops;            // loops that see key A down
        int64_t sparseSize = -1; // a file of this size instead (zeros)
    };
    const std::vector<uint8_t> skipped(1 << 20, 0x07);
    const Case kCases[] = {
        {"empty: refused", {}, 10},
        {"one byte: refused", {0x34}, 10},
        {"the seed alone ends at once", Recording(1, {}), 10},
        {"two loops of key A, then the end", Recording(1, {2, 0x41, 1, 1, 3, 0x41, 1, 0}), 12},
        {"a key record cut short ends the playback", Recording(1, {1, 1, 2}), 10},
        {"a mouse record cut short ends it in the loop it began", Recording(1, {2, 0x41, 5, 0, 10, 0}), 10},
        {"codes no recorder writes are skipped", Recording(1, {7, 0xFF, 0x80, 2, 0x41, 1, 1, 0}), 12},
        {"button bytes that name no button message", Recording(1, {6, 0, 6, 0x0A, 6, 0xFF, 1, 0}), 10},
        {"a megabyte of unknown codes", Recording(1, skipped), 10},
        {"a file beyond what a stream's length holds: refused", {}, 10, (int64_t(1) << 32) + 3},
        // Its first loops would hold key A down: it is refused before any of it is read.
        {"a stream longer than a recording may be: refused", Recording(1, {2, 0x41, 1, 1}), 10,
         int64_t(kRecordMaxStream) + 3},
    };
    for (const Case& c : kCases) {
        ScratchFolder scratch;
        RecorderApp playing(false);
        auto& w = playing.app.events;
        w.group(EveryLoop(KeyHeld('A')).action(AddToGlobal(0, "1")));
        w.group(Group()
                    .condition(Condition(ObjectKind::kStoryboard, StoryboardConditions::kEndOfApplication))
                    .action(Journal("G#0", "0")));
        const std::string path = scratch.nativeFile(kRecording);
        WriteFile(path, c.file);
        if (c.sparseSize >= 0) std::filesystem::resize_file(path, uintmax_t(c.sparseSize));
        const Played played = Play(playing.app, scratch, "210 key A hold 200\n", 600);
        EXPECT_EQ(played.exitCode, 0) << c.what << "\n" << played.errors;
        EXPECT_EQ(played.errors, "") << c.what;
        ASSERT_EQ(played.journal.size(), 1u) << c.what;
        EXPECT_EQ(played.journal[0].a, c.keyLoops) << c.what;
    }
}

// The played mouse position reaches the events as it was recorded, (-1, 300) included, and the
// seed of the file is the frame's from then on.
TEST(InputRecorder, PlaybackGivesThePointerAndTheSeedOfTheFile) {
    ScratchFolder scratch;
    WriteFile(scratch.nativeFile(kRecording),
              Recording(uint16_t(kRecordSeed), {5, 0xFF, 0xFF, 0x01, 0x2C, 1, 0}));
    RecorderApp playing(false);
    auto& w = playing.app.events;
    w.group(EveryLoop(Always()).action(AddToGlobal(9, "1")));
    w.group(EveryLoop(CompareGlobal(9, kEqual, "2"))
                .action(Journal("$-6.0[65535]", "$-6.1[65535]"))
                .action(Journal("Random(30000)", "0")));
    const Played played = Play(playing.app, scratch, "", 100);
    ASSERT_EQ(played.journal.size(), 2u) << played.errors;
    EXPECT_EQ(played.journal[0], (Journalled{-1, 300}));

    // The same draw in a frame of the file's seed with no playback: the seed, then one loop's
    // draws (none) past it.
    ScratchFolder other;
    RecorderApp seeded(false);
    seeded.app.spec.frames[0].randomSeed = kRecordSeed;
    seeded.app.events = EventProgramWriter();
    seeded.app.events.group(EveryLoop(Always()).action(AddToGlobal(9, "1")));
    seeded.app.events.group(EveryLoop(CompareGlobal(9, kEqual, "2")).action(Journal("Random(30000)", "0")));
    const Played reference = Play(seeded.app, other, "", 100);
    ASSERT_EQ(reference.journal.size(), 1u) << reference.errors;
    EXPECT_EQ(played.journal[1], reference.journal[0]);
}

// The file is written whole at the frame's end: when the write fails part-way (here the
// program may write no file above 1 KiB), the recording that was there stays as it was, no
// temporary file is left, and the player ends normally.
TEST(InputRecorder, AFailedWriteLeavesThePreviousRecording) {
    const Moves moves;
    ScratchFolder scratch;
    const std::vector<uint8_t> previous = Recording(9, {2, 0x41, 1, 0});
    WriteFile(scratch.nativeFile(kRecording), previous);
    RecorderApp recorder(true);
    const Played played =
        Play(recorder.app, scratch, moves.script, moves.milliseconds, {}, "trap '' XFSZ; ulimit -f 1");
    EXPECT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_EQ(ReadFile(scratch.nativeFile(kRecording)), previous);
    for (const auto& entry : std::filesystem::directory_iterator(scratch.native()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

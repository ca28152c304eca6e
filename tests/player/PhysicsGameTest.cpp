// The physics game played by the player program: the right arrow, held by the input script,
// drives a pusher that shoves a hung box off its pin and a loose box along the floor, while a
// ball rolls down a ramp of edge shapes into a stack. Every loop the probe plug-in journals each
// object's place and angle beside its body's, so that the run is checked against the engine
// loop by loop, and what the engine did against physics; the last frame shown is compared with
// a committed picture, and a real window under a virtual X server shows what headless shows.
#include "tests/support/ImageCompare.h"
#include "tests/support/PhysicsGameElements.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace zrtest;
using PG = PhysicsGame;

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";
// Held from before the first loop to long past the last: the game starts at the first loop
// that finds it held, whatever the clock did before.
const std::string kScript = "100 key right hold 600000\n";

// One loop of the journal: each tracked object's fields.
struct Sample {
    double v[PG::kTrackedCount][PG::kFieldCount] = {};
};

struct GameRun {
    std::map<int, Sample> loops; // by loop number, from 1
    std::map<int, int> globals;  // by index
    int counter = -1;
    int journalled = 0;
    std::string errors;
    int exitCode = -1;
};

GameRun Parse(const ProbeJournal& journal) {
    GameRun run;
    for (const std::string& line : journal.calls({"Action"})) {
        long a = 0, b = 0;
        if (std::sscanf(line.c_str(), "Action %*d object=%*d a=%ld b=%ld", &a, &b) != 2) continue;
        ++run.journalled;
        if (a >= PG::kJournalCounter)
            run.counter = int(b);
        else if (a >= PG::kJournalGlobals)
            run.globals[int(a - PG::kJournalGlobals)] = int(b);
        else {
            const int loop = int(a / 100), tracked = int(a % 100 / 10), field = int(a % 10);
            if (tracked < PG::kTrackedCount && field < PG::kFieldCount)
                run.loops[loop].v[tracked][field] = double(b);
        }
    }
    return run;
}

// Headless: the virtual clock gives the game's loops exactly; the stop time ends the
// application after the world has stood still for a while.
GameRun PlayHeadless(const PhysicsGame& game, ScratchFolder& scratch, const std::string& shot,
                     const std::string& keys = kScript) {
    const std::string app = scratch.nativeFile("physics.pkd");
    SaveBytes(app, WriteApp(game.app()).file());
    const std::string script = scratch.nativeFile("keys.txt");
    std::ofstream(script, std::ios::binary) << keys;
    const std::string journalFile = scratch.nativeFile("journal.txt");
    std::remove(journalFile.c_str());
    ProbeJournal journal(journalFile);
    const int stopMs = 100 + (game.loops + 40) * 1000 / game.frameRate;
    ProgramRun ran = RunProgram(
        kPlayer, {"/F", app}, scratch.native(),
        {"ZR_STOP_AFTER_MS=" + std::to_string(stopMs), "ZR_INPUT_SCRIPT=" + script, "ZR_SCREENSHOT=" + shot},
        300);
    GameRun run = Parse(journal);
    run.errors = ran.errors;
    run.exitCode = ran.exitCode;
    return run;
}

double Wrapped(double degrees) {
    return std::remainder(degrees, 360.0);
}

class PhysicsGameRun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchFolder;
        game_.trace = true;
        run_ = new GameRun(PlayHeadless(game_, *scratch_, scratch_->nativeFile("shot.png")));
    }
    static void TearDownTestSuite() {
        delete run_;
        delete scratch_;
    }
    const GameRun& run() const { return *run_; }
    static std::string shot() { return scratch_->nativeFile("shot.png"); }
    int global(int index) const {
        auto found = run_->globals.find(index);
        return found == run_->globals.end() ? -1 : found->second;
    }
    // A body's place and angle in a loop, in pixels and degrees.
    double bodyX(int loop, int t) const { return run_->loops.at(loop).v[t][PG::kBodyX100] / 100.0; }
    double bodyY(int loop, int t) const { return run_->loops.at(loop).v[t][PG::kBodyY100] / 100.0; }
    double bodyAngle(int loop, int t) const { return run_->loops.at(loop).v[t][PG::kBodyAngle100] / 100.0; }

    static inline PhysicsGame game_;
    static inline ScratchFolder* scratch_ = nullptr;
    static inline GameRun* run_ = nullptr;
};

TEST_F(PhysicsGameRun, ThePlayerPlaysEveryLoopOfTheGame) {
    EXPECT_EQ(run().exitCode, 0) << run().errors;
    EXPECT_EQ(run().errors.find("Kinetra Assertion Failure"), std::string::npos) << run().errors;
    ASSERT_EQ(int(run().loops.size()), game_.loops) << run().errors;
    EXPECT_EQ(run().loops.begin()->first, 1);
    EXPECT_EQ(global(PG::kLoop), game_.loops);
    EXPECT_EQ(global(PG::kRunning), 2) << "stopped after its loops";
}

// The attached objects are where their bodies are, every loop: the place rounded to the
// nearest pixel, the angle to the nearest degree (with the screen's sign).
TEST_F(PhysicsGameRun, EveryAttachedObjectFollowsItsBodyEveryLoop) {
    ASSERT_FALSE(run().loops.empty());
    int checked = 0;
    for (const auto& [loop, s] : run().loops)
        for (int t = 0; t < PG::kTrackedCount; ++t) {
            const double* v = s.v[t];
            // The journal truncates the body's values to hundredths.
            ASSERT_LE(std::abs(v[PG::kX] - v[PG::kBodyX100] / 100.0), 0.51)
                << PG::TrackedName(t) << " in loop " << loop;
            ASSERT_LE(std::abs(v[PG::kY] - v[PG::kBodyY100] / 100.0), 0.51)
                << PG::TrackedName(t) << " in loop " << loop;
            if (t != PG::kPusher) {
                ASSERT_LE(std::abs(Wrapped(v[PG::kAngle] - v[PG::kBodyAngle100] / 100.0)), 0.51)
                    << PG::TrackedName(t) << " in loop " << loop << ": " << v[PG::kAngle] << " for "
                    << v[PG::kBodyAngle100] / 100.0;
            }
            ++checked;
        }
    EXPECT_EQ(checked, game_.loops * PG::kTrackedCount);
    // Things moved: the ball rolled down from its start and turned on its way, the pusher went
    // right.
    const int last = run().loops.rbegin()->first;
    EXPECT_LT(bodyX(last, PG::kBall), 592 - 150);
    EXPECT_GT(std::abs(bodyAngle(last, PG::kBall)), 360);
    EXPECT_GT(bodyX(last, PG::kPusher), 60 + 100);
}

// The pusher moves at the speed the arrow gives until it meets the hung box; the loose box it
// shoves later ends up further right than it stood.
TEST_F(PhysicsGameRun, TheArrowDrivesThePusherAndThePusherShovesTheBoxes) {
    ASSERT_TRUE(run().loops.count(10));
    const double perLoop = PG::kPushSpeed * PG::kUnitScale / game_.frameRate; // px a loop
    EXPECT_NEAR(bodyX(10, PG::kPusher) - bodyX(1, PG::kPusher), 9 * perLoop, 0.05);
    EXPECT_NEAR(bodyY(10, PG::kPusher), PG::kFloorY - PG::kPusherSide / 2, 0.5) << "on the floor";
    const int last = run().loops.rbegin()->first;
    EXPECT_GT(bodyX(last, PG::kLoose), 230 + 20);
    EXPECT_GT(bodyX(last, PG::kHung), PG::kPinX + 40);
}

// The pin holds the hung box's weight, m g, while it hangs still, and gives way past its limit
// once the pusher shoves the box; freed, the box falls to the floor.
TEST_F(PhysicsGameRun, ThePinHoldsTheBoxsWeightAndBreaksPastItsLimit) {
    const double mass = global(PG::kHungMass1000) / 1000.0;
    const double side = PG::kBoxSide / PG::kUnitScale;
    EXPECT_NEAR(mass, side * side * 1.0, 0.002) << "density 1 over the box's area";
    EXPECT_NEAR(global(PG::kRestForce1000) / 1000.0, mass * PG::kGravity, 0.02 * mass * PG::kGravity);
    const int broke = global(PG::kBreakLoop);
    ASSERT_GT(broke, 1) << "the pin gave way";
    EXPECT_EQ(global(PG::kJointHolds), 0);
    EXPECT_GT(global(PG::kBreakForce1000) / 1000.0, PG::kBreakForce);
    // Not before the pusher reached the box: its front at the box's side.
    const double perLoop = PG::kPushSpeed * PG::kUnitScale / game_.frameRate;
    const double reach = (PG::kPinX - PG::kBoxSide / 2 - (60 + PG::kPusherSide / 2)) / perLoop;
    EXPECT_GE(broke, int(reach) - 1);
    const int last = run().loops.rbegin()->first;
    EXPECT_GT(bodyY(last, PG::kHung), PG::kPinY + PG::kBoxSide / 2 + 5) << "it fell";
}

// Rolling without slipping turns a drop h into v^2 = 4/3 g h for a disc (a third of the energy
// goes into its turning); sliding without friction would give 2 g h. At the ramp's foot its
// turning speed matches its speed over its radius.
TEST_F(PhysicsGameRun, TheBallReachesTheRampsFootAtTheSpeedItsDropGivesARollingDisc) {
    ASSERT_EQ(global(PG::kFootDone), 1) << "the ball reached the ramp's foot";
    const double vx = global(PG::kFootVx1000) / 1000.0, vy = global(PG::kFootVy1000) / 1000.0;
    const double v = std::hypot(vx, vy);
    const double drop = (global(PG::kFootY1000) - global(PG::kStartY1000)) / 1000.0 / PG::kUnitScale;
    ASSERT_GT(drop, 3.0) << "metres";
    const double rolling = std::sqrt(4.0 / 3.0 * PG::kGravity * drop);
    EXPECT_NEAR(v, rolling, 0.03 * rolling) << "drop " << drop << " m";
    EXPECT_LT(v, 0.9 * std::sqrt(2.0 * PG::kGravity * drop)) << "it rolls, it does not slide";
    const double radius = PG::kBallDiameter / 2.0 / PG::kUnitScale;
    EXPECT_NEAR(std::abs(global(PG::kFootOmega1000) / 1000.0) * radius, v, 0.03 * v);
    EXPECT_LT(vx, 0.0) << "down the ramp, to the left";
    EXPECT_GT(vy, 0.0);
}

// The stack stands still until something reaches it; the ball's collisions with it add to the
// counter (each contact once, whichever side the engine raised first).
TEST_F(PhysicsGameRun, TheStackStandsUntilTheBallHitsItAndTheHitsAreCounted) {
    const int hit = global(PG::kFirstHitLoop);
    ASSERT_GT(hit, 1) << "the ball reached the stack";
    int until = hit;
    if (const int row = global(PG::kRowHitLoop); row > 0) until = std::min(until, row);
    ASSERT_GT(until, 60);
    const int stack[] = {PG::kStackBottom, PG::kStackMiddle, PG::kStackTop};
    const int boxY = PG::kFloorY - PG::kBoxSide / 2;
    for (int loop = 1; loop < until; ++loop)
        for (int i = 0; i < 3; ++i) {
            ASSERT_NEAR(bodyX(loop, stack[i]), 300, 0.5) << "loop " << loop;
            ASSERT_NEAR(bodyY(loop, stack[i]), boxY - i * PG::kBoxSide, 0.5) << "loop " << loop;
            ASSERT_NEAR(Wrapped(bodyAngle(loop, stack[i])), 0, 0.5) << "loop " << loop;
        }
    EXPECT_GE(run().counter, 1);
    EXPECT_LE(run().counter, 40);
    const int last = run().loops.rbegin()->first;
    double moved = 0;
    for (int box : stack) moved = std::max(moved, std::abs(bodyX(last, box) - 300));
    EXPECT_GT(moved, 3) << "the hit moved the stack";
}

// What the player showed last: the frame as it stood still.
TEST_F(PhysicsGameRun, TheLastFrameShownIsTheCommittedPicture) {
    Picture32 shown;
    ASSERT_TRUE(ReadPng(shot(), &shown)) << run().errors;
    EXPECT_EQ(CompareWithExpected(shown, kExpected, "physics-game"), "");
}

bool Have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// The same game in an SDL window under a virtual X server, in real time, driven by the same
// scripted key: loop for loop its journal equals the headless player's, and once the world has
// stopped the window shows the headless player's last picture.
TEST(PhysicsGameWindow, TheRealWindowPlaysTheGameAsHeadless) {
    for (const char* tool : {"xvfb-run", "xwd", "convert", "compare"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    PhysicsGame game;
    game.trace = true;
    const std::string headless = scratch.nativeFile("headless.png");
    const GameRun moving = PlayHeadless(game, scratch, headless);
    ASSERT_EQ(moving.exitCode, 0) << moving.errors;
    ASSERT_FALSE(moving.loops.empty()) << "the key starts the game";

    const std::string app = scratch.nativeFile("physics.pkd");
    const std::string keys = scratch.nativeFile("window-keys.txt");
    std::ofstream(keys, std::ios::binary) << kScript;
    const std::string report = scratch.nativeFile("presented");
    const std::string screen = scratch.nativeFile("screen.xwd");
    const std::string captured = scratch.nativeFile("screen.png");
    const std::string journalFile = scratch.nativeFile("window-journal.txt");
    std::remove(journalFile.c_str());
    ProbeJournal journal(journalFile);
    // Nothing waits a fixed time: the capture starts once the window reports a frame, and is
    // taken again until the screen shows the headless picture or the deadline passes; then the
    // player is asked to end as a signal asks it, and its end journals the globals.
    const std::string script = R"(
unset ZR_HEADLESS ZR_SCREENSHOT ZR_DIALOG_SCRIPT
export ASAN_OPTIONS=detect_leaks=0 ZR_STOP_AFTER_MS=240000 ZR_PRESENTED_REPORT="$REPORT" ZR_INPUT_SCRIPT="$KEYS"
"$PLAYER" /F "$APP" 2>/dev/null </dev/null &
pid=$!
deadline=$(( $(date +%s) + 120 ))
while [ ! -s "$REPORT" ] && kill -0 $pid 2>/dev/null && [ $(date +%s) -lt $deadline ]; do sleep 0.05; done
[ -s "$REPORT" ] || { kill $pid 2>/dev/null; wait $pid; exit 3; }
while :; do
  xwd -root -silent >"$SCREEN" && convert "xwd:$SCREEN" "png:$CAPTURED" &&
    compare -metric AE "$HEADLESS" "$CAPTURED" null: 2>/dev/null && break
  [ $(date +%s) -lt $deadline ] && kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -TERM $pid 2>/dev/null
i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done
kill -KILL $pid 2>/dev/null
wait $pid
)";
    std::ofstream(scratch.nativeFile("window.sh")) << script;
    const std::string env = "PLAYER='" + kPlayer + "' APP='" + app + "' KEYS='" + keys + "' REPORT='" +
                            report + "' SCREEN='" + screen + "' CAPTURED='" + captured + "' HEADLESS='" +
                            headless + "' ";
    const std::string command =
        env + "xvfb-run -a -s '-screen 0 640x480x24' sh '" + scratch.nativeFile("window.sh") + "' </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the player did not present its frame, or did not end";

    Picture32 want, shown;
    ASSERT_TRUE(ReadPng(headless, &want));
    ASSERT_TRUE(ReadPng(captured, &shown));
    ASSERT_EQ(shown.width, want.width);
    ASSERT_EQ(shown.height, want.height);
    int differing = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i) differing += want.pixels[i] != shown.pixels[i];
    EXPECT_EQ(differing, 0) << "of " << want.pixels.size() << " pixels";

    const GameRun windowed = Parse(journal);
    ASSERT_EQ(windowed.globals.size(), size_t(PG::kGlobalCount)) << "the application ended normally";
    ASSERT_EQ(windowed.loops.size(), moving.loops.size());
    for (const auto& [loop, sample] : moving.loops) {
        const auto found = windowed.loops.find(loop);
        ASSERT_NE(found, windowed.loops.end()) << "loop " << loop;
        for (int o = 0; o < PG::kTrackedCount; ++o)
            for (int f = 0; f < PG::kFieldCount; ++f)
                ASSERT_EQ(found->second.v[o][f], sample.v[o][f]) << "loop " << loop << " object " << o << " field " << f;
    }
}

} // namespace

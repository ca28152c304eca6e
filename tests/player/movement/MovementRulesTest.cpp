// Movements played through a written application, against positions worked out from their rules
// by hand or in a few lines of arithmetic here: the sub-steps of a move and the ways out of an
// obstacle, the eight-direction and race-car speeds, the path's budget and its nodes, the
// platform's ladders, the ball's random bounce, and the back-off after a bounce.
#include "extension-interface/MovementBlock.h"
#include "player/movement/Movement.h"
#include "player/runtime/AppData.h"
#include "tests/player/movement/MovementStage.h"
#include "tests/support/ActiveElements.h"
#include "tests/support/AnimationElements.h"
#include "tests/support/PositionApp.h"

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

using namespace zrtest::movement_stage; // with the application writer's names

namespace {

// The eight-pixel and per-unit steps of a direction, in 2^-32 pixels: cos32 and sin32 x 65536 a
// unit, speed x 32 units a loop.
constexpr int32_t kCos[32] = {256,  251,  236,  212,  181,  142,  97,   49,   0,    -49,  -97,
                              -142, -181, -212, -236, -251, -256, -251, -236, -212, -181, -142,
                              -97,  -49,  0,    49,   97,   142,  181,  212,  236,  251};
int32_t Sin(int direction) {
    return -kCos[(direction + 24) & 31]; // sin32[d] = -256 sin(d x 11.25 degrees)
}
int32_t Pixel(int64_t fixed) {
    return int32_t(fixed >> 32);
}

// A move by speed and direction goes in sub-steps of 2048 units (8 pixels at direction 0) and the
// rest, each followed by the collision handling: speed 100 is 3200 units a loop, 8 then 4.5
// pixels. A ball that a wall's event stops where it is stays at the sub-step that met the wall:
// its face at F stops a ball whose box (8 pixels either side of it) passes F. From x 100 the
// sub-steps reach 108, 112.5, 120.5, 125, 133, 137.5; a stop in a loop's first sub-step keeps the
// second from happening.
TEST(MovementSteps, AMoveGoesInSubStepsEachWithItsCollisionPass) {
    std::vector<int32_t> steps;
    int64_t x = int64_t(100) << 32;
    for (int loop = 1; loop <= 3; ++loop)
        for (int64_t d = 100 * 32;;) {
            x += (d > 2048 ? 2048 : d) * kCos[0] * 65536;
            steps.push_back(Pixel(x));
            if (d <= 2048) break;
            d -= 2048;
        }
    ASSERT_EQ(steps, (std::vector<int32_t>{108, 112, 120, 125, 133, 137}));
    for (size_t k = 0; k < steps.size(); ++k) {
        const int32_t face = steps[k] + 7; // met by this sub-step, not by the one before
        SCOPED_TRACE("a wall's face at " + std::to_string(face));
        Stage stage{{BallMovement(100, 0, 0, 0, 0, MovementCommon{.directionMask = 1})},
                    {{face, 104}},
                    100,
                    120,
                    {HeroOnWall(CA::kStop)}};
        const auto trace = Play(stage, 4);
        ASSERT_EQ(trace.size(), 4u);
        EXPECT_EQ(trace[k / 2].x, steps[k]) << "stopped in loop " << k / 2 + 1;
        EXPECT_EQ(trace.back().x, steps[k]) << "and stays";
        if (k >= 2) {
            EXPECT_EQ(trace[k / 2 - 1].x, steps[k / 2 * 2 - 1]) << "the loop before moved whole";
        }
    }
}

// The ways out of an obstacle, against the right wall of the room (its face at x 288: a 16-pixel
// hero overlaps it from x 281 on).
// A bouncing ball searches between where it hit (blocked) and where the loop started (free) by
// halving: from 277 (free) its first 8-pixel sub-step reaches 285; the midpoints 281 (blocked),
// 279 and 280 (free) leave it at 280, against the wall, and the wall on its right (corners 2 and 4
// blocked) turns it from direction 0 to 16.
TEST(MovementSteps, ABallIsSearchedBackToTheWallsFace) {
    // Speed 200 is 25 pixels a loop: 202, 227, 252, 277 after loops 0 to 3.
    const auto trace = Play({{BallMovement(200, 0, 0, 0, 0, MovementCommon{.directionMask = 1})},
                             Room(),
                             202,
                             120,
                             {HeroOnWall(CA::kBounce)}},
                            5);
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[2].x, 277);
    EXPECT_EQ(trace[3].x, 280);
    EXPECT_EQ(trace[3].direction, 16);
    EXPECT_EQ(trace[4].x, 255) << "then 25 pixels to the left";
}

// A stop by trial offsets (the record's option bit 0 clear): at direction 0 the hero tries 2, 4
// and 8 pixels up and down, which a tall wall never frees, then 4 and 8 pixels back. At 5 pixels
// a loop from 277: 282 goes back 4 to 278; then 283 to 279, 284 to 280, and 285, which 4 pixels
// leave in the wall, back 8 to 277. (The first loop reads the keys as the run starts, before the
// script presses any: the keys count from the second.)
TEST(MovementSteps, AStoppedObjectTriesItsOffsetsOutOfTheWall) {
    // Acceleration 100 reaches the maximum, 40 (5 pixels a loop), in one loop.
    const auto trace =
        Play({{EightDirectionMovement(40, 100, 100, 0x11111111)}, Room(), 252, 120, {HeroOnWall(CA::kStop)}},
             11, Hold(kRight, 2));
    ASSERT_EQ(trace.size(), 11u);
    const int32_t expected[] = {252, 257, 262, 267, 272, 277, 278, 279, 280, 277, 278};
    for (int loop = 1; loop <= 11; ++loop) {
        EXPECT_EQ(trace[size_t(loop - 1)].x, expected[loop - 1]) << "loop " << loop;
        EXPECT_EQ(trace[size_t(loop - 1)].y, 120);
    }
    EXPECT_EQ(trace[6].speed, 0) << "stopped";
}

// ---- eight directions

// Speed x256 gains the acceleration step each loop the controls point an allowed way (144 for
// acceleration 20, up to the maximum x 256) and loses the deceleration step (48 for 10) each
// other loop; the object moves speed x256 / 256 eighths of a pixel along its direction.
TEST(EightDirections, SpeedAndPlaceFollowTheStepsOfItsSettings) {
    struct Case {
        const char* what;
        uint32_t mask;
        uint8_t held;  // loops 2 to 31 (the first reads the keys before the script presses any)
        int direction; // what it moves along
    };
    const Case cases[] = {
        {"right, all eight directions", 0x11111111, kRight, 0},
        {"up and right with only direction 4 allowed", 1u << 4, kUp | kRight, 4},
        // The right arrow alone names direction 0, which the mask refuses: it slows down from
        // its start (nothing to lose) and never moves.
        {"right with only direction 4 allowed", 1u << 4, kRight, -1},
        {"up and down together name no direction", 0x11111111, kUp | kDown, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage{{EightDirectionMovement(40, 20, 10, c.mask)}, {}, 60, 150};
        const auto trace = Play(stage, 140, Hold(c.held, 2, 31));
        ASSERT_EQ(trace.size(), 140u);
        int64_t speed256 = 0, x = int64_t(60) << 32, y = int64_t(150) << 32;
        for (int loop = 1; loop <= 140; ++loop) {
            if (loop >= 2 && loop <= 31 && c.direction >= 0)
                speed256 = std::min<int64_t>(speed256 + 144, 40 * 256);
            else
                speed256 = std::max<int64_t>(speed256 - 48, 0);
            const int64_t speed = speed256 / 256;
            if (c.direction >= 0)
                x += speed * 32 * kCos[c.direction] * 65536, y += speed * 32 * Sin(c.direction) * 65536;
            const TracedObject& t = trace[size_t(loop - 1)];
            ASSERT_EQ(t.speed, speed) << "loop " << loop;
            ASSERT_EQ(t.x, Pixel(x)) << "loop " << loop;
            ASSERT_EQ(t.y, Pixel(y)) << "loop " << loop;
        }
        if (c.direction >= 0) {
            EXPECT_GT(trace.back().x, 100) << "it went some way";
        }
    }
}

// ---- race car

// Holding left (from the second loop) adds the rotation speed, 50, to the accumulator each loop;
// each time it passes 100 the exact angle turns one step and 100 goes: in loops 4, 6, 8, ... With
// 8 directions the direction is the angle rounded down to a multiple of 4: 4 from the angle's
// fourth step, in loop 10.
TEST(RaceCar, TheAngleTurnsAtTheRotationSpeedAndTheDirectionByItsCount) {
    const auto trace = Play({{RaceCarMovement(50, 20, 20, 50, 1, false)}, {}, 160, 120}, 20, Hold(kLeft, 2));
    ASSERT_EQ(trace.size(), 20u);
    for (int loop = 1; loop <= 20; ++loop) {
        const int steps = loop >= 2 ? (loop - 2) / 2 : 0;
        EXPECT_EQ(trace[size_t(loop - 1)].direction, steps / 4 * 4) << "loop " << loop;
    }
}

// Up drives (step 144 for acceleration 20, up to 40 x 256), down brakes (step 400 for
// deceleration 35). At a standstill with reversing allowed, down pressed after a loop without
// either pedal turns the car round: it then drives backwards, direction 16, under down. Held
// through the standstill, down does not.
TEST(RaceCar, BrakingToAStandstillAndPressingAgainDrivesBackwards) {
    const Controls controls = [](int32_t loop) {
        return uint8_t(loop == 1 ? 0 : loop <= 21 ? kUp : loop <= 31 ? kDown : loop <= 33 ? 0 : kDown);
    };
    const auto trace = Play({{RaceCarMovement(40, 20, 35, 0, 3, true)}, {}, 100, 120}, 60, controls);
    ASSERT_EQ(trace.size(), 60u);
    int64_t speed256 = 0, x = int64_t(100) << 32;
    bool reversing = false;
    uint8_t previous = 0;
    for (int loop = 1; loop <= 60; ++loop) {
        const uint8_t c = controls(loop);
        bool accelerate = false, brake = false;
        if (c & kUp) (reversing ? brake : accelerate) = true;
        if (c & kDown) accelerate = brake = false, (reversing ? accelerate : brake) = true;
        if (brake && speed256 != 0)
            speed256 = std::max<int64_t>(speed256 - 400, 0);
        else if (brake && !(previous & (kUp | kDown)))
            reversing = !reversing, accelerate = true;
        if (accelerate) speed256 = std::min<int64_t>(speed256 + 144, 40 * 256);
        previous = c;
        x += (speed256 / 256) * 32 * (reversing ? -256 : 256) * 65536;
        ASSERT_EQ(trace[size_t(loop - 1)].x, Pixel(x)) << "loop " << loop;
        ASSERT_EQ(trace[size_t(loop - 1)].direction, 0) << "the car points the same way";
    }
    // Driven from loop 2, 2880 after loop 21 loses 400 a loop: 0 in loop 29, down held through the
    // standstill; pressed again in loop 34 it turns the car round, and moves it from loop 35.
    EXPECT_EQ(trace[27].x, trace[33].x) << "standing from loop 29 to 34";
    EXPECT_LT(trace[59].x, trace[33].x - 10) << "then backwards";
}

// ---- back-off after a bounce

// Bounced off a wall, the object backs off in the opposite direction at a speed that loses the
// deceleration step each move, until a move goes uninterrupted. Events that set the speed on each
// move (a collision with an object it has not met yet, one every 8 pixels of a row of zones)
// interrupt every move: a loop's back-off stops after 8 moves and goes on in the next loop.
// At 80 (10 pixels a loop, cut to the 8 of the first sub-step by each new zone; the zone it
// stands in at the start sets the speed before the keys count), the hero reaches x 280 in loop 5,
// meets the wall in loop 6 and backs off 8 moves of 8 pixels (each cut by a new zone after its
// first sub-step): x 216; and 8 more in loop 7: 152.
TEST(BackOff, EventsThatKeepSettingTheSpeedCannotHoldALoop) {
    const std::vector<std::pair<const char*, MovementSpec>> movements = {
        {"eight directions", EightDirectionMovement(80, 100, 1, 0x11111111)},
        {"race car", RaceCarMovement(80, 100, 1, 0, 3, false)},
    };
    for (const auto& [what, movement] : movements) {
        SCOPED_TRACE(what);
        Stage stage{{movement}, Room(), 240, 120};
        for (int32_t x = 32; x <= 280; x += 8) stage.zones.push_back({x, 96});
        stage.groups = {
            HeroOnWall(CA::kBounce),
            When(ObjectIs(kActiveKind, kHero, CC::kCollision).param(ObjectParam(kZone, kActiveKind)))
                .action(ObjectDoes(kActiveKind, kHero, CA::kSetSpeed).param(Expr("80")))};
        const uint8_t key = std::string(what) == "race car" ? kUp : kRight;
        const auto trace = Play(stage, 8, Hold(key, 2));
        ASSERT_EQ(trace.size(), 8u);
        const int32_t expected[] = {248, 256, 264, 272, 280, 216, 152};
        for (int loop = 1; loop <= 7; ++loop)
            EXPECT_EQ(trace[size_t(loop - 1)].x, expected[loop - 1]) << "loop " << loop;
    }
}

// ---- path

// Speed 100 is 12.5 pixels a loop, taken as at most 8 pixels at a time (chunks of 16384 / 100 =
// 163 of the loop's budget of 256). Reaching a node, the distance left over (divided by the speed
// and by 32) goes back into the budget, which carries on along the next segment:
// loop 1: 8 + 4.54 -> x 12; loop 2: x 25;
// loop 3: 8 more is 4.08 past the node at x 29: 83 of budget back, 339 - 163 = 176, another 8
// pixels down and 13 x 100 x 32 / 65536 = 0.63: (29, 8); then 12.5 a loop down: 21, 33.
TEST(Path, TheBudgetLeftAtANodeCarriesOnAlongTheNextSegment) {
    const auto trace = Play(
        {{PathMovement({{100, 29, 0, 0, "a"}, {100, 0, 50, 0, "b"}}, false, false, false)}, {}, 40, 40}, 5);
    ASSERT_EQ(trace.size(), 5u);
    const std::pair<int32_t, int32_t> expected[] = {{52, 40}, {65, 40}, {69, 48}, {69, 61}, {69, 73}};
    for (int loop = 1; loop <= 5; ++loop) {
        EXPECT_EQ(trace[size_t(loop - 1)].x, expected[loop - 1].first) << "loop " << loop;
        EXPECT_EQ(trace[size_t(loop - 1)].y, expected[loop - 1].second) << "loop " << loop;
    }
}

// Segments far shorter than a loop's move are each covered: one node of 1 pixel, looping, at
// speed 64 (exactly 8 pixels, a whole budget, a loop) takes eight segments a loop: 8 pixels.
TEST(Path, ManyShortSegmentsInOneLoopAreAllCovered) {
    const auto trace = Play({{PathMovement({{64, 1, 0, 0, ""}}, true, false, false)}, {}, 20, 100}, 10);
    ASSERT_EQ(trace.size(), 10u);
    for (int loop = 1; loop <= 10; ++loop)
        EXPECT_EQ(trace[size_t(loop - 1)].x, 20 + 8 * loop) << "loop " << loop;
}

// A node with a pause holds the object there, its speed 0, until the pause's 20-millisecond units
// have passed (the pause loses each loop's elapsed milliseconds); then it goes on at the node's
// speed (40: 5 pixels a loop).
TEST(Path, APauseHoldsTheObjectForItsTime) {
    PlayedApp played(Write({{PathMovement({{40, 100, 0, 50, "a"}}, false, false, false)}, {}, 80, 80}));
    ASSERT_TRUE(played.started());
    int32_t elapsed = 0, due = 0;
    for (int loop = 1; loop <= 80; ++loop) {
        ASSERT_TRUE(played.playLoops(loop));
        elapsed += played.state()->lastLoopDuration;
        if (!due && elapsed >= 50 * 20) due = loop;
        ObjectHeader* hero = Hero(played.state());
        if (!due) {
            EXPECT_EQ(hero->x, 80) << "loop " << loop;
            EXPECT_EQ(MotionPartOf(hero)->speed, 0) << "loop " << loop;
        } else {
            EXPECT_EQ(hero->x, std::min(80 + 5 * (loop - due + 1), 180)) << "loop " << loop; // its end at 180
        }
    }
    EXPECT_GT(due, 1);
    played.finish();
}

// Every loop of a path runs the object's collision handling once, also the loop in which the
// pause of a node of speed 0 ends. A zone under the paused object is pasted into the background
// as an obstacle in the loop before: only the object's own pass of the next loop meets it there.
TEST(Path, ThePassOfTheLoopThatEndsAPauseOfSpeedZero) {
    auto stage = [](uint8_t speed, int32_t pasteLoop) {
        Stage s{{PathMovement({{speed, 100, 0, 10, "a"}}, false, false, false)}, {}, 80, 80};
        s.zones = {{64, 64}};
        s.globals = 2;
        s.groups = {
            When(Always().everyLoop()).action(AddToGlobal(0, "1")),
            When(CompareGlobal(0, kEqual, std::to_string(pasteLoop)).everyLoop())
                .action(ObjectDoes(kActiveKind, kZone, ActiveActions::kPasteIntoBackground).param(Short(1))),
            When(ObjectIs(kActiveKind, kHero, CC::kOverlapsBackdrop)).action(SetGlobal(1, "1"))};
        return s;
    };
    // The loop in which the pause of 200 ms ends: the one in which a node of speed 8 moves first,
    // the clock being the same from run to run.
    const auto moving = Play(stage(8, -1), 40);
    int32_t due = 0;
    for (size_t i = 0; i < moving.size() && !due; ++i)
        if (moving[i].x != 80) due = int32_t(i) + 1;
    ASSERT_GT(due, 2);
    PlayedApp played(Write(stage(0, due - 1)));
    ASSERT_TRUE(played.started());
    int32_t met = 0;
    for (int loop = 1; loop <= due + 3 && !met; ++loop) {
        ASSERT_TRUE(played.playLoops(loop));
        if (played.globalInt(1)) met = loop;
    }
    EXPECT_EQ(met, due);
    EXPECT_EQ(Hero(played.state())->x, 80) << "a node of speed 0 holds it";
    played.finish();
}

// Reaching a node raises "node reached", and "end of path" each time a looping path passes its
// end: a square of four 20-pixel sides at 4 pixels a loop reaches a node every 5 loops.
TEST(Path, ALoopingPathRaisesItsNodeAndEndEvents) {
    Stage stage{
        {PathMovement({{32, 20, 0, 0, "a"}, {32, 0, 20, 0, "b"}, {32, -20, 0, 0, "c"}, {32, 0, -20, 0, "d"}},
                      true, false, false)},
        {},
        100,
        100};
    stage.globals = 2;
    stage.groups = {When(ObjectIs(kActiveKind, kHero, CC::kPathNodeReached)).action(AddToGlobal(0, "1")),
                    When(ObjectIs(kActiveKind, kHero, CC::kPathEndReached)).action(AddToGlobal(1, "1"))};
    PlayedApp played(Write(stage));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(44));
    EXPECT_EQ(played.globalInt(0), 8) << "loops 5, 10, ... 40";
    EXPECT_EQ(played.globalInt(1), 2) << "loops 20 and 40";
    ObjectHeader* hero = Hero(played.state());
    EXPECT_EQ(hero->x, 116) << "16 pixels along the first side again";
    EXPECT_EQ(hero->y, 100);
    played.finish();
}

// "Stop at node c" stays set after the path stopped there: sent on again, the path goes round and
// stops at c once more; and a saved position keeps it. Four 20-pixel sides at 4 pixels a loop: c
// is reached in loop 10 at (120, 120); "go to node c" in loop 30 sets off along c's side, and c
// is reached again 20 loops later. The position is saved in loop 20, while it stands at c, and
// loaded in a fresh run.
TEST(Path, AStopAtNodeStaysSetAndTravelsInSavedPositions) {
    constexpr const char* kFile = "path.zrp";
    auto stage = [](int16_t position, int32_t at) {
        Stage s{{PathMovement(
                    {{32, 20, 0, 0, "a"}, {32, 0, 20, 0, "b"}, {32, -20, 0, 0, "c"}, {32, 0, -20, 0, "d"}},
                    true, false, false)},
                {},
                100,
                100};
        s.globals = 1;
        s.groups = {
            When(Always().everyLoop()).action(AddToGlobal(0, "1")),
            When(CompareGlobal(0, kEqual, "1").everyLoop())
                .action(ObjectDoes(kActiveKind, kHero, CA::kPathStopAtNode).param(StringExpr("\"C\""))),
            When(CompareGlobal(0, kEqual, "30").everyLoop())
                .action(ObjectDoes(kActiveKind, kHero, CA::kPathGoToNode).param(StringExpr("\"c\""))),
            PositionActionAt(position, at, kFile)};
        return s;
    };
    auto where = [](PlayedApp& played) {
        ObjectHeader* o = Hero(played.state());
        return std::pair{o->x, o->y};
    };
    std::vector<uint8_t> file;
    {
        PlayedApp played(Write(stage(kSavePositionAction, 20)));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(10));
        EXPECT_EQ(where(played), std::pair(120, 120));
        ASSERT_TRUE(played.playLoops(45));
        EXPECT_NE(where(played), std::pair(120, 120)) << "started again";
        ASSERT_TRUE(played.playLoops(60));
        EXPECT_EQ(where(played), std::pair(120, 120)) << "and stopped at c again";
        std::ifstream in(played.session.scratch.nativeFile(kFile), std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
        played.finish();
    }
    ASSERT_FALSE(file.empty());
    PlayedApp played(Write(stage(kLoadPositionAction, 1)));
    std::ofstream(played.session.scratch.nativeFile(kFile), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    ASSERT_TRUE(played.playLoops(1));
    const int32_t loaded = played.state()->loopCount; // the saved frame's loops count on
    EXPECT_EQ(where(played), std::pair(120, 120));
    ASSERT_TRUE(played.playLoops(loaded + 40));
    EXPECT_EQ(where(played), std::pair(120, 120)) << "the loaded path stops at c again";
    played.finish();
}

// A reverse at a node turns the path round there, 4 pixels a loop (speed 32) from x 100:
// - at the end of a path that does not loop (one node of 20 pixels), reached at 120 in loop 5,
//   whose end event reverses it: it runs back along its last segment to 100 (loop 10), and ends;
// - in the node event of "go to node b" (a, b: 40 pixels each), sent in loop 3 from x 112: "go to
//   node" starts b's segment where the object is, at a node, so the reverse turns it onto a's
//   segment backwards, back to 72. Reversed as if still 12 pixels into a, it would jump onto b's
//   far end.
TEST(Path, AReverseAtANodeTurnsThePathThere) {
    struct Case {
        const char* what;
        std::vector<PathNodeSpec> nodes;
        bool goToNode;
        int32_t turnLoop, turnX, backTo;
    };
    const Case cases[] = {{"at the end", {{32, 20, 0, 0, "a"}}, false, 5, 120, 100},
                          {"sent to a node", {{32, 40, 0, 0, "a"}, {32, 40, 0, 0, "b"}}, true, 3, 112, 72}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage{{PathMovement(c.nodes, false, false, false)}, {}, 100, 100};
        stage.globals = 1;
        const Element reverse = ObjectDoes(kActiveKind, kHero, CA::kReverse);
        if (c.goToNode)
            stage.groups = {
                When(Always().everyLoop()).action(AddToGlobal(0, "1")),
                When(CompareGlobal(0, kEqual, "3").everyLoop())
                    .action(ObjectDoes(kActiveKind, kHero, CA::kPathGoToNode).param(StringExpr("\"b\""))),
                When(ObjectIs(kActiveKind, kHero, CC::kPathNodeReached))
                    .condition(CompareGlobal(0, kEqual, "3"))
                    .action(reverse)};
        else
            stage.groups = {When(ObjectIs(kActiveKind, kHero, CC::kPathEndReached)).action(reverse)};
        const auto trace = Play(stage, 16);
        ASSERT_EQ(trace.size(), 16u);
        for (int loop = 1; loop <= 16; ++loop)
            EXPECT_EQ(trace[size_t(loop - 1)].x, loop <= c.turnLoop
                                                     ? 100 + 4 * loop
                                                     : std::max(c.turnX - 4 * (loop - c.turnLoop), c.backTo))
                << "loop " << loop;
    }
}

// ---- scrolling

// When the view scrolls, an object that goes with it is placed as position actions place it: a
// path moves its whole path. At 1 pixel a loop from x 100, the view scrolls 50 pixels right in
// loop 20 (the action centres it on x 210 of a 640-pixel frame): an object fixed on the screen
// moves by 50, one on a layer of x coefficient 0.5 by 50 + trunc(0 x 0.5) - trunc(50 x 0.5) =
// 25, and each goes on along its path from there.
TEST(Scrolling, AMovingObjectThatTheViewCarriesKeepsItsPath) {
    struct Case {
        const char* what;
        uint32_t objectFlags;
        uint16_t layer;
        int32_t carried;
    };
    const Case cases[] = {{"fixed on the screen", 0x0A20, 0, 50},
                          {"on a layer at half speed", 0x0220, 1, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage{{PathMovement({{8, 200, 0, 0, "a"}}, false, false, false)}, {}, 100, 120};
        stage.frameWidth = 640;
        LayerSpec half = NamedLayer("Half", 0x10 | 0x01);
        half.coefficientX = 0.5f;
        stage.layers = {NamedLayer("Back"), half};
        stage.heroLayer = c.layer;
        stage.heroObjectFlags = c.objectFlags;
        stage.globals = 1;
        stage.groups = {When(Always().everyLoop()).action(AddToGlobal(0, "1")),
                        When(CompareGlobal(0, kEqual, "20").everyLoop())
                            .action(Action(ObjectKind::kStoryboard, StoryboardActions::kScrollHorizontally)
                                        .param(Expr("210")))};
        const auto trace = Play(stage, 40);
        ASSERT_EQ(trace.size(), 40u);
        for (int loop = 1; loop <= 40; ++loop)
            EXPECT_EQ(trace[size_t(loop - 1)].x, 100 + loop + (loop >= 20 ? c.carried : 0))
                << "loop " << loop;
    }
}

// An object the view carries onto a backdrop meets it: its place is made to be tested, which an
// object of the static movement does in its next loop. Fixed on the screen at x 150, it is carried
// onto the wall at frame x 200 to 232 by a scroll of 60 in loop 10.
TEST(Scrolling, AStaticObjectCarriedOntoAWallMeetsIt) {
    Stage stage{{StaticMovement()}, {{200, 104}}, 150, 120};
    stage.frameWidth = 640;
    stage.heroObjectFlags = 0x0A20;
    stage.globals = 2;
    stage.groups = {
        When(Always().everyLoop()).action(AddToGlobal(0, "1")),
        When(CompareGlobal(0, kEqual, "10").everyLoop())
            .action(
                Action(ObjectKind::kStoryboard, StoryboardActions::kScrollHorizontally).param(Expr("220"))),
        When(ObjectIs(kActiveKind, kHero, CC::kOverlapsBackdrop)).action(SetGlobal(1, "G#0"))};
    PlayedApp played(Write(stage));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(10));
    EXPECT_EQ(Hero(played.state())->x, 210);
    EXPECT_EQ(played.globalInt(1), 0);
    // A loop moves its objects before its events run: loop 11's count is still 10 then.
    ASSERT_TRUE(played.playLoops(11));
    EXPECT_EQ(played.globalInt(1), 10) << "met in the loop after the scroll";
    played.finish();
}

// ---- static movement

// An object of the static movement runs its animation before its pending collision test: the
// frame the animation shows is tested in the loop it appears. Its animation turns the 16-pixel
// square (hot spot in the middle, at x 100) into the 48-pixel one (hot spot at its top-left
// corner), which reaches into the wall at x 124.
TEST(StaticMovement, AFrameItsAnimationShowsIsTestedInThatLoop) {
    Direction turning;
    turning.minRate = turning.maxRate = 50, turning.images = {0, 1};
    AnimationSet animations;
    animations[0] = {{0, turning}};
    Stage stage{{StaticMovement()}, {{124, 96}}, 100, 100};
    stage.heroAnimations = AnimationHeader(animations);
    stage.globals = 1;
    stage.groups = {When(ObjectIs(kActiveKind, kHero, CC::kOverlapsBackdrop)).action(SetGlobal(0, "1"))};
    PlayedApp played(Write(stage));
    ASSERT_TRUE(played.started());
    int32_t shown = 0, met = 0;
    for (int loop = 1; loop <= 10 && !met; ++loop) {
        ASSERT_TRUE(played.playLoops(loop));
        if (!shown && Hero(played.state())->width == 48) shown = loop;
        if (played.globalInt(0)) met = loop;
    }
    EXPECT_GT(shown, 1);
    EXPECT_EQ(met, shown);
    played.finish();
}

// ---- platform

// A platform object climbs the ladders of its own layer only. Up on the ground with a ladder 4
// pixels above the feet climbs: the vertical speed x256 takes the acceleration step (320 for 30)
// each loop, so the object rises speed / 8 pixels a loop.
TEST(Platform, LaddersOfItsOwnLayerOnly) {
    for (const uint16_t ladderLayer : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(ladderLayer ? "the ladder on another layer" : "the ladder on its layer");
        Stage stage{{PlatformMovement(40, 30, 30, 2, 20, 40)}, Floor(200), 112, 192, {HeroOnWall(CA::kStop)}};
        stage.layers = {NamedLayer("Back"), NamedLayer("Front")};
        stage.ladders = {{96, 168}};
        stage.ladderLayer = ladderLayer;
        const auto trace = Play(stage, 12, Hold(kUp, 5));
        ASSERT_EQ(trace.size(), 12u);
        int64_t v = 0, y = int64_t(192) << 32;
        for (int loop = 1; loop <= 12; ++loop) {
            const TracedObject& t = trace[size_t(loop - 1)];
            if (ladderLayer != 0 || loop < 5) {
                EXPECT_EQ(t.y, 192) << "loop " << loop;
                EXPECT_EQ(t.movingState, MovingState::kMoving) << "loop " << loop;
                continue;
            }
            v = std::max<int64_t>(v - 320, -40 * 256);
            y += (-v / 256) * 32 * -256 * 65536;
            EXPECT_EQ(t.movingState, MovingState::kClimbing) << "loop " << loop;
            EXPECT_EQ(t.y, Pixel(y)) << "loop " << loop;
        }
    }
}

// A jump takes the strength the record gives, whatever it is: v = -strength x 256, then gravity
// x 32 a loop; the speed is |v| / 256 held to 250, and the object rises (or falls) speed / 8
// pixels a loop. Strength 300 and gravity 250 jump from y 192 in loop 2 (fire), rise in loops 3
// to 11 and go down from loop 12, falling from loop 13; a strength held to 250 would fall from
// loop 11.
TEST(Platform, AJumpTakesTheStrengthOfItsRecord) {
    Stage stage{{PlatformMovement(40, 30, 30, 2, 250, 300)}, Floor(200), 112, 192, {HeroOnWall(CA::kStop)}};
    const auto trace = Play(stage, 14, Hold(kFire, 2, 2));
    ASSERT_EQ(trace.size(), 14u);
    EXPECT_EQ(trace[1].y, 192);
    int64_t v = -300 * 256;
    double y = 192;
    for (int loop = 3; loop <= 14; ++loop) {
        v += 250 * 32;
        const int64_t speed = std::min<int64_t>((v < 0 ? -v : v) / 256, 250);
        y += (v < 0 ? -1 : 1) * double(speed) / 8;
        const TracedObject& t = trace[size_t(loop - 1)];
        EXPECT_DOUBLE_EQ(t.exactY, y) << "loop " << loop;
        EXPECT_EQ(t.movingState, loop <= 12 ? MovingState::kJumping : MovingState::kFalling)
            << "loop " << loop;
    }
}

// Far out at the edge of the coordinates a platform object's own sums stay in range (the
// sanitizers watch): set 9 pixels short of the largest y, it is held at the farthest place a
// frame item may have (2^29); without gravity it stays there while it walks.
TEST(Platform, ExtremePositionsDoNotOverflow) {
    Stage stage{{PlatformMovement(40, 30, 30, 2, 0, 40)}, Floor(200), 112, 192, {HeroOnWall(CA::kStop)}};
    stage.globals = 1;
    stage.groups.push_back(When(Always().everyLoop()).action(AddToGlobal(0, "1")));
    stage.groups.push_back(
        When(CompareGlobal(0, kEqual, "2").everyLoop())
            .action(ObjectDoes(kActiveKind, kHero, CA::kSetY).param(Expr(std::to_string(INT32_MAX - 9)))));
    const auto trace = Play(stage, 8, Hold(kRight, 2));
    ASSERT_EQ(trace.size(), 8u);
    EXPECT_EQ(trace.back().y, 1 << 29);
    EXPECT_GT(trace.back().x, trace[2].x) << "it walks";
}

// ---- bouncing ball

// The random part of a bounce: r = FrameRandom(100); below the randomizer, the direction becomes
// (r / 4 - 12) masked, between -12 and +12 around direction 0, when the way is free. The frame's
// generator (seed = seed x 31415 + 1 modulo 65536, r = 100 x seed >> 16) draws once when the ball
// is made (its direction from a mask of one bit) and then at the bounce. With 8 directions
// (multiples of 4), the ball at direction 0 meets the right wall of the room: the table gives 16;
// the random directions 8, 12 (up), 20 and 24 (down) are free there, 28, 0 and 4 face the wall.
TEST(Ball, ARandomBounceDeviatesAroundDirectionZero) {
    auto draw = [](uint16_t& seed, uint32_t n) {
        seed = uint16_t(seed * 31415u + 1);
        return (n * seed) >> 16;
    };
    int tested = 0;
    for (uint16_t seed = 1; seed < 400 && tested < 6; seed += 37) {
        uint16_t s = seed;
        draw(s, 1);
        const int32_t r = int32_t(draw(s, 100));
        const int32_t random = ((r / 4) - 12) & 0x1C & 31;
        const bool free = random == 8 || random == 12 || random == 20 || random == 24;
        const int32_t expected = free ? random : 16;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", r " + std::to_string(r));
        Stage stage{{BallMovement(80, 100, 0, 0, 0, MovementCommon{.directionMask = 1})},
                    Room(),
                    200,
                    120,
                    {HeroOnWall(CA::kBounce)}};
        stage.seed = int16_t(seed);
        const auto trace = Play(stage, 12);
        int32_t after = -1;
        for (const TracedObject& t : trace)
            if (t.direction != 0) {
                after = t.direction;
                break;
            }
        EXPECT_EQ(after, expected);
        ++tested;
    }
    EXPECT_EQ(tested, 6);
}

} // namespace

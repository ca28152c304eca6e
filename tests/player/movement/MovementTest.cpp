// Movements played end to end: objects of a written application move through the frame loop in
// virtual time, stopped and bounced by the application's own collision events, driven by keys
// and pointer moves of an input script. Trajectories are compared with committed traces; physics is checked
// against its own closed forms.
#include "player/movement/Movement.h"
#include "extension-interface/MovementBlock.h"
#include "extension-interface/ObjectLayout.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "player/runtime/EventCodes.h"
#include "player/movement/MoveStep.h"
#include "player/runtime/AppData.h"
#include "player/runtime/Paths.h"
#include "tests/support/AnimationElements.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"
#include "tests/support/RenderApp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/player/movement/MovementStage.h"

#include <gtest/gtest.h>

using namespace zrtest::movement_stage; // with the application writer's names

namespace {

struct TraceCase {
    const char* name;
    Stage stage;
    int32_t loops;
    Controls controls;
};

std::vector<TraceCase> TraceCases() {
    constexpr uint32_t kEight = 0x11111111; // 0, 4, 8, ... 28
    MovementCommon right{.directionMask = 1u << 0};
    MovementCommon upRight{.directionMask = 1u << 4};
    return {
        {"eight-right-wall-stop",
         {{EightDirectionMovement(40, 20, 10, kEight)}, Room(), 160, 120, {HeroOnWall(CA::kStop)}},
         200,
         Hold(kRight, 1, 120)},
        {"eight-diagonal-then-release",
         {{EightDirectionMovement(60, 50, 5, kEight)}, Room(), 100, 150, {HeroOnWall(CA::kStop)}},
         200,
         Hold(kUp | kRight, 1, 30)},
        {"eight-bounce-backs-off",
         {{EightDirectionMovement(80, 100, 30, kEight)}, Room(), 160, 120, {HeroOnWall(CA::kBounce)}},
         200,
         Hold(kLeft, 1, 60)},
        {"ball-8-directions-in-room",
         {{BallMovement(60, 0, 0, 0, 0, upRight)}, Room(), 100, 100, {HeroOnWall(CA::kBounce)}},
         400,
         {}},
        {"ball-32-directions-random-secure",
         {{BallMovement(90, 40, 2, 100, 0, MovementCommon{.directionMask = 1u << 3})},
          Room(),
          150,
          90,
          {HeroOnWall(CA::kBounce)}},
         400,
         {}},
        {"ball-slowing-down",
         {{BallMovement(100, 0, 1, 50, 5, right)}, Room(), 60, 60, {HeroOnWall(CA::kBounce)}},
         300,
         {}},
        {"race-car-8-directions",
         {{RaceCarMovement(50, 20, 20, 50, 1, true)}, Room(), 160, 160, {HeroOnWall(CA::kBounce)}},
         300,
         [](int32_t loop) { return uint8_t(loop < 150 ? kUp | (loop % 40 < 20 ? kLeft : 0) : kDown); }},
        {"race-car-32-directions-reversing",
         {{RaceCarMovement(40, 30, 60, 80, 3, true)}, Room(), 160, 120, {HeroOnWall(CA::kStop)}},
         300,
         [](int32_t loop) {
             return uint8_t(loop < 60 ? kUp | kRight : loop < 80 ? 0 : loop < 200 ? kDown | kLeft : 0);
         }},
        {"path-loop",
         {{PathMovement({{20, 40, 0, 0, "a"}, {40, 0, 30, 10, "b"}, {10, -40, -30, 0, "c"}}, true, false,
                        false)},
          {},
          100,
          100,
          {}},
         300,
         {}},
        {"path-run-back",
         {{PathMovement({{30, 50, 0, 0, "a"}, {60, 0, 50, 0, "b"}}, false, false, true)}, {}, 100, 100, {}},
         300,
         {}},
        {"path-return-to-start",
         {{PathMovement({{100, 60, 20, 0, "a"}, {100, 0, 40, 0, ""}}, true, true, false)}, {}, 100, 100, {}},
         200,
         {}},
        {"platform-walk-jump-land",
         {{PlatformMovement(40, 30, 30, 2, 20, 40)}, Room(), 100, 180, {HeroOnWall(CA::kStop)}},
         300,
         [](int32_t loop) {
             return uint8_t((loop < 150 ? kRight : 0) | (loop == 40 || loop == 100 ? kFire : 0));
         }},
        {"platform-jump-control-up-and-side",
         {{PlatformMovement(30, 60, 60, 1, 30, 50)}, Room(), 100, 180, {HeroOnWall(CA::kStop)}},
         200,
         [](int32_t loop) { return uint8_t(loop < 60 ? kLeft | (loop == 20 ? kUp : 0) : 0); }},
        {"platform-falls-from-the-start",
         {{PlatformMovement(30, 60, 60, 2, 60, 50)}, Room(), 100, 60, {HeroOnWall(CA::kStop)}},
         150,
         {}},
    };
}

// Each movement over a few hundred loops against its committed trace; played twice, the same.
TEST(Movement, TrajectoriesFollowTheirCommittedTraces) {
    for (const TraceCase& c : TraceCases()) {
        SCOPED_TRACE(c.name);
        const std::string first = TraceText(Play(c.stage, c.loops, c.controls));
        ASSERT_EQ(std::count(first.begin(), first.end(), '\n'), c.loops) << "the hero lived every loop";
        EXPECT_EQ(CompareTrace(first, kExpected, std::string("movement-") + c.name), "");
        EXPECT_EQ(TraceText(Play(c.stage, c.loops, c.controls)), first)
            << "a second run gives the same trace";
    }
}

// A jump: the vertical speed x256 starts at -strength x 256 and gains gravity x 32 a loop; each
// loop moves (|v| / 256) / 8 pixels up, so the peak and its time follow from the two settings.
TEST(Movement, PlatformJumpPeaksWhereGravityAndStrengthPutIt) {
    struct Jump {
        uint16_t gravity, strength;
    };
    for (const Jump j : {Jump{20, 40}, Jump{10, 40}, Jump{40, 100}, Jump{7, 25}, Jump{25, 60}}) {
        SCOPED_TRACE(std::to_string(j.gravity) + "/" + std::to_string(j.strength));
        Stage stage{{PlatformMovement(30, 30, 30, 2, j.gravity, j.strength)},
                    Floor(200),
                    100,
                    192,
                    {HeroOnWall(CA::kStop)}};
        constexpr int32_t kJumpLoop = 10;
        const auto trace = Play(stage, 200, Hold(kFire, kJumpLoop, kJumpLoop));
        ASSERT_EQ(trace.size(), 200u);
        const double ground = trace[kJumpLoop - 2].exactY;
        // The closed form of the integration: fixed-point eighths of a pixel per loop.
        int64_t rise8 = 0;
        int32_t loopsUp = 0;
        for (int64_t v = int64_t(j.strength) * 256 - int64_t(j.gravity) * 32; v >= 256;
             v -= int64_t(j.gravity) * 32)
            rise8 += v / 256, ++loopsUp;
        double peak = ground;
        int32_t peakLoop = 0;
        for (size_t i = size_t(kJumpLoop); i < trace.size(); ++i)
            if (trace[i].exactY < peak) peak = trace[i].exactY, peakLoop = int32_t(i) + 1 - kJumpLoop;
        EXPECT_EQ(ground - peak, double(rise8) / 8); // eighths of a pixel are exact in fixed point
        EXPECT_EQ(peakLoop, loopsUp);
        // And close to the parabola of a body thrown at strength/8 pixels a loop under gravity/64.
        const double continuous = double(j.strength) * j.strength / (2.0 * j.gravity);
        EXPECT_NEAR(ground - peak, continuous, continuous * 0.1 + 8);
        EXPECT_EQ(trace.back().y, trace[kJumpLoop - 2].y) << "it lands where it started";
    }
}

// Down on the ground crouches at once when the object has a crouching animation, and releasing
// it stands up for as long as the standing-up animation plays; without them down does nothing.
TEST(Movement, PlatformCrouchesAndStandsUpWithItsAnimations) {
    Direction still, once;
    still.images = {0};
    once.repeat = 1, once.images = {0, 0, 0, 0, 0};
    AnimationSet animations;
    animations[0] = {{0, still}};
    animations[1] = {{0, still}};
    animations[10] = {{0, still}};
    animations[11] = {{0, once}};
    constexpr int32_t kDownFrom = 31, kDownTo = 50;
    const Controls controls = [](int32_t loop) {
        return uint8_t(loop < kDownFrom ? kRight : loop <= kDownTo ? kDown : 0);
    };
    Stage stage{{PlatformMovement(40, 20, 5, 2, 20, 40)}, Floor(200), 100, 192, {HeroOnWall(CA::kStop)}};
    const auto plain = Play(stage, 80, controls);
    stage.heroAnimations = AnimationHeader(animations);
    const auto crouching = Play(stage, 80, controls);
    ASSERT_EQ(plain.size(), 80u);
    ASSERT_EQ(crouching.size(), 80u);
    auto at = [](const std::vector<TracedObject>& t, int32_t loop) { return t[size_t(loop - 1)]; };

    EXPECT_GT(at(plain, kDownTo).x, at(plain, kDownFrom).x) << "without a crouching animation it slides on";
    for (const auto& t : plain) EXPECT_NE(t.movingState, MovingState::kCrouching);
    EXPECT_GT(at(crouching, kDownFrom - 1).x, 100) << "it walked";
    for (int32_t loop = kDownFrom + 1; loop <= kDownTo; ++loop) {
        SCOPED_TRACE(loop);
        EXPECT_EQ(at(crouching, loop).x, at(crouching, kDownFrom).x) << "crouching stops it at once";
        EXPECT_EQ(at(crouching, loop).movingState, MovingState::kCrouching);
    }
    // Standing up lasts the animation's five frames, then it is on the ground again.
    int32_t standing = 0, back = 0;
    for (int32_t loop = kDownTo + 1; loop <= 80 && !back; ++loop)
        if (at(crouching, loop).movingState == MovingState::kStandingUp)
            ++standing;
        else if (standing)
            back = loop;
    EXPECT_GE(standing, 4);
    EXPECT_LE(standing, 6);
    EXPECT_EQ(at(crouching, back).movingState, MovingState::kMoving);
    EXPECT_EQ(at(crouching, 80).y, at(crouching, kDownFrom).y) << "it stayed on the floor";
}

// The mouse movement follows the pointer's motion from the centre, loop by loop, kept inside
// limits around where it started; the motion sets its speed and direction.
TEST(Movement, MouseMovementFollowsThePointerInsideItsLimits) {
    constexpr int32_t kX = 150, kY = 100, kLoops = 90;
    const int32_t left = kX - 40, right = kX + 30, top = kY - 20, bottom = kY + 50;
    Stage stage{{MouseMovement(-40, 30, -20, 50)}, {}, kX, kY, {}};
    struct Move {
        int32_t from, to, dx, dy;
    };
    // Right into the right limit, up-left, down into the bottom, left into the left limit, then
    // a diagonal along the bottom.
    const std::vector<Move> moves = {
        {5, 12, 4, 0}, {15, 20, -3, -2}, {25, 40, 0, 5}, {45, 60, -6, 0}, {61, 65, 9, 9}};
    const Pointer pointer = [&](int32_t loop) -> std::optional<std::pair<int32_t, int32_t>> {
        for (const Move& m : moves)
            if (loop >= m.from && loop <= m.to) return std::pair{m.dx, m.dy};
        return std::nullopt;
    };
    const auto trace = Play(stage, kLoops, {}, pointer);
    ASSERT_EQ(trace.size(), size_t(kLoops));
    int32_t x = kX, y = kY;
    for (int32_t loop = 1; loop <= kLoops; ++loop) {
        SCOPED_TRACE(loop);
        const auto d = pointer(loop).value_or(std::pair{0, 0});
        const int32_t nx = std::clamp(x + d.first, left, right), ny = std::clamp(y + d.second, top, bottom);
        const TracedObject& t = trace[size_t(loop - 1)];
        ASSERT_EQ(t.x, nx);
        ASSERT_EQ(t.y, ny);
        if (nx != x || ny != y) {
            EXPECT_EQ(t.speed, std::min((std::abs(nx - x) + std::abs(ny - y)) * 4, 250));
            EXPECT_EQ(t.direction, MovementDirectionFromVector(nx - x, ny - y));
        }
        x = nx, y = ny;
    }
    EXPECT_EQ(trace[11].x, right) << "the right limit holds";
    EXPECT_EQ(trace[63].direction, 0) << "along the bottom the motion is the part the limit leaves";
    EXPECT_EQ(trace.back().speed, 0) << "the speed falls to 0 once the pointer rests";
}

// A frame whose player moves with the mouse puts the cursor on the centre of its frame window on
// the screen, and keeps it there: the window stands where the main window was centred.
TEST(Movement, TheMouseCentreIsTheFrameWindowsCentreOnTheScreen) {
    PlayedApp played(Write(Stage{{MouseMovement(-40, 30, -20, 50)}, {}, 150, 100, {}}));
    ASSERT_TRUE(played.started());
    for (int32_t loops : {1, 5}) {
        ASSERT_TRUE(played.playLoops(loops));
        PlRect frame;
        ASSERT_TRUE(PlGetWindowRect(played.state()->frameWindow, &frame));
        ASSERT_EQ(frame.Width(), 320);
        ASSERT_GT(frame.left, 0) << "the window stands inside the screen";
        PlPoint cursor;
        ASSERT_TRUE(PlGetCursorPos(&cursor));
        EXPECT_EQ(cursor.x, (frame.left + frame.right) / 2) << loops;
        EXPECT_EQ(cursor.y, (frame.top + frame.bottom) / 2) << loops;
    }
    played.finish();
}

// A ball that meets a wall on its right leaves at the mirrored angle: corners 2 and 4 blocked.
TEST(Movement, BallLeavesAWallAtTheMirroredAngle) {
    struct Case {
        int32_t direction, mirrored, startY;
    };
    for (const Case c : {Case{0, 16, 120}, Case{4, 12, 170}, Case{28, 20, 80}}) {
        SCOPED_TRACE(c.direction);
        Stage stage{{BallMovement(80, 0, 2, 0, 0, MovementCommon{.directionMask = 1u << c.direction})},
                    {{288, 64}, {288, 96}, {288, 128}, {288, 160}},
                    200,
                    c.startY,
                    {HeroOnWall(CA::kBounce)}};
        const auto trace = Play(stage, 40);
        ASSERT_FALSE(trace.empty());
        int32_t after = -1;
        for (const TracedObject& t : trace)
            if (t.direction != c.direction) {
                after = t.direction;
                break;
            }
        EXPECT_EQ(after, c.mirrored);
    }
}

// A path whose every segment has length 0, looping: a loop's budget is never used up, yet the
// loop ends.
TEST(Movement, ZeroLengthLoopingPathCannotHang) {
    Stage stage{
        {PathMovement({{50, 0, 0, 0, "here"}, {50, 0, 0, 0, ""}}, true, false, false)}, {}, 100, 100, {}};
    const auto trace = Play(stage, 5);
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace.back().x, 100);
}

// Records that cannot be played are the static movement; the object stays where it was made.
TEST(Movement, BadStoredMovementsPlayAsStatic) {
    MovementSpec shortBall = BallMovement(50, 0, 0, 0, 0, MovementCommon{.directionMask = 1});
    shortBall.data.vector().resize(6);
    MovementSpec badPath = PathMovement({{50, 40, 0, 0, "a"}}, true, false, false);
    badPath.data.vector()[8 + 10 + 1] = 0; // the node's size: an endless walk
    MovementSpec noNodes = PathMovement({}, true, false, false);
    const std::vector<std::pair<const char*, MovementSpec>> cases = {
        {"type 7 has no movement", StaticMovement(7, MovementCommon{.directionMask = 1})},
        {"type 13 is never stored", StaticMovement(13, MovementCommon{.directionMask = 1})},
        {"type 200", StaticMovement(200, MovementCommon{.directionMask = 1})},
        {"a ball record cut short", shortBall},
        {"a path node of size 0", badPath},
        {"a path without nodes", noNodes},
    };
    for (const auto& [what, movement] : cases) {
        SCOPED_TRACE(what);
        const auto trace = Play(Stage{{movement}, {}, 100, 100, {}}, 20);
        ASSERT_EQ(trace.size(), 20u);
        EXPECT_EQ(trace.back().x, 100);
        EXPECT_EQ(trace.back().y, 100);
        EXPECT_EQ(trace.back().speed, 0);
    }
}

// Events run inside a step may switch the movement: the routine that was running must not touch
// the new movement's data (the sanitizers watch), and the new movement plays from the next loop.
TEST(Movement, SwitchingTheMovementInsideAStepIsSafe) {
    Stage stage{{BallMovement(80, 0, 0, 0, 0, MovementCommon{.directionMask = 1}),
                 PathMovement({{20, 0, -60, 0, "up"}}, true, false, false)},
                Room(),
                200,
                120,
                {When(ObjectIs(kActiveKind, kHero, CC::kOverlapsBackdrop))
                     .action(ObjectDoes(kActiveKind, kHero, kNextMovementAction)),
                 When(ObjectIs(kActiveKind, kHero, CC::kPathNodeReached))
                     .action(ObjectDoes(kActiveKind, kHero, kPreviousMovementAction))}};
    const auto trace = Play(stage, 60);
    ASSERT_GE(trace.size(), 30u);
    bool wentUp = false;
    for (size_t i = 1; i < trace.size(); ++i) wentUp |= trace[i].y < trace[i - 1].y;
    EXPECT_TRUE(wentUp) << "the path took over after the wall";
}

// Type 14 plays through the test plug-in (tests/support/movementplugin), found by its listed
// name in any case; the common actions reach its instance.
TEST(Movement, PluginMovementsPlayThroughTheirPlugin) {
    const Bytes step = Bytes().i16(3).i16(0);
    struct Case {
        int16_t action;
        bool backAgain;
    };
    for (const Case c : {Case{CA::kStop, false}, Case{CA::kBounce, true}}) {
        SCOPED_TRACE(c.action);
        Stage stage{{PluginMovement("testmovement", 1, step)}, Room(), 160, 120, {HeroOnWall(c.action)}};
        stage.movementPlugins = {"", "TestMovement"};
        const auto trace = Play(stage, 60);
        ASSERT_EQ(trace.size(), 60u);
        EXPECT_EQ(trace[0].x, 163);
        EXPECT_EQ(trace[1].x, 166);
        EXPECT_EQ(trace[1].direction, 0);
        int32_t furthest = 0;
        for (const TracedObject& t : trace) furthest = std::max(furthest, t.x);
        EXPECT_LT(furthest, 288 + 8) << "the wall's event reached the instance";
        EXPECT_GT(furthest, 288 - 8 - 3);
        if (c.backAgain) {
            EXPECT_LT(trace.back().x, furthest - 20);
        } else {
            EXPECT_EQ(trace.back().x, furthest);
            EXPECT_EQ(trace.back().speed, 0);
        }
    }
}

// An event run by the instance's own move switches the movement or destroys the object: the
// instance is released once its move has returned (a use after free under the sanitizers
// otherwise), and the object plays on without it.
TEST(Movement, PluginInstancesFreedByTheirOwnMoveLiveUntilItReturns) {
    const Bytes step = Bytes().i16(3).i16(0);
    for (const int16_t action : {CA::kNextMovement, CA::kDestroy}) {
        SCOPED_TRACE(action);
        Stage stage{{PluginMovement("testmovement", 1, step), StaticMovement()},
                    Room(),
                    160,
                    120,
                    {HeroOnWall(action)}};
        stage.movementPlugins = {"", "TestMovement"};
        const auto trace = Play(stage, 60);
        ASSERT_FALSE(trace.empty());
        int32_t furthest = 0;
        for (const TracedObject& t : trace) furthest = std::max(furthest, t.x);
        EXPECT_LT(furthest, 288 + 8) << "the wall's event reached the instance";
        if (action == CA::kNextMovement) {
            ASSERT_EQ(trace.size(), 60u);
            EXPECT_EQ(trace.back().x, furthest) << "the static movement moved";
        } else {
            EXPECT_LT(trace.size(), 60u) << "the hero outlived its destruction";
        }
    }
}

// What an instance leaves in the object is held to each value's range, on either side:
// directions wrap, speeds stay within 0..250.
TEST(Movement, PluginMovementValuesAreHeldToTheirRanges) {
    struct Case {
        const char* what;
        uint32_t identifier;
        int32_t direction, speed; // it leaves 1000 and -40, or -3 and 400
    };
    const Case cases[] = {
        {"below the ranges", 2, 1000 & 31, 0},
        {"above the ranges", 5, 29, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage{{PluginMovement("TestMovement", c.identifier, {})}, {}, 100, 100, {}};
        stage.movementPlugins = {"TestMovement"};
        PlayedApp played(Write(stage));
        ASSERT_TRUE(played.started()) << played.loadError();
        ASSERT_TRUE(played.playLoops(3));
        const MotionPart* m = MotionPartOf(Hero(played.state()));
        EXPECT_EQ(m->direction, c.direction);
        EXPECT_EQ(m->speed, c.speed);
        played.finish();
    }
}

// A place a plug-in leaves is held within the farthest place a frame item may have: the display's
// and the collision pass's sums of a place and a size stay inside 32 bits. So far out, the hero
// leaves the play area and goes, as any object placed there.
TEST(Movement, APlaceAPluginLeavesIsHeldWithinTheFarthest) {
    Stage stage{{PluginMovement("TestMovement", 6, {})}, {}, 100, 100, {}};
    stage.movementPlugins = {"TestMovement"};
    PlayedApp played(Write(stage));
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(3));
    EXPECT_EQ(Hero(played.state()), nullptr);
    played.finish();
}

// A saved position keeps a plug-in movement's own state: the hero bounced off the right wall
// before the save, and the loaded one goes on to the left (a fresh instance would go right).
// Its state is counted in the file, and a count the file cannot hold refuses the load before
// the frame is touched; an instance that cannot save stops the save.
TEST(Movement, PluginMovementStateTravelsInSavedPositions) {
    constexpr int32_t kSaveLoop = 60, kAfter = 100;
    constexpr const char* kFile = "mover.zrp";
    auto stage = [](uint32_t identifier, int16_t action, int32_t loop) {
        Stage s{{PluginMovement("TestMovement", identifier, Bytes().i16(3).i16(0))}, Room(), 160, 120, {}};
        s.movementPlugins = {"TestMovement"};
        s.globals = 1;
        s.groups = {When(Always().everyLoop()).action(AddToGlobal(0, "1")), HeroOnWall(CA::kBounce),
                    PositionActionAt(action, loop, kFile)};
        return s;
    };
    auto where = [](PlayedApp& played) {
        ObjectHeader* o = Hero(played.state());
        return o ? std::to_string(o->x) + "," + std::to_string(o->y) + " d" +
                       std::to_string(MotionPartOf(o)->direction)
                 : std::string("gone");
    };
    auto readFile = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };

    std::vector<std::string> saved;
    std::vector<uint8_t> file;
    {
        PlayedApp played(Write(stage(1, kSavePositionAction, kSaveLoop)));
        ASSERT_TRUE(played.started()) << played.loadError();
        for (int32_t loop = kSaveLoop; loop < kSaveLoop + kAfter; ++loop) {
            ASSERT_TRUE(played.playLoops(loop));
            saved.push_back(where(played));
        }
        file = readFile(played.session.scratch.nativeFile(kFile));
        played.finish();
    }
    ASSERT_FALSE(file.empty()) << "the save action wrote no file";
    ASSERT_EQ(saved[0].substr(saved[0].find(' ')), " d16") << "it bounced before the save: " << saved[0];
    const uint8_t tag[] = {'M', 'V', 'T', '1'};
    const auto tagAt =
        size_t(std::search(file.begin(), file.end(), std::begin(tag), std::end(tag)) - file.begin());
    ASSERT_LT(tagAt + 20, file.size()) << "the instance's state is in the file";
    uint32_t count = 0;
    std::memcpy(&count, &file[tagAt - 4], 4);
    EXPECT_EQ(count, 20u) << "its byte count goes before it";

    struct Load {
        std::vector<std::string> frames;
        std::string messages;
    };
    auto load = [&](const std::vector<uint8_t>& bytes) {
        Load out;
        PlayedApp played(Write(stage(1, kLoadPositionAction, 1)));
        std::ofstream(played.session.scratch.nativeFile(kFile), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        testing::internal::CaptureStderr();
        // The load runs in the first loop; a loaded frame's loops count on from the saved one's.
        if (played.playLoops(1)) {
            const int32_t first = played.state()->loopCount;
            out.frames.push_back(where(played));
            for (int32_t k = 1; k < kAfter && played.playLoops(first + k); ++k)
                out.frames.push_back(where(played));
        }
        out.messages = testing::internal::GetCapturedStderr();
        played.finish();
        return out;
    };
    const Load loaded = load(file);
    EXPECT_EQ(loaded.frames, saved) << loaded.messages;

    const char* kRead = "An error has occured while reading the file.";
    auto withCount = [&](uint32_t value) {
        std::vector<uint8_t> bytes = file;
        std::memcpy(&bytes[tagAt - 4], &value, 4);
        return bytes;
    };
    const std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(tagAt + 8));
    const std::vector<std::string> fresh = load({}).frames; // no file: the frame as it starts
    ASSERT_EQ(fresh.size(), size_t(kAfter));
    const uint32_t leftAfterCount = uint32_t(file.size() - tagAt);
    for (const auto& [what, bytes] :
         {std::pair{"a count at the 32-bit limit", withCount(0xFFFFFFF0)},
          std::pair{"a count one past what is left of the file", withCount(leftAfterCount + 1)},
          std::pair{"a count one more than the state", withCount(21)},
          std::pair{"a count one less than the state", withCount(19)},
          std::pair{"the state cut short", cut}}) {
        SCOPED_TRACE(what);
        const Load refused = load(bytes);
        EXPECT_NE(refused.messages.find(kRead), std::string::npos) << refused.messages;
        EXPECT_EQ(refused.frames, fresh) << "the frame was not touched";
    }

    PlayedApp unruly(Write(stage(2, kSavePositionAction, 3)));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(unruly.playLoops(4));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("An error has occured while writing the file."), std::string::npos) << messages;
    EXPECT_TRUE(readFile(unruly.session.scratch.nativeFile(kFile)).empty()) << "no file is left";
    unruly.finish();
}

// Speeds and accelerations set out of range by actions read back, through the speed,
// acceleration and deceleration expressions, as each movement holds them: speeds within the
// movement's maximum (0..250 where it has none), accelerations within 0..250, and a plug-in's
// values through its instance's getters, held to the same ranges.
TEST(Movement, SpeedsAndAccelerationsReadBackWithinTheirRanges) {
    struct Set {
        int16_t action;
        int32_t value;
    };
    struct Case {
        const char* what;
        MovementSpec movement;
        std::vector<Set> sets;
        int32_t speed, acceleration, deceleration;
    };
    const MovementCommon right{.directionMask = 1};
    const Case cases[] = {
        {"eight directions, within its maximum",
         EightDirectionMovement(40, 20, 10, 0x11111111),
         {{CA::kSetSpeed, 300}, {CA::kSetAcceleration, 300}, {CA::kSetDeceleration, -5}},
         40,
         250,
         0},
        {"eight directions, a maximum set past 250",
         EightDirectionMovement(40, 20, 10, 0x11111111),
         {{CA::kSetMaximumSpeed, 300},
          {CA::kSetSpeed, 300},
          {CA::kSetAcceleration, -5},
          {CA::kSetDeceleration, 300}},
         250,
         0,
         250},
        {"eight directions, a negative speed",
         EightDirectionMovement(40, 20, 10, 0x11111111),
         {{CA::kSetSpeed, -5}},
         0,
         20,
         10},
        {"bouncing ball",
         BallMovement(60, 0, 0, 0, 0, right),
         {{CA::kSetSpeed, 300}, {CA::kSetDeceleration, 251}},
         250,
         0,
         250},
        {"bouncing ball, a negative speed",
         BallMovement(60, 0, 0, 0, 0, right),
         {{CA::kSetSpeed, -5}},
         0,
         0,
         0},
        {"path", PathMovement({{50, 40, 0, 0, "a"}}, true, false, false), {{CA::kSetSpeed, 300}}, 250, 0, 0},
        {"platform, its maximum set past 250",
         PlatformMovement(40, 30, 30, 2, 20, 40),
         {{CA::kSetMaximumSpeed, 1000}, {CA::kSetSpeed, 300}, {CA::kSetAcceleration, 1000}},
         250,
         250,
         30},
        {"race car, accelerations",
         RaceCarMovement(50, 20, 20, 50, 1, true),
         {{CA::kSetAcceleration, -5}, {CA::kSetDeceleration, 300}},
         0,
         0,
         250},
        // The test plug-in keeps what it is given and answers it.
        {"plug-in",
         PluginMovement("TestMovement", 1, Bytes().i16(3).i16(0)),
         {{CA::kSetSpeed, 300}, {CA::kSetAcceleration, 300}},
         250,
         250,
         0},
        {"plug-in, a negative acceleration",
         PluginMovement("TestMovement", 1, Bytes().i16(3).i16(0)),
         {{CA::kSetSpeed, -5}, {CA::kSetAcceleration, -5}},
         0,
         0,
         0},
        // These answer 9999 and -7, or -9999 and 900, whatever they were given.
        {"plug-in answering past the ranges",
         PluginMovement("TestMovement", 2, {}),
         {{CA::kSetAcceleration, 10}},
         250,
         0,
         0},
        {"plug-in answering below the ranges",
         PluginMovement("TestMovement", 5, {}),
         {{CA::kSetAcceleration, 10}},
         0,
         250,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Group set = When(CompareGlobal(0, kEqual, "3").everyLoop());
        for (const Set& v : c.sets)
            set.action(ObjectDoes(kActiveKind, kHero, v.action).param(Expr(std::to_string(v.value))));
        set.action(SetGlobal(1, ObjectExpr(kActiveKind, CE::kSpeed, kHero)))
            .action(SetGlobal(2, ObjectExpr(kActiveKind, CE::kAcceleration, kHero)))
            .action(SetGlobal(3, ObjectExpr(kActiveKind, CE::kDeceleration, kHero)));
        Stage stage{
            {c.movement}, {}, 160, 120, {When(Always().everyLoop()).action(AddToGlobal(0, "1")), set}};
        stage.movementPlugins = {"TestMovement"};
        stage.globals = 4;
        PlayedApp played(Write(stage));
        ASSERT_TRUE(played.started()) << played.loadError();
        ASSERT_TRUE(played.playLoops(3));
        auto global = [&](int32_t i) { return GetGlobalValue(played.app(), i).integer; };
        EXPECT_EQ(global(0), 3) << "the values were read in the third loop";
        EXPECT_EQ(global(1), c.speed);
        EXPECT_EQ(global(2), c.acceleration);
        EXPECT_EQ(global(3), c.deceleration);
        played.finish();
    }
}

// A type-14 movement without a plug-in object or an instance plays as the static movement.
TEST(Movement, PluginMovementsWithoutAnInstancePlayAsStatic) {
    const Bytes step = Bytes().i16(3).i16(0);
    const std::vector<std::pair<const char*, MovementSpec>> cases = {
        {"a plug-in that is not listed", PluginMovement("othermovement", 1, step)},
        {"no such movement in the plug-in", PluginMovement("TestMovement", 3, step)},
        {"a plug-in object of another table", PluginMovement("TestMovement", 4, step)},
    };
    for (const auto& [what, movement] : cases) {
        SCOPED_TRACE(what);
        Stage stage{{movement}, {}, 100, 100, {}};
        stage.movementPlugins = {"TestMovement"};
        const auto trace = Play(stage, 10);
        ASSERT_EQ(trace.size(), 10u);
        EXPECT_EQ(trace.back().x, 100);
        EXPECT_EQ(trace.back().speed, 0);
    }
}

// A listed plug-in that cannot be found keeps the application from opening; names are bare
// names of the player's plug-in folder, never paths.
TEST(Movement, ListedMovementPluginsMustBeFound) {
    // The plug-in's own folder, as the player names it: a path there would load it.
    const std::string here = FolderOf(PlProgramPath());
    for (const std::string& name :
         {std::string("nosuchmovement"), here + "TestMovement", here + "..\\bin\\TestMovement",
          std::string("..\\bin\\TestMovement"), std::string("c:TestMovement")}) {
        SCOPED_TRACE(name);
        Stage stage{{StaticMovement()}, {}, 100, 100, {}};
        stage.movementPlugins = {name};
        PlayedApp played(Write(stage));
        EXPECT_FALSE(played.started());
        EXPECT_EQ(played.loadError(), -1);
    }
}

TEST(Movement, TablesHoldTheirStoredValues) {
    // Value 81 steps further than 82.
    const std::vector<std::pair<int32_t, int32_t>> steps = {
        {0, 2}, {9, 24}, {80, 4096}, {81, 6544}, {82, 4914}, {100, 25600}, {101, 101 * 256}, {250, 64000}};
    for (auto [value, step] : steps) EXPECT_EQ(SpeedToStep(value), step) << value;
    for (int d = 0; d < 32; ++d) {
        EXPECT_EQ(kCos32[d], int32_t(256 * std::cos(d * M_PI / 16))) << d;
        EXPECT_EQ(kSin32[d], int32_t(-256 * std::sin(d * M_PI / 16))) << d;
    }
    struct V {
        int32_t dx, dy, direction;
    };
    for (const V v : {V{10, 0, 0}, V{1, 0, 0}, V{-3, 0, 16}, V{0, -5, 8}, V{0, 5, 24}, V{5, 5, 28},
                      V{5, -5, 4}, V{-5, -5, 12}, V{-5, 5, 20}})
        EXPECT_EQ(MovementDirectionFromVector(v.dx, v.dy), v.direction) << v.dx << "," << v.dy;
}

} // namespace

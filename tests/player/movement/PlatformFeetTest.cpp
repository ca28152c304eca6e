// A platform object's feet and steps are measured on its image as drawn, ladders pasted or added
// while the frame runs are climbed and fallen from once they go, and an object moving under its
// feet carries it. Keys reach the frame through the platform's input, as a player's do.
#include "extension-interface/ObjectLayout.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "player/movement/MoveStep.h"
#include "player/movement/Movement.h"
#include "player/runtime/EventCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "tests/support/ActiveElements.h"
#include "tests/support/AnimationElements.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace AA = ActiveActions;
namespace CA = CommonActions;
namespace CC = CommonConditions;

namespace {

constexpr uint16_t kHero = 1, kLadder = 2, kFloor = 3, kStep = 4, kBelt = 5, kSlab = 6;
constexpr int16_t kStoryboard = ObjectKind::kStoryboard;
constexpr int16_t kRemoveAtPoint = 24, kClearLayer = 25;
constexpr int32_t kFloorTop = 200;
// Images: 1 a 16 x 16 square with its hot spot in the middle; 2 a 16 x 48 bar with its hot spot
// 8 pixels below its top; 3 a 32 x 100 ladder; 4 the floor; 5 a step 9 pixels high; 6 a 48 x 8
// belt.
constexpr uint16_t kSquare = 1, kBar = 2;

std::string Rows(int width, int height, char c) {
    std::string rows;
    for (int y = 0; y < height; ++y) rows += std::string(size_t(width), c) + "\n";
    return rows;
}

Group EveryLoop(Element condition) {
    return Group().condition(std::move(condition.everyLoop()));
}
// Global 0 counts the loops; the group runs in loop n.
Group AtLoop(int n) {
    return EveryLoop(CompareGlobal(0, kEqual, std::to_string(n)));
}
Element HeroDoes(int16_t code) {
    return ObjectDoes(kActiveKind, kHero, code);
}

struct Stage {
    uint16_t heroImage = kSquare;
    int32_t heroX = 160, heroY = 192;
    bool step = false;     // a step on the floor from x 200 to the frame's right side
    bool sidesStop = true; // the hero stops at the frame's sides
    bool belt = false;     // a belt object over the floor's top under the hero, x 136 to 184
    bool slab = false;     // an obstacle backdrop added in loop 1 at x 136 to 184, y 150 to 158
    std::vector<Group> groups;
    std::optional<Bytes> animations; // the hero's animation block, in place of its one image
};

// A 320 x 240 frame with an obstacle floor at y 200 and a ladder object at (144, 100) that only
// shows where it is pasted; the hero stops on what it meets, the frame's sides included unless
// the stage says not.
AppSpec Write(const Stage& stage) {
    AppSpec spec;
    spec.header.windowWidth = 320, spec.header.windowHeight = 240;
    spec.header.controlKeys[0] = {kPlKeyUp, kPlKeyDown, kPlKeyLeft, kPlKeyRight, kPlKeySpace, 0, 0, 0};
    AddBankChunks(spec, kBankImages,
                  {std::nullopt, ImageItem(Picture(Rows(16, 16, 'a'), 8, 8)),
                   ImageItem(Picture(Rows(16, 48, 'a'), 8, 8)), ImageItem(Picture(Rows(32, 100, 'b'))),
                   ImageItem(Picture(Rows(320, 8, 'd'))), ImageItem(Picture(Rows(120, 9, 'd'))),
                   ImageItem(Picture(Rows(48, 8, 'e')))});
    spec.definitions = {
        DefinitionSpec{
            .number = kHero,
            .kind = kActiveKind,
            .name = "Hero",
            .properties =
                stage.animations
                    ? MovingAnimatedBody(*stage.animations, {PlatformMovement(40, 30, 30, 2, 20, 40)})
                    : MovingActiveBody(stage.heroImage, {PlatformMovement(40, 30, 30, 2, 20, 40)})},
        DefinitionSpec{.number = kLadder, .kind = kActiveKind, .name = "Ladder", .properties = ActiveBody(3)},
        DefinitionSpec{
            .number = kFloor, .kind = 1, .name = "Floor", .properties = ImageBackdropBody(4, 320, 8, 1)},
        DefinitionSpec{
            .number = kStep, .kind = 1, .name = "Step", .properties = ImageBackdropBody(5, 120, 9, 1)},
    };
    FrameSpec frame;
    frame.items = {{1, kFloor, 0, kFloorTop, 0, 0},
                   {2, kHero, stage.heroX, stage.heroY, 0, 0},
                   {3, kLadder, 144, 100, 0, 0}};
    if (stage.step) frame.items.push_back({4, kStep, 200, kFloorTop - 9, 0, 0});
    if (stage.belt) {
        spec.definitions.push_back(DefinitionSpec{
            .number = kBelt, .kind = kActiveKind, .name = "Belt", .properties = ActiveBody(6)});
        frame.items.push_back({5, kBelt, 136, kFloorTop, 0, 0});
    }
    EventProgramWriter writer;
    writer.group(EveryLoop(Always()).action(AddToGlobal(0, "1")));
    if (stage.slab) {
        // Made by an object of the belt's image that moves away once it is made.
        spec.definitions.push_back(DefinitionSpec{
            .number = kSlab, .kind = kActiveKind, .name = "Slab", .properties = ActiveBody(6)});
        frame.items.push_back({6, kSlab, 136, 150, 0, 0});
        writer.group(AtLoop(1).action(ObjectDoes(kActiveKind, kSlab, AA::kAddBackdrop).param(Short(1))));
        writer.group(
            AtLoop(2).action(ObjectDoes(kActiveKind, kSlab, CA::kSetPosition).param(FramePosition(0, 230))));
    }
    writer.group(
        Group().condition(ObjectIs(kActiveKind, kHero, CC::kOverlapsBackdrop)).action(HeroDoes(CA::kStop)));
    if (stage.sidesStop)
        writer.group(
            Group()
                .condition(
                    ObjectIs(kActiveKind, kHero, CC::kLeftPlayArea).param(Short(15, ParameterType::kShort14)))
                .action(HeroDoes(CA::kStop)));
    for (const Group& g : stage.groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0};
    return spec;
}

struct Seen {
    int32_t x, y, movingState;
};

// The hero after each loop, with keys held over ranges of loops (first and last loop held).
struct Hold {
    int key;
    int32_t from, to;
};
// The hero of the stage, null when it is not made.
ObjectHeader* Hero(FrameRunState* s) {
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* o = s->objectTable[n].object; o && o->creationId && o->definitionNumber == kHero) return o;
    return nullptr;
}

std::vector<Seen> Play(const Stage& stage, int32_t loops, const std::vector<Hold>& keys) {
    PlayedApp played(Write(stage));
    EXPECT_TRUE(played.started()) << played.loadError();
    std::vector<Seen> seen;
    std::map<int, bool> down;
    for (int32_t loop = 1; loop <= loops && played.started(); ++loop) {
        for (const Hold& h : keys) {
            const bool held = loop >= h.from && loop <= h.to;
            if (down[h.key] != held) PlSimulateKey(h.key, held), down[h.key] = held;
        }
        if (!played.playLoops(loop)) break;
        if (ObjectHeader* o = Hero(played.state())) seen.push_back({o->x, o->y, MotionPartOf(o)->movingState});
    }
    for (auto& [key, held] : down)
        if (held) PlSimulateKey(key, false);
    played.finish();
    return seen;
}

// A ladder pasted or added at run time is climbed with the up key. Once it is removed the hero
// hangs where it was (a climber leaves a ladder only by walking), and walking off drops it to the
// floor; on a ladder that stays, walking keeps it up.
TEST(PlatformFeet, ALadderMadeAtRunTimeIsClimbedAndFallenFromOnceRemoved) {
    const Element removeAtPoint = Action(kStoryboard, kRemoveAtPoint)
                                      .param(Expr("1"))
                                      .param(Expr("150"))
                                      .param(Expr("150"))
                                      .param(Expr("0"));
    const Element clearLayer = Action(kStoryboard, kClearLayer).param(Expr("1"));
    struct Case {
        const char* what;
        int16_t make;                 // paste, or add a backdrop
        std::vector<Element> removal; // at loop 70
    };
    const Case cases[] = {
        {"pasted, kept", AA::kPasteIntoBackground, {}},
        {"added as a backdrop, kept", AA::kAddBackdrop, {}},
        {"added, removed at a point", AA::kAddBackdrop, {removeAtPoint}},
        {"added, its layer cleared", AA::kAddBackdrop, {clearLayer}},
    };
    constexpr int32_t kStand = kFloorTop - 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        // The ladder object goes once it has left its ladder: only the edit holds the hero.
        stage.groups = {AtLoop(1).action(ObjectDoes(kActiveKind, kLadder, c.make).param(Short(3))),
                        AtLoop(2).action(
                            ObjectDoes(kActiveKind, kLadder, CA::kSetPosition).param(FramePosition(0, 230)))};
        if (!c.removal.empty()) stage.groups.push_back(AtLoop(70).action(c.removal[0]));
        const auto seen = Play(stage, 130, {{kPlKeyUp, 5, 60}, {kPlKeyRight, 80, 81}});
        ASSERT_EQ(seen.size(), 130u);
        auto at = [&](int32_t loop) { return seen[size_t(loop - 1)]; };
        EXPECT_EQ(at(4).y, kStand);
        EXPECT_EQ(at(30).movingState, MovingState::kClimbing);
        EXPECT_LT(at(30).y, at(20).y) << "it climbs";
        EXPECT_LT(at(20).y, at(10).y);
        EXPECT_EQ(at(60).y + 8, 100) << "its feet stop at the ladder's top";
        EXPECT_EQ(at(78).y, at(60).y) << "after the ladder went, it stays until it walks";
        if (c.removal.empty()) {
            EXPECT_EQ(at(130).y, at(60).y) << "walking on the ladder's top keeps it up";
        } else {
            EXPECT_EQ(at(130).y, kStand) << "walking off, it falls to the floor";
        }
    }
}

// Falling from above, a scaled, turned or newly animated hero lands with its image as drawn on the floor, and
// walks up the 9-pixel step only when the step is within 3/8 of the drawn height.
TEST(PlatformFeet, FeetAndStepsFollowTheImageAsDrawn) {
    struct Case {
        const char* what;
        uint16_t image;
        std::vector<Element> look; // in the first loop, while it falls
        int32_t drawnBelowHotSpot;
        bool climbsTheStep;
        int32_t lookAt = 1;
    };
    // Shown through the hero's animations: the square, until animation 12 (the bar) is forced.
    Direction square, bar;
    square.images = {kSquare}, bar.images = {kBar};
    AnimationSet animations;
    animations[0] = {{0, square}};
    animations[12] = {{0, bar}};
    const Case cases[] = {
        {"as stored: 16 high, steps of 6", kSquare, {}, 8, false},
        {"scaled twice: 32 high, steps of 12",
         kSquare,
         {HeroDoes(AA::kSetScale).param(Expr("2")).param(Expr("0"))},
         16,
         true},
        // Stored, the bar is 48 high (steps of 18) and 40 of it below its hot spot.
        {"a bar turned a quarter: 16 high, steps of 6",
         kBar,
         {HeroDoes(AA::kSetAngle).param(Expr("90")).param(Expr("0"))},
         8,
         false},
        {"the bar as stored", kBar, {}, 40, true},
        {"the bar from loop 20, its animation forced",
         0,
         {HeroDoes(CA::kForceAnimation).param(Expr("12"))},
         40,
         true,
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage{
            .heroImage = c.image, .heroX = 60, .heroY = 100, .step = true, .groups = {}, .animations = {}};
        if (!c.image) stage.animations = AnimationHeader(animations);
        Group first = AtLoop(c.lookAt);
        for (const Element& e : c.look) first.action(e);
        stage.groups = {first};
        // Right until the climbers are on the step; they slow down before its far end.
        const auto seen = Play(stage, 140, {{kPlKeyRight, 40, 85}});
        ASSERT_EQ(seen.size(), 140u);
        EXPECT_EQ(seen[38].y, kFloorTop - c.drawnBelowHotSpot) << "landed on the floor";
        EXPECT_EQ(seen[38].x, 60) << "straight down";
        int32_t furthest = 0;
        for (const Seen& s : seen) furthest = std::max(furthest, s.x);
        if (c.climbsTheStep) {
            EXPECT_GT(furthest, 232) << "it walked up the step";
            EXPECT_LT(furthest, 300) << "and stopped on it";
            EXPECT_EQ(seen.back().y, kFloorTop - 9 - c.drawnBelowHotSpot) << "it stands on the step";
        } else {
            EXPECT_LT(furthest, 200) << "the step stopped it";
            EXPECT_EQ(seen.back().y, kFloorTop - c.drawnBelowHotSpot);
        }
    }
}

// Walking left off the 9-pixel step, only the backdrops stopping it, the hero walks down it as
// drawn, never falling: its feet are set on the surface below them within its step height each
// loop, in two moves when its steps are lower than the step.
TEST(PlatformFeet, AStepDownIsWalkedWithinTheStepHeight) {
    struct Case {
        const char* what;
        std::vector<Element> look;
        int32_t drawnBelowHotSpot, stepHeight;
    };
    const Case cases[] = {
        {"as stored", {}, 8, 6},
        {"scaled twice", {HeroDoes(AA::kSetScale).param(Expr("2")).param(Expr("0"))}, 16, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage{.heroImage = kSquare,
                    .heroX = 240,
                    .heroY = 100,
                    .step = true,
                    .sidesStop = false,
                    .groups = {},
                    .animations = {}};
        Group first = AtLoop(1);
        for (const Element& e : c.look) first.action(e);
        stage.groups = {first};
        const auto seen = Play(stage, 100, {{kPlKeyLeft, 40, 75}});
        ASSERT_EQ(seen.size(), 100u);
        EXPECT_EQ(seen[38].y, kFloorTop - 9 - c.drawnBelowHotSpot) << "landed on the step";
        for (size_t i = 39; i < seen.size(); ++i) {
            const int32_t drop = seen[i].y - seen[i - 1].y;
            EXPECT_TRUE(seen[i].movingState != MovingState::kFalling && drop >= 0 && drop < c.stepHeight)
                << "loop " << i + 1 << ": y " << seen[i].y << ", state " << seen[i].movingState;
        }
        EXPECT_LT(seen.back().x, 100) << "it left the step";
        EXPECT_EQ(seen.back().y, kFloorTop - c.drawnBelowHotSpot) << "on the floor";
    }
}

// Below the floor, the hero falls to the frame's bottom side and stands on it as on a floor, and
// walks along it.
TEST(PlatformFeet, TheFramesBottomIsStoodOnWhenItStops) {
    Stage stage{.heroImage = kSquare,
                .heroX = 160,
                .heroY = 220,
                .step = false,
                .sidesStop = true,
                .groups = {},
                .animations = {}};
    const auto seen = Play(stage, 80, {{kPlKeyRight, 40, 60}});
    ASSERT_EQ(seen.size(), 80u);
    for (size_t i = 20; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i].movingState != MovingState::kFalling && seen[i].y == 232)
            << "loop " << i + 1 << ": y " << seen[i].y << ", state " << seen[i].movingState;
    EXPECT_GT(seen.back().x, 200) << "it walked";
}

// The hero standing on a belt that moves is carried along with it when its sprite takes part in
// collisions (an event tests them), and not otherwise.
TEST(PlatformFeet, AMovingObjectUnderTheFeetCarriesAHeroThatCollides) {
    for (const bool collides : {true, false}) {
        SCOPED_TRACE(collides ? "collisions tested" : "no collisions tested");
        Stage stage;
        stage.belt = true;
        // From loop 10 to 40 the belt moves right a pixel a loop.
        stage.groups = {EveryLoop(CompareGlobal(0, kGreaterOrEqual, "10"))
                            .condition(CompareGlobal(0, kLessOrEqual, "40"))
                            .action(ObjectDoes(kActiveKind, kBelt, CA::kSetX).param(Expr("136 + G#0 - 9")))};
        if (collides)
            stage.groups.push_back(
                Group()
                    .condition(
                        ObjectIs(kActiveKind, kHero, CC::kCollision).param(ObjectParam(kBelt, kActiveKind)))
                    .action(AddToGlobal(1, "1")));
        const auto seen = Play(stage, 50, {});
        ASSERT_EQ(seen.size(), 50u);
        EXPECT_EQ(seen[8].x, 160);
        EXPECT_EQ(seen.back().x, collides ? 191 : 160);
        for (const Seen& s : seen) EXPECT_EQ(s.y, kFloorTop - 8);
    }
}

// What an event of the hero's collision pass does to the hero's image, after the stop test and
// before the ground check of the same move, is seen by that ground check. The bar (40 pixels below
// its hot spot) stands on the slab; the slab's object, moved over it in loop 30, is met from loop
// 31's collision pass on, and an event there halves or turns the bar, its feet now well above the
// slab: the hero falls at once, as when the event pass of loop 30 does the same (the loop's moves
// come before its events).
TEST(PlatformFeet, TheGroundCheckSeesTheImageThatTheCollisionPassChanged) {
    struct Case {
        const char* what;
        Element change;
        int32_t standsAt; // once fallen back onto the slab
    };
    const Case cases[] = {
        {"scaled", HeroDoes(AA::kSetScale).param(Expr("0.5")).param(Expr("0")), 130},
        {"turned", HeroDoes(AA::kSetAngle).param(Expr("90")).param(Expr("0")), 142},
    };
    const Group overlapsSlab = Group().condition(
        ObjectIs(kActiveKind, kHero, CC::kCollision).param(ObjectParam(kSlab, kActiveKind)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto play = [&](bool inCollisionPass) {
            Stage stage{.heroImage = kBar,
                        .heroX = 160,
                        .heroY = 60,
                        .step = false,
                        .sidesStop = false, // only the backdrops stop it
                        .belt = false,
                        .slab = true,
                        .groups = {},
                        .animations = {}};
            stage.groups = {AtLoop(30).action(
                ObjectDoes(kActiveKind, kSlab, CA::kSetPosition).param(FramePosition(136, 120)))};
            if (inCollisionPass) {
                stage.groups.push_back(Group(overlapsSlab).action(c.change));
            } else {
                // The same collisions tested.
                stage.groups.push_back(Group(overlapsSlab).action(AddToGlobal(1, "1")));
                stage.groups.push_back(EveryLoop(CompareGlobal(0, kGreaterOrEqual, "30")).action(c.change));
            }
            return Play(stage, 60, {});
        };
        const auto seen = play(true), expected = play(false);
        ASSERT_EQ(seen.size(), 60u);
        ASSERT_EQ(expected.size(), 60u);
        EXPECT_EQ(expected[29].y, 110) << "on the slab";
        EXPECT_EQ(expected.back().y, c.standsAt) << "fallen back onto it";
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i].y == expected[i].y && seen[i].movingState == expected[i].movingState)
                << "loop " << i + 1 << ": y " << seen[i].y << ", state " << seen[i].movingState
                << ", expected y " << expected[i].y << ", state " << expected[i].movingState;
    }
}

// The free-position search between two places, asked as a plug-in asks it, of the hero (a 16 x 16
// square, its hot spot in the middle) standing on the floor at y 200: free down to y 192.
TEST(PlatformFeet, TheFreePositionSearchFindsTheFreePlaceNearestItsStart) {
    PlayedApp played(Write(Stage{}));
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(3));
    FrameRunState* s = played.state();
    ObjectHeader* hero = Hero(s);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(s->services.FindFreePositionService, nullptr);
    struct Case {
        const char* what;
        int32_t ay, by, foot;
        intptr_t found;
        int32_t y;
    };
    const Case cases[] = {
        {"from inside the floor up to a free place: the last free row", 210, 150, 0, 1, 192},
        {"from a free place: that place", 150, 100, 0, 1, 150},
        {"from a free place, the other way", 150, 190, 0, 1, 150},
        {"inside the floor at both ends: none, the search ends at the far end", 210, 205, 0, 0, 205},
        {"only the bottom 4 rows count: the same last free row", 230, 100, 4, 1, 192},
        {"one row apart, the start in the floor", 193, 192, 0, 1, 192},
    };
    for (const Case& c : cases) {
        int32_t x = -1, y = -1;
        const intptr_t found =
            s->services.FindFreePositionService(hero, 160, c.ay, 160, c.by, c.foot, 1, &x, &y);
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(x, 160) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
    played.finish();
}

// The search that reads its answers off a run of the free-position test's answers down one column
// ends where the same search asking each place ends, whatever the two ends within the run; where
// the run shows the search ending at its far end without one (every place blocked but that end, as
// under a standing object's feet), the asked search ends there too: the hero over the floor at
// y 200, a run from y 180 to 219 across the floor's top.
TEST(PlatformFeet, AColumnSearchReadOffARunEndsWhereTheAskedSearchEnds) {
    Stage stage;
    stage.sidesStop = false;
    PlayedApp played(Write(stage));
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(3));
    FrameRunState* s = played.state();
    ObjectHeader* hero = Hero(s);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(s->scrollX, 0);
    ASSERT_EQ(s->scrollY, 0);
    for (const int32_t foot : {0, 4}) {
        BackdropRun run;
        AskBackdropRun(hero, 160, 180, 40, foot, 1, &run);
        ASSERT_EQ(run.object, hero) << "foot " << foot;
        ASSERT_NE(run.hits, 0u) << "foot " << foot;
        ASSERT_NE(~run.hits & ((uint64_t(1) << 40) - 1), 0u) << "foot " << foot;
        bool endsAtFree = false;
        for (int32_t ay = 180; ay < 220; ++ay)
            for (int32_t by = 180; by < 220; ++by) {
                int32_t x = -1, y = -1, askedX = -1, askedY = -1;
                const int32_t found = FindFreePosition(hero, 160, ay, 160, by, foot, 1, &x, &y, &run);
                const int32_t asked = FindFreePosition(hero, 160, ay, 160, by, foot, 1, &askedX, &askedY);
                EXPECT_EQ(found, asked) << "foot " << foot << " from " << ay << " to " << by;
                EXPECT_EQ(x, askedX) << "foot " << foot << " from " << ay << " to " << by;
                EXPECT_EQ(y, askedY) << "foot " << foot << " from " << ay << " to " << by;
                if (KnownSearchEndsAtFree(&run, hero, 160, ay, 160, by, foot, 1)) {
                    endsAtFree = true;
                    EXPECT_TRUE(asked == 1 && askedY == by) << "foot " << foot << " from " << ay << " to " << by;
                }
            }
        EXPECT_TRUE(endsAtFree) << "foot " << foot << ": the floor's top row ends a search";
    }
    played.finish();
}

} // namespace

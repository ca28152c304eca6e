// Shots, objects created at their parents, positions read from a parent's action point or at a
// distance in one of its directions, overlaps by the objects' shapes, the group-end routine of a
// group whose actions start a fast loop: applications written by the application writer and
// played by the real player path, the expected values worked out from the rules.
#include "base/ByteStream.h"
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/SpriteBlock.h"
#include "player/runtime/EventCodes.h"
#include "player/movement/Animation.h"
#include "player/runtime/ObjectList.h"
#include "tests/support/AnimationElements.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace CC = CommonConditions;
namespace CA = CommonActions;
namespace CE = CommonExpressions;

namespace {

constexpr uint16_t kHero = 1, kBullet = 2, kJumper = 3;
constexpr uint16_t kBulletItem = 9; // the bullet's frame item, made by events only
// The hero's image: 16 x 16, hot spot (8, 8), action point (14, 2): the action point lies 6 to
// the right of the hot spot and 6 above it.
constexpr int16_t kActionDx = 6, kActionDy = -6;

Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}
Group FirstLoop() {
    return EveryLoop().condition(SystemCondition(SystemConditions::kRunOnce));
}
Element HeroDoes(int16_t code) {
    return ObjectDoes(kActiveKind, kHero, code);
}

struct Heroes {
    std::vector<std::pair<int32_t, int32_t>> at = {{100, 120}};
    bool shootingAnimation = false;
};

// Heroes (animated, one still image, and when asked a shooting animation of three frames that
// plays once), bullets made only by events, and a jumper with a platform movement of gravity 17.
AppSpec Stage(const std::vector<Group>& groups, const Heroes& heroes = {}) {
    AppSpec spec;
    ImageSpec hero = Block(16, 16, 'a', 8, 8);
    hero.actionX = 14, hero.actionY = 2;
    AddImages(spec, {hero, Block(4, 4, 'b', 2, 2)});
    AnimationSet set;
    Direction still, shooting;
    still.images = {1};
    shooting.repeat = 1, shooting.images = {1, 1, 1};
    set[0] = {{0, still}};
    if (heroes.shootingAnimation) set[AnimationNumber::kShooting] = {{0, shooting}};
    PropertiesSpec bullet = ShowingImage(2);
    bullet.movements = {NamedStaticMovement()};
    PropertiesSpec jumper = ShowingImage(2);
    jumper.movements = {PlatformMovement(40, 20, 20, 0, 17, 30)};
    spec.definitions = {
        {.number = kHero,
         .kind = kActiveKind,
         .name = "Hero",
         .properties = AnimatedActiveProperties(AnimationHeader(set))},
        {.number = kBullet, .kind = kActiveKind, .name = "Bullet", .properties = PropertiesBody(bullet)},
        {.number = kJumper, .kind = kActiveKind, .name = "Jumper", .properties = PropertiesBody(jumper)}};
    FrameSpec frame;
    uint16_t handle = 1;
    for (auto [x, y] : heroes.at) frame.items.push_back({handle++, kHero, x, y, 0, 0});
    frame.items.push_back({kBulletItem, kBullet, 0, 0, 1, 0});
    frame.items.push_back({20, kJumper, 200, 20, 0, 0});
    frame.randomSeed = 77;
    EventProgramWriter writer;
    for (const Group& g : groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0, 0, 0, 0, 0};
    return spec;
}

std::vector<ObjectHeader*> ObjectsOf(FrameRunState* f, uint16_t definition) {
    std::vector<ObjectHeader*> out;
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->definitionNumber == definition)
            out.push_back(o);
    return out;
}
bool Hidden(ObjectHeader* o) {
    SpriteBlock* s = SpriteBlockOf(o);
    return s && (s->spriteState & SpriteState::kHidden);
}
int32_t CurrentAnimation(ObjectHeader* o) {
    AnimationBlock* a = AnimationBlockOf(o);
    return a ? a->currentAnimation : -1;
}

// A shot of speed 80 moves 10 pixels a loop (speed 8 is one pixel a loop), in the hero's
// direction (0, to the right) as the position gives none.
Element ShootBullet(int16_t speed = 80) {
    return HeroDoes(CA::kShoot).param(ShootFrom(kHero, kActiveKind, 4, 0, kBulletItem, kBullet, speed));
}

// Without a shooting animation the shot shows and flies from its first loop; beyond the frame's
// right edge by more than 64 pixels (320 + 64) it is destroyed in that loop.
TEST(Shots, FlyFromTheirFirstLoopAndGoBeyondTheMargin) {
    PlayedApp played(Stage({FirstLoop().action(ShootBullet())}));
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(1));
    std::vector<ObjectHeader*> shots = ObjectsOf(played.state(), kBullet);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->x, 104);
    EXPECT_TRUE(Hidden(shots[0])) << "made hidden, in the loop of the shoot action";
    const int32_t number = shots[0]->number;
    // Loop k (from 2): x = 104 + 10 (k - 1); x = 384 at loop 29, 394 at loop 30.
    for (int32_t loop = 2; loop <= 29; ++loop) {
        ASSERT_TRUE(played.playLoops(loop));
        shots = ObjectsOf(played.state(), kBullet);
        ASSERT_EQ(shots.size(), 1u) << "loop " << loop;
        EXPECT_EQ(shots[0]->x, 104 + 10 * (loop - 1)) << "loop " << loop;
        EXPECT_EQ(shots[0]->y, 120);
        EXPECT_FALSE(Hidden(shots[0])) << "loop " << loop;
    }
    ASSERT_TRUE(played.playLoops(30));
    EXPECT_TRUE(ObjectsOf(played.state(), kBullet).empty()) << "past x = 384: destroyed in loop 30";
    EXPECT_EQ(ObjectByNumber(played.state(), number), nullptr);
    played.finish();
}

// A shooter with a shooting animation plays it (forced and restarted by the shot); its shot waits
// hidden where it was made while that animation plays, and flies from the loop the animation
// ends in. Shoot toward a position (in loop 2) does nothing in the meantime.
TEST(Shots, WaitForTheShootingAnimation) {
    PlayedApp played(
        Stage({FirstLoop().action(ShootBullet()),
               EveryLoop(CompareGlobal(0, kEqual, "1"))
                   .condition(SystemCondition(SystemConditions::kRunOnce)) // loop 2
                   .action(HeroDoes(CA::kShootToward)
                               .param(ShootFrom(kHero, kActiveKind, 4, 0, kBulletItem, kBullet, 80))
                               .param(FramePosition(300, 120))),
               EveryLoop().action(SetGlobal(0, "1"))},
              {.shootingAnimation = true}));
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(1));
    ObjectHeader* hero = ObjectsOf(played.state(), kHero).at(0);
    EXPECT_EQ(CurrentAnimation(hero), AnimationNumber::kShooting);
    int32_t shootingLoops = 0, released = 0;
    for (int32_t loop = 2; loop <= 12; ++loop) {
        ASSERT_TRUE(played.playLoops(loop));
        std::vector<ObjectHeader*> shots = ObjectsOf(played.state(), kBullet);
        ASSERT_EQ(shots.size(), 1u) << "shoot toward does nothing while the shooter shoots";
        ObjectHeader* shot = shots[0];
        if (CurrentAnimation(hero) == AnimationNumber::kShooting) {
            ASSERT_EQ(released, 0) << "the animation played once";
            ++shootingLoops;
            EXPECT_EQ(shot->x, 104) << "loop " << loop;
            EXPECT_TRUE(Hidden(shot)) << "loop " << loop;
        } else {
            ++released;
            EXPECT_EQ(shot->x, 104 + 10 * released) << "loop " << loop;
            EXPECT_FALSE(Hidden(shot)) << "loop " << loop;
        }
    }
    EXPECT_GE(shootingLoops, 1);
    EXPECT_GE(released, 2);
    played.finish();
}

// Each selected shooter launches one shot, at its own offset; shoot toward heads each for the
// target by the direction of the vector from the shot's start: (46, 100) gives r = 46 * 256 /
// 100 = 117, row 78 -> 26; (-4, 100) gives 24, mirrored to 24; (-54, 100) gives 138, row 137 ->
// 27, mirrored to 16 - 27 = 21 (mod 32).
TEST(Shots, OnePerShooterHeadingForTheTarget) {
    const Heroes three{.at = {{10, 50}, {60, 50}, {110, 50}}};
    PlayedApp played(
        Stage({FirstLoop().action(HeroDoes(CA::kShootToward)
                                      .param(ShootFrom(kHero, kActiveKind, 4, 0, kBulletItem, kBullet, 0))
                                      .param(FramePosition(60, 150)))},
              three));
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(3));
    std::set<std::pair<int32_t, int32_t>> shots; // x, direction
    for (ObjectHeader* o : ObjectsOf(played.state(), kBullet)) {
        MotionPart* m = MotionPartOf(o);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(o->y, 50);
        shots.insert({o->x, m->direction});
    }
    EXPECT_EQ(shots, (std::set<std::pair<int32_t, int32_t>>{{14, 26}, {64, 24}, {114, 21}}));
    played.finish();
}

// Create at a parent: one object for each selected parent, each at its own parent.
TEST(Creation, MakesOneObjectPerParent) {
    const Heroes three{.at = {{10, 50}, {60, 50}, {110, 50}}};
    PlayedApp played(
        Stage({FirstLoop().action(Action(ObjectKind::kCreate, 0, kBullet)
                                      .param(PositionParam(ParameterType::kCreate, kHero, kActiveKind)))},
              three));
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(2));
    std::multiset<int32_t> xs;
    for (ObjectHeader* o : ObjectsOf(played.state(), kBullet)) xs.insert(o->x);
    EXPECT_EQ(xs, (std::multiset<int32_t>{10, 60, 110}));
    played.finish();
}

// A position record relative to a parent: flags, offset, distance and direction offset.
Parameter Relative(uint16_t flags, int16_t dx, int16_t dy, int16_t distance = 0, int16_t directionOffset = 0,
                   int16_t type = ParameterType::kPosition) {
    std::vector<uint8_t> data = PositionParam(type, kHero, kActiveKind).data();
    data.resize(std::max<size_t>(data.size(), 22));
    ByteWriter w(data);
    w.patchU16(2, uint16_t(flags | 0x08)); // no direction
    w.patchU16(4, uint16_t(dx));
    w.patchU16(6, uint16_t(dy));
    w.patchU16(8, uint16_t(distance));
    w.patchU16(10, uint16_t(directionOffset));
    return Parameter(type, data);
}

// The action point of an animated object: the hero at (300, 200) has it at (306, 194), for
// expressions 25 and 26, for positions that start from it (flag bit 1) and for the view.
TEST(Positions, StartFromTheParentsActionPoint) {
    const std::string hero = "[" + std::to_string(kHero) + "]";
    AppSpec spec = Stage(
        {FirstLoop()
             .action(SetGlobal(0, "$2.25" + hero))
             .action(SetGlobal(1, "$2.26" + hero))
             .action(SetGlobal(2, "$2.11" + hero))
             .action(SetGlobal(3, "$2.24[" + std::to_string(kJumper) + "]"))
             .action(ObjectDoes(kActiveKind, kBullet, CA::kSetPosition).param(Relative(0x02, 1, 2)))
             .action(Action(ObjectKind::kCreate, 0, kBullet)
                         .param(Relative(0x02, 10, 0, 0, 0, ParameterType::kCreate)))
             .action(
                 Action(ObjectKind::kStoryboard, StoryboardActions::kCentreView).param(Relative(0x02, 0, 0)))
             .action(SetGlobal(4, "$-3.2[0]"))
             .action(SetGlobal(5, "$-3.4[0]"))},
        {.at = {{300, 200}}});
    spec.header.windowWidth = 320, spec.header.windowHeight = 240;
    spec.frames[0].width = 640, spec.frames[0].height = 480;
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(1));
    EXPECT_EQ(played.globalInt(0), 300 + kActionDx);
    EXPECT_EQ(played.globalInt(1), 200 + kActionDy);
    EXPECT_EQ(played.globalInt(2), 300);
    EXPECT_EQ(played.globalInt(3), 17) << "the platform movement's gravity";
    std::vector<ObjectHeader*> bullets = ObjectsOf(played.state(), kBullet);
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0]->x, 300 + kActionDx + 10);
    EXPECT_EQ(bullets[0]->y, 200 + kActionDy);
    // The view's left edge puts the action point in its middle: 306 - 320 / 2, 194 - 240 / 2.
    EXPECT_EQ(played.globalInt(4), 306 - 160);
    EXPECT_EQ(played.globalInt(5), 194 - 120);
    played.finish();
}

// A distance in a direction: x = length cos32[d] / 256 and y = length sin32[d] / 256, each
// truncated toward zero, with cos32[d] = trunc(256 cos(d 11.25 degrees)) and
// sin32[d] = trunc(-256 sin(d 11.25 degrees)). The parent faces direction 0, so the direction
// offset is the direction.
TEST(Positions, AtADistanceByTheDirectionTables) {
    struct Case {
        int16_t length, direction;
    };
    const Case kCases[] = {{10, 1}, {10, 5}, {100, 3}, {7, 13}, {-33, 20}, {250, 27}, {64, 8}, {99, 29}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.length) + " in direction " + std::to_string(c.direction));
        PlayedApp played(Stage({FirstLoop().action(Action(ObjectKind::kCreate, 0, kBullet)
                                                       .param(Relative(0x01, 0, 0, c.length, c.direction,
                                                                       ParameterType::kCreate)))},
                               {.at = {{100, 100}}}));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(1));
        std::vector<ObjectHeader*> bullets = ObjectsOf(played.state(), kBullet);
        ASSERT_EQ(bullets.size(), 1u);
        const double angle = c.direction * 11.25 * M_PI / 180.0;
        const int32_t cos32 = int32_t(256 * std::cos(angle)), sin32 = int32_t(-256 * std::sin(angle));
        EXPECT_EQ(bullets[0]->x, 100 + c.length * cos32 / 256);
        EXPECT_EQ(bullets[0]->y, 100 + c.length * sin32 / 256);
        played.finish();
    }
}

} // namespace

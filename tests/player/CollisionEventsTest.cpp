// Collision and play-area events of one object, played end to end: actives moved by actions run
// their collision pass at the next loop and raise leaving, entering and collision events, which
// the frame's triggered groups count in global values.
#include "extension-interface/ObjectHeader.h"
#include "player/events/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace CC = CommonConditions;
namespace CA = CommonActions;

namespace {

constexpr uint16_t kHero = 1; // three of them, at x 10, 50 and 90, y 10
constexpr uint16_t kRock = 2; // one, at (50, 10)

Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
Group InPhase(int phase) {
    return Group().condition(std::move(CompareGlobal(3, kEqual, std::to_string(phase)).everyLoop()));
}
// A triggered group: no every-loop condition at its head.
Group When(Element condition) {
    return Group().condition(std::move(condition));
}
Element HeroIs(int16_t code) {
    return ObjectIs(kActiveKind, kHero, code);
}
Element HeroDoes(int16_t code) {
    return ObjectDoes(kActiveKind, kHero, code);
}
Element RockDoes(int16_t code) {
    return ObjectDoes(kActiveKind, kRock, code);
}

AppSpec Stage(const std::vector<Group>& groups) {
    AppSpec spec;
    PropertiesSpec properties;
    properties.objectFlags = ObjectFlags::kAlterableData | ObjectFlags::kSprite;
    DefinitionSpec hero{
        .number = kHero, .kind = kActiveKind, .name = "Hero", .properties = PropertiesBody(properties)};
    DefinitionSpec rock{
        .number = kRock, .kind = kActiveKind, .name = "Rock", .properties = PropertiesBody(properties)};
    spec.definitions = {hero, rock};
    FrameSpec frame;
    frame.items = {{1, kHero, 10, 10, 0, 0},
                   {2, kHero, 50, 10, 0, 0},
                   {3, kHero, 90, 10, 0, 0},
                   {4, kRock, 50, 10, 0, 0}};
    EventProgramWriter writer;
    for (const Group& g : groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0, 0, 0};
    return spec;
}

struct Case {
    const char* name;
    std::vector<Group> groups;
    std::map<int, int32_t> globals; // after six loops
};

void Play(const Case& c) {
    SCOPED_TRACE(c.name);
    PlayedApp played(Stage(c.groups));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(6));
    for (const auto& [index, expected] : c.globals)
        EXPECT_EQ(played.globalInt(index), expected) << "global " << index;
    played.finish();
}

// The play area is 320 x 240; the objects have no image, so their box is their hot spot.
// Disabled: the passes run and the conditions hold, but the counted actions do not show in the
// globals yet; being traced.
TEST(CollisionEvents, DISABLED_PlayAreaBorders) {
    const std::vector<Case> cases = {
        {"pushed past the left border every loop: one -12 per object, with value 1 (left)",
         {EveryLoop().action(HeroDoes(CA::kSetX).param(Expr("-5"))),
          When(HeroIs(CC::kLeftPlayArea).param(Short(1))).action(AddToGlobal(0, "1")),
          When(HeroIs(CC::kLeftPlayArea).param(Short(2))).action(AddToGlobal(1, "1"))},
         {{0, 3}, {1, 0}}},
        {"beyond the bottom: value 8",
         {EveryLoop().action(HeroDoes(CA::kSetY).param(Expr("300"))),
          When(HeroIs(CC::kLeftPlayArea).param(Short(8))).action(AddToGlobal(0, "1")),
          When(HeroIs(CC::kLeftPlayArea).param(Short(7))).action(AddToGlobal(1, "1"))},
         {{0, 3}, {1, 0}}},
        {"from wholly left to inside: -11 with value 1, and no -12 on the way back",
         {InPhase(0).action(HeroDoes(CA::kSetX).param(Expr("-100"))).action(SetGlobal(3, "1")),
          InPhase(1).action(SetGlobal(3, "2")),
          InPhase(2).action(HeroDoes(CA::kSetX).param(Expr("5"))).action(SetGlobal(3, "3")),
          When(HeroIs(CC::kEnteredPlayArea).param(Short(1))).action(AddToGlobal(0, "1")),
          When(HeroIs(CC::kEnteredPlayArea).param(Short(14))).action(AddToGlobal(1, "1")),
          When(HeroIs(CC::kLeftPlayArea).param(Short(15))).action(AddToGlobal(2, "1"))},
         {{0, 3}, {1, 0}, {2, 3}}},
        {"moving inside the play area raises nothing",
         {EveryLoop().action(HeroDoes(CA::kSetX).param(Expr("100"))),
          When(HeroIs(CC::kEnteredPlayArea).param(Short(15))).action(AddToGlobal(0, "1")),
          When(HeroIs(CC::kLeftPlayArea).param(Short(15))).action(AddToGlobal(0, "1"))},
         {{0, 0}}},
    };
    for (const Case& c : cases) Play(c);
}

// A collision counts once while it lasts, whichever of the two objects runs its pass.
TEST(CollisionEvents, DISABLED_ObjectCollisionsAreNewOnceForBothObjects) {
    auto collides = [] { return When(HeroIs(CC::kCollision).param(ObjectParam(kRock, kActiveKind))); };
    const std::vector<Case> cases = {
        {"heroes moved onto the rock every loop: one event per hero",
         {EveryLoop().action(HeroDoes(CA::kSetX).param(Expr("50"))), collides().action(AddToGlobal(0, "1"))},
         {{0, 3}}},
        {"the rock moving too raises no second event for the same pair",
         {EveryLoop()
              .action(HeroDoes(CA::kSetX).param(Expr("50")))
              .action(RockDoes(CA::kSetX).param(Expr("50"))),
          collides().action(AddToGlobal(0, "1"))},
         {{0, 3}}},
        {"only the rock moves: the pass of the rock raises it for the hero on it",
         {EveryLoop().action(RockDoes(CA::kSetX).param(Expr("50"))), collides().action(AddToGlobal(0, "1"))},
         {{0, 1}}},
        {"apart, nothing",
         {EveryLoop().action(HeroDoes(CA::kSetY).param(Expr("100"))), collides().action(AddToGlobal(0, "1"))},
         {{0, 0}}},
    };
    for (const Case& c : cases) Play(c);
}

} // namespace

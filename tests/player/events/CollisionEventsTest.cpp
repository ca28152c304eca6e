// Collision and play-area events of one object, played end to end: actives moved by actions run
// their collision pass at the next loop and raise leaving, entering and collision events, which
// the frame's triggered groups count in global values.
#include "extension-interface/ObjectHeader.h"
#include "player/runtime/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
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
// Both show an 8 x 8 image with its hot spot at the top-left corner.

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

// moving: the objects have a movement (the static one), which wrapping needs.
AppSpec Stage(const std::vector<Group>& groups, bool moving = false) {
    AppSpec spec;
    AddImages(spec, {Block(8, 8)});
    PropertiesSpec properties = ShowingImage(1);
    properties.objectFlags |= ObjectFlags::kAlterableData;
    if (moving) properties.movements = {NamedStaticMovement()};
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

void Play(const Case& c, bool moving = false) {
    SCOPED_TRACE(c.name);
    PlayedApp played(Stage(c.groups, moving));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(6));
    for (const auto& [index, expected] : c.globals)
        EXPECT_EQ(played.globalInt(index), expected) << "global " << index;
    played.finish();
}

// The play area is 320 x 240.
TEST(CollisionEvents, PlayAreaBorders) {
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
        // The phases are listed last first, so that each loop moves one phase on.
        {"from wholly left to inside: -11 with value 1, and no -12 on the way back",
         {InPhase(2).action(HeroDoes(CA::kSetX).param(Expr("5"))).action(SetGlobal(3, "3")),
          InPhase(1).action(SetGlobal(3, "2")),
          InPhase(0).action(HeroDoes(CA::kSetX).param(Expr("-100"))).action(SetGlobal(3, "1")),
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

// A collision counts once while it lasts, whichever of the two objects runs its pass: each pass
// records it on both objects. Hero 2 starts on the rock, and the first loop's passes (the first
// animation image) run before any event moves it, so that pair collides once in the first loop.
TEST(CollisionEvents, ObjectCollisionsAreNewOnceForBothObjects) {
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
        {"moved away from the rock at once: only hero 2's first-loop collision",
         {EveryLoop().action(HeroDoes(CA::kSetY).param(Expr("100"))), collides().action(AddToGlobal(0, "1"))},
         {{0, 1}}},
    };
    for (const Case& c : cases) Play(c);
}

// An object with a movement whose leaving event wraps on a border comes back by the other side
// in the same pass; the other borders leave it where it went.
TEST(CollisionEvents, WrapsRoundThePlayArea) {
    auto wrapOn = [](int16_t sides) { return When(HeroIs(CC::kLeftPlayArea).param(Short(sides))).action(HeroDoes(CA::kWrap)); };
    auto readX = [] { return EveryLoop().action(SetGlobal(0, ObjectExpr(kActiveKind, CommonExpressions::kX, kHero))).action(SetGlobal(1, ObjectExpr(kActiveKind, CommonExpressions::kY, kHero))); };
    auto moveOnce = [](int16_t code, const char* value) { return InPhase(0).action(HeroDoes(code).param(Expr(value))).action(SetGlobal(3, "1")); };
    const std::vector<Case> cases = {
        {"wholly past the right edge, wrapping right: back by the play-area width",
         {moveOnce(CA::kSetX, "330"), wrapOn(2), readX()}, {{0, 10}, {1, 10}}},
        {"wholly past the left edge, wrapping left and right",
         {moveOnce(CA::kSetX, "-20"), wrapOn(3), readX()}, {{0, 300}}},
        {"wholly below, wrapping down",
         {moveOnce(CA::kSetY, "250"), wrapOn(8), readX()}, {{1, 10}}},
        {"past the right edge, wrapping left only: stays out",
         {moveOnce(CA::kSetX, "330"), wrapOn(1), readX()}, {{0, 330}}},
        {"partly past the right edge: no wrap yet",
         {moveOnce(CA::kSetX, "316"), wrapOn(2), readX()}, {{0, 316}}},
    };
    for (const Case& c : cases) Play(c, true);
}

} // namespace

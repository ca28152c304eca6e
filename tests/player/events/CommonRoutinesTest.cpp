// The routines every object kind shares, played end to end: actives placed by the frame are
// positioned, shown, hidden, flagged, given values and strings, compared, counted and picked by
// the frame's events; the results land in global values and in the objects themselves.
#include "extension-interface/AlterableData.h"
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/SpriteBlock.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/runtime/EventCodes.h"
#include "player/runtime/FrameRandom.h"
#include "player/runtime/ObjectList.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace CC = CommonConditions;
namespace CA = CommonActions;
namespace CE = CommonExpressions;

namespace {

constexpr uint16_t kHero = 1; // three of them, at x 10, 50 and 90
constexpr uint16_t kRock = 2; // one, at (50, 10)

Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}
Group FirstLoop() {
    return EveryLoop().condition(SystemCondition(SystemConditions::kRunOnce));
}
std::string X(uint16_t oi) {
    return ObjectExpr(kActiveKind, CE::kX, oi);
}
Element HeroIs(int16_t code) {
    return ObjectIs(kActiveKind, kHero, code);
}
Element HeroDoes(int16_t code) {
    return ObjectDoes(kActiveKind, kHero, code);
}
// Value 0 of each selected hero becomes 1: what the conditions before it kept.
Element MarkSelected() {
    return HeroDoes(CA::kSetAlterableValue).param(ValueIndex(0)).param(Expr("1"));
}

// shaped: the objects show an 8 x 8 image (hot spot at its top left), for tests of overlaps.
AppSpec Stage(const std::vector<Group>& groups, bool shaped = false) {
    AppSpec spec;
    PropertiesSpec properties;
    properties.objectFlags = ObjectFlags::kAlterableData | ObjectFlags::kSprite;
    if (shaped) {
        AddImages(spec, {Block(8, 8)});
        properties = ShowingImage(1);
        properties.objectFlags |= ObjectFlags::kAlterableData;
    }
    DefinitionSpec hero{.number = kHero, .kind = kActiveKind, .name = "Hero", .properties = PropertiesBody(properties)};
    DefinitionSpec rock{.number = kRock, .kind = kActiveKind, .name = "Rock", .properties = PropertiesBody(properties)};
    spec.definitions = {hero, rock};
    FrameSpec frame;
    frame.items = {{1, kHero, 10, 10, 0, 0}, {2, kHero, 50, 10, 0, 0}, {3, kHero, 90, 10, 0, 0}, {4, kRock, 50, 10, 0, 0}};
    frame.randomSeed = 1234;
    EventProgramWriter writer;
    for (const Group& g : groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0, 0, 0};
    spec.globalStrings = {"", ""};
    return spec;
}

// The heroes in object-number order.
std::vector<ObjectHeader*> Heroes(FrameRunState* f) {
    std::vector<ObjectHeader*> out;
    for (int32_t n = 0; n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->definitionNumber == kHero && o->creationId) out.push_back(o);
    return out;
}
int32_t ValueOf(ObjectHeader* o, int n) {
    AlterableData* d = AlterableDataOf(o);
    return d && d->values ? d->values[n].integer : -999;
}

struct Case {
    const char* name;
    std::vector<Group> groups;
    std::map<int, int32_t> globals = {};  // expected global values
    std::vector<int32_t> marked = {};     // expected value 0 of each hero (-1: not checked)
    std::map<int, std::string> strings = {};
};

void Play(const Case& c, bool shaped = false) {
    SCOPED_TRACE(c.name);
    PlayedApp played(Stage(c.groups, shaped));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(2));
    for (const auto& [index, expected] : c.globals) EXPECT_EQ(played.globalInt(index), expected) << "global " << index;
    for (const auto& [index, expected] : c.strings) EXPECT_EQ(played.globalString(index), expected) << "string " << index;
    if (!c.marked.empty()) {
        std::vector<ObjectHeader*> heroes = Heroes(played.state());
        ASSERT_EQ(heroes.size(), c.marked.size());
        for (size_t i = 0; i < heroes.size(); ++i) {
            if (c.marked[i] == -1) continue;
            EXPECT_EQ(ValueOf(heroes[i], 0), c.marked[i]) << "hero " << i;
        }
    }
    played.finish();
}

// Position, values, strings and flags: set by actions, read by expressions and conditions.
TEST(CommonRoutines, PositionsValuesStringsAndFlags) {
    const std::vector<Case> cases = {
        {"set position, then compare x",
         {FirstLoop().action(HeroDoes(CA::kSetPosition).param(FramePosition(100, 50))),
          EveryLoop(HeroIs(CC::kCompareX).param(Compare(kEqual, "100")))
              .action(SetGlobal(0, X(kHero)))
              .action(SetGlobal(1, ObjectExpr(kActiveKind, CE::kY, kHero)))},
         {{0, 100}, {1, 50}}},
        {"compare x keeps only the objects that pass",
         {EveryLoop(HeroIs(CC::kCompareX).param(Compare(kGreater, "40"))).action(MarkSelected())},
         {},
         {0, 1, 1}},
        {"compare x ignores NOT",
         {EveryLoop(HeroIs(CC::kCompareX).param(Compare(kGreater, "40")).negated()).action(MarkSelected())},
         {},
         {0, 1, 1}},
        {"set x relative to a parent object, edges read back",
         {FirstLoop().action(HeroDoes(CA::kSetPosition).param(ParentPosition(kRock, kActiveKind, 5, -3))),
          EveryLoop().action(SetGlobal(0, X(kHero))).action(SetGlobal(1, ObjectExpr(kActiveKind, CE::kY, kHero)))},
         {{0, 55}, {1, 7}}},
        {"alterable values: set, add a double, subtract, compare",
         {FirstLoop()
              .action(HeroDoes(CA::kSetAlterableValue).param(ValueIndex(3)).param(Expr("2")))
              .action(HeroDoes(CA::kAddToAlterableValue).param(ValueIndex(3)).param(Expr("1.5")))
              .action(HeroDoes(CA::kSubtractFromAlterableValue).param(ValueIndexExpr("2 + 1")).param(Expr("1"))),
          EveryLoop(HeroIs(CC::kCompareAlterableValue).param(ValueIndex(3)).param(Compare(kEqual, "2.5")))
              .action(SetGlobal(0, ObjectExpr(kActiveKind, CE::kAlterableValueAt, kHero) + "(3) * 2"))},
         {{0, 5}}},
        {"an alterable index out of range removes the object, sets nothing",
         {FirstLoop().action(HeroDoes(CA::kSetAlterableValue).param(ValueIndexExpr("26")).param(Expr("7"))),
          EveryLoop(HeroIs(CC::kCompareAlterableValue).param(ValueIndexExpr("-1")).param(Compare(kEqual, "0")))
              .action(SetGlobal(0, "1"))},
         {{0, 0}}},
        {"spread value numbers the objects in selection order (newest first)",
         {FirstLoop().action(HeroDoes(CA::kSpreadValue).param(ValueIndex(0)).param(Expr("10")).param(Long(0)))},
         {},
         {12, 11, 10}},
        {"flags: on, toggle, off by modulo 32; conditions filter",
         {FirstLoop()
              .action(HeroDoes(CA::kFlagOn).param(Expr("33")))
              .action(HeroDoes(CA::kToggleFlag).param(Expr("-30"))), // -30 names flag 2
          EveryLoop(HeroIs(CC::kFlagOn).param(Expr("1")))
              .condition(HeroIs(CC::kFlagOn).param(Expr("2")))
              .condition(HeroIs(CC::kFlagOff).param(Expr("3")))
              .action(SetGlobal(0, ObjectExpr(kActiveKind, CE::kFlag, kHero) + "(1) + 10"))},
         {{0, 11}}},
        {"alterable strings: set and compare",
         {FirstLoop().action(HeroDoes(CA::kSetAlterableString).param(StringIndex(2)).param(StringExpr("\"abc\""))),
          EveryLoop(HeroIs(CC::kCompareAlterableString).param(StringIndex(2)).param(StringCompare(kEqual, "\"abc\"")))
              .action(SetGlobalString(0, ObjectExpr(kActiveKind, CE::kAlterableStringAt, kHero) + "(2) + \"!\""))},
         {},
         {},
         {{0, "abc!"}}},
        {"fixed value: creation id 1, object number 0",
         {EveryLoop(HeroIs(CC::kCompareFixedValue).param(Compare(kEqual, "65536"))).action(MarkSelected())},
         {},
         {1, 0, 0}},
    };
    for (const Case& c : cases) Play(c);
}

// Visibility, counting and the random pick.
TEST(CommonRoutines, VisibilityCountsAndRandomPick) {
    const std::vector<Case> cases = {
        {"make invisible, then the hidden filter keeps them",
         {FirstLoop().action(HeroDoes(CA::kMakeInvisible)),
          EveryLoop(HeroIs(CC::kHidden)).action(MarkSelected())},
         {},
         {1, 1, 1}},
        {"shown ignores NOT",
         {EveryLoop(HeroIs(CC::kShown).negated()).action(MarkSelected())},
         {},
         {1, 1, 1}},
        {"count of objects and none left",
         {EveryLoop(HeroIs(CC::kCompareCount).param(Compare(kEqual, "3")))
              .action(SetGlobal(0, ObjectExpr(kActiveKind, CE::kCount, kHero))),
          EveryLoop(HeroIs(CC::kNoneLeft)).action(SetGlobal(1, "1"))},
         {{0, 3}, {1, 0}}},
        {"objects in a zone: hot spots left <= x < right",
         {EveryLoop(
              HeroIs(CC::kCompareCountInZone).param(ZoneParam(10, 0, 90, 20)).param(Compare(kEqual, "2")))
              .action(SetGlobal(0, "1"))},
         {{0, 1}}},
        {"destroy: the count drops after the loop",
         {FirstLoop().action(HeroDoes(CA::kDestroy)),
          EveryLoop(HeroIs(CC::kNoneLeft)).action(SetGlobal(0, "1"))},
         {{0, 1}}},
        {"facing a direction set modulo 32",
         {FirstLoop().action(HeroDoes(CA::kSetDirection).param(Expr("-8"))),
          EveryLoop(HeroIs(CC::kFacing).param(Expr("24")))
              .action(SetGlobal(0, ObjectExpr(kActiveKind, CE::kDirection, kHero)))},
         {{0, 24}}},
        {"look at a point straight below the hero read (the newest, at x 90) gives 24",
         {FirstLoop().action(HeroDoes(CA::kLookAt).param(FramePosition(90, 500))),
          EveryLoop().action(SetGlobal(0, ObjectExpr(kActiveKind, CE::kDirection, kHero)))},
         {{0, 24}}},
        // The rock is destroyed in the first loop and gone in the second, when the heroes shoot.
        {"shoot toward a position from an object-info with no objects launches nothing",
         {FirstLoop().action(ObjectDoes(kActiveKind, kRock, CA::kDestroy)),
          EveryLoop(CompareGlobal(3, kEqual, "1"))
              .action(HeroDoes(CA::kShootToward)
                          .param(ShootFrom(kRock, kActiveKind, 0, 0, 4, kRock, 10))
                          .param(FramePosition(0, 0))),
          EveryLoop()
              .action(AddToGlobal(3, "1"))
              .action(SetGlobal(0, ObjectExpr(kActiveKind, CE::kCount, kRock) + " + 10"))},
         {{0, 10}, {3, 2}}},
        {"shoot toward an object-info with no objects launches nothing",
         {FirstLoop().action(ObjectDoes(kActiveKind, kRock, CA::kDestroy)),
          EveryLoop(CompareGlobal(3, kEqual, "1"))
              .action(HeroDoes(CA::kShootToward)
                          .param(ShootFrom(kHero, kActiveKind, 0, 0, 4, kRock, 10))
                          .param(ParentPosition(kRock, kActiveKind, 0, 0))),
          EveryLoop()
              .action(AddToGlobal(3, "1"))
              .action(SetGlobal(0, ObjectExpr(kActiveKind, CE::kCount, kRock) + " + 10"))},
         {{0, 10}}},
        // Each reading is taken in the first loop, after the actions before it.
        {"effect by name: an unknown name changes nothing, a known one replaces the effect, in any case",
         {FirstLoop()
              .action(HeroDoes(CA::kSetSemiTransparency).param(Expr("64")))
              .action(HeroDoes(CA::kSetEffectByName).param(StringExpr("\"Nonsense\"")))
              .action(SetGlobal(0, ObjectExpr(kActiveKind, CE::kBlendCoefficient, kHero)))
              .action(HeroDoes(CA::kSetEffectByName).param(StringExpr("\"Add\"")))
              .action(SetGlobal(1, ObjectExpr(kActiveKind, CE::kBlendCoefficient, kHero)))
              .action(HeroDoes(CA::kSetEffectByName).param(StringExpr("\"bLeNd\"")))
              .action(SetGlobal(2, ObjectExpr(kActiveKind, CE::kBlendCoefficient, kHero)))},
         {{0, 128}, {1, 0}, {2, 128}}},
        {"outside the play area, and in it with NOT",
         {FirstLoop().action(HeroDoes(CA::kSetX).param(Expr("-100"))),
          EveryLoop(HeroIs(CC::kInPlayArea).negated()).action(SetGlobal(0, "1")),
          EveryLoop(HeroIs(CC::kOutsidePlayArea)).action(SetGlobal(1, "1"))},
         {{0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) Play(c);
}

// The random pick draws once from the frame's seed, after the count, and leaves one object.
TEST(CommonRoutines, RandomPickDrawsFromTheFrameSeed) {
    PlayedApp played(Stage({FirstLoop().condition(HeroIs(CC::kPickAtRandom)).action(MarkSelected())}));
    ASSERT_TRUE(played.started());
    uint16_t seed = 0;
    ASSERT_TRUE(played.playLoops(2));
    std::vector<ObjectHeader*> heroes = Heroes(played.state());
    ASSERT_EQ(heroes.size(), 3u);
    int marked = 0, which = -1;
    for (size_t i = 0; i < heroes.size(); ++i)
        if (ValueOf(heroes[i], 0) == 1) {
            ++marked;
            which = int(i);
        }
    EXPECT_EQ(marked, 1);
    // The same draw from the frame's starting seed.
    seed = 1234;
    EXPECT_EQ(which, FrameRandom(seed, 3));
    played.finish();
}

// Exactly two of the heroes (at x 10, 50 and 90) changed places.
void ExpectOneExchange(FrameRunState* f) {
    std::vector<ObjectHeader*> heroes = Heroes(f);
    ASSERT_EQ(heroes.size(), 3u);
    const int32_t before[] = {10, 50, 90};
    std::multiset<int32_t> xs;
    int moved = 0;
    for (size_t i = 0; i < heroes.size(); ++i) {
        xs.insert(heroes[i]->x);
        moved += heroes[i]->x != before[i];
    }
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(xs, (std::multiset<int32_t>{10, 50, 90}));
}

// Swap position exchanges exactly two of the objects the group met, once its actions are done;
// a group that met one object moves nothing.
TEST(CommonRoutines, SwapPositionExchangesTwoListedObjects) {
    {
        PlayedApp played(Stage({FirstLoop().action(HeroDoes(CA::kSwapPosition))}));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(2));
        ExpectOneExchange(played.state());
        played.finish();
    }
    {
        PlayedApp played(Stage({FirstLoop().action(ObjectDoes(kActiveKind, kRock, CA::kSwapPosition))}));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(2));
        for (ObjectHeader* hero : Heroes(played.state())) EXPECT_EQ(hero->y, 10);
        played.finish();
    }
}

// The negated overlap test with no partner passes; overlapping objects fail it. The heroes at
// x 10, 50 and 90 (8 pixels wide) lie apart; the one at 50 covers the rock.
TEST(CommonRoutines, OverlapAndItsNegation) {
    auto overlap = [](uint16_t partner) { return HeroIs(CC::kOverlapping).param(ObjectParam(partner, kActiveKind)); };
    const std::vector<Case> cases = {
        {"the hero on the rock overlaps it",
         {EveryLoop(overlap(kRock)).action(MarkSelected())},
         {},
         {0, 1, 0}},
        {"NOT keeps the heroes away from the rock, and fails when any overlapped",
         {EveryLoop(overlap(kRock).negated()).action(SetGlobal(0, "1"))},
         {{0, 0}}},
        {"NOT with every hero away from the rock passes",
         {FirstLoop().action(HeroDoes(CA::kSetY).param(Expr("200"))),
          EveryLoop(overlap(kRock).negated()).action(SetGlobal(0, "1"))},
         {{0, 1}}},
        {"negated with no object passes",
         {FirstLoop().action(HeroDoes(CA::kDestroy)),
          EveryLoop(overlap(kRock).negated()).action(SetGlobal(0, "1"))},
         {{0, 1}}},
        // The second part fails before its overlap test: under the failed flag the test leaves no
        // hero selected, so the part marks none for the actions the first part lets run.
        {"in a failed part of an OR the overlap selects nothing",
         {EveryLoop(CompareGlobal(1, kEqual, "0"))
              .condition(OrFiltered())
              .condition(std::move(HeroIs(CC::kCompareX).param(Compare(kGreater, "0")).everyLoop()))
              .condition(CompareGlobal(0, kEqual, "99"))
              .condition(overlap(kRock))
              .action(MarkSelected())},
         {},
         {0, 0, 0}},
    };
    for (const Case& c : cases) Play(c, true);
}

// Overlaps are the objects' shapes, as the collision event sees them: two images whose boxes
// cover each other but whose opaque corners lie apart do not overlap.
TEST(CommonRoutines, OverlapIsByTheObjectsShapes) {
    constexpr uint16_t kCorner = 1, kOpposite = 2;
    std::string topLeft, bottomRight;
    for (int y = 0; y < 16; ++y) {
        topLeft += (y < 4 ? std::string(4, 'a') + std::string(12, '.') : std::string(16, '.')) + "\n";
        bottomRight += (y >= 12 ? std::string(12, '.') + std::string(4, 'b') : std::string(16, '.')) + "\n";
    }
    struct Shape {
        const char* what;
        int32_t oppositeX, oppositeY;
        bool negated;
        int32_t expected;
    };
    const Shape kCases[] = {
        {"boxes on each other, opaque corners apart", 50, 50, false, 0},
        {"the same with NOT", 50, 50, true, 1},
        {"opaque corners on each other", 38, 38, false, 1},
        {"the same with NOT", 38, 38, true, 0},
    };
    for (const Shape& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + (c.negated ? " (NOT)" : ""));
        AppSpec spec;
        AddImages(spec, {Picture(topLeft), Picture(bottomRight)});
        spec.definitions = {{.number = kCorner, .kind = kActiveKind, .name = "Corner", .properties = PropertiesBody(ShowingImage(1))},
                            {.number = kOpposite, .kind = kActiveKind, .name = "Opposite", .properties = PropertiesBody(ShowingImage(2))}};
        FrameSpec frame;
        frame.items = {{1, kCorner, 50, 50, 0, 0}, {2, kOpposite, c.oppositeX, c.oppositeY, 0, 0}};
        Element overlap = ObjectIs(kActiveKind, kCorner, CC::kOverlapping).param(ObjectParam(kOpposite, kActiveKind));
        if (c.negated) overlap.negated();
        EventProgramWriter writer;
        writer.group(EveryLoop(std::move(overlap)).action(SetGlobal(0, "1")));
        frame.events.raw(writer.bytes());
        spec.frames = {frame};
        spec.globalValues = {0};
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << played.loadError();
        ASSERT_TRUE(played.playLoops(2));
        EXPECT_EQ(played.globalInt(0), c.expected);
        played.finish();
    }
}

// The swap waits for the end of its own group's actions, and runs once, also when an action of
// the group ran a fast loop whose events were evaluated in between, when the list already held
// two objects (the first hero and the rock).
TEST(CommonRoutines, SwapRunsOnceAfterANestedEvaluation) {
    const Element runLoop = SystemAction(SystemActions::kRunFastLoop).param(StringExpr("\"inner\"")).param(Expr("1"));
    PlayedApp played(Stage({FirstLoop().action(ObjectDoes(kActiveKind, kRock, CA::kSetPosition).param(FramePosition(200, 100))),
                            FirstLoop()
                                .action(HeroDoes(CA::kSwapPosition))
                                .action(ObjectDoes(kActiveKind, kRock, CA::kSwapPosition))
                                .action(Element(runLoop)),
                            Group()
                                .condition(SystemCondition(SystemConditions::kOnFastLoop).param(StringExpr("\"inner\"")))
                                .action(AddToGlobal(0, "1"))}));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(2));
    EXPECT_EQ(played.globalInt(0), 1) << "the fast loop ran";
    std::vector<ObjectHeader*> objects = Heroes(played.state());
    for (int32_t n = 0; n < played.state()->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(played.state(), n); o && o->creationId && o->definitionNumber == kRock)
            objects.push_back(o);
    ASSERT_EQ(objects.size(), 4u);
    const std::pair<int32_t, int32_t> before[] = {{10, 10}, {50, 10}, {90, 10}, {200, 100}};
    std::multiset<std::pair<int32_t, int32_t>> now;
    int moved = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        now.insert({objects[i]->x, objects[i]->y});
        moved += std::pair(objects[i]->x, objects[i]->y) != before[i];
    }
    EXPECT_EQ(moved, 2) << "one exchange: a second would move none, three or four";
    EXPECT_EQ(now, (std::multiset<std::pair<int32_t, int32_t>>(std::begin(before), std::end(before))));
    played.finish();
}

// A text object the frame's start made is parked by the common destroy (hidden, kept), and the
// show-at-position action shows that same object again where it stands.
TEST(CommonRoutines, DestroyParksAFrameTextForReuse) {
    constexpr uint16_t kText = 1;
    AppSpec spec;
    spec.definitions = {{.number = kText, .kind = kTextKind, .name = "Text",
                         .properties = TextBody({.width = 40, .height = 12, .paragraphs = {{.text = "One"}, {.text = "Two"}}})}};
    FrameSpec frame;
    frame.items = {{1, kText, 10, 10, 0, 0}};
    EventProgramWriter writer;
    writer.group(FirstLoop().action(ObjectDoes(kTextKind, kText, CA::kDestroy)));
    writer.group(EveryLoop(CompareGlobal(0, kEqual, "1"))
                     .action(TextDoes(kText, TextActions::kShowAt).param(FramePosition(10, 10)).param(Short(1))));
    writer.group(EveryLoop().action(AddToGlobal(0, "1")));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << played.loadError();
    auto texts = [&] {
        std::vector<ObjectHeader*> out;
        for (int32_t n = 0; n < played.state()->maxObjects; ++n)
            if (ObjectHeader* o = ObjectByNumber(played.state(), n); o && o->creationId && o->kind == kTextKind)
                out.push_back(o);
        return out;
    };
    ASSERT_TRUE(played.playLoops(1));
    std::vector<ObjectHeader*> parked = texts();
    ASSERT_EQ(parked.size(), 1u) << "parked, not destroyed";
    const int32_t number = parked[0]->number;
    EXPECT_TRUE(parked[0]->stateFlags & ObjectStateFlags::kTextHidden);
    EXPECT_FALSE(parked[0]->stateFlags & ObjectStateFlags::kBeingDestroyed);
    SpriteBlock* s = SpriteBlockOf(parked[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->spriteState & SpriteState::kHidden);
    ASSERT_TRUE(played.playLoops(3));
    std::vector<ObjectHeader*> shown = texts();
    ASSERT_EQ(shown.size(), 1u) << "the parked object is reused";
    EXPECT_EQ(shown[0]->number, number);
    EXPECT_FALSE(shown[0]->stateFlags & ObjectStateFlags::kTextHidden);
    EXPECT_FALSE(SpriteBlockOf(shown[0])->spriteState & SpriteState::kHidden);
    played.finish();
}

// Pick by fixed value (condition -7 of the object-creation kind) names an object of any kind.
TEST(CommonRoutines, PickByFixedValueTakesAnyKind) {
    constexpr uint16_t kText = 1;
    AppSpec spec;
    spec.definitions = {{.number = kText, .kind = kTextKind, .name = "Text",
                         .properties = TextBody({.paragraphs = {{.text = "One"}}})}};
    FrameSpec frame;
    frame.items = {{1, kText, 10, 10, 0, 0}};
    EventProgramWriter writer;
    writer.group(EveryLoop(Condition(ObjectKind::kCreate, -7).param(Expr(ObjectExpr(kTextKind, CE::kFixedValue, kText))))
                     .action(SetGlobal(0, "1")));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(2));
    EXPECT_EQ(played.globalInt(0), 1);
    played.finish();
}

TEST(CommonRoutines, DirectionFromVectorAndMasks) {
    struct V {
        int32_t dx, dy, expected;
    } vectors[] = {{0, 10, 24}, {0, 0, 24}, {0, -3, 8}, {5, 0, 0}, {-5, 0, 16}, {7, 7, 28}, {1, -100, 8},
                   {-7, 7, 20}, {-7, -7, 12}, {INT32_MIN, 1, 16}, {100, -1, 0}};
    for (const V& v : vectors) EXPECT_EQ(DirectionFromVector(v.dx, v.dy), v.expected) << v.dx << "," << v.dy;
    FrameRunState f{};
    f.randomSeed = 99;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomDirectionFromMask(&f, 1u << 8), 8);
    for (int i = 0; i < 20; ++i) {
        const int32_t d = RandomDirectionFromMask(&f, 1u | 1u << 16);
        EXPECT_TRUE(d == 0 || d == 16) << d;
    }
    EXPECT_EQ(CommonConditionNegation(CC::kCompareX), Negation::kIgnored);
    EXPECT_EQ(CommonConditionNegation(CC::kFacing), Negation::kPerObject);
    EXPECT_EQ(CommonConditionNegation(-70), Negation::kIgnored);
}

} // namespace

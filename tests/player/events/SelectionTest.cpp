// Object selection through generated programs whose object conditions and actions are those of
// an in-process extension: lazy selections, action walks across repeat passes, OR merging,
// qualifiers, negation per object, and the selection utilities.
#include "player/events/Selection.h"
#include "player/events/Evaluation.h"
#include "player/events/EventProgram.h"
#include "player/events/Prepare.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestExtension.h"
#include "tests/support/EventTestFrame.h"

#include <gtest/gtest.h>

#include <random>

using namespace zrtest;
namespace TX = zrtest::TestExtension;

namespace {

constexpr int16_t kKind = 32;
constexpr uint16_t kA = 1, kB = 2, kC = 3, kQ = 7;

Element ExtCondition(int code, uint16_t objectInfo) {
    return Condition(kKind, ExtensionConditionNumber(code), objectInfo);
}
Element ExtAction(int code, uint16_t objectInfo) {
    return Action(kKind, ExtensionActionNumber(code), objectInfo);
}
Element ValueIs(uint16_t objectInfo, CompareCode code, const char* infix) {
    return ExtCondition(TX::kValue, objectInfo).param(Compare(code, infix)).everyLoop();
}
Element Add(uint16_t objectInfo, const char* infix = "0") {
    return ExtAction(TX::kAddToValue, objectInfo).param(Expr(infix));
}

// Entries A (values 1 2 3), B (5 objects, values 10..14) and C (values 20 21), A and C in
// qualifier Q.
class Selection : public ::testing::Test {
protected:
    EventTestFrame frame;
    std::vector<ObjectHeader*> a, b, c;
    EventProgramWriter writer;

    void SetUp() override {
        frame.addEntry(kA, kKind, 0, {kQ});
        frame.addEntry(kB, kKind);
        frame.addEntry(kC, kKind, 0, {kQ});
        for (int i = 0; i < 3; ++i) a.push_back(frame.addObject(kA, 10 * i, 0, 8, 8));
        for (int i = 0; i < 5; ++i) b.push_back(frame.addObject(kB, 10 * i, 50, 8, 8));
        for (int i = 0; i < 2; ++i) c.push_back(frame.addObject(kC, 10 * i, 100, 8, 8));
        for (int i = 0; i < 3; ++i) a[size_t(i)]->definitionValue = i + 1;
        for (int i = 0; i < 5; ++i) b[size_t(i)]->definitionValue = 10 + i;
        for (int i = 0; i < 2; ++i) c[size_t(i)]->definitionValue = 20 + i;
        frame.setExtensions({TestExtensionRecord()});
        writer.qualifier(kQ, kKind);
        TestExtensionJournal().clear();
    }
    void Run() {
        ASSERT_EQ(frame.start(writer), 0) << frame.listing();
        TestExtensionJournal().clear();
        frame.runLoop();
    }
    std::string Name(const std::vector<ObjectHeader*>& objects, size_t i) {
        return std::to_string(objects[i]->number);
    }
    std::vector<std::string>
    Adds(const std::vector<std::pair<const std::vector<ObjectHeader*>*, size_t>>& objects) {
        std::vector<std::string> lines;
        for (auto& [list, i] : objects) lines.push_back("add " + Name(*list, i) + " 0");
        return lines;
    }
    const std::vector<std::string>& Journal() { return TestExtensionJournal(); }
};

} // namespace

TEST_F(Selection, ActionsOnAnUntestedEntryActOnAllItsObjects) {
    writer.group(Group().condition(ValueIs(kA, kGreater, "1")).action(Add(kB)));
    Run();
    EXPECT_EQ(Journal(), Adds({{&b, 0}, {&b, 1}, {&b, 2}, {&b, 3}, {&b, 4}}));
}

TEST_F(Selection, ActionsActOnceOnEachSelectedObject) {
    writer.group(
        Group().condition(ValueIs(kA, kGreater, "1")).action(Add(kA, "100")).action(Add(kA, "1000")));
    Run();
    EXPECT_EQ(a[0]->definitionValue, 1);
    EXPECT_EQ(a[1]->definitionValue, 1102);
    EXPECT_EQ(a[2]->definitionValue, 1103);
    EXPECT_EQ(Journal().size(), 4u);
}

TEST_F(Selection, AnObjectParameterWithALongerListRepeatsTheActionsObjects) {
    writer.group(Group()
                     .condition(ValueIs(kA, kGreater, "0"))
                     .action(ExtAction(TX::kJournalPair, kA).param(ObjectParam(kB, kKind))));
    Run();
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back("pair " + Name(a, size_t(i % 3)) + " " + Name(b, size_t(i)));
    EXPECT_EQ(Journal(), expected);
}

TEST_F(Selection, AnEmptiedEntryGivesActionsNoObjectAndExpressionsItsFirst) {
    // A filtered OR whose first part empties A and whose second part holds: the group runs, A's
    // selection is empty, B is untested.
    auto emptiedA = [] {
        return Group()
            .condition(ValueIs(kA, kGreater, "100"))
            .condition(OrFiltered())
            .condition(Always().everyLoop());
    };
    writer.group(emptiedA().action(ExtAction(TX::kAddToValue, kB).param(Expr("$32.80[1]"))));
    writer.group(emptiedA().action(Add(kA, "1")));
    Run();
    // The expression walks all of A (values 1 2 3), one object per pass; the action on A found none.
    ASSERT_EQ(Journal().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Journal()[i], "add " + Name(b, i) + " " + std::to_string(i % 3 + 1));
    EventAction* onA = GetGroupAction(NextGroup(FirstGroup(frame.program())), 0);
    EXPECT_TRUE(onA->flags & ActionFlags::kNoObject);
}

TEST_F(Selection, FilteredOrMergesItsPartsInDefinitionOrder) {
    writer.group(Group()
                     .condition(ValueIs(kA, kEqual, "3"))
                     .condition(OrFiltered())
                     .condition(ValueIs(kA, kLess, "2"))
                     .condition(SystemCondition(
                         SystemConditions::kNever)) // this part fails, but what it selected counts
                     .condition(OrFiltered())
                     .condition(ValueIs(kA, kEqual, "2"))
                     .action(Add(kA)));
    Run();
    EXPECT_EQ(Journal(), Adds({{&a, 0}, {&a, 1}, {&a, 2}}));
    EXPECT_EQ(frame.entry(kA)->selectedCount, 3);
}

TEST_F(Selection, LogicalOrRunsWithThePartsThatHeld) {
    writer.group(Group()
                     .condition(ValueIs(kA, kEqual, "7"))
                     .condition(OrLogical())
                     .condition(ValueIs(kA, kGreater, "1"))
                     .action(Add(kA)));
    // And a logical OR whose first part holds, then a part with a failing object condition.
    writer.group(Group()
                     .condition(ValueIs(kB, kEqual, "10"))
                     .condition(OrLogical())
                     .condition(ValueIs(kC, kEqual, "99"))
                     .action(Add(kB)));
    Run();
    EXPECT_EQ(Journal(), Adds({{&a, 1}, {&a, 2}, {&b, 0}}));
}

TEST_F(Selection, QualifiersWalkTheirMembersInOrder) {
    writer.group(
        Group()
            .condition(ExtCondition(TX::kValue, QualifierId(kQ)).param(Compare(kGreater, "1")).everyLoop())
            .action(Add(QualifierId(kQ))));
    Run();
    EXPECT_EQ(Journal(), Adds({{&a, 1}, {&a, 2}, {&c, 0}, {&c, 1}}));
}

TEST_F(Selection, NegationAppliesPerObject) {
    for (int i = 0; i < 3; ++i) a[size_t(i)]->definitionValue = 2 + i; // 2 3 4: one odd
    writer.group(Group().condition(ExtCondition(TX::kValueIsOdd, kA).negated().everyLoop()).action(Add(kA)));
    writer.group(Group().condition(ExtCondition(TX::kValueIsOdd, kA).everyLoop()).action(Add(kA, "10")));
    Run();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"add " + Name(a, 0) + " 0", "add " + Name(a, 2) + " 0",
                                                   "add " + Name(a, 1) + " 10"}));
}

TEST_F(Selection, ConditionSelectionsAreBuiltLazilyAndStamped) {
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    frame.beginLoop();
    ++f->selectionStamp;
    uint16_t refA = frame.indexOf(kA);
    int32_t count = 0;
    ObjectHeader* first = FirstSelectedOf(f, refA, &count);
    EXPECT_EQ(first, a[0]);
    EXPECT_EQ(count, 3);
    // Walk and deselect the middle object; the walk goes on after it.
    EXPECT_EQ(NextSelectedObject(f), a[1]);
    DeselectCurrentObject(f);
    EXPECT_EQ(NextSelectedObject(f), a[2]);
    EXPECT_EQ(NextSelectedObject(f), nullptr);
    EXPECT_EQ(frame.entry(kA)->selectedCount, 2);
    // Deselecting the first one through the entry's own link.
    FirstSelectedOf(f, refA);
    DeselectCurrentObject(f);
    EXPECT_EQ(NextSelectedObject(f), a[2]);
    // An object that is not the walk's is found in the chain.
    SelectObject(f, a[0]);
    DeselectObject(f, a[2]);
    EXPECT_EQ(FirstSelectedOf(f, refA, &count), a[0]);
    EXPECT_EQ(count, 1);
    // A new stamp stands for all objects again; the failed flag builds nothing.
    ++f->selectionStamp;
    f->failedFlag = 1;
    EXPECT_EQ(FirstSelectedOf(f, refA, &count), nullptr);
    EXPECT_EQ(count, 0);
    f->failedFlag = 0;
    // A qualifier reference sums its members and walks across them.
    ++f->selectionStamp;
    uint16_t refQ = RelocateObjectInfo(frame.program(), f, QualifierId(kQ), kKind);
    std::vector<ObjectHeader*> walked;
    for (ObjectHeader* o = FirstSelectedOf(f, refQ, &count); o; o = NextSelectedObject(f))
        walked.push_back(o);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(walked, (std::vector<ObjectHeader*>{a[0], a[1], a[2], c[0], c[1]}));
    // Selecting into a stale entry makes a selection of that object alone.
    ++f->selectionStamp;
    SelectObject(f, b[3]);
    EXPECT_EQ(FirstSelectedOf(f, frame.indexOf(kB), &count), b[3]);
    EXPECT_EQ(count, 1);
    SelectOnlyObject(f, refQ, c[1]);
    EXPECT_EQ(FirstSelectedOf(f, frame.indexOf(kA), &count), nullptr);
    EXPECT_EQ(FirstSelectedOf(f, frame.indexOf(kC), &count), c[1]);
    EXPECT_EQ(FirstSelectedOf(f, kNoReference, &count), nullptr);
    frame.endLoop();
}

TEST_F(Selection, KindWalksAndEmptySelections) {
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    ++f->selectionStamp;
    for (auto& word : f->kindSet) word = 0;
    std::vector<ObjectHeader*> walked;
    for (ObjectHeader* o = FirstObjectOfKind(f, kKind); o; o = NextObjectOfKind(f)) walked.push_back(o);
    EXPECT_EQ(walked.size(), 10u);
    EmptyKindSelection(f, kKind);
    EXPECT_EQ(FirstObjectOfKind(f, kKind), nullptr);
    ++f->selectionStamp;
    for (auto& word : f->kindSet) word = 0;
    EmptySelection(f, frame.indexOf(kB));
    walked.clear();
    for (ObjectHeader* o = FirstObjectOfKind(f, -1); o; o = NextObjectOfKind(f)) walked.push_back(o);
    EXPECT_EQ(walked.size(), 5u); // A and C, B emptied
    EmptyAllSelections(f);
    EXPECT_EQ(FirstSelectedOf(f, frame.indexOf(kA)), nullptr);
}

TEST_F(Selection, PicksCountWithoutChangingSelections) {
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    ++f->selectionStamp;
    int32_t count = 0;
    EXPECT_EQ(PickNthObject(f, frame.indexOf(kB), 2, &count), b[2]);
    EXPECT_EQ(PickNthObject(f, frame.indexOf(kB), 9, &count), nullptr);
    EXPECT_EQ(count, 5);
    b[1]->stateFlags |= ObjectStateFlags::kBeingDestroyed;
    EXPECT_EQ(PickNthObject(f, frame.indexOf(kB), 1, &count), b[2]);
    EXPECT_EQ(PickNthObject(f, frame.indexOf(kB), 9, &count), nullptr);
    EXPECT_EQ(count, 4);
    b[1]->stateFlags = 0;
    uint16_t refQ = RelocateObjectInfo(frame.program(), f, QualifierId(kQ), kKind);
    EXPECT_EQ(PickNthObject(f, refQ, 3, &count), c[0]);
    EXPECT_EQ(PickNthOfKind(f, 0, 8, &count), c[0]);
    EventZone zone{0, 40, 25, 60}; // b0..b2 by hot spot (x 0, 10, 20; y 50)
    EXPECT_EQ(PickNthInZone(f, frame.indexOf(kB), zone, 3, &count), b[2]);
    EXPECT_EQ(PickNthOfKindInZone(f, zone, 0, kKind, &count), b[0]);
    EXPECT_NE(frame.entry(kB)->stamp, f->selectionStamp); // nothing was selected
    EXPECT_EQ(SelectObjectsInZone(f, zone, kKind), 3);
    EXPECT_EQ(SelectObjectsInZone(f, EventZone{0, 40, 20, 60}, 0), 2); // filters the current selection
    // A horizontal line through the A row (y 0..7) and a vertical one through column 0.
    ++f->selectionStamp;
    EXPECT_EQ(SelectObjectsCrossingLine(f, -5, 3, 100, 3), 3);
    ++f->selectionStamp;
    EXPECT_EQ(SelectObjectsCrossingLine(f, 4, -10, 4, 200), 3);
}

TEST(SelectionSegments, SegmentTestAgreesWithSampling) {
    std::mt19937 random(12345);
    auto coordinate = [&](int range) { return int32_t(random() % uint32_t(range)) - range / 2; };
    ObjectHeader object{};
    for (int trial = 0; trial < 20000; ++trial) {
        object.x = coordinate(40);
        object.y = coordinate(40);
        object.hotSpotX = 0;
        object.hotSpotY = 0;
        object.width = 1 + int32_t(random() % 12);
        object.height = 1 + int32_t(random() % 12);
        int32_t x1 = coordinate(60), y1 = coordinate(60);
        int32_t x2 = trial % 7 == 0 ? x1 : coordinate(60); // vertical and degenerate segments too
        int32_t y2 = trial % 11 == 0 ? y1 : coordinate(60);
        // The pixels the object covers, against points sampled densely along the segment.
        bool sampled = false;
        for (int s = 0; s <= 4000 && !sampled; ++s) {
            double t = s / 4000.0;
            double px = x1 + (x2 - x1) * t, py = y1 + (y2 - y1) * t;
            sampled = px >= object.x && px <= object.x + object.width - 1 && py >= object.y &&
                      py <= object.y + object.height - 1;
        }
        bool exact = SegmentCrossesObject(x1, y1, x2, y2, &object);
        // Sampling can only miss grazing contacts; it never finds one the exact test lacks.
        if (sampled) {
            EXPECT_TRUE(exact) << x1 << "," << y1 << " " << x2 << "," << y2;
        }
    }
    object = {};
    object.width = object.height = 10;
    EXPECT_TRUE(SegmentCrossesObject(5, 5, 5, 5, &object));
    EXPECT_FALSE(SegmentCrossesObject(15, 5, 15, 5, &object));
    EXPECT_FALSE(SegmentCrossesObject(-5, 20, 30, 12, &object)); // its extension would cross
    object.width = 0;
    EXPECT_FALSE(SegmentCrossesObject(0, 0, 5, 5, &object));
}

TEST_F(Selection, OccurrencesAreNewOnlyAfterALoopWithout) {
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    auto loop = [&](bool record) {
        frame.beginLoop();
        int answer = record ? IsNewThisLoop(f, 77, a[0]) : -1;
        frame.endLoop();
        return answer;
    };
    EXPECT_EQ(loop(true), 1);
    EXPECT_EQ(loop(true), 0);
    EXPECT_EQ(loop(false), -1);
    EXPECT_EQ(loop(true), 1);
    // Within one loop: a second record of the same value answers 0; the list holds 127 values.
    frame.beginLoop();
    EXPECT_EQ(IsNewThisLoop(f, 5, a[1]), 1);
    EXPECT_EQ(IsNewThisLoop(f, 5, a[1]), 0);
    for (int v = 6; v < 6 + 126; ++v) EXPECT_EQ(IsNewThisLoop(f, v, a[1]), 1);
    EXPECT_EQ(IsNewThisLoop(f, 1000, a[1]), 0);
    frame.endLoop();
    // Without scratch room nothing is recorded.
    f->scratchEnd = f->scratchPosition;
    EXPECT_EQ(IsNewThisLoop(f, 9, a[2]), 0);
}

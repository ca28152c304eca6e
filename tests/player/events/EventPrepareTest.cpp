// Preparation: references, qualifier lists, triggered tables and their lists, group flags,
// obstacle lists, wrap borders, and the objects linked to their entries.
#include "player/events/Evaluation.h"
#include "player/events/EventProgram.h"
#include "player/events/Prepare.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestExtension.h"
#include "tests/support/EventTestFrame.h"

#include <gtest/gtest.h>

#include <set>

using namespace zrtest;

namespace {

constexpr int16_t kActive = 2;

// The pairs of a list, as (group offset, condition offset).
std::vector<std::pair<uint32_t, uint32_t>> Pairs(const uint32_t* list) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (; list && list[0] != kEndOfEventList; list += 2) pairs.push_back({list[0], list[1]});
    return pairs;
}

const uint32_t* ObjectList(EventTestFrame& frame, int16_t number, int16_t condition) {
    ObjectInfoEntry* entry = frame.entry(number);
    return TriggeredList(frame.state(), frame.state()->eventTableBuffer + entry->triggeredTable / 4,
                         condition);
}

EventGroup* GroupNumber(EventTestFrame& frame, int n) {
    EventGroup* group = FirstGroup(frame.program());
    while (n-- > 0) group = NextGroup(group);
    return group;
}

uint32_t Offset(EventTestFrame& frame, const void* at) {
    return uint32_t(static_cast<const uint8_t*>(at) - frame.program().groups);
}

} // namespace

TEST(EventPrepare, OrGroupsTakeTheirFirstOrCode) {
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(Always())
                     .condition(OrFiltered())
                     .condition(Always())
                     .condition(OrLogical())
                     .condition(Always())
                     .condition(OrFiltered())
                     .condition(Always()));
    writer.group(Group()
                     .condition(Always())
                     .condition(OrLogical())
                     .condition(Always())
                     .condition(OrFiltered())
                     .condition(Always()));
    writer.group(Group().condition(Always()).flags(0x1000)); // a stored OR bit goes
    EventTestFrame frame;
    ASSERT_EQ(frame.start(writer), 0);
    struct Expect {
        uint16_t flags;
        int16_t code;
    } expected[] = {{GroupFlags::kOr, -24}, {GroupFlags::kOr | GroupFlags::kLogicalOr, -25}, {0, 0}};
    for (int g = 0; g < 3; ++g) {
        EventGroup* group = GroupNumber(frame, g);
        EXPECT_EQ(group->flags & (GroupFlags::kOr | GroupFlags::kLogicalOr), expected[g].flags) << g;
        EventElement* element = FirstElement(group);
        for (int i = 0; i < group->conditionCount; ++i, element = NextElement(element)) {
            if (i % 2) {
                EXPECT_EQ(element->number, expected[g].code) << g << " " << i;
            }
        }
    }
}

TEST(EventPrepare, LeadingConditionsEnterTheirTables) {
    EventProgramWriter writer;
    // Menu command, OR, close request: the group is in the lists of both.
    writer.group(Group()
                     .condition(SystemCondition(SystemConditions::kMenuChosen).param(Long(5)))
                     .condition(OrFiltered())
                     .condition(SystemCondition(SystemConditions::kCloseRequested))
                     .action(SetGlobal(0, "1")));
    // A following condition that does not lead enters no list.
    writer.group(Group()
                     .condition(SystemCondition(SystemConditions::kCloseRequested))
                     .condition(SystemCondition(SystemConditions::kMenuChosen).param(Long(6))));
    // Every loop: in the per-loop list only.
    writer.group(Group()
                     .condition(Always().everyLoop())
                     .condition(SystemCondition(SystemConditions::kCloseRequested).everyLoop()));
    writer.group(Group().condition(Condition(ObjectKind::kTimer, TimerConditions::kTimerReached))); // the timer list
    writer.conditionCount(-1, 3);                       // a header that undercounts the system kind
    EventTestFrame frame;
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    EventGroup* g0 = GroupNumber(frame, 0);
    EventGroup* g1 = GroupNumber(frame, 1);
    EventGroup* g2 = GroupNumber(frame, 2);
    EventElement* menu = FirstElement(g0);
    EventElement* close = NextElement(NextElement(menu));
    auto menuList = Pairs(SystemEventList(f, MakeEventCode(-1, -14)));
    auto closeList = Pairs(SystemEventList(f, MakeEventCode(-1, -21)));
    EXPECT_EQ(menuList,
              (std::vector<std::pair<uint32_t, uint32_t>>{{Offset(frame, g0), Offset(frame, menu)}}));
    EXPECT_EQ(closeList, (std::vector<std::pair<uint32_t, uint32_t>>{
                             {Offset(frame, g0), Offset(frame, close)},
                             {Offset(frame, g1), Offset(frame, FirstElement(g1))}}));
    EXPECT_EQ(Pairs(f->perLoopList), (std::vector<std::pair<uint32_t, uint32_t>>{
                                         {Offset(frame, g2), Offset(frame, FirstElement(g2))}}));
    EXPECT_EQ(Pairs(f->timerList).size(), 1u);
    EXPECT_EQ(SystemEventList(f, MakeEventCode(-1, -26)), nullptr);
    EXPECT_EQ(SystemEventList(f, MakeEventCode(-1, -27)), nullptr); // beyond the table: no list, no read
    EXPECT_EQ(SystemEventList(f, MakeEventCode(-1, 5)), nullptr);
    EXPECT_EQ(SystemEventList(f, MakeEventCode(3, -1)), nullptr);

    // Raised, the menu event runs its group once with the command's value.
    f->eventValue1 = 5;
    TriggerSystemEvent(f, MakeEventCode(-1, -14));
    EXPECT_EQ(frame.globalInt(0), 1);
}

TEST(EventPrepare, ObjectReferencesTablesAndEventFlags) {
    EventTestFrame frame;
    frame.addEntry(1, kActive, ObjectFlags::kMovement);
    frame.addEntry(2, kActive);
    frame.addEntry(3, 7);
    frame.addEntry(4, kActive, 0, {5});
    ObjectHeader* one = frame.addObject(1);
    ObjectHeader* two = frame.addObject(2);
    EventProgramWriter writer;
    writer.qualifier(5, kActive).qualifier(6, kActive).qualifier(5, 7);
    // 0: a collision of 1 with 2, with a stop of 1: both tables, an obstacle list for 1.
    writer.group(Group()
                     .condition(Condition(kActive, -14, 1).param(ObjectParam(2, kActive)))
                     .action(Action(kActive, 4, 1)));
    // 1: a collision of 1 with itself enters its table once.
    writer.group(Group().condition(Condition(kActive, -14, 1).param(ObjectParam(1, kActive))));
    // 2: a backdrop collision and a bounce of 2: flags 0x8010, no list.
    writer.group(Group().condition(Condition(kActive, -13, 2)).action(Action(kActive, 9, 2)));
    // 3: leaving through the right border (2) with the wrap action: wrap borders of 1.
    writer.group(Group()
                     .condition(Condition(kActive, -12, 1).param(Short(2, ParameterType::kShort14)))
                     .action(Action(kActive, 8, 1))
                     .action(Action(kActive, 25, 1)));
    // 4: unknown object-info numbers and qualifiers resolve to none.
    writer.group(Group()
                     .condition(Condition(kActive, -11, 9).param(Short(15, ParameterType::kShort14)))
                     .action(Action(kActive, 80, QualifierId(6)).param(Short(0)))
                     .action(Action(kActive, 81, QualifierId(5)))
                     .action(SetGlobal(0, "$2.80[9] + $7.80[3]"))
                     .action(Action(kActive, 82, 2).param(ObjectParam(9, kActive))));
    ASSERT_EQ(frame.start(writer), 0) << frame.listing();
    FrameRunState* f = frame.state();

    EXPECT_EQ(Pairs(ObjectList(frame, 1, -14)).size(), 2u);
    EXPECT_EQ(Pairs(ObjectList(frame, 2, -14)).size(), 1u);
    EXPECT_EQ(ObjectList(frame, 3, -14), nullptr);
    EXPECT_EQ(Pairs(ObjectList(frame, 2, -13)).size(), 1u);
    EXPECT_EQ(ObjectList(frame, 1, -200), nullptr);

    ObjectInfoEntry* e1 = frame.entry(1);
    ObjectInfoEntry* e2 = frame.entry(2);
    EXPECT_EQ(e1->eventFlags & 0x0F00,
              ObjectInfoEventFlags::kOverlapTests | ObjectInfoEventFlags::kPlayAreaTests);
    EXPECT_EQ(e2->eventFlags, ObjectInfoEventFlags::kOverlapTests |
                                  ObjectInfoEventFlags::kBackdropCollisions |
                                  ObjectInfoEventFlags::kObstacles | ObjectInfoEventFlags::kBackdropObstacle |
                                  ObjectInfoEventFlags::kNonSpriteOverlaps);
    EXPECT_EQ(e2->obstacleList, -1);
    ASSERT_GE(e1->obstacleList, 0);
    EXPECT_EQ(f->obstacleBuffer[e1->obstacleList], 2);
    EXPECT_EQ(f->obstacleBuffer[e1->obstacleList + 1], 0xFFFF);
    EXPECT_EQ(e1->wrapBorders, 2);
    EXPECT_EQ(e2->wrapBorders, 0); // no movement: not computed

    EXPECT_EQ(GroupNumber(frame, 0)->flags, GroupFlags::kStopOrBounce);
    EXPECT_EQ(GroupNumber(frame, 3)->flags, GroupFlags::kGroupObjectList);

    // References: plain, qualifier with a member, qualifier without, unknown.
    EventElement* e = FirstElement(GroupNumber(frame, 4));
    EXPECT_EQ(e->reference, kNoReference);
    e = NextElement(e);
    EXPECT_EQ(e->reference, kNoReference); // qualifier 6 lists no entry
    e = NextElement(e);
    ASSERT_TRUE(e->reference & kQualifierReference);
    size_t members;
    const QualifierPair* pairs = QualifierMembersOf(f, e->reference, &members);
    ASSERT_EQ(members, 1u);
    EXPECT_EQ(pairs[0].number, 4);
    EXPECT_EQ(pairs[0].index, frame.indexOf(4));
    EXPECT_EQ(frame.program().qualifiers[1].listOffset, 0);
    EXPECT_EQ(frame.program().qualifiers[2].listOffset, 0); // qualifier 5 of kind 7: no member
    EXPECT_EQ(RelocateObjectInfo(frame.program(), f, 2, kActive), frame.indexOf(2));

    // The objects know their entries, tables and flags.
    EXPECT_EQ(one->objectInfo, e1);
    EXPECT_EQ(one->ownEventTable, f->eventTableBuffer + e1->triggeredTable / 4);
    EXPECT_EQ(one->infoFlags, e1->eventFlags);
    EXPECT_TRUE(one->flags & ObjectFlags::kNeverCulled);
    EXPECT_EQ(two->infoFlags, e2->eventFlags);
    EXPECT_EQ(e1->objectCount, 1);
    EXPECT_EQ(e1->walkRun, 0xFFFFFFFFu);
}

TEST(EventPrepare, ExtensionTablesCoverEveryConditionUsed) {
    EventTestFrame frame;
    frame.addEntry(1, 32);
    frame.addEntry(2, 33); // a kind with no plug-in
    ObjectHeader* object = frame.addObject(2);
    frame.setExtensions({TestExtensionRecord()});
    EventProgramWriter writer;
    writer.group(
        Group().condition(Condition(33, ExtensionConditionNumber(400), 2)).action(SetGlobal(0, "7")));
    writer.group(Group().condition(Condition(32, ExtensionConditionNumber(1), 1)).action(SetGlobal(1, "7")));
    // A condition whose stored number names an entry of another kind, beyond that entry's table.
    frame.addEntry(5, 2);
    writer.group(
        Group().condition(Condition(32, ExtensionConditionNumber(300), 5)).action(SetGlobal(2, "7")));
    ASSERT_EQ(frame.start(writer), 0);
    ASSERT_NE(ObjectList(frame, 2, ExtensionConditionNumber(400)), nullptr);
    // Raised, it reaches a kind without routines: the condition answers false, nothing is read
    // out of bounds.
    TriggerObjectEvent(frame.state(), object, MakeEventCode(33, ExtensionConditionNumber(400)));
    TriggerObjectEvent(frame.state(), object, MakeEventCode(33, ExtensionConditionNumber(30000)));
    EXPECT_EQ(frame.globalInt(0), 0);
}

TEST(EventPrepare, PreparingAgainKeepsOnlyTheRunOnceBitOfMinusSix) {
    EventProgramWriter writer;
    writer.group(
        Group().condition(SystemCondition(SystemConditions::kRunOnce6)).flags(GroupFlags::kOnceFired));
    writer.group(Group()
                     .condition(SystemCondition(SystemConditions::kRunOnce))
                     .flags(GroupFlags::kOnceFired | GroupFlags::kEvery));
    EventTestFrame frame;
    ASSERT_EQ(frame.load(writer), 0);
    ASSERT_EQ(frame.prepare(), 0);
    EXPECT_EQ(GroupNumber(frame, 0)->flags, GroupFlags::kOnceFired);
    EXPECT_EQ(GroupNumber(frame, 1)->flags, 0);
    ASSERT_EQ(frame.prepare(), 0);
    EXPECT_EQ(GroupNumber(frame, 0)->flags, GroupFlags::kOnceFired);
    ReleasePreparedEvents(frame.state(), frame.program());
    EXPECT_EQ(frame.state()->eventListsBase, nullptr);
    EXPECT_FALSE(EventsPrepared(frame.state()));
    EXPECT_EQ(frame.prepare(), 0);
    EXPECT_TRUE(EventsPrepared(frame.state()));
}

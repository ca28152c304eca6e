// Events raised from outside the program: window input, plug-in events, object events and
// pushed object events, and nested evaluation inside actions.
#include "player/events/Evaluation.h"
#include "player/events/EventServices.h"
#include "player/events/Selection.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestExtension.h"
#include "tests/support/EventTestFrame.h"
#include "tests/support/InputElements.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

constexpr int16_t kKind = 32;

// A plug-in whose condition journals the event values it sees and whose action journals the
// group the player runs it for.
std::vector<std::string> g_seen;
intptr_t SeeValues(ObjectHeader* object, intptr_t, intptr_t) {
    FrameRunState* f = object->frameRunState;
    g_seen.push_back(std::to_string(f->eventValue1) + " " + std::to_string(f->eventValue2) + " player " +
                     std::to_string(f->currentPlayer));
    return 1;
}
intptr_t SeeGroup(ObjectHeader* object, intptr_t, intptr_t) {
    g_seen.push_back("group " +
                     std::to_string(reinterpret_cast<uint8_t*>(object->frameRunState->currentGroup) -
                                    object->frameRunState->groupsBase));
    return 0;
}
const ConditionRoutine kConditions[] = {SeeValues};
const ActionRoutine kActions[] = {SeeGroup};

ExtensionRunRecord SeeingRecord() {
    ExtensionRunRecord record{};
    record.info.conditions = kConditions;
    record.info.actions = kActions;
    record.info.conditionCount = 1;
    record.info.actionCount = 1;
    return record;
}

} // namespace

TEST(EventTriggers, MenuCommandsAndCloseRequests) {
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(SystemCondition(SystemConditions::kMenuChosen).param(Long(1005)))
                     .action(AddToGlobal(0, "1")));
    // The loop forms, behind a leading condition (a leading one would also enter the triggered table).
    writer.group(Group()
                     .condition(Always().everyLoop())
                     .condition(SystemCondition(SystemConditions::kMenuChosen).param(Long(1007)))
                     .action(AddToGlobal(1, "1")));
    writer.group(
        Group().condition(SystemCondition(SystemConditions::kCloseRequested)).action(AddToGlobal(2, "1")));
    writer.group(Group()
                     .condition(Always().everyLoop())
                     .condition(SystemCondition(SystemConditions::kCloseRequested))
                     .action(AddToGlobal(3, "1")));
    EventTestFrame frame;
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    frame.beginLoop();
    EXPECT_EQ(OnMenuCommand(f, 1005), 1);
    EXPECT_EQ(OnMenuCommand(f, 0x10000 | 1006), 0); // the high half of the word is not the command
    EXPECT_EQ(frame.globalInt(0), 1);
    EXPECT_EQ(OnMenuCommand(f, 1007), 0); // handled only by a triggered group
    RunLoopEvents(f);
    frame.endLoop();
    EXPECT_EQ(frame.globalInt(1), 1);
    frame.runLoop();
    EXPECT_EQ(frame.globalInt(1), 1); // the loop's command word was cleared

    frame.beginLoop();
    EXPECT_EQ(OnCloseRequest(f), 1);
    RunLoopEvents(f);
    frame.endLoop();
    EXPECT_EQ(frame.globalInt(2), 1);
    EXPECT_EQ(frame.globalInt(3), 1);
    frame.runLoop();
    EXPECT_EQ(frame.globalInt(3), 1);

    // A paused frame takes no input; the resume key (any key here) resumes it.
    f->pauseCount = 1;
    f->resumeKey = -1;
    EXPECT_EQ(OnMenuCommand(f, 1005), 0);
    EXPECT_EQ(OnCloseRequest(f), 0);
    EXPECT_EQ(frame.globalInt(0), 1);
    OnKeyDown(f, 'A');
    EXPECT_EQ(f->pauseCount, 0);
    EXPECT_EQ(f->lastResumeLoop, f->loopCount);
    f->pauseCount = 1;
    f->resumeKey = 'R';
    OnKeyDown(f, 'A');
    EXPECT_EQ(f->pauseCount, 1);
    OnKeyDown(f, 'R');
    EXPECT_EQ(f->pauseCount, 0);
    f->idleCounter = 9;
    OnKeyDown(f, 'A');
    EXPECT_EQ(f->idleCounter, 0);
}

TEST(EventTriggers, DroppedFiles) {
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(SystemCondition(SystemConditions::kFilesDropped))
                     .action(SetGlobal(0, "DroppedCount"))
                     .action(SetGlobalString(0, "DroppedName(1) + \"|\" + DroppedName(0)")));
    writer.group(Group()
                     .condition(Always().everyLoop())
                     .condition(SystemCondition(SystemConditions::kFilesDropped))
                     .action(AddToGlobal(1, "1")));
    EventTestFrame frame;
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    frame.beginLoop();
    OnDropFiles(f, {"C:\\a.txt", "b.dat"});
    RunLoopEvents(f);
    frame.endLoop();
    EXPECT_EQ(frame.globalInt(0), 2);
    EXPECT_EQ(frame.globalString(0), "b.dat|C:\\a.txt");
    EXPECT_EQ(frame.globalInt(1), 1);
    frame.runLoop();
    EXPECT_EQ(frame.globalInt(1), 1);
}

namespace {
// What the display would name under the pointer.
SpritesUnderPointer Sprites(std::vector<ObjectHeader*> objects) {
    return [objects] { return objects; };
}
} // namespace

TEST(EventTriggers, MouseButtonsAndClicksOnObjects) {
    EventTestFrame frame;
    frame.addEntry(1, 2);
    ObjectHeader* box = frame.addObject(1, 100, 100, 20, 10);
    ObjectHeader* sprite = frame.addObject(1, 0, 0, 5, 5);
    sprite->stateFlags = ObjectStateFlags::kLibrarySprite;
    ASSERT_EQ(frame.start(EventProgramWriter()), 0);
    FrameRunState* f = frame.state();
    f->mouseX = 105;
    f->mouseY = 105;
    f->mousePlayers = 1; // the mouse moves a player: buttons raise nothing
    OnMouseButton(f, 0x100, Sprites({sprite}));
    EXPECT_EQ(f->clickedObject, nullptr);
    EXPECT_NE(f->mouseButton, 0x100);
    f->mousePlayers = 0;
    OnMouseButton(f, 2, {});
    EXPECT_EQ(f->mouseButton, 2);
    EXPECT_EQ(f->eventValue1, 2);
    EXPECT_EQ(f->clickedObject, box);
    EXPECT_EQ(f->eventValue2, 1);
    EXPECT_EQ(f->currentEventCode, MakeEventCode(-6, -7));
    // The display names sprites under the pointer; one being destroyed is left out.
    f->clickedObject = nullptr;
    f->mouseX = 500;
    box->stateFlags = ObjectStateFlags::kBeingDestroyed;
    OnMouseButton(f, 0, Sprites({box}));
    EXPECT_EQ(f->clickedObject, nullptr);
    box->stateFlags = 0;
    OnMouseButton(f, 0, Sprites({sprite}));
    EXPECT_EQ(f->clickedObject, sprite);
}

// The objects that are not drawn as sprites are met where they stand when the walk of the
// table reaches them: one that the click event of a sprite moved under the pointer is clicked.
TEST(EventTriggers, ObjectsOffTheDisplayAreClickedWhereTheClickEventsLeaveThem) {
    EventTestFrame frame;
    frame.addEntry(1, 2);
    frame.addEntry(2, 2);
    ObjectHeader* sprite = frame.addObject(1, 500, 100, 5, 5);
    sprite->stateFlags = ObjectStateFlags::kLibrarySprite;
    frame.addObject(2, 100, 100, 20, 10);
    EventProgramWriter writer;
    writer.group(
        Group()
            .condition(ButtonClickedOn(0, 1))
            .action(
                Action(ObjectKind::kActive, CommonActions::kSetPosition, 2).param(FramePosition(500, 100))));
    writer.group(Group().condition(ButtonClickedOn(0, 2)).action(AddToGlobal(0, "1")));
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    f->mouseX = 505;
    f->mouseY = 105;
    frame.beginLoop();
    OnMouseButton(f, 0, Sprites({sprite}));
    frame.endLoop();
    EXPECT_EQ(frame.globalInt(0), 1);
}

TEST(EventTriggers, PluginEventsHandOverTheirValues) {
    EventTestFrame frame;
    frame.addEntry(1, kKind);
    ObjectHeader* object = frame.addObject(1);
    frame.setExtensions({SeeingRecord()});
    EventProgramWriter writer;
    writer.group(
        Group().condition(Condition(kKind, ExtensionConditionNumber(0), 1)).action(AddToGlobal(0, "1")));
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    g_seen.clear();
    f->eventValue1 = 11;
    f->eventValue2 = 22;
    frame.beginLoop();
    TriggerExtensionEventService(object, 0, 5);
    int32_t pair[2] = {7, 8};
    TriggerExtensionEventService(object, 0x8000, reinterpret_cast<intptr_t>(pair));
    TriggerExtensionEventService(object, 30000, 1); // no such event: nothing
    EXPECT_EQ(f->eventValue1, 11);
    EXPECT_EQ(f->eventValue2, 22);
    PushExtensionEventService(object, 0, 3);
    PushExtensionEventWithIdService(object, 0, 4);
    EXPECT_EQ(frame.globalInt(0), 2); // the pushes wait for the loop's end
    RunLoopEvents(f);
    frame.endLoop();
    EXPECT_EQ(g_seen,
              (std::vector<std::string>{"5 0 player 0", "7 8 player 0", "3 22 player 0", "4 22 player 1"}));
    EXPECT_EQ(frame.globalInt(0), 4);

    // Paused: nothing is raised or pushed.
    f->pauseCount = 1;
    frame.beginLoop();
    TriggerExtensionEventService(object, 0, 5);
    PushExtensionEventService(object, 0, 3);
    RunLoopEvents(f);
    frame.endLoop();
    EXPECT_EQ(frame.globalInt(0), 4);
    f->pauseCount = 0;

    // A pushed event whose object is gone by the flush is dropped.
    frame.beginLoop();
    PushObjectEvent(f, object, MakeEventCode(kKind, ExtensionConditionNumber(0)), 1);
    frame.removeObject(object);
    RunLoopEvents(f);
    frame.endLoop();
    EXPECT_EQ(frame.globalInt(0), 4);
}

TEST(EventTriggers, NestedEvaluationLeavesTheOuterGroupCurrent) {
    EventTestFrame frame;
    frame.addEntry(1, kKind);
    frame.addObject(1);
    frame.setExtensions({SeeingRecord()});
    EventProgramWriter writer;
    writer.group(
        Group()
            .condition(Always().everyLoop())
            .action(SystemAction(SystemActions::kRunFastLoop).param(StringExpr("\"inner\"")).param(Expr("2")))
            .action(Action(kKind, ExtensionActionNumber(0), 1)));
    writer.group(Group()
                     .condition(SystemCondition(SystemConditions::kOnFastLoop).param(StringExpr("\"inner\"")))
                     .action(Action(kKind, ExtensionActionNumber(0), 1)));
    ASSERT_EQ(frame.start(writer), 0);
    g_seen.clear();
    frame.runLoop();
    std::string outer = "group 0";
    std::string inner = "group " + std::to_string(-FirstGroup(frame.program())->size);
    EXPECT_EQ(g_seen, (std::vector<std::string>{inner, inner, outer}));
}

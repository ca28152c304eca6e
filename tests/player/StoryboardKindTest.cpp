// The storyboard kind: scrolling (the pending position its actions ask for, and what the display
// update makes of it), the requests that move between frames, end, restart and pause, the view
// and frame expressions, and the sizes, rates and numbers it refuses or keeps in bounds.
#include "player/events/StoryboardKind.h"

#include "extension-interface/ObjectHeader.h"
#include "platform/Clock.h"
#include "player/events/Evaluation.h"
#include "player/events/EventGlobals.h"
#include "player/events/Expression.h"
#include "player/display/DisplayUpdate.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"
#include "tests/support/FrameScript.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace zrtest;

namespace {

// The same number stands before the dot in the expression texts below, as in "$-3.2[0]".
constexpr int16_t kStoryboard = -3;

Element StoryAction(int16_t number) {
    return Action(kStoryboard, number);
}
Element StoryCondition(int16_t number) {
    return Condition(kStoryboard, number);
}
// The condition always holds and is marked to be tested every loop, so the actions of the group
// run again in each one.
Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}

// A position in frame coordinates (parent -1), with its layer.
Parameter FramePosition(int16_t x, int16_t y, int16_t layer) {
    std::vector<uint8_t> data(22, 0);
    // Stores a 16-bit value low byte first. Negative coordinates and layers pass through uint16_t,
    // so layer -1 becomes the bytes FF FF.
    auto put = [&](size_t at, uint16_t v) {
        data[at] = uint8_t(v);
        data[at + 1] = uint8_t(v >> 8);
    };
    put(0, 0xFFFF);
    put(4, uint16_t(x));
    put(6, uint16_t(y));
    put(18, 0xFFFF);
    put(20, uint16_t(layer));
    return RawParam(16, data);
}

// An event frame with a frame definition behind it: a 100 x 80 window over a 1000 x 400 virtual
// area, the view at (200, 100), and layers of coefficient 1, 0.5 and 3.
struct ScrollFrame {
    EventTestFrame frame;
    FrameDefinition definition;
    // Initialised from frame, so frame has to stay declared above it. It points into this object,
    // and s->frame points at the definition member, so a ScrollFrame must not be copied.
    FrameRunState* s = frame.state();

    ScrollFrame() {
        definition.header.width = 1000, definition.header.height = 400;
        definition.virtualRect = {0, 0, 1000, 400};
        for (float k : {1.0f, 0.5f, 3.0f}) {
            LayerRecord layer;
            // The bits match kCoefficientX, kCoefficientY and kVisible further down: without the
            // first two the coefficients set here would not be marked as in use.
            layer.current.flags = 0x13;
            layer.current.coefficientX = layer.current.coefficientY = k;
            definition.layers.push_back(layer);
        }
        s->frame = &definition;
        s->viewRight = 100, s->viewBottom = 80;
        s->virtualRight = 1000, s->virtualBottom = 400;
        // The pending position starts equal to the view, so whatever differs after a run was put
        // there by an action.
        s->displayLeft = s->scrollX = 200;
        s->displayTop = s->scrollY = 100;
    }
    // Runs the actions in one loop.
    void Run(std::vector<Element> actions) {
        // All actions share one group and therefore one loop, in the order given. That lets a case
        // check which of two requests in the same loop holds.
        Group group = EveryLoop();
        for (Element& a : actions) group.action(std::move(a));
        EventProgramWriter writer;
        writer.group(std::move(group));
        // A failed assertion leaves only Run, not the test that called it, so the checks after the
        // call still execute.
        ASSERT_EQ(frame.start(writer), 0);
        frame.runLoop();
    }
};

// An action names the point to centre on. The pending position is that point less half the window,
// 50 and 40, held within 0 to 900 in x (1000 - 100) and 0 to 320 in y (400 - 80).
TEST(StoryboardScroll, ActionsSetThePendingPositionInsideTheVirtualArea) {
    struct Case {
        const char* what;
        std::vector<Element> actions;
        int32_t left, top;
        bool requested;
    };
    std::vector<Case> cases;
    auto scrollX = [](const char* x) { return StoryAction(8).param(Expr(x)); };
    auto scrollY = [](const char* y) { return StoryAction(9).param(Expr(y)); };
    auto centre = [](int16_t x, int16_t y, int16_t layer) {
        return StoryAction(7).param(FramePosition(x, y, layer));
    };
    // 550 - 50 = 500. An action for one axis leaves the other at the pending value it had, here y
    // = 100.
    cases.push_back({"x only: the centre less half the window", {scrollX("550")}, 500, 100, true});
    cases.push_back({"x at the left edge", {scrollX("0")}, 0, 100, true});
    cases.push_back({"x past the right edge", {scrollX("100000")}, 900, 100, true});
    cases.push_back({"y only", {scrollY("300")}, 200, 260, true});
    // -5 + 1000 is 995, less 40 is 955, which is cut to 320.
    cases.push_back({"y past the bottom", {scrollY("-5 + 1000")}, 200, 320, true});
    cases.push_back({"y at the top", {scrollY("-70")}, 200, 0, true});
    // 250 - 50 = 200 is both the view and the pending position, so no scroll is requested.
    cases.push_back({"where the view is: nothing asked", {scrollX("250")}, 200, 100, false});
    cases.push_back({"centred on (0, 0)", {centre(0, 0, -1)}, 0, 0, true});
    cases.push_back({"centred, no layer", {centre(600, 300, -1)}, 550, 260, true});
    // The layer has coefficient 0.5, yet the movement is not doubled: only coefficients above 1
    // change how far the view goes.
    cases.push_back(
        {"a layer slower than the view scrolls as the view", {centre(600, 300, 1)}, 550, 260, true});
    // 200 + 350 / 3 and 100 + 160 / 3, truncated.
    cases.push_back({"a faster layer moves the view by a third", {centre(600, 300, 2)}, 316, 153, true});
    // 200 - 100 / 3 truncated toward zero: 167, not 166.
    cases.push_back({"truncated toward zero backwards", {centre(150, 40, 2)}, 167, 67, true});
    // Index 99 falls back to layer 2, whose coefficient is 3, so the numbers equal those of the
    // faster layer above.
    cases.push_back({"a stored layer past the last is the last", {centre(600, 300, 99)}, 316, 153, true});
    cases.push_back({"a negative layer other than none is none", {centre(600, 300, -5)}, 550, 260, true});
    // The first action asks for 750, the second for 200, which is where the view already is. The
    // second must still be taken, because by then the pending position has moved; comparing with
    // the view alone would leave 750 standing.
    cases.push_back({"the last scroll of a loop holds, back to the view too",
                     {scrollX("800"), scrollX("250")},
                     200,
                     100,
                     true});
    // Not const, since each case gives its actions away to Run.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new frame for each case keeps the pending position and the redraw flags of one from
        // leaking into the next.
        ScrollFrame f;
        f.Run(std::move(c.actions));
        EXPECT_EQ(f.s->scrollX, c.left);
        EXPECT_EQ(f.s->scrollY, c.top);
        EXPECT_EQ(bool(f.s->redrawFlags & RedrawFlags::kScrollToPending), c.requested);
        EXPECT_EQ(f.s->displayLeft, 200) << "the view itself moves at the display update";
    }
}

// The highest position would be 60 - 100 = -40, below the lowest one, so the limit at 0 has to
// win. The result equals the current position, and therefore nothing is requested.
TEST(StoryboardScroll, AFrameNarrowerThanTheWindowStaysAtZero) {
    ScrollFrame f;
    f.s->virtualRight = 60;
    f.s->displayLeft = f.s->scrollX = 0;
    f.Run({StoryAction(8).param(Expr("500"))});
    EXPECT_EQ(f.s->scrollX, 0);
    EXPECT_FALSE(f.s->redrawFlags & RedrawFlags::kScrollToPending);
}

// Expressions 2 to 5 answer left, right, top and bottom. They read the view as drawn until a
// scroll is requested, and the pending position from then on.
TEST(StoryboardScroll, ViewExpressionsStayInsideTheVirtualArea) {
    ScrollFrame f;
    EventProgramWriter writer;
    writer.group(EveryLoop()
                     .action(SetGlobal(0, "$-3.2[0]"))
                     .action(SetGlobal(1, "$-3.3[0]"))
                     .action(SetGlobal(2, "$-3.4[0]"))
                     .action(SetGlobal(3, "$-3.5[0]")));
    ASSERT_EQ(f.frame.start(writer), 0);
    struct Case {
        const char* what;
        int32_t displayLeft, displayTop, pendingX, pendingY;
        bool requested;
        int32_t left, right, top, bottom;
    };
    // The far edge is the unclamped position plus the window size: pending -50 gives left 0 but
    // right -50 + 100 = 50. At 950 the right edge 1050 is cut to 1000 while the left stays 950, so
    // the two can be less than a window apart.
    const Case cases[] = {
        {"the view as drawn", 200, 100, 999, 999, false, 200, 300, 100, 180},
        {"the pending position once asked for", 200, 100, 900, 320, true, 900, 1000, 320, 400},
        {"never below 0; the far edge from the unclamped one", 0, 0, -50, -30, true, 0, 50, 0, 50},
        {"never past the virtual area", 950, 390, 0, 0, false, 950, 1000, 390, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is written directly, past the limits the actions apply, to reach positions
        // that no scroll action would leave. One start serves all cases because the group runs
        // every loop.
        f.s->displayLeft = c.displayLeft, f.s->displayTop = c.displayTop;
        f.s->scrollX = c.pendingX, f.s->scrollY = c.pendingY;
        // Assigns the whole field, which also drops flags left by the loop of the case before.
        f.s->redrawFlags = c.requested ? RedrawFlags::kScrollToPending : 0;
        f.frame.runLoop();
        EXPECT_EQ(f.frame.globalInt(0), c.left);
        EXPECT_EQ(f.frame.globalInt(1), c.right);
        EXPECT_EQ(f.frame.globalInt(2), c.top);
        EXPECT_EQ(f.frame.globalInt(3), c.bottom);
    }
}

TEST(StoryboardExpressions, FrameValuesAndFixedAnswers) {
    ScrollFrame f;
    f.definition.header.background = 0x00123456;
    f.frame.state()->app->currentFrameNumber = 2;
    EventProgramWriter writer;
    const char* expressions[] = {"$-3.0[0]",  "$-3.1[0]",  "$-3.6[0]",  "$-3.7[0]",
                                 "$-3.8[0]",  "$-3.11[0]", "$-3.12[0]", "$-3.13[0]",
                                 "$-3.15[0]", "$-3.17[0]", "$-3.18[0]", "$-3.9[0](10, 20) + 7"};
    Group group = EveryLoop();
    // Each expression goes to the global of its own index, so the expected list below has to keep
    // the same order as the texts.
    for (uint16_t i = 0; i < std::size(expressions); ++i) group.action(SetGlobal(i, expressions[i]));
    writer.group(std::move(group));
    ASSERT_EQ(f.frame.start(writer), 0);
    f.s->playerCount = 3;
    f.frame.runLoop();
    // The last entry adds 7 to an expression that takes two arguments and answers 0. Getting 7
    // shows that evaluation goes on correctly after the argument list.
    const int32_t expected[] = {2, 3, 1000, 400, 3, 1000, 400, 0x00123456, 0, 0xFFFFFF, 0, 7};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(f.frame.globalInt(int32_t(i)), expected[i]) << i;
}

// Resizing changes the frame header, the virtual size in both the definition and the run state,
// and the play area. The two copies of the virtual size must agree after every action.
TEST(StoryboardSizes, VirtualAndFrameSizes) {
    struct Case {
        const char* what;
        int16_t action;
        const char* value;
        int32_t width, height, virtualWidth, virtualHeight, playRight, playBottom;
    };
    // The frame starts 1000 x 400 with a virtual area of the same size.
    const Case cases[] = {
        {"virtual width", 21, "1500", 1000, 400, 1500, 400, 1980, 0},
        {"virtual width -1: no limit", 21, "-1", 1000, 400, kVirtualLimitNone, 400, kVirtualLimitNone + 480,
         0},
        {"virtual height", 22, "900", 1000, 400, 1000, 900, 0, 1200},
        {"frame width: the equal virtual width follows", 26, "700", 700, 400, 700, 400, 1180, 0},
        {"frame height: the equal virtual height follows", 27, "300", 1000, 300, 1000, 300, 0, 600},
        {"a negative frame width is one pixel", 26, "-20", 1, 400, 1, 400, 481, 0},
        {"a frame width of 0 is one pixel", 26, "0", 1, 400, 1, 400, 481, 0},
        {"a huge frame height is the largest frame side", 27, "2000000000", 1000, kMaxFrameSide, 1000,
         kMaxFrameSide, 0, kMaxFrameSide + 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollFrame f;
        // The negative edges are the margins around the frame. The action repeats the margin on
        // the far side, so virtual width 1500 gives 1500 + 480 = 1980. The axis not resized keeps
        // the 0 set here.
        f.s->playArea = {-480, -300, 0, 0};
        f.Run({StoryAction(c.action).param(Expr(c.value))});
        EXPECT_EQ(f.definition.header.width, c.width);
        EXPECT_EQ(f.definition.header.height, c.height);
        EXPECT_EQ(f.s->virtualRight, c.virtualWidth);
        EXPECT_EQ(f.s->virtualBottom, c.virtualHeight);
        EXPECT_EQ(f.definition.virtualRect.right, c.virtualWidth);
        EXPECT_EQ(f.definition.virtualRect.bottom, c.virtualHeight);
        EXPECT_EQ(f.s->playArea.right, c.playRight);
        EXPECT_EQ(f.s->playArea.bottom, c.playBottom);
        // Actions 26 and 27 change the frame itself and have to ask for a full redraw; nothing is
        // checked here for the two virtual sizes.
        if (c.action >= 26) {
            EXPECT_TRUE(f.s->redrawFlags & RedrawFlags::kFullRedraw);
        }
    }

    // In the table the virtual width follows because it equals the frame width. Here it is 3000
    // against 1000, so it counts as chosen separately and the frame width changes alone.
    ScrollFrame f;
    f.definition.virtualRect.right = 3000;
    f.s->virtualRight = 3000;
    f.Run({StoryAction(26).param(Expr("700"))});
    EXPECT_EQ(f.definition.header.width, 700);
    EXPECT_EQ(f.s->virtualRight, 3000) << "a virtual width of its own stays";
}

TEST(StoryboardColours, BackgroundAndFillsQueuedForTheUpdate) {
    ScrollFrame f;
    // Colours come either as a fixed value or as an expression; 255 * 256 is 0xFF00. The
    // background goes straight into the header, while the two fills only join the queue.
    f.Run({StoryAction(23).param(Long(0x00ABCDEF, 24)), StoryAction(12).param(Long(0x000000FF, 24)),
           StoryAction(13).param(ZoneParam(1, 2, 3, 4)).param(Expr("255 * 256"))});
    EXPECT_EQ(f.definition.header.background, 0x00ABCDEFu);
    EXPECT_TRUE(f.s->redrawFlags & RedrawFlags::kFullRedraw);
    int queued = 0;
    for (DeferredDraw* d = f.s->deferredDraws; d; d = d->next) ++queued;
    EXPECT_EQ(queued, 2);
    ASSERT_NE(f.s->deferredDraws, nullptr);
    // The queue keeps the order of the actions, so later fills are drawn over earlier ones: the
    // whole-view fill comes first and the zone fill second, with its colour followed by the four
    // edges.
    EXPECT_EQ(f.s->deferredDraws->arguments[0], 0xFF);
    ASSERT_NE(f.s->deferredDraws->next, nullptr);
    const intptr_t* zone = f.s->deferredDraws->next->arguments;
    EXPECT_EQ((std::vector<intptr_t>(zone, zone + 5)), (std::vector<intptr_t>{0xFF00, 1, 2, 3, 4}));
    // No display update runs in this test to use up the queue, so its entries are released by
    // hand.
    ClearDeferredDrawQueue(f.s);
}

TEST(StoryboardRequests, PauseKeysAndPositionRequests) {
    ScrollFrame f;
    f.Run({StoryAction(17).param(Short('K'))});
    EXPECT_EQ(f.s->loopRequest, kRequestPause);
    EXPECT_EQ(f.s->resumeKey, 'K');
    ScrollFrame g;
    // This action names no key, which is recorded as -1 in place of a key code.
    g.Run({StoryAction(18)});
    EXPECT_EQ(g.s->resumeKey, -1);

    ScrollFrame p;
    // The second action has an empty name but still counts: it replaces the identifier 7 with 8
    // and leaves the file name alone. A save goes to saveRequest, apart from loopRequest, where
    // pauses, jumps and loads are put.
    p.Run({StoryAction(28).param(StringExpr("\"first.zrs\"")).param(Expr("7")),
           StoryAction(28).param(StringExpr("\"\"")).param(Expr("8"))});
    EXPECT_EQ(p.s->saveRequest, kRequestSavePosition);
    ASSERT_NE(p.s->pendingPositionFile, nullptr);
    EXPECT_STREQ(p.s->pendingPositionFile, "first.zrs") << "an empty name keeps the previous one";
    EXPECT_EQ(p.s->positionIdentifier, 8u);
    // The run state holds a name allocated for std::free. It is freed here and the pointer
    // cleared, so that no stale address stays behind in the state.
    std::free(p.s->pendingPositionFile);
    p.s->pendingPositionFile = nullptr;

    ScrollFrame l;
    // Two different loads in one loop: the kind of request and the identifier come from the
    // second, the file name from the first, because the second name is empty.
    l.Run({StoryAction(29).param(FileNameParam(63, "saved.zrs")).param(Expr("3")),
           StoryAction(30).param(StringExpr("\"\"")).param(Expr("4"))});
    EXPECT_EQ(l.s->loopRequest, kRequestLoadOtherPosition) << "the last request of the loop holds";
    ASSERT_NE(l.s->pendingPositionFile, nullptr);
    EXPECT_STREQ(l.s->pendingPositionFile, "saved.zrs");
    EXPECT_EQ(l.s->positionIdentifier, 4u);
    std::free(l.s->pendingPositionFile);
    l.s->pendingPositionFile = nullptr;
}

TEST(StoryboardConditions, StartOfFrameIsPlainAndRecordedLoopsPassOnce) {
    EventTestFrame frame;
    FrameRunState* s = frame.state();
    // Both records lie below zero, so none of the first four loops is the one right after them.
    s->lastLoadLoop = -1;
    s->minusThree = -3;
    EventProgramWriter writer;
    // Each global counts how often its condition passed. Negation has no effect on conditions -1
    // and -3, but it does turn -10 around, which global 4 shows.
    writer.group(
        Group().condition(std::move(StoryCondition(-1).negated().everyLoop())).action(AddToGlobal(0, "1")));
    writer.group(
        Group().condition(std::move(StoryCondition(-3).negated().everyLoop())).action(AddToGlobal(1, "1")));
    writer.group(Group().condition(std::move(StoryCondition(-9).everyLoop())).action(AddToGlobal(2, "1")));
    writer.group(Group().condition(std::move(StoryCondition(-10).everyLoop())).action(AddToGlobal(3, "1")));
    writer.group(
        Group().condition(std::move(StoryCondition(-10).negated().everyLoop())).action(AddToGlobal(4, "1")));
    writer.group(Group().condition(std::move(StoryCondition(-8).everyLoop())).action(AddToGlobal(5, "1")));
    ASSERT_EQ(frame.start(writer), 0);
    frame.runLoops(4);
    // In the start-of-frame list of the first loop, and in the per-loop list of the first two.
    EXPECT_EQ(frame.globalInt(0), 3) << "true in the first loops, negated or not";
    EXPECT_EQ(frame.globalInt(1), 0) << "the empty code is never true";
    EXPECT_EQ(frame.globalInt(2), 0);
    EXPECT_EQ(frame.globalInt(3), 0);
    EXPECT_EQ(frame.globalInt(4), 4);
    EXPECT_EQ(frame.globalInt(5), 0);
    // A recorded loop makes its condition pass in the following loop only. With 4 recorded, loop 5
    // passes and loop 6 does not, so each count rises by one over the two loops. The negated
    // condition misses loop 5 and counts loop 6, going from 4 to 5.
    s->minusThree = s->loopCount; // saved in loop 4
    s->lastLoadLoop = s->loopCount;
    s->lastResumeLoop = s->loopCount;
    frame.runLoops(2);
    EXPECT_EQ(frame.globalInt(2), 1);
    EXPECT_EQ(frame.globalInt(3), 1);
    EXPECT_EQ(frame.globalInt(4), 5);
    EXPECT_EQ(frame.globalInt(5), 1);
}

// ---- Requests played by the state machine

// Three frames; the first jumps to the second by number, whose fourth loop runs the action under
// test; the third has no events. Answers the frames each loop 1 was in, and whether the
// application ended.
std::pair<std::vector<int>, bool> FramesVisited(Element action, int steps = 40) {
    PlayerSession session;
    AppSpec spec;
    spec.frames.assign(3, FrameSpec{});
    // Frame numbers in expressions count from 1, so "2" is the frame with index 1.
    spec.frames[0].events.raw(EventProgramWriter()
                                  .group(Group()
                                             .condition(std::move(StoryCondition(-1).everyLoop()))
                                             .action(StoryAction(2).param(Expr("2"))))
                                  .bytes());
    // The order of the groups matters. The start condition passes in loops 1 and 2, so the count
    // is set back and raised to 1 in both, then reaches 2 in loop 3 and 3 in loop 4, where the
    // action runs. The reset is also needed for later visits, as the cases that come back to this
    // frame go through the count again.
    spec.frames[1].events.raw(
        EventProgramWriter()
            .group(Group().condition(std::move(StoryCondition(-1).everyLoop())).action(SetGlobal(0, "0")))
            .group(EveryLoop().action(AddToGlobal(0, "1")))
            .group(Group()
                       .condition(std::move(CompareGlobal(0, kEqual, "3").everyLoop()))
                       .action(std::move(action)))
            .bytes());
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    std::vector<int> visited;
    // A failed load or start answers no visits and not ended, which matches none of the cases.
    if (!app || !StartApplication(app)) return {visited, false};
    FrameScript script([&](FrameRunState* s) {
        // Noting loop 1 rather than a change of number also catches a restart of the same frame.
        if (s->loopCount == 1) visited.push_back(s->app->currentFrameNumber);
    });
    bool running = true;
    // The limit on steps ends the run for actions that keep the application going; only a step
    // that answers 0 counts as ended.
    for (int i = 0; i < steps && running; ++i) {
        // At 50 loops a second one loop lasts 20 ms, so the wait gives the next step a loop to
        // run.
        PlSleepMs(20);
        running = StepApplication(app, false);
    }
    StopApplication(app);
    return {visited, !running};
}

TEST(StoryboardRequests, ReachTheStateMachine) {
    struct Case {
        const char* what;
        Element action;
        std::vector<int> visited; // the frames of the first visits, all of them when the frame stays
        bool ended;
        bool repeats = false;
    };
    // An ignored request leaves the application in the second frame, so the list is the same as
    // for one that ends there; the ended flag tells them apart.
    const std::vector<int> stays = {0, 1};
    Case cases[] = {
        {"next frame", StoryAction(0), {0, 1, 2}, false},
        {"previous frame", StoryAction(1), {0, 1, 0, 1, 0, 1}, false, true},
        {"jump by number", StoryAction(2).param(Expr("3")), {0, 1, 2}, false},
        {"jump by number 4096: the last frame", StoryAction(2).param(Expr("4096")), {0, 1, 2}, false},
        {"jump to frame 0: ignored", StoryAction(2).param(Expr("0")), stays, false},
        {"jump past 4096: ignored", StoryAction(2).param(Expr("4097")), stays, false},
        {"jump by an unknown handle: ignored", StoryAction(2).param(Short(9, 26)), stays, false},
        {"end", StoryAction(4), stays, true},
        {"restart the application", StoryAction(5), {0, 1, 0, 1, 0, 1}, false, true},
        {"restart the frame", StoryAction(6), {0, 1, 1, 1, 1}, false, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [visited, ended] = FramesVisited(std::move(c.action));
        if (c.repeats) {
            // Checked before the resize, which would otherwise fill a list that is too short with
            // zeros, and 0 is a valid frame number. How many rounds fit into the steps is not
            // fixed, so only the start is compared.
            ASSERT_GE(visited.size(), c.visited.size());
            visited.resize(c.visited.size());
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(ended, c.ended);
    }
}

TEST(StoryboardRequests, JumpArguments) {
    ScrollFrame f;
    // The number is turned into an index from 0 and marked as a number: 4096 - 1 = 0x0FFF, with
    // 0x8000 added gives 0x8FFF. It is not limited to the existing frames here; the state machine
    // does that when it chooses the frame.
    f.Run({StoryAction(2).param(Expr("4096"))});
    EXPECT_EQ(f.s->loopRequest, kRequestJumpToFrame);
    EXPECT_EQ(f.s->requestArgument, 0x8FFF);

    // A handle the application knows is the argument itself.
    PlayerSession session;
    AppSpec spec;
    spec.frames.assign(2, FrameSpec{});
    // Handle 0 leads to frame 1 and handle 2 to frame 0. Handle 1 has no frame and handle 3 is
    // past the table, so those two leave no request.
    spec.frameHandles = {1, 0xFFFF, 0};
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    ASSERT_NE(app, nullptr);
    SetCurrentApp(app);
    for (auto [handle, taken] : {std::pair{0, true}, {2, true}, {1, false}, {3, false}}) {
        ScrollFrame g;
        g.Run({StoryAction(2).param(Short(int16_t(handle), 26))});
        EXPECT_EQ(g.s->loopRequest, taken ? kRequestJumpToFrame : 0) << handle;
        if (taken) {
            EXPECT_EQ(g.s->requestArgument, handle);
        }
    }
    // The current application is global state, so it is cleared before the session that loaded it
    // goes away.
    SetCurrentApp(nullptr);
}

TEST(StoryboardRequests, PauseUntilAKeyAndTheResumedCondition) {
    AppSpec spec;
    spec.frames.assign(1, FrameSpec{});
    spec.frames[0].events.raw(
        EventProgramWriter()
            .group(Group()
                       .condition(std::move(StoryCondition(-1).everyLoop()))
                       .action(StoryAction(17).param(Short('K'))))
            .group(Group().condition(std::move(StoryCondition(-8).everyLoop())).action(AddToGlobal(0, "1")))
            .bytes());
    RenderedApp r(spec);
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    // The start condition passes in the first loop, which pauses the frame and records the key.
    StepApplication(r.app(), false);
    EXPECT_EQ(s->pauseCount, 1);
    EXPECT_EQ(s->resumeKey, 'K');
    OnKeyDown(s, 'J');
    EXPECT_EQ(s->pauseCount, 1) << "another key leaves it paused";
    OnKeyDown(s, 'K');
    EXPECT_EQ(s->pauseCount, 0);
    EXPECT_EQ(s->resumeKey, 0) << "the key is spent";
    // Leaves time for a loop to fall due after the resume, so that the condition can pass in it.
    PlSleepMs(20);
    StepApplication(r.app(), false);
    EXPECT_EQ(ReadEventGlobalValue(s, 0).integer, 2) << "raised by the resume, then in the loop after it";
}

// ---- Scrolling through the display

enum : uint16_t { kCoefficientX = 0x01, kCoefficientY = 0x02, kVisible = 0x10 };

// A 100 x 60 window over a 400 x 200 frame whose events scroll to the centre in globals 0 and 1
// (x only while global 2 is 1, to (0, 0) while it is 2); a red mark on layer 0 at (160, 50), a
// green one on a layer at half speed at (120, 40), a blue one on a layer at double speed in x at
// (280, 40).
AppSpec ScrolledApp() {
    AppSpec spec;
    spec.header.windowWidth = 100, spec.header.windowHeight = 60;
    spec.header.frameRate = 50;
    // Entry 0 of the bank stays empty, so the three images have the numbers 1 to 3 that the
    // definitions use.
    AddBankChunks(spec, kBankImages,
                  {std::nullopt, ImageItem(Picture("aaaa\naaaa\n")), ImageItem(Picture("cccc\ncccc\n")),
                   ImageItem(Picture("eeee\neeee\n"))});
    auto definition = [](uint16_t number, Bytes properties) {
        DefinitionSpec d;
        d.number = number, d.kind = 1, d.properties = std::move(properties);
        return d;
    };
    spec.definitions = {definition(1, ImageBackdropBody(1, 4, 2)), definition(2, ImageBackdropBody(2, 4, 2)),
                        definition(3, ImageBackdropBody(3, 4, 2))};
    FrameSpec f;
    f.width = 400, f.height = 200;
    f.background = 0;
    f.virtualRect = std::array<int32_t, 4>{0, 0, 400, 200};
    LayerSpec half = NamedLayer("Half", kVisible | kCoefficientX | kCoefficientY);
    half.coefficientX = half.coefficientY = 0.5f;
    // Only the x coefficient is flagged, so in y this layer moves with the view. The mark check
    // below relies on that by subtracting the full top for blue.
    LayerSpec fast = NamedLayer("Fast", kVisible | kCoefficientX);
    fast.coefficientX = 2.0f;
    f.layers = {NamedLayer("Back", kVisible), half, fast};
    // The third and fourth numbers are the position in the frame and the last is the layer index,
    // in the order of the layer list above.
    f.items = {{1, 1, 160, 50, 0, 0}, {2, 2, 120, 40, 0, 1}, {3, 3, 280, 40, 0, 2}};
    // The three groups compare global 2 with different values, so at most one of them scrolls in a
    // loop. In mode 1 global 1 is never read, which is why a y of 999 has no effect.
    f.events.raw(EventProgramWriter()
                     .group(Group()
                                .condition(std::move(CompareGlobal(2, kEqual, "1").everyLoop()))
                                .action(StoryAction(8).param(Expr("G#0"))))
                     .group(Group()
                                .condition(std::move(CompareGlobal(2, kEqual, "2").everyLoop()))
                                .action(StoryAction(7).param(FramePosition(0, 0, -1))))
                     .group(Group()
                                .condition(std::move(CompareGlobal(2, kEqual, "0").everyLoop()))
                                .action(StoryAction(8).param(Expr("G#0")))
                                .action(StoryAction(9).param(Expr("G#1"))))
                     .bytes());
    spec.frames = {f};
    return spec;
}

uint32_t Shown(const ZsSurface* display, int x, int y) {
    return ZsSurfaceGetPixel(display, x, y) & 0x00FFFFFF;
}

TEST(StoryboardScroll, TheDisplayUpdateAppliesThePendingPosition) {
    RenderedApp r(ScrolledApp());
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    const uint32_t red = PictureColour('a'), green = PictureColour('c'), blue = PictureColour('e');
    // The globals are written before the loop. Its events set the pending position and its display
    // update applies it, so a single loop is enough to move the view.
    auto scroll = [&](int mode, int32_t x, int32_t y) {
        WriteEventGlobalValue(s, 0, IntegerValue(x));
        WriteEventGlobalValue(s, 1, IntegerValue(y));
        WriteEventGlobalValue(s, 2, IntegerValue(mode));
        r.Loops(1);
    };
    struct Case {
        const char* what;
        int mode;
        int32_t x, y;
        int32_t left, top;
    };
    // The cases share one application and depend on their order: the second expects the top of 30
    // left by the first. Positions are x - 50 within 0 to 300 and y - 30 within 0 to 140, so (170,
    // 60) gives (120, 30).
    const Case cases[] = {
        {"both axes", 0, 170, 60, 120, 30},         {"x only keeps y", 1, 250, 999, 200, 30},
        {"back to the left edge", 0, 20, 20, 0, 0}, {"the right and bottom edges", 0, 1000, 1000, 300, 140},
        {"centred on (0, 0)", 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroll(c.mode, c.x, c.y);
        EXPECT_EQ(s->displayLeft, c.left);
        EXPECT_EQ(s->displayTop, c.top);
        EXPECT_FALSE(s->redrawFlags & RedrawFlags::kScrollToPending);
        const ZsSurface* display = r.display();
        ASSERT_NE(display, nullptr);
        // Each mark where its layer's coefficient puts it, when that is in the view.
        auto expectMark = [&](uint32_t colour, int32_t x, int32_t y) {
            // A mark is 4 x 2 pixels and is compared only when it lies wholly inside the window.
            // With the view at (120, 30), red is at (40, 20), green at (120 - 60, 40 - 15) = (60,
            // 25) and blue at (280 - 240, 10) = (40, 10).
            if (x >= 0 && x + 4 <= 100 && y >= 0 && y + 2 <= 60) {
                EXPECT_EQ(Shown(display, x + 1, y), colour);
            }
        };
        expectMark(red, 160 - c.left, 50 - c.top);
        expectMark(green, 120 - c.left / 2, 40 - c.top / 2);
        expectMark(blue, 280 - 2 * c.left, 40 - c.top);
    }
}

} // namespace

namespace {

TEST(StoryboardRate, TheNewRateGoesOnFromTheCurrentTick) {
    ScrollFrame f;
    AppRecord* app = f.s->app;
    app->header.frameRate = 50;
    app->clockStart = PlTimeMs() - 1000; // 50 ticks into the frame
    // A refused rate must leave the old one in force, so 50 is expected after each.
    for (const char* refused : {"0", "1001", "-5"}) {
        f.Run({StoryAction(16).param(Expr(refused))});
        EXPECT_EQ(app->header.frameRate, 50u) << refused;
    }
    const uint32_t now = PlTimeMs();
    // With the old clock start, the 1000 ms gone by would read as 100 ticks at the new rate, 50
    // more than were due. Moving the start keeps the tick count at 50.
    f.Run({StoryAction(16).param(Expr("100"))});
    EXPECT_EQ(app->header.frameRate, 100u);
    // 50 ticks at 100 a second: the clock started half a second ago.
    EXPECT_EQ(int32_t(now - app->clockStart), 500);
    // Half of the 10 ms frame at the new rate.
    EXPECT_EQ(PlTimerPeriod(), 5u);
    // The action raised the timer period and no application is stopped here to lower it, so the
    // test ends it with the same value.
    PlEndTimerPeriod(5);
}

// Fills and vertical sync on a window of the player: global 0 chooses what the loop does.
TEST(StoryboardDisplay, FillsAreDrawnAndVerticalSyncIsReadBack) {
    AppSpec spec;
    spec.header.windowWidth = 100, spec.header.windowHeight = 60;
    spec.header.frameRate = 50;
    FrameSpec f;
    f.width = 100, f.height = 60;
    f.background = 0;
    // The group that tests condition -7 comes last, so it sees the vertical sync setting made by
    // the actions of the same loop.
    f.events.raw(
        EventProgramWriter()
            .group(Group()
                       .condition(std::move(CompareGlobal(0, kEqual, "1").everyLoop()))
                       .action(StoryAction(13).param(ZoneParam(10, 10, 20, 20)).param(Long(0x0000FF, 24)))
                       .action(StoryAction(19)))
            .group(Group()
                       .condition(std::move(CompareGlobal(0, kEqual, "2").everyLoop()))
                       .action(StoryAction(12).param(Expr("255 * 256")))
                       .action(StoryAction(20)))
            .group(Group().condition(std::move(StoryCondition(-7).everyLoop())).action(AddToGlobal(1, "1")))
            .bytes());
    spec.frames = {f};
    RenderedApp r(spec);
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    r.Loops(2);
    // Vertical sync is off until an action turns it on.
    EXPECT_EQ(ReadEventGlobalValue(s, 1).integer, 0);
    WriteEventGlobalValue(s, 0, IntegerValue(1));
    r.Loops(1);
    EXPECT_EQ(ZsSurfaceGetPixel(r.display(), 15, 15) & 0xFFFFFF, 0x0000FFu);
    // Just outside the zone, which ends at 20, so the background colour is still there.
    EXPECT_EQ(ZsSurfaceGetPixel(r.display(), 25, 15) & 0xFFFFFF, 0u);
    EXPECT_EQ(ReadEventGlobalValue(s, 1).integer, 1) << "on from the action before it";
    WriteEventGlobalValue(s, 0, IntegerValue(2));
    r.Loops(1);
    EXPECT_EQ(ZsSurfaceGetPixel(r.display(), 50, 50) & 0xFFFFFF, 0x00FF00u) << "the whole view";
    // Action 20 turned the setting off earlier in this loop, so the count stays at the one pass
    // from the loop before.
    EXPECT_EQ(ReadEventGlobalValue(s, 1).integer, 1);
}

} // namespace

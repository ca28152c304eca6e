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
#include "tests/support/RenderApp.h"
#include "tests/support/probe/ProbeApps.h"
#include "zrvs2/ZsSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace zrtest;

namespace {

constexpr int16_t kStoryboard = ObjectKind::kStoryboard;

// Wraps the kind, so a case names just the number of the action. The result is an Element that the
// caller can extend with param() before it goes into a group.
Element StoryAction(int16_t number) {
    return Action(kStoryboard, number);
}
Element StoryCondition(int16_t number) {
    return Condition(kStoryboard, number);
}
// A group that has no test of its own: its one condition is Always, marked everyLoop, so its
// actions run in each loop. std::move turns the result of the chained call into an rvalue for
// condition().
Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}

// A position in frame coordinates (parent -1), with its layer.
Parameter FramePosition(int16_t x, int16_t y, int16_t layer) {
    // The parameter is a raw 22-byte record built by hand. Fields not written below stay zero, so
    // the vector must be full length before the first put.
    std::vector<uint8_t> data(22, 0);
    // Writes 16 bits with the low byte first, whatever the host's byte order. Negative values
    // arrive in two's complement through the uint16_t casts: a layer of -5 is stored as FB FF.
    auto put = [&](size_t at, uint16_t v) {
        data[at] = uint8_t(v);
        data[at + 1] = uint8_t(v >> 8);
    };
    put(0, 0xFFFF);
    put(4, uint16_t(x));
    put(6, uint16_t(y));
    put(18, 0xFFFF);
    put(20, uint16_t(layer));
    return RawParam(ParameterType::kPosition, data);
}

// An event frame with a frame definition behind it: a 100 x 80 window over a 1000 x 400 virtual
// area, the view at (200, 100), and layers of coefficient 1, 0.5 and 3.
struct ScrollFrame {
    // The order of the members matters: s is initialised from frame.state(), so frame has to be
    // declared, and so constructed, before it.
    EventTestFrame frame;
    FrameDefinition definition;
    FrameRunState* s = frame.state();

    ScrollFrame() {
        // The frame and its virtual area start at the same size. The size tests rely on this,
        // since a virtual side follows the frame side when the two are equal.
        definition.header.width = 1000, definition.header.height = 400;
        definition.virtualRect = {0, 0, 1000, 400};
        for (float k : {1.0f, 0.5f, 3.0f}) {
            LayerRecord layer;
            // 0x13 is the visible bit 0x10 with the two coefficient bits 0x01 and 0x02, the same
            // values the enum further down names for the display tests.
            layer.current.flags = 0x13;
            layer.current.coefficientX = layer.current.coefficientY = k;
            definition.layers.push_back(layer);
        }
        // The run state points at a member of this struct, so a ScrollFrame has to stay where it
        // was built; a copy would leave the pointer on the old object's definition.
        s->frame = &definition;
        // The sizes are held twice, in the definition and in the run state, and the tests expect
        // the two to agree. A test that changes one by hand has to consider the other.
        s->viewRight = 100, s->viewBottom = 80;
        s->virtualRight = 1000, s->virtualBottom = 400;
        // The shown and the pending position start equal, so a scroll action that leaves scrollX
        // or scrollY at another value can be told from one that did nothing.
        s->displayLeft = s->scrollX = 200;
        s->displayTop = s->scrollY = 100;
    }
    // Runs the actions in one loop.
    void Run(std::vector<Element> actions) {
        // All the actions share one group and so run in the order given, within the same loop.
        // Tests of "the last request holds" depend on that order.
        Group group = EveryLoop();
        for (Element& a : actions) group.action(std::move(a));
        EventProgramWriter writer;
        writer.group(std::move(group));
        // A failed ASSERT leaves Run alone and not the calling test. Run has to return void for
        // the macro to compile. Calling it again on the same fixture starts a new program over the
        // state the last one left.
        ASSERT_EQ(frame.start(writer), 0);
        frame.runLoop();
    }
};

// Each case runs its actions in one loop of a fresh fixture. A target is a centre, so half the
// window, 50 by 40, comes off it, and the result is held to 0..900 in x (1000 - 100) and 0..320 in
// y (400 - 80).
TEST(StoryboardScroll, ActionsSetThePendingPositionInsideTheVirtualArea) {
    struct Case {
        const char* what;
        std::vector<Element> actions;
        int32_t left, top;
        bool requested;
    };
    // The actions are moved out of a case when it runs, so each case can be played once.
    std::vector<Case> cases;
    auto scrollX = [](const char* x) {
        return StoryAction(StoryboardActions::kScrollHorizontally).param(Expr(x));
    };
    auto scrollY = [](const char* y) {
        return StoryAction(StoryboardActions::kScrollVertically).param(Expr(y));
    };
    auto centre = [](int16_t x, int16_t y, int16_t layer) {
        return StoryAction(StoryboardActions::kCentreView).param(FramePosition(x, y, layer));
    };
    // 550 - 50 = 500. Top keeps the 100 the fixture began with, because a horizontal scroll leaves
    // the other axis alone.
    cases.push_back({.what = "x only: the centre less half the window",
                     .actions = {scrollX("550")},
                     .left = 500,
                     .top = 100,
                     .requested = true});
    // 0 - 50 gives -50, which is raised to 0.
    cases.push_back(
        {.what = "x at the left edge", .actions = {scrollX("0")}, .left = 0, .top = 100, .requested = true});
    // 100000 - 50 is far beyond the last position, so the result is 1000 - 100 = 900.
    cases.push_back({.what = "x past the right edge",
                     .actions = {scrollX("100000")},
                     .left = 900,
                     .top = 100,
                     .requested = true});
    // 300 - 40 = 260, inside the range, with x left at 200.
    cases.push_back(
        {.what = "y only", .actions = {scrollY("300")}, .left = 200, .top = 260, .requested = true});
    // The expression gives 995, less 40 is 955, held to 400 - 80 = 320.
    cases.push_back({.what = "y past the bottom",
                     .actions = {scrollY("-5 + 1000")},
                     .left = 200,
                     .top = 320,
                     .requested = true});
    cases.push_back(
        {.what = "y at the top", .actions = {scrollY("-70")}, .left = 200, .top = 0, .requested = true});
    // 250 - 50 = 200 is where the view already stands, so the flag must stay clear and no scroll
    // is asked of the display update.
    cases.push_back({.what = "where the view is: nothing asked",
                     .actions = {scrollX("250")},
                     .left = 200,
                     .top = 100,
                     .requested = false});
    // (-50, -40) is held to (0, 0). A centre of zero is a real target and must not be taken for a
    // missing one.
    cases.push_back(
        {.what = "centred on (0, 0)", .actions = {centre(0, 0, -1)}, .left = 0, .top = 0, .requested = true});
    // 600 - 50 = 550 and 300 - 40 = 260: with no layer the distance is not scaled.
    cases.push_back({.what = "centred, no layer",
                     .actions = {centre(600, 300, -1)},
                     .left = 550,
                     .top = 260,
                     .requested = true});
    // Layer 1 has coefficient 0.5. Dividing the distance by it would send the view twice as far,
    // so a coefficient below 1 is treated like 1 and the answer equals the case without a layer.
    cases.push_back({.what = "a layer slower than the view scrolls as the view",
                     .actions = {centre(600, 300, 1)},
                     .left = 550,
                     .top = 260,
                     .requested = true});
    // 200 + 350 / 3 and 100 + 160 / 3, truncated.
    cases.push_back({.what = "a faster layer moves the view by a third",
                     .actions = {centre(600, 300, 2)},
                     .left = 316,
                     .top = 153,
                     .requested = true});
    // 200 - 100 / 3 truncated toward zero: 167, not 166.
    cases.push_back({.what = "truncated toward zero backwards",
                     .actions = {centre(150, 40, 2)},
                     .left = 167,
                     .top = 67,
                     .requested = true});
    // Index 99 falls back to layer 2, the last of the three, so its coefficient of 3 gives the
    // same 316 and 153 as naming that layer directly.
    cases.push_back({.what = "a stored layer past the last is the last",
                     .actions = {centre(600, 300, 99)},
                     .left = 316,
                     .top = 153,
                     .requested = true});
    // The distance is unscaled, just as for -1, so a negative index must not reach the list of
    // layers.
    cases.push_back({.what = "a negative layer other than none is none",
                     .actions = {centre(600, 300, -5)},
                     .left = 550,
                     .top = 260,
                     .requested = true});
    // The first action asks for 750, the second for 200, where the view still stands. The second
    // must replace the pending 750 and not be dropped as no movement. The flag raised by the first
    // stays set, unlike in the case that scrolls to 250 alone.
    cases.push_back({.what = "the last scroll of a loop holds, back to the view too",
                     .actions = {scrollX("800"), scrollX("250")},
                     .left = 200,
                     .top = 100,
                     .requested = true});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollFrame f;
        f.Run(std::move(c.actions));
        EXPECT_EQ(f.s->scrollX, c.left);
        EXPECT_EQ(f.s->scrollY, c.top);
        // The flag is tested apart from the position, because a pending position equal to the
        // shown one can come with or without a request.
        EXPECT_EQ(bool(f.s->redrawFlags & RedrawFlags::kScrollToPending), c.requested);
        EXPECT_EQ(f.s->displayLeft, 200) << "the view itself moves at the display update";
    }
}

TEST(StoryboardScroll, AFrameNarrowerThanTheWindowStaysAtZero) {
    ScrollFrame f;
    // The last position would be 60 - 100 = -40, so the lower bound of 0 has to win over the upper
    // one. The view is moved to 0 first, which makes the outcome no movement and leaves the flag
    // clear.
    f.s->virtualRight = 60;
    f.s->displayLeft = f.s->scrollX = 0;
    f.Run({StoryAction(StoryboardActions::kScrollHorizontally).param(Expr("500"))});
    EXPECT_EQ(f.s->scrollX, 0);
    EXPECT_FALSE(f.s->redrawFlags & RedrawFlags::kScrollToPending);
}

// Four expressions are copied into globals 0 to 3, which are then compared as left, right, top and
// bottom. The program is started once; each case rewrites the scroll state and runs one more loop.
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
    // The far edges are the near ones plus the window of 100 x 80. With the request flag clear,
    // 999 is ignored and the shown 200 gives 300. With it set, the pending 900 gives 1000. A
    // pending -50 shows as 0, yet its far edge is -50 + 100 = 50 and not 100. At 950 the sum 1050
    // is cut to 1000, and 390 + 80 = 470 is cut to 400.
    const Case cases[] = {
        {.what = "the view as drawn",
         .displayLeft = 200,
         .displayTop = 100,
         .pendingX = 999,
         .pendingY = 999,
         .requested = false,
         .left = 200,
         .right = 300,
         .top = 100,
         .bottom = 180},
        {.what = "the pending position once asked for",
         .displayLeft = 200,
         .displayTop = 100,
         .pendingX = 900,
         .pendingY = 320,
         .requested = true,
         .left = 900,
         .right = 1000,
         .top = 320,
         .bottom = 400},
        {.what = "never below 0; the far edge from the unclamped one",
         .displayLeft = 0,
         .displayTop = 0,
         .pendingX = -50,
         .pendingY = -30,
         .requested = true,
         .left = 0,
         .right = 50,
         .top = 0,
         .bottom = 50},
        {.what = "never past the virtual area",
         .displayLeft = 950,
         .displayTop = 390,
         .pendingX = 0,
         .pendingY = 0,
         .requested = false,
         .left = 950,
         .right = 1000,
         .top = 390,
         .bottom = 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.s->displayLeft = c.displayLeft, f.s->displayTop = c.displayTop;
        f.s->scrollX = c.pendingX, f.s->scrollY = c.pendingY;
        // The whole flag word is overwritten, so a request from the case before cannot carry over
        // and choose the pending position again.
        f.s->redrawFlags = c.requested ? RedrawFlags::kScrollToPending : 0;
        f.frame.runLoop();
        EXPECT_EQ(f.frame.globalInt(0), c.left);
        EXPECT_EQ(f.frame.globalInt(1), c.right);
        EXPECT_EQ(f.frame.globalInt(2), c.top);
        EXPECT_EQ(f.frame.globalInt(3), c.bottom);
    }
}

// Each expression is stored in the global of its own index and compared with the entry of the same
// index in expected, so the two lists must be edited together.
TEST(StoryboardExpressions, FrameValuesAndFixedAnswers) {
    ScrollFrame f;
    // A value with three different bytes, so an answer with its colour channels swapped would not
    // match.
    f.definition.header.background = 0x00123456;
    f.frame.state()->app->currentFrameNumber = 2;
    EventProgramWriter writer;
    const char* expressions[] = {"$-3.0[0]",  "$-3.1[0]",  "$-3.6[0]",  "$-3.7[0]",
                                 "$-3.8[0]",  "$-3.11[0]", "$-3.12[0]", "$-3.13[0]",
                                 "$-3.15[0]", "$-3.17[0]", "$-3.18[0]", "$-3.9[0](10, 20) + 7"};
    Group group = EveryLoop();
    for (uint16_t i = 0; i < std::size(expressions); ++i) group.action(SetGlobal(i, expressions[i]));
    writer.group(std::move(group));
    ASSERT_EQ(f.frame.start(writer), 0);
    f.s->playerCount = 3;
    f.frame.runLoop();
    // 1000 and 400 appear twice because the fixture gives the frame and its virtual area the same
    // size. The last expression takes two arguments and answers 0, so adding 7 shows that
    // evaluation goes on correctly after the closing bracket.
    const int32_t expected[] = {2, 3, 1000, 400, 3, 1000, 400, 0x00123456, 0, 0xFFFFFF, 0, 7};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(f.frame.globalInt(int32_t(i)), expected[i]) << i;
}

// A size action must keep four places in step: the definition's header, the definition's virtual
// rectangle, the run state's virtual edges and the play area. Each case lists the full outcome, so
// a change on the wrong axis shows as well.
TEST(StoryboardSizes, VirtualAndFrameSizes) {
    struct Case {
        const char* what;
        int16_t action;
        const char* value;
        int32_t width, height, virtualWidth, virtualHeight, playRight, playBottom;
    };
    // The frame starts 1000 x 400 with a virtual area of the same size.
    const Case cases[] = {
        {.what = "virtual width",
         .action = StoryboardActions::kSetVirtualWidth,
         .value = "1500",
         .width = 1000,
         .height = 400,
         .virtualWidth = 1500,
         .virtualHeight = 400,
         .playRight = 1980,
         .playBottom = 0},
        {.what = "virtual width -1: no limit",
         .action = StoryboardActions::kSetVirtualWidth,
         .value = "-1",
         .width = 1000,
         .height = 400,
         .virtualWidth = kVirtualLimitNone,
         .virtualHeight = 400,
         .playRight = kVirtualLimitNone + 480,
         .playBottom = 0},
        {.what = "virtual height",
         .action = StoryboardActions::kSetVirtualHeight,
         .value = "900",
         .width = 1000,
         .height = 400,
         .virtualWidth = 1000,
         .virtualHeight = 900,
         .playRight = 0,
         .playBottom = 1200},
        {.what = "frame width: the equal virtual width follows",
         .action = StoryboardActions::kSetFrameWidth,
         .value = "700",
         .width = 700,
         .height = 400,
         .virtualWidth = 700,
         .virtualHeight = 400,
         .playRight = 1180,
         .playBottom = 0},
        {.what = "frame height: the equal virtual height follows",
         .action = StoryboardActions::kSetFrameHeight,
         .value = "300",
         .width = 1000,
         .height = 300,
         .virtualWidth = 1000,
         .virtualHeight = 300,
         .playRight = 0,
         .playBottom = 600},
        {.what = "a negative frame width is one pixel",
         .action = StoryboardActions::kSetFrameWidth,
         .value = "-20",
         .width = 1,
         .height = 400,
         .virtualWidth = 1,
         .virtualHeight = 400,
         .playRight = 481,
         .playBottom = 0},
        {.what = "a frame width of 0 is one pixel",
         .action = StoryboardActions::kSetFrameWidth,
         .value = "0",
         .width = 1,
         .height = 400,
         .virtualWidth = 1,
         .virtualHeight = 400,
         .playRight = 481,
         .playBottom = 0},
        {.what = "a huge frame height is the largest frame side",
         .action = StoryboardActions::kSetFrameHeight,
         .value = "2000000000",
         .width = 1000,
         .height = kMaxFrameSide,
         .virtualWidth = 1000,
         .virtualHeight = kMaxFrameSide,
         .playRight = 0,
         .playBottom = kMaxFrameSide + 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollFrame f;
        // The margins are 480 to the left and 300 above, and the far edges begin at 0. The action
        // sets the far edge on its own axis to the virtual size plus the same margin, as in 1500 +
        // 480 = 1980, while the other axis keeps its 0 and so proves it was not touched.
        f.s->playArea = {-480, -300, 0, 0};
        f.Run({StoryAction(c.action).param(Expr(c.value))});
        EXPECT_EQ(f.definition.header.width, c.width);
        EXPECT_EQ(f.definition.header.height, c.height);
        EXPECT_EQ(f.s->virtualRight, c.virtualWidth);
        EXPECT_EQ(f.s->virtualBottom, c.virtualHeight);
        // The definition's rectangle must match the run state's edge even for the value that
        // stands for no limit.
        EXPECT_EQ(f.definition.virtualRect.right, c.virtualWidth);
        EXPECT_EQ(f.definition.virtualRect.bottom, c.virtualHeight);
        EXPECT_EQ(f.s->playArea.right, c.playRight);
        EXPECT_EQ(f.s->playArea.bottom, c.playBottom);
        // The bound is compared with the raw action number, so renumbering the actions would
        // change which cases are checked for a full redraw.
        if (c.action >= 26) {
            EXPECT_TRUE(f.s->redrawFlags & RedrawFlags::kFullRedraw);
        }
    }

    // The counterpart of the cases where the virtual width follows: at 3000 against a frame of
    // 1000 the two differ beforehand, so the new frame width of 700 must leave the virtual one
    // alone. Both copies are set, to keep the starting state consistent.
    ScrollFrame f;
    f.definition.virtualRect.right = 3000;
    f.s->virtualRight = 3000;
    f.Run({StoryAction(StoryboardActions::kSetFrameWidth).param(Expr("700"))});
    EXPECT_EQ(f.definition.header.width, 700);
    EXPECT_EQ(f.s->virtualRight, 3000) << "a virtual width of its own stays";
}

// The background colour is written to the definition at once, while the two fills wait in a linked
// list on the run state. The event loop alone runs here, with no display update, so the queue can
// be read as the actions left it.
TEST(StoryboardColours, BackgroundAndFillsQueuedForTheUpdate) {
    ScrollFrame f;
    f.Run(
        {StoryAction(StoryboardActions::kSetBackgroundColour).param(Long(0x00ABCDEF, ParameterType::kColour)),
         StoryAction(StoryboardActions::kFillView).param(Long(0x000000FF, ParameterType::kColour)),
         StoryAction(StoryboardActions::kFillZone).param(ZoneParam(1, 2, 3, 4)).param(Expr("255 * 256"))});
    EXPECT_EQ(f.definition.header.background, 0x00ABCDEFu);
    EXPECT_TRUE(f.s->redrawFlags & RedrawFlags::kFullRedraw);
    int queued = 0;
    for (DeferredDraw* d = f.s->deferredDraws; d; d = d->next) ++queued;
    EXPECT_EQ(queued, 2);
    ASSERT_NE(f.s->deferredDraws, nullptr);
    // The list runs in the order of the actions: the view fill, queued first, is at the head, with
    // its colour as the first argument.
    EXPECT_EQ(f.s->deferredDraws->arguments[0], 0xFF);
    ASSERT_NE(f.s->deferredDraws->next, nullptr);
    const intptr_t* zone = f.s->deferredDraws->next->arguments;
    // A zone fill stores its colour first and then the four zone values. The colour came from an
    // expression: 255 * 256 = 65280 = 0xFF00.
    EXPECT_EQ((std::vector<intptr_t>(zone, zone + 5)), (std::vector<intptr_t>{0xFF00, 1, 2, 3, 4}));
    // The entries were not drawn, so the queue is emptied by hand before the fixture goes away.
    ClearDeferredDrawQueue(f.s);
}

// Each part has its own fixture and reads the request fields straight after the loop. Here nothing
// acts on the requests, so they stay as the actions wrote them.
TEST(StoryboardRequests, PauseKeysAndPositionRequests) {
    ScrollFrame f;
    f.Run({StoryAction(StoryboardActions::kPauseUntilKey).param(Short('K'))});
    EXPECT_EQ(f.s->loopRequest, kRequestPause);
    EXPECT_EQ(f.s->resumeKey, 'K');
    ScrollFrame g;
    g.Run({StoryAction(StoryboardActions::kPauseUntilAnyKey)});
    // -1 stands for any key, so it has to differ from the key codes a pause can name.
    EXPECT_EQ(g.s->resumeKey, -1);

    ScrollFrame p;
    // The second save has an empty name but a new identifier, and the two are taken separately:
    // the name stays first.zrs while the identifier moves from 7 to 8. The request goes to
    // saveRequest and not to loopRequest, where pauses and loads go.
    p.Run({StoryAction(StoryboardActions::kSavePosition).param(StringExpr("\"first.zrs\"")).param(Expr("7")),
           StoryAction(StoryboardActions::kSavePosition).param(StringExpr("\"\"")).param(Expr("8"))});
    EXPECT_EQ(p.s->saveRequest, kRequestSavePosition);
    ASSERT_NE(p.s->pendingPositionFile, nullptr);
    EXPECT_STREQ(p.s->pendingPositionFile, "first.zrs") << "an empty name keeps the previous one";
    EXPECT_EQ(p.s->positionIdentifier, 8u);
    // The run state holds a heap copy of the name, which this test releases. The pointer is
    // cleared so that nothing later finds freed memory through the state.
    std::free(p.s->pendingPositionFile);
    p.s->pendingPositionFile = nullptr;

    ScrollFrame l;
    // The first name comes as a stored file name and the second as a string expression, so both
    // forms are covered. The second action replaces the request and the identifier, but its empty
    // name leaves saved.zrs in place.
    l.Run(
        {StoryAction(StoryboardActions::kLoadPosition)
             .param(FileNameParam(ParameterType::kFileName63, "saved.zrs"))
             .param(Expr("3")),
         StoryAction(StoryboardActions::kLoadOtherFramePosition).param(StringExpr("\"\"")).param(Expr("4"))});
    EXPECT_EQ(l.s->loopRequest, kRequestLoadOtherPosition) << "the last request of the loop holds";
    ASSERT_NE(l.s->pendingPositionFile, nullptr);
    EXPECT_STREQ(l.s->pendingPositionFile, "saved.zrs");
    EXPECT_EQ(l.s->positionIdentifier, 4u);
    std::free(l.s->pendingPositionFile);
    l.s->pendingPositionFile = nullptr;
}

// Each condition counts its passes in a global of its own. Four loops run with no load, save or
// resume recorded, then the current loop is written into all three fields and two more loops show
// that each record is honoured once.
TEST(StoryboardConditions, StartOfFrameIsPlainAndRecordedLoopsPassOnce) {
    EventTestFrame frame;
    FrameRunState* s = frame.state();
    // Neither -1 nor -3 is a loop number these runs reach, so load and save start out as not
    // having happened.
    s->lastLoadLoop = -1;
    s->minusThree = -3;
    EventProgramWriter writer;
    writer.group(
        Group()
            .condition(std::move(StoryCondition(StoryboardConditions::kStartOfFrame).negated().everyLoop()))
            .action(AddToGlobal(0, "1")));
    // Negating a condition that is never true would normally make it true in each loop. The count
    // of 0 shows that negation has no effect on this code.
    writer.group(
        Group()
            .condition(std::move(StoryCondition(StoryboardConditions::kNever3).negated().everyLoop()))
            .action(AddToGlobal(1, "1")));
    writer.group(Group()
                     .condition(std::move(StoryCondition(StoryboardConditions::kPositionLoaded).everyLoop()))
                     .action(AddToGlobal(2, "1")));
    writer.group(Group()
                     .condition(std::move(StoryCondition(StoryboardConditions::kPositionSaved).everyLoop()))
                     .action(AddToGlobal(3, "1")));
    writer.group(
        Group()
            .condition(std::move(StoryCondition(StoryboardConditions::kPositionSaved).negated().everyLoop()))
            .action(AddToGlobal(4, "1")));
    writer.group(
        Group()
            .condition(std::move(StoryCondition(StoryboardConditions::kApplicationResumed).everyLoop()))
            .action(AddToGlobal(5, "1")));
    ASSERT_EQ(frame.start(writer), 0);
    frame.runLoops(4);
    // In the start-of-frame list of the first loop, and in the per-loop list of the first two.
    EXPECT_EQ(frame.globalInt(0), 3) << "true in the first loops, negated or not";
    EXPECT_EQ(frame.globalInt(1), 0) << "the empty code is never true";
    EXPECT_EQ(frame.globalInt(2), 0);
    EXPECT_EQ(frame.globalInt(3), 0);
    EXPECT_EQ(frame.globalInt(4), 4);
    EXPECT_EQ(frame.globalInt(5), 0);
    // Stamping the fields with the present loop count imitates a load, a save and a resume that
    // took place in the loop just finished.
    s->minusThree = s->loopCount; // saved in loop 4
    s->lastLoadLoop = s->loopCount;
    s->lastResumeLoop = s->loopCount;
    frame.runLoops(2);
    EXPECT_EQ(frame.globalInt(2), 1);
    EXPECT_EQ(frame.globalInt(3), 1);
    // Of the two further loops, the negated condition fails in the one where the save is reported
    // and passes in the other, so 4 becomes 5.
    EXPECT_EQ(frame.globalInt(4), 5);
    EXPECT_EQ(frame.globalInt(5), 1);
}

// ---- Requests played by the state machine

// Three frames; the first jumps to the second by number, whose fourth loop runs the action under
// test; the third has no events. Answers the frames that began, in order, as the probe plug-in
// hears of them, and whether the application ended.
std::pair<std::vector<int>, bool> FramesVisited(Element action, int steps = 40) {
    PlayerSession session;
    // The journal is set up before the application is loaded, so that it is ready when the first
    // frame begins.
    ProbeJournal journal(session.scratch.nativeFile("journal.txt"));
    AppSpec spec;
    // Listing the probe extension is what gets the plug-in loaded; without it no StartFrame lines
    // would be written and the visits would come out empty.
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    spec.frames.assign(3, FrameSpec{});
    // Frame numbers in a jump count from 1, while the journal counts from 0, so jumping to 2 is
    // recorded as a visit to 1.
    spec.frames[0].events.raw(
        EventProgramWriter()
            .group(Group()
                       .condition(std::move(StoryCondition(StoryboardConditions::kStartOfFrame).everyLoop()))
                       .action(StoryAction(StoryboardActions::kJumpToFrame).param(Expr("2"))))
            .bytes());
    // The order of the groups sets the timing. The start-of-frame condition holds in the first two
    // loops, so global 0 is reset and then raised to 1 in both; the third loop makes it 2 and the
    // fourth 3, when the action fires. The next loop makes it 4, so the action fires once a visit.
    // The reset also restarts the count when the frame is entered again.
    spec.frames[1].events.raw(
        EventProgramWriter()
            .group(Group()
                       .condition(std::move(StoryCondition(StoryboardConditions::kStartOfFrame).everyLoop()))
                       .action(SetGlobal(0, "0")))
            .group(EveryLoop().action(AddToGlobal(0, "1")))
            .group(Group()
                       .condition(std::move(CompareGlobal(0, kEqual, "3").everyLoop()))
                       .action(std::move(action)))
            .bytes());
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    std::vector<int> visited;
    // A failed load or start gives an empty list of visits, which matches no expected list, so the
    // caller's comparison reports it.
    if (!app || !StartApplication(app)) return {visited, false};
    bool running = true;
    // Stepping stops as soon as the application ends. Otherwise the default of 40 steps, with 20
    // ms of sleep before each, bounds the wait at a little over 0.8 seconds.
    for (int i = 0; i < steps && running; ++i) {
        PlSleepMs(20);
        running = StepApplication(app, false);
    }
    StopApplication(app);
    // StartFrame has 10 characters and one separator follows, so the frame number begins at offset
    // 11. std::stoi throws if no number is found there.
    for (const std::string& line : journal.calls({"StartFrame"})) visited.push_back(std::stoi(line.substr(11)));
    return {visited, !running};
}

// Plays each request through the real state machine and compares the frames entered. All the lists
// begin 0, 1, because the first frame jumps to the second before the action under test can run.
TEST(StoryboardRequests, ReachTheStateMachine) {
    struct Case {
        const char* what;
        Element action;
        std::vector<int> visited; // the frames of the first visits, all of them when the frame stays
        bool ended;
        // Set for actions that send the application round in a circle. How many rounds fit into
        // the steps is not fixed, so just the beginning of the list is compared.
        bool repeats = false;
    };
    const std::vector<int> stays = {0, 1};
    // Where the action leads back to frame 0, that frame's own jump returns to frame 1 and the
    // pattern repeats. A jump to 3 is index 2. 4096 is the highest number accepted and lands on
    // the last frame, while 0 and 4097 leave the frame running. Restarting the frame enters 1
    // again without passing through 0.
    Case cases[] = {
        {.what = "next frame",
         .action = StoryAction(StoryboardActions::kNextFrame),
         .visited = {0, 1, 2},
         .ended = false},
        {.what = "previous frame",
         .action = StoryAction(StoryboardActions::kPreviousFrame),
         .visited = {0, 1, 0, 1, 0, 1},
         .ended = false,
         .repeats = true},
        {.what = "jump by number",
         .action = StoryAction(StoryboardActions::kJumpToFrame).param(Expr("3")),
         .visited = {0, 1, 2},
         .ended = false},
        {.what = "jump by number 4096: the last frame",
         .action = StoryAction(StoryboardActions::kJumpToFrame).param(Expr("4096")),
         .visited = {0, 1, 2},
         .ended = false},
        {.what = "jump to frame 0: ignored",
         .action = StoryAction(StoryboardActions::kJumpToFrame).param(Expr("0")),
         .visited = stays,
         .ended = false},
        {.what = "jump past 4096: ignored",
         .action = StoryAction(StoryboardActions::kJumpToFrame).param(Expr("4097")),
         .visited = stays,
         .ended = false},
        {.what = "jump by an unknown handle: ignored",
         .action = StoryAction(StoryboardActions::kJumpToFrame).param(Short(9, ParameterType::kFrameHandle)),
         .visited = stays,
         .ended = false},
        {.what = "end",
         .action = StoryAction(StoryboardActions::kEndApplication),
         .visited = stays,
         .ended = true},
        {.what = "restart the application",
         .action = StoryAction(StoryboardActions::kRestartApplication),
         .visited = {0, 1, 0, 1, 0, 1},
         .ended = false,
         .repeats = true},
        {.what = "restart the frame",
         .action = StoryAction(StoryboardActions::kRestartFrame),
         .visited = {0, 1, 1, 1, 1},
         .ended = false,
         .repeats = true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [visited, ended] = FramesVisited(std::move(c.action));
        if (c.repeats) {
            // The length is checked first because resize would otherwise pad a short list with
            // zeros, and 0 is a real frame index.
            ASSERT_GE(visited.size(), c.visited.size());
            visited.resize(c.visited.size());
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(ended, c.ended);
    }
}

// Looks at the request itself and not at the frames visited, to tell the two kinds of argument
// apart: a number typed by the user and a stored handle.
TEST(StoryboardRequests, JumpArguments) {
    ScrollFrame f;
    f.Run({StoryAction(StoryboardActions::kJumpToFrame).param(Expr("4096"))});
    EXPECT_EQ(f.s->loopRequest, kRequestJumpToFrame);
    // 4096 becomes the zero-based 4095, which is 0x0FFF, with the bit 0x8000 added: 0x8FFF. A
    // handle is stored without that bit, as the cases below show.
    EXPECT_EQ(f.s->requestArgument, 0x8FFF);

    // A handle the application knows is the argument itself.
    PlayerSession session;
    AppSpec spec;
    spec.frames.assign(2, FrameSpec{});
    // Indexed by handle: 0 leads to frame 1, 1 holds 0xFFFF and so leads nowhere, and 2 leads to
    // frame 0. Handle 3 is past the end of the table. Hence 0 and 2 are taken while 1 and 3 raise
    // no request.
    spec.frameHandles = {1, 0xFFFF, 0};
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    ASSERT_NE(app, nullptr);
    // Handles are looked up in the current application, so the loaded one has to be installed
    // before the actions run.
    SetCurrentApp(app);
    for (auto [handle, taken] : {std::pair{0, true}, {2, true}, {1, false}, {3, false}}) {
        ScrollFrame g;
        g.Run({StoryAction(StoryboardActions::kJumpToFrame)
                   .param(Short(int16_t(handle), ParameterType::kFrameHandle))});
        EXPECT_EQ(g.s->loopRequest, taken ? kRequestJumpToFrame : 0) << handle;
        if (taken) {
            EXPECT_EQ(g.s->requestArgument, handle);
        }
    }
    // Undone while the session still exists, so that the global pointer does not outlive the
    // application the session loaded.
    SetCurrentApp(nullptr);
}

// Follows a pause from the action through the keyboard handler to the condition that reports the
// resume, using a rendered application so that the state machine acts on the request.
TEST(StoryboardRequests, PauseUntilAKeyAndTheResumedCondition) {
    AppSpec spec;
    spec.frames.assign(1, FrameSpec{});
    spec.frames[0].events.raw(
        EventProgramWriter()
            .group(Group()
                       .condition(std::move(StoryCondition(StoryboardConditions::kStartOfFrame).everyLoop()))
                       .action(StoryAction(StoryboardActions::kPauseUntilKey).param(Short('K'))))
            .group(Group()
                       .condition(
                           std::move(StoryCondition(StoryboardConditions::kApplicationResumed).everyLoop()))
                       .action(AddToGlobal(0, "1")))
            .bytes());
    RenderedApp r(spec);
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    StepApplication(r.app(), false);
    // The step has turned the request into a real pause. Resuming depends on two fields together:
    // the count of pauses and the key that may lift them.
    EXPECT_EQ(s->pauseCount, 1);
    EXPECT_EQ(s->resumeKey, 'K');
    OnKeyDown(s, 'J');
    EXPECT_EQ(s->pauseCount, 1) << "another key leaves it paused";
    OnKeyDown(s, 'K');
    EXPECT_EQ(s->pauseCount, 0);
    // With the key set back to 0, a later press of K has no pause of this kind left to match.
    EXPECT_EQ(s->resumeKey, 0) << "the key is spent";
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
    // Slot 0 is left empty, so the images are numbered from 1, as the backdrop definitions refer
    // to them. Each picture is 4 pixels wide and 2 high, which the 4 and 2 in those definitions
    // must match.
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
    // Without the y bit the blue mark shifts by the full vertical scroll, while its horizontal
    // shift is doubled.
    LayerSpec fast = NamedLayer("Fast", kVisible | kCoefficientX);
    fast.coefficientX = 2.0f;
    f.layers = {NamedLayer("Back", kVisible), half, fast};
    // The last value of each item is the index of its layer in the list above, so reordering the
    // layers would move the marks to other speeds.
    f.items = {{1, 1, 160, 50, 0, 0}, {2, 2, 120, 40, 0, 1}, {3, 3, 280, 40, 0, 2}};
    // Global 2 picks one group per loop, and the values 0, 1 and 2 exclude each other, so scroll
    // requests from two modes cannot meet in the same loop.
    f.events.raw(
        EventProgramWriter()
            .group(Group()
                       .condition(std::move(CompareGlobal(2, kEqual, "1").everyLoop()))
                       .action(StoryAction(StoryboardActions::kScrollHorizontally).param(Expr("G#0"))))
            .group(Group()
                       .condition(std::move(CompareGlobal(2, kEqual, "2").everyLoop()))
                       .action(StoryAction(StoryboardActions::kCentreView).param(FramePosition(0, 0, -1))))
            .group(Group()
                       .condition(std::move(CompareGlobal(2, kEqual, "0").everyLoop()))
                       .action(StoryAction(StoryboardActions::kScrollHorizontally).param(Expr("G#0")))
                       .action(StoryAction(StoryboardActions::kScrollVertically).param(Expr("G#1"))))
            .bytes());
    spec.frames = {f};
    return spec;
}

uint32_t Shown(const ZsSurface* display, int x, int y) {
    // The top byte is masked off, so pixels compare by their colour alone.
    return ZsSurfaceGetPixel(display, x, y) & 0x00FFFFFF;
}

// Runs whole loops with drawing, so the pending position must reach the shown one and the request
// flag must be cleared. The marks then show that each layer was drawn at its own offset.
TEST(StoryboardScroll, TheDisplayUpdateAppliesThePendingPosition) {
    RenderedApp r(ScrolledApp());
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    const uint32_t red = PictureColour('a'), green = PictureColour('c'), blue = PictureColour('e');
    // The globals are written between loops, so the next loop's events read all three new values
    // together.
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
    // One application plays all the cases, so the order counts: "x only" expects top 30 because
    // the case before left it there. Half the window is 50 by 30, giving 170 - 50 = 120 and 60 -
    // 30 = 30. The last positions are 400 - 100 = 300 and 200 - 60 = 140, which the centre (1000,
    // 1000) is held to.
    const Case cases[] = {
        {.what = "both axes", .mode = 0, .x = 170, .y = 60, .left = 120, .top = 30},
        {.what = "x only keeps y", .mode = 1, .x = 250, .y = 999, .left = 200, .top = 30},
        {.what = "back to the left edge", .mode = 0, .x = 20, .y = 20, .left = 0, .top = 0},
        {.what = "the right and bottom edges", .mode = 0, .x = 1000, .y = 1000, .left = 300, .top = 140},
        {.what = "centred on (0, 0)", .mode = 2, .x = 0, .y = 0, .left = 0, .top = 0},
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
            // A mark is sampled when its 4 x 2 pixels lie wholly in the window. At (120, 30) all
            // three do: red at (40, 20), green at (60, 25) and blue at (40, 10). At (200, 30)
            // green alone remains, at (20, 25).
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

// Changing the rate must not make the tick count jump. The start of the clock is moved so that the
// time elapsed, counted at the new rate, gives the ticks already reached.
TEST(StoryboardRate, TheNewRateGoesOnFromTheCurrentTick) {
    ScrollFrame f;
    AppRecord* app = f.s->app;
    app->header.frameRate = 50;
    // 1000 ms at 50 ticks a second is 50 ticks.
    app->clockStart = PlTimeMs() - 1000; // 50 ticks into the frame
    // 0 and 1001 lie just outside the accepted range, and a negative rate is refused as well; the
    // header must keep its 50 after each.
    for (const char* refused : {"0", "1001", "-5"}) {
        f.Run({StoryAction(StoryboardActions::kSetFrameRate).param(Expr(refused))});
        EXPECT_EQ(app->header.frameRate, 50u) << refused;
    }
    const uint32_t now = PlTimeMs();
    f.Run({StoryAction(StoryboardActions::kSetFrameRate).param(Expr("100"))});
    EXPECT_EQ(app->header.frameRate, 100u);
    // 50 ticks at 100 a second: the clock started half a second ago.
    EXPECT_EQ(int32_t(now - app->clockStart), 500);
    EXPECT_EQ(PlTimerPeriod(), 5u);
    // Ends the period the action put in force, with the same value, so that it does not stay
    // behind for whatever runs next.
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
    // The order of the groups matters: the condition on vertical sync comes last, so it sees what
    // the action of an earlier group did in the same loop. While global 0 is 0 neither of the
    // first two groups runs.
    f.events.raw(EventProgramWriter()
                     .group(Group()
                                .condition(std::move(CompareGlobal(0, kEqual, "1").everyLoop()))
                                .action(StoryAction(StoryboardActions::kFillZone)
                                            .param(ZoneParam(10, 10, 20, 20))
                                            .param(Long(0x0000FF, ParameterType::kColour)))
                                .action(StoryAction(StoryboardActions::kVerticalSyncOn)))
                     .group(Group()
                                .condition(std::move(CompareGlobal(0, kEqual, "2").everyLoop()))
                                .action(StoryAction(StoryboardActions::kFillView).param(Expr("255 * 256")))
                                .action(StoryAction(StoryboardActions::kVerticalSyncOff)))
                     .group(Group()
                                .condition(std::move(
                                    StoryCondition(StoryboardConditions::kVerticalSyncOn).everyLoop()))
                                .action(AddToGlobal(1, "1")))
                     .bytes());
    spec.frames = {f};
    RenderedApp r(spec);
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    r.Loops(2);
    EXPECT_EQ(ReadEventGlobalValue(s, 1).integer, 0);
    WriteEventGlobalValue(s, 0, IntegerValue(1));
    r.Loops(1);
    // (15, 15) lies within the zone 10 to 20 and has the fill colour, whereas (25, 15) lies to its
    // right and keeps the background of 0.
    EXPECT_EQ(ZsSurfaceGetPixel(r.display(), 15, 15) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(ZsSurfaceGetPixel(r.display(), 25, 15) & 0xFFFFFF, 0u);
    EXPECT_EQ(ReadEventGlobalValue(s, 1).integer, 1) << "on from the action before it";
    WriteEventGlobalValue(s, 0, IntegerValue(2));
    r.Loops(1);
    // (50, 50) was outside the first zone, so its green, 255 * 256 = 0x00FF00, must come from the
    // fill of the view.
    EXPECT_EQ(ZsSurfaceGetPixel(r.display(), 50, 50) & 0xFFFFFF, 0x00FF00u) << "the whole view";
    // Sync was switched off earlier in this same loop, so the condition fails and the count stays
    // at 1.
    EXPECT_EQ(ReadEventGlobalValue(s, 1).integer, 1);
}

} // namespace

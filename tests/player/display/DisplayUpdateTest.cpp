// The per-loop display update: no refresh on a frame's first loop, the queue of deferred drawing,
// and what a change of the scroll position does to the activity area and to objects.
#include "player/display/DisplayUpdate.h"

#include "extension-interface/ObjectLayout.h"
#include "player/display/ObjectDisplay.h"
#include "tests/support/RenderFrame.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <gtest/gtest.h>

namespace {

using namespace zrtest;

TEST(DisplayUpdateTest, TheFirstLoopDrawsWithoutRefreshingTheSecondRefreshes) {
    RenderFrame f(16, 16);
    f.AddDefinition(1, 2, [&] {
        ObjectSpec p;
        p.images = {uint16_t(f.AddImage("a\n"))};
        return p;
    }());
    f.Create(1, 3, 3);
    // The count is read after the object is created and before a loop runs, so whatever it gains
    // belongs to the loops.
    const uint64_t before = ZsWindowPresentCount(f.window());
    f.Loop();
    EXPECT_EQ(ZsWindowPresentCount(f.window()), before);
    EXPECT_EQ(f.ShownColour(3, 3), 0x0000FFu) << "drawn all the same";
    f.Loop();
    EXPECT_GT(ZsWindowPresentCount(f.window()), before);
}

// The journal is global because the drawing routines are plain functions with no place for test
// data. It outlives a test, so a test that uses it clears it first.
std::vector<intptr_t> g_ran;
void Note(FrameRunState*, DeferredDraw* entry) {
    g_ran.push_back(entry->arguments[0]);
}
// The entry it queues carries its own number plus 100, so entry 2 leaves 102 behind and can't be
// mistaken for an entry queued by the test.
void NoteAndQueue(FrameRunState* s, DeferredDraw* entry) {
    g_ran.push_back(entry->arguments[0]);
    QueueDeferredDraw(s, Note, entry->arguments[0] + 100);
}

TEST(DeferredDrawTest, RunInOrderAndWhatTheyQueueWaitsForTheNextUpdate) {
    RenderFrame f(16, 16);
    FrameRunState* s = f.state();
    g_ran.clear();
    QueueDeferredDraw(s, Note, 1, 2, 3, 4, 5, 6);
    QueueDeferredDraw(s, NoteAndQueue, 2);
    QueueDeferredDraw(s, Note, 3);
    f.Loop();
    // 102 must be missing here. If the update also ran what is queued during its own pass, a
    // routine that queues itself again would keep that update from ending.
    EXPECT_EQ(g_ran, (std::vector<intptr_t>{1, 2, 3}));
    f.Loop();
    EXPECT_EQ(g_ran, (std::vector<intptr_t>{1, 2, 3, 102}));
    QueueDeferredDraw(s, Note, 7);
    QueueDeferredDraw(s, Note, 8);
    ClearDeferredDrawQueue(s); // a frame that ends: freed, not run
    f.Loop();
    EXPECT_EQ(g_ran.size(), 4u);
    EXPECT_EQ(s->deferredDraws, nullptr);
}

TEST(ScrollPositionTest, TheActivityAreaFollowsAndScreenFixedObjectsKeepTheirPlace) {
    RenderFrame f(100, 80);
    FrameRunState* s = f.state();
    s->virtualRight = 1000, s->virtualBottom = 800;
    // The play area is the 1000 x 800 frame widened by 480 at each side and by 300 above and
    // below: 1000 + 480 = 1480, 800 + 300 = 1100.
    s->playArea = {-480, -300, 1480, 1100};
    ObjectSpec fixed;
    fixed.images = {uint16_t(f.AddImage("a\n"))};
    fixed.objectFlags |= 0x0800;
    f.AddDefinition(1, 2, fixed);
    ObjectSpec plain = fixed;
    plain.objectFlags &= ~0x0800u;
    f.AddDefinition(2, 2, plain);
    ObjectHeader* hud = f.Object(f.Create(1, 10, 10));
    ObjectHeader* other = f.Object(f.Create(2, 50, 10));

    SetScrollPosition(s, 200, 30);
    FinishScrollDisplay(s);
    EXPECT_EQ(s->displayLeft, 200);
    EXPECT_EQ(s->displayTop, 30);
    // The activity area is the 100 x 80 view widened by 64 across and 16 down: 200 - 64 = 136, 30
    // - 16 = 14, 200 + 100 + 64 = 364, 30 + 80 + 16 = 126.
    EXPECT_EQ(s->activityArea.left, 136);
    EXPECT_EQ(s->activityArea.top, 14);
    EXPECT_EQ(s->activityArea.right, 364);
    EXPECT_EQ(s->activityArea.bottom, 126);
    EXPECT_EQ(hud->x, 210) << "moved with the view: same place on the screen";
    EXPECT_EQ(hud->y, 40);
    EXPECT_EQ(other->x, 50) << "keeps its place in the frame";
    ASSERT_NE(MotionPartOf(hud)->sprite, nullptr);
    EXPECT_EQ(MotionPartOf(hud)->sprite->x, 10);

    // Near the frame's edges the activity area reaches out to the play area.
    SetScrollPosition(s, 0, 0);
    FinishScrollDisplay(s);
    EXPECT_EQ(s->activityArea.left, -480);
    EXPECT_EQ(s->activityArea.top, -300);
    // The margins would give 950 + 100 + 64 = 1114 and 790 + 80 + 16 = 886, both past the frame's
    // 1000 x 800, so the play area's own edges are used instead.
    SetScrollPosition(s, 950, 790);
    FinishScrollDisplay(s);
    EXPECT_EQ(s->activityArea.right, 1480);
    EXPECT_EQ(s->activityArea.bottom, 1100);
}

} // namespace

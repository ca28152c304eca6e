// Events the physics object raises through the player's trigger service, and what its
// conditions and expressions read while they run.
#include "tests/kinetra/extension/KinetraObjectHost.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kntest;

// Drives the physics object through numeric action, condition and expression codes, and checks
// which trigger codes it raises, in what order, and what its expressions answer meanwhile. The
// fixture holds the plug-in and the host, and FloorAndBox builds the scene most collision and
// sleep tests share. A test hangs a callback on host.onRaise, then steps the world or calls an
// action; the callback runs while that call is still under way. It can therefore read ids that
// hold just for the event, or call further actions from inside a step, a flush or a walk.
class KinetraEvents : public ::testing::Test {
protected:
    Plugin plugin;
    Host host;
    // A fatal failure in SetUp makes googletest skip the test body, so no test calls into a module
    // that did not load.
    void SetUp() override { ASSERT_TRUE(plugin.module.loaded()) << plugin.module.error(); }

    // A static floor (type 1) at y = 300 px and a falling box (type 2) above it; answers the
    // box's body id.
    int32_t FloorAndBox(PhysicsObject& physics) {
        physics.action(11, {F(320.0f), F(300.0f), F(0.0f)});
        // The id expression answers for the body made last, so it is read before the box is made.
        const int32_t floor = physics.integer(0);
        // With a height of 20 the floor's top lies at 300 - 10 = 290. The box's lower edge starts
        // at 250 + 10 = 260, which leaves 30 px to fall. The seventh parameter is 0 here and 1 for
        // the box, and that keeps the floor static.
        physics.action(29,
                       {I(floor), F(600.0f), F(20.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f), F(0.5f), F(0.0f)});
        physics.action(125, {I(floor), I(-1), I(1)});
        physics.action(11, {F(320.0f), F(250.0f), F(0.0f)});
        const int32_t box = physics.integer(0);
        physics.action(29,
                       {I(box), F(20.0f), F(20.0f), F(0.0f), F(0.0f), F(0.0f), F(1.0f), F(0.5f), F(0.0f)});
        physics.action(125, {I(box), I(-1), I(2)});
        return box;
    }
};

TEST_F(KinetraEvents, AMarkedPairRaisesEvaluationInsideTheStepThenBeginOncePerSide) {
    PhysicsObject physics(plugin, host);
    const int32_t box = FloorAndBox(physics);
    physics.action(186, {I(2), I(1)}); // stored as [1][2]
    struct Seen {
        int32_t condition, body1, body2, type1, type2;
        float angle;
        intptr_t forType2;
    };
    std::vector<Seen> seen;
    // Everything is copied during the event because the object exchanges the two sides between
    // passes; a read after the loop could not tell them apart.
    host.onRaise = [&](int32_t condition) {
        Seen s{condition,
               physics.integer(31),
               physics.integer(32),
               physics.integer(121),
               physics.integer(122),
               physics.real(35),
               0};
        // Asked in event 13 alone; entries for the other codes keep the 0 they were built with.
        if (condition == 13) s.forType2 = physics.condition(13, {I(2)});
        seen.push_back(s);
    };
    // The loop ends after the first step that raises anything, so the whole sequence below has to
    // come from one handle() call. The limit of 120 ends the loop when the pair never meets.
    for (int i = 0; i < 120 && seen.empty(); ++i) physics.handle();
    host.onRaise = nullptr;
    std::vector<int32_t> order;
    for (const Seen& s : seen) order.push_back(s.condition);
    // Fatal, because the range of eleven and the fixed indices below would otherwise run past the
    // end.
    ASSERT_GE(order.size(), 11u);
    // Code 18 comes once, then 19 and 20 for each side, then 12, 13, 14 for each side. Entries 5
    // to 7 are therefore the first begin pass and 8 to 10 the second, which is why 5 is compared
    // with 8 and 6 with 9.
    const std::vector<int32_t> expected = {18, 19, 20, 19, 20, 12, 13, 14, 12, 13, 14};
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 11), expected);
    // The two sides are exchanged between the passes.
    EXPECT_EQ(seen[5].body1 + seen[5].body2, seen[8].body1 + seen[8].body2);
    // Together with the equal sums this proves the full exchange: if side 1 of one pass is side 2
    // of the other, the remaining two ids must match as well.
    EXPECT_EQ(seen[5].body1, seen[8].body2);
    EXPECT_EQ(seen[5].type1, seen[8].type2);
    // Plain addition without wrapping: a first angle of 90 requires 270 in the second pass, not
    // -90.
    EXPECT_FLOAT_EQ(seen[8].angle, seen[5].angle + 180.0f);
    EXPECT_TRUE(seen[5].body1 == box || seen[5].body2 == box);
    // "for Type (2)" holds on exactly the pass whose side 1 has type 2.
    EXPECT_EQ(seen[6].forType2, seen[6].type1 == 2 ? 1 : 0);
    EXPECT_EQ(seen[9].forType2, seen[9].type1 == 2 ? 1 : 0);
    // Rules out a condition that answers the same for both sides.
    EXPECT_NE(seen[6].forType2, seen[9].forType2);
    // The box rests on the floor: it came to a stop above it.
    for (int i = 0; i < 120; ++i) physics.handle();
    // Centre of the resting box: the floor's centre at 300, less half the floor's height and half
    // the box's, gives 280.
    EXPECT_NEAR(physics.real(48, {I(box)}), 300.0f - 10.0f - 10.0f, 1.5f);
}

TEST_F(KinetraEvents, AnUnmarkedPairRaisesNothingAndADisabledPairPassesThrough) {
    {
        PhysicsObject physics(plugin, host);
        FloorAndBox(physics);
        host.raised.clear();
        for (int i = 0; i < 90; ++i) physics.handle();
        // Codes from 30 up are left out because a box at rest may also raise sleep events, which
        // have nothing to do with the pair.
        EXPECT_EQ(std::count_if(host.raised.begin(), host.raised.end(), [](int32_t c) { return c < 30; }), 0);
    }
    {
        PhysicsObject physics(plugin, host);
        const int32_t box = FloorAndBox(physics);
        physics.action(186, {I(1), I(2)});
        // Names the types in the opposite order to the marking above. It must still reach the same
        // pair and outweigh the mark, or the contact events would appear.
        physics.action(187, {I(2), I(1)});
        host.raised.clear();
        for (int i = 0; i < 90; ++i) physics.handle();
        EXPECT_TRUE(host.raised.empty());
        // y grows downwards, so a value above 300 is below the floor's centre; a box that had been
        // stopped would stay near 280.
        EXPECT_GT(physics.real(48, {I(box)}), 300.0f) << "no collision: the box fell through";
    }
}

TEST_F(KinetraEvents, SensorCurrentCollisionInAnEvaluationEventLetsTheBodyThrough) {
    PhysicsObject physics(plugin, host);
    const int32_t box = FloorAndBox(physics);
    physics.action(186, {I(1), I(2)});
    host.onRaise = [&](int32_t condition) {
        // Code 18 is raised inside the step, before the contact has stopped the box. The pair has
        // to be marked for this, since an unmarked one raises no evaluation event.
        if (condition == 18) physics.action(304);
    };
    for (int i = 0; i < 120; ++i) physics.handle();
    host.onRaise = nullptr;
    EXPECT_GT(physics.real(48, {I(box)}), 300.0f);
}

// Events raised inside the step find the world locked: what the engine refuses leaves the ids
// and the player's objects as they were.
TEST_F(KinetraEvents, ActionsRefusedInsideTheStepKeepIdsAndObjects) {
    PhysicsObject physics(plugin, host);
    const int32_t box = FloorAndBox(physics);
    physics.action(186, {I(1), I(2)});
    HostObject& sprite = host.addObject(4, 10, 10);
    bool done = false;
    host.onRaise = [&](int32_t condition) {
        if (condition != 18 || done) return;
        // Set before the actions, so that an event raised by one of them could not run the block a
        // second time. It also ends the stepping loop.
        done = true;
        physics.action(24, {I(box)});                                          // Remove Body
        physics.action(1, {O(sprite.object()), F(0.0f), F(0.0f), I(0), I(1)}); // destroyed with it
        physics.action(0);                                                     // World - Update
        physics.action(3);                                                     // Reset World
    };
    for (int i = 0; i < 120 && !done; ++i) physics.handle();
    host.onRaise = nullptr;
    ASSERT_TRUE(done);
    EXPECT_EQ(physics.condition(54, {}, I(box)), 1) << "the body stays, and so does its id";
    EXPECT_EQ(physics.integer(0), -2) << "the refused body";
    EXPECT_TRUE(host.destroyed.empty()) << "the object outlives the body that was never made";
    // The sprite was added as object 4; -1 means no body holds it.
    EXPECT_EQ(physics.integer(29, {I(4)}), -1);
    physics.handle();
    // Two is the floor and the box: nothing was added or removed. The count is taken after another
    // handle(), so a reset merely put off until the step's end would show too.
    EXPECT_EQ(physics.integer(22), 2) << "the world was not reset from inside its step";
}

TEST_F(KinetraEvents, SleepAndWakeAreRaisedOnceEachWithTheirBody) {
    PhysicsObject physics(plugin, host);
    const int32_t box = FloorAndBox(physics);
    std::vector<std::pair<int32_t, int32_t>> events; // condition, EventBodyID
    host.onRaise = [&](int32_t condition) { events.emplace_back(condition, physics.integer(27)); };
    // Long enough for the box to fall, settle and go to sleep.
    for (int i = 0; i < 400; ++i) physics.handle();
    // The static floor carries the sleep flag as well: both report, in body-id order.
    ASSERT_EQ(events.size(), 2u);
    // The floor is the first body of a new world, hence id 0.
    EXPECT_EQ(events[0], std::make_pair(40, 0));
    EXPECT_EQ(events[1], std::make_pair(40, box));
    EXPECT_EQ(physics.integer(27), -1) << "reset after the event";
    physics.action(104, {I(box)});
    // The first two entries are the sleep events checked above, so the counts below start behind
    // them.
    physics.handle();
    // Exactly one wake for the box (the floor it rests on may wake with it).
    EXPECT_EQ(std::count(events.begin() + 2, events.end(), std::make_pair(41, box)), 1);
    EXPECT_EQ(std::count_if(events.begin() + 2, events.end(), [](auto e) { return e.first != 41; }), 0);
}

TEST_F(KinetraEvents, ALostAttachmentIsReportedOnceAndTheOthersStay) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(100.0f), F(100.0f), F(0.0f)});
    std::vector<HostObject*> objects;
    for (int16_t n = 1; n <= 3; ++n) {
        objects.push_back(&host.addObject(n, 0, 0));
        // Body id -1 stands for the body made last, so all three objects hang on the same one.
        physics.action(189,
                       {O(objects.back()->object()), I(-1), F(0.0f), F(0.0f), F(0.0f), I(1), I(0), I(0)});
    }
    // No action tells the physics object of the loss; it has to notice during handle().
    host.removeObject(2); // the middle of the list
    std::vector<std::pair<int32_t, int32_t>> events;
    host.onRaise = [&](int32_t condition) { events.emplace_back(condition, physics.integer(27)); };
    physics.handle();
    // A second step shows that the lost entry was dropped and not reported again.
    physics.handle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(71, 0));
    EXPECT_EQ(physics.integer(29, {I(1)}), 0);
    EXPECT_EQ(physics.integer(29, {I(2)}), -1);
    EXPECT_EQ(physics.integer(29, {I(3)}), 0);
    // Object 3 started at x = 0. Reaching 100 proves that the update went on past the removed
    // middle entry.
    EXPECT_EQ(objects[2]->object()->x, 100);
}

TEST_F(KinetraEvents, AttachedObjectsTurnByTheirRotationMode) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(32.0f), F(64.0f), F(0.0f)});
    HostObject& none = host.addObject(1, 0, 0);
    HostObject& fast = host.addObject(2, 0, 0);
    HostObject& quality = host.addObject(3, 0, 0);
    // A nonzero start angle, so that mode 0 overwriting it would be noticed.
    none.motion()->angle = 33;
    // Set beforehand so that the check below can see mode 1 clear the flag.
    fast.sprite()->spriteState = SpriteState::kSmoothRotation;
    physics.action(189, {O(none.object()), I(-1), F(0.0f), F(0.0f), F(0.0f), I(1), I(0), I(0)});
    physics.action(189, {O(fast.object()), I(-1), F(0.0f), F(0.0f), F(0.0f), I(1), I(1), I(0)});
    physics.action(189, {O(quality.object()), I(-1), F(0.0f), F(0.0f), F(0.0f), I(1), I(2), I(0)});
    // 0.25 rad is -14.32 degrees on the screen: floor(0.5 - 14.3239) = -14.
    physics.action(87, {I(-1), F(float(-0.25 * 57.29577951308232))});
    physics.handle();
    EXPECT_EQ(none.motion()->angle, 33);
    // Raised even though the angle was kept, because the object still follows the body's position.
    EXPECT_EQ(none.motion()->changed, 1);
    EXPECT_EQ(fast.motion()->angle, -14);
    EXPECT_EQ(fast.sprite()->spriteState & SpriteState::kSmoothRotation, 0);
    EXPECT_EQ(quality.motion()->angle, -14);
    EXPECT_NE(quality.sprite()->spriteState & SpriteState::kSmoothRotation, 0);
    EXPECT_EQ(fast.object()->x, 32);
    EXPECT_EQ(fast.object()->y, 64);
}

TEST_F(KinetraEvents, AnEventThatUpdatesTheWorldAgainDoesNotRefireTheQueue) {
    EditData edit;
    // With the automatic update off, the test steps the world by action 0 alone.
    edit.automaticUpdate = 0;
    PhysicsObject physics(plugin, host, edit);
    const int32_t box = FloorAndBox(physics);
    std::vector<std::pair<int32_t, int32_t>> events;
    host.onRaise = [&](int32_t condition) {
        events.emplace_back(condition, physics.integer(27));
        // This runs another step and flush while the outer flush is still raising. An entry left
        // in the queue until its event returned would be raised again here.
        if (condition == 40) physics.action(0); // World - Update from inside the flush
    };
    for (int i = 0; i < 400; ++i) physics.action(0);
    // Each body's sleep is raised once, however the flushes nest.
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{40, 0}, {40, box}}));
}

TEST_F(KinetraEvents, EnumerationsRaiseOnePerElementAndLeaveTheirIds) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(30, {I(-1), F(20.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(11, {F(100.0f), F(0.0f), F(0.0f)});
    physics.action(32, {I(-1), T("0,0,40,0,40,40,0,40"), I(1), F(0.0f), F(0.0f), F(0.2f), F(0.0f)});
    EXPECT_EQ(physics.integer(54, {I(1)}), 4) << "a closed chain of four vertices is four shapes";
    std::vector<std::pair<int32_t, int32_t>> bodies;
    host.onRaise = [&](int32_t condition) { bodies.emplace_back(condition, physics.integer(141)); };
    physics.action(349);
    // Code 57 is raised per body and expression 141 names it; the walk starts at the body made
    // last.
    EXPECT_EQ(bodies, (std::vector<std::pair<int32_t, int32_t>>{{57, 1}, {57, 0}})) << "newest first";
    EXPECT_EQ(physics.integer(141), -2);
    host.raised.clear();
    host.onRaise = nullptr;
    physics.action(350);
    // One circle and four chain edges make five shapes. Each raises 58 and then counts again under
    // its own kind, 63 for an edge and 62 for the circle.
    EXPECT_EQ(std::count(host.raised.begin(), host.raised.end(), 58), 5);
    EXPECT_EQ(std::count(host.raised.begin(), host.raised.end(), 63), 4);
    EXPECT_EQ(std::count(host.raised.begin(), host.raised.end(), 62), 1);
    // The shape walk leaves -1 behind, whereas the body walk above leaves -2.
    EXPECT_EQ(physics.integer(141), -1);
    EXPECT_EQ(physics.integer(142), -1);
    // An event that removes the next body does not stop the walk from being safe.
    host.raised.clear();
    host.onRaise = [&](int32_t condition) {
        // The walk begins at body 1, so body 0 is still ahead of it when removed, and just one
        // event may follow.
        if (condition == 57) physics.action(24, {I(0)});
    };
    physics.action(353);
    host.onRaise = nullptr;
    EXPECT_EQ(std::count(host.raised.begin(), host.raised.end(), 57), 1);
}

// An event of the joint walk may replace a joint the walk has still to reach: the joint there
// then is raised with its own kind.
TEST_F(KinetraEvents, TheJointWalkRaisesTheKindOfTheJointItsIdNames) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(30, {I(-1), F(20.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(11, {F(100.0f), F(0.0f), F(0.0f)});
    physics.action(30, {I(-1), F(20.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(151, {I(0), I(1), F(50.0f), F(0.0f), I(0), I(0)});
    physics.action(151, {I(0), I(1), F(60.0f), F(0.0f), I(0), I(0)});
    ASSERT_EQ(physics.integer(2), 1);
    std::vector<std::pair<int32_t, int32_t>> raised;
    host.onRaise = [&](int32_t condition) {
        raised.emplace_back(condition, physics.integer(143));
        // The event is recorded before this test, so size 1 means the very first one; the swap
        // happens once, while joint 1 is still unvisited.
        if (condition == 59 && raised.size() == 1) {
            physics.action(144, {I(1)});
            // Runs after the removal so that the new distance joint takes over the freed id 1.
            physics.action(153, {I(0), I(1), F(0.0f), F(0.0f), I(0), F(100.0f), F(0.0f), I(0), I(0)});
        }
    };
    physics.action(351);
    host.onRaise = nullptr;
    ASSERT_EQ(physics.integer(2), 1) << "the distance joint took slot 1";
    // Each joint raises 59 and then its kind, 64 for revolute and 66 for distance. A kind noted
    // before the walk began would give 64 for id 1 as well.
    EXPECT_EQ(raised, (std::vector<std::pair<int32_t, int32_t>>{{59, 0}, {64, 0}, {59, 1}, {66, 1}}));
}

TEST_F(KinetraEvents, ShapeTestsRaiseOncePerShapeFound) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(100.0f), F(100.0f), F(0.0f)});
    physics.action(30, {I(-1), F(40.0f), F(0.0f), F(0.0f), F(0.0f), F(0.2f), F(0.0f)});
    physics.action(29, {I(-1), F(40.0f), F(40.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f), F(0.2f), F(0.0f)});
    std::vector<std::pair<int32_t, int32_t>> found; // EventBodyID, EventShapeID
    host.onRaise = [&](int32_t condition) {
        if (condition == 11) found.emplace_back(physics.integer(27), physics.integer(120));
    };
    physics.action(300, {F(105.0f), F(100.0f)});
    // Sorted because the order in which the shapes are found is not part of the check.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(physics.integer(27), -2);
    EXPECT_EQ(physics.integer(120), -2);
    found.clear();
    physics.action(300, {F(-2000.0f), F(100.0f)}); // on the world's edge
    EXPECT_TRUE(found.empty());
    // A ray from the left crosses both shapes; the single cast reports the nearer.
    physics.action(242, {F(0.0f), F(100.0f), F(200.0f), F(100.0f)});
    // The shapes are 40 px across and centred on x = 100, so the ray enters at 100 - 20 = 80.
    EXPECT_EQ(physics.integer(57), 1);
    EXPECT_EQ(physics.integer(58, {I(0)}), 0);
    EXPECT_NEAR(physics.real(60), 80.0f, 0.5f);
    // 180 and -180 are the same direction, so the sign is dropped.
    EXPECT_NEAR(std::fabs(physics.real(62)), 180.0f, 0.01f) << "the normal points back along the ray";
    physics.action(243, {F(0.0f), F(100.0f), F(200.0f), F(100.0f), I(5)});
    EXPECT_EQ(physics.integer(57), 2);
    // The hit position belongs to the single cast; after a cast for several hits it reads 0.
    EXPECT_FLOAT_EQ(physics.real(60), 0.0f);
    physics.action(3); // the hits keep the ids they had
    EXPECT_EQ(physics.integer(58, {I(1)}), 0);
    // Two hits fill indices 0 and 1, so index 2 is past the end and answers -1.
    EXPECT_EQ(physics.integer(58, {I(2)}), -1);
}

} // namespace

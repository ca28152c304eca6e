// Attachments: objects follow their bodies at their offsets and angles, whichever action made
// the attachment, and an object number given to a new object does not carry the old one's.
#include "tests/kinetra/extension/KinetraFamilies.h"

#include <algorithm>
#include <vector>

namespace {

using namespace kntest;

using Attachments = Family;

// The object's place and angle after the body turned to 90 screen degrees at (200, 100) px.
TEST_F(Attachments, ObjectsFollowAtTheirOffsetRotatedWithTheBody) {
    struct Case {
        const char* what;
        int32_t local;
        float dx, dy, angleOffset;
        int32_t objectAngle; // the object's own angle when attached
        int32_t x, y, angle;
    };
    const Case cases[] = {
        // Local offsets are in the body's frame: (20, 0) turns to (0, -20) on the screen.
        {.what = "local offset along x",
         .local = 1,
         .dx = 20.0f,
         .dy = 0.0f,
         .angleOffset = 0.0f,
         .objectAngle = 0,
         .x = 200,
         .y = 80,
         .angle = 90},
        {.what = "local offset along y",
         .local = 1,
         .dx = 0.0f,
         .dy = 20.0f,
         .angleOffset = 0.0f,
         .objectAngle = 0,
         .x = 220,
         .y = 100,
         .angle = 90},
        {.what = "local angle offset",
         .local = 1,
         .dx = 0.0f,
         .dy = 0.0f,
         .angleOffset = 30.0f,
         .objectAngle = 45,
         .x = 200,
         .y = 100,
         .angle = 60},
        // From the object's place: the offset adds to where the object is now, (230, 100).
        {.what = "from the object's place",
         .local = 0,
         .dx = 10.0f,
         .dy = 0.0f,
         .angleOffset = 0.0f,
         .objectAngle = 0,
         .x = 200,
         .y = 70,
         .angle = 90},
        {.what = "from the object's place and angle",
         .local = 0,
         .dx = 0.0f,
         .dy = 0.0f,
         .angleOffset = 20.0f,
         .objectAngle = 45,
         .x = 200,
         .y = 80,
         .angle = 115},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject physics(plugin, host, Space());
        const int32_t body = Body(physics, 200.0f, 100.0f);
        HostObject& object = host.addObject(1, 220, 100);
        object.motion()->angle = c.objectAngle;
        physics.action(
            189, {O(object.object()), I(body), F(c.dx), F(c.dy), F(c.angleOffset), I(c.local), I(1), I(0)});
        EXPECT_EQ(physics.integer(29, {I(1)}), body);
        physics.action(87, {I(body), F(90.0f)});
        physics.handle();
        EXPECT_EQ(object.object()->x, c.x);
        EXPECT_EQ(object.object()->y, c.y);
        EXPECT_EQ(object.motion()->angle, c.angle);
    }
}

// A body made at an object takes its place plus the offset; the object stays where it was and
// turns about the body from there.
TEST_F(Attachments, BodiesMadeAtAnObjectKeepTheObjectInItsPlace) {
    struct Case {
        const char* what;
        int code;
    };
    const Case cases[] = {{"quick", 1},
                          {"from the current definition", 22},
                          {"from a string", 326},
                          {"from a stored definition", 260}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject physics(plugin, host, Space());
        HostObject& object = host.addObject(1, 100, 100);
        const intptr_t o = O(object.object());
        switch (c.code) {
            case 1: physics.action(1, {o, F(10.0f), F(-20.0f), I(1), I(0)}); break;
            case 22:
                physics.action(12);
                physics.action(22, {o, F(10.0f), F(-20.0f), I(1), I(0)});
                break;
            case 326: physics.action(326, {T("()"), o, F(10.0f), F(-20.0f), I(1), I(0)}); break;
            default:
                physics.action(325, {I(0), T("()")});
                physics.action(260, {I(0), o, F(10.0f), F(-20.0f), I(1), I(0)});
                break;
        }
        ASSERT_EQ(physics.integer(0), 0);
        EXPECT_NEAR(physics.real(47, {I(0)}), 110.0f, 1e-3);
        EXPECT_NEAR(physics.real(48, {I(0)}), 80.0f, 1e-3);
        physics.handle();
        EXPECT_EQ(object.object()->x, 100);
        EXPECT_EQ(object.object()->y, 100);
        EXPECT_EQ(object.motion()->angle, 0);
        // Turned to 90: the object's offset (-10, 20) from the body turns to (20, 10).
        physics.action(87, {I(0), F(90.0f)});
        physics.handle();
        EXPECT_EQ(object.object()->x, 130);
        EXPECT_EQ(object.object()->y, 90);
        EXPECT_EQ(object.motion()->angle, 90);
    }
    // The body takes the object's angle.
    PhysicsObject physics(plugin, host, Space());
    HostObject& turned = host.addObject(1, 100, 100);
    turned.motion()->angle = 30;
    physics.action(1, {O(turned.object()), F(0.0f), F(0.0f), I(1), I(0)});
    EXPECT_NEAR(physics.real(49, {I(0)}), 30.0f, 1e-3);
}

TEST_F(Attachments, SettersChangeTheOffsetRotationAndDestruction) {
    PhysicsObject physics(plugin, host, Space());
    const int32_t body = Body(physics, 200.0f, 100.0f);
    HostObject& object = host.addObject(1, 0, 0);
    const intptr_t o = O(object.object());
    physics.action(189, {o, I(body), F(0.0f), F(0.0f), F(0.0f), I(1), I(0), I(0)});
    physics.action(346, {o, F(0.0f), F(30.0f), F(10.0f)});
    physics.action(347, {o, I(2)});
    physics.action(87, {I(body), F(90.0f)});
    physics.handle();
    EXPECT_EQ(object.object()->x, 230);
    EXPECT_EQ(object.object()->y, 100);
    EXPECT_EQ(object.motion()->angle, 80);
    EXPECT_NE(object.sprite()->spriteState & SpriteState::kSmoothRotation, 0);
    physics.action(347, {o, I(0)});
    physics.action(87, {I(body), F(0.0f)});
    physics.handle();
    EXPECT_EQ(object.motion()->angle, 80) << "no rotation: the angle stays";
    EXPECT_EQ(object.object()->y, 130);
    // Destroyed with the body only when the flag says so.
    physics.action(348, {o, I(1)});
    physics.action(24, {I(body)});
    EXPECT_EQ(host.destroyed, std::vector<int16_t>{1});
    EXPECT_EQ(physics.integer(29, {I(1)}), -1);
    HostObject& kept = host.addObject(2, 0, 0);
    const int32_t other = Body(physics, 50.0f, 50.0f);
    physics.action(189, {O(kept.object()), I(other), F(0.0f), F(0.0f), F(0.0f), I(1), I(0), I(1)});
    physics.action(348, {O(kept.object()), I(0)});
    physics.action(24, {I(other)});
    EXPECT_EQ(host.destroyed, std::vector<int16_t>{1});
    // Detached, an object no longer follows.
    const int32_t third = Body(physics, 50.0f, 50.0f);
    physics.action(189, {O(kept.object()), I(third), F(0.0f), F(0.0f), F(0.0f), I(1), I(0), I(0)});
    physics.action(190, {O(kept.object())});
    kept.object()->x = 7;
    physics.handle();
    EXPECT_EQ(kept.object()->x, 7);
    EXPECT_EQ(physics.integer(29, {I(2)}), -1);
}

// The player gives a freed object number to the next object it makes: the new object is
// another one and neither follows the old one's body nor dies with it.
TEST_F(Attachments, ANewObjectUnderAReusedNumberIsNotTheAttachedOne) {
    PhysicsObject physics(plugin, host, Space());
    const int32_t body = Body(physics, 200.0f, 100.0f);
    HostObject& first = host.addObject(3, 0, 0);
    first.object()->creationId = 11;
    physics.action(189, {O(first.object()), I(body), F(0.0f), F(0.0f), F(0.0f), I(1), I(0), I(1)});
    physics.handle();
    ASSERT_EQ(first.object()->x, 200);
    host.removeObject(3);
    HostObject& second = host.addObject(3, 5, 6);
    second.object()->creationId = 12;
    std::vector<std::pair<int32_t, int32_t>> events;
    host.onRaise = [&](int32_t condition) { events.emplace_back(condition, physics.integer(27)); };
    physics.handle();
    physics.handle();
    host.onRaise = nullptr;
    EXPECT_EQ(second.object()->x, 5);
    EXPECT_EQ(second.object()->y, 6);
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{71, body}}))
        << "the old object is lost once";
    EXPECT_EQ(physics.integer(29, {I(3)}), -1);
    physics.action(24, {I(body)});
    EXPECT_TRUE(host.destroyed.empty());
    // Attached in its own right, the new object follows.
    const int32_t other = Body(physics, 40.0f, 60.0f);
    physics.action(189, {O(second.object()), I(other), F(0.0f), F(0.0f), F(0.0f), I(1), I(0), I(0)});
    physics.handle();
    EXPECT_EQ(second.object()->x, 40);
}

// With the world updated only when the events ask, the dead object's attachment is still there
// when a new object takes its number: every action on an object's body tells the two apart, and
// the old attachment neither moves the new object nor lets go of the new one's body.
TEST_F(Attachments, ActionsOnAnObjectsBodyTellANewObjectUnderAReusedNumberApart) {
    EditData edit = Space();
    edit.automaticUpdate = 0;
    PhysicsObject physics(plugin, host, edit);
    const int32_t body = Body(physics, 200.0f, 100.0f);
    HostObject& first = host.addObject(3, 0, 0);
    first.object()->creationId = 11;
    physics.action(189, {O(first.object()), I(body), F(0.0f), F(0.0f), F(0.0f), I(1), I(0), I(0)});
    physics.action(0);
    ASSERT_EQ(first.object()->x, 200);
    host.removeObject(3);
    HostObject& second = host.addObject(3, 5, 6);
    second.object()->creationId = 12;
    physics.action(92, {O(second.object()), F(3.0f), F(0.0f)});
    EXPECT_EQ(physics.real(25, {I(body)}), 0.0f) << "not the body of the new object";
    physics.action(190, {O(second.object())});
    physics.action(1, {O(second.object()), F(0.0f), F(0.0f), I(0), I(0)});
    const int32_t own = physics.integer(0);
    ASSERT_NE(own, body);
    std::vector<std::pair<int32_t, int32_t>> events;
    host.onRaise = [&](int32_t condition) { events.emplace_back(condition, physics.integer(27)); };
    physics.action(0);
    host.onRaise = nullptr;
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{71, body}})) << "the old object is lost";
    EXPECT_EQ(second.object()->x, 5) << "on its own body, at its own place";
    EXPECT_EQ(physics.integer(29, {I(3)}), own);
    physics.action(92, {O(second.object()), F(3.0f), F(0.0f)});
    EXPECT_EQ(physics.real(25, {I(own)}), 3.0f);
    EXPECT_EQ(physics.real(25, {I(body)}), 0.0f);
}

} // namespace

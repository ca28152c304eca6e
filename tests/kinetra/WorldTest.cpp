/*
 * Exercises a physics world from outside: making and destroying bodies, refusing changes during a
 * step, mass, filtering, contact events, attachments and sleep. The fixture gives each test a
 * fresh world, and small recording objects registered as listeners or owners turn callbacks into
 * lists that are compared afterwards. Moving a body with SetXForm or changing its mass is enough
 * to form or drop pairs, while touching, events and motion come from Step. A listener therefore
 * has to be installed before the step whose events a test wants to see.
 */
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/knBroadPhase.h"
#include "Common/knBlockAllocator.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace kntest;

namespace {

// Sixty steps make one simulated second, so the step limits in the loops below read as time: 30 is
// half a second, 120 is two seconds.
const float kDt = 1.0f / 60.0f;

// Keeps callbacks as words in call order, so one comparison checks both their number and their
// sequence. Result is counted apart and adds no word, which keeps solver output out of those
// sequences. What onBegin returns decides whether the contact is solid; with no function set, the
// base class decides.
struct EventLog : knContactListener {
    std::vector<std::string> events;
    std::function<bool(knContact*)> onBegin;
    bool BeginContact(knContact* c) override {
        events.push_back("begin");
        return onBegin ? onBegin(c) : knContactListener::BeginContact(c);
    }
    void EndContact(knContact*) override { events.push_back("end"); }
    void Add(knContact*, const knContactPoint*) override { events.push_back("add"); }
    void Persist(knContact*, const knContactPoint* p) override {
        events.push_back("persist");
        lastPersist = *p;
    }
    void Remove(knContact*, const knContactPoint*) override { events.push_back("remove"); }
    void Result(knContact*, const knContactResult*) override { ++results; }
    knContactPoint lastPersist{};
    int results = 0;
};

// The stored pointers name shapes that are being destroyed, so they may be compared afterwards but
// not followed.
struct Goodbyes : knDestructionListener {
    std::vector<knShape*> shapes;
    void SayGoodbye(knShape* s) override { shapes.push_back(s); }
    void SayGoodbye(knJoint*) override {}
};

struct Boundary : knBoundaryListener {
    std::vector<knBody*> bodies;
    void Violation(knBody* b) override { bodies.push_back(b); }
};

// Objects by number, each with the stamp of its life under that number.
struct FakeOwner : knOwner {
    std::vector<int> destroyed;
    std::map<int, int> bodyOf;
    // Maps an object number to its current stamp. A number missing here, such as 9, has no living
    // object and is treated as stamp 0 by the two body methods below.
    std::map<int, std::uint32_t> alive = {{3, 1}, {5, 1}, {7, 1}};
    // The count test comes first so that alive[n] cannot insert an entry for an unknown number. An
    // outdated stamp is ignored: with alive[5] at 2, a request for 5 with stamp 1 records nothing.
    void DestroyAttachedObject(std::int32_t n, std::uint32_t stamp) override {
        if (alive.count(n) && alive[n] == stamp) destroyed.push_back(n);
    }
    // The stamp returned is the one the tests later pass to FindAttachment and RemoveAttachment to
    // tell one life of a number from the next.
    std::uint32_t SetObjectBody(std::int32_t n, std::int32_t id) override {
        bodyOf[n] = id;
        return alive.count(n) ? alive[n] : 0;
    }
    // Clears the link only when the caller means the present holder of the number. A missing
    // number counts as 0, so forgetting 9 with stamp 0 does write -1.
    void ForgetObjectBody(std::int32_t n, std::uint32_t stamp) override {
        if ((alive.count(n) ? alive[n] : 0) == stamp) bodyOf[n] = -1;
    }
};

// The order of the members matters: settings is initialized first because MakeWorld receives its
// address, and the world is destroyed before it, since members go in reverse order.
struct WorldFixture : testing::Test {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings);
};

} // namespace

TEST_F(WorldFixture, ANewWorldHoldsItsStaticGroundBody) {
    EXPECT_EQ(world->GetBodyCount(), 1);
    knBody* ground = world->GetGroundBody();
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->IsStatic());
    EXPECT_EQ(ground->GetPosition(), knVec2(0, 0));
    // None of these counts can be negative, so a zero sum means that each one is zero.
    EXPECT_EQ(world->GetJointCount() + world->GetControllerCount() + world->GetContactCount(), 0);
    EXPECT_EQ(world->m_contactFilter, &kn_defaultFilter);

    knBody* a = AddBox(world.get(), knVec2(0, 5), 1, 1);
    knBody* b = AddBox(world.get(), knVec2(0, 9), 1, 1);
    EXPECT_EQ(world->GetBodyList(), b); // newest first, ground last
    EXPECT_EQ(b->GetNext(), a);
    EXPECT_EQ(a->GetNext(), ground);
}

TEST_F(WorldFixture, DestroyingABodySaysGoodbyeToEachShapeInOrder) {
    Goodbyes goodbyes;
    world->SetDestructionListener(&goodbyes);
    knBodyDef bd;
    knBody* body = world->CreateBody(&bd);
    std::vector<knShape*> shapes;
    for (int i = 0; i < 3; ++i) {
        knCircleDef cd;
        cd.localPosition.Set(float(i), 0.0f);
        shapes.push_back(body->CreateShape(&cd));
    }
    // Read after the three circles exist, so the later difference of 3 shows that each circle had
    // one proxy and gave it back.
    std::int32_t proxies = world->GetProxyCount();
    EXPECT_TRUE(world->DestroyBody(body));
    EXPECT_EQ(goodbyes.shapes, shapes);
    EXPECT_EQ(world->GetProxyCount(), proxies - 3);
    EXPECT_EQ(world->GetBodyCount(), 1);
}

TEST(World, DestroyingTheWorldReturnsEveryByte) {
    // Taken outside the inner block, so that the world, the definitions and the owner are all gone
    // when the count is compared again.
    std::int32_t before = kn_byteCount;
    {
        knWorldSettings settings = DefaultSettings();
        WorldPtr world = MakeWorld(&settings);
        AddGround(world.get());
        FakeOwner owner;
        for (int i = 0; i < 30; ++i) {
            // Boxes one unit high are placed 1.1 apart, which leaves gaps of 0.1; the stack has to
            // fall together and so builds up contacts that are still alive when the world goes.
            knBody* b = AddBox(world.get(), knVec2(0.0f, 0.5f + 1.1f * i), 0.5f, 0.5f);
            b->GetUserData().owner = &owner;
            b->GetUserData().AddAttachment(3, 0, 0, 0, true, 0); // left attached: not destroyed
        }
        knPolygonDef big;
        // Forty steps of 0.157 radians make 6.28, just under a full turn of about 6.283, so the
        // vertices go round the unit circle once without coming back to the first.
        for (int i = 0; i < 40; ++i) big.AddVertex(knVec2(std::cos(i * 0.157f), std::sin(i * 0.157f)));
        big.density = 1.0f;
        knBodyDef bd;
        bd.position.Set(5, 5);
        world->CreateBody(&bd)->CreateShape(&big);
        for (int i = 0; i < 60; ++i) world->Step(kDt, 10, 8);
        EXPECT_GT(world->GetContactCount(), 0);
        // Destroyed by hand while owner still exists, because owner was declared later and would
        // otherwise go first. Ending the whole world does not destroy attached objects, unlike
        // DestroyBody in the attachment test below.
        world.reset();
        EXPECT_TRUE(owner.destroyed.empty());
    }
    EXPECT_EQ(kn_byteCount, before);
}

TEST_F(WorldFixture, ChangesFromInsideTheStepAreRefused) {
    ReportRecorder recorder;
    AddGround(world.get());
    // With a half height of 0.5 the box reaches 0.01 into the ground, whose top is at 0, so its
    // contact begins in the first step.
    knBody* box = AddBox(world.get(), knVec2(0, 0.49f), 0.5f, 0.5f);
    knBody* other = AddBox(world.get(), knVec2(10, 0.49f), 0.5f, 0.5f);
    knShape* otherShape = other->GetShapeList();

    struct Outcome {
        knBody* created = nullptr;
        knShape* shape = nullptr;
        // The flags start as true, the opposite of a refusal, so a call that was never made cannot
        // pass for one that was refused.
        bool destroyedBody = true, destroyedShape = true, mass = true, massFromShapes = true, moved = true;
        bool destroyedWorld = true;
        int calls = 0;
    } out;
    EventLog log;
    log.onBegin = [&](knContact* c) {
        // Both boxes rest on the ground and can each begin a contact. Later calls leave here, so
        // each forbidden change is tried once and the report counts below stay exact.
        if (out.calls++) return c->IsSolid();
        knBodyDef bd;
        out.created = world->CreateBody(&bd);
        knCircleDef cd;
        out.shape = other->CreateShape(&cd);
        out.destroyedBody = world->DestroyBody(other);
        out.destroyedShape = other->DestroyShape(otherShape);
        knMassData md{1.0f, knVec2(0, 0), 1.0f};
        out.mass = other->SetMass(&md);
        out.massFromShapes = other->SetMassFromShapes();
        out.moved = other->SetXForm(knVec2(20, 5), 0.0f);
        out.destroyedWorld = knWorld::Destroy(world.get());
        EXPECT_TRUE(world->IsLocked());
        return c->IsSolid();
    };
    world->SetContactListener(&log);
    world->Step(kDt, 10, 8);

    EXPECT_GE(out.calls, 1);
    EXPECT_EQ(out.created, nullptr);
    EXPECT_EQ(out.shape, nullptr);
    EXPECT_FALSE(out.destroyedBody || out.destroyedShape || out.mass || out.massFromShapes || out.moved ||
                 out.destroyedWorld);
    // The world's own ground body, the one from AddGround and the two boxes: nothing was added or
    // removed.
    EXPECT_EQ(world->GetBodyCount(), 4);
    EXPECT_EQ(other->GetShapeList(), otherShape);
    EXPECT_EQ(other->GetPosition().x, 10.0f);
    std::vector<std::string> e = recorder.Expressions();
    // Three calls check the world's own lock: CreateBody, DestroyBody and Destroy. The five made
    // on the body, from CreateShape to SetXForm, check it through m_world, hence the other
    // expression.
    EXPECT_EQ(std::count(e.begin(), e.end(), "m_lock == false"), 3);
    EXPECT_EQ(std::count(e.begin(), e.end(), "m_world->m_lock == false"), 5);
    EXPECT_FALSE(world->IsLocked());
    (void)box;
}

TEST_F(WorldFixture, ARefilterAskedForInsideTheStepWaitsForItsEnd) {
    // Rebuilding the proxy at once would free the contact whose BeginContact asked for it.
    ReportRecorder recorder;
    AddGround(world.get());
    knBody* box = AddBox(world.get(), knVec2(0, 0.49f), 0.5f, 0.5f);
    EventLog log;
    knContact* begun = nullptr;
    log.onBegin = [&](knContact* c) {
        begun = c;
        world->Refilter(box->GetShapeList());
        return true;
    };
    world->SetContactListener(&log);
    world->Step(kDt, 10, 8);
    // begun is compared with null and never followed, since the refilter at the end of the step
    // has freed the contact it names.
    ASSERT_NE(begun, nullptr);
    EXPECT_TRUE(recorder.Saw("m_lock == false"));
    // After the step the pair was made again: the old contact's points went, a new one stands.
    EXPECT_EQ(world->GetContactCount(), 1);
    // One removal for each of the two bottom corners that had touched the ground.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "remove"), 2);
    EXPECT_EQ(world->m_pendingRefilter, nullptr);
}

TEST_F(WorldFixture, BodiesLeavingTheWorldBoxFreezeAndAreReportedOnce) {
    Boundary boundary;
    world->SetBoundaryListener(&boundary);
    knBody* falling = AddCircle(world.get(), knVec2(0, -95), 0.5f);
    for (int i = 0; i < 200; ++i) world->Step(kDt, 10, 8);
    // Exactly one report although the loop goes on stepping: once frozen, the body does not
    // trigger the listener again.
    ASSERT_EQ(boundary.bodies.size(), 1u);
    EXPECT_EQ(boundary.bodies[0], falling);
    EXPECT_TRUE(falling->IsFrozen());
    EXPECT_EQ(falling->GetShapeList()->m_proxyId, kn_nullProxy);
    knVec2 where = falling->GetPosition();
    world->Step(kDt, 10, 8);
    EXPECT_EQ(falling->GetPosition(), where); // no longer simulated

    knBody* moved = AddCircle(world.get(), knVec2(0, 0), 0.5f);
    EXPECT_FALSE(moved->SetXForm(knVec2(500, 0), 0.0f));
    EXPECT_TRUE(moved->IsFrozen());
    // Freezing is final: even a move back to the origin, well inside the world, is refused.
    EXPECT_FALSE(moved->SetXForm(knVec2(0, 0), 0.0f));
    // Both circles have lost their proxies, and the world's own ground body has no shape to hold
    // one.
    EXPECT_EQ(world->GetProxyCount(), 0);
}

TEST_F(WorldFixture, MassMakesAStaticBodyDynamicAndPairsItAnew) {
    AddGround(world.get());
    knBodyDef bd;
    bd.position.Set(0, 0.4f);
    knBody* body = world->CreateBody(&bd);
    knPolygonDef pd;
    pd.SetAsBox(0.5f, 0.5f);
    pd.density = 1.0f;
    body->CreateShape(&pd);
    ASSERT_TRUE(body->IsStatic());
    EXPECT_EQ(world->GetContactCount(), 0); // two static bodies never pair
    knMassData md{2.0f, knVec2(0, 0), 1.0f};
    body->SetMass(&md);
    EXPECT_TRUE(body->IsDynamic());
    // No step has run: giving the body mass is enough to have its shapes paired again, now as a
    // dynamic body against a static one.
    EXPECT_EQ(world->GetContactCount(), 1);

    // Inertia moves from the body origin to the centre of mass.
    pd.SetAsBox(0.5f, 0.5f, knVec2(2, 0), 0.0f);
    body->CreateShape(&pd);
    body->SetMassFromShapes();
    EXPECT_NEAR(body->GetMass(), 2.0f, 1e-5f);
    EXPECT_NEAR(body->GetLocalCenter().x, 1.0f, 1e-5f);
    // Each unit box has mass 1 and inertia (1 + 1) / 12 = 1/6 about its own centre. The centres at
    // x = 0 and x = 2 lie 1 away from the common centre, adding 1 * 1 * 1 each, so the total is
    // about 2.333.
    EXPECT_NEAR(body->GetInertia(), 2 * (1.0f / 6.0f) + 2.0f * 1.0f, 1e-4f);

    knBodyDef fixed;
    fixed.fixedRotation = true;
    knBody* f = world->CreateBody(&fixed);
    f->CreateShape(&pd);
    f->SetMassFromShapes();
    // The shape sits 2 units off the origin and would give plenty of inertia; fixedRotation
    // overrides it, and the inverse must be zero too so that nothing can turn the body.
    EXPECT_EQ(f->GetInertia(), 0.0f);
    EXPECT_EQ(f->m_invI, 0.0f);
}

TEST_F(WorldFixture, InertiaLostToRoundingLeavesTheBodyWithoutRotation) {
    // A tiny disc far from the body origin: the shift to the centre of mass cancels its
    // inertia in float, which used to be inverted into an infinity.
    ReportRecorder recorder;
    knBodyDef bd;
    knBody* body = world->CreateBody(&bd);
    knCircleDef cd;
    cd.radius = 0.001f;
    // The mass is about 3.14e-6, so the inertia about the body origin is about 3.14, while the
    // disc's own share is about 1.6e-12. Floats near 3 are some 2.4e-7 apart, so that share is
    // lost before the shift subtracts 3.14 again.
    cd.localPosition.Set(1000.0f, 0.0f);
    cd.density = 1.0f;
    body->CreateShape(&cd);
    body->SetMassFromShapes();
    EXPECT_TRUE(std::isfinite(body->m_invI));
    // Rounding may leave a small positive remainder or none. Only in the second case is the check
    // reported and rotation switched off; a finite inverse is required in both.
    if (recorder.Saw("m_I > 0.0f")) {
        EXPECT_EQ(body->m_invI, 0.0f);
        EXPECT_EQ(body->GetInertia(), 0.0f);
    }
    // Losing rotation must not cost the body its mass: it can still be moved.
    EXPECT_GT(body->m_invMass, 0.0f);
}

TEST_F(WorldFixture, TouchingQueriesLookAtManifoldsAndOwners) {
    AddGround(world.get());
    knBody* a = AddBox(world.get(), knVec2(0, 0.49f), 0.5f, 0.5f);
    knBody* far = AddBox(world.get(), knVec2(0, 5), 0.5f, 0.5f);
    // The list runs from the newest body to the oldest, so two steps past far and a lead to the
    // body from AddGround. Adding another body above would shift this.
    knShape* ground = world->GetBodyList()->GetNext()->GetNext()->GetShapeList();
    ground->GetUserData().collisionType = 7;
    a->GetShapeList()->GetUserData().collisionType = 3;
    world->Step(kDt, 10, 8);
    knBody* groundBody = ground->GetBody();
    EXPECT_TRUE(a->IsTouchingBody(groundBody));
    EXPECT_FALSE(far->IsTouchingBody(groundBody));
    EXPECT_TRUE(a->IsTouchingType(7));
    EXPECT_FALSE(a->IsTouchingType(3)); // its own shape's type does not count
    EXPECT_TRUE(a->GetShapeList()->IsTouchingShape(ground));
    EXPECT_TRUE(a->GetShapeList()->IsTouchingType(7));
    EXPECT_TRUE(ground->IsTouchingType(3));
    EXPECT_FALSE(far->GetShapeList()->IsTouchingShape(ground));
}

TEST_F(WorldFixture, AttachmentsReachTheOwner) {
    FakeOwner owner;
    knBodyDef bd;
    bd.userData.owner = &owner;
    bd.userData.bodyId = 12;
    knBody* body = world->CreateBody(&bd);
    knBodyUserData& ud = body->GetUserData();
    EXPECT_EQ(ud.attachments, nullptr);
    ud.AddAttachment(3, 1, 0, 0, true, 0);
    ud.AddAttachment(5, 2, 0, 0, true, 0);
    ud.AddAttachment(3, 3, 0, 0, false, 0);
    ud.AddAttachment(9, 0, 0, 0, true, 0); // already gone from the frame
    EXPECT_EQ(owner.bodyOf[3], 12);
    ASSERT_NE(ud.FindAttachment(3, 1), nullptr);
    EXPECT_EQ(ud.FindAttachment(3, 1)->localX, 3.0f); // the newest

    ud.RemoveAttachment(3, 1); // both nodes; the object survives
    EXPECT_EQ(owner.bodyOf[3], -1);
    EXPECT_EQ(ud.FindAttachment(3, 1), nullptr);
    EXPECT_TRUE(owner.destroyed.empty());
    // The list head is the newest node left: 9 was added last, and both nodes of 3 are gone.
    EXPECT_EQ(ud.attachments->objectNumber, 9);

    // Object 5 goes, and a later object takes its number and this body: the node of the first
    // is neither the second's nor lets go of its attachment.
    ud.AddAttachment(5, 4, 0, 0, false, 0); // the first object's second node
    // From here number 5 means another object. Nodes made from now on get stamp 2, while the two
    // older ones keep stamp 1.
    owner.alive[5] = 2;
    ud.AddAttachment(5, 5, 0, 0, true, 0);
    EXPECT_EQ(ud.FindAttachment(5, 2)->localX, 5.0f);
    ud.RemoveAttachment(5, 1);
    // Both nodes with stamp 1 are removed, yet the link stays, because it now belongs to the
    // holder of stamp 2.
    EXPECT_EQ(owner.bodyOf[5], 12);
    ASSERT_NE(ud.FindAttachment(5, 2), nullptr);
    EXPECT_EQ(ud.FindAttachment(5, 1), nullptr);

    world->DestroyBody(body); // releases: destroys the second 5, the first's node is gone; only forgets 9
    // Number 9 was attached in the same way as 5, but it has no living object to destroy.
    EXPECT_EQ(owner.destroyed, std::vector<int>{5});
    EXPECT_EQ(owner.bodyOf[5], -1);
    EXPECT_EQ(owner.bodyOf[9], -1);

    // A copied record carries no nodes of its source.
    knBodyUserData source;
    source.AddAttachment(7, 0, 0, 0, true, 0);
    knBodyUserData copy = source;
    EXPECT_EQ(copy.attachments, nullptr);
}

TEST_F(WorldFixture, PolygonContactsReportEachPointChange) {
    world->SetGravity(knVec2(0, 0));
    AddGround(world.get());
    knBody* box = AddBox(world.get(), knVec2(0, 3), 0.5f, 0.5f);
    EventLog log;
    world->SetContactListener(&log);
    auto place = [&](float y, float angle) {
        box->SetXForm(knVec2(0, y), angle);
        world->Step(0.0f, 10, 8); // contacts update, nothing moves
    };
    place(0.49f, 0.0f);  // two points
    place(0.49f, 0.0f);  // the same two
    place(0.51f, 0.03f); // the right corner alone stays down
    place(0.501f, 0.0f); // apart by less than a quantum: the boxes still pair
    // By placement: begin, add, add; then persist twice; then persist and remove; then remove and
    // end. In the third, the bottom corners lie at 0.51 - 0.5 cos 0.03 plus or minus 0.5 sin 0.03,
    // about 0.025 and -0.005, so one point is left. In the fourth, the gap is 0.001.
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "add", "add", "persist", "persist", "persist",
                                                    "remove", "remove", "end"}));
    place(0.49f, 0.0f);
    log.events.clear();
    world->DestroyBody(box); // a touching contact going reports its points, no end
    EXPECT_EQ(log.events, (std::vector<std::string>{"remove", "remove"}));
}

TEST_F(WorldFixture, EveryPairOfShapeTypesGetsItsKindWithTheKindsShapeOrder) {
    knBody* circleBody = AddCircle(world.get(), knVec2(-20, 0), 0.5f);
    knBody* boxBody = AddBox(world.get(), knVec2(0, 0), 0.5f, 0.5f);
    knBodyDef bd;
    bd.position.Set(20, 0);
    knEdgeChainDef chain;
    chain.AddVertex(knVec2(-1, 0));
    chain.AddVertex(knVec2(1, 0));
    chain.isALoop = false;
    knShape* circle = circleBody->GetShapeList();
    knShape* polygon = boxBody->GetShapeList();
    knShape* edge = world->CreateBody(&bd)->CreateShape(&chain);
    ASSERT_NE(edge, nullptr);

    // The kind's first shape: a polygon before a circle or an edge, an edge before a circle.
    struct Case {
        knShape *a, *b, *first; // no first: the pair has no kind
    };
    // All nine ordered pairs of the three shape types, so both argument orders are tried for each
    // mixed pair.
    const Case kCases[] = {
        {circle, circle, circle},    {circle, polygon, polygon}, {polygon, circle, polygon},
        {polygon, polygon, polygon}, {circle, edge, edge},       {edge, circle, edge},
        {polygon, edge, polygon},    {edge, polygon, polygon},   {edge, edge, nullptr},
    };
    ReportRecorder recorder;
    knBlockAllocator allocator;
    for (const Case& c : kCases) {
        // Creation looks at the types alone: the three bodies stand 20 units apart, and the
        // manifold count is still 0. These contacts belong to the test and not to the world, so
        // they go back to the same allocator by hand.
        knContact* contact = knContact::Create(c.a, c.b, &allocator);
        // Labels the ordered pair in a failure message; types 1 and 2 give 5, while 2 and 1 give
        // 7.
        const int types = c.a->GetType() * 3 + c.b->GetType();
        if (!c.first) {
            EXPECT_EQ(contact, nullptr) << types;
            continue;
        }
        ASSERT_NE(contact, nullptr) << types;
        EXPECT_EQ(contact->GetShape1(), c.first) << types;
        EXPECT_EQ(contact->GetShape2(), c.first == c.a ? c.b : c.a) << types;
        EXPECT_EQ(contact->GetManifoldCount(), 0) << types;
        knContact::Destroy(contact, &allocator);
    }
    // An edge against an edge yields null quietly: it is an ordinary outcome and not a failed
    // check.
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(WorldFixture, CircleContactsCarryTheirPointOver) {
    world->SetGravity(knVec2(0, 0));
    knBody* a = AddCircle(world.get(), knVec2(0, 0), 0.5f);
    knBody* b = AddCircle(world.get(), knVec2(3, 0), 0.5f);
    EventLog log;
    world->SetContactListener(&log);
    b->SetXForm(knVec2(0.99f, 0), 0);
    world->Step(0.0f, 10, 8);
    // Written by hand as a marker. The next step finds the circles at a distance of about 0.985,
    // still under the radius sum of 1, and must hand the value on to the new point.
    world->GetContactList()->m_manifold.points[0].normalImpulse = 4.0f;
    b->SetXForm(knVec2(0.98f, 0.1f), 0);
    world->Step(0.0f, 10, 8);
    EXPECT_EQ(world->GetContactList()->m_manifold.points[0].normalImpulse, 4.0f);
    // A distance of 1.002 exceeds the radius sum by 0.002: the circles part, which gives the
    // closing remove and end.
    b->SetXForm(knVec2(1.002f, 0), 0);
    world->Step(0.0f, 10, 8);
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "add", "persist", "remove", "end"}));
    (void)a;
}

TEST_F(WorldFixture, SolidityFollowsSensorsAndTheListener) {
    struct Case {
        bool sensor;
        // -1 installs no listener, so the sensor flag alone decides; 0 and 1 are the listener's
        // answers, which override the flag both ways.
        int answer;
        bool solid;
    };
    const Case kCases[] = {{false, -1, true}, {true, -1, false}, {false, 0, false}, {true, 1, true}};
    for (const Case& c : kCases) {
        knWorldSettings s = DefaultSettings();
        WorldPtr w = MakeWorld(&s);
        AddGround(w.get());
        knBody* box = AddBox(w.get(), knVec2(0, 0.6f), 0.5f, 0.5f);
        box->GetShapeList()->m_isSensor = c.sensor;
        box->SetXForm(knVec2(0, 0.49f), 0.0f); // re-paired after the flag changed
        EventLog log;
        if (c.answer >= 0) {
            log.onBegin = [&](knContact*) { return c.answer == 1; };
            w->SetContactListener(&log);
        }
        for (int i = 0; i < 30; ++i) w->Step(kDt, 10, 8);
        ASSERT_NE(w->GetContactList(), nullptr);
        EXPECT_EQ(w->GetContactList()->IsSolid(), c.solid) << c.sensor << " " << c.answer;
        EXPECT_EQ(box->GetPosition().y > 0.4f, c.solid) << c.sensor << " " << c.answer; // held up or fell in
        // This holds even in the last case, where the listener makes the sensor solid and the box
        // is held up.
        if (c.sensor) {
            EXPECT_EQ(log.results, 0); // sensors never reach Result
        }
    }
}

TEST_F(WorldFixture, PairsThatMustNotTouchGetNoContact) {
    knBodyDef bd;
    bd.position.Set(50, 50);
    knBody* body = world->CreateBody(&bd);
    knCircleDef cd;
    cd.density = 1.0f;
    body->CreateShape(&cd);
    body->CreateShape(&cd); // two shapes of one body
    body->SetMassFromShapes();

    knBody* s1 = AddBox(world.get(), knVec2(0, 0), 1, 1, {}, 0.0f, false);
    knBody* s2 = AddBox(world.get(), knVec2(0.5f, 0), 1, 1, {}, 0.0f, false);
    (void)s1, (void)s2;

    struct Case {
        std::int16_t group1, group2;
        std::uint16_t mask1, category2;
        bool collide;
    };
    const Case kCases[] = {
        {.group1 = 2,
         .group2 = 2,
         .mask1 = 0,
         .category2 = 0,
         .collide = true}, // same positive group beats the bits
        {.group1 = -2,
         .group2 = -2,
         .mask1 = 0xFFFF,
         .category2 = 1,
         .collide = false}, // same negative group never
        {.group1 = 0, .group2 = 0, .mask1 = 0xFFFF, .category2 = 1, .collide = true},
        {.group1 = 0,
         .group2 = 0,
         .mask1 = 0x0002,
         .category2 = 1,
         .collide = false}, // one way is not enough
        {.group1 = 1,
         .group2 = 2,
         .mask1 = 0xFFFF,
         .category2 = 1,
         .collide = true}, // different groups: bits decide
    };
    for (const Case& c : kCases) {
        knWorldSettings s = DefaultSettings();
        WorldPtr w = MakeWorld(&s, knVec2(0, 0));
        knBody* a = AddCircle(w.get(), knVec2(0, 0), 1.0f);
        knBody* b = AddCircle(w.get(), knVec2(3, 0), 1.0f);
        // The circles of radius 1 are 3 apart here, so no pair exists while the filters change.
        // Moving b to 1.5 overlaps them, and the filter is then consulted with the new values,
        // without a step.
        a->GetShapeList()->m_filter.groupIndex = c.group1;
        a->GetShapeList()->m_filter.maskBits = c.mask1;
        b->GetShapeList()->m_filter.groupIndex = c.group2;
        b->GetShapeList()->m_filter.categoryBits = c.category2;
        b->SetXForm(knVec2(1.5f, 0), 0.0f);
        EXPECT_EQ(w->GetContactCount(), c.collide ? 1 : 0);
    }
    // The loop used worlds of its own; this one still holds the two coincident circles of one body
    // and the two overlapping boxes, none of them paired.
    EXPECT_EQ(world->GetContactCount(), 0);

    // Rays: no user data lets every shape through; a shape as user data filters like a pair.
    knShape* s = world->GetBodyList()->GetShapeList();
    EXPECT_TRUE(kn_defaultFilter.RayCollide(nullptr, s));
    knShape* excluded = body->GetShapeList();
    // With no mask bits left, the excluded shape accepts no category, so the ray that carries it
    // as user data passes s by.
    excluded->m_filter.maskBits = 0;
    EXPECT_FALSE(kn_defaultFilter.RayCollide(excluded, s));
}

TEST(BodyDef, CopiesOwnTheirShapeDefinitions) {
    knBodyDef def;
    def.shapeDefCount = 2;
    def.shapeDefs = new knShapeDef*[2];
    auto* circle = new knCircleDef;
    circle->radius = 3.0f;
    def.shapeDefs[0] = circle;
    auto* box = new knPolygonDef;
    box->SetAsBox(1, 2);
    def.shapeDefs[1] = box;
    def.angle = 0.5f;
    knBodyDef copy = def;
    // Each copy needs definitions of its own; with shared pointers two owners would hold the same
    // objects.
    EXPECT_NE(copy.shapeDefs[0], def.shapeDefs[0]);
    EXPECT_EQ(static_cast<knCircleDef*>(copy.shapeDefs[0])->radius, 3.0f);
    // The four corners show that the copy was made through the definition's real type, not just
    // its base part.
    EXPECT_EQ(static_cast<knPolygonDef*>(copy.shapeDefs[1])->vertexCount, 4);
    EXPECT_EQ(copy.angle, 0.5f);
}

TEST_F(WorldFixture, SleepingPairsAreNotUpdated) {
    AddGround(world.get());
    knBody* box = AddBox(world.get(), knVec2(0, 0.5f), 0.5f, 0.5f);
    for (int i = 0; i < 120 && !box->IsSleeping(); ++i) world->Step(kDt, 10, 8);
    ASSERT_TRUE(box->IsSleeping());
    EventLog log;
    // Installed only once the box is asleep, so the events of its settling are not in the log.
    world->SetContactListener(&log);
    world->Step(kDt, 10, 8);
    EXPECT_TRUE(log.events.empty()); // a static body counts as asleep with its island
    box->ApplyImpulse(knVec2(0, 1), box->GetWorldCenter());
    EXPECT_FALSE(box->IsSleeping());
    world->Step(kDt, 10, 8);
    EXPECT_FALSE(log.events.empty());

    // A sleeping body is woken when an awake one lands on it.
    for (int i = 0; i < 120 && !box->IsSleeping(); ++i) world->Step(kDt, 10, 8);
    ASSERT_TRUE(box->IsSleeping());
    knBody* falling = AddBox(world.get(), knVec2(0, 3), 0.5f, 0.5f);
    // Stops at the step that wakes the box, so the touching check below looks at the very contact
    // that woke it.
    for (int i = 0; i < 60 && box->IsSleeping(); ++i) world->Step(kDt, 10, 8);
    EXPECT_FALSE(box->IsSleeping());
    EXPECT_TRUE(box->IsTouchingBody(falling));
}

// Joints: every kind made by every variant (two bodies by object, by id and mixed, reversed, to
// the ground, from definitions), with the body order and anchors each gives; the settings of
// definitions and of existing joints; motors and springs against mechanics.
#include "tests/kinetra/extension/KinetraFamilies.h"

#include <vector>

namespace {

using namespace kntest;

// The values expression 78 is expected to answer for each joint kind. They are compared directly
// with what the plug-in reads back, so they must keep its numbering.
constexpr int32_t kRevolute = 1, kPrismatic = 2, kDistance = 3, kPulley = 4, kMouse = 5, kGear = 6, kLine = 7,
                  kMaxMin = 8;

// Body A at (100, 100) px followed by object 1, body B at (200, 100) px followed by object 2.
class Joints : public Family {
protected:
    // Held by pointer because Scene replaces it for each case. On a later call the new physics
    // object is built before the assignment destroys the previous one, so both exist for a moment
    // on the same host.
    std::unique_ptr<PhysicsObject> physics;
    // Not owned: both point at objects the host answers from addObject, and each Scene call sets
    // them again.
    HostObject* a = nullptr;
    HostObject* b = nullptr;
    // Ids of the bodies that follow a and b. They are -1 until Scene has run, so a test must call
    // Scene before it uses them.
    int32_t idA = -1, idB = -1;

    // Builds a fresh world with the two boxes that the expected numbers rest on. At 20 px to the
    // metre a 20 x 20 px box is 1 m x 1 m, so density 1 gives a mass of 1 kg. The default settings
    // switch gravity off, so what moves a body afterwards is what the test does to it.
    void Scene(const EditData& edit = Space()) {
        physics = std::make_unique<PhysicsObject>(plugin, host, edit);
        a = &host.addObject(1, 100, 100);
        b = &host.addObject(2, 200, 100);
        for (HostObject* o : {a, b}) {
            // Makes a body for the host object. Expression 0 on the next line then answers the id
            // of the newest body, so the box must be added before the next body is made.
            physics->action(1, {O(o->object()), F(0.0f), F(0.0f), I(0), I(0)});
            AddBox(*physics, physics->integer(0), 20.0f, 20.0f, 1.0f);
        }
        // The ids are written down rather than read: a new physics object numbers its bodies from
        // 0 in the order they are made, A first. A body made earlier in Scene would shift both.
        idA = 0, idB = 1;
    }
    // Calls an action through the plug-in's table with a parameter list built at run time. The
    // routine is handed just the object and two zeros, so the parameters must be in the host
    // before the call.
    void Act(int code, const std::vector<intptr_t>& parameters) {
        host.actionParameters.assign(parameters.begin(), parameters.end());
        plugin.info.actions[code](physics->object(), 0, 0);
    }
    // Int and Real read one property of a joint, for expressions whose single parameter is the
    // joint id.
    int32_t Int(int code, int32_t joint) { return physics->integer(code, {I(joint)}); }
    float Real(int code, int32_t joint) { return physics->real(code, {I(joint)}); }
};

// Anchors: "a" (110, 100) world, given as (10, 0) local to A, and "b" (190, 100).
struct MadeCase {
    const char* what;
    int code;
    std::vector<const char*> shape; // parameter words, expanded by Expand below
    int32_t type;
    bool firstIsJointBody1; // JointBody1( names the first-named body
    // When set, the expected bodies are A and -2, the value read back for the ground, and
    // firstIsJointBody1 plays no part.
    bool toGround;
    // Belongs to the body read back first, not to the one named first: for "distance reversed"
    // that is B's anchor at 190. The value is not checked for mouse joints.
    float anchor1X; // JointAnchor1X( in px
};

// Runs each row in a world of its own: the words of its shape become parameters, the action makes
// one joint, and the kind, bodies, anchor and joint counts are read back. The joint is then
// removed to show that the counts return to zero.
TEST_F(Joints, EveryVariantMakesItsKindWithItsBodyOrderAndAnchors) {
    // Expected anchors follow from A at 100 and B at 200. A world anchor stays at 150, (10, 0)
    // local to the first body is 100 + 10 = 110, and the same point local to the second is 200 +
    // 10 = 210.
    const MadeCase cases[] = {
        // two bodies, object and id, with a reverse flag
        {.what = "revolute",
         .code = 146,
         .shape = {"oA", "iB", "anchorWorld", "c0", "r0"},
         .type = kRevolute,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 150.0f},
        {.what = "revolute reversed",
         .code = 146,
         .shape = {"oA", "iB", "anchorWorld", "c0", "r1"},
         .type = kRevolute,
         .firstIsJointBody1 = false,
         .toGround = false,
         .anchor1X = 150.0f},
        {.what = "revolute local to first",
         .code = 146,
         .shape = {"oA", "iB", "anchorLocal1", "c0", "r0"},
         .type = kRevolute,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 110.0f},
        {.what = "revolute local to second",
         .code = 146,
         .shape = {"oA", "iB", "anchorLocal2", "c0", "r0"},
         .type = kRevolute,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 210.0f},
        {.what = "prismatic",
         .code = 147,
         .shape = {"oA", "iB", "anchorWorld", "angle", "c0", "r0"},
         .type = kPrismatic,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 150.0f},
        {.what = "prismatic reversed",
         .code = 147,
         .shape = {"oA", "iB", "anchorWorld", "angle", "c0", "r1"},
         .type = kPrismatic,
         .firstIsJointBody1 = false,
         .toGround = false,
         .anchor1X = 150.0f},
        {.what = "distance",
         .code = 148,
         .shape = {"oA", "iB", "a", "b", "c0", "r0"},
         .type = kDistance,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 110.0f},
        {.what = "distance reversed",
         .code = 148,
         .shape = {"oA", "iB", "a", "b", "c0", "r1"},
         .type = kDistance,
         .firstIsJointBody1 = false,
         .toGround = false,
         .anchor1X = 190.0f},
        {.what = "line",
         .code = 149,
         .shape = {"oA", "iB", "anchorWorld", "angle", "c0", "r0"},
         .type = kLine,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 150.0f},
        {.what = "pulley",
         .code = 150,
         .shape = {"oA", "iB", "a", "b", "ground", "ratio", "c0", "r0"},
         .type = kPulley,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 110.0f},
        {.what = "pulley reversed",
         .code = 150,
         .shape = {"oA", "iB", "a", "b", "ground", "ratio", "c0", "r1"},
         .type = kPulley,
         .firstIsJointBody1 = false,
         .toGround = false,
         .anchor1X = 190.0f},
        // two ids; the distance joint is the one that keeps the first id as engine body 1
        {.what = "revolute by ids",
         .code = 151,
         .shape = {"iA", "iB", "anchorLocal1", "c0"},
         .type = kRevolute,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 110.0f},
        {.what = "prismatic by ids",
         .code = 152,
         .shape = {"iA", "iB", "anchorWorld", "angle", "c0"},
         .type = kPrismatic,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 150.0f},
        {.what = "distance by ids",
         .code = 153,
         .shape = {"iA", "iB", "a", "b", "c0"},
         .type = kDistance,
         .firstIsJointBody1 = false,
         .toGround = false,
         .anchor1X = 190.0f},
        {.what = "line by ids",
         .code = 154,
         .shape = {"iA", "iB", "anchorWorld", "angle", "c0"},
         .type = kLine,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 150.0f},
        {.what = "pulley by ids",
         .code = 155,
         .shape = {"iA", "iB", "a", "b", "ground", "ratio", "c0"},
         .type = kPulley,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 110.0f},
        // two objects
        {.what = "revolute by objects",
         .code = 156,
         .shape = {"oA", "oB", "anchorLocal2", "c0"},
         .type = kRevolute,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 210.0f},
        {.what = "prismatic by objects",
         .code = 157,
         .shape = {"oA", "oB", "anchorWorld", "angle", "c0"},
         .type = kPrismatic,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 150.0f},
        {.what = "distance by objects",
         .code = 158,
         .shape = {"oA", "oB", "a", "b", "c0"},
         .type = kDistance,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 110.0f},
        {.what = "line by objects",
         .code = 159,
         .shape = {"oA", "oB", "anchorWorld", "angle", "c0"},
         .type = kLine,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 150.0f},
        {.what = "pulley by objects",
         .code = 160,
         .shape = {"oA", "oB", "a", "b", "ground", "ratio", "c0"},
         .type = kPulley,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 110.0f},
        {.what = "limit by objects",
         .code = 319,
         .shape = {"oA", "oB", "a", "b", "c0", "limits"},
         .type = kMaxMin,
         .firstIsJointBody1 = true,
         .toGround = false,
         .anchor1X = 110.0f},
        // to the ground: the ground is engine body 1
        {.what = "mouse by object",
         .code = 142,
         .shape = {"oA", "p150", "force"},
         .type = kMouse,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 100.0f},
        {.what = "mouse by id",
         .code = 143,
         .shape = {"iA", "p150", "force"},
         .type = kMouse,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 100.0f},
        {.what = "ground revolute by object",
         .code = 249,
         .shape = {"oA", "p150", "l0"},
         .type = kRevolute,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 150.0f},
        {.what = "ground prismatic by object",
         .code = 250,
         .shape = {"oA", "p150", "l0", "angle"},
         .type = kPrismatic,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 150.0f},
        {.what = "ground distance by object",
         .code = 251,
         .shape = {"oA", "local10", "b"},
         .type = kDistance,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 190.0f},
        {.what = "ground line by object",
         .code = 252,
         .shape = {"oA", "local10", "angle"},
         .type = kLine,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 110.0f},
        {.what = "ground revolute by id",
         .code = 253,
         .shape = {"iA", "local10"},
         .type = kRevolute,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 110.0f},
        {.what = "ground prismatic by id",
         .code = 254,
         .shape = {"iA", "p150", "l0", "angle"},
         .type = kPrismatic,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 150.0f},
        {.what = "ground distance by id",
         .code = 255,
         .shape = {"iA", "anchorWorld", "local10"},
         .type = kDistance,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 110.0f},
        {.what = "ground line by id",
         .code = 256,
         .shape = {"iA", "p150", "l0", "angle"},
         .type = kLine,
         .firstIsJointBody1 = true,
         .toGround = true,
         .anchor1X = 150.0f},
    };
    // A new scene for each row lets every row expect joint 0 and bodies 0 and 1.
    for (const MadeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        std::vector<intptr_t> p;
        // Copying each word into a std::string makes the comparisons below compare text rather
        // than pointers. The order of the tests matters at the end: "ratio" must be matched before
        // the branch for words starting with c or r, which would read its second letter as a digit
        // and push 49. A word that no branch knows adds nothing, so a misspelling shortens the
        // parameter list.
        for (std::string w : c.shape) {
            if (w == "oA")
                p.push_back(O(a->object()));
            else if (w == "oB")
                p.push_back(O(b->object()));
            else if (w == "iA")
                p.push_back(I(idA));
            else if (w == "iB")
                p.push_back(I(idB));
            else if (w == "anchorWorld")
                p.insert(p.end(), {F(150.0f), F(100.0f), I(0)});
            else if (w == "anchorLocal1")
                p.insert(p.end(), {F(10.0f), F(0.0f), I(1)});
            else if (w == "anchorLocal2")
                p.insert(p.end(), {F(10.0f), F(0.0f), I(2)});
            else if (w == "a")
                p.insert(p.end(), {F(10.0f), F(0.0f), I(1)});
            else if (w == "b")
                p.insert(p.end(), {F(190.0f), F(100.0f), I(0)});
            else if (w == "local10")
                p.insert(p.end(), {F(10.0f), F(0.0f), I(1)});
            else if (w == "p150")
                p.insert(p.end(), {F(150.0f), F(100.0f)});
            else if (w == "l0")
                p.push_back(I(0));
            else if (w == "angle")
                p.push_back(F(0.0f));
            else if (w == "ground")
                p.insert(p.end(), {F(110.0f), F(0.0f), F(190.0f), F(0.0f)});
            else if (w == "ratio")
                p.push_back(F(1.0f));
            else if (w == "force")
                p.push_back(F(100.0f));
            else if (w == "limits")
                p.insert(p.end(), {F(20.0f), F(200.0f)});
            else if (w[0] == 'c' || w[0] == 'r')
                p.push_back(I(w[1] - '0'));
        }
        Act(c.code, p);
        // Expression 2 answers the id of the last joint made. The reads below all use id 0, so the
        // test stops here if the joint was refused.
        ASSERT_EQ(physics->integer(2), 0) << "made into slot 0";
        EXPECT_EQ(Int(78, 0), c.type);
        // For ground joints the moving body A is expected first and the ground second. Otherwise
        // the flag decides: "distance by ids" has it false, so B (1) is expected first and A (0)
        // second.
        const int32_t first = c.toGround ? idA : (c.firstIsJointBody1 ? idA : idB);
        const int32_t second = c.toGround ? -2 : (c.firstIsJointBody1 ? idB : idA);
        EXPECT_EQ(Int(76, 0), first);
        EXPECT_EQ(Int(77, 0), second);
        // Mouse joints are left out of the anchor check, so the 100 in their two rows is not
        // compared with anything.
        if (c.type != kMouse) {
            EXPECT_NEAR(Real(79, 0), c.anchor1X, 1e-3);
        }
        // Counted on the bodies it links, never on the ground.
        EXPECT_EQ(physics->integer(55, {I(idA)}), 1);
        // B takes no part in a ground joint, so its count stays 0 there and is 1 in the other
        // rows.
        EXPECT_EQ(physics->integer(55, {I(idB)}), c.toGround ? 0 : 1);
        // Expression 56 turns a body and a joint's number on that body, counted from 0, into the
        // joint's id. A's first joint is joint 0.
        EXPECT_EQ(physics->integer(56, {I(idA), I(0)}), 0);
        // Removal must undo the bookkeeping as well: A's own count and the total of joints both
        // return to 0.
        Act(144, {I(0)});
        EXPECT_EQ(physics->integer(55, {I(idA)}), 0);
        EXPECT_EQ(physics->integer(23), 0);
    }
}

// Definitions: the anchor modes 0 world, 1 own body, 2 the other body (any other value: own).
TEST_F(Joints, DefinitionAnchorsResolveByTheirModeAtCreation) {
    // One way of giving the first body's anchor. All four rows describe a point at y = 100 and
    // differ in the frame their x is measured in.
    struct Case {
        const char* what;
        int32_t mode;
        float x;  // given x (y is 0 local, 100 world)
        float at; // resolved world x of the first body's anchor
    };
    // With A at 100 and B at 200, x = 30 resolves to 130 in A's own frame and to 230 in B's. Mode
    // 7 is expected to give the same 130 as mode 1.
    const Case cases[] = {
        {.what = "world", .mode = 0, .x = 130.0f, .at = 130.0f},
        {.what = "own body", .mode = 1, .x = 30.0f, .at = 130.0f},
        {.what = "other body", .mode = 2, .x = 30.0f, .at = 230.0f},
        {.what = "another value reads as own", .mode = 7, .x = 30.0f, .at = 130.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        // Starts a distance definition. Actions 211 and 212 set its two anchors, and nothing is
        // resolved to world positions until action 174 makes a joint from it.
        Act(164, {});
        // World mode needs the real y of 100, while the local modes need 0, which lands on 100
        // because both bodies lie at that height. That is why one check of y below serves every
        // row.
        Act(211, {F(c.x), F(c.mode == 0 ? 100.0f : 0.0f), I(c.mode)});
        Act(212, {F(-10.0f), F(0.0f), I(1)}); // second body's own (190, 100)
        Act(174, {I(idA), I(idB)});
        ASSERT_EQ(physics->integer(2), 0);
        EXPECT_NEAR(Real(79, 0), c.at, 1e-3) << "first body";
        EXPECT_NEAR(Real(80, 0), 100.0f, 1e-3);
        EXPECT_NEAR(Real(81, 0), 190.0f, 1e-3) << "second body";
        // Removing the joint frees slot 0, so the joint made next from the same definition is read
        // under id 0 too.
        Act(144, {I(0)});
        // The second body's anchor given in the first body's frame.
        Act(212, {F(20.0f), F(0.0f), I(2)});
        // The definition outlives the joint it made, and just its second anchor has changed. That
        // anchor is now measured from A, so 100 + 20 = 120 is expected where the second body's own
        // frame gave 190.
        Act(174, {I(idA), I(idB)});
        EXPECT_NEAR(Real(81, 0), 120.0f, 1e-3);
    }
}

// Makes the same revolute definition into a joint by each creation action, once as the current
// definition and once by its stored number. The kind, body order and anchors must not depend on
// the way taken.
TEST_F(Joints, DefinitionsMakeJointsByEveryCreationVariant) {
    struct Case {
        const char* what;
        int code;
        // With toGround the second body reads back as -2. With reversed, B becomes the first body,
        // and both anchors move with it because they are given relative to the first body.
        bool toGround, reversed;
    };
    const Case cases[] = {
        {.what = "at body by id", .code = 172, .toGround = true, .reversed = false},
        {.what = "at body by object", .code = 173, .toGround = true, .reversed = false},
        {.what = "between ids", .code = 174, .toGround = false, .reversed = false},
        {.what = "between objects", .code = 175, .toGround = false, .reversed = false},
        {.what = "object and id", .code = 185, .toGround = false, .reversed = false},
        {.what = "object and id, reversed", .code = 185, .toGround = false, .reversed = true},
        {.what = "stored, at body", .code = 262, .toGround = true, .reversed = false},
        {.what = "stored, at object", .code = 263, .toGround = true, .reversed = false},
        {.what = "stored, between ids", .code = 264, .toGround = false, .reversed = false},
        {.what = "stored, between objects", .code = 265, .toGround = false, .reversed = false},
        {.what = "stored, reversible", .code = 266, .toGround = false, .reversed = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        Act(162, {});
        Act(178, {F(0.0f), F(0.0f), I(1)}); // the first body's centre
        Act(179, {F(0.0f), F(0.0f), I(2)}); // the first body's centre, seen from the other
        Act(176, {I(1)});
        // Keeps the current definition under number 2. This must come before action 164, which
        // replaces the current definition with one of another kind.
        Act(170, {I(2)});
        Act(164, {}); // the current definition is now another kind: stored ones are separate
        std::vector<intptr_t> p;
        // Actions from 262 up take the number of a stored definition as their first parameter. The
        // others use the current definition, so for them action 169 first brings number 2 back.
        const bool stored = c.code >= 262;
        if (stored)
            p.push_back(I(2));
        else
            Act(169, {I(2)});
        const intptr_t oA = O(a->object()), oB = O(b->object());
        // The cases pair each current-definition action with its stored counterpart, since the two
        // differ just in the leading number. The default branch serves 185 and 266, which take an
        // object, an id and a reverse flag.
        switch (c.code) {
            case 172:
            case 262: p.push_back(I(idA)); break;
            case 173:
            case 263: p.push_back(oA); break;
            case 174:
            case 264: p.insert(p.end(), {I(idA), I(idB)}); break;
            case 175:
            case 265: p.insert(p.end(), {oA, oB}); break;
            default: p.insert(p.end(), {oA, I(idB), I(c.reversed ? 1 : 0)}); break;
        }
        Act(c.code, p);
        ASSERT_EQ(physics->integer(2), 0);
        // This also shows which definition was used: the one left current by action 164 would not
        // have given a revolute joint.
        EXPECT_EQ(Int(78, 0), kRevolute);
        EXPECT_EQ(Int(76, 0), c.reversed ? idB : idA);
        EXPECT_EQ(Int(77, 0), c.toGround ? -2 : (c.reversed ? idA : idB));
        // Both anchors sit on the first body's centre, so both read 100 when A comes first and 200
        // when B does.
        EXPECT_NEAR(Real(79, 0), c.reversed ? 200.0f : 100.0f, 1e-3);
        EXPECT_NEAR(Real(81, 0), c.reversed ? 200.0f : 100.0f, 1e-3);
    }
}

// A revolute motor turns its body at the motor's speed when its torque is enough; a prismatic
// or line motor slides it at its speed. The torque or force caps what the motor can give.
TEST_F(Joints, MotorsDriveAtTheirSpeedWithinTheirTorqueOrForce) {
    // One kind of joint and one way of naming it. The speed is in radians or metres per second and
    // the limit in newton metres or newtons, depending on whether the joint turns or slides.
    struct Case {
        const char* what;
        int makeCode, motorCode;
        bool byBody; // N-th joint of a body: object form or id form
        int byWhat;  // 0 joint id, 1 object, 2 body id
        int speedExpression, torqueExpression;
        float speed, limit;
    };
    // The limits are generous for a 1 kg box. 50 N m on 1/6 kg m^2 adds up to 5 rad/s in one step
    // of 1/60 s, and 80 N adds about 1.3 m/s, so each speed is reached within a few steps.
    const Case cases[] = {
        {.what = "revolute by joint id",
         .makeCode = 253,
         .motorCode = 230,
         .byBody = false,
         .byWhat = 0,
         .speedExpression = 91,
         .torqueExpression = 92,
         .speed = 2.0f,
         .limit = 50.0f},
        {.what = "revolute by object",
         .makeCode = 253,
         .motorCode = 274,
         .byBody = true,
         .byWhat = 1,
         .speedExpression = 91,
         .torqueExpression = 92,
         .speed = 2.0f,
         .limit = 50.0f},
        {.what = "revolute by body id",
         .makeCode = 253,
         .motorCode = 287,
         .byBody = true,
         .byWhat = 2,
         .speedExpression = 91,
         .torqueExpression = 92,
         .speed = -3.0f,
         .limit = 50.0f},
        {.what = "prismatic by joint id",
         .makeCode = 254,
         .motorCode = 234,
         .byBody = false,
         .byWhat = 0,
         .speedExpression = 97,
         .torqueExpression = 98,
         .speed = 1.5f,
         .limit = 80.0f},
        {.what = "prismatic by object",
         .makeCode = 254,
         .motorCode = 278,
         .byBody = true,
         .byWhat = 1,
         .speedExpression = 97,
         .torqueExpression = 98,
         .speed = 1.5f,
         .limit = 80.0f},
        {.what = "prismatic by body id",
         .makeCode = 254,
         .motorCode = 291,
         .byBody = true,
         .byWhat = 2,
         .speedExpression = 97,
         .torqueExpression = 98,
         .speed = 1.5f,
         .limit = 80.0f},
        {.what = "line by joint id",
         .makeCode = 256,
         .motorCode = 238,
         .byBody = false,
         .byWhat = 0,
         .speedExpression = 111,
         .torqueExpression = 112,
         .speed = 2.5f,
         .limit = 80.0f},
        {.what = "line by object",
         .makeCode = 256,
         .motorCode = 282,
         .byBody = true,
         .byWhat = 1,
         .speedExpression = 111,
         .torqueExpression = 112,
         .speed = 2.5f,
         .limit = 80.0f},
        {.what = "line by body id",
         .makeCode = 256,
         .motorCode = 295,
         .byBody = true,
         .byWhat = 2,
         .speedExpression = 111,
         .torqueExpression = 112,
         .speed = 2.5f,
         .limit = 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        // The revolute joint pivots on the body's own centre, so its motor spins the box without
        // moving it sideways.
        if (c.makeCode == 253)
            Act(253, {I(idA), F(0.0f), F(0.0f), I(1)});
        else
            Act(c.makeCode, {I(idA), F(100.0f), F(100.0f), I(0), F(0.0f)}); // along +x
        ASSERT_EQ(physics->integer(2), 0);
        std::vector<intptr_t> p;
        // Fills in what names the joint. By joint id one value is enough; by object or body id the
        // joint's number on that body, 0 here, follows.
        if (c.byWhat == 0)
            p.push_back(I(0));
        else if (c.byWhat == 1)
            p.insert(p.end(), {O(a->object()), I(0)});
        else
            p.insert(p.end(), {I(idA), I(0)});
        // Speed and limit go last so that cutting the final two values leaves exactly the
        // parameters of the action that switches the motor off.
        p.insert(p.end(), {F(c.speed), F(c.limit)});
        Act(c.motorCode, p);
        EXPECT_FLOAT_EQ(Real(c.speedExpression, 0), c.speed);
        Run(*physics, 30);
        // Half a second with that much torque or force is enough to reach the speed.
        if (c.makeCode == 253) {
            EXPECT_NEAR(Real(88, 0), c.speed, 1e-3);
            // The body's own speed is compared by size, so the sign between the joint's direction
            // and the body's is left open.
            EXPECT_NEAR(std::fabs(physics->real(26, {I(idA)})), std::fabs(c.speed), 1e-3);
        } else {
            EXPECT_NEAR(Real(c.makeCode == 254 ? 94 : 108, 0), c.speed, 1e-3);
            EXPECT_NEAR(std::fabs(physics->real(25, {I(idA)})), std::fabs(c.speed), 1e-3);
        }
        // The load the motor reports must stay within the limit it was given, with a small
        // allowance for rounding.
        EXPECT_LE(std::fabs(Real(c.torqueExpression, 0)), c.limit + 1e-3);
        // Off again: nothing holds the body back from a new speed.
        std::vector<intptr_t> off(p.begin(), p.end() - 2);
        // In each row the action that switches the motor off is the one after the action that sets
        // it, such as 231 after 230.
        Act(c.motorCode + 1, off);
        // Every row gets both a spin and a sideways speed of 9. The line below reads back the one
        // its joint leaves free, so a motor still running would pull it towards the old speed.
        physics->action(89, {I(idA), F(9.0f)});
        physics->action(88, {I(idA), F(9.0f), F(0.0f)});
        Run(*physics, 5);
        const float moving = c.makeCode == 253 ? physics->real(26, {I(idA)}) : physics->real(25, {I(idA)});
        EXPECT_NEAR(moving, 9.0f, 1e-3);
    }
    // A weak motor is limited by its torque: 1 N m on I = 1/6 kg m^2 gives 6 rad/s^2.
    Scene();
    Act(253, {I(idA), F(0.0f), F(0.0f), I(1)});
    // Asks for 100 rad/s with a torque of 1 N m. After half a second the joint should have reached
    // 6 x 0.5 = 3 rad/s, so the torque and not the speed sets the result.
    Act(230, {I(0), F(100.0f), F(1.0f)});
    Run(*physics, 30);
    EXPECT_NEAR(std::fabs(Real(88, 0)), 6.0f * 0.5f, 0.05f);
}

// Sets limits, reads them back, pushes the body both ways against them, then disables them and
// checks that the body goes well past.
TEST_F(Joints, LimitsHoldTheJointWithinTheirRange) {
    struct Case {
        const char* what;
        int makeCode, limitCode;
        // The coordinate is the joint's angle in degrees or its travel in pixels, in the same unit
        // as the two limits.
        int upperExpression, lowerExpression, coordinateExpression;
        float lower, upper;         // as given
        float lowerRead, upperRead; // as read back: revolute limits are not negated going in
    };
    // The revolute row shows the sign change on reading: -30 and 45 come back as 30 and -45. The
    // sliding joints read back the values they were given.
    const Case cases[] = {
        {.what = "revolute, degrees",
         .makeCode = 253,
         .limitCode = 232,
         .upperExpression = 89,
         .lowerExpression = 90,
         .coordinateExpression = 87,
         .lower = -30.0f,
         .upper = 45.0f,
         .lowerRead = 30.0f,
         .upperRead = -45.0f},
        {.what = "prismatic, pixels",
         .makeCode = 254,
         .limitCode = 236,
         .upperExpression = 95,
         .lowerExpression = 96,
         .coordinateExpression = 93,
         .lower = -10.0f,
         .upper = 40.0f,
         .lowerRead = -10.0f,
         .upperRead = 40.0f},
        {.what = "line, pixels",
         .makeCode = 256,
         .limitCode = 240,
         .upperExpression = 109,
         .lowerExpression = 110,
         .coordinateExpression = 107,
         .lower = -10.0f,
         .upper = 40.0f,
         .lowerRead = -10.0f,
         .upperRead = 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        const bool turning = c.makeCode == 253;
        if (turning)
            Act(253, {I(idA), F(0.0f), F(0.0f), I(1)});
        else
            Act(c.makeCode, {I(idA), F(100.0f), F(100.0f), I(0), F(0.0f)});
        Act(c.limitCode, {I(0), F(c.lower), F(c.upper)});
        EXPECT_NEAR(Real(c.upperExpression, 0), c.upperRead, 1e-3);
        EXPECT_NEAR(Real(c.lowerExpression, 0), c.lowerRead, 1e-3);
        // The limits are sorted after reading because the revolute pair comes back with its lower
        // value on top: 30 and -45 become lo = -45 and hi = 30.
        const float lo = std::fmin(c.lowerRead, c.upperRead), hi = std::fmax(c.lowerRead, c.upperRead);
        // Each push lasts 90 steps, or 1.5 s. Unhindered, 4 m/s would carry the body 120 px and 4
        // rad/s would turn it about 344 degrees, far beyond any of the limits.
        for (float push : {4.0f, -4.0f}) {
            if (turning)
                physics->action(89, {I(idA), F(push)});
            else
                physics->action(88, {I(idA), F(push), F(0.0f)});
            Run(*physics, 90);
            const float at = Real(c.coordinateExpression, 0);
            // Takes the distance to the nearer limit, so the test does not fix which way a
            // positive push moves the coordinate. The tolerance is 1.5 degrees or pixels.
            EXPECT_LT(std::fmin(std::fabs(at - lo), std::fabs(at - hi)), 1.5f)
                << "pressed against a limit: " << at;
        }
        // The action after the one that sets the limits disables them. Half a second at 10 m/s is
        // then 100 px, so even from the limit at 40 on the opposite side the body ends 60 px out,
        // past the 45 asked for.
        Act(c.limitCode + 1, {I(0)});
        if (turning)
            physics->action(89, {I(idA), F(10.0f)});
        else
            physics->action(88, {I(idA), F(10.0f), F(0.0f)});
        Run(*physics, 30);
        EXPECT_GT(std::fabs(Real(c.coordinateExpression, 0)), hi + 5.0f) << "free once disabled";
    }
}

// A soft distance joint is a spring: a body of mass m on a static anchor oscillates with the
// joint's frequency, so its period is 1 / f.
TEST_F(Joints, ASoftDistanceJointOscillatesWithItsFrequency) {
    for (float hz : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(hz);
        Scene();
        Act(164, {});
        // The first anchor is the body's own centre, so the body's x gives the length of the joint
        // directly.
        Act(211, {F(0.0f), F(0.0f), I(1)});
        Act(212, {F(0.0f), F(100.0f), I(0)}); // the ground at (0, 100) px, 5 m to the left
        Act(213, {F(-20.0f), I(0)});          // 1 m shorter than it is: the spring is stretched
        // Frequency and damping are put in the definition before the joint is made. With damping 0
        // the swing keeps going, so later crossings are still there to be timed.
        Act(214, {F(hz)});
        Act(215, {F(0.0f)});
        Act(172, {I(idA)});
        ASSERT_EQ(physics->integer(2), 0);
        // Times at which x crosses its rest position (4 m) going left.
        std::vector<double> crossings;
        // Starts at 100 px, 20 px or 1 m outside the rest position at 100 - 20 = 80 px.
        float previous = physics->real(47, {I(idA)});
        // Allows about four periods and ten spare steps, or some 490 steps at 0.5 Hz, so a joint
        // that does not swing ends the loop instead of hanging the test.
        for (int i = 1; i < int(4.0f / hz / kStep) + 10 && crossings.size() < 3; ++i) {
            physics->handle();
            const float x = physics->real(47, {I(idA)});
            // Counting just the passages to the left puts neighbouring crossings a whole period
            // apart; counting both directions would give half of it. The uneven comparison counts
            // a body that lands exactly on 80 once.
            if (previous > 80.0f && x <= 80.0f) crossings.push_back(i * double(kStep));
            previous = x;
        }
        ASSERT_GE(crossings.size(), 2u);
        // Crossings are known to the nearest step, so the tolerance has to cover that. At 2 Hz the
        // period is 0.5 s and the 5 % allowed is 0.025 s, one and a half steps.
        EXPECT_NEAR(crossings[1] - crossings[0], 1.0 / hz, 0.05 / hz);
    }
}

// Gives each kind of definition its settings, makes a joint from it and reads the settings back.
// For the kinds with a motor or a target it also runs the world to see them act.
TEST_F(Joints, DefinitionSettersReachTheJointTheyMake) {
    // Revolute: limits in degrees, motor speed and torque, reference angle.
    Scene();
    // Action 162 starts a revolute definition. The setters that follow change the definition
    // alone; the values reach a joint when action 172 makes one.
    Act(162, {});
    Act(178, {F(0.0f), F(0.0f), I(1)});
    Act(179, {F(0.0f), F(0.0f), I(2)});
    Act(181, {I(1)});
    Act(183, {F(-20.0f), F(35.0f)});
    Act(182, {I(1)});
    Act(184, {F(1.25f), F(7.0f)});
    Act(172, {I(idA)});
    // Limits given as -20 and 35 read back as 20 and -35, the same change of sign that the limits
    // set on an existing joint show.
    EXPECT_NEAR(Real(90, 0), 20.0f, 1e-3);
    EXPECT_NEAR(Real(89, 0), -35.0f, 1e-3);
    EXPECT_FLOAT_EQ(Real(91, 0), 1.25f);
    Act(181, {I(0)});
    Act(180, {F(30.0f)}); // a reference angle: the joint reads its angle from there
    // The definition is used a second time, now on B. The first joint still holds slot 0, so this
    // one is read as joint 1.
    Act(172, {I(idB)});
    // The body itself is at angle 0, so against a reference of 30 degrees the joint reads 0 - 30 =
    // -30.
    EXPECT_NEAR(Real(87, 1), -30.0f, 1e-3);

    // Prismatic: an axis along the screen's y, limits in pixels, motor.
    Scene();
    Act(163, {});
    Act(195, {F(0.0f), F(0.0f), I(1)});
    Act(196, {F(0.0f), F(0.0f), I(2)});
    Act(202, {F(90.0f), I(0)});
    Act(198, {I(1)});
    Act(200, {F(-5.0f), F(15.0f)});
    Act(199, {I(1)});
    Act(201, {F(0.5f), F(90.0f)});
    Act(172, {I(idA)});
    EXPECT_NEAR(Real(96, 0), -5.0f, 1e-3);
    EXPECT_NEAR(Real(95, 0), 15.0f, 1e-3);
    EXPECT_FLOAT_EQ(Real(97, 0), 0.5f);
    // At 0.5 m/s the body covers at most 5 px in these 30 steps, short of the upper limit of 15.
    // At a limit the motor would be stopped and the speed check below would fail.
    Run(*physics, 30);
    EXPECT_NEAR(physics->real(25, {I(idA)}), 0.0f, 1e-4) << "nothing moves it across its axis";
    EXPECT_NEAR(std::fabs(physics->real(1, {I(idA)})), 0.5f, 1e-3) << "the motor drives it along";

    // Line: the same settings, along the screen's x.
    Scene();
    Act(165, {});
    Act(203, {F(0.0f), F(0.0f), I(1)});
    Act(204, {F(0.0f), F(0.0f), I(2)});
    Act(206, {I(1)});
    Act(208, {F(-4.0f), F(8.0f)});
    Act(207, {I(1)});
    Act(209, {F(0.75f), F(30.0f)});
    Act(210, {F(0.0f), I(0)});
    Act(172, {I(idB)});
    EXPECT_NEAR(Real(110, 0), -4.0f, 1e-3);
    EXPECT_NEAR(Real(109, 0), 8.0f, 1e-3);
    EXPECT_FLOAT_EQ(Real(111, 0), 0.75f);
    // At 0.75 m/s the travel in half a second is at most 7.5 px, just under the limit of 8. A few
    // more steps would bring the body to the limit and its speed to 0.
    Run(*physics, 30);
    EXPECT_NEAR(physics->real(1, {I(idB)}), 0.0f, 1e-4);
    EXPECT_NEAR(std::fabs(physics->real(25, {I(idB)})), 0.75f, 1e-3);

    // Pulley: "first" setters are the first-named body's (the engine's second).
    Scene();
    Act(166, {});
    Act(223, {F(0.0f), F(0.0f), I(1)});
    Act(224, {F(0.0f), F(0.0f), I(1)});
    Act(225, {F(100.0f), F(20.0f), I(0)}); // above the first body
    Act(226, {F(200.0f), F(20.0f), I(0)});
    Act(229, {F(2.0f)});
    Act(174, {I(idA), I(idB)});
    ASSERT_EQ(physics->integer(2), 0);
    // Expressions 99 to 101 read the fixed points the pulley hangs from, in world pixels as they
    // were given.
    EXPECT_NEAR(Real(99, 0), 100.0f, 1e-3);
    EXPECT_NEAR(Real(100, 0), 20.0f, 1e-3);
    EXPECT_NEAR(Real(101, 0), 200.0f, 1e-3);
    // Each rope's length runs from the fixed point down to the body's centre: 100 - 20 = 80 px on
    // both sides. The ratio of 2 does not change these lengths.
    EXPECT_NEAR(Real(103, 0), 80.0f, 1e-3);
    EXPECT_NEAR(Real(104, 0), 80.0f, 1e-3);
    EXPECT_FLOAT_EQ(Real(105, 0), 2.0f);

    // Mouse: the anchor local to the body, the target setters move it.
    Scene();
    Act(167, {});
    // The grabbed point is 5 px to the right of B's centre, so the body comes to rest 5 px to the
    // left of a target.
    Act(216, {F(5.0f), F(0.0f), I(1)});
    Act(219, {F(500.0f)});
    Act(217, {F(5.0f)});
    Act(218, {F(0.7f)});
    Act(172, {I(idB)});
    ASSERT_EQ(Int(78, 0), kMouse);
    // Moves the target by joint id. Actions 299 and 286 below do the same by body id and by
    // object, each followed by the joint's number on that body.
    Act(145, {I(0), F(260.0f), F(100.0f)});
    Run(*physics, 240);
    // The centre is expected at 260 - 5 = 255. The 240 steps, or 4 s, give the pull time to
    // settle, and 2 px are allowed for what is left.
    EXPECT_NEAR(physics->real(47, {I(idB)}), 255.0f, 2.0f) << "the grabbed point follows the target";
    Act(299, {I(idB), I(0), F(200.0f), F(160.0f)});
    Run(*physics, 240);
    EXPECT_NEAR(physics->real(48, {I(idB)}), 160.0f, 2.0f);
    Act(286, {O(b->object()), I(0), F(300.0f), F(100.0f)});
    // The last target is at 300, so the centre should end at 300 - 5 = 295.
    Run(*physics, 240);
    EXPECT_NEAR(physics->real(47, {I(idB)}), 295.0f, 2.0f);
}

// A gear links the moving bodies of its two joints: it is counted on those.
TEST_F(Joints, AGearCountsTheBodiesItLinks) {
    Scene();
    const int32_t idC = BoxBody(*physics, 300.0f, 100.0f, 20.0f, 20.0f, 1.0f);
    // This joint and the next stay in place through all the cases, so each gear is made into slot
    // 2.
    Act(253, {I(idA), F(0.0f), F(0.0f), I(1)});               // joint 0: ground - A
    Act(151, {I(idC), I(idB), F(0.0f), F(0.0f), I(1), I(0)}); // joint 1: B - C, C its moving body
    ASSERT_EQ(physics->integer(2), 1);
    // Confirms that C, named first in action 151, is the moving body of joint 1. The counts
    // expected below depend on it.
    ASSERT_EQ(Int(77, 1), idB);
    struct Case {
        const char* what;
        int code;
        bool firstByObject, secondByObject;
    };
    // Joints are named here by id, not by their number on the body: B has a single joint, yet 1 is
    // passed with it.
    const Case cases[] = {{.what = "ids", .code = 161, .firstByObject = false, .secondByObject = false},
                          {.what = "objects", .code = 177, .firstByObject = true, .secondByObject = true},
                          {.what = "an object, then a body id declared an object parameter",
                           .code = 194,
                           .firstByObject = true,
                           .secondByObject = false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Act(c.code, {c.firstByObject ? O(a->object()) : I(idA), I(0),
                     c.secondByObject ? O(b->object()) : I(idB), I(1), F(2.0f)});
        const int32_t gear = physics->integer(2);
        ASSERT_EQ(gear, 2);
        EXPECT_EQ(Int(78, gear), kGear);
        EXPECT_FLOAT_EQ(Real(106, gear), 2.0f);
        // A has its ground joint and the gear. B, although named in the action, keeps just joint
        // 1, because the gear is counted on C, the moving body of that joint.
        EXPECT_EQ(physics->integer(55, {I(idA)}), 2);
        EXPECT_EQ(physics->integer(55, {I(idB)}), 1);
        EXPECT_EQ(physics->integer(55, {I(idC)}), 2);
        EXPECT_EQ(physics->integer(56, {I(idC), I(1)}), gear);
        // The sum accepts the two bodies in either order, as the test does not fix which of them
        // the gear reads back first.
        EXPECT_EQ(Int(76, gear) + Int(77, gear), idA + idC);
        // Removing the gear takes it off A and C and leaves the two joints it linked, ready for
        // the next case.
        Act(144, {I(gear)});
        EXPECT_EQ(physics->integer(55, {I(idA)}), 1);
        EXPECT_EQ(physics->integer(55, {I(idC)}), 1);
    }
    // A gear whose joint does not touch the body named with it is refused.
    Act(161, {I(idA), I(1), I(idB), I(0), F(1.0f)});
    // The total stays at the two original joints, which shows that no gear was added.
    EXPECT_EQ(physics->integer(23), 2);
}

TEST_F(Joints, RemovingByBodyAndNumberTakesThatJoint) {
    Scene();
    // Joint 0 holds A to the ground and joint 1 below links A to B, so on A a joint's number
    // equals its id until one is removed.
    Act(253, {I(idA), F(0.0f), F(0.0f), I(1)});
    Act(151, {I(idA), I(idB), F(150.0f), F(100.0f), I(0), I(0)});
    EXPECT_EQ(physics->integer(56, {I(idA), I(1)}), 1);
    // Names the joint by object and number. Number 0 on A is joint 0, the one to the ground.
    Act(355, {O(a->object()), I(0)});
    EXPECT_EQ(physics->integer(55, {I(idA)}), 1);
    // The numbers on a body close up after a removal while the ids stay: joint 1 was A's number 1
    // and is now its number 0.
    EXPECT_EQ(physics->integer(56, {I(idA), I(0)}), 1);
    EXPECT_EQ(physics->condition(55, {}, 0), 0);
    // The same removal by body id. On B the remaining joint is number 0, and taking it off must
    // clear A's count as well.
    Act(354, {I(idB), I(0)});
    EXPECT_EQ(physics->integer(23), 0);
    EXPECT_EQ(physics->integer(55, {I(idA)}), 0);
}

} // namespace

namespace {

using namespace kntest;

// Events raised inside the step (a collision being evaluated) make and remove joints: the world
// reports its lock and goes ahead, and the ids, counts and slots are those of any other time.
TEST_F(Joints, JointsAreMadeAndRemovedInsideTheStepAfterTheLockReport) {
    // The default settings are used instead of Space because the box has to fall onto the floor to
    // raise the collision.
    EditData edit;
    physics = std::make_unique<PhysicsObject>(plugin, host, edit);
    // Density 0 makes the floor a static body. Its top is at 290 px and the box's underside at
    // 260, so the box falls 30 px before they touch.
    const int32_t floor = BoxBody(*physics, 320.0f, 300.0f, 600.0f, 20.0f, 0.0f);
    physics->action(125, {I(floor), I(-1), I(1)});
    const int32_t box = BoxBody(*physics, 320.0f, 250.0f, 20.0f, 20.0f, 1.0f);
    physics->action(125, {I(box), I(-1), I(2)});
    const int32_t hanging = BoxBody(*physics, 100.0f, 100.0f, 20.0f, 20.0f, 1.0f);
    // Pins the hanging box at a point 20 px above its centre, at (100, 80). This is joint 0, which
    // the callback later removes.
    physics->action(253, {I(hanging), F(0.0f), F(-20.0f), I(1)});
    ASSERT_EQ(physics->integer(2), 0);
    // Names the same numbers, 1 and 2, that action 125 gave to the floor and the box. The callback
    // waits for the event raised for this pair.
    physics->action(186, {I(1), I(2)});
    bool done = false;
    float pinnedY = 0.0f;
    // The callback holds references to locals of this test, so it is cleared again right after the
    // stepping loop.
    host.onRaise = [&](int32_t condition) {
        if (condition != 18 || done) return;
        // Set before the actions, so that an event raised again, even from within them, does not
        // repeat the changes.
        done = true;
        // The order decides the slots: removing joint 0 first lets the joint between the two boxes
        // take slot 0, and the pin to the ground gets slot 1.
        physics->action(144, {I(0)});
        physics->action(151, {I(box), I(hanging), F(0.0f), F(0.0f), I(1), I(0)});
        physics->action(253, {I(box), F(0.0f), F(0.0f), I(1)});
        // Read at the moment of pinning, so the check after the run measures drift from where the
        // box was held and not from where it started.
        pinnedY = physics->real(48, {I(box)});
    };
    // Capture covers just the stepping loop, where the lock reports are printed, and it must be
    // ended before the text can be read.
    testing::internal::CaptureStderr();
    // Allows up to 120 steps, or 2 s, for the box to land, and stops after the step in which the
    // callback ran.
    for (int i = 0; i < 120 && !done; ++i) physics->handle();
    host.onRaise = nullptr;
    const std::string reports = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    size_t lockReports = 0;
    // Each search starts one character past the last match, so a report is counted once and the
    // loop ends when no more are found.
    for (size_t at = reports.find("Assertion Failed at: m_lock == false  File Source\\Dynamics\\knWorld");
         at != std::string::npos; at = reports.find("Assertion Failed at: m_lock", at + 1))
        ++lockReports;
    EXPECT_EQ(lockReports, 3u) << "one removal and two joints made: " << reports;
    // One joint existed, one was removed and two were made: 1 - 1 + 2 = 2.
    EXPECT_EQ(physics->integer(23), 2);
    EXPECT_EQ(physics->integer(2), 1) << "the last joint made";
    EXPECT_EQ(Int(78, 0), kRevolute) << "the first free slot holds the first joint made";
    // The hanging box has lost its pin to the ground and gained the link to the falling box, so
    // its count is 1 again.
    EXPECT_EQ(physics->integer(55, {I(hanging)}), 1);
    EXPECT_EQ(physics->integer(55, {I(box)}), 2);
    // The box is pinned to the world where it was: it hangs there, and so does the other box
    // from it.
    Run(*physics, 30);
    EXPECT_NEAR(physics->real(48, {I(box)}), pinnedY, 0.5f);
    // An id of -1 removes a single joint here, not all of them: the total goes from 2 to 1.
    physics->action(144, {I(-1)});
    EXPECT_EQ(physics->integer(23), 1);
}

} // namespace

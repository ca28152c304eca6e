// What an event program hands the physics object is outside input: an object parameter may be
// stored as a number, a number may be infinite, a box may be upside down. The plug-in refuses
// each where it receives it: it reads through no value that is not a live object of the frame,
// and no value reaches the engine's own checks, whose report box the platform shows on standard
// error (the engine's handler lives inside the plug-in; the box is what a test can watch).
#include "tests/kinetra/extension/KinetraObjectHost.h"
#include "zrvs2/ZsSurface.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace kntest;

// The value has a second use in EveryFamilyRefusesNumbersTheEngineCannotHold: in that table it
// marks where a live sprite goes, and the loop swaps it for the sprite's address before the action
// runs.
constexpr intptr_t kUnmapped = 0x1000; // a read through it faults
// A quiet NaN compares false with everything, itself included, so a range check written as "below
// the minimum or above the maximum" lets it through. That is why NaN and infinity are tried
// separately from values that are merely out of range.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Expressions read back.
constexpr int kNumBodies = 22, kNumJoints = 23, kBodyX = 47, kBodyY = 48, kBodyMass = 50, kBodyShapes = 54,
              kGravityX = 3, kTimeStep = 9, kPositionIterations = 11, kBoundaryMinX = 5, kBodyOfObject = 29,
              kBodyVelocityX = 25;

// The engine's report boxes shown while the routine runs.
std::string ReportsDuring(const std::function<void()>& run) {
    // GoogleTest allows one capture of standard error at a time, so the routine passed in must not
    // call ReportsDuring itself.
    testing::internal::CaptureStderr();
    run();
    const std::string err = testing::internal::GetCapturedStderr();
    std::string reports;
    // Each report is cut from its marker to the end of its line and closed with a newline of its
    // own. If the captured text ends without a newline, find gives npos and substr simply stops at
    // the end. Other output on standard error is dropped, so an empty result means that no report
    // was shown.
    for (size_t at = err.find("Kinetra Assertion Failure"); at != std::string::npos;
         at = err.find("Kinetra Assertion Failure", at + 1))
        reports += err.substr(at, err.find('\n', at) - at) + "\n";
    return reports;
}

// Members are destroyed in reverse order, so the host goes before the plug-in module. The physics
// objects are locals of the test bodies and go before both, which their destructor needs: it calls
// DestroyRunObject through the module.
class KinetraInputs : public ::testing::Test {
protected:
    Plugin plugin;
    Host host;
    // A fatal failure in SetUp keeps the test body from running. Without it a module that did not
    // load would leave the routine tables of plugin.info empty, and the first action would call
    // through a null pointer.
    void SetUp() override { ASSERT_TRUE(plugin.module.loaded()) << plugin.module.error(); }
};

// Two routes by which an object gets a body are tried with the same values: action 1 makes a body
// at the object, action 189 attaches the object to a body that exists. After each, the
// object-to-body map is read back under the number that the object carries.
TEST_F(KinetraInputs, AnObjectParameterIsOnlyALiveObjectOfTheFrame) {
    PhysicsObject physics(plugin, host);
    // The references stay valid while more objects are added, because the host keeps each
    // HostObject behind a unique_ptr and only the pointers move when its vector grows.
    HostObject& live = host.addObject(1, 100, 100);
    HostObject& dying = host.addObject(2, 100, 100);
    dying.object()->creationId = 0; // its destruction has begun
    HostObject& misplaced = host.addObject(3, 100, 100);
    misplaced.object()->number = 9; // the record its slot holds names another number
    // Built directly and not through addObject, so slot 4 of the object table stays empty while
    // the record itself carries number 4.
    auto gone = std::make_unique<HostObject>(int16_t(4), host.frame(), ObjectFlags::kSprite, 100, 100);
    // The address is taken as a plain integer while the record still exists; after the reset it
    // refers to released memory.
    const intptr_t freed = O(gone->object());
    gone.reset();
    struct Case {
        const char* what;
        intptr_t value;
        int16_t number; // whose map entry the attachment would fill
        bool taken;
    };
    // The misplaced record shows why a look at one slot is not enough: slot 3 points to it, but it
    // names 9, and slot 9 is empty. The live object in the last row proves that the refusals above
    // it do not come from actions that refuse everything.
    const Case cases[] = {
        {.what = "an expression's number", .value = I(12345), .number = 1, .taken = false},
        {.what = "an address nothing lives at", .value = kUnmapped, .number = 1, .taken = false},
        {.what = "a record freed before", .value = freed, .number = 4, .taken = false},
        {.what = "an object whose destruction began",
         .value = O(dying.object()),
         .number = 2,
         .taken = false},
        {.what = "a record its slot does not name",
         .value = O(misplaced.object()),
         .number = 9,
         .taken = false},
        {.what = "a live object", .value = O(live.object()), .number = 1, .taken = true},
    };
    for (const Case& c : cases) {
        // Body ids start again at 0 in a fresh world, and the expected answer 0 below relies on
        // that.
        physics.action(3); // a fresh world
        // The count is compared as a difference, so the test does not depend on what a fresh world
        // already counts.
        const int32_t before = physics.integer(kNumBodies);
        physics.action(1, {c.value, F(0.0f), F(0.0f), I(0), I(0)}); // a body at the object
        EXPECT_EQ(physics.integer(kNumBodies) - before, c.taken ? 1 : 0) << c.what;
        // The answer is 0, the id of the first body, when the object was taken, and -1 when no
        // body belongs to that number.
        EXPECT_EQ(physics.integer(kBodyOfObject, {I(c.number)}), c.taken ? 0 : -1) << c.what;
        // The world is emptied a second time so that an entry left by action 1 cannot pass for the
        // work of the attachment.
        physics.action(3);
        physics.action(11, {F(50.0f), F(50.0f), F(0.0f)});
        // The body is given as -1, which reaches the one just made. It is the only one made in
        // this world, so an accepted attachment answers 0 again.
        physics.action(189, {c.value, I(-1), F(0.0f), F(0.0f), F(0.0f), I(0), I(0), I(0)}); // attach
        EXPECT_EQ(physics.integer(kBodyOfObject, {I(c.number)}), c.taken ? 0 : -1) << c.what;
    }
}

// Every action and condition, handed objects that are none where they ask for one: nothing reads
// through them (an unmapped address faults, a freed record trips the address sanitizer).
TEST_F(KinetraInputs, EveryRoutineRefusesAnObjectValueThatIsNone) {
    PhysicsObject physics(plugin, host);
    HostObject& sprite = host.addObject(3, 50, 50);
    auto gone = std::make_unique<HostObject>(int16_t(5), host.frame(), ObjectFlags::kSprite, 60, 60);
    const intptr_t freed = O(gone->object());
    gone.reset();
    // The world is filled again for every bad value, since the sweep over all actions may have
    // removed or changed what the round before it worked on.
    const auto populate = [&] {
        PopulateWorld(physics, sprite);
        physics.action(12);
        physics.action(37);
        physics.action(162);
    };
    ObjectParameter expression{};
    expression.head.size = 64; // a parameter of another type, large enough to be read as an object's
    expression.head.type = ParameterType::kExpression;
    const std::string reports = ReportsDuring([&] {
        // Each of the three values goes through 356 actions and 288 condition calls: 72
        // conditions, two cursors, two first values.
        for (intptr_t bad : {I(77), kUnmapped, freed}) {
            populate();
            // The routines ask for different numbers and kinds of parameters, so the answers go by
            // wanted type instead of by a queue. The bad value goes only where a value is taken as
            // evaluated. The rest is plausible, a triangle for strings and 10 for floats, so that
            // a routine is not stopped early by another parameter. Zero serves as an id, such as
            // that of the first body.
            host.parameterSource = [bad](intptr_t wanted) -> intptr_t {
                switch (wanted) {
                    case WantedType::kAsEvaluated: return bad;
                    case WantedType::kString: return T("0,0,20,0,20,20");
                    case WantedType::kFloat: return F(10.0f);
                    default: return I(0);
                }
            };
            // Action 3 is left out because it starts a fresh world, which would leave the codes
            // after it with no body, shape or joint to work on.
            for (int code = 0; code < 357; ++code)
                if (code != 3) plugin.info.actions[code](physics.object(), 0, 0);
            // Conditions get their object's record as the first value, on which the cursor
            // stands: a value that is not it, or a record of another type, is refused unread.
            for (EventParameter* cursor : {static_cast<EventParameter*>(nullptr), &expression.head}) {
                // With the null cursor there is no record to compare the first value with; with
                // the other one there is a record, but its type is not that of an object.
                physics.object()->currentParameter = cursor;
                for (int code = 0; code < 72; ++code) {
                    // The first value differs from the cursor here, so it must be refused without
                    // being read.
                    plugin.info.conditions[code](physics.object(), bad, 0);
                    // The first value is the cursor itself here, so the comparison passes and only
                    // the type of the record can lead to the refusal. In the round with the null
                    // cursor this call passes 0.
                    plugin.info.conditions[code](physics.object(), reinterpret_cast<intptr_t>(cursor), 0);
                }
            }
            // Both settings are undone before the next round: populate feeds its actions through
            // the queue, which the host ignores for as long as parameterSource is set.
            physics.object()->currentParameter = nullptr;
            host.parameterSource = nullptr;
            // One step over whatever the sweep left behind, still inside the capture, so that a
            // bad value stored earlier and first used by the step would also show.
            physics.handle();
        }
    });
    EXPECT_EQ(reports, "");
}

// The overlay of debug drawing is written into: only an object of a kind that keeps a surface is
// one. Drawing writes through what such a kind answers, never through another object's data.
TEST_F(KinetraInputs, DebugDrawTakesOnlyAnObjectWhoseKindKeepsASurface) {
    // Without gravity the body stays at (100,100), in the middle of the 200 by 200 surface.
    EditData edit;
    edit.gravityY = 0.0f;
    PhysicsObject physics(plugin, host, edit);
    physics.action(11, {F(100.0f), F(100.0f), F(0.0f)});
    physics.action(29, {I(-1), F(40.0f), F(40.0f), F(0.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(267, {I(1)});
    // Objects whose own data starts with a value that is no surface.
    HostObject& active = host.addObject(4, 0, 0, ObjectFlags::kSprite);
    // Kinds below 32 are built in and have no run record in the frame, so there is no surface
    // routine to ask for them.
    active.object()->kind = 2;
    HostObject& plugin34 = host.addObject(6, 0, 0, 0);
    plugin34.object()->kind = 34;
    // Kind 34 goes to slot 2 of the run records, which makes the array three long. Kind 33 later
    // takes slot 1 of the same array.
    host.addPluginKind(34, nullptr); // its plug-in answers no surface
    // The surface is static so that the lambda registered for kind 33 can use it without a
    // capture; only a lambda without captures converts to the plain routine pointer that the run
    // record holds.
    static ZsSurface surface;
    ZsSurfaceInit(&surface);
    ZsSurfaceCreate(&surface, 200, 200, nullptr);
    HostObject& overlay = host.addObject(7, 0, 0, 0);
    overlay.object()->kind = 33;
    host.addPluginKind(33, [](ObjectHeader*) { return &surface; });
    // The overlay's data gets the unmapped address too. Drawing into it can therefore succeed only
    // through the surface routine of its kind, not by taking the start of the object's data for a
    // surface.
    for (HostObject* o : {&active, &plugin34, &overlay})
        *static_cast<intptr_t*>(ObjectKindData(o->object())) = kUnmapped;
    // The value packs the creation id into the upper 16 bits and the object number into the lower
    // 16. The overlay, number 7 with creation id 1, becomes 0x00010007; under creation id 2 it
    // would be 0x00020007.
    const auto fixed = [](HostObject& o, uint16_t creationId) {
        return I(int32_t(uint32_t(creationId) << 16 | uint16_t(o.object()->number)));
    };
    struct Case {
        const char* what;
        intptr_t value;
        bool draws;
    };
    // Number 20 lies inside the table of 32 entries, but its slot is empty. The overlay has to
    // remain the last case, because the part after the loop needs drawing to be on for number 7
    // with creation id 1.
    const Case cases[] = {
        {"a built-in object", fixed(active, 1), false},
        {"a plug-in object whose kind keeps no surface", fixed(plugin34, 1), false},
        {"the overlay under another creation id", fixed(overlay, 2), false},
        {"a number no object has", I(20), false},
        {"the overlay", fixed(overlay, 1), true},
    };
    ZsSurfaceFill(&surface, 0x00102030);
    // The background is read back from the surface instead of being compared with the fill value,
    // so the test does not depend on what the surface keeps in the top byte. The comparisons in
    // the loop mask that byte out as well.
    const uint32_t background = surface.Row(0)[0];
    for (const Case& c : cases) {
        physics.action(192);
        ZsSurfaceFill(&surface, 0x00102030);
        host.redraws = 0;
        physics.action(191, {c.value});
        physics.handle();
        // Drawing asks for exactly one redraw, and a refused value asks for none.
        EXPECT_EQ(host.redraws, c.draws ? 1 : 0) << c.what;
        // The corner pixel lies well away from the 40-pixel box, which spans 80 to 120. Its turn
        // to black shows that the overlay was cleared for drawing, so the check does not hang on
        // where the outline falls.
        EXPECT_EQ(surface.Row(0)[0] & 0x00FFFFFF, c.draws ? 0u : background & 0x00FFFFFF) << c.what;
    }
    // The overlay's number taken by another object while drawing is on: that one is not drawn in.
    host.removeObject(7);
    // The successor matches in number and in kind, and its kind answers the same surface. Only the
    // creation id tells the two apart, so it must be checked again at each drawing and not just
    // when the overlay is set.
    HostObject& successor = host.addObject(7, 0, 0, 0);
    successor.object()->kind = 33;
    successor.object()->creationId = 2;
    ZsSurfaceFill(&surface, 0x00102030);
    physics.handle();
    EXPECT_EQ(surface.Row(0)[0], background);
    ZsSurfaceFree(&surface);
}

// Numbers that are not numbers, sizes that are none, boxes upside down, for every family of
// actions. Each is refused where the plug-in reads it: the world is as it was and the engine
// reports nothing, also over the steps that follow.
TEST_F(KinetraInputs, EveryFamilyRefusesNumbersTheEngineCannotHold) {
    // A case without an expression keeps -1 and is judged by two things alone: no report is shown,
    // and body 0 stays at a finite place.
    struct Case {
        const char* what;
        int code;
        std::vector<intptr_t> parameters;
        // What must stay as it was (an expression with its arguments), if anything.
        int expression = -1;
        std::vector<intptr_t> arguments = {};
    };
    // The bits of the floats are handed over as parameter values, the way F does for ordinary
    // numbers.
    const intptr_t nan = F(kNaN), inf = F(kInf);
    // Lengths are in pixels, 20 to the metre: the offset of 3000 puts a box 150 m from its body,
    // and the box of 1 pixel is 0.05 m wide. In the polygon that is not convex, the vertex (20,4)
    // dents the outline inward. The ray of 1e-30 is finite and not zero, so a check for those two
    // alone would let it pass.
    const Case cases[] = {
        // World.
        {.what = "gravity not a number", .code = 4, .parameters = {nan, F(10.0f)}, .expression = kGravityX},
        {.what = "time step infinite", .code = 5, .parameters = {inf}, .expression = kTimeStep},
        {.what = "boundary upside down",
         .code = 318,
         .parameters = {F(100.0f), F(100.0f), F(0.0f), F(0.0f)},
         .expression = kBoundaryMinX},
        {.what = "boundary not a number",
         .code = 318,
         .parameters = {nan, F(0.0f), F(100.0f), F(100.0f)},
         .expression = kBoundaryMinX},
        // Bodies.
        {.what = "body at a point not a number",
         .code = 11,
         .parameters = {nan, F(0.0f), F(0.0f)},
         .expression = kNumBodies},
        {.what = "body at an infinite angle",
         .code = 11,
         .parameters = {F(0.0f), F(0.0f), inf},
         .expression = kNumBodies},
        {.what = "body from the definition at an infinite point",
         .code = 23,
         .parameters = {inf, F(0.0f), F(0.0f)},
         .expression = kNumBodies},
        {.what = "body placed at a point not a number",
         .code = 84,
         .parameters = {I(0), nan, F(0.0f), F(0.0f)},
         .expression = kBodyX,
         .arguments = {I(0)}},
        {.what = "body placed at an infinite x",
         .code = 85,
         .parameters = {I(0), inf},
         .expression = kBodyX,
         .arguments = {I(0)}},
        {.what = "velocity infinite",
         .code = 90,
         .parameters = {I(0), inf},
         .expression = kBodyVelocityX,
         .arguments = {I(0)}},
        {.what = "force not a number",
         .code = 99,
         .parameters = {I(0), nan, F(0.0f), F(0.0f), F(0.0f), I(0)},
         .expression = kBodyX,
         .arguments = {I(0)}},
        {.what = "negative mass",
         .code = 113,
         .parameters = {I(0), F(-5.0f)},
         .expression = kBodyMass,
         .arguments = {I(0)}},
        {.what = "mass not a number",
         .code = 112,
         .parameters = {I(0), nan, F(1.0f), F(0.0f), F(0.0f)},
         .expression = kBodyMass,
         .arguments = {I(0)}},
        {.what = "negative density",
         .code = 303,
         .parameters = {I(0), I(-1), F(-1.0f)},
         .expression = kBodyMass,
         .arguments = {I(0)}},
        {.what = "damping not a number", .code = 331, .parameters = {I(0), nan}},
        {.what = "definition mass not a number, then a body of it",
         .code = 16,
         .parameters = {nan, F(1.0f), F(0.0f), F(0.0f)}},
        // Shapes.
        {.what = "box of no width",
         .code = 29,
         .parameters = {I(0), F(0.0f), F(20.0f), F(0), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "box of negative width",
         .code = 29,
         .parameters = {I(0), F(-20.0f), F(20.0f), F(0), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "box not a number",
         .code = 29,
         .parameters = {I(0), nan, F(20.0f), F(0), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "box of negative density",
         .code = 29,
         .parameters = {I(0), F(20.0f), F(20.0f), F(0), F(0), F(0), F(-1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "box far outside the world",
         .code = 29,
         .parameters = {I(0), F(20.0f), F(20.0f), F(3000.0f), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "box smaller than the engine's slop",
         .code = 29,
         .parameters = {I(0), F(1.0f), F(1.0f), F(0), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "polygon not convex",
         .code = 31,
         .parameters = {I(0), T("0,0,40,0,20,4,40,40,0,40"), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "circle of no diameter",
         .code = 30,
         .parameters = {I(0), F(0.0f), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "circle of negative diameter",
         .code = 30,
         .parameters = {I(0), F(-8.0f), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "circle offset infinite",
         .code = 30,
         .parameters = {I(0), F(8.0f), inf, F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "polygon on one line",
         .code = 31,
         .parameters = {I(0), T("0,0,10,0,20,0"), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "polygon with a vertex twice",
         .code = 31,
         .parameters = {I(0), T("0,0,0,0,10,10,0,10"), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "polygon turning the other way",
         .code = 31,
         .parameters = {I(0), T("0,0,0,10,10,10,10,0"), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "polygon vertex not a number",
         .code = 31,
         .parameters = {I(0), T("0,0,nan,0,10,10"), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "polygon vertex infinite",
         .code = 31,
         .parameters = {I(0), T("0,0,inf,0,10,10"), F(0), F(0), F(1), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "edge chain vertex not a number",
         .code = 32,
         .parameters = {I(0), T("0,0,nan,0,10,10"), I(0), F(0), F(0), F(0), F(0)},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "shape string of negative radius",
         .code = 329,
         .parameters = {I(0), T("c:{r=-5}")},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "shape string of density not a number",
         .code = 329,
         .parameters = {I(0), T("c:{r=5 d=nan}")},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "shape string polygon on one line",
         .code = 329,
         .parameters = {I(0), T("p:{v=(0,0,1,0,2,0)}")},
         .expression = kBodyShapes,
         .arguments = {I(0)}},
        {.what = "definition box of no size, then added",
         .code = 54,
         .parameters = {F(0.0f), F(0.0f), F(0), F(0), F(0)}},
        {.what = "definition density not a number, then added", .code = 43, .parameters = {nan}},
        // Joints.
        {.what = "revolute anchor not a number",
         .code = 151,
         .parameters = {I(0), I(1), nan, F(0.0f), I(0), I(0)},
         .expression = kNumJoints},
        {.what = "pulley ratio 0",
         .code = 155,
         .parameters = {I(0), I(1), F(0), F(0), I(0), F(0), F(0), I(0), F(0), F(-50), F(0), F(-50), F(0.0f),
                        I(0)},
         .expression = kNumJoints},
        {.what = "mouse joint force not a number",
         .code = 143,
         .parameters = {I(0), F(100.0f), F(100.0f), nan},
         .expression = kNumJoints},
        {.what = "limits upside down on a joint", .code = 232, .parameters = {I(0), F(30.0f), F(-30.0f)}},
        {.what = "definition limits upside down, then a joint of it",
         .code = 183,
         .parameters = {F(30.0f), F(-30.0f)}},
        {.what = "motor speed not a number", .code = 230, .parameters = {I(0), nan, F(10.0f)}},
        // Controllers.
        {.what = "buoyancy density not a number",
         .code = 305,
         .parameters = {F(0), F(0), nan, F(0), F(0), F(0), F(0)}},
        {.what = "force controller infinite", .code = 314, .parameters = {inf, F(0.0f)}},
        {.what = "gravity controller not a number", .code = 317, .parameters = {nan, I(0), F(1.0f)}},
        // Queries.
        {.what = "ray not a number", .code = 242, .parameters = {F(0.0f), F(0.0f), nan, F(10.0f)}},
        {.what = "multi ray infinite", .code = 243, .parameters = {inf, F(0.0f), F(10.0f), F(10.0f), I(4)}},
        {.what = "ray too short for the grid",
         .code = 243,
         .parameters = {F(0.0f), F(0.0f), F(1e-30f), F(0.0f), I(4)}},
        {.what = "point test not a number", .code = 300, .parameters = {nan, F(0.0f)}},
        {.what = "zone upside down", .code = 301, .parameters = {F(200.0f), F(200.0f), F(0.0f), F(0.0f)}},
        {.what = "zone not a number", .code = 301, .parameters = {F(0.0f), nan, F(100.0f), F(100.0f)}},
        // Attachments.
        {.what = "attachment offset not a number",
         .code = 189,
         .parameters = {kUnmapped, I(0), nan, F(0), F(0), I(1), I(0), I(0)}},
    };
    // The result is body 0 at x 100 and body 1 at x 200, each with one box, and joint 0 between
    // them. The ids 0 and 1 in the table above refer to these.
    const auto build = [](PhysicsObject& physics) {
        physics.action(11, {F(100.0f), F(100.0f), F(0.0f)});
        physics.action(29, {I(-1), F(20.0f), F(20.0f), F(0), F(0), F(0), F(1.0f), F(0.2f), F(0)});
        physics.action(11, {F(200.0f), F(100.0f), F(0.0f)});
        physics.action(29, {I(-1), F(20.0f), F(20.0f), F(0), F(0), F(0), F(1.0f), F(0.2f), F(0)});
        physics.action(151, {I(0), I(1), F(150.0f), F(100.0f), I(0), I(0)});
        physics.action(12);
        physics.action(37);
        physics.action(54, {F(10.0f), F(10.0f), F(0), F(0), F(0)});
        physics.action(162);
    };
    EditData still; // nothing moves but what an action moves
    still.gravityY = 0.0f;
    for (const Case& c : cases) {
        // Every case gets a physics object of its own, so whatever one case leaves behind cannot
        // reach the next.
        PhysicsObject physics(plugin, host, still);
        HostObject& sprite = host.addObject(1, 100, 100);
        build(physics);
        std::vector<intptr_t> parameters = c.parameters;
        // The table is built before any sprite exists, so the address is filled in here. The
        // attachment case then carries a live object, and its offset is the only thing left to
        // refuse.
        for (intptr_t& p : parameters)
            if (p == kUnmapped) p = O(sprite.object());
        // Counts come as integers and positions as float bits; real turns both into a float, so
        // one comparison serves all cases. Only the first argument is passed on, so a case whose
        // expression needs two would have to extend this lambda.
        const auto read = [&] {
            if (c.expression < 0) return 0.0f;
            return c.arguments.empty() ? physics.real(c.expression)
                                       : physics.real(c.expression, {c.arguments[0]});
        };
        const float before = read();
        // The action, the uses of the definitions and three steps share one capture. A bad value
        // that is stored quietly and first reaches the engine when a body, shape or joint is built
        // from it is reported here too.
        const std::string reports = ReportsDuring([&] {
            host.actionParameters.assign(parameters.begin(), parameters.end());
            plugin.info.actions[c.code](physics.object(), 0, 0);
            // What a refused definition would have made.
            physics.action(23, {F(300.0f), F(100.0f), F(0.0f)});
            // Adds the defined shape to body 0; the next action builds the defined joint between
            // bodies 0 and 1.
            physics.action(50, {I(0)});
            physics.action(174, {I(0), I(1)});
            for (int i = 0; i < 3; ++i) physics.handle();
        });
        EXPECT_EQ(reports, "") << c.what;
        if (c.expression >= 0) {
            const float after = read();
            // The three actions on definitions may each add one body, shape or joint, so those
            // counts may rise by one. Body 0 starts with one shape: 2 is accepted, 3 would mean
            // that the refused shape was added as well. Any other reading must be exactly equal,
            // and a NaN fails because it equals nothing.
            EXPECT_TRUE(after == before || (c.expression == kNumBodies && after == before + 1) ||
                        (c.expression == kBodyShapes && after == before + 1) ||
                        (c.expression == kNumJoints && after == before + 1))
                << c.what << ": " << before << " then " << after;
        }
        // Asked of all cases, also those without an expression: a NaN that slipped into a force, a
        // motor or a controller would show in the position after the steps.
        EXPECT_TRUE(std::isfinite(physics.real(kBodyX, {I(0)})) &&
                    std::isfinite(physics.real(kBodyY, {I(0)})))
            << c.what;
    }
}

// Stored iteration counts and settings actions keep their counts within what a step can do.
TEST_F(KinetraInputs, IterationCountsHaveACeiling) {
    EditData edit;
    // The largest count that the field can hold comes in through stored data here, and the action
    // below brings in another. Both ways must end at the same ceiling of 256.
    edit.positionIterations = std::numeric_limits<int32_t>::max();
    PhysicsObject physics(plugin, host, edit);
    EXPECT_EQ(physics.integer(kPositionIterations), 256);
    physics.action(6, {I(1000000)});
    EXPECT_EQ(physics.integer(kPositionIterations), 256);
    // A count below the ceiling is taken unchanged, which shows that the setting is limited and
    // not fixed.
    physics.action(6, {I(12)});
    EXPECT_EQ(physics.integer(kPositionIterations), 12);
}

// Stored data whose world could not be built is refused with the object.
TEST_F(KinetraInputs, StoredGravityAndBoundaryMustMakeAWorld) {
    struct Case {
        const char* what;
        std::function<void(EditData&)> change;
    };
    // Each change touches one field and leaves the others at their defaults. The upside-down
    // boundary therefore works only while the default right edge lies below 5000.
    const Case cases[] = {
        {"gravity not a number", [](EditData& e) { e.gravityX = kNaN; }},
        {"boundary upside down", [](EditData& e) { e.boundaryMinX = 5000.0f; }},
        {"boundary infinite", [](EditData& e) { e.boundaryMaxY = kInf; }},
    };
    for (const Case& c : cases) {
        EditData edit;
        c.change(edit);
        std::string reports = ReportsDuring([&] {
            // The object is created and destroyed inside the capture, so tearing down an object
            // whose creation was refused must be silent as well.
            PhysicsObject physics(plugin, host, edit);
            // A result other than 0 from CreateRunObject is the refusal.
            EXPECT_NE(physics.created(), 0) << c.what;
        });
        EXPECT_EQ(reports, "") << c.what;
    }
}

} // namespace

namespace {

using namespace kntest;

// A collision event's actions run inside the step, while the engine walks the world. What the
// step walks (bodies, shapes, a body's place and mass) the engine keeps, after its lock report;
// joints and refilters only report and go ahead, and controllers are no concern of the lock.
// Outside the step the same action acts without a report.
TEST_F(KinetraInputs, StructureChangesInsideTheStepFollowTheWorldsLock) {
    // The first two are expression codes, the third is a condition code; they index different
    // tables of the plug-in.
    constexpr int kLastBody = 0, kLastController = 127, kControllerValid = 56;
    // Only the beginning of a report is given, up to the class whose check failed. It tells which
    // lock refused: the world's for making or removing bodies and for refiltering, the body's for
    // its shapes, place and mass.
    const std::string kWorldLock = "m_lock == false  File Source\\Dynamics\\knWorld";
    const std::string kBodyLock = "m_world->m_lock == false  File Source\\Dynamics\\knBody";
    struct Case {
        const char* what;
        // The id of the box is passed in because it is known only after the world of each run has
        // been built.
        std::function<void(PhysicsObject&, int32_t box)> act;
        std::function<bool(PhysicsObject&, int32_t box)>
            acted;        // read after the step; none for what leaves no trace
        std::string lock; // the report inside the step, none when the lock is not consulted
        bool actsInside;  // whether it acts inside the step all the same
    };
    // Used twice: the setup makes controller 0 with it, and the case that creates a controller
    // then expects id 1.
    const auto buoyancy = [](PhysicsObject& p) {
        p.action(305, {F(0.0f), F(0.0f), F(1.0f), F(0.0f), F(0.0f), F(1.0f), F(1.0f)});
    };
    const Case cases[] = {
        {"create a body",
         [](PhysicsObject& p, int32_t) {
             p.action(11, {F(50.0f), F(50.0f), F(0.0f)});
         },
         [](PhysicsObject& p, int32_t) { return p.integer(kLastBody) >= 0; }, kWorldLock, false},
        {"remove a body", [](PhysicsObject& p, int32_t box) { p.action(24, {I(box)}); },
         [](PhysicsObject& p, int32_t box) { return p.condition(54, {}, I(box)) == 0; }, kWorldLock, false},
        {"add a shape",
         [](PhysicsObject& p, int32_t box) {
             // The new shape sits 30 pixels to the side of the body's centre. Together with the
             // first box it brings the count to 2, which is what the check looks for.
             p.action(29, {I(box), F(5.0f), F(5.0f), F(30.0f), F(0.0f), F(0.0f), F(1.0f), F(0.5f), F(0.0f)});
         },
         [](PhysicsObject& p, int32_t box) { return p.integer(kBodyShapes, {I(box)}) == 2; }, kBodyLock,
         false},
        {"remove the shapes",
         [](PhysicsObject& p, int32_t box) {
             p.action(53, {I(box), I(-1)});
         },
         [](PhysicsObject& p, int32_t box) { return p.integer(kBodyShapes, {I(box)}) == 0; }, kBodyLock,
         false},
        {"place a body",
         [](PhysicsObject& p, int32_t box) {
             // The box starts at x 320 and is sent to 10. The check asks for less than 100, which
             // tells the two apart without needing an exact position.
             p.action(84, {I(box), F(10.0f), F(10.0f), F(0.0f)});
         },
         [](PhysicsObject& p, int32_t box) { return p.real(kBodyX, {I(box)}) < 100.0f; }, kBodyLock, false},
        {"set a mass",
         [](PhysicsObject& p, int32_t box) {
             // The 20-pixel box is 1 m square with density 1, so its mass is 1 before, and a
             // reading of 7 can only come from this action.
             p.action(113, {I(box), F(7.0f)});
         },
         [](PhysicsObject& p, int32_t box) { return p.real(kBodyMass, {I(box)}) == 7.0f; }, kBodyLock, false},
        {"mass from shapes", [](PhysicsObject& p, int32_t box) { p.action(117, {I(box)}); }, nullptr,
         kBodyLock, false},
        {"refilter the world", [](PhysicsObject& p, int32_t) { p.action(10); }, nullptr, kWorldLock, true},
        {"refilter a body's shapes",
         [](PhysicsObject& p, int32_t box) {
             p.action(141, {I(box), I(-1)});
         },
         nullptr, kWorldLock, true},
        {"create a controller", [&](PhysicsObject& p, int32_t) { buoyancy(p); },
         [](PhysicsObject& p, int32_t) { return p.integer(kLastController) == 1; }, "", true},
        {"destroy a controller", [](PhysicsObject& p, int32_t) { p.action(311, {I(0)}); },
         [](PhysicsObject& p, int32_t) { return p.condition(kControllerValid, {}, I(0)) == 0; }, "", true},
    };
    for (const Case& c : cases) {
        // Each case runs once from a collision inside the step and once on a world that has not
        // been stepped. The second run proves that the action works at all, so that a refusal
        // inside the step means something.
        for (const bool inside : {true, false}) {
            PhysicsObject physics(plugin, host);
            physics.action(11, {F(320.0f), F(300.0f), F(0.0f)});
            const int32_t floor = physics.integer(kLastBody);
            // The density of 0 makes the floor a body that does not fall. Its top lies at y 290
            // and the underside of the box starts at 260, so the box drops 30 pixels before they
            // touch.
            physics.action(
                29, {I(floor), F(600.0f), F(20.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f), F(0.5f), F(0.0f)});
            physics.action(125, {I(floor), I(-1), I(1)});
            physics.action(11, {F(320.0f), F(250.0f), F(0.0f)});
            const int32_t box = physics.integer(kLastBody);
            physics.action(
                29, {I(box), F(20.0f), F(20.0f), F(0.0f), F(0.0f), F(0.0f), F(1.0f), F(0.5f), F(0.0f)});
            physics.action(125, {I(box), I(-1), I(2)});
            // The shapes were numbered 1 and 2 by action 125. Naming that pair here is what lets
            // their contact raise condition 18.
            physics.action(186, {I(1), I(2)});
            buoyancy(physics);
            // The cases on controllers count on id 0 being taken by this one: one destroys it, the
            // other expects the next id.
            ASSERT_EQ(physics.integer(kLastController), 0);
            bool done = false;
            const std::string reports = ReportsDuring([&] {
                // The trigger service calls this hook directly while handle is still running, so
                // the act really happens inside the step. The done flag holds it to the first
                // contact, since later contacts would repeat the act.
                host.onRaise = [&](int32_t condition) {
                    if (condition != 18 || done || !inside) return;
                    done = true;
                    c.act(physics, box);
                };
                // At most 120 frames are run, and the loop ends with the frame in which the act
                // took place, so the checks below see the world just after that step.
                for (int i = 0; i < 120 && !done && inside; ++i) physics.handle();
                // The hook refers to locals of this iteration, so it must be gone before they are.
                host.onRaise = nullptr;
                if (!inside) c.act(physics, box);
            });
            if (inside && !c.lock.empty()) {
                EXPECT_NE(reports, "") << c.what;
                const std::string expected = "Kinetra Assertion Failure: Assertion Failed at: " + c.lock;
                // Several reports are allowed, but each line must begin with the expected text.
                // ReportsDuring ends every line with a newline, so find always succeeds and the
                // position finally reaches the size of the text. A last line without one would
                // send the loop back to 0.
                for (size_t at = 0; at < reports.size(); at = reports.find('\n', at) + 1)
                    EXPECT_EQ(reports.compare(at, expected.size(), expected), 0) << c.what << ": " << reports;
            } else {
                EXPECT_EQ(reports, "") << c.what;
            }
            if (inside) {
                // Without a contact the act would not have run, and a case that expects silence
                // would pass without having tested anything.
                ASSERT_TRUE(done) << c.what;
                // Made into a string because comparing two char pointers would compare addresses,
                // not text.
                if (c.what == std::string("create a body")) {
                    // A creation refused by the lock leaves -2 as the last body's id, not the id
                    // of the body made before it.
                    EXPECT_EQ(physics.integer(kLastBody), -2);
                }
                if (c.acted) {
                    EXPECT_EQ(c.acted(physics, box), c.actsInside) << c.what << " inside the step";
                }
            } else if (c.acted) {
                EXPECT_TRUE(c.acted(physics, box)) << c.what << " outside the step";
            }
            // A further step must be silent in both runs, which shows that neither the refusal nor
            // the act left the world in a state that the engine objects to.
            EXPECT_EQ(ReportsDuring([&] { physics.handle(); }), "") << c.what;
        }
    }
}

} // namespace

namespace {

using namespace kntest;

// A 20-pixel box of density 1 at (320,250), alone in the world.
int32_t FallingBox(PhysicsObject& physics) {
    physics.action(11, {F(320.0f), F(250.0f), F(0.0f)});
    // Expression 0 names the body made last, so the id is read before anything else can make
    // another body.
    const int32_t box = physics.integer(0);
    physics.action(29, {I(box), F(20.0f), F(20.0f), F(0.0f), F(0.0f), F(0.0f), F(1.0f), F(0.5f), F(0.0f)});
    return box;
}

// Combinations of joints and mass data that the engine's joint solvers cannot divide by report
// at every step: each is refused where it is built, and the step shows no report.
TEST_F(KinetraInputs, JointsTheSolverCannotMoveAreRefusedWhereTheyAreBuilt) {
    // These two are expression codes; the ones on the next lines are action codes.
    constexpr int kLastJoint = 2, kBodyInertia = 51;
    constexpr int kSetMass = 113, kSetInertia = 114, kRevoluteToGround = 253, kPrismaticToGround = 254,
                  kRevoluteMotor = 230, kRevoluteLimits = 232;
    struct Case {
        const char* what;
        std::function<void(PhysicsObject&, int32_t box)> build;
        int32_t joints;      // made
        // A negative inertia stands for the value read before the build, that is, for an inertia
        // that must not have changed.
        float inertia, mass; // of the box after the build
    };
    // Slider and missing inertia are tried in both orders, and whichever comes second is refused:
    // the joint in the first case, the change of inertia in the third. The second case shows that
    // a slider on a body that turns is made.
    const Case cases[] = {
        {.what = "a slider whose body does not turn",
         .build =
             [](PhysicsObject& p, int32_t box) {
                 p.action(kSetInertia, {I(box), F(0.0f)});
                 p.action(kPrismaticToGround, {I(box), F(0.0f), F(0.0f), I(1), F(0.0f)});
             },
         .joints = 0,
         .inertia = 0.0f,
         .mass = 1.0f},
        {.what = "a slider whose body turns",
         .build =
             [](PhysicsObject& p, int32_t box) {
                 p.action(kPrismaticToGround, {I(box), F(0.0f), F(0.0f), I(1), F(0.0f)});
             },
         .joints = 1,
         .inertia = -1.0f,
         .mass = 1.0f},
        {.what = "the inertia of a slider's body taken",
         .build =
             [](PhysicsObject& p, int32_t box) {
                 p.action(kPrismaticToGround, {I(box), F(0.0f), F(0.0f), I(1), F(0.0f)});
                 p.action(kSetInertia, {I(box), F(0.0f)});
             },
         .joints = 1,
         .inertia = -1.0f,
         .mass = 1.0f},
        {.what = "a hinge's motor on a body that does not turn",
         .build =
             [](PhysicsObject& p, int32_t box) {
                 p.action(kRevoluteToGround, {I(box), F(0.0f), F(0.0f), I(1)});
                 p.action(kSetInertia, {I(box), F(0.0f)}); // a free hinge needs no turning
                 // The hinge itself stays, so the joint count remains 1. The motor and the limits
                 // need a body that can turn, and their refusal shows in the ten steps that follow
                 // without a report.
                 p.action(kRevoluteMotor, {I(p.integer(kLastJoint)), F(1.0f), F(10.0f)});
                 p.action(kRevoluteLimits, {I(p.integer(kLastJoint)), F(-10.0f), F(10.0f)});
             },
         .joints = 1,
         .inertia = 0.0f,
         .mass = 1.0f},
        {.what = "a gear of a distance joint",
         .build =
             [](PhysicsObject& p, int32_t box) {
                 p.action(255, {I(box), F(0.0f), F(0.0f), I(1), F(0.0f), F(-50.0f), I(0)});
                 // The gear needs a second body with a joint of its own. The distance joint is
                 // joint 0 and this body's hinge is joint 1, so an accepted gear would bring the
                 // count to 3 instead of 2.
                 const int32_t other = FallingBox(p);
                 p.action(kRevoluteToGround, {I(other), F(0.0f), F(0.0f), I(1)});
                 p.action(161, {I(box), I(0), I(other), I(1), F(1.0f)}); // joint ids
             },
         .joints = 2,
         .inertia = -1.0f,
         .mass = 1.0f},
        {.what = "a body without mass that turns",
         .build =
             [](PhysicsObject& p, int32_t box) {
                 // Refused because the inertia would remain while the mass is gone; both must read
                 // as they did before.
                 p.action(kSetMass, {I(box), F(0.0f)});
             },
         .joints = 0,
         .inertia = -1.0f,
         .mass = 1.0f},
    };
    for (const Case& c : cases) {
        PhysicsObject physics(plugin, host);
        const int32_t box = FallingBox(physics);
        // The mass is set before the inertia is read, so that any effect it has on the inertia is
        // already part of the value compared later.
        physics.action(kSetMass, {I(box), F(1.0f)});
        const float inertia = physics.real(kBodyInertia, {I(box)});
        // With an inertia of 0 to begin with, the cases in which it is kept could not be told from
        // those in which it is taken away.
        ASSERT_GT(inertia, 0.0f);
        const std::string reports = ReportsDuring([&] {
            // The build runs inside the capture: the refusal itself must be silent, not just the
            // steps after it.
            c.build(physics, box);
            for (int i = 0; i < 10; ++i) physics.handle();
        });
        EXPECT_EQ(reports, "") << c.what;
        EXPECT_EQ(physics.integer(kNumJoints), c.joints) << c.what;
        EXPECT_FLOAT_EQ(physics.real(kBodyInertia, {I(box)}), c.inertia < 0.0f ? inertia : c.inertia)
            << c.what;
        EXPECT_FLOAT_EQ(physics.real(kBodyMass, {I(box)}), c.mass) << c.what;
    }
}

// A huge finite number is taken as it is, and the engine does with it what it does with any
// value: the island holds a body's speeds at the settings' limits (200 m/s along the velocity's
// own direction, 250 rad/s), a body placed outside the world box is frozen there, a mass is the
// mass. Nothing is reported.
TEST_F(KinetraInputs, HugeFiniteNumbersAreTakenAsTheyAre) {
    // The codes belong to three tables: the first five are actions, kVelocityY and
    // kAngularVelocity are expressions, and kFrozen is a condition.
    constexpr int kSetVelocity = 88, kPlace = 84, kImpulse = 100, kForce = 99, kSetMass = 113, kVelocityY = 1,
                  kAngularVelocity = 26, kFrozen = 10;
    // The velocities tested have parts of equal size, so a speed held at 200 leaves 200 / sqrt(2),
    // about 141.42, on each axis. The square of 1e30 is beyond the range of a float, so a length
    // computed the plain way would be infinite and the direction lost.
    const float kHeld = 200.0f / std::sqrt(2.0f);
    struct Case {
        const char* what;
        int code;
        // The arrays behind these lists live as long as the cases array, because it is initialised
        // as an aggregate. A Case copied to somewhere that outlives it would be left with a
        // dangling list.
        std::initializer_list<float> values; // after the body id
        float vx, vy, w;                     // after one step (NaN: not asked)
        bool frozen;
        float mass;
    };
    const float any = std::nanf("");
    // The signs of the spin follow from the lever arm. The impulse acts at the origin, (-320,-250)
    // from the box, so the turn is -320 * 1e30 + 250 * 1e30, which is negative: -250. The force
    // acts far out at (1e30,1e30), and 1e30 * 1e30 + 1e30 * 1e30 is positive, though beyond a
    // float's range: 250.
    const Case cases[] = {
        {"a velocity", kSetVelocity, {1e30f, -1e30f}, kHeld, -kHeld, 0.0f, false, 1.0f},
        {"an impulse at the world's origin",
         kImpulse,
         {1e30f, 1e30f, 0.0f, 0.0f},
         kHeld,
         kHeld,
         -250.0f,
         false,
         1.0f},
        {"a force far away", kForce, {-1e30f, 1e30f, 1e30f, 1e30f}, -kHeld, kHeld, 250.0f, false, 1.0f},
        {"a place", kPlace, {1e30f, 1e30f, 1e30f}, any, any, any, true, 1.0f},
        {"a mass", kSetMass, {5.0e6f}, any, any, any, false, 5.0e6f},
    };
    for (const Case& c : cases) {
        PhysicsObject physics(plugin, host);
        const int32_t box = FallingBox(physics); // 1 m square of 1 kg
        std::vector<intptr_t> args{I(box)};
        for (float v : c.values) args.push_back(F(v));
        // Force and impulse take one more whole number after the point at which they act.
        if (c.code == kForce || c.code == kImpulse) args.push_back(I(0));
        const std::string reports = ReportsDuring([&] {
            physics.actionList(c.code, args);
            // A single step is needed before reading: the force turns into velocity only there,
            // and the limits on speed are applied there too.
            physics.handle();
        });
        EXPECT_EQ(reports, "") << c.what;
        // NaN marks speeds that are not asked for. They have to be skipped, since a comparison
        // with NaN would fail whatever the body did.
        if (!std::isnan(c.vx)) {
            EXPECT_NEAR(physics.real(kBodyVelocityX, {I(box)}), c.vx, 1e-3f) << c.what;
            EXPECT_NEAR(physics.real(kVelocityY, {I(box)}), c.vy, 1e-3f) << c.what;
            EXPECT_FLOAT_EQ(physics.real(kAngularVelocity, {I(box)}), c.w) << c.what;
        }
        EXPECT_EQ(physics.condition(kFrozen, {I(box)}), c.frozen ? 1 : 0) << c.what;
        if (c.frozen) {
            // The place is kept as given and not pulled back to the edge of the world. The
            // comparison allows a few units in the last place, which leaves room for rounding
            // between pixels and metres.
            EXPECT_FLOAT_EQ(physics.real(kBodyX, {I(box)}), 1e30f) << c.what;
        }
        EXPECT_FLOAT_EQ(physics.real(kBodyMass, {I(box)}), c.mass) << c.what;
        // The next step starts from the held speeds, the frozen body or the large mass, and must
        // be as silent as the first.
        EXPECT_EQ(ReportsDuring([&] { physics.handle(); }), "") << c.what;
    }
}

} // namespace

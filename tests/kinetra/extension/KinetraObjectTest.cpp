// The physics plug-in as the player sees it: loaded from the build, bound by export name, its
// objects created from stored data and driven through its routine tables and HandleRunObject.
#include "tests/kinetra/extension/KinetraObjectHost.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

using namespace kntest;

class KinetraObject : public ::testing::Test {
protected:
    Plugin plugin;
    Host host;
    void SetUp() override { ASSERT_TRUE(plugin.module.loaded()) << plugin.module.error(); }
};

TEST_F(KinetraObject, ExportsTheEntryPointsThePlayerBindsAndItsInfos) {
    for (const char* name : kLoadTimeExportNames) {
        if (std::string(name) == "WindowProc" || std::string(name) == "EnumElts") continue;
        EXPECT_NE(plugin.get<void*>(name), nullptr) << name;
    }
    for (const char* name :
         {"Initialize", "Free", "CreateRunObject", "DestroyRunObject", "HandleRunObject", "DisplayRunObject",
          "PauseRunObject", "ContinueRunObject", "GetRunObjectDataSize"})
        EXPECT_NE(plugin.get<void*>(name), nullptr) << name;
    // No surface, saving or background routines: the world is not kept in saved positions.
    for (const char* name : {"GetRunObjectSurface", "SaveRunObject", "LoadRunObject", "SaveBackground"})
        EXPECT_EQ(plugin.get<void*>(name), nullptr) << name;

    auto getInfos = plugin.get<GetInfosRoutine>("GetInfos");
    const std::pair<intptr_t, intptr_t> infos[] = {{0, 0x300}, {2, 0x100}, {6, 2}, {7, 248}, {1, 0},
                                                   {3, 0},     {4, 0},     {5, 0}, {8, 0},   {-1, 0}};
    for (auto [code, answer] : infos) EXPECT_EQ(getInfos(code), answer) << code;

    const ExtensionRunInfo& info = plugin.info;
    EXPECT_EQ(info.conditionCount, 72);
    EXPECT_EQ(info.actionCount, 357);
    EXPECT_EQ(info.expressionCount, 148);
    EXPECT_EQ(info.editDataSize, 180);
    EXPECT_EQ(info.editDataVersion, 1);
    EXPECT_EQ(info.flags, 0x100u);
    EXPECT_EQ(info.hookPriority, 100);
    EXPECT_EQ(info.identifier, FourCharCode("KNTR"));
    // Full-length tables, each ended by null.
    for (int i = 0; i < 72; ++i) EXPECT_NE(info.conditions[i], nullptr) << i;
    for (int i = 0; i < 357; ++i) EXPECT_NE(info.actions[i], nullptr) << i;
    for (int i = 0; i < 148; ++i) EXPECT_NE(info.expressions[i], nullptr) << i;
    EXPECT_EQ(info.conditions[72], nullptr);
    EXPECT_EQ(info.actions[357], nullptr);
    EXPECT_EQ(info.expressions[148], nullptr);

    auto size = plugin.get<GetRunObjectDataSizeRoutine>("GetRunObjectDataSize");
    EXPECT_EQ(size(nullptr, nullptr), size(host.frame(), EditData{}.bytes().view().data()));
    EXPECT_EQ(plugin.get<UpdateEditStructureRoutine>("UpdateEditStructure")(nullptr, nullptr), nullptr);
}

TEST_F(KinetraObject, StoredDataOfTheWrongSizeOrVersionMakesNoObject) {
    EXPECT_EQ(EditData{}.bytes().size(), 180u);
    struct Case {
        const char* what;
        EditData edit;
        bool created;
    };
    auto with = [](auto change) {
        EditData e;
        change(e);
        return e;
    };
    const Case cases[] = {
        {"good", EditData{}, true},
        {"garbage in the unread bytes", with([](EditData& e) { e.padding = 0xA5; }), true},
        {"short", with([](EditData& e) { e.totalSize = 100; }), false},
        {"version 0", with([](EditData& e) { e.version = 0; }), false},
        {"version 2", with([](EditData& e) { e.version = 2; }), false},
        {"negative capacity", with([](EditData& e) { e.maxBodies = -1; }), false},
        {"huge capacity", with([](EditData& e) { e.maxJoints = 0x7FFFFFFF; }), false},
        {"unit scale 0", with([](EditData& e) { e.unitScale = 0.0f; }), false},
        {"unit scale not a number", with([](EditData& e) { e.unitScale = std::nanf(""); }), false},
        {"capacity 0", with([](EditData& e) { e.maxBodies = 0; }), true},
    };
    for (const Case& c : cases) {
        PhysicsObject physics(plugin, host, c.edit);
        EXPECT_EQ(physics.created() == 0, c.created) << c.what;
        // Routines on an object that was not made answer nothing and touch nothing.
        physics.action(0);
        EXPECT_EQ(physics.integer(0), c.created ? -2 : 0) << c.what;
    }
    auto create = plugin.get<CreateRunObjectRoutine>("CreateRunObject");
    zrtest::PlacedObject small(sizeof(ObjectHeader), 0, host.frame());
    EXPECT_NE(create(small.object(), EditData{}.bytes().view().data(), nullptr), 0) << "a record too small";
    EXPECT_NE(create(small.object(), nullptr, nullptr), 0) << "no stored data";
}

TEST_F(KinetraObject, StartsWithNoIdsAndTheStoredWorld) {
    EditData edit;
    edit.boundaryMinX = -100.0f;
    edit.boundaryMaxX = 740.0f;
    edit.ccd = 0;
    PhysicsObject physics(plugin, host, edit);
    ASSERT_EQ(physics.created(), 0);
    for (int code : {0, 2, 27, 28, 120, 127, 141, 142, 143}) EXPECT_EQ(physics.integer(code), -2) << code;
    EXPECT_FLOAT_EQ(physics.real(5), -100.0f); // the world box is kept in metres: -5 at scale 20
    EXPECT_FLOAT_EQ(physics.real(7), 740.0f);
    EXPECT_EQ(physics.integer(22), 0) << "the ground body is not counted";
    EXPECT_EQ(physics.condition(5), 1);
    EXPECT_EQ(physics.condition(6), 0) << "the stored byte is reported, not the world's switch";
    EXPECT_EQ(physics.condition(7), 1);
    EXPECT_FLOAT_EQ(physics.real(10), 20.0f);
    bool isFloat = false;
    physics.expression(10, {}, &isFloat);
    EXPECT_TRUE(isFloat);
    physics.expression(11, {}, &isFloat);
    EXPECT_FALSE(isFloat);
}

TEST_F(KinetraObject, WorldSettingsActionsKeepTheirRanges) {
    PhysicsObject physics(plugin, host);
    struct Case {
        int action;
        intptr_t value;
        int expression;
        float expected;
    };
    const Case cases[] = {{.action = 5, .value = F(-0.5f), .expression = 9, .expected = 0.0f},
                          {.action = 5, .value = F(1.5f), .expression = 9, .expected = 1.5f},
                          {.action = 5, .value = F(std::nanf("")), .expression = 9, .expected = 1.5f},
                          {.action = 5, .value = F(0.25f), .expression = 9, .expected = 0.25f},
                          {.action = 6, .value = I(0), .expression = 11, .expected = 1.0f},
                          {.action = 6, .value = I(-3), .expression = 11, .expected = 1.0f},
                          {.action = 6, .value = I(5), .expression = 11, .expected = 5.0f},
                          {.action = 7, .value = I(0), .expression = 12, .expected = 1.0f},
                          {.action = 7, .value = I(7), .expression = 12, .expected = 7.0f}};
    for (const Case& c : cases) {
        physics.action(c.action, {c.value});
        EXPECT_FLOAT_EQ(physics.real(c.expression), c.expected) << c.action;
    }
    physics.action(4, {F(0.0f), F(5.0f)});
    EXPECT_FLOAT_EQ(physics.real(4), 5.0f);
    physics.action(186, {I(3), I(7)}); // kept across the reset
    physics.action(3);
    EXPECT_FLOAT_EQ(physics.real(4), 10.0f) << "a new world has the stored gravity";
    EXPECT_FLOAT_EQ(physics.real(9), 0.25f) << "the time step set by the action survives the reset";
}

// A stored step is taken as it is, however long: a body falling from rest for one step of two
// seconds is at g dt after it. One that is not a number makes no object.
TEST_F(KinetraObject, AStoredTimeStepIsTakenAsItIs) {
    EditData edit;
    edit.timeStep = 2.0f;
    PhysicsObject physics(plugin, host, edit);
    ASSERT_EQ(physics.created(), 0);
    EXPECT_FLOAT_EQ(physics.real(9), 2.0f);
    physics.action(12);
    physics.action(16, {F(2.0f), F(1.0f), F(0.0f), F(0.0f)});
    physics.action(23, {F(100.0f), F(40.0f), F(0.0f)});
    physics.handle();
    EXPECT_FLOAT_EQ(physics.real(1, {I(-1)}), 10.0f * 2.0f);

    edit.timeStep = std::nanf("");
    EXPECT_NE(PhysicsObject(plugin, host, edit).created(), 0);
}

// Stored iteration counts are taken as they are, only one past the ceiling is held at it. With
// none, the contact of a box with the floor under it is never solved: the box falls through the
// floor along the free-fall trajectory, y_n = y_0 + g dt^2 n (n + 1) / 2.
TEST_F(KinetraObject, StoredIterationCountsAreTakenAsTheyAre) {
    const int32_t counts[][3] = {{0, 0, 0}, {-3, 5, -3}, {5, 7, 5}, {INT32_MAX, 9, 256}};
    for (const auto& c : counts) {
        EditData edit;
        edit.positionIterations = c[0];
        edit.velocityIterations = c[1];
        PhysicsObject physics(plugin, host, edit);
        ASSERT_EQ(physics.created(), 0);
        EXPECT_EQ(physics.integer(11), c[2]) << c[0];
        EXPECT_EQ(physics.integer(12), c[1]) << c[1];
    }
    EditData edit;
    edit.allowSleep = 0;
    edit.positionIterations = 0;
    edit.velocityIterations = 0;
    PhysicsObject physics(plugin, host, edit);
    physics.action(8, {I(0)}); // no continuous collision either
    physics.action(11, {F(100.0f), F(300.0f), F(0.0f)});
    physics.action(29, {I(-1), F(200.0f), F(20.0f), F(0), F(0), F(0), F(0.0f), F(0.2f), F(0)});
    physics.action(11, {F(100.0f), F(250.0f), F(0.0f)});
    physics.action(29, {I(-1), F(20.0f), F(20.0f), F(0), F(0), F(0), F(1.0f), F(0.2f), F(0)});
    const double g = 10.0, dt = 1.0 / 60.0, y0 = 250.0 / 20.0;
    for (int n = 1; n <= 60; ++n) {
        physics.handle();
        const double discrete = y0 + g * dt * dt * n * (n + 1) / 2.0;
        EXPECT_NEAR(physics.real(48, {I(1)}) / 20.0, discrete, 1e-4 * discrete) << n;
    }
    EXPECT_GT(physics.real(48, {I(1)}), 300.0f) << "below the floor";
}

// A body given mass data and no shapes falls freely: with the engine's integration (velocity
// first, then position) y_n = y_0 + g dt^2 n (n + 1) / 2 exactly, which stays within g dt t / 2
// of the continuous y_0 + g t^2 / 2.
TEST_F(KinetraObject, ABodyFallsUnderGravityAlongTheAnalyticTrajectory) {
    EditData edit;
    edit.allowSleep = 0;
    PhysicsObject physics(plugin, host, edit);
    ASSERT_EQ(physics.created(), 0);
    physics.action(12);
    physics.action(16, {F(2.0f), F(1.0f), F(0.0f), F(0.0f)});
    physics.action(23, {F(100.0f), F(40.0f), F(0.0f)});
    ASSERT_EQ(physics.integer(0), 0);
    HostObject& sprite = host.addObject(3, 0, 0);
    physics.action(189, {O(sprite.object()), I(-1), F(0.0f), F(0.0f), F(0.0f), I(1), I(0), I(0)});

    const double g = 10.0, dt = 1.0 / 60.0, y0 = 40.0 / 20.0;
    for (int n = 1; n <= 120; ++n) {
        physics.handle();
        const double t = n * dt;
        const double discrete = y0 + g * dt * dt * n * (n + 1) / 2.0;
        const double metres = physics.real(48, {I(-1)}) / 20.0;
        EXPECT_NEAR(metres, discrete, 1e-4 * (1.0 + discrete)) << n;
        EXPECT_NEAR(metres, y0 + g * t * t / 2.0, g * dt * t / 2.0 + 1e-4) << n;
        EXPECT_NEAR(physics.real(1, {I(-1)}), g * t, 1e-3) << n;
        EXPECT_EQ(sprite.object()->y, int32_t(std::floor(20.0 * metres + 0.5))) << n;
        EXPECT_EQ(sprite.object()->x, 100);
    }
    EXPECT_EQ(sprite.motion()->changed, 1);
}

TEST_F(KinetraObject, IdsResolveLastCreatedAndRefuseNoneAndOutOfRange) {
    EditData edit;
    edit.maxBodies = 3;
    PhysicsObject physics(plugin, host, edit);
    EXPECT_EQ(physics.condition(54, {}, I(-1)), 0) << "no body created yet";
    for (int i = 0; i < 3; ++i) physics.action(11, {F(10.0f * i), F(0.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(0), 2);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(0), 2) << "a full table creates nothing";
    const std::pair<intptr_t, intptr_t> valid[] = {{-1, 1}, {0, 1},  {2, 1},   {-2, 0},
                                                   {3, 0},  {-3, 0}, {1000, 0}};
    for (auto [id, answer] : valid) EXPECT_EQ(physics.condition(54, {}, id), answer) << id;
    EXPECT_FLOAT_EQ(physics.real(47, {I(-1)}), 20.0f);
    EXPECT_FLOAT_EQ(physics.real(47, {I(-2)}), 0.0f);
    physics.action(24, {I(1)});
    EXPECT_EQ(physics.condition(54, {}, I(1)), 0);
    EXPECT_EQ(physics.integer(30, {I(0)}), 0);
    EXPECT_EQ(physics.integer(30, {I(1)}), 2) << "the second occupied slot";
    EXPECT_EQ(physics.integer(30, {I(2)}), -1);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(0), 1) << "the first free slot is taken";
}

TEST_F(KinetraObject, AnglesAndPositionsConvertByTheUnitScaleAndTheNegatedDegree) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(40.0f), F(60.0f), F(90.0f)});
    EXPECT_FLOAT_EQ(physics.real(47, {I(-1)}), 40.0f);
    EXPECT_FLOAT_EQ(physics.real(48, {I(-1)}), 60.0f);
    EXPECT_NEAR(physics.real(49, {I(-1)}), 90.0f, 1e-4);
    // A point one body unit along the body's x axis: the body angle is -90 degrees in radians.
    EXPECT_NEAR(physics.real(41, {I(-1), F(20.0f), F(0.0f)}), 40.0f, 1e-3);
    EXPECT_NEAR(physics.real(42, {I(-1), F(20.0f), F(0.0f)}), 40.0f, 1e-3);
    EXPECT_NEAR(physics.real(45), 40.0f, 1e-3) << "the last converted point is kept";
    EXPECT_NEAR(physics.real(46), 40.0f, 1e-3);
    physics.real(41, {I(7), F(1.0f), F(1.0f)});
    EXPECT_NEAR(physics.real(46), 40.0f, 1e-3) << "a missing body stores nothing";
    physics.action(87, {I(-1), F(180.0f)});
    EXPECT_NEAR(physics.real(49, {I(-1)}), 180.0f, 1e-3);
}

TEST_F(KinetraObject, NestedExpressionsFetchTheirOwnFirstArgument) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(40.0f), F(60.0f), F(0.0f)});
    ObjectHeader* o = physics.object();
    auto expressions = plugin.info.expressions;
    // LocalToWorldX(Body, X, Y) whose X argument holds BodyVelocityX(Body).
    host.expressionArguments = {I(-1), F(20.0f), I(-1), F(0.0f)};
    host.fetches.clear();
    int fetch = 0;
    std::function<void()> inner = [&] { expressions[25](o, 0); };
    host.onFetch = [&] {
        // The hook is taken after each fetch; arm it again until the outer X fetch.
        if (++fetch == 1) host.onFetch = inner;
    };
    const float x = ValueToFloat(expressions[41](o, 0));
    EXPECT_EQ(host.fetches, "FNFN");
    EXPECT_NEAR(x, 60.0f, 1e-3); // 40 px plus one body unit (20 px) along x

    // LastBodyID() inside the Body argument fetches nothing: the outer call still goes on with
    // the next-argument service.
    host.expressionArguments = {I(-1), F(20.0f), F(0.0f)};
    host.fetches.clear();
    host.onFetch = [&] { expressions[0](o, 0); };
    EXPECT_NEAR(ValueToFloat(expressions[41](o, 0)), 60.0f, 1e-3);
    EXPECT_EQ(host.fetches, "FNN");
}

} // namespace

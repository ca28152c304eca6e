// Random calls of the physics object's routines, with values a hostile or careless application
// could hand over (ids that name nothing, negative and huge sizes, counts and distances, values
// that are not finite), played by the real player program with the built plug-in. No value may
// reach the engine's checks: a call the engine would refuse is refused by the object, and the
// engine's report box (headless, its line on standard error) never shows.
#include "fuzz/PluginApp.h"
#include "fuzz/PluginSeeds.h"
#include "Common/knSettings.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

constexpr int kDeadlineSeconds = 240; // a guard against a hang only

const char* const kValues[] = {
    "0", "1", "2", "3", "-1", "-2", "7", "15", "16", "17", "100", "-100", "0.5", "-0.5", "1.0e-30",
    "1000000", "-1000000", "2147483647", "0 - 2147483647 - 1", "1.0e30", "0 - 1.0e30", "1.0e38 * 10",
    "0 - 1.0e38 * 10", "Sqr(0 - 1)", "360", "-720", "45", "65536",
};

// Half of the values are small, so that ids name the bodies, shapes and joints there are and
// sizes and switches take their ordinary values; the other half any value of the list.
std::string RandomValue(std::mt19937& random) {
    if (random() % 2) return std::to_string(random() % 5);
    return kValues[random() % std::size(kValues)];
}

// The parameter, and its text in the list of calls a failure shows.
Parameter RandomParameter(int16_t declared, std::mt19937& random, std::string* calls) {
    switch (declared) {
        case ParameterType::kObject: {
            const bool active = random() % 4;
            *calls += active ? " active" : " effects";
            return active ? ObjectParam(zrfuzz::kActive, zrfuzz::kActiveKind)
                          : ObjectParam(zrfuzz::kEffects, zrfuzz::kEffectsKind);
        }
        case ParameterType::kStringExpression: {
            static const char* const texts[] = {"\"\"", "\"1\"", "\"-5\"", "\"abc\"", "\"1e40\""};
            const char* text = texts[random() % std::size(texts)];
            *calls += std::string(" ") + text;
            return StringExpr(text);
        }
        default: {
            const std::string value = RandomValue(random);
            *calls += " [" + value + "]";
            return Expr(value);
        }
    }
}

// One application: the seeds' bodies, then `count` random actions every loop (and, between them,
// random expressions stored in globals), from the seed given.
std::vector<uint8_t> RandomCalls(uint32_t seed, int count, std::string* calls) {
    std::mt19937 random(seed);
    const auto& actions = zrfuzz::seeds::PhysicsActions();
    const auto& expressions = zrfuzz::seeds::PhysicsExpressions();
    EventProgramWriter w;
    w.group(zrfuzz::seeds::MakeBodies());
    Group group = Group().condition(CompareGlobal(9, kEqual, "1").everyLoop());
    for (int i = 0; i < count; ++i) {
        const zrfuzz::DeclaredRoutine& a = actions[random() % actions.size()];
        Element action = Action(zrfuzz::kPhysicsKind, ExtensionActionNumber(a.code), zrfuzz::kPhysics);
        *calls += "\naction " + std::to_string(a.code);
        for (int16_t declared : a.parameters) action.param(RandomParameter(declared, random, calls));
        group.action(std::move(action));
        if (i % 5 == 0) {
            const zrfuzz::DeclaredRoutine& e = expressions[random() % expressions.size()];
            std::string call = "$" + std::to_string(zrfuzz::kPhysicsKind) + "." + std::to_string(80 + e.code) + "[" +
                               std::to_string(zrfuzz::kPhysics) + "]";
            for (size_t p = 0; p < e.parameters.size(); ++p)
                call += std::string(p ? ", " : "(") + RandomValue(random);
            if (!e.parameters.empty()) call += ")";
            *calls += "\nexpression " + call;
            group.action(SetGlobal(uint16_t(20 + i % 16), call));
        }
    }
    w.group(std::move(group));
    return w.bytes();
}

TEST(KinetraRandomCalls, NoValueAnApplicationHandsOverReachesTheEnginesChecks) {
    ScratchFolder scratch;
    const std::string app = scratch.nativeFile("calls.pkd");
    // 30 applications of 60 calls each, every call made in each of a few loops.
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        std::string calls;
        SaveBytes(app, WriteApp(zrfuzz::PluginApp(RandomCalls(seed, 60, &calls))).file());
        SCOPED_TRACE("seed " + std::to_string(seed) + ", every loop:" + calls);
        ProgramRun run = RunProgram(std::string(ZR_BIN_DIR) + "/player", {"/F", app}, scratch.native(),
                                    {"ZR_STOP_AFTER_MS=120"}, kDeadlineSeconds);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.errors.find(kn_reportCaption), std::string::npos) << run.errors;
    }
}

} // namespace

namespace {

struct Call {
    int code;
    std::vector<std::string> values;
};

// Two bodies of one circle each, a pulley between them, then the second body's mass from its
// shapes becomes none, which the pulley's rows divide by at the next step.
std::vector<uint8_t> PulleyThenMassless(const std::vector<Call>& calls) {
    auto act = [](const Call& c) {
        Element e = Action(zrfuzz::kPhysicsKind, ExtensionActionNumber(c.code), zrfuzz::kPhysics);
        for (const std::string& v : c.values) e.param(Expr(v));
        return e;
    };
    Group group = Group().condition(CompareGlobal(9, kEqual, "0").everyLoop()).action(SetGlobal(9, "1"));
    const std::vector<Call> bodies = {{11, {"320", "200", "0"}},
                                      {30, {"0", "20", "0", "0", "1", "0.5", "0"}},
                                      {11, {"400", "200", "0"}},
                                      {30, {"1", "20", "0", "0", "1", "0.5", "0"}}};
    for (const Call& c : bodies) group.action(act(c));
    for (const Call& c : calls) group.action(act(c));
    EventProgramWriter w;
    w.group(std::move(group));
    return w.bytes();
}

TEST(KinetraRandomCalls, AShapeChangedAfterAJointNeverLeavesTheJointWithoutTheMassItDividesBy) {
    // Joints whose bodies all become static leave the step's islands; a pulley keeps its other
    // body moving, and its rope rows divide by the mass of each.
    const Call pulley{155, {"0", "1", "0", "0", "1", "0", "0", "1", "320", "100", "400", "100", "1", "0"}};
    struct Case {
        const char* what;
        std::vector<Call> calls;
    };
    const Case kCases[] = {
        {"its circle replaced by one without density",
         {pulley, {53, {"1", "-1"}}, {30, {"1", "20", "0", "0", "0", "0.5", "0"}}}},
        {"its circle's density set to none", {pulley, {303, {"1", "-1", "0"}}}},
    };
    ScratchFolder scratch;
    const std::string app = scratch.nativeFile("joints.pkd");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SaveBytes(app, WriteApp(zrfuzz::PluginApp(PulleyThenMassless(c.calls))).file());
        ProgramRun run = RunProgram(std::string(ZR_BIN_DIR) + "/player", {"/F", app}, scratch.native(),
                                    {"ZR_STOP_AFTER_MS=120"}, kDeadlineSeconds);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.errors.find(kn_reportCaption), std::string::npos) << run.errors;
    }
}

} // namespace

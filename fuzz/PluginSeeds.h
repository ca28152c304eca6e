/*
 * Builds the event blocks and returns them by name in one map. PluginSeeds picks a routine table,
 * a parameter picker and sometimes a range; the seed functions turn each table row into an
 * element, gather the elements into groups and return the writer's bytes. Every block opens with
 * the group from MakeBodies, which sets global value 9 to 1, and the groups of actions and
 * expressions test for that 1. Values come from a routine's code or table position and nothing is
 * random, so the same tables give the same values on each run.
 */
#pragma once
// Seeds of the plug-in fuzz target, written by the application writer's event assembler: every
// condition, action and expression of the physics object as its catalogue declares them, once
// with parameters of the declared types and once with every parameter of a stored type it does
// not declare, and every routine of the stage-effects object with a mix of types. Each starts
// by making two bodies, one attached to an active object, so that the routines find something.
#include "extension-interface/EventParameter.h"
#include "fuzz/PluginApp.h"
#include "tests/support/EventAssembler.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace zrfuzz {

// One row of a routine table. For conditions and actions the parameter kinds decide what is
// written; for expressions only their count is used.
struct DeclaredRoutine {
    int code;
    std::vector<int16_t> parameters; // declared ParameterTypes, in order
    bool triggered = false;          // a condition the plug-in raises
};

namespace seeds {

constexpr int16_t kNumber = ParameterType::kExpression;
constexpr int16_t kObject = ParameterType::kObject;
constexpr int16_t kText = ParameterType::kStringExpression;
// Only kT is nonzero, so a flags value that joins it to the others with | still compares equal to
// kT.
constexpr uint16_t kT = 1, kC = 0, kO = 0, kI = 0, kF = 0;

// Gives a catalogue parameter's braces a type to initialize. Kinds keeps the kind and drops the
// title.
struct Declared {
    int16_t kind;
    const char* title;
};
inline std::vector<int16_t> Kinds(std::initializer_list<Declared> list) {
    std::vector<int16_t> kinds;
    for (const Declared& d : list) kinds.push_back(d.kind);
    return kinds;
}

// Strips the parentheses around a catalogue parameter list, so that its entries become the
// elements of the braced list given to Kinds. An empty pair of parentheses leaves an empty list.
#define ZF_UNPAREN(...) __VA_ARGS__
// The trailing comma lets the rows follow one another inside the braces of a table's initializer.
#define ZF_CONDITION(code, text, params, flags, routine) {code, Kinds({ZF_UNPAREN params}), (flags) == kT},
#define ZF_ACTION(code, text, params, routine) {code, Kinds({ZF_UNPAREN params}), false},
#define ZF_EXPRESSION(code, text, params, flags, routine) {code, Kinds({ZF_UNPAREN params}), false},
#include "kinetra/extension/KinetraCatalogue.inc"

// The catalogue macro is expanded here, so the ZF_ macros must stay defined until after the last
// of the three tables. The list is built at the first call and the reference stays valid
// afterwards.
inline const std::vector<DeclaredRoutine>& PhysicsConditions() {
    static const std::vector<DeclaredRoutine> list = {KINETRA_CONDITIONS(ZF_CONDITION)};
    return list;
}
inline const std::vector<DeclaredRoutine>& PhysicsActions() {
    static const std::vector<DeclaredRoutine> list = {KINETRA_ACTIONS(ZF_ACTION)};
    return list;
}
inline const std::vector<DeclaredRoutine>& PhysicsExpressions() {
    static const std::vector<DeclaredRoutine> list = {KINETRA_EXPRESSIONS(ZF_EXPRESSION)};
    return list;
}
#undef ZF_UNPAREN
#undef ZF_CONDITION
#undef ZF_ACTION
#undef ZF_EXPRESSION

// A parameter of the declared type, its value picked by position so that ids, sizes and
// switches vary over the table.
inline zrtest::Parameter Right(int16_t kind, size_t position) {
    // Numbers are reused every eight positions: position 10 gives index 2, "20". Objects and texts
    // ignore the position.
    static const char* const kNumbers[] = {"1", "0", "20", "-1", "2.5", "3", "45", "0.5"};
    switch (kind) {
        case kObject: return zrtest::ObjectParam(kActive, kActiveKind);
        case kText: return zrtest::StringExpr("\"1\"");
        default: return zrtest::Expr(kNumbers[position % std::size(kNumbers)]);
    }
}

// A parameter of a stored type the routine does not declare there.
inline zrtest::Parameter Wrong(int16_t kind, size_t position) {
    // Cases 0 to 4 stand in for an object, 5 to 10 for any other kind. A number at position 3
    // gives 5 + 3 = 8, the short value; an object at position 4 gives the comparison.
    switch (kind == kObject ? position % 5 : 5 + position % 6) {
        case 0: return zrtest::Expr("123456");
        case 1: return zrtest::StringExpr("\"object\"");
        case 2: return zrtest::Long(0x7FFF0000);
        case 3: return zrtest::ZoneParam(0, 0, 640, 480);
        case 4: return zrtest::CompareConstant(3, zrtest::kEqual);
        case 5: return zrtest::ObjectParam(kActive, kActiveKind);
        case 6: return zrtest::StringExpr("\"12\"");
        case 7: return zrtest::Expr("1.0e30");
        case 8: return zrtest::Short(-7, 10);
        case 9: return zrtest::Expr("0 - 1.0e30");
        default: return zrtest::ObjectParam(kEffects, kEffectsKind);
    }
}

using Pick = zrtest::Parameter (*)(int16_t kind, size_t position);

// Parameter i is picked at position salt + i, so routines with the same parameter kinds but
// another salt can get other values.
inline zrtest::Element WithParameters(zrtest::Element element, const std::vector<int16_t>& kinds, Pick pick,
                                      size_t salt) {
    for (size_t i = 0; i < kinds.size(); ++i) element.param(pick(kinds[i], salt + i));
    return element;
}

// Once, at the first loop: a static floor, a falling box, and a body on an active object.
inline zrtest::Group MakeBodies() {
    using namespace zrtest;
    // Passes every value as a number expression, so it can't serve the last action below, whose
    // first parameter is an object.
    auto act = [](int code, std::vector<std::string> values) {
        Element e = Action(kPhysicsKind, ExtensionActionNumber(code), kPhysics);
        for (const std::string& v : values) e.param(Expr(v));
        return e;
    };
    // The condition is tested every loop, but the first action changes global 9 from 0 to 1, which
    // keeps the bodies from being made again.
    return Group()
        .condition(CompareGlobal(9, kEqual, "0").everyLoop())
        .action(SetGlobal(9, "1"))
        .action(act(11, {"320", "300", "0"}))
        .action(act(29, {"-1", "600", "20", "0", "0", "0", "0", "0.5", "0"}))
        .action(act(11, {"320", "250", "0"}))
        .action(act(29, {"-1", "20", "20", "0", "0", "0", "1", "0.5", "0"}))
        .action(Action(kPhysicsKind, ExtensionActionNumber(1), kPhysics)
                    .param(ObjectParam(kActive, kActiveKind))
                    .param(Expr("0"))
                    .param(Expr("0"))
                    .param(Expr("1"))
                    .param(Expr("0")));
}

// Builds the text of a call, with 80 added to the code. Kind 33, object 2, code 0 and two
// arguments give "$33.80[2](0, 1)"; without arguments the parentheses are left out too. Argument
// values repeat 0, 1, 2.
inline std::string ExpressionCall(int16_t kind, uint16_t objectInfo, int code, size_t arguments) {
    std::string call =
        "$" + std::to_string(kind) + "." + std::to_string(80 + code) + "[" + std::to_string(objectInfo) + "]";
    if (!arguments) return call;
    for (size_t i = 0; i < arguments; ++i) call += (i ? ", " : "(") + std::to_string(int(i % 3));
    return call + ")";
}

// Each condition gets a group of its own, so that one that is false doesn't keep the others from
// being tested.
inline std::vector<uint8_t> ConditionsSeed(const std::vector<DeclaredRoutine>& conditions, int16_t kind,
                                           uint16_t objectInfo, Pick pick) {
    using namespace zrtest;
    EventProgramWriter w;
    w.group(MakeBodies());
    for (const DeclaredRoutine& c : conditions) {
        Element condition = WithParameters(Condition(kind, ExtensionConditionNumber(c.code), objectInfo),
                                           c.parameters, pick, c.code);
        // A condition the plug-in raises is left without the every-loop mark.
        if (!c.triggered) condition.everyLoop();
        // Counts into globals 10 to 17, clear of the switch in global 9. Codes eight apart share a
        // counter.
        w.group(Group().condition(std::move(condition)).action(AddToGlobal(uint16_t(10 + c.code % 8), "1")));
    }
    return w.bytes();
}

// Puts the actions from index "from" up to but not including "to" in one group. An end beyond the
// table stops at its last row, which is why SIZE_MAX can mean the rest.
inline std::vector<uint8_t> ActionsSeed(const std::vector<DeclaredRoutine>& actions, int16_t kind,
                                        uint16_t objectInfo, Pick pick, size_t from, size_t to) {
    using namespace zrtest;
    EventProgramWriter w;
    w.group(MakeBodies());
    Group group = Group().condition(CompareGlobal(9, kEqual, "1").everyLoop());
    // The salt is the index in the whole table, not in the range, so moving the split point
    // changes no action's parameters.
    for (size_t i = from; i < to && i < actions.size(); ++i)
        group.action(WithParameters(Action(kind, ExtensionActionNumber(actions[i].code), objectInfo),
                                    actions[i].parameters, pick, i));
    w.group(std::move(group));
    return w.bytes();
}

inline std::vector<uint8_t> ExpressionsSeed() {
    using namespace zrtest;
    EventProgramWriter w;
    w.group(MakeBodies());
    Group group = Group().condition(CompareGlobal(9, kEqual, "1").everyLoop());
    // Storing the result in a global makes the expression an action's parameter. Targets stay
    // within 20 to 35, below the two used for the pixel expression; codes sixteen apart overwrite
    // each other's result.
    for (const DeclaredRoutine& e : PhysicsExpressions())
        group.action(SetGlobal(uint16_t(20 + e.code % 16),
                               ExpressionCall(kPhysicsKind, kPhysics, e.code, e.parameters.size())));
    // The stage-effects object's pixel expression, in and outside the display.
    group.action(SetGlobal(40, ExpressionCall(kEffectsKind, kEffects, 0, 2)));
    // Written out by hand because ExpressionCall only produces arguments from 0 to 2. The 33 and 2
    // must match kEffectsKind and kEffects.
    group.action(SetGlobal(41, "$33.80[2](-5, 100000)"));
    w.group(std::move(group));
    return w.bytes();
}

// The stage-effects object declares text, number and object parameters; each routine gets two
// of the mix.
inline std::vector<uint8_t> EffectsSeed() {
    std::vector<DeclaredRoutine> conditions, actions;
    for (int c = 0; c < 3; ++c) conditions.push_back({c, {kText, kText}, false});
    // Odd codes start with a number and even ones with a text, and an object follows in both.
    for (int a = 0; a < 56; ++a) actions.push_back({a, {a % 2 ? kNumber : kText, kObject}, false});
    zrtest::EventProgramWriter w;
    w.group(MakeBodies());
    zrtest::Group group =
        zrtest::Group().condition(zrtest::CompareGlobal(9, zrtest::kEqual, "1").everyLoop());
    // Codes divisible by 3 get wrong parameters. As the kind of the first parameter alternates by
    // 2, both kinds are met right and wrong: code 3 is a wrong number, code 6 a wrong text.
    for (const DeclaredRoutine& a : actions)
        group.action(
            WithParameters(zrtest::Action(kEffectsKind, zrtest::ExtensionActionNumber(a.code), kEffects),
                           a.parameters, a.code % 3 ? Right : Wrong, size_t(a.code)));
    w.group(std::move(group));
    // Here only code 1 gets right parameters, 0 and 2 get wrong ones. All three add to the same
    // global.
    for (const DeclaredRoutine& c : conditions)
        w.group(zrtest::Group()
                    .condition(
                        WithParameters(zrtest::Condition(kEffectsKind,
                                                         zrtest::ExtensionConditionNumber(c.code), kEffects),
                                       c.parameters, c.code % 2 ? Right : Wrong, size_t(c.code))
                            .everyLoop())
                    .action(zrtest::AddToGlobal(20, "1")));
    return w.bytes();
}

} // namespace seeds

// "<name>" -> the seed's bytes, for fuzz/corpus/plugins/.
inline std::map<std::string, std::vector<uint8_t>> PluginSeeds() {
    using namespace seeds;
    std::map<std::string, std::vector<uint8_t>> out;
    out["physics-conditions"] = ConditionsSeed(PhysicsConditions(), kPhysicsKind, kPhysics, Right);
    out["physics-conditions-wrong"] = ConditionsSeed(PhysicsConditions(), kPhysicsKind, kPhysics, Wrong);
    // With an odd number of actions the second half has one more: 7 rows split into 0 to 2 and 3
    // to 6.
    const size_t half = PhysicsActions().size() / 2;
    out["physics-actions-a"] = ActionsSeed(PhysicsActions(), kPhysicsKind, kPhysics, Right, 0, half);
    out["physics-actions-b"] = ActionsSeed(PhysicsActions(), kPhysicsKind, kPhysics, Right, half, SIZE_MAX);
    out["physics-actions-wrong-a"] = ActionsSeed(PhysicsActions(), kPhysicsKind, kPhysics, Wrong, 0, half);
    out["physics-actions-wrong-b"] =
        ActionsSeed(PhysicsActions(), kPhysicsKind, kPhysics, Wrong, half, SIZE_MAX);
    out["expressions"] = ExpressionsSeed();
    out["effects"] = EffectsSeed();
    return out;
}

} // namespace zrfuzz

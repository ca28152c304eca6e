// The catalogue of the physics object as the player sees it: three routine tables, one routine
// per code in code order, built at compile time from the catalogue rows.
#include "base/Shortage.h"
#include "extension-interface/AceRegistry.h"
#include "extension-kit/PluginKit.h"
#include "kinetra/extension/Kinetra.h"
#include "kinetra/extension/KinetraRoutines.h"

#include <utility>

namespace kinetra {
namespace {

using namespace zrkit::catalogue;

// No exception leaves a routine for the player's table: a routine that runs short of memory
// (a definition or a list it makes) ends where it stood and answers 0.
intptr_t ConditionThunk(ObjectHeader* object, intptr_t first, intptr_t second, ConditionBody body) {
    RunObjectData* data = DataOf(object);
    bool met = false;
    if (data) TryGrowing([&] { met = body(data, first, second); });
    return met ? 1 : 0;
}

// An action may raise events whose actions run inside it: each judges its own input. Without a
// world (a reset found no memory for the new one) only another reset acts.
intptr_t ActionThunk(ObjectHeader* object, ActionBody body) {
    RunObjectData* data = DataOf(object);
    if (!data || (!data->world && body != &ResetWorld)) return 0;
    const bool outer = std::exchange(data->inputRefused, false);
    TryGrowing([&] { body(data); });
    data->inputRefused = outer;
    return 0;
}

// Every expression fetches its first argument from the first-argument service, also when it
// runs nested inside another expression's arguments.
intptr_t ExpressionThunk(ObjectHeader* object, intptr_t passThrough, ExpressionBody body) {
    RunObjectData* data = DataOf(object);
    if (!data || !data->reader) return 0;
    const zrkit::ExpressionArguments arguments(data->reader);
    intptr_t result = 0;
    TryGrowing([&] { result = body(data, passThrough); });
    return result;
}

#include "kinetra/extension/KinetraCatalogue.inc"

// One plain routine per code, running its row's routine (the address of a template instance is
// not a constant the table checks can compare).
#define KN_CONDITION_ROUTINE(code, text, params, flags, routine)                                             \
    intptr_t Condition##code(ObjectHeader* o, intptr_t a, intptr_t b) {                                      \
        return ConditionThunk(o, a, b, routine);                                                             \
    }
#define KN_ACTION_ROUTINE(code, text, params, routine)                                                       \
    intptr_t Action##code(ObjectHeader* o, intptr_t, intptr_t) {                                             \
        return ActionThunk(o, routine);                                                                      \
    }
#define KN_EXPRESSION_ROUTINE(code, text, params, flags, routine)                                            \
    intptr_t Expression##code(ObjectHeader* o, intptr_t p) {                                                 \
        return ExpressionThunk(o, p, routine);                                                               \
    }
KINETRA_CONDITIONS(KN_CONDITION_ROUTINE)
KINETRA_ACTIONS(KN_ACTION_ROUTINE)
KINETRA_EXPRESSIONS(KN_EXPRESSION_ROUTINE)

#define KN_UNPAREN(...) __VA_ARGS__
#define KN_CONDITION(code, text, params, flags, routine) Ace(code, text, &Condition##code, {KN_UNPAREN params}, flags),
#define KN_ACTION(code, text, params, routine) Ace(code, text, &Action##code, {KN_UNPAREN params}, 0),
#define KN_EXPRESSION(code, text, params, flags, routine)                                                           \
    Ace(code, text, &Expression##code, {KN_UNPAREN params}, flags),

constexpr AceDeclaration<ConditionRoutine> kConditions[] = {KINETRA_CONDITIONS(KN_CONDITION)};
constexpr AceDeclaration<ActionRoutine> kActions[] = {KINETRA_ACTIONS(KN_ACTION)};
constexpr AceDeclaration<ExpressionRoutine> kExpressions[] = {KINETRA_EXPRESSIONS(KN_EXPRESSION)};

constexpr auto kRoutines = zrkit::MakeAceTables(kPlugin, kConditions, kActions, kExpressions);

} // namespace

zrkit::RoutineTables Routines() {
    return kRoutines.View();
}

} // namespace kinetra

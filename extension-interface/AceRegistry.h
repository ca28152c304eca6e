#pragma once
// A plug-in's conditions, actions and expressions ("ACEs"), declared as constant tables in code
// order. Stored applications name a routine by its code alone, so a code is the position of its
// declaration, placeholders included, and nothing is ever reordered or removed. Each plug-in
// builds its own routine tables from its own declarations at compile time; the checks make a
// table whose codes stray from their positions, or whose length is not its declared count, fail
// to compile.
//
//   constexpr AceDeclaration<ActionRoutine> kActions[] = {
//       Ace(0, "Set scale to %0", SetScale, {{ParameterType::kExpression, "Scale"}}),
//       Ace(1, "<Not Used>", DoNothing),
//   };
//   static_assert(AceTableIsSound(kActions, kActionCount));
//   constexpr auto kActionRoutines = AceRoutineTable(kActions); // handed to the player
#include "extension-interface/EventParameter.h"
#include "extension-interface/ExtensionRunInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Display texts name parameters %0 to %9 and %A to %F.
inline constexpr size_t kAceMaxParameters = 16;

// A declared parameter: its ParameterType (every expression argument is declared kObject) and
// the title shown to the application's author.
struct AceParameter {
    int16_t kind;
    const char* title;
};

// Flags of a declaration; they reach only the authoring tool, nothing at run time reads them.
namespace AceFlags {
inline constexpr uint16_t kTriggeredCondition = 0x000; // true only when the plug-in raises it
inline constexpr uint16_t kTestCondition = 0x220;      // evaluated when its event is tested
inline constexpr uint16_t kObjectTestCondition = 0x20; // evaluated on each selected instance
inline constexpr uint16_t kFloatExpression = 0x002;
} // namespace AceFlags

template <class Routine> struct AceDeclaration {
    uint16_t code;
    const char* text; // menu text, or for an expression its function name ending in "("
    Routine routine;
    uint16_t flags;
    uint8_t parameterCount;
    std::array<AceParameter, kAceMaxParameters> parameters;
};

// One declaration. More than kAceMaxParameters parameters cannot be evaluated at compile time,
// so such a table does not compile.
template <class Routine>
constexpr AceDeclaration<Routine> Ace(uint16_t code, const char* text, Routine routine,
                                      std::initializer_list<AceParameter> parameters = {},
                                      uint16_t flags = 0) {
    AceDeclaration<Routine> declaration{code, text, routine, flags, 0, {}};
    if (parameters.size() > kAceMaxParameters) throw "too many parameters for one declaration";
    for (const AceParameter& parameter : parameters)
        declaration.parameters[declaration.parameterCount++] = parameter;
    return declaration;
}

// Every code equals its position, every declaration has a routine and a text, and the table
// holds exactly the count the plug-in reports.
template <class Routine, size_t N>
constexpr bool AceTableIsSound(const AceDeclaration<Routine> (&table)[N], size_t declaredCount) {
    if (N != declaredCount) return false;
    for (size_t i = 0; i < N; ++i)
        if (table[i].code != i || !table[i].routine || !table[i].text) return false;
    return true;
}

// The routine table handed to the player: element i serves code i, the last element is null.
template <class Routine, size_t N>
constexpr std::array<Routine, N + 1> AceRoutineTable(const AceDeclaration<Routine> (&table)[N]) {
    std::array<Routine, N + 1> routines{};
    for (size_t i = 0; i < N; ++i) routines[i] = table[i].routine;
    return routines;
}

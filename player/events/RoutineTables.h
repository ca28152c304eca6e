#pragma once
// How the engine finds the routine of a (kind, number) pair: four master tables of 135 cells
// indexed by kind + 7, holding the dispatchers of the system kinds, of the built-in object kinds
// (which share the routines common to all objects) and of extensions. Every routine array is
// full length and indexed by the stored code, with shared safe routines in its empty cells, and
// every dispatcher checks its bounds: no kind or number reaches anything but a routine.
#include "extension-interface/ExtensionRunInfo.h"
#include "extension-interface/FrameRunState.h"
#include "player/events/Evaluation.h"
#include "player/events/EventRecords.h"
#include "player/events/KindCounts.h"
#include "player/runtime/CodeRows.h"
#include "player/runtime/EventCodes.h"
#include "player/runtime/PlayerHooks.h"

#include <cstdint>

// A condition: true when non-zero. trigger is 0 in loop evaluation, else what the raiser of the
// event handed over (the object of an object event, 1 for a system event).
using EventConditionRoutine = int (*)(FrameRunState* frameRunState, EventCondition* condition,
                                      intptr_t trigger);
using EventActionRoutine = void (*)(FrameRunState* frameRunState, EventAction* action);
// An expression operand: reads the token at the token pointer, writes CurrentValue.
using EventExpressionRoutine = void (*)(FrameRunState* frameRunState);

// The empty-cell routines.
int ReturnOne(FrameRunState*, EventCondition*, intptr_t);
int ReturnZero(FrameRunState*, EventCondition*, intptr_t);
void DoNothing(FrameRunState*, EventAction*);
void ExpressionZero(FrameRunState* frameRunState);

// The triggered and the loop form of one condition code, side by side so that they cannot drift
// apart.
struct ConditionRow {
    EventConditionRoutine triggered;
    EventConditionRoutine loop;
};

// The arrays of one system kind (or of the common object routines), indexed by code: conditions
// at -1 - number, actions and expressions at number.
struct KindRoutines {
    const ConditionRow* conditions;
    const EventActionRoutine* actions;
    const EventExpressionRoutine* expressions;
    KindRoutineCounts counts;
};

// Arrays of the kinds, each in the file of its routines.
extern const KindRoutines kSystemKindRoutines;     // -1
extern const KindRoutines kSoundKindRoutines;      // -2
extern const KindRoutines kStoryboardKindRoutines; // -3
extern const KindRoutines kTimerKindRoutines;      // -4
extern const KindRoutines kCreateKindRoutines;     // -5
extern const KindRoutines kKeyboardKindRoutines;   // -6
extern const KindRoutines kPlayerKindRoutines;     // -7
// Conditions -1 to -80, actions and expressions 0 to 79 of every object kind.
extern const KindRoutines kCommonObjectRoutines;

// Own routines of a built-in object kind (counts of kBuiltInOwnCounts). Kinds 2, 3, 4 and 7 are
// called directly; kinds 8 and 9 have routines of the plug-in form, called through the adapters.
struct BuiltInKindRoutines {
    KindRoutines direct;
    const ExtensionRunInfo* adapted; // null for the directly called kinds
};
// A built-in object kind's own routines (kinds 2 to 9), from the kinds' table (player/objects).
inline const BuiltInKindRoutines& BuiltInKindRoutinesOf(int kind) {
    return *g_playerHooks.objectKinds.eventRoutines[kind - 2];
}

// The master tables, ObjectKind::kCount cells each, indexed by kind + 7.
extern const EventConditionRoutine* const kTriggeredConditionTable;
extern const EventConditionRoutine* const kLoopConditionTable;
extern const EventActionRoutine* const kActionTable;
extern const EventExpressionRoutine* const kExpressionTable;

inline int KindCell(int kind) {
    return kind - ObjectKind::kFirst;
}
inline bool KindInTables(int kind) {
    return unsigned(KindCell(kind)) < unsigned(ObjectKind::kCount);
}

// The dispatchers of the kinds, one per slot; the master tables hold them. A system kind's
// condition and action are called without the master table: the same bounds, one call fewer.
template <int Kind>
int TriggeredConditionAt(FrameRunState* frameRunState, EventCondition* condition, intptr_t trigger);
template <int Kind> int LoopConditionAt(FrameRunState* frameRunState, EventCondition* condition, intptr_t);
template <int Kind> void ActionAt(FrameRunState* frameRunState, EventAction* action);

inline int CallTriggeredCondition(FrameRunState* frameRunState, EventCondition* condition, intptr_t trigger) {
    if (condition->kind == ObjectKind::kSystem)
        return TriggeredConditionAt<ObjectKind::kSystem>(frameRunState, condition, trigger);
    if (!KindInTables(condition->kind)) return 0;
    return kTriggeredConditionTable[KindCell(condition->kind)](frameRunState, condition, trigger);
}
inline int CallLoopCondition(FrameRunState* frameRunState, EventCondition* condition) {
    if (condition->kind == ObjectKind::kSystem)
        return LoopConditionAt<ObjectKind::kSystem>(frameRunState, condition, 0);
    if (!KindInTables(condition->kind)) return 0;
    return kLoopConditionTable[KindCell(condition->kind)](frameRunState, condition, 0);
}
inline void CallAction(FrameRunState* frameRunState, EventAction* action) {
    if (action->kind == ObjectKind::kSystem) return ActionAt<ObjectKind::kSystem>(frameRunState, action);
    if (KindInTables(action->kind)) kActionTable[KindCell(action->kind)](frameRunState, action);
}
// The routine the dispatchers above reach for a (kind, number), resolved once: the routine
// itself where the tables fix it, else the kind's dispatcher (a plug-in kind's routines are
// looked up at every call). Out-of-range codes give the empty-cell routines.
EventConditionRoutine ResolveLoopCondition(int kind, int number);
EventActionRoutine ResolveAction(int kind, int number);
// Calls the operand routine of the token at the token pointer.
void CallOperand(FrameRunState* frameRunState);

// 1 unless the condition has NOT set; ConditionFalse the reverse.
inline int ConditionTrue(const EventCondition* condition) {
    return (condition->options & kElementNot) ? 0 : 1;
}
inline int ConditionFalse(const EventCondition* condition) {
    return (condition->options & kElementNot) ? 1 : 0;
}

// The condition's first parameter read as a comparison (code at its data + 0, expression from
// data + 2): CompareInts(value, the expression's integer, code).
int CompareWithIntParameter(FrameRunState* frameRunState, EventCondition* condition, int32_t value);

// The parameter reader of plug-in routines: the value of one parameter in the form routines of
// the plug-in kind receive. slot 0 or 1 also stores comparison values into that comparison slot.
struct ExtensionParameterValue {
    intptr_t value;
    int32_t type;           // ValueType of the value
    int32_t comparisonCode; // code + 1 for a comparison parameter, else 0
    bool ok;                // false when an object parameter found no object
    double number = 0.0;    // a floating-point value as evaluated, before value holds it as a float
};
ExtensionParameterValue EvaluateExtensionParameter(FrameRunState* frameRunState, EventParameter* parameter,
                                                   EventElement* element, int slot);

// The adapters through which plug-in routines (extensions, rich text, sub-applications) run.
void CallActionRoutine(FrameRunState* frameRunState, EventAction* action, ActionRoutine routine);
int CallTriggeredConditionRoutine(FrameRunState* frameRunState, EventCondition* condition,
                                  ConditionRoutine routine, ObjectHeader* object);
int CallLoopConditionRoutine(FrameRunState* frameRunState, EventCondition* condition,
                             ConditionRoutine routine);
void CallExpressionRoutine(FrameRunState* frameRunState, ExpressionRoutine routine);

// The run information of the extension that serves an object kind, null when none is loaded.
const ExtensionRunInfo* ExtensionInfoOf(const FrameRunState* frameRunState, int kind);

// ---- Finding the routine of a (kind, number, slot) ----

// One slot of the tables: how a stored number indexes it, its cell in a kind's arrays and in a
// plug-in's run record, its empty cell, and how a found routine runs.
template <class Routine, class PluginRoutine> struct FoundRoutine {
    Routine routine;      // null only when plugin is set
    PluginRoutine plugin; // a routine of the plug-in form, run through its adapter
};

struct ConditionSlot {
    using Routine = EventConditionRoutine;
    using Found = FoundRoutine<Routine, ConditionRoutine>;
    static constexpr Routine kEmpty = &ReturnZero;
    static unsigned Index(int number) { return unsigned(-1 - number); }
    static ConditionRoutine Plugin(const ExtensionRunInfo& info, unsigned i) {
        return i < info.conditionCount && info.conditions ? info.conditions[i] : nullptr;
    }
};
struct TriggeredSlot : ConditionSlot {
    static Routine Own(const KindRoutines& kind, unsigned i) {
        return i < kind.counts.conditions ? kind.conditions[i].triggered : kEmpty;
    }
    static int Run(Found found, FrameRunState* f, EventCondition* c, intptr_t trigger) {
        return found.plugin ? CallTriggeredConditionRoutine(f, c, found.plugin, TriggeredObject(trigger))
                            : found.routine(f, c, trigger);
    }
};
struct LoopSlot : ConditionSlot {
    static Routine Own(const KindRoutines& kind, unsigned i) {
        return i < kind.counts.conditions ? kind.conditions[i].loop : kEmpty;
    }
    static int Run(Found found, FrameRunState* f, EventCondition* c, intptr_t) {
        return found.plugin ? CallLoopConditionRoutine(f, c, found.plugin) : found.routine(f, c, 0);
    }
};
struct ActionSlot {
    using Routine = EventActionRoutine;
    using Found = FoundRoutine<Routine, ActionRoutine>;
    static constexpr Routine kEmpty = &DoNothing;
    static unsigned Index(int number) { return unsigned(number); }
    static Routine Own(const KindRoutines& kind, unsigned i) {
        return i < kind.counts.actions ? kind.actions[i] : kEmpty;
    }
    static ActionRoutine Plugin(const ExtensionRunInfo& info, unsigned i) {
        return i < info.actionCount && info.actions ? info.actions[i] : nullptr;
    }
    static void Run(Found found, FrameRunState* f, EventAction* a) {
        found.plugin ? CallActionRoutine(f, a, found.plugin) : found.routine(f, a);
    }
};
struct ExpressionSlot {
    using Routine = EventExpressionRoutine;
    using Found = FoundRoutine<Routine, ExpressionRoutine>;
    static constexpr Routine kEmpty = &ExpressionZero;
    static unsigned Index(int number) { return unsigned(number); }
    static Routine Own(const KindRoutines& kind, unsigned i) {
        return i < kind.counts.expressions ? kind.expressions[i] : kEmpty;
    }
    static ExpressionRoutine Plugin(const ExtensionRunInfo& info, unsigned i) {
        return i < info.expressionCount && info.expressions ? info.expressions[i] : nullptr;
    }
    static void Run(Found found, FrameRunState* f) {
        found.plugin ? CallExpressionRoutine(f, found.plugin) : found.routine(f);
    }
};

inline const KindRoutines& SystemKindRoutinesOf(int kind) {
    switch (kind) {
        case -1: return kSystemKindRoutines;
        case -2: return kSoundKindRoutines;
        case -3: return kStoryboardKindRoutines;
        case -4: return kTimerKindRoutines;
        case -5: return kCreateKindRoutines;
        case -6: return kKeyboardKindRoutines;
        default: return kPlayerKindRoutines;
    }
}

// The routine of a (kind, number) in one slot: a system kind's own arrays; for object kinds the
// common range, then the kind's own range, direct or (rich text, sub-applications, extensions)
// in the plug-in's run record; the empty cell for anything else. frameRunState is read only for
// extension kinds.
template <class Slot>
typename Slot::Found FindRoutine(const FrameRunState* frameRunState, int kind, int number) {
    unsigned i = Slot::Index(number);
    if (IsSystemKind(kind)) return {Slot::Own(SystemKindRoutinesOf(kind), i), nullptr};
    if (!IsObjectKind(kind)) return {Slot::kEmpty, nullptr};
    if (i < unsigned(kCommonRange)) return {Slot::Own(kCommonObjectRoutines, i), nullptr};
    i -= kCommonRange;
    const ExtensionRunInfo* info;
    if (IsBuiltInObjectKind(kind)) {
        const BuiltInKindRoutines& own = BuiltInKindRoutinesOf(kind);
        if (!own.adapted) return {Slot::Own(own.direct, i), nullptr};
        info = own.adapted;
    } else {
        info = ExtensionInfoOf(frameRunState, kind);
    }
    auto plugin = info ? Slot::Plugin(*info, i) : nullptr;
    return {plugin ? nullptr : Slot::kEmpty, plugin};
}

// The dispatchers the master tables hold, one per kind and slot. Kind is fixed for every kind
// but the extensions, whose one dispatcher (kAnyExtensionKind) takes the element's kind.
inline constexpr int kAnyExtensionKind = ObjectKind::kLast + 1;
template <int Kind> constexpr int DispatchedKind(int storedKind) {
    return Kind == kAnyExtensionKind ? storedKind : Kind;
}
template <int Kind> int TriggeredConditionAt(FrameRunState* f, EventCondition* c, intptr_t trigger) {
    return TriggeredSlot::Run(FindRoutine<TriggeredSlot>(f, DispatchedKind<Kind>(c->kind), c->number), f, c,
                              trigger);
}
template <int Kind> int LoopConditionAt(FrameRunState* f, EventCondition* c, intptr_t) {
    return LoopSlot::Run(FindRoutine<LoopSlot>(f, DispatchedKind<Kind>(c->kind), c->number), f, c, 0);
}
template <int Kind> void ActionAt(FrameRunState* f, EventAction* a) {
    ActionSlot::Run(FindRoutine<ActionSlot>(f, DispatchedKind<Kind>(a->kind), a->number), f, a);
}

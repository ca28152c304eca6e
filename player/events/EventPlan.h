#pragma once
// The per-loop list decoded once, at preparation. Each plain group of the list (one without OR
// conditions) gets a step per condition and per action: the routine the dispatchers would
// reach for it, or a faster step that does exactly what that routine does in the cases it
// recognises (global values compared, set, added to and subtracted from with integer
// expressions) and calls the routine in any other case. Steps hold only what nothing changes
// once the program is prepared (kinds, numbers, parameter types, tokens); the groups' and
// elements' flags and all values are read as the groups run.
#include "extension-interface/FrameRunState.h"
#include "player/events/EventGlobals.h"
#include "player/events/EventRecords.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"

#include <cstdint>
#include <vector>

// One instruction of an expression decoded for integers: operands are integer constants and
// global values, operators are applied in the order the evaluator applies them. The value on
// top of the evaluator's stack is kept in an accumulator, the ones below it on a small stack.
// An expression's first instruction loads its first operand and counts the ones after it.
struct PlannedOp {
    uint8_t code;     // PlannedOpCode
    uint8_t extra;    // the operator number of the kOperate codes; the count of a first instruction
    uint16_t global;  // the global of the global codes
    int32_t constant; // the constant of the constant codes
};

namespace PlannedOpCode {
inline constexpr uint8_t kConstant = 1;     // the accumulator takes the constant
inline constexpr uint8_t kGlobal = 2;       // the accumulator takes the global
inline constexpr uint8_t kPushConstant = 3; // the accumulator goes onto the stack and takes the constant
inline constexpr uint8_t kPushGlobal = 4;   // the same with the global
inline constexpr uint8_t kNegate = 5;       // the accumulator changes sign
// The applications: the value below the top meets the accumulator (kOnStack), or the
// accumulator meets a constant or a global; +, - and * have their own codes, the other
// operators are kOperate with their number.
inline constexpr uint8_t kOnStack = 6;
inline constexpr uint8_t kWithConstant = 10;
inline constexpr uint8_t kWithGlobal = 14;
inline constexpr uint8_t kAdd = 0, kSubtract = 1, kMultiply = 2, kOperate = 3; // added to the three above
} // namespace PlannedOpCode

// The deepest stack an expression is decoded for; deeper ones are left to the evaluator.
inline constexpr int kPlannedStackDepth = 16;
// Planned groups run while the evaluator's stack index is at most this, and their expressions
// hold few enough tokens that the evaluator's own bounds are never reached from there.
inline constexpr int32_t kPlannedStackBase = 128;
inline constexpr int32_t kPlannedTokens = kExpressionStackSize - 6 - kPlannedStackBase;

// The global values the frame's application owns, as the fast steps read and write them.
struct GlobalsAtHand {
    ValueRecord* values = nullptr;
    size_t count = 0;
};
inline GlobalsAtHand GlobalsOf(FrameRunState* frameRunState) {
    std::vector<ValueRecord>* values = OwnGlobalValues(frameRunState);
    if (!values) return {};
    return {values->data(), values->size()};
}
// The integer in a global below the count; false for a double.
inline bool IntegerGlobal(const GlobalsAtHand& globals, uint16_t index, int32_t* value) {
    if (globals.values[index].type != ValueType::kInteger) return false;
    *value = globals.values[index].integer;
    return true;
}

// The operations after an expression's first operand, the operand in the accumulator.
bool RunPlannedOperations(const PlannedOp* op, const GlobalsAtHand& globals, int32_t acc, int32_t* result);

// The integer a decoded expression gives, its globals all below the count; false, having
// changed nothing, when one of them holds no integer. A lone operand, and one added to,
// subtracted from or multiplied by a constant, are the commonest forms and are run here.
inline bool RunPlannedExpression(const PlannedOp* op, const GlobalsAtHand& globals, int32_t* result) {
    using namespace PlannedOpCode;
    int32_t acc;
    if (op->code == kConstant)
        acc = op->constant;
    else if (!IntegerGlobal(globals, op->global, &acc))
        return false;
    if (op->extra == 0) {
        *result = acc;
        return true;
    }
    if (op->extra == 1) {
        const uint32_t constant = uint32_t(op[1].constant);
        switch (op[1].code) {
            case kWithConstant + kAdd: *result = int32_t(uint32_t(acc) + constant); return true;
            case kWithConstant + kSubtract: *result = int32_t(uint32_t(acc) - constant); return true;
            case kWithConstant + kMultiply: *result = int32_t(uint32_t(acc) * constant); return true;
            default: break;
        }
    }
    return RunPlannedOperations(op, globals, acc, result);
}

// An integer expression in at most two globals, constant + factor[0]·G0 + factor[1]·G1, in the
// evaluator's wrapping arithmetic, which such a form keeps bit for bit. Every global the
// expression reads stays a term, with a zero factor where it cancels, so that its type is still
// checked.
struct AffineForm {
    uint32_t constant;
    uint32_t factor[2];
    uint16_t global[2];
    uint8_t terms; // 0 to 2, or kNotAffine
};
inline constexpr uint8_t kNotAffine = 0xFF;

// The integer of an affine form; false, having changed nothing, when a term's global holds no
// integer. Its globals are below the count.
inline bool RunAffineForm(const AffineForm& form, const GlobalsAtHand& globals, int32_t* result) {
    uint32_t value = form.constant;
    int32_t term;
    if (form.terms >= 1) {
        if (!IntegerGlobal(globals, form.global[0], &term)) return false;
        value += form.factor[0] * uint32_t(term);
        if (form.terms == 2) {
            if (!IntegerGlobal(globals, form.global[1], &term)) return false;
            value += form.factor[1] * uint32_t(term);
        }
    }
    *result = int32_t(value);
    return true;
}

namespace PlanStepKind {
inline constexpr uint8_t kCall = 0;               // the routine
inline constexpr uint8_t kCompareGlobal = 1;      // system condition -8
inline constexpr uint8_t kCompareValues = 2;      // system condition -3
inline constexpr uint8_t kSetGlobal = 3;          // system action 3
inline constexpr uint8_t kSubtractFromGlobal = 4; // system action 4
inline constexpr uint8_t kAddToGlobal = 5;        // system action 5
} // namespace PlanStepKind

// A comparison code as three answers, for less, equal and greater in bits 0, 1 and 2, so that
// a planned comparison needs no branch; codes past the known ones answer 0.
constexpr uint8_t ComparisonAnswers(uint8_t code) {
    constexpr uint8_t kAnswers[6] = {0b010, 0b101, 0b011, 0b001, 0b110, 0b100};
    return code < 6 ? kAnswers[code] : 0;
}
inline int ComparedByAnswers(int32_t a, int32_t b, uint8_t answers) {
    return (answers >> (int(a > b) + int(a >= b))) & 1;
}

struct PlanStep {
    EventElement* element;
    union {
        EventConditionRoutine condition; // a condition's loop routine
        EventActionRoutine action;
    };
    uint8_t kind;       // PlanStepKind
    uint8_t comparison; // comparison code of the compare steps
    uint8_t answers;    // ComparisonAnswers of that code
    uint16_t global;    // global index of the global steps
    uint32_t globals;   // one more than the highest global the step reads or writes
    uint32_t first;     // the decoded expressions, offsets in the plan's code
    uint32_t second;
    AffineForm firstForm; // the same as affine forms, where they are (the compared global's too)
    AffineForm secondForm;
};

// A decoded expression's integer, from its affine form where it has one (always, for a group
// whose forms are all affine).
template <bool kAllAffine = false>
inline bool RunPlannedValue(const AffineForm& form, const PlannedOp* code, const GlobalsAtHand& globals,
                            int32_t* result) {
    if (kAllAffine || form.terms != kNotAffine) return RunAffineForm(form, globals, result);
    return RunPlannedExpression(code, globals, result);
}

// The steps of one pair of the list: its group's conditions, then its actions; no conditions
// for a pair left to the general evaluation (every group has a condition).
struct PlannedGroup {
    uint32_t firstStep;
    uint8_t conditions;
    uint8_t actions;
    bool globalActionsOnly; // every action a global value step
    bool fast;              // every step a global value step
    bool affine;            // and every expression of its steps an affine form
    bool single;            // and one condition and one action
    uint32_t globals;       // one more than the highest global its steps read or write
    uint32_t run;           // the run of single groups it belongs to (single groups only)
    uint32_t runLeft;       // the groups of that run from this one on (single groups only)
};

// Consecutive single groups of the list, which run with no routine between them. Their steps
// store only integers, so a global that holds an integer as the run starts holds one until it
// ends: the types of the globals the steps read are tested once for the whole run.
struct SingleRun {
    uint32_t firstRead; // the globals read, in the plan's runReads
    uint32_t reads;
    uint32_t globals; // one more than the highest global the run's steps read or write
};

struct EventPlan {
    std::vector<PlannedGroup> pairs; // one per pair of the list
    std::vector<PlanStep> steps;
    std::vector<PlannedOp> code;
    std::vector<SingleRun> runs;
    std::vector<uint16_t> runReads;
};

// The plan of a prepared program's per-loop list; null when the list is empty or memory short
// (the list then runs the general way).
EventPlan* BuildEventPlan(const uint32_t* perLoopList, uint8_t* groupsBase);
void FreeEventPlan(EventPlan* plan);

// What the steps of one walk of the list share: the plan and the globals at hand. Fast steps
// change only values in the table; after a routine, or any evaluation other than the plan's,
// the table may have grown or moved, and it is looked up again.
struct PlanContext {
    FrameRunState* f;
    const EventPlan* plan;
    GlobalsAtHand globals{};
    bool stale = true;
    void Refresh() {
        globals = GlobalsOf(f);
        stale = false;
    }
};

// A fast step's work on the integers; false, having changed nothing, when a value it reads holds
// no integer (its routine is then called). The step's globals are below the count.
template <bool kAllAffine = false>
[[gnu::always_inline]] inline bool PlannedComparison(const GlobalsAtHand& globals, const PlannedOp* code,
                                                     const PlanStep& step, int* held) {
    int32_t value, compared;
    if (!(step.kind == PlanStepKind::kCompareGlobal
              ? IntegerGlobal(globals, step.global, &value)
              : RunPlannedValue<kAllAffine>(step.firstForm, code + step.first, globals, &value)) ||
        !RunPlannedValue<kAllAffine>(step.secondForm, code + step.second, globals, &compared))
        return false;
    *held = ComparedByAnswers(value, compared, step.answers);
    return true;
}
template <bool kAllAffine = false>
[[gnu::always_inline]] inline bool PlannedGlobalChange(const GlobalsAtHand& globals, const PlannedOp* code,
                                                       const PlanStep& step) {
    int32_t value, global;
    if (!RunPlannedValue<kAllAffine>(step.firstForm, code + step.first, globals, &value)) return false;
    ValueRecord* record = &globals.values[step.global];
    if (step.kind == PlanStepKind::kSetGlobal) {
        SetIntegerValue(record, value);
        return true;
    }
    if (!IntegerGlobal(globals, step.global, &global)) return false;
    SetIntegerValue(record, step.kind == PlanStepKind::kAddToGlobal
                                ? int32_t(uint32_t(global) + uint32_t(value))
                                : int32_t(uint32_t(global) - uint32_t(value)));
    return true;
}

// A planned condition's answer, as its loop routine would give it.
inline int RunPlannedCondition(PlanContext& context, const PlanStep& step) {
    int held;
    if (step.kind != PlanStepKind::kCall && step.globals <= context.globals.count &&
        PlannedComparison(context.globals, context.plan->code.data(), step, &held))
        return held;
    held = step.condition(context.f, static_cast<EventCondition*>(step.element), 0);
    context.Refresh();
    return held;
}

// Runs a planned action as its routine would.
inline void RunPlannedAction(PlanContext& context, const PlanStep& step) {
    if (step.kind != PlanStepKind::kCall && step.globals <= context.globals.count &&
        PlannedGlobalChange(context.globals, context.plan->code.data(), step))
        return;
    step.action(context.f, static_cast<EventAction*>(step.element));
    context.Refresh();
}

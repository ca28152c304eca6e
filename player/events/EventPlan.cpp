/*
 * Flattens the per-loop event list into a plan: one entry for each pair of the list, steps for the
 * conditions and actions, and a shared array of small integer operations for their expressions.
 * BuildEventPlan walks the pairs and PlanPair makes the steps; ExpressionDecoder appends an
 * expression's operations, and AffineBuilder then runs them symbolically to find a closed form.
 * PlanSingleRuns comes last, since it reads the finished pairs and steps. Steps refer to
 * operations by offset because the array moves as it grows. RunPlannedOperations later executes
 * those operations on the current globals and gives up when one cannot be read as an integer.
 */
#include "player/events/EventPlan.h"

#include "player/events/Evaluation.h"
#include "player/events/KindCounts.h"
#include "player/runtime/Alloc.h"

#include <algorithm>
#include <memory>

namespace {

using TokenWords::kIntegerConstant;
using TokenWords::kMinus;
using TokenWords::kParenthesis;
using TokenWords::kStoredGlobalValue;

// Walks an expression's tokens as EvaluateExpression does and writes down each operand and each
// operator application in the order the evaluator makes them, so that running the code on
// integers gives the evaluator's integer. Anything else (texts, doubles, functions, the power
// operator, whose result is a double) fails the decoding.
class ExpressionDecoder {
public:
    ExpressionDecoder(const uint8_t* tokens, const uint8_t* end, std::vector<PlannedOp>& code)
        : token_(tokens), end_(end), code_(code) {}

    bool Decode() {
        // An index, not a pointer, because the operations appended below can move the array.
        size_t first = code_.size();
        if (!Level()) return false;
        // The first entry carries how many operations follow it, which is where both the runner
        // and AffineBuilder stop. A level that succeeds has pushed at least one operand, so the
        // entry exists. For 2 + g5 the code is the constant 2 and one addition of a global, so
        // extra is 1.
        code_[first].extra = uint8_t(code_.size() - first - 1); // fewer than kPlannedTokens
        return true;
    }
    // One more than the highest global read.
    uint32_t globals() const { return globals_; }

private:
    // Peeks at the token's first word without moving; fails when fewer than 4 bytes are left.
    bool Word(int32_t* word) const {
        if (end_ - token_ < 4) return false;
        *word = TokenWord(token_);
        return true;
    }
    // Past the token; false past the parameter's end or beyond the plan's count of tokens (which
    // also bounds the nesting of parentheses).
    bool Step() {
        // HasData(0) also turns down a size smaller than the token head, zero and negative
        // included, so a step moves forward.
        if (!HasData(0) || ++tokens_ > kPlannedTokens) return false;
        token_ += TokenSize(token_);
        return true;
    }
    // The token must hold its head and the given bytes of data, and must itself end within the
    // parameter. The size is signed, so a negative one fails the first comparison.
    bool HasData(uint32_t bytes) const {
        if (end_ - token_ < int(kTokenHeadSize)) return false;
        int16_t size = TokenSize(token_);
        return size >= int(kTokenHeadSize + bytes) && size <= end_ - token_;
    }

    // The first operand goes to the accumulator, each further one pushes it.
    bool Push(bool global, int32_t constant, uint16_t index) {
        using namespace PlannedOpCode;
        // Depth is 0 just for the expression's very first operand: an application takes two
        // operands and leaves one, so the count does not come back to 0.
        uint8_t code = depth_ == 0 ? (global ? kGlobal : kConstant) : (global ? kPushGlobal : kPushConstant);
        // The runner keeps its stack without bounds checks and relies on this limit. The count
        // includes the accumulator, so at most kPlannedStackDepth - 1 values are on the stack at
        // once.
        if (++depth_ > kPlannedStackDepth) return false;
        if (global && uint32_t(index) + 1 > globals_) globals_ = uint32_t(index) + 1;
        code_.push_back({code, 0, index, constant});
        return true;
    }
    // A constant or a global operand; false for any other token.
    bool PushValue() {
        int32_t word;
        if (!Word(&word)) return false;
        // The operand is read from the token before Step moves past it, hence the order of the two
        // calls.
        if (word == kIntegerConstant && HasData(4))
            return Push(false, LoadI32(TokenData(token_)), 0) && Step();
        // The global's index is the 16-bit word at byte 4 of the token's data, so 6 bytes are
        // needed.
        if (word == kStoredGlobalValue && HasData(6))
            return Push(true, 0, LoadU16(TokenData(token_) + 4)) && Step();
        return false;
    }
    // An application right after a push takes the pushed operand directly.
    bool Apply(uint32_t operatorWord) {
        using namespace PlannedOpCode;
        // The upper half of an operator word is the operator's number.
        int16_t number = int16_t(operatorWord >> 16);
        if (number == Operator::kPower) return false;
        uint8_t operation = number == Operator::kAdd        ? kAdd
                            : number == Operator::kSubtract ? kSubtract
                            : number == Operator::kMultiply ? kMultiply
                                                            : kOperate;
        --depth_;
        // If the right operand was pushed by the last operation, the left one is what the
        // accumulator held before that push. Turning the push into a combined operation therefore
        // saves a trip through the stack. For 2 + g5, the push of g5 becomes "add global 5" and
        // the accumulator stays 2 until then. After a negation or another application the right
        // operand is a computed value, and the stack form is needed.
        PlannedOp& last = code_.back();
        if (last.code == kPushConstant)
            last.code = uint8_t(kWithConstant + operation);
        else if (last.code == kPushGlobal)
            last.code = uint8_t(kWithGlobal + operation);
        else
            code_.push_back({uint8_t(kOnStack + operation), 0, 0, 0});
        // Taken through back() again, as the push_back above may have invalidated the reference.
        // The number matters to the kOperate forms, which hand it to IntegerOperation.
        code_.back().extra = uint8_t(number);
        return true;
    }

    bool Operand() {
        int32_t word;
        if (!Word(&word)) return false;
        if (word == kIntegerConstant || word == kStoredGlobalValue) return PushValue();
        // Word 0 falls here too, so an expression with no operand decodes to the constant 0. The
        // word is left in place for Level to read next.
        if ((word & 0xFFFF) == 0 && (uint32_t(word) >> 16) != uint32_t(Operator::kSubtract))
            return Push(false, 0, 0); // stands for 0 and stays for the operator step
        if (word == kParenthesis) {
            if (!Step() || !Level() || !Word(&word)) return false;
            // The word that ended the inner level is stepped over, unless it is 0: that one stays,
            // so the enclosing level sees it and ends as well.
            return word == 0 || Step();
        }
        if (word == kMinus) {
            // Each sign negates the operand that follows the run of them.
            int negations = 0;
            // Signs cancel in pairs: --5 is just the push of 5, while ---5 is the push and one
            // negation. The run must be followed by a constant or a global; a sign before a
            // parenthesis fails the decoding.
            while (Word(&word) && word == kMinus) {
                ++negations;
                if (!Step()) return false;
            }
            if (!PushValue()) return false;
            if (negations & 1) code_.push_back({PlannedOpCode::kNegate, 0, 0, 0});
            return true;
        }
        return false;
    }

    // One level of the evaluator: operands between operators, up to the word that ends it.
    bool Level() {
        // Pending operators, from loosest to tightest. Entry 0 is a sentinel below every nonzero
        // word, so s does not drop under 1 and entry 0 is not applied.
        std::vector<uint32_t> operators{0};
        size_t s = 0;
        for (;;) {
            ++s;
            if (!Operand()) return false;
            for (;;) {
                int32_t word;
                if (!Word(&word)) return false;
                if (!IsOperatorWord(word)) {
                    // At the end of the level the pending operators are applied from the tightest
                    // down to entry 1.
                    for (size_t k = s - 1; k != 0; --k)
                        if (!Apply(operators[k])) return false;
                    return true;
                }
                // Operator words are compared whole, a greater word binding tighter. A greater
                // word waits for its right operand; an equal or smaller one first applies what is
                // pending, which makes equal operators group from the left. In 8 - 3 - 2 the
                // second minus applies the first, leaving 5, and the end of the level then gives
                // 3.
                if (uint32_t(word) > operators[s - 1]) {
                    // Also drops entries above s that have been applied already.
                    operators.resize(s + 1);
                    operators[s] = uint32_t(word);
                    if (!Step()) return false;
                    break;
                }
                // The same word is then compared with the next pending operator, without being
                // stepped over.
                --s;
                if (!Apply(operators[s])) return false;
            }
        }
    }

    const uint8_t* token_;
    const uint8_t* end_;
    std::vector<PlannedOp>& code_;
    // Operands held at this point of the code, the accumulator included. Nested levels share the
    // count, so it bounds the whole expression.
    int depth_ = 0;
    int32_t tokens_ = 0;
    uint32_t globals_ = 0;
};

// The affine form of decoded code, by running it on forms in place of integers: sums and
// differences of forms, and products with a constant, stay affine; a constant operation on two
// constants folds. Anything else, or a third global, leaves the code to the runner.
class AffineBuilder {
public:
    // op must be the first entry of a finished expression with its extra set, as that gives the
    // length. The pointer goes into the code array, so nothing may be appended meanwhile.
    static AffineForm Of(const PlannedOp* op) {
        AffineBuilder b;
        AffineForm result = b.Run(op) ? b.acc_ : NotAffine();
        return result;
    }
    static AffineForm Global(uint16_t index) { return {0, {1, 0}, {index, 0}, 1}; }
    static AffineForm NotAffine() { return {0, {0, 0}, {0, 0}, kNotAffine}; }

private:
    // Constants and factors are kept unsigned, so they wrap modulo 2^32 just as the runner's
    // arithmetic does, and the form gives the same integer as the code.
    static AffineForm Constant(int32_t value) { return {uint32_t(value), {0, 0}, {0, 0}, 0}; }

    bool Run(const PlannedOp* op) {
        using namespace PlannedOpCode;
        acc_ = op->code == kConstant ? Constant(op->constant) : Global(op->global);
        for (const PlannedOp* end = op + 1 + op->extra; ++op != end;) {
            switch (op->code) {
                case kPushConstant:
                case kPushGlobal:
                    if (n_ + 1 >= kPlannedStackDepth) return false;
                    stack_[++n_] = acc_;
                    acc_ = op->code == kPushConstant ? Constant(op->constant) : Global(op->global);
                    continue;
                // 0u - 1u is -1 modulo 2^32, so scaling by it negates the constant and both
                // factors.
                case kNegate: acc_ = Scaled(acc_, 0u - 1u); continue;
                default: break;
            }
            AffineForm left, right;
            int operation;
            // The operation codes lie in families, stack below constant below global, and the
            // offset within a family is the arithmetic operation. Testing the highest family first
            // picks the right one.
            if (op->code >= kWithGlobal) {
                left = acc_, right = Global(op->global), operation = op->code - kWithGlobal;
            } else if (op->code >= kWithConstant) {
                left = acc_, right = Constant(op->constant), operation = op->code - kWithConstant;
            } else if (op->code >= kOnStack && n_ >= 0) {
                // The stack holds the left operand and the accumulator the right one; swapping
                // them would break subtraction.
                left = stack_[n_--], right = acc_, operation = op->code - kOnStack;
            } else {
                return false;
            }
            if (!Apply(left, right, operation, int16_t(op->extra))) return false;
        }
        return true;
    }

    static AffineForm Scaled(AffineForm form, uint32_t by) {
        form.constant *= by;
        form.factor[0] *= by;
        form.factor[1] *= by;
        return form;
    }
    bool Apply(const AffineForm& left, AffineForm right, int operation, int16_t number) {
        using namespace PlannedOpCode;
        if (operation == kSubtract) right = Scaled(right, 0u - 1u);
        if (operation == kAdd || operation == kSubtract) {
            acc_ = left;
            acc_.constant += right.constant;
            // Terms on the same global merge by adding factors: (g1 + 3) - (2 * g1) becomes 3 with
            // factor -1 on g1. A factor that reaches 0 keeps its term, so g1 - g1 still counts g1
            // among the globals read.
            for (int i = 0; i < right.terms; ++i) {
                int t = 0;
                while (t < acc_.terms && acc_.global[t] != right.global[i]) ++t;
                if (t == acc_.terms) {
                    if (t == 2) return false;
                    acc_.global[t] = right.global[i];
                    acc_.factor[t] = 0;
                    ++acc_.terms;
                }
                acc_.factor[t] += right.factor[i];
            }
            return true;
        }
        if (operation == kMultiply) {
            // A product stays affine when one side has no terms; two sides with globals leave the
            // code to the runner.
            if (right.terms == 0) return (acc_ = Scaled(left, right.constant)), true;
            if (left.terms == 0) return (acc_ = Scaled(right, left.constant)), true;
            return false;
        }
        if (left.terms != 0 || right.terms != 0) return false;
        // Folds with the function the runner itself uses, so both ways agree.
        acc_ = Constant(IntegerOperation(number, int32_t(left.constant), int32_t(right.constant)));
        return true;
    }

    AffineForm acc_{};
    AffineForm stack_[kPlannedStackDepth]{};
    int n_ = -1;
};

// Builds one step; each decoding answers false, leaving the code as it was, for what the step
// leaves to its routine.
struct StepBuilder {
    // The plan's shared operation array; this step's expressions are appended at its end.
    std::vector<PlannedOp>& code;
    PlanStep step{};

    // Keeps one more than the highest index read or stored, so a single size comparison covers
    // every global of the step: indexes 2 and 4 give 5.
    void Reads(uint32_t global) {
        if (global + 1 > step.globals) step.globals = global + 1;
    }
    // at must point to the step's own first or second, because FormAt tells the two forms apart by
    // that address.
    bool Expression(EventParameter* parameter, uint32_t* at) {
        if (!IsExpressionType(parameter->type) || ParameterDataSize(parameter) < 2) return false;
        size_t start = code.size();
        const uint8_t* end = ParameterData(parameter) + ParameterDataSize(parameter);
        ExpressionDecoder decoder(ExpressionTokens(parameter), end, code);
        if (!decoder.Decode()) {
            // Drops the operations written before the decoding failed.
            code.resize(start);
            return false;
        }
        // decoder.globals() is already a count and Reads adds one again, hence the - 1; 0 means
        // that no global is read.
        if (decoder.globals()) Reads(decoder.globals() - 1);
        *at = uint32_t(start);
        FormAt(at) = AffineBuilder::Of(code.data() + start);
        return true;
    }
    // The affine form that goes with an expression's offset in the step.
    AffineForm& FormAt(const uint32_t* at) { return at == &step.first ? step.firstForm : step.secondForm; }
    // A comparison parameter: a constant with its code, or a code and an expression.
    bool Comparison(EventParameter* parameter, uint32_t* at) {
        uint16_t stored;
        // The constant form holds its value at offset 0 and the comparison code at offset 8; the
        // expression form has the code first. The constant becomes a one-entry expression with
        // extra 0, so both forms are run alike.
        if (parameter->type == ParameterType::kCompareConstant) {
            *at = uint32_t(code.size());
            code.push_back({PlannedOpCode::kConstant, 0, 0, int32_t(ParameterU32(parameter, 0))});
            FormAt(at) = AffineBuilder::Of(&code.back());
            stored = ParameterU16(parameter, 8);
        } else {
            if (!Expression(parameter, at)) return false;
            stored = ParameterU16(parameter, 0);
        }
        step.comparison = uint8_t(stored <= 5 ? stored : 6); // 6 and beyond answer 0
        step.answers = ComparisonAnswers(step.comparison);
        return true;
    }
    // The global a parameter stores (the plain index form only).
    bool GlobalIndex(const EventParameter* parameter) {
        if (parameter->type != ParameterType::kShort || ParameterDataSize(parameter) < 2) return false;
        step.global = ParameterU16(parameter, 0);
        // For a comparison this is the left side. For an action it is provisional: the Expression
        // call that follows overwrites firstForm with the form of the value to set, add or
        // subtract.
        step.firstForm = AffineBuilder::Global(step.global);
        Reads(step.global);
        return true;
    }
};

PlanStep ConditionStep(EventCondition* condition, std::vector<PlannedOp>& code) {
    StepBuilder b{code};
    b.step.firstForm = b.step.secondForm = AffineBuilder::NotAffine();
    b.step.element = condition;
    // The routine is resolved for planned conditions as well, not just for those left to it.
    b.step.condition = ResolveLoopCondition(condition->kind, condition->number);
    if (condition->kind != ObjectKind::kSystem || ParameterCount(condition) < 2) return b.step;
    EventParameter* first = FirstParameter(condition);
    EventParameter* second = NextParameter(first);
    // Expression undoes just its own operations. When the first side decodes and the second does
    // not, the first side's code has to go too, so the failing branch cuts back to here.
    size_t mark = code.size();
    // The kind is set once both parameters have decoded. A failed attempt can leave global,
    // globals or firstForm filled in, so the kind is what tells whether a step is planned.
    if (condition->number == SystemConditions::kCompareGlobalValue && b.GlobalIndex(first) &&
        b.Comparison(second, &b.step.second))
        b.step.kind = PlanStepKind::kCompareGlobal;
    else if (condition->number == SystemConditions::kCompareGeneralValues &&
             b.Expression(first, &b.step.first) && b.Comparison(second, &b.step.second))
        b.step.kind = PlanStepKind::kCompareValues;
    else
        code.resize(mark);
    return b.step;
}

PlanStep ActionStep(EventAction* action, std::vector<PlannedOp>& code) {
    StepBuilder b{code};
    b.step.firstForm = b.step.secondForm = AffineBuilder::NotAffine();
    b.step.element = action;
    b.step.action = ResolveAction(action->kind, action->number);
    if (action->kind != ObjectKind::kSystem || ParameterCount(action) < 2) return b.step;
    // A candidate; the step takes it below if the target is a plain index and the value decodes.
    uint8_t kind = action->number == SystemActions::kSetGlobalValue ? PlanStepKind::kSetGlobal
                   : action->number == SystemActions::kSubtractFromGlobalValue
                       ? PlanStepKind::kSubtractFromGlobal
                   : action->number == SystemActions::kAddToGlobalValue ? PlanStepKind::kAddToGlobal
                                                                        : PlanStepKind::kCall;
    EventParameter* first = FirstParameter(action);
    if (kind != PlanStepKind::kCall && b.GlobalIndex(first) &&
        b.Expression(NextParameter(first), &b.step.first))
        b.step.kind = kind;
    return b.step;
}

// The steps of a pair; none for a group with OR conditions (evaluated the general way) or a
// pair that does not lead with the group's first condition.
PlannedGroup PlanPair(EventPlan& plan, EventGroup* group, const EventElement* leading) {
    EventElement* element = FirstElement(group);
    if (element != leading) return {};
    // All conditions are looked at before the first step is added, so a refused group leaves
    // nothing in the plan to undo.
    for (int i = 0; i < group->conditionCount; ++i, element = NextElement(element))
        if (IsOrCondition(element)) return {};
    PlannedGroup planned{};
    // A group's steps are contiguous, conditions first, so its first action is at firstStep +
    // conditions.
    planned.firstStep = uint32_t(plan.steps.size());
    planned.conditions = group->conditionCount;
    planned.actions = group->actionCount;
    planned.globalActionsOnly = planned.fast = planned.affine = true;
    element = FirstElement(group);
    for (int i = 0; i < group->conditionCount; ++i, element = NextElement(element))
        plan.steps.push_back(ConditionStep(static_cast<EventCondition*>(element), plan.code));
    // element runs on from the last condition: the actions follow the conditions directly in the
    // group.
    for (int i = 0; i < group->actionCount; ++i, element = NextElement(element)) {
        plan.steps.push_back(ActionStep(static_cast<EventAction*>(element), plan.code));
        if (plan.steps.back().kind == PlanStepKind::kCall) planned.globalActionsOnly = false;
    }
    for (size_t i = planned.firstStep; i < plan.steps.size(); ++i) {
        const PlanStep& step = plan.steps[i];
        // fast needs every step planned, conditions included, whereas globalActionsOnly looks at
        // the actions alone.
        if (step.kind == PlanStepKind::kCall) planned.fast = false;
        // An action has no second expression and its secondForm stays kNotAffine, so that form
        // counts for conditions only.
        bool compares = i < planned.firstStep + planned.conditions;
        if (step.firstForm.terms == kNotAffine || (compares && step.secondForm.terms == kNotAffine))
            planned.affine = false;
        if (step.globals > planned.globals) planned.globals = step.globals;
    }
    // For example, "if g3 is above 10, add 1 to g5" has one condition and one action, both planned
    // with affine forms, so it is single; its globals is 6.
    planned.single = planned.fast && planned.affine && planned.conditions == 1 && planned.actions == 1;
    return planned;
}

} // namespace

// acc must come in holding the value of the first operand, as the loop starts at the entry after
// it. *result is written on success only. With g4 = 3, 10 - (2 * g4) starts with acc 10; the push
// saves it and loads 2, the multiplication by g4 gives 6, and the stack subtraction gives 10 - 6 =
// 4.
bool RunPlannedOperations(const PlannedOp* op, const GlobalsAtHand& globals, int32_t acc, int32_t* result) {
    using namespace PlannedOpCode;
    int32_t right;
    // Not checked for overflow here; ExpressionDecoder::Push refuses code that would need more.
    int32_t stack[kPlannedStackDepth];
    int n = -1; // the top's index
    for (const PlannedOp* end = op + 1 + op->extra; ++op != end;) {
        switch (op->code) {
            case kPushConstant:
                stack[++n] = acc;
                acc = op->constant;
                continue;
            case kPushGlobal:
                stack[++n] = acc;
                if (!IntegerGlobal(globals, op->global, &acc)) return false;
                continue;
            case kNegate: acc = int32_t(0u - uint32_t(acc)); continue;
            // Arithmetic goes through uint32_t because signed overflow is undefined in C++, while
            // the unsigned sum wraps.
            case kOnStack + kAdd: acc = int32_t(uint32_t(stack[n--]) + uint32_t(acc)); continue;
            case kOnStack + kSubtract: acc = int32_t(uint32_t(stack[n--]) - uint32_t(acc)); continue;
            case kOnStack + kMultiply: acc = int32_t(uint32_t(stack[n--]) * uint32_t(acc)); continue;
            case kOnStack + kOperate: acc = IntegerOperation(op->extra, stack[n--], acc); continue;
            case kWithConstant + kAdd: acc = int32_t(uint32_t(acc) + uint32_t(op->constant)); continue;
            case kWithConstant + kSubtract: acc = int32_t(uint32_t(acc) - uint32_t(op->constant)); continue;
            case kWithConstant + kMultiply: acc = int32_t(uint32_t(acc) * uint32_t(op->constant)); continue;
            case kWithConstant + kOperate: acc = IntegerOperation(op->extra, acc, op->constant); continue;
            default: break; // the applications of a global
        }
        // What is left are the operations with a global as right operand, which share this one
        // read.
        if (!IntegerGlobal(globals, op->global, &right)) return false;
        switch (op->code) {
            case kWithGlobal + kAdd: acc = int32_t(uint32_t(acc) + uint32_t(right)); break;
            case kWithGlobal + kSubtract: acc = int32_t(uint32_t(acc) - uint32_t(right)); break;
            case kWithGlobal + kMultiply: acc = int32_t(uint32_t(acc) * uint32_t(right)); break;
            default: acc = IntegerOperation(op->extra, acc, right); break;
        }
    }
    *result = acc;
    return true;
}

namespace {

// The globals an affine form reads.
void AddFormReads(const AffineForm& form, std::vector<uint16_t>& reads) {
    // The second bound keeps the index inside the form's two entries whatever terms holds.
    for (int i = 0; i < form.terms && i < 2; ++i) reads.push_back(form.global[i]);
}

// Gathers the plan's consecutive single groups into runs, each with the globals its steps read
// (each once).
void PlanSingleRuns(EventPlan& plan) {
    std::vector<PlannedGroup>& pairs = plan.pairs;
    for (size_t i = 0; i < pairs.size();) {
        if (!pairs[i].single) {
            ++i;
            continue;
        }
        size_t end = i;
        // The run's reads begin at the present end of runReads and are appended there once
        // gathered.
        SingleRun run{uint32_t(plan.runReads.size()), 0, 0};
        std::vector<uint16_t> reads;
        for (; end < pairs.size() && pairs[end].single; ++end) {
            const PlanStep& condition = plan.steps[pairs[end].firstStep];
            // A single group has exactly one condition, so the step after it is its action.
            const PlanStep& action = plan.steps[pairs[end].firstStep + 1];
            if (condition.kind == PlanStepKind::kCompareGlobal)
                reads.push_back(condition.global);
            else
                AddFormReads(condition.firstForm, reads);
            AddFormReads(condition.secondForm, reads);
            AddFormReads(action.firstForm, reads);
            // Adding and subtracting read the target's old value; setting does not, so its target
            // is left out.
            if (action.kind != PlanStepKind::kSetGlobal) reads.push_back(action.global);
            run.globals = std::max(run.globals, pairs[end].globals);
        }
        // unique removes neighbouring duplicates only, hence the sort before it.
        std::sort(reads.begin(), reads.end());
        reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
        plan.runReads.insert(plan.runReads.end(), reads.begin(), reads.end());
        run.reads = uint32_t(reads.size());
        for (size_t k = i; k < end; ++k) {
            pairs[k].run = uint32_t(plan.runs.size());
            // Counts the pairs from this one to the run's end, itself included: a run over pairs 4
            // to 6 gets 3, 2, 1.
            pairs[k].runLeft = uint32_t(end - k);
        }
        plan.runs.push_back(run);
        i = end;
    }
}

} // namespace

// Answers null for a missing or empty list, and when building fails. The caller owns the plan and
// gives it back to FreeEventPlan. Steps point at the conditions and actions inside the program, so
// the program must outlive the plan.
EventPlan* BuildEventPlan(const uint32_t* perLoopList, uint8_t* groupsBase) {
    if (!perLoopList || !groupsBase || perLoopList[0] == kEndOfEventList) return nullptr;
    std::unique_ptr<EventPlan> plan;
    // Each run starts from an empty plan; the program is only read.
    const bool built = TryWithRetry([&] {
        plan = std::make_unique<EventPlan>();
        for (const uint32_t* pair = perLoopList; pair[0] != kEndOfEventList; pair += 2) {
            auto* group = reinterpret_cast<EventGroup*>(groupsBase + pair[0]);
            auto* leading = reinterpret_cast<const EventElement*>(groupsBase + pair[1]);
            // A group that is not planned still gets its entry, so entry n of pairs belongs to
            // pair n of the list.
            plan->pairs.push_back(PlanPair(*plan, group, leading));
        }
        PlanSingleRuns(*plan);
    });
    return built ? plan.release() : nullptr;
}

// Null is accepted, since delete does nothing with it.
void FreeEventPlan(EventPlan* plan) {
    delete plan;
}

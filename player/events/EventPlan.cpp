#include "player/events/EventPlan.h"

#include "player/events/Evaluation.h"
#include "player/events/KindCounts.h"

#include <memory>
#include <new>

namespace {

constexpr int32_t kIntegerConstant = MakeEventCode(ObjectKind::kSystem, 0);
constexpr int32_t kStoredGlobalValue = MakeEventCode(ObjectKind::kSystem, 24);
constexpr int32_t kParenthesis = MakeEventCode(ObjectKind::kSystem, -1);
constexpr int32_t kMinus = MakeEventCode(ObjectKind::kOperator, Operator::kSubtract);

// Walks an expression's tokens as EvaluateExpression does and writes down each operand and each
// operator application in the order the evaluator makes them, so that running the code on
// integers gives the evaluator's integer. Anything else (texts, doubles, functions, the power
// operator, whose result is a double) fails the decoding.
class ExpressionDecoder {
public:
    ExpressionDecoder(const uint8_t* tokens, const uint8_t* end, std::vector<PlannedOp>& code)
        : token_(tokens), end_(end), code_(code) {}

    bool Decode() {
        size_t bound = code_.size();
        code_.push_back({PlannedOpCode::kStackBound, 0, 0, 0});
        if (!Level()) return false;
        // Every token takes at most one slot of the evaluator's stack: from a base this far
        // below its top, neither of its bounds is reached.
        int32_t limit = kExpressionStackSize - 6 - tokens_;
        if (limit < 0) return false;
        code_[bound].constant = limit;
        code_.push_back({PlannedOpCode::kEnd, 0, 0, 0});
        return true;
    }

private:
    bool Word(int32_t* word) const {
        if (end_ - token_ < 4) return false;
        *word = TokenWord(token_);
        return true;
    }
    bool Step() {
        if (end_ - token_ < int(kTokenHeadSize)) return false;
        int16_t size = TokenSize(token_);
        if (size < int(kTokenHeadSize) || size > end_ - token_) return false;
        token_ += size;
        ++tokens_;
        return true;
    }
    bool HasData(uint32_t bytes) const { return TokenSize(token_) >= int(kTokenHeadSize + bytes); }

    bool Push(uint8_t code, int32_t constant, uint16_t global) {
        if (++depth_ > kPlannedStackDepth) return false;
        code_.push_back({code, 0, global, constant});
        return true;
    }
    // A constant or a global operand; false for any other token.
    bool PushValue() {
        int32_t word;
        if (!Word(&word)) return false;
        if (word == kIntegerConstant && HasData(4))
            return Push(PlannedOpCode::kConstant, LoadI32(TokenData(token_)), 0) && Step();
        if (word == kStoredGlobalValue && HasData(6))
            return Push(PlannedOpCode::kGlobal, 0, LoadU16(TokenData(token_) + 4)) && Step();
        return false;
    }
    // The application that follows a push takes the pushed value as its right operand.
    bool Apply(uint32_t operatorWord) {
        int16_t number = int16_t(operatorWord >> 16);
        if (number == Operator::kPower) return false;
        --depth_;
        PlannedOp& last = code_.back();
        if (last.code == PlannedOpCode::kConstant) {
            last.code = PlannedOpCode::kApplyConstant;
            last.operation = uint8_t(number);
        } else if (last.code == PlannedOpCode::kGlobal) {
            last.code = PlannedOpCode::kApplyGlobal;
            last.operation = uint8_t(number);
        } else {
            code_.push_back({PlannedOpCode::kApply, uint8_t(number), 0, 0});
        }
        return true;
    }

    bool Operand() {
        int32_t word;
        if (!Word(&word)) return false;
        if (word == kIntegerConstant || word == kStoredGlobalValue) return PushValue();
        if ((word & 0xFFFF) == 0 && (uint32_t(word) >> 16) != uint32_t(Operator::kSubtract))
            return Push(PlannedOpCode::kConstant, 0, 0); // stands for 0 and stays for the operator step
        if (word == kParenthesis) {
            if (!Step() || !Level() || !Word(&word)) return false;
            return word == 0 || Step();
        }
        if (word == kMinus) {
            // Each sign negates the operand that follows the run of them.
            int negations = 0;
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
        std::vector<uint32_t> operators{0};
        size_t s = 0;
        for (;;) {
            ++s;
            if (!Operand()) return false;
            for (;;) {
                int32_t word;
                if (!Word(&word)) return false;
                if (!IsOperatorWord(word)) {
                    for (size_t k = s - 1; k != 0; --k)
                        if (!Apply(operators[k])) return false;
                    return true;
                }
                if (uint32_t(word) > operators[s - 1]) {
                    operators.resize(s + 1);
                    operators[s] = uint32_t(word);
                    if (!Step()) return false;
                    break;
                }
                --s;
                if (!Apply(operators[s])) return false;
            }
        }
    }

    const uint8_t* token_;
    const uint8_t* end_;
    std::vector<PlannedOp>& code_;
    int depth_ = 0;
    int32_t tokens_ = 0;
};

// Decodes an expression parameter into the plan's code; false when it is no integer expression.
bool DecodeExpression(EventParameter* parameter, std::vector<PlannedOp>& code, uint32_t* at) {
    if (!IsExpressionType(parameter->type) || ParameterDataSize(parameter) < 2) return false;
    size_t start = code.size();
    const uint8_t* end = ParameterData(parameter) + ParameterDataSize(parameter);
    if (!ExpressionDecoder(ExpressionTokens(parameter), end, code).Decode()) {
        code.resize(start);
        return false;
    }
    *at = uint32_t(start);
    return true;
}

// A comparison parameter: a constant with its code, or a code and an expression.
bool DecodeComparison(EventParameter* parameter, std::vector<PlannedOp>& code, uint32_t* at,
                      uint8_t* comparison) {
    uint16_t stored;
    if (parameter->type == ParameterTypes::kCompareConstant) {
        *at = uint32_t(code.size());
        code.push_back({PlannedOpCode::kConstant, 0, 0, int32_t(ParameterU32(parameter, 0))});
        code.push_back({PlannedOpCode::kEnd, 0, 0, 0});
        stored = ParameterU16(parameter, 8);
    } else {
        if (!DecodeExpression(parameter, code, at)) return false;
        stored = ParameterU16(parameter, 0);
    }
    *comparison = uint8_t(stored <= 5 ? stored : 6); // 6 and beyond answer 0
    return true;
}

// The global a parameter stores (the plain index form only).
bool DecodeGlobalIndex(const EventParameter* parameter, PlanStep& step) {
    if (parameter->type != ParameterTypes::kShort || ParameterDataSize(parameter) < 2) return false;
    step.global = ParameterU16(parameter, 0);
    return true;
}

PlanStep ConditionStep(EventCondition* condition, std::vector<PlannedOp>& code) {
    PlanStep step{};
    step.element = condition;
    step.condition = ResolveLoopCondition(condition->kind, condition->number);
    if (condition->kind != ObjectKind::kSystem || ParameterCount(condition) < 2) return step;
    EventParameter* first = FirstParameter(condition);
    EventParameter* second = NextParameter(first);
    size_t mark = code.size();
    if (condition->number == -8 && DecodeGlobalIndex(first, step) &&
        DecodeComparison(second, code, &step.first, &step.comparison))
        step.kind = PlanStepKind::kCompareGlobal;
    else if (condition->number == -3 && DecodeExpression(first, code, &step.first) &&
             DecodeComparison(second, code, &step.second, &step.comparison))
        step.kind = PlanStepKind::kCompareValues;
    else
        code.resize(mark);
    return step;
}

PlanStep ActionStep(EventAction* action, std::vector<PlannedOp>& code) {
    PlanStep step{};
    step.element = action;
    step.action = ResolveAction(action->kind, action->number);
    if (action->kind != ObjectKind::kSystem || ParameterCount(action) < 2) return step;
    uint8_t kind = action->number == 3   ? PlanStepKind::kSetGlobal
                   : action->number == 4 ? PlanStepKind::kSubtractFromGlobal
                   : action->number == 5 ? PlanStepKind::kAddToGlobal
                                         : PlanStepKind::kCall;
    EventParameter* first = FirstParameter(action);
    if (kind != PlanStepKind::kCall && DecodeGlobalIndex(first, step) &&
        DecodeExpression(NextParameter(first), code, &step.first))
        step.kind = kind;
    return step;
}

bool IsOrCondition(const EventElement* element) {
    return element->kind == ObjectKind::kSystem && (element->number == -24 || element->number == -25);
}

// The planned group of a pair, or kUnplanned for a group with OR conditions (evaluated the
// general way) or a pair that does not lead with the group's first condition.
uint32_t PlanGroup(EventPlan& plan, EventGroup* group, const EventElement* leading) {
    EventElement* element = FirstElement(group);
    if (element != leading) return EventPlan::kUnplanned;
    for (int i = 0; i < group->conditionCount; ++i, element = NextElement(element))
        if (IsOrCondition(element)) return EventPlan::kUnplanned;
    PlannedGroup planned{uint32_t(plan.steps.size()), group->conditionCount, group->actionCount};
    element = FirstElement(group);
    for (int i = 0; i < group->conditionCount; ++i, element = NextElement(element))
        plan.steps.push_back(ConditionStep(static_cast<EventCondition*>(element), plan.code));
    for (int i = 0; i < group->actionCount; ++i, element = NextElement(element))
        plan.steps.push_back(ActionStep(static_cast<EventAction*>(element), plan.code));
    plan.groups.push_back(planned);
    return uint32_t(plan.groups.size() - 1);
}

} // namespace

EventPlan* BuildEventPlan(const uint32_t* perLoopList, uint8_t* groupsBase) {
    if (!perLoopList || !groupsBase || perLoopList[0] == kEndOfEventList) return nullptr;
    try {
        auto plan = std::make_unique<EventPlan>();
        for (const uint32_t* pair = perLoopList; pair[0] != kEndOfEventList; pair += 2) {
            auto* group = reinterpret_cast<EventGroup*>(groupsBase + pair[0]);
            auto* leading = reinterpret_cast<const EventElement*>(groupsBase + pair[1]);
            plan->pairGroups.push_back(PlanGroup(*plan, group, leading));
        }
        return plan.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FreeEventPlan(EventPlan* plan) {
    delete plan;
}

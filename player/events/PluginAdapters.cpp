// Routines of the plug-in form (extensions, and the own routines of rich text and
// sub-applications) run through these adapters: they find the object, evaluate its first two
// parameters, call the routine and type its answer.
#include "player/events/CommonObjectRoutines.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/events/Selection.h"
#include "player/runtime/ScopeGuard.h"

namespace {

// The routine sets these bits to say how its answer is to be read. The condition and expression
// adapters clear them before and after a call, so no answer takes its type from an earlier one.
constexpr uint16_t kResultBits = ObjectStateFlags::kFloatResult | ObjectStateFlags::kStringResult;

// Squeezes a value into one machine word for the routine: a string as its address, a double as the
// bit pattern of a float, the rest as the integer.
intptr_t OwnForm(const ValueRecord& value) {
    switch (value.type) {
        case ValueType::kString: return reinterpret_cast<intptr_t>(ValueToString(value));
        case ValueType::kDouble: return FloatToValue(float(value.number));
        default: return value.integer;
    }
}

// A routine's answer as a value: typed by the result bits the routine set, else by the type of
// the parameter that brought the comparison (a float answer compares as a number, never as its
// bit pattern).
ValueRecord TypedAnswer(const ObjectHeader* object, intptr_t answer, int32_t parameterType) {
    // The string bit is tested first and wins when both bits are set; a null answer becomes the
    // empty text.
    if (object->stateFlags & ObjectStateFlags::kStringResult)
        return StringValue(answer ? reinterpret_cast<const char*>(answer) : kEmptyText);
    if (object->stateFlags & ObjectStateFlags::kFloatResult) return DoubleValue(ValueToFloat(answer));
    switch (parameterType) {
        case ValueType::kString:
            return StringValue(answer ? reinterpret_cast<const char*>(answer) : kEmptyText);
        case ValueType::kDouble: return DoubleValue(ValueToFloat(answer));
        default: return IntegerValue(int32_t(answer));
    }
}

// The first two parameters of a routine that has one or two; a routine with more reads them
// itself through the parameter service, and gets 0 and 0.
struct RoutineArguments {
    intptr_t values[2] = {0, 0};
    int comparison = -1; // the parameter (0 or 1) that brought a comparison code
    ExtensionParameterValue compared{};
    bool ok = true;
};

RoutineArguments ReadArguments(FrameRunState* f, EventElement* element) {
    RoutineArguments arguments;
    int count = ParameterCount(element);
    // With three or more parameters nothing is evaluated here and no comparison is recorded, so
    // Judge takes the answer as plain true or false.
    if (count < 1 || count > 2) return arguments;
    EventParameter* parameter = FirstParameter(element);
    for (int i = 0; i < count; ++i, parameter = NextParameter(parameter)) {
        ExtensionParameterValue value = EvaluateExtensionParameter(f, parameter, element, i);
        if (!value.ok) {
            arguments.ok = false;
            return arguments;
        }
        arguments.values[i] = value.value;
        // If both parameters bring a comparison code, the second replaces the first.
        if (value.comparisonCode) {
            arguments.comparison = i;
            arguments.compared = value;
        }
    }
    return arguments;
}

int Judge(FrameRunState* f, ObjectHeader* object, intptr_t answer, const RoutineArguments& arguments) {
    if (arguments.comparison < 0) return answer != 0;
    ValueRecord result = TypedAnswer(object, answer, arguments.compared.type);
    // The answer stands on the left, the evaluated parameter on the right. Comparison codes travel
    // raised by 1, so that 0 can mean none; a stored code of 2 arrives as 3 and is lowered to 2
    // again.
    return CompareValueRecords(result, f->comparisonSlots[arguments.comparison],
                               arguments.compared.comparisonCode - 1);
}

// A routine of the plug-in form reads the data its own kind keeps after the header, so it is
// only ever handed an object of the element's kind: a program whose element names an object of
// another kind reaches no routine.
bool OfKind(const ObjectHeader* object, int16_t kind) {
    return object && object->kind == kind;
}

} // namespace

ExtensionParameterValue EvaluateExtensionParameter(FrameRunState* frameRunState, EventParameter* parameter,
                                                   EventElement* element, int slot) {
    FrameRunState* f = frameRunState;
    ExtensionParameterValue result{0, ValueType::kInteger, 0, true};
    bool comparisonSlot = slot == 0 || slot == 1;
    switch (parameter->type) {
        case ParameterType::kObject:
            // An action's routine gets the object itself, and a missing one cancels the call
            // through ok; outside that case the routine gets the parameter.
            if (f->inActions && !IsCondition(element)) {
                ObjectHeader* object = GetActionParamObject(f, parameter, static_cast<EventAction*>(element));
                if (!object) result.ok = false;
                result.value = reinterpret_cast<intptr_t>(object);
            } else {
                result.value = reinterpret_cast<intptr_t>(parameter);
            }
            break;
        case ParameterType::kShortExpression:
            // Stored as an expression: the routine gets its value, not the word before it.
            result.value = ReadIntParameter(f, parameter);
            break;
        case ParameterType::kPosition: {
            PositionRecord record;
            ReadPosition at;
            if (ReadPositionRecord(ParameterData(parameter), ParameterDataSize(parameter), &record))
                ReadPositionParameter(f, record, 0, &at);
            // x fills the upper 16 bits and y the lower ones: x 3 and y -2 give 0x0003FFFE. The
            // mask keeps a negative y from spilling into x.
            result.value = int32_t(uint32_t(at.x) << 16 | (uint32_t(at.y) & 0xFFFF));
            break;
        }
        case ParameterType::kExpression:
        case ParameterType::kComparison: {
            ValueRecord value = LoadValue(ReadValueParameter(f, parameter));
            // In slots 0 and 1 the full value goes to comparisonSlots, where Judge finds it. The
            // result type stays integer there, so a routine that answers such a comparison with a
            // float or a text must set its result bit.
            if (comparisonSlot) {
                f->comparisonSlots[slot] = value;
                result.value = ValueToInt(value);
            } else {
                result.value = OwnForm(value);
                result.type = value.type;
                result.number = value.number;
            }
            if (parameter->type == ParameterType::kComparison)
                result.comparisonCode = ParameterU16(parameter, 0) + 1;
            break;
        }
        case ParameterType::kDirectionMask:
            result.value = RandomDirectionFromMask(f, ParameterU32(parameter, 0));
            break;
        case ParameterType::kCompareConstant:
            // The constant takes the first four bytes and its comparison code the word at byte 8.
            result.value = int32_t(ParameterU32(parameter, 0));
            result.comparisonCode = ParameterU16(parameter, 8) + 1;
            if (comparisonSlot) f->comparisonSlots[slot] = IntegerValue(int32_t(result.value));
            break;
        case ParameterType::kStringExpression:
            result.value = reinterpret_cast<intptr_t>(ReadStringParameter(f, parameter));
            result.type = ValueType::kString;
            break;
        case ParameterType::kStringComparison: {
            const char* text = ReadStringParameter(f, parameter);
            if (comparisonSlot) f->comparisonSlots[slot] = StringValue(text);
            result.value = reinterpret_cast<intptr_t>(text);
            // The string type makes TypedAnswer read an answer without result bits as a text
            // address.
            result.type = ValueType::kString;
            result.comparisonCode = ParameterU16(parameter, 0) + 1;
            break;
        }
        default:
            // Short values are sign-extended, so a stored 0xFFFF becomes -1; a type that belongs
            // to none of the three groups hands over the parameter itself.
            if (IsLongType(parameter->type))
                result.value = int32_t(ParameterU32(parameter, 0));
            else if (IsShortType(parameter->type))
                result.value = int16_t(ParameterU16(parameter, 0));
            else if (IsDataAddressType(parameter->type))
                result.value = reinterpret_cast<intptr_t>(ParameterData(parameter));
            else
                result.value = reinterpret_cast<intptr_t>(parameter);
            break;
    }
    return result;
}

void CallActionRoutine(FrameRunState* frameRunState, EventAction* action, ActionRoutine routine) {
    ObjectHeader* object = GetActionObject(frameRunState, action);
    if (!OfKind(object, action->kind)) return;
    object->currentParameter = ParameterCount(action) > 0 ? FirstParameter(action) : nullptr;
    RoutineArguments arguments = ReadArguments(frameRunState, action);
    if (!arguments.ok) return;
    // Written after the arguments, because evaluating them can run an expression routine of the
    // same object, which leaves its own number in routineCode. The first number past the common
    // range becomes 0.
    object->routineCode = action->number - kCommonRange;
    routine(object, arguments.values[0], arguments.values[1]);
}

int CallTriggeredConditionRoutine(FrameRunState* frameRunState, EventCondition* condition,
                                  ConditionRoutine routine, ObjectHeader* object) {
    if (!OfKind(object, condition->kind)) return 0;
    // Own condition numbers run downwards below the common range: -(kCommonRange + 1) becomes 0
    // and the next lower one 1.
    object->routineCode = -(kCommonRange + 1) - condition->number;
    object->currentParameter = ParameterCount(condition) > 0 ? FirstParameter(condition) : nullptr;
    RoutineArguments arguments = ReadArguments(frameRunState, condition);
    if (!arguments.ok) return 0;
    object->stateFlags = uint16_t((object->stateFlags & ~kResultBits) | ObjectStateFlags::kTriggeredCall);
    intptr_t answer = routine(object, arguments.values[0], arguments.values[1]);
    // Judge reads the result bits through TypedAnswer, so they are cleared only after it.
    int result = Judge(frameRunState, object, answer, arguments);
    object->stateFlags &= uint16_t(~kResultBits);
    if (result) SelectObject(frameRunState, object);
    return result;
}

int CallLoopConditionRoutine(FrameRunState* frameRunState, EventCondition* condition,
                             ConditionRoutine routine) {
    FrameRunState* f = frameRunState;
    int32_t count;
    ObjectHeader* object = FirstSelectedObject(f, condition, &count);
    if (!object) return 0;
    bool negated = condition->options & kElementNot;
    // maxObjects bounds the walk, so links that form a ring cannot hold it forever.
    for (int32_t steps = f->maxObjects; object && steps-- > 0; object = NextSelectedObject(f)) {
        const bool kept = [&] {
            // The walk of the selection survives whatever the routine and the parameters evaluate.
            auto restoreWalk = RestoreOnExit(f->walkObject, f->walkLink, f->qualifierWalk);
            object->currentParameter = ParameterCount(condition) > 0 ? FirstParameter(condition) : nullptr;
            RoutineArguments arguments = ReadArguments(f, condition);
            // This drops the object even from a negated condition, since there is no answer that
            // could be turned round.
            if (!arguments.ok || !OfKind(object, condition->kind)) return false;
            object->stateFlags &= uint16_t(~(kResultBits | ObjectStateFlags::kTriggeredCall));
            object->routineCode = -(kCommonRange + 1) - condition->number;
            intptr_t answer = routine(object, arguments.values[0], arguments.values[1]);
            const bool passed = Judge(f, object, answer, arguments);
            object->stateFlags &= uint16_t(~kResultBits);
            // A negated condition keeps the objects that fail, decided one by one rather than for
            // the whole selection.
            return passed != negated;
        }();
        // The lambda has ended by now, so the walk is restored before the selection changes and
        // the walk steps on.
        if (!kept) {
            DeselectObject(f, object);
            --count;
        }
    }
    // count started from the selection's own count and fell by one per drop; the condition holds
    // while at least one object is left.
    return count > 0;
}

void CallExpressionRoutine(FrameRunState* frameRunState, ExpressionRoutine routine) {
    FrameRunState* f = frameRunState;
    // Remembered because evaluating nested parameters may move stackIndex; the answer belongs in
    // the slot where this expression began.
    const int32_t slot = f->stackIndex;
    const uint8_t* token = f->tokenPointer;
    ObjectHeader* object = GetConditionObject(f, TokenReference(token));
    if (!OfKind(object, TokenKind(token))) {
        *f->valueStack[slot] = IntegerValue(0);
        return;
    }
    object->stateFlags &= uint16_t(~kResultBits);
    object->routineCode = TokenNumber(token) - kCommonRange;
    // The routine gets the address of the token pointer, not a copy, so it can move the pointer on
    // as it reads its parameters.
    intptr_t answer = routine(object, reinterpret_cast<intptr_t>(&f->tokenPointer));
    f->stackIndex = slot;
    ValueRecord* value = f->valueStack[slot];
    if (object->stateFlags & ObjectStateFlags::kStringResult)
        *value = StringValue(answer ? reinterpret_cast<const char*>(answer) : kEmptyText);
    else if (object->stateFlags & ObjectStateFlags::kFloatResult)
        *value = DoubleValue(ValueToFloat(answer));
    else
        *value = IntegerValue(int32_t(answer));
    object->stateFlags &= uint16_t(~kResultBits);
}

// value stands on the left of the comparison, whose code is the first word of the parameter; a
// condition without parameters is false.
int CompareWithIntParameter(FrameRunState* frameRunState, EventCondition* condition, int32_t value) {
    if (ParameterCount(condition) < 1) return 0;
    EventParameter* parameter = FirstParameter(condition);
    return CompareInts(value, ReadIntParameter(frameRunState, parameter), ParameterU16(parameter, 0));
}

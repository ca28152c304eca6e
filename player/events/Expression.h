#pragma once
// The expression evaluator and the typed values it works on. A parameter's expression is a
// stream of tokens: operands (constants, values of objects and of the system, function calls
// that read their own arguments) between two-operand operators. The evaluator works on the
// frame run state's value stack and token pointer and allocates nothing; strings that
// expressions make live in the run state's ring of temporary strings until the loop ends.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ValueRecord.h"
#include "player/events/EventRecords.h"
#include "player/runtime/ScopeGuard.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The text that stands for every absent string result.
extern const char kEmptyText[];

// A double truncated toward zero; NaN, infinities and values outside the 32-bit range give
// INT32_MIN, as the processor's own conversion does.
inline int32_t DoubleToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return int32_t(value);
}

inline ValueRecord IntegerValue(int32_t value) {
    ValueRecord record;
    record.type = ValueType::kInteger;
    record.number = 0;
    record.integer = value;
    return record;
}
inline ValueRecord DoubleValue(double value) {
    ValueRecord record;
    record.type = ValueType::kDouble;
    record.number = value;
    return record;
}
inline ValueRecord StringValue(const char* text) {
    ValueRecord record;
    record.type = ValueType::kString;
    record.number = 0;
    record.string = text;
    return record;
}

// Records are read and written field by field where a routine may have just written them: a
// whole-record copy right after a narrower store would stall on the store.
inline void SetIntegerValue(ValueRecord* record, int32_t value) {
    record->type = ValueType::kInteger;
    uint64_t bits = uint32_t(value);
    std::memcpy(&record->number, &bits, 8);
}
inline ValueRecord LoadValue(const ValueRecord* record) {
    ValueRecord copy;
    copy.type = record->type;
    std::memcpy(&copy.number, &record->number, 8);
    return copy;
}
inline void CopyValue(ValueRecord* to, const ValueRecord* from) {
    to->type = from->type;
    std::memcpy(&to->number, &from->number, 8);
}

// The conversions of the parameter readers.
inline int32_t ValueToInt(const ValueRecord& value) {
    if (value.type == ValueType::kInteger) return value.integer;
    if (value.type == ValueType::kDouble) return DoubleToInt32(value.number);
    return 0;
}
inline double ValueToDouble(const ValueRecord& value) {
    if (value.type == ValueType::kInteger) return value.integer;
    if (value.type == ValueType::kDouble) return value.number;
    return 0.0;
}
inline const char* ValueToString(const ValueRecord& value) {
    return value.type == ValueType::kString && value.string ? value.string : kEmptyText;
}

// Gives the run state its 256 value records (all integer 0) and frees them.
bool AllocExpressionStack(FrameRunState* frameRunState);
void FreeExpressionStack(FrameRunState* frameRunState);

// The value slot that the operand routine being called writes.
inline ValueRecord* CurrentValue(FrameRunState* frameRunState) {
    return frameRunState->valueStack[frameRunState->stackIndex];
}

// Moves the token pointer past the token it is on, unless that token ends the stream.
inline void StepPastToken(FrameRunState* frameRunState) {
    const uint8_t* token = frameRunState->tokenPointer;
    if (TokenWord(token) != 0) frameRunState->tokenPointer = token + TokenSize(token);
}

// Evaluates from the token pointer; the pointer is left on the token that ended the
// expression. The answer is a stack slot, valid until the next evaluation.
ValueRecord* EvaluateExpression(FrameRunState* frameRunState);

// Parameter readers. A parameter that holds no expression reads as integer 0.
ValueRecord* ExpressionZeroRecord();
inline ValueRecord* ReadValueParameter(FrameRunState* frameRunState, const EventParameter* parameter) {
    if (!parameter || !IsExpressionType(parameter->type)) return ExpressionZeroRecord();
    auto restoreTokens = RestoreOnExit(frameRunState->tokenPointer);
    frameRunState->tokenPointer = ExpressionTokens(parameter);
    return EvaluateExpression(frameRunState);
}
int32_t ReadIntParameter(FrameRunState* frameRunState, const EventParameter* parameter);
double ReadDoubleParameter(FrameRunState* frameRunState, const EventParameter* parameter);
const char* ReadStringParameter(FrameRunState* frameRunState, const EventParameter* parameter);
// How a parameter stores its number: a 16-bit word read signed or unsigned, or a 32-bit word
// (its bits answered as they are).
enum class StoredNumber : uint8_t { kSigned16, kUnsigned16, kWord32 };
// A parameter stored in one of two forms, told apart by its type: a stored number or an
// expression. The form names the type of one of the two; a parameter of any other type holds the
// other. A missing parameter reads as `missing`.
struct NumberOrExpression {
    int16_t type;
    bool typeIsNumber;
    StoredNumber stored;
};
constexpr NumberOrExpression NumberWhenType(int16_t type, StoredNumber stored = StoredNumber::kSigned16) {
    return {type, true, stored};
}
constexpr NumberOrExpression ExpressionWhenType(int16_t type, StoredNumber stored = StoredNumber::kSigned16) {
    return {type, false, stored};
}
inline int32_t ReadNumberOrExpression(FrameRunState* frameRunState, const EventParameter* parameter,
                                      NumberOrExpression form, int32_t missing) {
    if (!parameter) return missing;
    const bool stored = (parameter->type == form.type) == form.typeIsNumber;
    if (!stored) return ReadIntParameter(frameRunState, parameter);
    switch (form.stored) {
        case StoredNumber::kSigned16: return int16_t(ParameterU16(parameter, 0));
        case StoredNumber::kUnsigned16: return ParameterU16(parameter, 0);
        case StoredNumber::kWord32: return int32_t(ParameterU32(parameter, 0));
    }
    return missing;
}
// The same, evaluating from the token pointer (operand routines reading their arguments).
int32_t ReadNextInt(FrameRunState* frameRunState);
double ReadNextDouble(FrameRunState* frameRunState);
const char* ReadNextString(FrameRunState* frameRunState);

// The longest text the player makes: four times a rich text's whole file, so no text an object
// holds is cut, while a text doubled in every loop stops there.
inline constexpr size_t kMaxTempString = size_t(4) << 20;
// A block of length + 2 bytes that lives until the loop ends, or until the ring wraps over its
// slot once the fast-loop pass that made it is over; null when memory is short.
char* AllocTempString(FrameRunState* frameRunState, size_t length);
// Around each pass of a fast loop: what a finished pass made may be taken back by the ring.
void BeginTempStringPass(FrameRunState* frameRunState);
void EndTempStringPass(FrameRunState* frameRunState);
// A temporary copy of a text; the empty text when memory is short.
const char* TempStringCopy(FrameRunState* frameRunState, const char* text, size_t length);
void FreeTempStrings(FrameRunState* frameRunState);

// Comparison codes 0 =, 1 <>, 2 <=, 3 <, 4 >=, 5 >; any other code, any comparison with a NaN
// and any mix of a string with a number answer 0. Strings compare byte by byte, unsigned.
int CompareValueRecords(const ValueRecord& a, const ValueRecord& b, int code);
inline int CompareInts(int32_t a, int32_t b, int code) {
    switch (code) {
        case ComparisonCode::kEqual: return a == b;
        case ComparisonCode::kDifferent: return a != b;
        case ComparisonCode::kLessOrEqual: return a <= b;
        case ComparisonCode::kLess: return a < b;
        case ComparisonCode::kGreaterOrEqual: return a >= b;
        case ComparisonCode::kGreater: return a > b;
        default: return 0;
    }
}

// An operator on two integers: + - * wrap, a division or modulo by 0 gives 0, and
// INT32_MIN / -1 wraps to itself.
inline int32_t IntegerOperation(int16_t number, int32_t a, int32_t b) {
    uint32_t ua = uint32_t(a), ub = uint32_t(b);
    switch (number) {
        case Operator::kAdd: return int32_t(ua + ub);
        case Operator::kSubtract: return int32_t(ua - ub);
        case Operator::kMultiply: return int32_t(ua * ub);
        case Operator::kDivide:
            if (b == 0) return 0;
            if (b == -1) return int32_t(0u - ua);
            return a / b;
        case Operator::kModulo:
            if (b == 0 || b == -1) return 0;
            return a % b;
        case Operator::kAnd: return a & b;
        case Operator::kOr: return a | b;
        case Operator::kXor: return a ^ b;
        default: return a;
    }
}

// One operator applied to two slots, the result in the left one (exposed for tests and for
// the actions that add to and subtract from values).
void ApplyOperator(FrameRunState* frameRunState, int16_t number, ValueRecord* left, ValueRecord* right);
// The same from an operator token's first word; integers are added, subtracted and multiplied
// in place.
inline void ApplyOperatorWord(FrameRunState* frameRunState, uint32_t word, ValueRecord* left,
                              ValueRecord* right) {
    int16_t number = int16_t(word >> 16);
    if (left->type == ValueType::kInteger && right->type == ValueType::kInteger &&
        number <= Operator::kMultiply) {
        uint32_t a = uint32_t(left->integer), b = uint32_t(right->integer);
        SetIntegerValue(left, int32_t(number == Operator::kAdd        ? a + b
                                      : number == Operator::kSubtract ? a - b
                                                                      : a * b));
        return;
    }
    ApplyOperator(frameRunState, number, left, right);
}
// Integers and doubles change sign (integers wrap); texts stay.
inline void NegateValue(ValueRecord* value) {
    if (value->type == ValueType::kInteger)
        SetIntegerValue(value, int32_t(0u - uint32_t(value->integer)));
    else if (value->type == ValueType::kDouble)
        value->number = -value->number;
}

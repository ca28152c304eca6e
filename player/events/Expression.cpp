#include "player/events/Expression.h"
#include "player/events/Evaluation.h"

#include "player/events/EventGlobals.h"
#include "player/events/EventServices.h"
#include "player/events/RoutineTables.h"
#include "player/runtime/Alloc.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

const char kEmptyText[] = "";

namespace {

// Answered where no slot is left to evaluate into; cleared at every use.
ValueRecord* ZeroRecord() {
    static ValueRecord zero;
    zero = IntegerValue(0);
    return &zero;
}

void Concatenate(FrameRunState* frameRunState, ValueRecord* left, const ValueRecord* right) {
    const char* a = ValueToString(*left);
    const char* b = ValueToString(*right);
    // A join past the longest text keeps what fits: a text doubled every loop stops growing there.
    size_t la = strnlen(a, kMaxTempString), lb = strnlen(b, kMaxTempString - la);
    char* joined = AllocTempString(frameRunState, la + lb);
    if (!joined) {
        *left = StringValue(kEmptyText);
        return;
    }
    std::memcpy(joined, a, la);
    std::memcpy(joined + la, b, lb);
    joined[la + lb] = 0;
    *left = StringValue(joined);
}

} // namespace

bool AllocExpressionStack(FrameRunState* frameRunState) {
    ValueRecord* records = nullptr;
    if (!AllocZeroedWithRetry(kExpressionStackSize * sizeof(ValueRecord), &records)) return false;
    for (int i = 0; i < kExpressionStackSize; ++i) frameRunState->valueStack[i] = &records[i];
    frameRunState->stackIndex = 0;
    return true;
}

void FreeExpressionStack(FrameRunState* frameRunState) {
    std::free(frameRunState->valueStack[0]);
    for (auto& slot : frameRunState->valueStack) slot = nullptr;
}

void ApplyOperator(FrameRunState* frameRunState, int16_t number, ValueRecord* left, ValueRecord* right) {
    if (left->type == ValueType::kString || right->type == ValueType::kString) {
        // Only two strings add up; any other mix leaves the left operand as it is.
        if (number == Operator::kAdd && left->type == ValueType::kString && right->type == ValueType::kString)
            Concatenate(frameRunState, left, right);
        return;
    }
    bool leftNumeric = left->type == ValueType::kInteger || left->type == ValueType::kDouble;
    bool rightNumeric = right->type == ValueType::kInteger || right->type == ValueType::kDouble;
    if (!leftNumeric || !rightNumeric) return;
    if (number == Operator::kPower) {
        *left = DoubleValue(std::pow(ValueToDouble(*left), ValueToDouble(*right)));
        return;
    }
    if (left->type != right->type) {
        if (left->type == ValueType::kInteger)
            *left = DoubleValue(left->integer);
        else
            *right = DoubleValue(right->integer);
    }
    if (left->type == ValueType::kInteger) {
        SetIntegerValue(left, IntegerOperation(number, left->integer, right->integer));
        return;
    }
    double a = left->number, b = right->number;
    switch (number) {
        case Operator::kAdd: left->number = a + b; break;
        case Operator::kSubtract: left->number = a - b; break;
        case Operator::kMultiply: left->number = a * b; break;
        case Operator::kDivide: left->number = b == 0.0 ? 0.0 : a / b; break;
        case Operator::kModulo: left->number = b == 0.0 ? 0.0 : std::fmod(a, b); break;
        case Operator::kAnd:
        case Operator::kOr:
        case Operator::kXor:
            *left = IntegerValue(IntegerOperation(number, DoubleToInt32(a), DoubleToInt32(b)));
            break;
        default: break;
    }
}

namespace {

using TokenWords::kIntegerConstant;
using TokenWords::kStoredGlobalValue;

} // namespace

ValueRecord* EvaluateExpression(FrameRunState* frameRunState) {
    FrameRunState* const f = frameRunState;
    const int32_t base = f->stackIndex;
    // Each level needs its base, one operand and room for the routines it calls.
    if (base < 0 || base > kExpressionStackSize - 3) return ZeroRecord();
    ValueRecord* const* slots = f->valueStack;
    uint32_t* operators = f->operatorStack;
    operators[base] = 0;
    // The token pointer and the stack index live in registers here; they go to the run state
    // only around the routines that read or move them.
    const uint8_t* token = f->tokenPointer;
    int32_t s = base;
    for (;;) {
        // An operand. A kind-0 token other than the unary minus is no operand: it stands for 0
        // and is left for the operator step, which ends the expression there.
        ValueRecord* slot = slots[++s];
        int32_t word = TokenWord(token);
        if (word == kIntegerConstant) {
            // The commonest operands are read here rather than through their routines.
            SetIntegerValue(slot, LoadI32(TokenData(token)));
            token += TokenSize(token);
        } else if (word == kStoredGlobalValue &&
                   ReadNumericGlobalValue(f, LoadU16(TokenData(token) + 4), slot)) {
            token += TokenSize(token);
        } else if ((word & 0xFFFF) == 0 && (uint32_t(word) >> 16) != uint32_t(Operator::kSubtract)) {
            SetIntegerValue(slot, 0);
        } else {
            f->stackIndex = s;
            f->tokenPointer = token;
            uint32_t number = uint32_t(word) >> 16;
            if ((word & 0xFFFF) == 0xFFFF && number < kSystemKindRoutines.counts.expressions)
                kSystemKindRoutines.expressions[number](f); // the system kind's own, without its dispatcher
            else
                CallOperand(f);
            token = f->tokenPointer;
            if (TokenWord(token) != 0) token += TokenSize(token);
        }
        // Operators: one that binds more tightly than the pending one waits for its right
        // operand; any other first applies the pending one.
        for (;;) {
            word = TokenWord(token);
            if (!IsOperatorWord(word)) goto end;
            if (uint32_t(word) > operators[s - 1]) {
                if (s + 1 >= kExpressionStackSize) goto end;
                operators[s] = uint32_t(word);
                token += TokenSize(token);
                break;
            }
            --s;
            ApplyOperatorWord(f, operators[s], slots[s], slots[s + 1]);
        }
    }
end:
    for (int32_t k = s - 1; k != base; --k) ApplyOperatorWord(f, operators[k], slots[k], slots[k + 1]);
    f->stackIndex = base;
    f->tokenPointer = token;
    return slots[base + 1];
}

ValueRecord* ExpressionZeroRecord() {
    return ZeroRecord();
}

int32_t ReadIntParameter(FrameRunState* frameRunState, const EventParameter* parameter) {
    return ValueToInt(*ReadValueParameter(frameRunState, parameter));
}
double ReadDoubleParameter(FrameRunState* frameRunState, const EventParameter* parameter) {
    return ValueToDouble(*ReadValueParameter(frameRunState, parameter));
}
const char* ReadStringParameter(FrameRunState* frameRunState, const EventParameter* parameter) {
    return ValueToString(*ReadValueParameter(frameRunState, parameter));
}
int32_t ReadNextInt(FrameRunState* frameRunState) {
    return ValueToInt(*EvaluateExpression(frameRunState));
}
double ReadNextDouble(FrameRunState* frameRunState) {
    return ValueToDouble(*EvaluateExpression(frameRunState));
}
const char* ReadNextString(FrameRunState* frameRunState) {
    return ValueToString(*EvaluateExpression(frameRunState));
}

// Temporary strings carry a head: the fast-loop pass that made them, and the strings their ring
// slot held before them that were still in use. A wrap frees the string in the slot only when its
// pass is over; one made in a pass still running (or outside any pass) may still be held by an
// expression or a routine, so it stays, chained behind the new one, until the loop ends or a
// later wrap finds its pass over.
namespace {

struct TempStringHead {
    uint32_t pass; // 0: made outside any fast-loop pass
    TempStringHead* kept;
};
static_assert(sizeof(TempStringHead) == 16, "texts start aligned as blocks of malloc do");

TempStringHead* HeadOf(char* text) {
    return reinterpret_cast<TempStringHead*>(text) - 1;
}

// The frame's passes nest at most kMaxFastLoopNesting deep; deeper passes count as the innermost
// one listed.
bool PassRunning(const FrameRunState* f, uint32_t pass) {
    if (pass == 0) return true;
    for (int i = 0; i < f->tempStringPassDepth && i < kTempStringPassCapacity; ++i)
        if (f->tempStringPasses[i] == pass) return true;
    return false;
}

// The chain without the strings of passes that are over.
TempStringHead* Pruned(const FrameRunState* f, TempStringHead* head) {
    TempStringHead* first = nullptr;
    TempStringHead** link = &first;
    while (head) {
        TempStringHead* next = head->kept;
        if (PassRunning(f, head->pass)) {
            *link = head;
            link = &head->kept;
        } else {
            std::free(head);
        }
        head = next;
    }
    *link = nullptr;
    return first;
}

void FreeChain(TempStringHead* head) {
    while (head) {
        TempStringHead* next = head->kept;
        std::free(head);
        head = next;
    }
}

} // namespace

void BeginTempStringPass(FrameRunState* f) {
    if (++f->tempStringPassSerial == 0) f->tempStringPassSerial = 1;
    if (f->tempStringPassDepth >= 0 && f->tempStringPassDepth < kTempStringPassCapacity)
        f->tempStringPasses[f->tempStringPassDepth] = f->tempStringPassSerial;
    ++f->tempStringPassDepth;
}

void EndTempStringPass(FrameRunState* f) {
    if (f->tempStringPassDepth > 0) --f->tempStringPassDepth;
}

char* AllocTempString(FrameRunState* frameRunState, size_t length) {
    if (length > kMaxTempString) return nullptr;
    ChargeLoopWork(frameRunState, uint32_t(length / kTextBytesPerWorkUnit));
    TempStringHead* head = nullptr;
    if (!AllocWithRetry(sizeof(TempStringHead) + length + 2, &head)) return nullptr;
    const int32_t depth = std::min(frameRunState->tempStringPassDepth, kTempStringPassCapacity);
    head->pass = depth > 0 ? frameRunState->tempStringPasses[depth - 1] : 0;
    head->kept = nullptr;
    int32_t& index = frameRunState->tempStringIndex;
    if (index < 0 || index >= kTempStringRingSize) index = 0;
    if (char* previous = frameRunState->tempStrings[index]) {
        TempStringHead* old = HeadOf(previous);
        TempStringHead* rest = Pruned(frameRunState, old->kept);
        if (PassRunning(frameRunState, old->pass)) {
            old->kept = rest;
            head->kept = old;
        } else {
            std::free(old);
            head->kept = rest;
        }
    }
    char* block = reinterpret_cast<char*>(head + 1);
    frameRunState->tempStrings[index] = block;
    index = (index + 1) % kTempStringRingSize;
    block[0] = 0;
    return block;
}

const char* TempStringCopy(FrameRunState* frameRunState, const char* text, size_t length) {
    char* copy = AllocTempString(frameRunState, length);
    if (!copy) return kEmptyText;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void FreeTempStrings(FrameRunState* frameRunState) {
    for (auto& slot : frameRunState->tempStrings) {
        if (slot) FreeChain(HeadOf(slot));
        slot = nullptr;
    }
    frameRunState->tempStringIndex = 0;
}

int CompareValueRecords(const ValueRecord& first, const ValueRecord& second, int code) {
    if (first.type == ValueType::kInteger && second.type == ValueType::kInteger)
        return CompareInts(first.integer, second.integer, code);
    ValueRecord a = LoadValue(&first), b = LoadValue(&second);
    if (a.type == ValueType::kInteger && b.type == ValueType::kDouble)
        a = DoubleValue(a.integer);
    else if (a.type == ValueType::kDouble && b.type == ValueType::kInteger)
        b = DoubleValue(b.integer);
    if (a.type != b.type) return 0;
    if (a.type == ValueType::kInteger) return CompareInts(a.integer, b.integer, code);
    if (a.type == ValueType::kDouble) {
        double x = a.number, y = b.number;
        switch (code) { // every comparison with a NaN is false, <> included
            case ComparisonCode::kEqual: return x == y;
            case ComparisonCode::kDifferent: return x < y || x > y;
            case ComparisonCode::kLessOrEqual: return x <= y;
            case ComparisonCode::kLess: return x < y;
            case ComparisonCode::kGreaterOrEqual: return x >= y;
            case ComparisonCode::kGreater: return x > y;
            default: return 0;
        }
    }
    if (a.type == ValueType::kString) {
        int order = std::strcmp(ValueToString(a), ValueToString(b));
        return CompareInts(order, 0, code);
    }
    return 0;
}

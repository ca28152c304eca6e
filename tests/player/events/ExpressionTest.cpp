// The evaluator: the operator rule (an operator binds more tightly only when its number is
// strictly greater), types and promotion, the guards on malformed and deep streams, the typed
// comparison, the temporary strings and the parameter readers.
#include "player/events/Expression.h"
#include "player/events/EventServices.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace zrtest;

namespace {

// Infix strings or hand-built token lists are turned into bytes, evaluated on a test frame's run
// state and compared with an expected type and value. Every evaluation made through the fixture
// also checks that the evaluation stack is empty again and that the token pointer is still inside
// the stream, so even malformed input has to leave the state usable. The remaining tests call the
// comparison, the temporary string ring, the parameter readers and the double-to-integer
// conversion directly.
struct Expected {
    int32_t type;
    double number; // integer or double
    const char* text;
};
Expected Int(int32_t v) {
    return {ValueType::kInteger, double(v), nullptr};
}
Expected Dbl(double v) {
    return {ValueType::kDouble, v, nullptr};
}
Expected Txt(const char* v) {
    return {ValueType::kString, 0, v};
}

class Evaluator : public ::testing::Test {
protected:
    EventTestFrame frame;
    // Both overloads end here, so the state checks below cover sound and malformed streams alike.
    // The stream is a member because tokenPointer keeps pointing into it after the return.
    ValueRecord Evaluate(const Tokens& tokens) {
        stream_ = tokens.bytes();
        FrameRunState* f = frame.state();
        f->tokenPointer = stream_.data();
        ValueRecord value = *EvaluateExpression(f);
        // Operands and pending operators must all be popped by the end. An entry left behind would
        // take stack space from each later evaluation on the same state.
        EXPECT_EQ(f->stackIndex, 0);
        // The pointer rests on the token that ended the expression, inside the stream.
        EXPECT_GE(f->tokenPointer, stream_.data());
        // The four bytes are the word of the ending token, which must lie wholly inside the stream
        // for a caller to read it.
        EXPECT_LE(f->tokenPointer + 4, stream_.data() + stream_.size());
        return value;
    }
    ValueRecord Evaluate(const std::string& infix) { return Evaluate(ParseExpression(infix)); }
    // The type is asserted first since only the member for that type may be read; taking a number
    // for a string pointer could crash. A failed ASSERT returns from this function alone, so the
    // caller's loop still runs its other cases.
    void Check(const std::string& infix, Expected expected) {
        ValueRecord value = Evaluate(infix);
        ASSERT_EQ(value.type, expected.type) << infix;
        if (expected.type == ValueType::kInteger)
            EXPECT_EQ(value.integer, int32_t(expected.number)) << infix;
        else if (expected.type == ValueType::kDouble)
            EXPECT_DOUBLE_EQ(value.number, expected.number) << infix;
        else
            EXPECT_STREQ(value.string, expected.text) << infix;
    }

private:
    std::vector<uint8_t> stream_;
};

} // namespace

// Division outranks multiplication here: 6 * 5 / 4 is 6 * 1 = 6, where left to right would give 7.
// Likewise 1 and 2 or 4 is 1 & 6 = 0. Integer division and remainder truncate toward zero,
// division by zero gives 0, and overflow wraps to 32 bits: 65536 * 65536 is 2^32, so 0. Bitwise
// operators truncate doubles first: 6.9 and 3 is 6 & 3 = 2. When text meets a number, the left
// operand is returned unchanged.
TEST_F(Evaluator, OperatorRuleAndTypes) {
    struct Case {
        const char* infix;
        Expected result;
    } cases[] = {
        // Equal numbers apply left to right; a greater number binds first.
        {"7 - 2 + 1", Int(6)},
        {"8 / 4 * 2", Int(4)},
        {"2 * 9 / 3", Int(6)},
        {"6 * 5 / 4", Int(6)}, // 5 / 4 first, in integers
        {"10 - 2 * 3", Int(4)},
        {"1 and 2 or 4", Int(0)},          // and (or): 1 & 6
        {"2 pow 3 and 1", Dbl(2.0)},       // and binds more tightly than pow
        {"2 xor 3 * 4", Int((2 ^ 3) * 4)}, // xor is the strongest
        {"(1 + 2) * 3", Int(9)},
        {"((((1 + 2))) * (3 - 1))", Int(6)},
        {"-3 * 2", Int(-6)}, // the unary minus takes its operand alone
        {"- (2 + 3) * 2", Int(-10)},
        {"--3", Int(3)},
        {"2 * -3", Int(-6)},
        // Division and remainder.
        {"7 / 0", Int(0)},
        {"7.5 / 0.0", Dbl(0.0)},
        {"7 mod 0", Int(0)},
        {"-7 mod 3", Int(-1)},
        {"7.5 mod 2", Dbl(1.5)},
        {"-7 / 2", Int(-3)},
        {"(-2147483647 - 1) / -1", Int(INT32_MIN)},
        {"(-2147483647 - 1) mod -1", Int(0)},
        {"2147483647 + 1", Int(INT32_MIN)},
        {"65536 * 65536", Int(0)},
        // Power is always a double; a double meets an integer as a double.
        {"2 pow 3", Dbl(8.0)},
        {"2 pow -1", Dbl(0.5)},
        {"1 + 0.5", Dbl(1.5)},
        {"0.5 + 1", Dbl(1.5)},
        {"6.9 and 3", Int(2)},
        {"-6.9 or 0", Int(-6)},
        // Strings.
        {"\"ab\" + \"cd\"", Txt("abcd")},
        {"\"ab\" - \"cd\"", Txt("ab")},
        {"\"ab\" * 3", Txt("ab")},
        {"\"ab\" + 1", Txt("ab")},
        {"1 + \"ab\"", Int(1)},
        {"-\"ab\"", Txt("ab")},
        {"\"a\" + \"b\" + \"c\"", Txt("abc")},
    };
    for (const Case& c : cases) Check(c.infix, c.result);
}

TEST_F(Evaluator, MalformedStreamsStaySafe) {
    // Each stream is well-terminated, as the loader guarantees, but not a sound expression.
    struct Case {
        const char* what;
        Tokens tokens;
        int32_t result;
    };
    // Every stream gets its end token here, so no case can leave it out and send the evaluator
    // past the end of the buffer.
    auto stream = [](auto&& build) {
        Tokens t;
        build(t);
        t.end();
        return t;
    };
    // The results fit one rule: a place without a usable operand counts as integer 0. A 3 whose
    // right operand is missing therefore stays 3, and a stream that starts with an operator gives
    // 0. With two operands in a row, the first is the result and the second is not evaluated.
    Case cases[] = {
        {"an empty expression", stream([](Tokens&) {}), 0},
        {"an operator where an operand stands", stream([](Tokens& t) { t.op(6).integer(3); }), 0},
        {"a close where an operand stands", stream([](Tokens& t) { t.op(22).integer(3); }), 0},
        {"a missing right operand", stream([](Tokens& t) { t.integer(3).op(2); }), 3},
        {"a minus with nothing after it", stream([](Tokens& t) { t.integer(3).op(2).op(4); }), 3},
        {"a parenthesis that never closes", stream([](Tokens& t) { t.token(-1, -1).integer(5); }), 5},
        {"a function without arguments", stream([](Tokens& t) { t.token(-1, 22); }), 0},
        {"two operands in a row", stream([](Tokens& t) { t.integer(4).integer(5); }), 4},
        {"an operand token of kind 0", stream([](Tokens& t) { t.token(0, 30).integer(5); }), 0},
        {"an unknown object kind", stream([](Tokens& t) {
             t.token(20, 1, {0, 0, 0, 0});
         }),
         0},
    };
    for (Case& c : cases) {
        ValueRecord value = Evaluate(c.tokens);
        EXPECT_EQ(value.type, ValueType::kInteger) << c.what;
        EXPECT_EQ(value.integer, c.result) << c.what;
    }
}

// Each open parenthesis keeps a pending level on a stack of fixed size. Up to 120 levels the
// answer must be (1 + 2) * 2 = 6; at 300 and 1000 only the type and the fixture's state checks are
// required, because the value depends on where evaluation was cut short.
TEST_F(Evaluator, NestingIsBoundedByTheStack) {
    for (int depth : {20, 120, 300, 1000}) {
        std::string open(size_t(depth), '('), close(size_t(depth), ')');
        ValueRecord value = Evaluate(open + "1 + 2" + close + " * 2");
        ASSERT_EQ(value.type, ValueType::kInteger) << depth;
        // Shallow nesting is exact; deeper than the stack allows is cut short, never overrun.
        if (depth <= 120) {
            EXPECT_EQ(value.integer, 6) << depth;
        }
    }
    // A long chain of rising precedence needs one slot per pending operator, and no more.
    ValueRecord chain = Evaluate("1 + 2 - 3 * 4 / 5 mod 6 pow 7 and 8 or 9 xor 10");
    EXPECT_EQ(chain.type, ValueType::kDouble);
    std::string functions;
    for (int i = 0; i < 300; ++i) functions += "Abs(";
    functions += "-1";
    for (int i = 0; i < 300; ++i) functions += ")";
    // Function calls nest on the stack as parentheses do. At 300 levels the value may be cut
    // short, so the test asks only that the result is still a number.
    EXPECT_NE(Evaluate(functions).type, ValueType::kString);
}

// Mixed numbers compare by value, text by unsigned bytes: 0xE9 is 233 and sorts after "z" at 122,
// while as a signed char it would be -23 and sort before it. A NaN makes every comparison false,
// even kDifferent, unlike != in C++. Unknown codes and a number against a text also give 0.
TEST_F(Evaluator, ComparisonOfTypedValues) {
    double nan = std::nan("");
    struct Case {
        const char* what;
        ValueRecord a, b;
        int code;
        int result;
    } cases[] = {
        {.what = "2 = 2.0", .a = IntegerValue(2), .b = DoubleValue(2.0), .code = kEqual, .result = 1},
        {.what = "2.5 > 2", .a = DoubleValue(2.5), .b = IntegerValue(2), .code = kGreater, .result = 1},
        {.what = "-1 < 1", .a = IntegerValue(-1), .b = IntegerValue(1), .code = kLess, .result = 1},
        {.what = "B < a (bytes)", .a = StringValue("B"), .b = StringValue("a"), .code = kLess, .result = 1},
        {.what = "e-acute > z (unsigned)",
         .a = StringValue("\xE9"),
         .b = StringValue("z"),
         .code = kGreater,
         .result = 1},
        {.what = "null text = empty",
         .a = StringValue(nullptr),
         .b = StringValue(""),
         .code = kEqual,
         .result = 1},
        {.what = "ab <= ab",
         .a = StringValue("ab"),
         .b = StringValue("ab"),
         .code = kLessOrEqual,
         .result = 1},
        {.what = "NaN <> 1", .a = DoubleValue(nan), .b = DoubleValue(1.0), .code = kDifferent, .result = 0},
        {.what = "NaN = NaN", .a = DoubleValue(nan), .b = DoubleValue(nan), .code = kEqual, .result = 0},
        {.what = "NaN >= 1",
         .a = DoubleValue(nan),
         .b = IntegerValue(1),
         .code = kGreaterOrEqual,
         .result = 0},
        {.what = "code 6", .a = IntegerValue(1), .b = IntegerValue(1), .code = 6, .result = 0},
        {.what = "code -1", .a = IntegerValue(1), .b = IntegerValue(1), .code = -1, .result = 0},
        {.what = "number and text", .a = IntegerValue(0), .b = StringValue(""), .code = kEqual, .result = 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareValueRecords(c.a, c.b, c.code), c.result) << c.what;
    // Codes 0 to 5 are all the comparisons, so this shows that no operator holds for a NaN.
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(CompareValueRecords(DoubleValue(nan), DoubleValue(0), code), 0);
}

TEST_F(Evaluator, TemporaryStringsLiveInARing) {
    FrameRunState* f = frame.state();
    char* first = AllocTempString(f, 10);
    ASSERT_NE(first, nullptr);
    // Starting at 1 counts the allocation above, so the ring is exactly full afterwards and
    // nothing has been replaced yet. A temporary string is thus valid until the ring comes round
    // to its slot or FreeTempStrings runs.
    for (int i = 1; i < kTempStringRingSize; ++i) ASSERT_NE(AllocTempString(f, 1), nullptr);
    EXPECT_EQ(f->tempStrings[0], first);
    // The 257th takes the first one's slot (the first is freed: ASan would see any use of it).
    char* wrapped = AllocTempString(f, 3);
    EXPECT_EQ(f->tempStrings[0], wrapped);
    EXPECT_EQ(f->tempStringIndex, 1);
    // A request for 2^40 bytes must come back as a null pointer and not as an exception, so
    // callers have to check the result.
    EXPECT_EQ(AllocTempString(f, size_t(1) << 40), nullptr);
    FreeTempStrings(f);
    EXPECT_EQ(f->tempStringIndex, 0);
    for (char* slot : f->tempStrings) EXPECT_EQ(slot, nullptr);
}

TEST(ExpressionReaders, ConvertEachType) {
    EventTestFrame frame;
    FrameRunState* f = frame.state();
    Parameter doubleParam = Expr("-2.7"), textParam = Expr("\"7\""), intParam = Expr("7");
    // Lays out a parameter as a stored program has it: a 16-bit total size that includes the 4
    // header bytes, a 16-bit type, then the data.
    auto read = [&](const Parameter& p) {
        // Static storage keeps the bytes alive after the lambda returns. Each call overwrites
        // them, so a returned pointer is good only until the next read.
        static std::vector<uint8_t> bytes;
        bytes.assign(4, 0);
        StoreU16(bytes.data(), uint16_t(4 + p.data().size()));
        StoreU16(bytes.data() + 2, uint16_t(p.type()));
        bytes.insert(bytes.end(), p.data().begin(), p.data().end());
        return reinterpret_cast<const EventParameter*>(bytes.data());
    };
    // The integer reader truncates, so -2.7 gives -2. No reader converts between text and numbers:
    // the text "7" reads as 0, and the number 7 reads as an empty string.
    EXPECT_EQ(ReadIntParameter(f, read(doubleParam)), -2);
    EXPECT_DOUBLE_EQ(ReadDoubleParameter(f, read(doubleParam)), -2.7);
    EXPECT_EQ(ReadIntParameter(f, read(textParam)), 0);
    EXPECT_DOUBLE_EQ(ReadDoubleParameter(f, read(textParam)), 0.0);
    EXPECT_STREQ(ReadStringParameter(f, read(textParam)), "7");
    EXPECT_STREQ(ReadStringParameter(f, read(intParam)), "");
    EXPECT_DOUBLE_EQ(ReadDoubleParameter(f, read(intParam)), 7.0);
    // A parameter that holds no expression reads as 0, whatever its bytes.
    EXPECT_EQ(ReadIntParameter(f, read(Long(12345))), 0);
    EXPECT_EQ(ReadIntParameter(f, nullptr), 0);
}

TEST(ExpressionConversions, DoubleToInt32TruncatesAndDefinesTheRest) {
    EXPECT_EQ(DoubleToInt32(2.9), 2);
    EXPECT_EQ(DoubleToInt32(-2.9), -2);
    EXPECT_EQ(DoubleToInt32(2147483647.9), 2147483647);
    EXPECT_EQ(DoubleToInt32(-2147483648.9), INT32_MIN);
    EXPECT_EQ(DoubleToInt32(2147483648.0), INT32_MIN);
    EXPECT_EQ(DoubleToInt32(std::nan("")), INT32_MIN);
    EXPECT_EQ(DoubleToInt32(INFINITY), INT32_MIN);
}

// The system kind's expressions, evaluated through the token streams programs store, and the
// number-text conversions they share with counters: checked against the C library (printf
// formatting, strtod, libm) wherever the rules match, and against hand values elsewhere.
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/NumberText.h"
#include "player/events/SystemKind.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ScopeGuard.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zrtest;

namespace {

// Each fixture test compiles an infix string to token bytes with ParseExpression, points the run
// state of a private EventTestFrame at them and runs EvaluateExpression. Three typed wrappers then
// check the result's type before handing back the plain C++ value, so a case fails on a wrong type
// as well as on a wrong value. The number-text tests skip the evaluator and call the conversion
// functions directly with local buffers. The last test first fills the run state and the global
// host with data, since its expressions read from there.
class Functions : public ::testing::Test {
protected:
    EventTestFrame frame;
    // The value is copied out of the record the evaluator points to, so the caller keeps it when a
    // later evaluation reuses that record. The bytes sit in a member and not in a local because
    // the run state's tokenPointer still points into them after the return.
    ValueRecord Evaluate(const std::string& infix) {
        stream_ = ParseExpression(infix).bytes();
        frame.state()->tokenPointer = stream_.data();
        ValueRecord value = *EvaluateExpression(frame.state());
        // A zero word is the token that ends a stream. Without this check an evaluator that
        // stopped halfway could still pass whenever the part it had read happened to give the
        // expected value.
        EXPECT_EQ(TokenWord(frame.state()->tokenPointer), 0) << infix << " did not read to its end";
        return value;
    }
    // The type is tested again after the expectation because EXPECT_EQ does not stop the function:
    // a numeric result must not be read as a string pointer, so a placeholder goes back instead.
    std::string Text(const std::string& infix) {
        ValueRecord value = Evaluate(infix);
        EXPECT_EQ(value.type, ValueType::kString) << infix;
        return value.type == ValueType::kString ? ValueToString(value) : "<not a text>";
    }
    // EXPECT is used and not ASSERT since googletest allows a fatal assertion only in functions
    // that return void. On a type mismatch the returned number is meaningless, but the failure is
    // already recorded.
    int32_t Integer(const std::string& infix) {
        ValueRecord value = Evaluate(infix);
        EXPECT_EQ(value.type, ValueType::kInteger) << infix;
        return value.integer;
    }
    double Double(const std::string& infix) {
        ValueRecord value = Evaluate(infix);
        EXPECT_EQ(value.type, ValueType::kDouble) << infix;
        return value.number;
    }

private:
    std::vector<uint8_t> stream_;
};

// The precision goes before x because the formats use ".*", which takes its int argument first.
// The largest double has 309 digits before the point; with a sign, a point and the terminator that
// leaves room for 88 decimals in the 400 bytes.
std::string Printf(const char* format, double x, int precision) {
    char text[400];
    std::snprintf(text, sizeof text, format, precision, x);
    return text;
}

} // namespace

// Positions count from 0 and lengths are cut to what exists: Mid("abcdef", 4, 5) has only "ef"
// left. A negative start moves to 0 without shortening the length, so Mid("abcdef", -3, 2) is
// "ab". Upper and Lower change ASCII letters alone, so bytes such as 0xE9 pass through. In Format,
// decimals of -1 select significant digits; otherwise the decimals decide.
TEST_F(Functions, TextFunctions) {
    struct Case {
        const char* infix;
        const char* text;
    } cases[] = {
        {"Left(\"abc\", 0)", ""},
        {"Left(\"abc\", 2)", "ab"},
        {"Left(\"abc\", 9)", "abc"},
        {"Left(\"abc\", -1)", ""},
        {"Right(\"abc\", 5)", "abc"},
        {"Right(\"abc\", 1)", "c"},
        {"Right(\"abc\", 0)", ""},
        {"Mid(\"abcdef\", 4, 5)", "ef"},
        {"Mid(\"abcdef\", 1, 2)", "bc"},
        {"Mid(\"abcdef\", -3, 2)", "ab"},
        {"Mid(\"abc\", 1, 2147483647)", "bc"}, // start + n would wrap in 32 bits
        {"Mid(\"abc\", 9, 2)", ""},
        {"Upper(\"aBc\xE9\")", "ABC\xE9"},
        {"Lower(\"AbC\xC9\")", "abc\xC9"},
        {"Str(7)", "7"},
        {"Str(-7)", "-7"},
        {"Str(1.5)", "1.5"},
        {"Str(1e20)", "1e+20"},
        {"Str(0.0001)", "0.0001"},
        {"Str(\"abc\")", "abc"},
        {"Hex(255)", "0xFF"},
        {"Hex(-1)", "0xFFFFFFFF"},
        {"Bin(5)", "0b101"},
        {"Bin(0)", "0b0"},
        {"Bin(-1)", "0b11111111111111111111111111111111"},
        {"NewLine", "\r\n"},
        {"EmptyText", ""},
        {"\"ab\" + Str(1 + 2) + Left(\"xyz\", 1)", "ab3x"},
        {"Format(3.14159, 3, -1)", "3.14"},
        {"Format(100, 3, -1)", "100"},
        {"Format(2.5, 0, 2)", "2.50"},
        {"Format(0.001234, 0, 5)", "0.00123"},
        {"Format(-1.5, 0, 0)", "-2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.infix), c.text) << c.infix;
}

// The start of Find is the first index tried, and negative starts act as 0. For FindLast it is the
// last index where a match may begin: from 2 in "abcb" the answer is 1, and from 10 it is 3. A
// match must also fit inside the text, so FindLast("aaaa", "aa", 3) gives 2.
TEST_F(Functions, SearchesStayInsideTheText) {
    struct Case {
        const char* infix;
        int32_t result;
    } cases[] = {
        {"Find(\"abcb\", \"b\", 2)", 3},
        {"Find(\"abcb\", \"b\", 0)", 1},
        {"Find(\"abcb\", \"b\", -5)", 1},
        {"Find(\"abcb\", \"b\", 4)", -1},
        {"Find(\"abcb\", \"z\", 0)", -1},
        {"Find(\"abcb\", \"\", 2)", 2},
        {"FindLast(\"abcb\", \"b\", 2)", 1},
        {"FindLast(\"abcb\", \"b\", 10)", 3},
        {"FindLast(\"abcb\", \"b\", 0)", -1},
        {"FindLast(\"abcb\", \"\", 2)", 2},
        {"FindLast(\"abcb\", \"\", -1)", -1},
        {"FindLast(\"aaaa\", \"aa\", 3)", 2},
        {"Len(\"\")", 0},
        {"Len(\"abc\" + \"de\")", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(Integer(c.infix), c.result) << c.infix;
}

// Round agrees with floor(x + 0.5): -2.5 becomes floor(-2.0) = -2, while 2.5 becomes 3. Colours
// hold red in the lowest byte, and RGB keeps the low 8 bits of each part: 256 leaves 0 and -1
// leaves 0xFF, giving 0xFF00. The decimal inputs are easier to follow in hex: 4660 is 0x1234 and
// 1193046 is 0x123456.
TEST_F(Functions, NumbersAndColours) {
    struct Case {
        const char* infix;
        int32_t result;
    } cases[] = {
        {"Round(-2.5)", -2},         {"Round(2.5)", 3},
        {"Round(-2.6)", -3},         {"Round(2.4)", 2},
        {"Round(-0.4)", 0},          {"Int(-2.7)", -2},
        {"Int(1e12)", INT32_MIN},    {"Not(0)", -1},
        {"RGB(255, 0, 0)", 255},     {"RGB(1, 2, 3)", 0x030201},
        {"RGB(256, -1, 0)", 0xFF00}, {"GetRed(4660)", 0x34},
        {"GetGreen(4660)", 0x12},    {"GetBlue(1193046)", 0x12},
        {"Val(\"  42\")", 42},       {"Val(\"0x1F\")", 31},
        {"Val(\"0b101\")", 5},       {"Val(\"abc\")", 0},
        {"Zero25 + Zero60", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Integer(c.infix), c.result) << c.infix;
    // These go through Double because the result type matters as much as the value: Min and Abs
    // return a double even for integer arguments, and "2147483647" is already too large for Val to
    // return an integer.
    EXPECT_DOUBLE_EQ(Double("Min(1, 2)"), 1.0);
    EXPECT_DOUBLE_EQ(Double("Max(1, 2.5)"), 2.5);
    EXPECT_DOUBLE_EQ(Double("Val(\"4.0\")"), 4.0);
    EXPECT_DOUBLE_EQ(Double("Val(\"2147483647\")"), 2147483647.0);
    EXPECT_DOUBLE_EQ(Double("Abs(-2)"), 2.0);
}

TEST_F(Functions, MathsInDegreesMatchTheLibrary) {
    // The factors are pi/180 and 180/pi as doubles. They keep the reference values in the same
    // units as the expressions, which take and return degrees.
    constexpr double kRad = 0.017453292519943295, kDeg = 57.29577951308232;
    // Exact equality is intended. Going through radians, the library's sine of 180 degrees is
    // about 1.2e-16 and not 0, so these angles need an exact result that a plain conversion would
    // not give.
    EXPECT_EQ(Double("Sin(180)"), 0.0);
    EXPECT_EQ(Double("Cos(90)"), 0.0);
    EXPECT_EQ(Double("Cos(270)"), 0.0);
    struct Case {
        const char* infix;
        double expected;
    } cases[] = {
        {"Sin(30)", std::sin(30 * kRad)},
        {"Sin(-45.5)", std::sin(-45.5 * kRad)},
        {"Cos(60)", std::cos(60 * kRad)},
        {"Cos(360)", std::cos(360 * kRad)},
        {"Tan(45)", std::tan(45 * kRad)},
        {"Sqr(2)", std::sqrt(2.0)},
        {"Log(1000)", 3.0},
        {"Ln(10)", std::log(10.0)},
        {"Exp(1)", std::exp(1.0)},
        {"ACos(0.5)", std::acos(0.5) * kDeg},
        {"ASin(1)", std::asin(1.0) * kDeg},
        {"ATan(1)", std::atan(1.0) * kDeg},
        {"ATan2(1, -1)", std::atan2(1.0, -1.0) * kDeg},
        {"Ceil(-1.5)", -1.0},
        {"Floor(-1.5)", -2.0},
        {"2 pow 0.5", std::pow(2.0, 0.5)},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Double(c.infix), c.expected) << c.infix;
    // The table only shows agreement with libm under the same conversion factors; these two check
    // against known angles. The second also fixes the argument order as y, then x: swapped, the
    // result would be -45.
    EXPECT_NEAR(Double("Sin(30)"), 0.5, 1e-15);
    EXPECT_NEAR(Double("ATan2(1, -1)"), 135.0, 1e-12);
    // Domain errors give what the floating-point unit gives.
    EXPECT_TRUE(std::isnan(Double("Sqr(-1)")));
    // An infinity equals itself, so plain equality works here, while the NaN above needs isnan
    // because it compares unequal even to itself.
    EXPECT_EQ(Double("Log(0)"), -INFINITY);
}

// A point or an exponent letter makes the result a double, even in "7e", where no exponent digits
// follow. Plain digits stay an integer up to a magnitude of 2147483646. Parsing stops at the first
// character that does not fit: "0b1021" reads 10 in binary, so 2. Hex digits fill 32 bits, which
// turns 0xFFFFFFFF into -1. Unlike strtod, a leading point gives integer 0, and "d" works as an
// exponent letter.
TEST(ExpressionNumberText, StringToNumberFollowsStrtod) {
    struct Case {
        const char* text;
        int32_t type;
        double value;
    } cases[] = {
        {"  42", ValueType::kInteger, 42},
        {"4.0", ValueType::kDouble, 4.0},
        {"0x1F", ValueType::kInteger, 31},
        {"0XfFg", ValueType::kInteger, 255},
        {"0xFFFFFFFF", ValueType::kInteger, -1},
        {"0b101", ValueType::kInteger, 5},
        {"0b1021", ValueType::kInteger, 2},
        {"abc", ValueType::kInteger, 0},
        {" .5", ValueType::kInteger, 0},
        {"-", ValueType::kInteger, 0},
        {"2147483646", ValueType::kInteger, 2147483646},
        {"-2147483646", ValueType::kInteger, -2147483646},
        {"2147483647", ValueType::kDouble, 2147483647},
        {"-2147483647", ValueType::kDouble, -2147483647},
        {"12abc", ValueType::kInteger, 12},
        {"1e3", ValueType::kDouble, 1000},
        {"1d3", ValueType::kDouble, 1000},
        {"1.5.5", ValueType::kDouble, 1.5},
        {"-3.25e-2x", ValueType::kDouble, -0.0325},
        {"7e", ValueType::kDouble, 7},
        {"1+2", ValueType::kInteger, 1},
    };
    for (const Case& c : cases) {
        ValueRecord value = StringToNumber(c.text);
        // The type is asserted first because it decides which member of the record is meaningful.
        // The expected value can be a double for both types, since a double holds every int32_t
        // exactly.
        ASSERT_EQ(value.type, c.type) << c.text;
        if (c.type == ValueType::kInteger)
            EXPECT_EQ(value.integer, int32_t(c.value)) << c.text;
        else
            EXPECT_EQ(value.number, c.value) << c.text;
    }
    // Decimal texts convert exactly as strtod does in the C locale.
    for (const char* text :
         {"0.1", "3.14159265358979323846", "-1e-300", "1.7976931348623157e308", "123456789.987654321",
          "4.9e-324", "0.30000000000000004", "9007199254740993.0"}) {
        ValueRecord value = StringToNumber(text);
        ASSERT_EQ(value.type, ValueType::kDouble) << text;
        // Equality is exact, so a result one unit off in the last place fails. 9007199254740993
        // shows why: it is 2^53 + 1, lies halfway between two doubles and must round to the even
        // one, 9007199254740992.
        EXPECT_EQ(value.number, std::strtod(text, nullptr)) << text;
    }
}

TEST(ExpressionNumberText, FormatNumberFollowsPrintf) {
    const double values[] = {0.0, 1.0, -1.0, 0.5, 2.5, 3.14159265, -0.001234, 1234567.891, 1e20, 1e-7, 123.0};
    for (double x : values) {
        char text[kNumberTextSize];
        // Seventeen significant digits are enough to tell any two doubles apart, so the loop
        // covers the whole useful range of the digits argument.
        for (int digits = 1; digits <= 17; ++digits) {
            FormatNumber(text, x, digits, -1);
            EXPECT_EQ(std::string(text), Printf("%.*g", x, digits)) << x << " " << digits;
        }
        for (int decimals = 0; decimals <= kMaxDecimals; ++decimals) {
            FormatNumber(text, x, 0, decimals);
            EXPECT_EQ(std::string(text), Printf("%.*f", x, decimals)) << x << " " << decimals;
        }
    }
    // Digits and decimals from expressions are bounded: the buffer always holds the text.
    char text[kNumberTextSize];
    // This value has the longest integer part a double can have, 309 digits plus a sign. The 300
    // decimals asked for must come down to kMaxDecimals, or the text would outgrow the buffer.
    FormatNumber(text, -1.7976931348623157e308, 0, 300);
    EXPECT_EQ(std::string(text), Printf("%.*f", -1.7976931348623157e308, kMaxDecimals));
    FormatNumber(text, 1.0 / 3.0, 1000, -1);
    EXPECT_EQ(std::string(text), Printf("%.*g", 1.0 / 3.0, kMaxSignificantDigits));
    FormatNumber(text, 5.0, -4, -1);
    EXPECT_STREQ(text, "5");
}

// For integers the low flag bits give a fixed digit count that leaves out the sign: -7 at 3
// becomes "-007". Longer numbers keep their last digits, so 123 at 2 is "23". INT32_MIN is
// included because its magnitude, 2147483648, does not fit in an int32_t.
TEST(ExpressionNumberText, CounterFormats) {
    struct IntegerCase {
        int32_t value;
        uint32_t flags;
        const char* text;
    } integers[] = {
        {-7, 3, "-007"},        {123, 2, "23"}, {42, 5, "00042"}, {5, 0, "5"}, {INT32_MIN, 0, "-2147483648"},
        {INT32_MIN, 3, "-648"}, {0, 1, "0"},
    };
    for (const IntegerCase& c : integers) {
        char text[kNumberTextSize];
        FormatInteger(text, c.value, c.flags);
        EXPECT_STREQ(text, c.text) << c.value << " " << c.flags;
    }
    // The digit count is stored less one from bit 4 up, with 0x200 to turn it on: digits(3) is
    // 0x200 | 0x20 = 0x220. The decimals are stored as they are from bit 12: decimals(2) is 0x400
    // | 0x2000 = 0x2400.
    auto digits = [](int n) { return uint32_t(0x200 | (n - 1) << 4); };
    auto decimals = [](int n) { return uint32_t(0x400 | n << 12); };
    // When both settings are on, the decimals decide the form: 2.0 keeps its zero as "2.0". Flag
    // 0x800 pads with leading zeros to the digit count, the sign not counted; 12.5 already has
    // three digits and gets none.
    struct DoubleCase {
        double value;
        uint32_t flags;
        const char* text;
    } doubles[] = {
        {3.14159, 0, "3.14159"},
        {1e20, 0, "1e+20"},
        {3.14159, digits(3), "3.14"},
        {1234.5, digits(2), "1.2e+03"},
        {0.5, digits(3), "0.5"}, // small values: digits as decimals, trailing zeros trimmed
        {0.0, digits(2), "0"},   // trimmed to its point, which goes too
        {-0.25, digits(4), "-0.25"},
        {3.14159, digits(3) | decimals(2), "3.14"},
        {2.0, digits(3) | decimals(1), "2.0"},
        {5.0, digits(3) | 0x800, "005"},
        {-5.0, digits(3) | 0x800, "-005"},
        {12.5, digits(3) | 0x800, "12.5"},
    };
    for (const DoubleCase& c : doubles) {
        char text[kNumberTextSize];
        FormatDouble(text, c.value, c.flags);
        EXPECT_STREQ(text, c.text) << c.value << " 0x" << std::hex << c.flags;
    }
}

TEST_F(Functions, GlobalsDroppedFilesAndHost) {
    FrameRunState* f = frame.state();
    frame.setGlobal(0, int32_t(5));
    frame.setGlobal(3, double(2.5));
    frame.setGlobalString(1, "name");
    // Global counts from 1 and G# from 0, so both terms read slot 0 and give 5 + 5. In the same
    // way Global(4) reads slot 3, and GlobalString(2) and GS#1 both read string 1.
    EXPECT_EQ(Integer("Global(1) + G#0"), 10);
    EXPECT_DOUBLE_EQ(Double("Global(4)"), 2.5);
    EXPECT_EQ(Integer("Global(0) + Global(-5) + Global(2000000000)"), 0); // no such globals
    EXPECT_EQ(Text("GlobalString(2) + GS#1"), "namename");
    EXPECT_EQ(Text("GlobalString(99)"), "");

    // Names lie back to back, each with its own terminator. The literal adds one more zero, so
    // sizeof is 13 and the copied list ends in an empty name.
    const char names[] = "a.txt\0b.txt\0";
    f->droppedFiles = static_cast<char*>(std::malloc(sizeof names));
    std::memcpy(f->droppedFiles, names, sizeof names);
    f->droppedFileCount = 2;
    EXPECT_EQ(Integer("DroppedCount"), 2);
    // Indexes count from 0. A negative one falls back to the first name, while one past the last
    // gives an empty text.
    EXPECT_EQ(Text("DroppedName(1)"), "b.txt");
    EXPECT_EQ(Text("DroppedName(-3)"), "a.txt");
    EXPECT_EQ(Text("DroppedName(2)"), "");

    // The host is a global shared with other tests, so the guard is taken before commandLine is
    // replaced.
    const auto restore = RestoreOnExit(g_eventHost);
    g_eventHost.commandLine = [] {
        return std::string("\"C:\\p\\player.exe\" -level3 /Name\"Big One\" -x /f file.pkd");
    };
    f->app->dataFilePath = "C:\\games\\Big Game.pkd";
    // A switch may start with "-" or "/", its name matches without regard to case, and its value
    // follows directly, with quotes removed. A switch that is present but has no value reads as
    // "empty", which sets it apart from a missing one.
    EXPECT_EQ(Text("Parameter(\"level\")"), "3");
    EXPECT_EQ(Text("Parameter(\"NAME\")"), "Big One");
    EXPECT_EQ(Text("Parameter(\"x\")"), "empty");
    EXPECT_EQ(Text("Parameter(\"missing\")"), "");
    EXPECT_EQ(Text("Parameter(\"\")"), "-level3");
    // Joining the two parts shows that together they give the folder with its closing backslash,
    // with nothing lost or doubled where they meet.
    EXPECT_EQ(Text("Drive + Directory"), "C:\\games\\");
    // A name that is not an embedded file comes back as it is (an embedded one's copy:
    // EndToEndEvents.EmbeddedDataFilesArePreparedAndReleased).
    EXPECT_EQ(Text("DataFile(\"other.dat\")"), "other.dat");
}

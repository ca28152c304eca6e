// Expressions of the system kind, in code order. A routine is called with the token pointer on
// its own token; one with arguments steps past its token, reads each argument, stepping past
// the separator before each further one, and is left on its closing token.
#include "platform/Clipboard.h"
#include "player/events/EventGlobals.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/NumberText.h"
#include "player/events/RoutineTables.h"
#include "player/events/SystemKind.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The trigonometric routines take and give degrees while the C library works in radians; these are
// pi / 180 and 180 / pi.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

// The setters below receive their value already computed, so a routine's arguments have been read
// before the result record is looked up.
ValueRecord& Result(FrameRunState* f) {
    return *CurrentValue(f);
}
void SetInt(FrameRunState* f, int32_t value) {
    Result(f) = IntegerValue(value);
}
void SetDouble(FrameRunState* f, double value) {
    Result(f) = DoubleValue(value);
}
// Used directly for constants and for text that already lies in temporary memory. Text from a
// local buffer or a std::string goes through SetTextCopy instead, as it is gone once the routine
// returns.
void SetText(FrameRunState* f, const char* text) {
    Result(f) = StringValue(text);
}
// A temporary copy of a text as the result; the empty text when memory is short.
void SetTextCopy(FrameRunState* f, const char* text, size_t length) {
    SetText(f, TempStringCopy(f, text, length));
}
// The string passed in is mostly a temporary that dies with the caller's statement, so its
// characters must be copied before the result can refer to them.
void SetTextCopy(FrameRunState* f, const std::string& text) {
    SetTextCopy(f, text.data(), text.size());
}

// Argument readers: the first steps past the routine's own token, the others past a separator.
int32_t FirstInt(FrameRunState* f) {
    StepPastToken(f);
    return ReadNextInt(f);
}
double FirstDouble(FrameRunState* f) {
    StepPastToken(f);
    return ReadNextDouble(f);
}
const char* FirstString(FrameRunState* f) {
    StepPastToken(f);
    return ReadNextString(f);
}
int32_t NextInt(FrameRunState* f) {
    StepPastToken(f);
    return ReadNextInt(f);
}
double NextDouble(FrameRunState* f) {
    StepPastToken(f);
    return ReadNextDouble(f);
}
const char* NextString(FrameRunState* f) {
    StepPastToken(f);
    return ReadNextString(f);
}

// Constants lie inside the routine's own token. This is right only while the token pointer still
// stands there, so it must not follow one of the argument readers.
const uint8_t* OwnData(FrameRunState* f) {
    return TokenData(f->tokenPointer);
}

// A global's value as a result; a text is copied, so a later change of the global leaves it.
void SetGlobal(FrameRunState* f, int32_t index) {
    ValueRecord value = ReadEventGlobalValue(f, index);
    if (value.type == ValueType::kString) {
        const char* text = ValueToString(value);
        SetTextCopy(f, text, std::strlen(text));
    } else {
        Result(f) = value;
    }
}
// Asks for the global as a string, where SetGlobal keeps whatever type the global's value has.
void SetGlobalText(FrameRunState* f, int32_t index) {
    const char* text = ReadEventGlobalString(f, index);
    SetTextCopy(f, text, std::strlen(text));
}
// Expressions count globals from 1, the reading functions from 0: 1 gives 0, and 0 gives -1.
// INT32_MIN also gives -1, because subtracting from it would overflow.
int32_t FromOne(int32_t n) {
    return n > INT32_MIN ? n - 1 : -1;
}

void IntConstant(FrameRunState* f) {
    SetInt(f, LoadI32(OwnData(f)));
}
// The mask keeps the low 16 bits, so the result lies between 0 and 65535 and is not negative.
void Random(FrameRunState* f) {
    SetInt(f, EventRandom(f, FirstInt(f)) & 0xFFFF);
}
void GlobalValue(FrameRunState* f) {
    SetGlobal(f, FromOne(FirstInt(f)));
}
// The result refers to the text stored in the token itself; no temporary memory is used.
void TextConstant(FrameRunState* f) {
    SetText(f, reinterpret_cast<const char*>(OwnData(f)));
}

void NumberToText(FrameRunState* f) {
    // The argument is evaluated without asking for a type, so its own type picks the format. The
    // integer 5 gives "5"; %g keeps six significant digits, so the double 1234567.0 gives
    // "1.23457e+06".
    StepPastToken(f);
    ValueRecord value = LoadValue(EvaluateExpression(f));
    char text[kNumberTextSize];
    if (value.type == ValueType::kInteger)
        std::snprintf(text, sizeof text, "%i", value.integer);
    else if (value.type == ValueType::kDouble)
        std::snprintf(text, sizeof text, "%g", value.number);
    else
        return SetText(f, ValueToString(value)); // a text stays as it is
    SetTextCopy(f, text, std::strlen(text));
}

// The whole record is assigned, so StringToNumber also settles the type of the number.
void TextToNumber(FrameRunState* f) {
    Result(f) = StringToNumber(FirstString(f));
}

void PathPart(FrameRunState* f, int part) {
    SetTextCopy(f, AppPathPart(f, part));
}
void Drive(FrameRunState* f) {
    PathPart(f, 1);
}
void Directory(FrameRunState* f) {
    PathPart(f, 2);
}
void DriveAndDirectory(FrameRunState* f) {
    PathPart(f, 3);
}
void FileTitle(FrameRunState* f) {
    PathPart(f, 4);
}

// The factor only approximates pi / 180, so std::sin would give about 1.2e-16 for 180 degrees.
// That angle is answered with an exact 0, which programs can compare against.
void Sine(FrameRunState* f) {
    double x = FirstDouble(f);
    SetDouble(f, x == 180.0 ? 0.0 : std::sin(x * kRadiansPerDegree));
}
// As in Sine, the two angles whose cosine is zero get an exact 0 instead of a tiny remainder.
void Cosine(FrameRunState* f) {
    double x = FirstDouble(f);
    SetDouble(f, x == 90.0 || x == 270.0 ? 0.0 : std::cos(x * kRadiansPerDegree));
}
// At 90 degrees the angle in radians is slightly off pi / 2, so the result is a very large finite
// number and not an infinity.
void Tangent(FrameRunState* f) {
    SetDouble(f, std::tan(FirstDouble(f) * kRadiansPerDegree));
}
// A negative argument gives NaN, which is passed on as the result.
void SquareRoot(FrameRunState* f) {
    SetDouble(f, std::sqrt(FirstDouble(f)));
}
// As the library defines it, 0 gives minus infinity and a negative argument NaN; the same holds
// for Ln.
void Log10(FrameRunState* f) {
    SetDouble(f, std::log10(FirstDouble(f)));
}
void Ln(FrameRunState* f) {
    SetDouble(f, std::log(FirstDouble(f)));
}
void Hex(FrameRunState* f) {
    SetTextCopy(f, HexText(FirstInt(f)));
}
void Binary(FrameRunState* f) {
    SetTextCopy(f, BinaryText(FirstInt(f)));
}
void Exponential(FrameRunState* f) {
    SetDouble(f, std::exp(FirstDouble(f)));
}

// Takes n bytes from the start: "abcdef" and 3 give "abc". An n beyond the text gives the whole
// text, and 0 or less the empty text.
void Left(FrameRunState* f) {
    const char* s = FirstString(f);
    int32_t n = NextInt(f);
    // The length is held in 64 bits so the comparison with n needs no narrowing; n is cut to the
    // length only once the length is known to be the smaller.
    int64_t length = int64_t(std::strlen(s));
    if (n > length) n = int32_t(length);
    if (n <= 0) return SetText(f, kEmptyText);
    SetTextCopy(f, s, size_t(n));
}
// The mirror of Left: for "abcdef" and 2 the copy starts at 6 - 2 = 4 and gives "ef". Clamping n
// to the length keeps that start from falling before the text.
void Right(FrameRunState* f) {
    const char* s = FirstString(f);
    int32_t n = NextInt(f);
    int64_t length = int64_t(std::strlen(s));
    if (n <= 0) return SetText(f, kEmptyText);
    if (n > length) n = int32_t(length);
    SetTextCopy(f, s + (length - n), size_t(n));
}
// The start counts from 0: "abcdef", 2, 3 gives "cde". A negative start becomes 0 without
// shortening n, so -2 and 3 give "abc".
void Middle(FrameRunState* f) {
    const char* s = FirstString(f);
    int64_t start = NextInt(f);
    int64_t n = NextInt(f);
    int64_t length = int64_t(std::strlen(s));
    if (start < 0) start = 0;
    if (start + n > length) n = length - start; // in 64 bits: a huge n cannot wrap
    // A start past the end has made length - start negative by now, so this test also keeps s +
    // start within the text.
    if (n <= 0) return SetText(f, kEmptyText);
    SetTextCopy(f, s + start, size_t(n));
}
// Counts bytes up to the terminating zero, so a character stored in several bytes counts as
// several.
void Length(FrameRunState* f) {
    SetInt(f, int32_t(std::strlen(FirstString(f))));
}
void DoubleConstant(FrameRunState* f) {
    SetDouble(f, LoadF64(OwnData(f)));
}
// The index is a 16-bit number at offset 4 of the token's data. It already counts from 0, so
// FromOne is not applied as it is in GlobalValue.
void StoredGlobalValue(FrameRunState* f) {
    SetGlobal(f, LoadU16(OwnData(f) + 4));
}
void IntegerPart(FrameRunState* f) {
    SetInt(f, DoubleToInt32(FirstDouble(f)));
}
// The argument is read as a double and the result stays one, so the integer -5 gives 5.0. Ceiling
// and Floor behave the same way.
void Absolute(FrameRunState* f) {
    SetDouble(f, std::fabs(FirstDouble(f)));
}
void Ceiling(FrameRunState* f) {
    SetDouble(f, std::ceil(FirstDouble(f)));
}
void Floor(FrameRunState* f) {
    SetDouble(f, std::floor(FirstDouble(f)));
}
// The result lies between 0 and 180 degrees, for ArcSine between -90 and 90. An argument outside
// -1 to 1 gives NaN in both.
void ArcCosine(FrameRunState* f) {
    SetDouble(f, std::acos(FirstDouble(f)) * kDegreesPerRadian);
}
void ArcSine(FrameRunState* f) {
    SetDouble(f, std::asin(FirstDouble(f)) * kDegreesPerRadian);
}
void ArcTangent(FrameRunState* f) {
    SetDouble(f, std::atan(FirstDouble(f)) * kDegreesPerRadian);
}
// Flips all 32 bits, so 5 gives -6.
void Complement(FrameRunState* f) {
    SetInt(f, ~FirstInt(f));
}
void DroppedCount(FrameRunState* f) {
    SetInt(f, f->droppedFiles ? f->droppedFileCount : 0);
}

void DroppedName(FrameRunState* f) {
    // The index counts from 0. One at or beyond the count gives the empty text, a negative one is
    // taken as 0.
    int32_t i = FirstInt(f);
    if (!f->droppedFiles || i >= int32_t(f->droppedFileCount)) return SetText(f, kEmptyText);
    if (i < 0) i = 0;
    const char* name = f->droppedFiles;
    // The names lie one behind the other, each with its own terminating zero. For "a.txt" followed
    // by "b.txt", index 1 moves 5 + 1 bytes to the second name.
    for (int32_t k = 0; k < i; ++k) name += std::strlen(name) + 1;
    SetTextCopy(f, name, std::strlen(name));
}

void CommandLine(FrameRunState* f) {
    SetTextCopy(f, g_eventHost.commandLine());
}
// With /level3 on the command line, the name "level" gives "3"; the full rules are with
// CommandLineParameter.
void CommandLineParameterExpression(FrameRunState* f) {
    std::string name = FirstString(f);
    SetTextCopy(f, CommandLineParameter(g_eventHost.commandLine(), name));
}

void Minimum(FrameRunState* f) {
    // Declarators in one declaration are evaluated left to right, so the first argument is sure to
    // be read first. The operands of a single call would have no such fixed order.
    double a = FirstDouble(f), b = NextDouble(f);
    // Integers come out as doubles too. When either value is NaN the comparison is false and the
    // second argument is the result.
    SetDouble(f, a < b ? a : b);
}
void Maximum(FrameRunState* f) {
    double a = FirstDouble(f), b = NextDouble(f);
    SetDouble(f, a > b ? a : b);
}
// Red goes into the lowest byte, then green, then blue: 255, 128, 0 gives 0x0080FF, which is
// 33023. The masks keep each part in its byte, so 256 counts as 0 and does not spill into the
// next.
void Colour(FrameRunState* f) {
    uint32_t r = uint32_t(FirstInt(f)), g = uint32_t(NextInt(f)), b = uint32_t(NextInt(f));
    SetInt(f, int32_t((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16));
}
void Red(FrameRunState* f) {
    SetInt(f, FirstInt(f) & 0xFF);
}
void Green(FrameRunState* f) {
    // The mask comes after the shift, so the sign bits a negative colour value drags in are cut
    // off.
    SetInt(f, (FirstInt(f) >> 8) & 0xFF);
}
void Blue(FrameRunState* f) {
    SetInt(f, (FirstInt(f) >> 16) & 0xFF);
}
// A loop's record stays listed after the loop has ended, so its last index can still be read: 3
// after a full run of three passes. An unknown name gives 0.
void FastLoopIndex(FrameRunState* f) {
    FastLoop* loop = FindFastLoop(f, FirstString(f));
    SetInt(f, loop ? loop->index : 0);
}
void LineBreak(FrameRunState* f) {
    SetText(f, "\r\n");
}

// Exact halves go up, towards plus infinity: 2.5 gives 3, but -2.5 gives -2, as its fraction of
// -0.5 is not below -0.5. -2.6 gives -3.
void Round(FrameRunState* f) {
    double x = FirstDouble(f);
    double t = std::trunc(x), fraction = x - t;
    if (fraction < -0.5)
        t -= 1.0;
    else if (fraction >= 0.5)
        t += 1.0;
    SetInt(f, DoubleToInt32(t));
}

void GlobalString(FrameRunState* f) {
    SetGlobalText(f, FromOne(FirstInt(f)));
}
void StoredGlobalString(FrameRunState* f) {
    SetGlobalText(f, LoadU16(OwnData(f) + 4));
}

void ChangeCase(FrameRunState* f, bool upper) {
    const char* s = FirstString(f);
    size_t length = std::strlen(s);
    // The loop below writes length + 1 bytes, so the allocation must leave room for the
    // terminating zero beyond the length asked for.
    char* copy = AllocTempString(f, length);
    if (!copy) return SetText(f, kEmptyText);
    // The bound is inclusive so the terminating zero is copied as well. Only the letters A to Z
    // change; other bytes, such as those of accented letters, pass through.
    for (size_t i = 0; i <= length; ++i) {
        char c = s[i];
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        copy[i] = c;
    }
    SetText(f, copy);
}
void Lower(FrameRunState* f) {
    ChangeCase(f, false);
}
void Upper(FrameRunState* f) {
    ChangeCase(f, true);
}

void Find(FrameRunState* f) {
    // Both texts are copied before the next argument is read, so evaluating that argument cannot
    // change them. Positions count from 0: "banana", "an", 2 gives 3.
    std::string s = FirstString(f);
    std::string pattern = NextString(f);
    int64_t start = NextInt(f);
    if (start < 0) start = 0; // the search stays inside the text
    // Checked before the search, so a start at the very end gives -1 even for an empty pattern.
    if (start >= int64_t(s.size())) return SetInt(f, -1);
    size_t at = s.find(pattern, size_t(start));
    SetInt(f, at == std::string::npos ? -1 : int32_t(at));
}

// The limit is the last place where a match may begin. In "banana", "an" begins at 1 and 3, so a
// limit of 2 gives 1.
void FindLast(FrameRunState* f) {
    std::string s = FirstString(f);
    std::string pattern = NextString(f);
    int64_t limit = NextInt(f);
    if (limit > int64_t(s.size())) limit = int64_t(s.size());
    if (limit < 0) return SetInt(f, -1);
    // An empty pattern is found everywhere; its last place is the limit.
    if (pattern.empty()) return SetInt(f, int32_t(limit));
    int32_t last = -1;
    // Searches forward and remembers the latest match. Moving on by one byte, not by the pattern's
    // length, also finds overlapping matches: "aa" in "aaa" gives 1.
    for (size_t at = s.find(pattern); at != std::string::npos && int64_t(at) <= limit;
         at = s.find(pattern, at + 1))
        last = int32_t(at);
    SetInt(f, last);
}

void ClipboardText(FrameRunState* f) {
    if (!PlClipboardHasText()) return SetText(f, kEmptyText);
    SetTextCopy(f, PlGetClipboardText());
}
void PluginFolder(FrameRunState* f) {
    PathPart(f, 5);
}
// When no path is found for the name, the name itself is the result, so it can still be used as an
// ordinary file name.
void DataFilePath(FrameRunState* f) {
    std::string name = FirstString(f);
    std::string path = EmbeddedFilePath(name.c_str());
    SetTextCopy(f, path.empty() ? name : path);
}
// The order is value, digits, decimals; separate statements keep the token pointer moving through
// them in that order.
void NumberWithDigits(FrameRunState* f) {
    double x = FirstDouble(f);
    int32_t digits = NextInt(f);
    int32_t decimals = NextInt(f);
    char text[kNumberTextSize];
    FormatNumber(text, x, digits, decimals);
    SetTextCopy(f, text, std::strlen(text));
}
// The y argument comes first. Both signs count, so 1 and -1 give 135 degrees, where ArcTangent of
// their quotient gives -45.
void ArcTangent2(FrameRunState* f) {
    double y = FirstDouble(f), x = NextDouble(f);
    SetDouble(f, std::atan2(y, x) * kDegreesPerRadian);
}
void EmptyText(FrameRunState* f) {
    SetText(f, kEmptyText);
}

} // namespace

// A constexpr object at namespace scope is private to its file by default. This earlier extern
// declaration makes the array visible to SystemKind.cpp, which puts it into kSystemKindRoutines.
extern const std::array<EventExpressionRoutine, kSystemKindCounts[0].expressions> kSystemExpressions;

namespace {
// Pairs each code with its routine. Codes without a routine of their own are listed with
// ExpressionZero, so the run of codes has no gaps.
constexpr CodeRow<EventExpressionRoutine> kSystemExpressionRows[] = {
    {SystemExpressions::kIntegerConstant, IntConstant},
    {SystemExpressions::kRandom, Random},
    {SystemExpressions::kGlobalValue, GlobalValue},
    {SystemExpressions::kTextConstant, TextConstant},
    {SystemExpressions::kNumberToText, NumberToText},
    {SystemExpressions::kTextToNumber, TextToNumber},
    {SystemExpressions::kAppDrive, Drive},
    {SystemExpressions::kAppDirectory, Directory},
    {SystemExpressions::kAppPath, DriveAndDirectory},
    {SystemExpressions::kAppName, FileTitle},
    {SystemExpressions::kSine, Sine},
    {SystemExpressions::kCosine, Cosine},
    {SystemExpressions::kTangent, Tangent},
    {SystemExpressions::kSquareRoot, SquareRoot},
    {SystemExpressions::kLog10, Log10},
    {SystemExpressions::kLn, Ln},
    {SystemExpressions::kHexText, Hex},
    {SystemExpressions::kBinaryText, Binary},
    {SystemExpressions::kExp, Exponential},
    {SystemExpressions::kLeftPart, Left},
    {SystemExpressions::kRightPart, Right},
    {SystemExpressions::kMiddlePart, Middle},
    {SystemExpressions::kTextLength, Length},
    {SystemExpressions::kDoubleConstant, DoubleConstant},
    {SystemExpressions::kStoredGlobalValue, StoredGlobalValue},
    {SystemExpressions::kZero25, ExpressionZero},
    {SystemExpressions::kZero26, ExpressionZero},
    {SystemExpressions::kZero27, ExpressionZero},
    {SystemExpressions::kIntegerPart, IntegerPart},
    {SystemExpressions::kAbsolute, Absolute},
    {SystemExpressions::kCeiling, Ceiling},
    {SystemExpressions::kFloor, Floor},
    {SystemExpressions::kArcCosine, ArcCosine},
    {SystemExpressions::kArcSine, ArcSine},
    {SystemExpressions::kArcTangent, ArcTangent},
    {SystemExpressions::kComplement, Complement},
    {SystemExpressions::kDroppedFileCount, DroppedCount},
    {SystemExpressions::kDroppedFileName, DroppedName},
    {SystemExpressions::kCommandLine, CommandLine},
    {SystemExpressions::kCommandLineParameter, CommandLineParameterExpression},
    {SystemExpressions::kMinimum, Minimum},
    {SystemExpressions::kMaximum, Maximum},
    {SystemExpressions::kColour, Colour},
    {SystemExpressions::kRed, Red},
    {SystemExpressions::kGreen, Green},
    {SystemExpressions::kBlue, Blue},
    {SystemExpressions::kFastLoopIndex, FastLoopIndex},
    {SystemExpressions::kLineBreak, LineBreak},
    {SystemExpressions::kRound, Round},
    {SystemExpressions::kGlobalString, GlobalString},
    {SystemExpressions::kStoredGlobalString, StoredGlobalString},
    {SystemExpressions::kLowerCase, Lower},
    {SystemExpressions::kUpperCase, Upper},
    {SystemExpressions::kFind, Find},
    {SystemExpressions::kFindLast, FindLast},
    {SystemExpressions::kClipboardText, ClipboardText},
    {SystemExpressions::kPluginFolder, PluginFolder},
    {SystemExpressions::kDataFilePath, DataFilePath},
    {SystemExpressions::kNumberToTextWithDigits, NumberWithDigits},
    {SystemExpressions::kArcTangent2, ArcTangent2},
    {SystemExpressions::kZero60, ExpressionZero},
    {SystemExpressions::kEmptyText, EmptyText},
};
} // namespace

// Built as a constant expression, so the array is filled before any code runs and
// kSystemKindRoutines can take its address during start-up.
constexpr std::array<EventExpressionRoutine, kSystemKindCounts[0].expressions> kSystemExpressions =
    CellsFromRows<kSystemKindCounts[0].expressions>(kSystemExpressionRows, Ascending(0));

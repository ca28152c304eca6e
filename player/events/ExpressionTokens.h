#pragma once
// The tokens of stored expressions: the operators (kind 0) and the numbers of the system kind's
// expressions (kind -1), which include the constants that expressions carry inline.
#include "player/runtime/EventCodes.h"

#include <cstdint>

// Operator codes (kind 0 tokens); their number is their precedence.
namespace Operator {
inline constexpr int16_t kAdd = 2;
inline constexpr int16_t kSubtract = 4; // the unary minus where an operand stands
inline constexpr int16_t kMultiply = 6;
inline constexpr int16_t kDivide = 8;
inline constexpr int16_t kModulo = 10;
inline constexpr int16_t kPower = 12;
inline constexpr int16_t kAnd = 14;
inline constexpr int16_t kOr = 16;
inline constexpr int16_t kXor = 18;
inline constexpr int16_t kFirstEnd = 20;  // 20 and above close a sub-expression
inline constexpr int16_t kSeparator = 20; // between the arguments of a function
inline constexpr int16_t kClose = 22;     // closes a parenthesis or a function's arguments
} // namespace Operator

// A word where an operator is expected that ends the (sub-)expression.
constexpr bool EndsExpression(int32_t word) {
    return word <= 0 || word >= (int32_t(Operator::kFirstEnd) << 16);
}
// A word that is one of the nine operators.
constexpr bool IsOperatorWord(int32_t word) {
    uint32_t w = uint32_t(word);
    uint32_t number = w >> 16;
    return (w & 0xFFFF) == 0 && number >= 2 && number <= 18 && (number & 1) == 0;
}

// Comparison codes, stored before the expression of a comparison parameter.
namespace ComparisonCode {
inline constexpr uint16_t kEqual = 0;
inline constexpr uint16_t kDifferent = 1;
inline constexpr uint16_t kLessOrEqual = 2;
inline constexpr uint16_t kLess = 3;
inline constexpr uint16_t kGreaterOrEqual = 4;
inline constexpr uint16_t kGreater = 5;
} // namespace ComparisonCode

// Expressions of the system kind; the token's data holds the inline values of the constants.
namespace SystemExpressions {
inline constexpr int16_t kParenthesis = -1;    // opens a parenthesis
inline constexpr int16_t kIntegerConstant = 0; // a 32-bit value
inline constexpr int16_t kRandom = 1;
inline constexpr int16_t kGlobalValue = 2;
inline constexpr int16_t kTextConstant = 3; // a text with its end
inline constexpr int16_t kNumberToText = 4;
inline constexpr int16_t kTextToNumber = 5;
inline constexpr int16_t kAppDrive = 6;
inline constexpr int16_t kAppDirectory = 7;
inline constexpr int16_t kAppPath = 8;
inline constexpr int16_t kAppName = 9;
inline constexpr int16_t kSine = 10;
inline constexpr int16_t kCosine = 11;
inline constexpr int16_t kTangent = 12;
inline constexpr int16_t kSquareRoot = 13;
inline constexpr int16_t kLog10 = 14;
inline constexpr int16_t kLn = 15;
inline constexpr int16_t kHexText = 16;
inline constexpr int16_t kBinaryText = 17;
inline constexpr int16_t kExp = 18;
inline constexpr int16_t kLeftPart = 19;
inline constexpr int16_t kRightPart = 20;
inline constexpr int16_t kMiddlePart = 21;
inline constexpr int16_t kTextLength = 22;
inline constexpr int16_t kDoubleConstant = 23;    // an 8-byte double
inline constexpr int16_t kStoredGlobalValue = 24; // the index at data + 4
inline constexpr int16_t kZero25 = 25; // 25 to 27 and 60 give integer 0
inline constexpr int16_t kZero26 = 26;
inline constexpr int16_t kZero27 = 27;
inline constexpr int16_t kIntegerPart = 28;
inline constexpr int16_t kAbsolute = 29;
inline constexpr int16_t kCeiling = 30;
inline constexpr int16_t kFloor = 31;
inline constexpr int16_t kArcCosine = 32;
inline constexpr int16_t kArcSine = 33;
inline constexpr int16_t kArcTangent = 34;
inline constexpr int16_t kComplement = 35;
inline constexpr int16_t kDroppedFileCount = 36;
inline constexpr int16_t kDroppedFileName = 37;
inline constexpr int16_t kCommandLine = 38;
inline constexpr int16_t kCommandLineParameter = 39;
inline constexpr int16_t kMinimum = 40;
inline constexpr int16_t kMaximum = 41;
inline constexpr int16_t kColour = 42;
inline constexpr int16_t kRed = 43;
inline constexpr int16_t kGreen = 44;
inline constexpr int16_t kBlue = 45;
inline constexpr int16_t kFastLoopIndex = 46;
inline constexpr int16_t kLineBreak = 47;
inline constexpr int16_t kRound = 48;
inline constexpr int16_t kGlobalString = 49;
inline constexpr int16_t kStoredGlobalString = 50; // the index at data + 4
inline constexpr int16_t kLowerCase = 51;
inline constexpr int16_t kUpperCase = 52;
inline constexpr int16_t kFind = 53;
inline constexpr int16_t kFindLast = 54;
inline constexpr int16_t kClipboardText = 55;
inline constexpr int16_t kPluginFolder = 56;
inline constexpr int16_t kDataFilePath = 57;
inline constexpr int16_t kNumberToTextWithDigits = 58;
inline constexpr int16_t kArcTangent2 = 59;
inline constexpr int16_t kZero60 = 60;
inline constexpr int16_t kEmptyText = 61;
} // namespace SystemExpressions

// Token words (kind and number read as one 32-bit value) the evaluator and the planner test.
namespace TokenWords {
inline constexpr int32_t kIntegerConstant =
    MakeEventCode(ObjectKind::kSystem, SystemExpressions::kIntegerConstant);
inline constexpr int32_t kStoredGlobalValue =
    MakeEventCode(ObjectKind::kSystem, SystemExpressions::kStoredGlobalValue);
inline constexpr int32_t kParenthesis = MakeEventCode(ObjectKind::kSystem, SystemExpressions::kParenthesis);
inline constexpr int32_t kMinus = MakeEventCode(ObjectKind::kOperator, Operator::kSubtract);
inline constexpr int32_t kTextConstant = MakeEventCode(ObjectKind::kSystem, SystemExpressions::kTextConstant);
inline constexpr int32_t kEnd = 0; // a first word of 0 ends a parameter's expression
} // namespace TokenWords

/*
 * Turns infix expressions and descriptions of conditions and actions into the binary event block
 * of a frame. An expression string runs through Parser into Tokens, which become the data of a
 * Parameter behind a 16-bit head word; parameters hang on elements, and elements on groups.
 * EventProgramWriter then writes the groups one after the other, patches sizes once their content
 * is known, and resolves group labels last, because a reference may point forward. Finally bytes()
 * wraps the result in tagged sections. Sizes and counts are computed unless the caller has set
 * them, in which case the given value is written as it is.
 */
#include "tests/support/EventAssembler.h"

#include "base/ByteStream.h"
#include "extension-interface/ExtensionBasics.h"
#include "player/events/EventProgram.h"
#include "player/events/KindCounts.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace zrtest {

namespace {

std::vector<uint8_t> U16(uint16_t v) {
    std::vector<uint8_t> out;
    ByteWriter(out).u16(v);
    return out;
}
std::vector<uint8_t> U32(uint32_t v) {
    std::vector<uint8_t> out;
    ByteWriter(out).u32(v);
    return out;
}
// Keeps records on even offsets: an odd length gets one zero byte, an even one stays as it is.
void PadEven(std::vector<uint8_t>& bytes) {
    if (bytes.size() & 1) bytes.push_back(0);
}

// System expressions by name: number and whether the routine reads arguments.
struct Function {
    int16_t number;
    bool arguments;
};
// Built once, on first use. Names match exactly, including case. The arguments flag steers the
// parser: when it is true an opening parenthesis must follow the name, when it is false none is
// accepted.
const std::map<std::string, Function, std::less<>>& Functions() {
    static const std::map<std::string, Function, std::less<>> functions = {
        {"Random", {SystemExpressions::kRandom, true}},
        {"Global", {SystemExpressions::kGlobalValue, true}},
        {"Str", {SystemExpressions::kNumberToText, true}},
        {"Val", {SystemExpressions::kTextToNumber, true}},
        {"Drive", {SystemExpressions::kAppDrive, false}},
        {"Directory", {SystemExpressions::kAppDirectory, false}},
        {"Path", {SystemExpressions::kAppPath, false}},
        {"AppName", {SystemExpressions::kAppName, false}},
        {"Sin", {SystemExpressions::kSine, true}},
        {"Cos", {SystemExpressions::kCosine, true}},
        {"Tan", {SystemExpressions::kTangent, true}},
        {"Sqr", {SystemExpressions::kSquareRoot, true}},
        {"Log", {SystemExpressions::kLog10, true}},
        {"Ln", {SystemExpressions::kLn, true}},
        {"Hex", {SystemExpressions::kHexText, true}},
        {"Bin", {SystemExpressions::kBinaryText, true}},
        {"Exp", {SystemExpressions::kExp, true}},
        {"Left", {SystemExpressions::kLeftPart, true}},
        {"Right", {SystemExpressions::kRightPart, true}},
        {"Mid", {SystemExpressions::kMiddlePart, true}},
        {"Len", {SystemExpressions::kTextLength, true}},
        {"Zero25", {SystemExpressions::kZero25, false}},
        {"Zero26", {SystemExpressions::kZero26, false}},
        {"Zero27", {SystemExpressions::kZero27, false}},
        {"Int", {SystemExpressions::kIntegerPart, true}},
        {"Abs", {SystemExpressions::kAbsolute, true}},
        {"Ceil", {SystemExpressions::kCeiling, true}},
        {"Floor", {SystemExpressions::kFloor, true}},
        {"ACos", {SystemExpressions::kArcCosine, true}},
        {"ASin", {SystemExpressions::kArcSine, true}},
        {"ATan", {SystemExpressions::kArcTangent, true}},
        {"Not", {SystemExpressions::kComplement, true}},
        {"DroppedCount", {SystemExpressions::kDroppedFileCount, false}},
        {"DroppedName", {SystemExpressions::kDroppedFileName, true}},
        {"CommandLine", {SystemExpressions::kCommandLine, false}},
        {"Parameter", {SystemExpressions::kCommandLineParameter, true}},
        {"Min", {SystemExpressions::kMinimum, true}},
        {"Max", {SystemExpressions::kMaximum, true}},
        {"RGB", {SystemExpressions::kColour, true}},
        {"GetRed", {SystemExpressions::kRed, true}},
        {"GetGreen", {SystemExpressions::kGreen, true}},
        {"GetBlue", {SystemExpressions::kBlue, true}},
        {"LoopIndex", {SystemExpressions::kFastLoopIndex, true}},
        {"NewLine", {SystemExpressions::kLineBreak, false}},
        {"Round", {SystemExpressions::kRound, true}},
        {"GlobalString", {SystemExpressions::kGlobalString, true}},
        {"Lower", {SystemExpressions::kLowerCase, true}},
        {"Upper", {SystemExpressions::kUpperCase, true}},
        {"Find", {SystemExpressions::kFind, true}},
        {"FindLast", {SystemExpressions::kFindLast, true}},
        {"Clipboard", {SystemExpressions::kClipboardText, false}},
        {"PluginFolder", {SystemExpressions::kPluginFolder, false}},
        {"DataFile", {SystemExpressions::kDataFilePath, true}},
        {"Format", {SystemExpressions::kNumberToTextWithDigits, true}},
        {"ATan2", {SystemExpressions::kArcTangent2, true}},
        {"Zero60", {SystemExpressions::kZero60, false}},
        {"EmptyText", {SystemExpressions::kEmptyText, false}},
    };
    return functions;
}

struct Operators {
    std::string_view text;
    int16_t number;
};
// The first entry that matches wins, so "**" has to stand before "*". The other way round, "2**3"
// would be read as a multiplication followed by a stray "*" where an operand is due.
constexpr Operators kOperators[] = {
    {"**", Operator::kPower},   {"+", Operator::kAdd},    {"-", Operator::kSubtract},
    {"*", Operator::kMultiply}, {"/", Operator::kDivide}, {"%", Operator::kModulo},
    {"&", Operator::kAnd},      {"|", Operator::kOr},     {"^", Operator::kXor},
};
constexpr Operators kWordOperators[] = {{"mod", Operator::kModulo},
                                        {"pow", Operator::kPower},
                                        {"and", Operator::kAnd},
                                        {"or", Operator::kOr},
                                        {"xor", Operator::kXor}};

// Reads infix text from left to right and emits tokens in the same order, without applying any
// precedence: "1+2*3" becomes 1, add, 2, multiply, 3, end. An instance serves one Parse call,
// since the position and the tokens are kept in members, and the text it views must outlive it.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Tokens Parse() {
        // The parser has two states: true while an operand must come next, false while an
        // operator, a comma or a closing parenthesis must. This is how "-" is told apart as a sign
        // or a subtraction.
        bool operand = true;
        int depth = 0;
        // Spaces are skipped before the bounds test, so trailing blanks end the loop instead of
        // being read as a token.
        while (SkipSpaces(), at_ < text_.size()) {
            char c = text_[at_];
            if (operand) {
                if (c == '-') {
                    ++at_;
                    // A sign becomes a subtract token and the parser goes on waiting for an
                    // operand, so "-5" is stored as subtract, then the constant 5, not as a
                    // negative constant.
                    tokens_.op(Operator::kSubtract);
                } else if (c == '(') {
                    ++at_;
                    tokens_.token(ObjectKind::kSystem, SystemExpressions::kParenthesis);
                    ++depth;
                } else if (std::isdigit(uint8_t(c)) ||
                           (c == '.' && at_ + 1 < text_.size() && std::isdigit(uint8_t(text_[at_ + 1])))) {
                    Number();
                    operand = false;
                } else if (c == '"') {
                    Text();
                    operand = false;
                } else if (c == '$') {
                    // The result is true when the token opened an argument list, whose first
                    // argument is then due. An empty list such as "Random()" therefore fails: ")"
                    // is no operand.
                    operand = ObjectToken(depth);
                } else if (std::isalpha(uint8_t(c))) {
                    operand = Identifier(depth);
                } else {
                    Fail("an operand");
                }
            } else {
                if (c == ')') {
                    ++at_;
                    // The depth counts plain parentheses and argument lists alike, and one close
                    // token ends either. The state stays at "operator expected", so "))" or ")+1"
                    // can follow.
                    if (--depth < 0) Fail("a matching parenthesis");
                    tokens_.op(kCloseToken);
                } else if (c == ',') {
                    ++at_;
                    tokens_.op(kSeparatorToken);
                    operand = true;
                } else if (int16_t number = Operator()) {
                    // Operator has already moved past the symbol. Its 0 means no match, so an
                    // operator numbered 0 could not be used here.
                    tokens_.op(number);
                    operand = true;
                } else {
                    Fail("an operator");
                }
            }
        }
        // A pending operand covers empty text and a trailing operator, as in "1+"; a depth above 0
        // covers an unclosed "(1".
        if (operand || depth != 0) Fail("a complete expression");
        tokens_.end();
        return tokens_;
    }

private:
    void SkipSpaces() {
        while (at_ < text_.size() && std::isspace(uint8_t(text_[at_]))) ++at_;
    }
    [[noreturn]] void Fail(const char* wanted) const {
        // The position is the zero-based index where reading stopped, which can lie after the
        // start of the faulty word: an unknown function is reported at its end.
        throw std::invalid_argument("expression \"" + std::string(text_) + "\": expected " + wanted + " at " +
                                    std::to_string(at_));
    }

    void Number() {
        size_t start = at_;
        bool real = false;
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (std::isdigit(uint8_t(c))) {
                ++at_;
            } else if (c == '.') {
                real = true;
                // Looking one character ahead keeps the read of a possible sign below inside the
                // text. A sign belongs to the number only right after the exponent letter: "1e+5"
                // is one number, "1+5" is three tokens.
                ++at_;
            } else if ((c == 'e' || c == 'E') && at_ + 1 < text_.size()) {
                real = true;
                ++at_;
                if (text_[at_] == '+' || text_[at_] == '-') ++at_;
            } else {
                break;
            }
        }
        std::string digits(text_.substr(start, at_ - start));
        if (real) {
            tokens_.number(std::stod(digits));
        } else {
            long long value = std::stoll(digits);
            // Integer constants hold 32 bits, so larger values are stored as doubles: 2147483647
            // stays an integer, 2147483648 becomes a double. No negative value arrives here, as
            // Parse handles the sign. Beyond 64 bits std::stoll throws std::out_of_range.
            if (value > 0x7FFFFFFF)
                tokens_.number(double(value));
            else
                tokens_.integer(int32_t(value));
        }
    }

    void Text() {
        std::string value;
        // Starts on the opening quote and steps over it. The loop ends on the closing quote or at
        // the end of the text, and the check after it tells the two apart.
        for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
            if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
                // Only n and r have a special meaning after a backslash; any other character
                // stands for itself, which is how a quote or a backslash gets into a text.
                char e = text_[++at_];
                value += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
            } else {
                value += text_[at_];
            }
        }
        if (at_ >= text_.size()) Fail("the end of a text");
        ++at_;
        tokens_.text(value);
    }

    std::string Word() {
        size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(uint8_t(text_[at_])) || text_[at_] == '_')) ++at_;
        return std::string(text_.substr(start, at_ - start));
    }

    // Reads a signed number, because the kinds of system objects are negative. Leading spaces are
    // not skipped, so the parts of an object token must be written without gaps. Callers narrow
    // the result to 16 bits.
    long Integer() {
        size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        while (at_ < text_.size() && std::isdigit(uint8_t(text_[at_]))) ++at_;
        if (start == at_) Fail("a number");
        return std::stol(std::string(text_.substr(start, at_ - start)));
    }

    // Consumes the parenthesis without emitting a token: the function or object token before it
    // already stands for the opening. The caller has to raise the depth so that the matching ")"
    // is accounted for.
    bool OpensArguments() {
        SkipSpaces();
        if (at_ < text_.size() && text_[at_] == '(') {
            ++at_;
            return true;
        }
        return false;
    }

    // Answers whether an operand is still expected (a function's first argument).
    bool Identifier(int& depth) {
        std::string word = Word();
        // The "#" must follow the name directly. This form stores a fixed index inside the token,
        // whereas Global(...) and GlobalString(...) take theirs as an argument expression.
        if ((word == "G" || word == "GS") && at_ < text_.size() && text_[at_] == '#') {
            ++at_;
            long index = Integer();
            // The writer appends, so the index lands after these four zero bytes: G#3 has the data
            // 00 00 00 00 03 00 and, with the 6-byte head, a token size of 12.
            std::vector<uint8_t> data(4, 0);
            ByteWriter(data).u16(uint16_t(index));
            tokens_.token(ObjectKind::kSystem,
                          word == "G" ? SystemExpressions::kStoredGlobalValue
                                      : SystemExpressions::kStoredGlobalString,
                          data);
            return false;
        }
        auto found = Functions().find(word);
        if (found == Functions().end()) Fail("a known function");
        tokens_.token(ObjectKind::kSystem, found->second.number);
        if (found->second.arguments) {
            if (!OpensArguments()) Fail("the arguments of a function");
            ++depth;
            return true;
        }
        return false;
    }

    // Reads $kind.number[objectInfo], optionally followed by arguments. "$2.11[1]" gives kind 2,
    // number 11 and the data 01 00 00 00, a token of 10 bytes.
    bool ObjectToken(int& depth) {
        ++at_;
        long kind = Integer();
        if (at_ >= text_.size() || text_[at_] != '.') Fail("'.' in an object token");
        ++at_;
        long number = Integer();
        if (at_ >= text_.size() || text_[at_] != '[') Fail("'[' in an object token");
        ++at_;
        long objectInfo = Integer();
        if (at_ >= text_.size() || text_[at_] != ']') Fail("']' in an object token");
        ++at_;
        std::vector<uint8_t> data;
        ByteWriter(data).u16(uint16_t(objectInfo));
        ByteWriter(data).u16(0);
        tokens_.token(int16_t(kind), int16_t(number), data);
        if (OpensArguments()) {
            ++depth;
            return true;
        }
        return false;
    }

    // Tries the words before the symbols. A word counts only when no letter or digit follows it,
    // so "or" is not found at the start of "orange". On a match the position moves past the
    // operator; otherwise it stays.
    int16_t Operator() {
        for (auto& word : kWordOperators) {
            if (text_.substr(at_, word.text.size()) == word.text &&
                (at_ + word.text.size() >= text_.size() ||
                 !std::isalnum(uint8_t(text_[at_ + word.text.size()])))) {
                at_ += word.text.size();
                return word.number;
            }
        }
        for (auto& symbol : kOperators) {
            if (text_.substr(at_, symbol.text.size()) == symbol.text) {
                at_ += symbol.text.size();
                return symbol.number;
            }
        }
        return 0;
    }

    std::string_view text_;
    size_t at_ = 0;
    Tokens tokens_;
};

// Puts the head word before the tokens: the comparison code for comparing parameters, 0 for plain
// expressions. It adds no end token, so the tokens must bring their own.
std::vector<uint8_t> ExpressionData(uint16_t head, const Tokens& tokens) {
    std::vector<uint8_t> data = U16(head);
    data.insert(data.end(), tokens.bytes().begin(), tokens.bytes().end());
    return data;
}

} // namespace

// ---- Tokens ----

Tokens& Tokens::token(int16_t kind, int16_t number, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> padded = data;
    PadEven(padded);
    // The size covers the 6-byte head and the padding: the text "ab" has 3 bytes with its
    // terminator, is padded to 4 and gives a token of 10.
    return sizedToken(kind, number, int16_t(6 + padded.size()), padded);
}

// Writes the size word unchecked and the data unpadded, so the two may disagree. With correct
// sizes, use token, which derives them.
Tokens& Tokens::sizedToken(int16_t kind, int16_t number, int16_t size, const std::vector<uint8_t>& data) {
    ByteWriter(bytes_).u16(uint16_t(kind));
    ByteWriter(bytes_).u16(uint16_t(number));
    ByteWriter(bytes_).u16(uint16_t(size));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

Tokens& Tokens::integer(int32_t value) {
    return token(ObjectKind::kSystem, SystemExpressions::kIntegerConstant, U32(uint32_t(value)));
}

Tokens& Tokens::number(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    // The bit pattern goes out low half first: 1.0 is 0x3FF0000000000000, stored as the words
    // 0x00000000 and 0x3FF00000.
    std::vector<uint8_t> data = U32(uint32_t(bits));
    ByteWriter(data).u32(uint32_t(bits >> 32));
    return token(ObjectKind::kSystem, SystemExpressions::kDoubleConstant, data);
}

Tokens& Tokens::text(std::string_view value) {
    std::vector<uint8_t> data(value.begin(), value.end());
    data.push_back(0);
    return token(ObjectKind::kSystem, SystemExpressions::kTextConstant, data);
}

Tokens& Tokens::end() {
    return sizedToken(ObjectKind::kOperator, 0, int16_t(kTokenHeadSize)); // a first word of 0
}

Tokens& Tokens::raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Tokens ParseExpression(std::string_view infix) {
    return Parser(infix).Parse();
}

// ---- Parameters ----

Parameter Expr(std::string_view infix, int16_t type) {
    return Parameter(type, ExpressionData(0, ParseExpression(infix)));
}
// Tokens built by hand are taken as they are. Call end() on them first, unless the expression is
// meant to lack its end token; the text overload gets it from the parser.
Parameter Expr(const Tokens& tokens, int16_t type) {
    return Parameter(type, ExpressionData(0, tokens));
}
Parameter Compare(CompareCode code, std::string_view infix) {
    return Parameter(ParameterType::kComparison, ExpressionData(code, ParseExpression(infix)));
}
Parameter StringExpr(std::string_view infix) {
    return Parameter(ParameterType::kStringExpression, ExpressionData(0, ParseExpression(infix)));
}
Parameter StringCompare(CompareCode code, std::string_view infix) {
    return Parameter(ParameterType::kStringComparison, ExpressionData(code, ParseExpression(infix)));
}
// Lays out 10 bytes: the value at 0, a zero 32-bit word at 4 and the comparison code at 8. Here
// the code comes last, unlike in Compare, where it leads.
Parameter CompareConstant(int32_t value, CompareCode code) {
    std::vector<uint8_t> data = U32(uint32_t(value));
    ByteWriter(data).u32(0);
    ByteWriter(data).u16(code);
    return Parameter(ParameterType::kCompareConstant, data);
}
Parameter Short(int16_t value, int16_t type) {
    return Parameter(type, U16(uint16_t(value)));
}
Parameter Long(int32_t value, int16_t type) {
    return Parameter(type, U32(uint32_t(value)));
}
Parameter GlobalIndex(uint16_t index) {
    return Short(int16_t(index), ParameterType::kShort);
}
Parameter GlobalIndexExpr(std::string_view infix, int16_t type) {
    return Expr(infix, type);
}
// Three words: zero, object-info, kind. ObjectParam(5, 2) is stored as 00 00 05 00 02 00.
Parameter ObjectParam(uint16_t objectInfo, int16_t kind) {
    std::vector<uint8_t> data = U16(0);
    ByteWriter(data).u16(objectInfo);
    ByteWriter(data).u16(uint16_t(kind));
    return Parameter(ParameterType::kObject, data);
}
// Creates a zero-filled record of its full size and patches the parent fields into it. Types other
// than kCreateFromItem get the size of a plain position, so a longer record such as a shoot
// parameter has to be extended by the caller, as ShootFrom does.
Parameter PositionParam(int16_t type, uint16_t parentObjectInfo, int16_t parentKind) {
    std::vector<uint8_t> data(ParameterTypeDataSize(type == ParameterType::kCreateFromItem
                                                        ? ParameterType::kCreateFromItem
                                                        : ParameterType::kPosition),
                              0);
    ByteWriter(data).patchU16(0, parentObjectInfo);
    ByteWriter(data).patchU16(16, uint16_t(parentKind));
    ByteWriter(data).patchU16(18, 0xFFFF);
    if (type == ParameterType::kCreateFromItem) ByteWriter(data).patchU16(22, 0x7777); // left for preparation
    return Parameter(type, data);
}
Parameter FileNameParam(int16_t type, std::string_view path) {
    std::vector<uint8_t> data;
    // For this type a zero word comes first and the path starts at offset 2; for other types it
    // starts at 0.
    if (type == ParameterType::kFileNameAt2) ByteWriter(data).u16(0);
    data.insert(data.end(), path.begin(), path.end());
    data.push_back(0);
    PadEven(data);
    return Parameter(type, data);
}
Parameter SoundParam(int16_t type, uint16_t reference) {
    return Parameter(type, U16(reference));
}
Parameter TimerParam(uint32_t initial) {
    std::vector<uint8_t> data = U32(initial);
    ByteWriter(data).u32(0);
    return Parameter(ParameterType::kTimer, data);
}
Parameter RunTimeWord(uint32_t value) {
    return Parameter(ParameterType::kRunTimeWord, U32(value));
}
Parameter FrameFlagParam(uint16_t value) {
    return Parameter(ParameterType::kFrameFlag, U16(value));
}
Parameter DirectionMask(uint32_t mask) {
    return Parameter(ParameterType::kDirectionMask, U32(mask));
}
// The corners are stored as four 16-bit words in argument order, 8 bytes in all.
Parameter ZoneParam(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t type) {
    std::vector<uint8_t> data;
    for (int16_t v : {left, top, right, bottom}) ByteWriter(data).u16(uint16_t(v));
    return Parameter(type, data);
}
Parameter ProgramParam(uint16_t flags, std::string_view path, std::string_view commandLine, int16_t type) {
    std::vector<uint8_t> data = U16(flags);
    std::vector<uint8_t> pathBytes(kPathBufferSize, 0);
    // The path is cut one byte short of the buffer, which leaves at least one zero behind it.
    // Since the buffer has a fixed size, the command line starts at offset 2 + kPathBufferSize
    // whatever the path's length.
    std::memcpy(pathBytes.data(), path.data(), std::min<size_t>(path.size(), kPathBufferSize - 1));
    data.insert(data.end(), pathBytes.begin(), pathBytes.end());
    data.insert(data.end(), commandLine.begin(), commandLine.end());
    data.push_back(0);
    PadEven(data);
    return Parameter(type, data);
}
Parameter GroupWord(uint16_t word) {
    return Short(int16_t(word), ParameterType::kShort);
}
// The four zero bytes hold the place of a distance that groupBytes fills in once the position of
// the labelled group is known.
Parameter GroupRef(std::string label) {
    return Parameter(ParameterType::kLong, U32(0)).groupTarget(std::move(label));
}
Parameter RawParam(int16_t type, std::vector<uint8_t> data) {
    return Parameter(type, std::move(data));
}

// ---- Elements ----

Element Always() {
    return SystemCondition(SystemConditions::kAlways);
}
Element OrFiltered() {
    return SystemCondition(SystemConditions::kOrFiltered);
}
Element OrLogical() {
    return SystemCondition(SystemConditions::kOrLogical);
}
Element GroupStart(uint16_t word) {
    return SystemCondition(SystemConditions::kGroupStart).param(GroupWord(word));
}
Element GroupEnd() {
    return SystemCondition(SystemConditions::kGroupEnd);
}
// The index must be added before the expression, since parameters are written in the order they
// were added. The other global helpers keep the same order.
Element SetGlobal(uint16_t index, std::string_view infix) {
    return SystemAction(SystemActions::kSetGlobalValue).param(GlobalIndex(index)).param(Expr(infix));
}
Element SetGlobalString(uint16_t index, std::string_view infix) {
    return SystemAction(SystemActions::kSetGlobalString).param(GlobalIndex(index)).param(StringExpr(infix));
}
Element AddToGlobal(uint16_t index, std::string_view infix) {
    return SystemAction(SystemActions::kAddToGlobalValue).param(GlobalIndex(index)).param(Expr(infix));
}
Element CompareGlobal(uint16_t index, CompareCode code, std::string_view infix) {
    return SystemCondition(SystemConditions::kCompareGlobalValue)
        .param(GlobalIndex(index))
        .param(Compare(code, infix));
}

// ---- The block ----

EventProgramWriter::EventProgramWriter() {
    // System kinds -7 to -1 and the own conditions of kinds 0 to 9, as the player's tables hold them.
    for (int kind = ObjectKind::kPlayer; kind <= ObjectKind::kSubApplication; ++kind)
        conditionCounts_[HeaderCountIndex(kind)] = IsSystemKind(kind) ? SystemKindCounts(kind).conditions
                                                   : IsBuiltInObjectKind(kind)
                                                       ? kBuiltInOwnCounts[kind - 2].conditions
                                                       : 0;
}

namespace {

// A group reference still to be resolved. It keeps an offset, not a pointer, because the output
// vector may reallocate as it grows.
struct Fixup {
    size_t parameter; // offset of the parameter record
    std::string label;
};

// Appends one element: a 14-byte head for an action, 16 bytes for a condition, which also carries
// an identifier, then the parameters. References to labels are only noted in fixups.
// nextIdentifier is shared by the whole program, so automatic identifiers go on counting from
// group to group.
void WriteElement(std::vector<uint8_t>& out, const Element& element, uint16_t& nextIdentifier,
                  std::vector<Fixup>& fixups) {
    size_t start = out.size();
    ByteWriter(out).u16(0); // size, patched below
    ByteWriter(out).u16(uint16_t(element.kind()));
    ByteWriter(out).u16(uint16_t(element.number()));
    ByteWriter(out).u16(element.objectInfo());
    ByteWriter(out).u16(0); // reference, filled by preparation
    out.push_back(element.flagsByte());
    out.push_back(element.options());
    out.push_back(
        uint8_t(element.hasCountOverride() ? element.countOverride() : int8_t(element.parameters().size())));
    out.push_back(0);
    // An identifier word of 0 asks for the next automatic number; a given one is used as it is and
    // does not advance the counter.
    if (element.isCondition())
        ByteWriter(out).u16(element.identifierWord() ? element.identifierWord() : nextIdentifier++);
    for (const Parameter& parameter : element.parameters()) {
        size_t at = out.size();
        std::vector<uint8_t> data = parameter.data();
        PadEven(data);
        // The size includes the parameter's own 4-byte head and the padding: a Short with 2 data
        // bytes gives 6.
        ByteWriter(out).u16(uint16_t(parameter.sizeSet() ? parameter.declaredSize() : int16_t(4 + data.size())));
        ByteWriter(out).u16(uint16_t(parameter.type()));
        out.insert(out.end(), data.begin(), data.end());
        if (!parameter.target().empty()) fixups.push_back({at, parameter.target()});
    }
    // Known only after the parameters are written. SetGlobal(0, "5") comes to 42 bytes: 14 for the
    // head, 6 for the index and 22 for the expression (4 head, 2 head word, 10 constant, 6 end
    // token).
    int16_t size = element.sizeSet() ? element.declaredSize() : int16_t(out.size() - start);
    ByteWriter(out).patchU16(start, uint16_t(size));
}

} // namespace

// Writes the groups in a first pass, collecting label offsets and open references, and patches the
// references in a second. Offsets count from the first group, not from the start of the tagged
// block.
std::vector<uint8_t> EventProgramWriter::groupBytes() const {
    std::vector<uint8_t> out;
    std::vector<Fixup> fixups;
    std::map<std::string, uint32_t> labels;
    uint16_t nextIdentifier = 1;
    for (const Group& group : groups_) {
        size_t start = out.size();
        // A label used twice keeps the offset of the later group.
        if (!group.labelName().empty()) labels[group.labelName()] = uint32_t(start);
        ByteWriter(out).u16(0);
        out.push_back(uint8_t(group.countsOverridden() ? group.conditionCount() : group.conditions().size()));
        out.push_back(uint8_t(group.countsOverridden() ? group.actionCount() : group.actions().size()));
        ByteWriter(out).u16(group.flagsWord());
        ByteWriter(out).u16(group.runWord1());
        ByteWriter(out).u16(group.runWord2());
        ByteWriter(out).u16(0);
        ByteWriter(out).u16(0);
        for (const Element& element : group.conditions()) WriteElement(out, element, nextIdentifier, fixups);
        for (const Element& element : group.actions()) WriteElement(out, element, nextIdentifier, fixups);
        // Group sizes are stored negated, while element sizes are positive. A 14-byte group head
        // with a 16-byte condition and a 42-byte action makes 72 bytes, stored as -72 (0xFFB8). A
        // declared size of 0 means "compute it".
        int16_t size = group.declaredSize() ? group.declaredSize() : int16_t(-int32_t(out.size() - start));
        ByteWriter(out).patchU16(start, uint16_t(size));
    }
    // bytes() cuts this word off again, so the two must change together.
    ByteWriter(out).u16(0); // the program's end
    for (const Fixup& fixup : fixups) {
        auto target = labels.find(fixup.label);
        if (target == labels.end()) throw std::invalid_argument("no group labelled " + fixup.label);
        // The distance lies behind the parameter's size and type words but is measured from the
        // start of its record. It is negative for an earlier group: a record at 100 that refers to
        // a group at 72 stores -28, or 0xFFFFFFE4.
        ByteWriter(out).patchU32(fixup.parameter + 4, uint32_t(int32_t(target->second) - int32_t(fixup.parameter)));
    }
    return out;
}

std::map<std::string, uint32_t> EventProgramWriter::labels() const {
    std::map<std::string, uint32_t> labels;
    // Building the groups here means that an unresolved label throws from this call too.
    std::vector<uint8_t> bytes = groupBytes();
    // The groups' offsets follow from their size words.
    size_t at = 0;
    for (const Group& group : groups_) {
        if (!group.labelName().empty()) labels[group.labelName()] = uint32_t(at);
        int16_t size = int16_t(bytes[at] | bytes[at + 1] << 8);
        // Negating the stored size gives the step to the next group: -72 moves 72 bytes on.
        at += size_t(-int32_t(size));
    }
    return labels;
}

std::vector<uint8_t> EventProgramWriter::bytes() const {
    std::vector<uint8_t> out;
    auto tag = [&](const char* text) {
        // Copies exactly four characters without a length check, so an unknown tag needs at least
        // three characters plus its terminating zero.
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(text[i]));
    };
    if (!withoutHeader_) {
        tag("ER>>");
        ByteWriter(out).u16(uint16_t(maxObjects_));
        ByteWriter(out).u16(objectInfoCount_);
        ByteWriter(out).u16(players_);
        for (uint16_t count : conditionCounts_) ByteWriter(out).u16(count);
        ByteWriter(out).u16(uint16_t(qualifiers_.size()));
        for (const Qualifier& q : qualifiers_) {
            ByteWriter(out).u16(q.id);
            ByteWriter(out).u16(q.kind);
        }
    }
    if (!unknownTag_.empty()) {
        tag(unknownTag_.c_str());
    }
    std::vector<uint8_t> groups = groupBytes();
    groups.resize(groups.size() - 2); // the loader writes the end marker itself
    tag("ERes");
    // The announced size is the total over all ERev sections, without their tags and size words.
    ByteWriter(out).u32(announcedSet_ ? announced_ : uint32_t(groups.size()));
    size_t parts = size_t(splits_ < 1 ? 1 : splits_);
    // Rounded up, so that the parts cover everything: 100 bytes in 3 parts become 34, 34 and 32.
    // Cuts ignore group and element borders, so a reader has to join the parts before it
    // interprets them.
    size_t each = (groups.size() + parts - 1) / parts;
    for (size_t start = 0, i = 0; i < parts; ++i, start += each) {
        size_t end = std::min(groups.size(), start + each);
        // With many parts the start can run past the data. 10 bytes in 7 parts give five sections
        // of 2 bytes and two empty ones; without this line the size of the last would wrap below
        // zero.
        if (start > end) start = end;
        tag("ERev");
        ByteWriter(out).u32(uint32_t(end - start));
        out.insert(out.end(), groups.begin() + long(start), groups.begin() + long(end));
    }
    if (!withoutEnd_) tag("<<ER");
    return out;
}

} // namespace zrtest

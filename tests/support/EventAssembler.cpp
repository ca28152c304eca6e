#include "tests/support/EventAssembler.h"

#include "base/ByteStream.h"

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
void PadEven(std::vector<uint8_t>& bytes) {
    if (bytes.size() & 1) bytes.push_back(0);
}

// System expressions by name: number and whether the routine reads arguments.
struct Function {
    int16_t number;
    bool arguments;
};
const std::map<std::string, Function, std::less<>>& Functions() {
    static const std::map<std::string, Function, std::less<>> functions = {
        {"Random", {1, true}},
        {"Global", {2, true}},
        {"Str", {4, true}},
        {"Val", {5, true}},
        {"Drive", {6, false}},
        {"Directory", {7, false}},
        {"Path", {8, false}},
        {"AppName", {9, false}},
        {"Sin", {10, true}},
        {"Cos", {11, true}},
        {"Tan", {12, true}},
        {"Sqr", {13, true}},
        {"Log", {14, true}},
        {"Ln", {15, true}},
        {"Hex", {16, true}},
        {"Bin", {17, true}},
        {"Exp", {18, true}},
        {"Left", {19, true}},
        {"Right", {20, true}},
        {"Mid", {21, true}},
        {"Len", {22, true}},
        {"Zero25", {25, false}},
        {"Zero26", {26, false}},
        {"Zero27", {27, false}},
        {"Int", {28, true}},
        {"Abs", {29, true}},
        {"Ceil", {30, true}},
        {"Floor", {31, true}},
        {"ACos", {32, true}},
        {"ASin", {33, true}},
        {"ATan", {34, true}},
        {"Not", {35, true}},
        {"DroppedCount", {36, false}},
        {"DroppedName", {37, true}},
        {"CommandLine", {38, false}},
        {"Parameter", {39, true}},
        {"Min", {40, true}},
        {"Max", {41, true}},
        {"RGB", {42, true}},
        {"GetRed", {43, true}},
        {"GetGreen", {44, true}},
        {"GetBlue", {45, true}},
        {"LoopIndex", {46, true}},
        {"NewLine", {47, false}},
        {"Round", {48, true}},
        {"GlobalString", {49, true}},
        {"Lower", {51, true}},
        {"Upper", {52, true}},
        {"Find", {53, true}},
        {"FindLast", {54, true}},
        {"Clipboard", {55, false}},
        {"PluginFolder", {56, false}},
        {"DataFile", {57, true}},
        {"Format", {58, true}},
        {"ATan2", {59, true}},
        {"Zero60", {60, false}},
        {"EmptyText", {61, false}},
    };
    return functions;
}

struct Operators {
    std::string_view text;
    int16_t number;
};
constexpr Operators kOperators[] = {
    {"**", 12}, {"+", 2}, {"-", 4}, {"*", 6}, {"/", 8}, {"%", 10}, {"&", 14}, {"|", 16}, {"^", 18},
};
constexpr Operators kWordOperators[] = {{"mod", 10}, {"pow", 12}, {"and", 14}, {"or", 16}, {"xor", 18}};

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Tokens Parse() {
        bool operand = true;
        int depth = 0;
        while (SkipSpaces(), at_ < text_.size()) {
            char c = text_[at_];
            if (operand) {
                if (c == '-') {
                    ++at_;
                    tokens_.op(4);
                } else if (c == '(') {
                    ++at_;
                    tokens_.token(-1, -1);
                    ++depth;
                } else if (std::isdigit(uint8_t(c)) ||
                           (c == '.' && at_ + 1 < text_.size() && std::isdigit(uint8_t(text_[at_ + 1])))) {
                    Number();
                    operand = false;
                } else if (c == '"') {
                    Text();
                    operand = false;
                } else if (c == '$') {
                    operand = ObjectToken(depth);
                } else if (std::isalpha(uint8_t(c))) {
                    operand = Identifier(depth);
                } else {
                    Fail("an operand");
                }
            } else {
                if (c == ')') {
                    ++at_;
                    if (--depth < 0) Fail("a matching parenthesis");
                    tokens_.op(kCloseToken);
                } else if (c == ',') {
                    ++at_;
                    tokens_.op(kSeparatorToken);
                    operand = true;
                } else if (int16_t number = Operator()) {
                    tokens_.op(number);
                    operand = true;
                } else {
                    Fail("an operator");
                }
            }
        }
        if (operand || depth != 0) Fail("a complete expression");
        tokens_.end();
        return tokens_;
    }

private:
    void SkipSpaces() {
        while (at_ < text_.size() && std::isspace(uint8_t(text_[at_]))) ++at_;
    }
    [[noreturn]] void Fail(const char* wanted) const {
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
            if (value > 0x7FFFFFFF)
                tokens_.number(double(value));
            else
                tokens_.integer(int32_t(value));
        }
    }

    void Text() {
        std::string value;
        for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
            if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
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

    long Integer() {
        size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        while (at_ < text_.size() && std::isdigit(uint8_t(text_[at_]))) ++at_;
        if (start == at_) Fail("a number");
        return std::stol(std::string(text_.substr(start, at_ - start)));
    }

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
        if ((word == "G" || word == "GS") && at_ < text_.size() && text_[at_] == '#') {
            ++at_;
            long index = Integer();
            std::vector<uint8_t> data(4, 0);
            ByteWriter(data).u16(uint16_t(index));
            tokens_.token(-1, word == "G" ? 24 : 50, data);
            return false;
        }
        auto found = Functions().find(word);
        if (found == Functions().end()) Fail("a known function");
        tokens_.token(-1, found->second.number);
        if (found->second.arguments) {
            if (!OpensArguments()) Fail("the arguments of a function");
            ++depth;
            return true;
        }
        return false;
    }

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
    return sizedToken(kind, number, int16_t(6 + padded.size()), padded);
}

Tokens& Tokens::sizedToken(int16_t kind, int16_t number, int16_t size, const std::vector<uint8_t>& data) {
    ByteWriter(bytes_).u16(uint16_t(kind));
    ByteWriter(bytes_).u16(uint16_t(number));
    ByteWriter(bytes_).u16(uint16_t(size));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

Tokens& Tokens::integer(int32_t value) {
    return token(-1, 0, U32(uint32_t(value)));
}

Tokens& Tokens::number(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::vector<uint8_t> data = U32(uint32_t(bits));
    ByteWriter(data).u32(uint32_t(bits >> 32));
    return token(-1, 23, data);
}

Tokens& Tokens::text(std::string_view value) {
    std::vector<uint8_t> data(value.begin(), value.end());
    data.push_back(0);
    return token(-1, 3, data);
}

Tokens& Tokens::end() {
    return sizedToken(0, 0, 6);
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
Parameter Expr(const Tokens& tokens, int16_t type) {
    return Parameter(type, ExpressionData(0, tokens));
}
Parameter Compare(CompareCode code, std::string_view infix) {
    return Parameter(23, ExpressionData(code, ParseExpression(infix)));
}
Parameter StringExpr(std::string_view infix) {
    return Parameter(45, ExpressionData(0, ParseExpression(infix)));
}
Parameter StringCompare(CompareCode code, std::string_view infix) {
    return Parameter(46, ExpressionData(code, ParseExpression(infix)));
}
Parameter CompareConstant(int32_t value, CompareCode code) {
    std::vector<uint8_t> data = U32(uint32_t(value));
    ByteWriter(data).u32(0);
    ByteWriter(data).u16(code);
    return Parameter(42, data);
}
Parameter Short(int16_t value, int16_t type) {
    return Parameter(type, U16(uint16_t(value)));
}
Parameter Long(int32_t value, int16_t type) {
    return Parameter(type, U32(uint32_t(value)));
}
Parameter GlobalIndex(uint16_t index) {
    return Short(int16_t(index), 3);
}
Parameter GlobalIndexExpr(std::string_view infix, int16_t type) {
    return Expr(infix, type);
}
Parameter ObjectParam(uint16_t objectInfo, int16_t kind) {
    std::vector<uint8_t> data = U16(0);
    ByteWriter(data).u16(objectInfo);
    ByteWriter(data).u16(uint16_t(kind));
    return Parameter(1, data);
}
Parameter PositionParam(int16_t type, uint16_t parentObjectInfo, int16_t parentKind) {
    std::vector<uint8_t> data(type == 21 ? 24 : 20, 0);
    ByteWriter(data).patchU16(0, parentObjectInfo);
    ByteWriter(data).patchU16(16, uint16_t(parentKind));
    ByteWriter(data).patchU16(18, 0xFFFF);
    if (type == 21) ByteWriter(data).patchU16(22, 0x7777); // left for preparation
    return Parameter(type, data);
}
Parameter FileNameParam(int16_t type, std::string_view path) {
    std::vector<uint8_t> data;
    if (type == 33) ByteWriter(data).u16(0);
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
    return Parameter(13, data);
}
Parameter RunTimeWord(uint32_t value) {
    return Parameter(25, U32(value));
}
Parameter FrameFlagParam(uint16_t value) {
    return Parameter(43, U16(value));
}
Parameter DirectionMask(uint32_t mask) {
    return Parameter(29, U32(mask));
}
Parameter ZoneParam(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t type) {
    std::vector<uint8_t> data;
    for (int16_t v : {left, top, right, bottom}) ByteWriter(data).u16(uint16_t(v));
    return Parameter(type, data);
}
Parameter ProgramParam(uint16_t flags, std::string_view path, std::string_view commandLine, int16_t type) {
    std::vector<uint8_t> data = U16(flags);
    std::vector<uint8_t> pathBytes(260, 0);
    std::memcpy(pathBytes.data(), path.data(), std::min<size_t>(path.size(), 259));
    data.insert(data.end(), pathBytes.begin(), pathBytes.end());
    data.insert(data.end(), commandLine.begin(), commandLine.end());
    data.push_back(0);
    PadEven(data);
    return Parameter(type, data);
}
Parameter GroupWord(uint16_t word) {
    return Short(int16_t(word), 3);
}
Parameter GroupRef(std::string label) {
    return Parameter(2, U32(0)).groupTarget(std::move(label));
}
Parameter RawParam(int16_t type, std::vector<uint8_t> data) {
    return Parameter(type, std::move(data));
}

// ---- Elements ----

Element Always() {
    return SystemCondition(-1);
}
Element OrFiltered() {
    return SystemCondition(-24);
}
Element OrLogical() {
    return SystemCondition(-25);
}
Element GroupStart(uint16_t word) {
    return SystemCondition(-10).param(GroupWord(word));
}
Element GroupEnd() {
    return SystemCondition(-11);
}
Element SetGlobal(uint16_t index, std::string_view infix) {
    return SystemAction(3).param(GlobalIndex(index)).param(Expr(infix));
}
Element SetGlobalString(uint16_t index, std::string_view infix) {
    return SystemAction(19).param(GlobalIndex(index)).param(StringExpr(infix));
}
Element AddToGlobal(uint16_t index, std::string_view infix) {
    return SystemAction(5).param(GlobalIndex(index)).param(Expr(infix));
}
Element CompareGlobal(uint16_t index, CompareCode code, std::string_view infix) {
    return SystemCondition(-8).param(GlobalIndex(index)).param(Compare(code, infix));
}

// ---- The block ----

EventProgramWriter::EventProgramWriter() {
    // System kinds -7 to -1 and the own conditions of kinds 0 to 9.
    const uint16_t defaults[17] = {6, 12, 23, 5, 10, 9, 26, 0, 0, 1, 0, 3, 0, 0, 1, 0, 4};
    std::memcpy(conditionCounts_, defaults, sizeof defaults);
}

namespace {

struct Fixup {
    size_t parameter; // offset of the parameter record
    std::string label;
};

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
    if (element.isCondition())
        ByteWriter(out).u16(element.identifierWord() ? element.identifierWord() : nextIdentifier++);
    for (const Parameter& parameter : element.parameters()) {
        size_t at = out.size();
        std::vector<uint8_t> data = parameter.data();
        PadEven(data);
        ByteWriter(out).u16(uint16_t(parameter.sizeSet() ? parameter.declaredSize() : int16_t(4 + data.size())));
        ByteWriter(out).u16(uint16_t(parameter.type()));
        out.insert(out.end(), data.begin(), data.end());
        if (!parameter.target().empty()) fixups.push_back({at, parameter.target()});
    }
    int16_t size = element.sizeSet() ? element.declaredSize() : int16_t(out.size() - start);
    ByteWriter(out).patchU16(start, uint16_t(size));
}

} // namespace

std::vector<uint8_t> EventProgramWriter::groupBytes() const {
    std::vector<uint8_t> out;
    std::vector<Fixup> fixups;
    std::map<std::string, uint32_t> labels;
    uint16_t nextIdentifier = 1;
    for (const Group& group : groups_) {
        size_t start = out.size();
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
        int16_t size = group.declaredSize() ? group.declaredSize() : int16_t(-int32_t(out.size() - start));
        ByteWriter(out).patchU16(start, uint16_t(size));
    }
    ByteWriter(out).u16(0); // the program's end
    for (const Fixup& fixup : fixups) {
        auto target = labels.find(fixup.label);
        if (target == labels.end()) throw std::invalid_argument("no group labelled " + fixup.label);
        ByteWriter(out).patchU32(fixup.parameter + 4, uint32_t(int32_t(target->second) - int32_t(fixup.parameter)));
    }
    return out;
}

std::map<std::string, uint32_t> EventProgramWriter::labels() const {
    std::map<std::string, uint32_t> labels;
    std::vector<uint8_t> bytes = groupBytes();
    // The groups' offsets follow from their size words.
    size_t at = 0;
    for (const Group& group : groups_) {
        if (!group.labelName().empty()) labels[group.labelName()] = uint32_t(at);
        int16_t size = int16_t(bytes[at] | bytes[at + 1] << 8);
        at += size_t(-int32_t(size));
    }
    return labels;
}

std::vector<uint8_t> EventProgramWriter::bytes() const {
    std::vector<uint8_t> out;
    auto tag = [&](const char* text) {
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
    ByteWriter(out).u32(announcedSet_ ? announced_ : uint32_t(groups.size()));
    size_t parts = size_t(splits_ < 1 ? 1 : splits_);
    size_t each = (groups.size() + parts - 1) / parts;
    for (size_t start = 0, i = 0; i < parts; ++i, start += each) {
        size_t end = std::min(groups.size(), start + each);
        if (start > end) start = end;
        tag("ERev");
        ByteWriter(out).u32(uint32_t(end - start));
        out.insert(out.end(), groups.begin() + long(start), groups.begin() + long(end));
    }
    if (!withoutEnd_) tag("<<ER");
    return out;
}

} // namespace zrtest

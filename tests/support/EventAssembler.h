#pragma once
// The event-program assembler of the application writer: builds the body of a frame's event
// chunk (0x333D) from readable groups, conditions, actions and parameters, with expressions
// written in infix. Knobs produce the malformed programs a loader must refuse.
//
//   EventProgramWriter program;
//   program.group(Group()
//       .condition(SystemCondition(-8).param(GlobalIndex(0)).param(Compare(kGreater, "G#1 + 2")).everyLoop())
//       .action(SystemAction(3).param(GlobalIndex(2)).param(Expr("G#0 * 2"))));
//   std::vector<uint8_t> body = program.bytes();
//
// Expressions: integers, doubles (with '.' or an exponent), "texts", the operators + - * / mod
// (or %), pow, and (or &), or (or |), xor (or ^), parentheses, unary minus, and the system
// kind's functions by name: Random(n), Global(n), Str(x), Val(s), Sin(x) ... Left(s, n) ...
// Functions without arguments are written without parentheses (NewLine, CommandLine, ...).
// G#n and GS#n read the global value or string of stored index n (from 0). $kind.number[oi]
// is an object's or extension's expression, optionally with arguments: $40.80[1](2, 3).
#include "player/events/EventProgram.h"
#include "player/events/EventRecords.h"
#include "player/events/KindCounts.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zrtest {

// Comparison codes.
enum CompareCode : uint16_t {
    kEqual = ComparisonCode::kEqual,
    kDifferent = ComparisonCode::kDifferent,
    kLessOrEqual = ComparisonCode::kLessOrEqual,
    kLess = ComparisonCode::kLess,
    kGreaterOrEqual = ComparisonCode::kGreaterOrEqual,
    kGreater = ComparisonCode::kGreater
};

// Token numbers the assembler writes for the marks that end sub-expressions.
inline constexpr int16_t kSeparatorToken = Operator::kSeparator;
inline constexpr int16_t kCloseToken = Operator::kClose;

// A raw token stream, for expressions the infix form cannot write (malformed ones among them).
class Tokens {
public:
    Tokens& token(int16_t kind, int16_t number, const std::vector<uint8_t>& data = {});
    // A token whose size word is given (a lie when it differs from its length).
    Tokens& sizedToken(int16_t kind, int16_t number, int16_t size, const std::vector<uint8_t>& data = {});
    Tokens& integer(int32_t value);
    Tokens& number(double value);
    Tokens& text(std::string_view value);
    Tokens& op(int16_t number) { return token(ObjectKind::kOperator, number); }
    Tokens& end(); // the end token
    Tokens& raw(const std::vector<uint8_t>& bytes);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Tokens of an infix expression, the end token included. Throws std::invalid_argument on text it
// cannot read.
Tokens ParseExpression(std::string_view infix);

class Parameter {
public:
    Parameter(int16_t type, std::vector<uint8_t> data) : type_(type), data_(std::move(data)) {}
    int16_t type() const { return type_; }
    const std::vector<uint8_t>& data() const { return data_; }
    // The size word, when it must lie.
    Parameter& size(int16_t size) {
        size_ = size;
        sizeSet_ = true;
        return *this;
    }
    bool sizeSet() const { return sizeSet_; }
    int16_t declaredSize() const { return size_; }
    // Group activation: the data's first word becomes the offset to the labelled group.
    Parameter& groupTarget(std::string label) {
        target_ = std::move(label);
        return *this;
    }
    const std::string& target() const { return target_; }

private:
    int16_t type_;
    std::vector<uint8_t> data_;
    int16_t size_ = 0;
    bool sizeSet_ = false;
    std::string target_;
};

// Parameters of every type the engine reads.
Parameter Expr(std::string_view infix, int16_t type = ParameterType::kExpression); // or any expression type
Parameter Expr(const Tokens& tokens, int16_t type = ParameterType::kExpression);
Parameter Compare(CompareCode code, std::string_view infix);          // type 23
Parameter StringExpr(std::string_view infix);                         // type 45
Parameter StringCompare(CompareCode code, std::string_view infix);    // type 46
Parameter CompareConstant(int32_t value, CompareCode code);           // type 42
Parameter Short(int16_t value, int16_t type = ParameterType::kShort); // the 16-bit types (IsShortType)
Parameter Long(int32_t value, int16_t type = ParameterType::kLong);   // kLong, kColour
Parameter GlobalIndex(uint16_t index);                                // a stored index from 0 (type 3)
Parameter GlobalIndexExpr(
    std::string_view infix,
    int16_t type = ParameterType::kGlobalValueIndex); // from 1: values, or strings with kGlobalStringIndex
Parameter ObjectParam(uint16_t objectInfo, int16_t kind);                             // type 1
Parameter PositionParam(int16_t type, uint16_t parentObjectInfo, int16_t parentKind); // 9, 16, 18, 21
Parameter FileNameParam(int16_t type, std::string_view path); // 33 (at data + 2), 40, 63
Parameter SoundParam(int16_t type, uint16_t reference);       // 6, 7, 35, 36
Parameter TimerParam(uint32_t initial);                       // 13
Parameter RunTimeWord(uint32_t value);                        // 25
Parameter FrameFlagParam(uint16_t value);                     // 43
Parameter DirectionMask(uint32_t mask);                       // 29
Parameter ZoneParam(int16_t left, int16_t top, int16_t right, int16_t bottom,
                    int16_t type = ParameterType::kShort12);
Parameter ProgramParam(uint16_t flags, std::string_view path, std::string_view commandLine,
                       int16_t type = ParameterType::kProgram);
Parameter GroupWord(uint16_t word);    // the group-start marker's word
Parameter GroupRef(std::string label); // the group a (de)activation names
Parameter RawParam(int16_t type, std::vector<uint8_t> data);

class Element {
public:
    Element(bool condition, int16_t kind, int16_t number, uint16_t objectInfo)
        : condition_(condition), kind_(kind), number_(number), objectInfo_(objectInfo) {}
    Element& param(Parameter parameter) {
        parameters_.push_back(std::move(parameter));
        return *this;
    }
    Element& negated() {
        options_ |= kElementNot;
        return *this;
    }
    Element& everyLoop() { // enters the per-loop list when it leads its group or part
        flags_ |= ConditionFlags::kEveryLoop;
        return *this;
    }
    Element& flags(uint8_t flags) {
        flags_ = flags;
        return *this;
    }
    Element& identifier(uint16_t id) {
        identifier_ = id;
        return *this;
    }
    // Knobs that lie.
    Element& size(int16_t size) {
        size_ = size;
        sizeSet_ = true;
        return *this;
    }
    Element& parameterCount(int8_t count) {
        countOverride_ = count;
        hasCountOverride_ = true;
        return *this;
    }

    bool isCondition() const { return condition_; }
    int16_t kind() const { return kind_; }
    int16_t number() const { return number_; }
    uint16_t objectInfo() const { return objectInfo_; }
    uint8_t flagsByte() const { return flags_; }
    uint8_t options() const { return options_; }
    uint16_t identifierWord() const { return identifier_; }
    int16_t declaredSize() const { return size_; }
    bool sizeSet() const { return sizeSet_; }
    bool hasCountOverride() const { return hasCountOverride_; }
    int8_t countOverride() const { return countOverride_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }

private:
    bool condition_;
    int16_t kind_, number_;
    uint16_t objectInfo_;
    uint8_t flags_ = 0, options_ = 0;
    uint16_t identifier_ = 0; // 0: a unique one is given
    int16_t size_ = 0;
    bool sizeSet_ = false;
    bool hasCountOverride_ = false;
    int8_t countOverride_ = 0;
    std::vector<Parameter> parameters_;
};

inline constexpr uint16_t kNoObjectInfo = kNoReference;
inline Element Condition(int16_t kind, int16_t number, uint16_t objectInfo = kNoObjectInfo) {
    return Element(true, kind, number, objectInfo);
}
inline Element Action(int16_t kind, int16_t number, uint16_t objectInfo = kNoObjectInfo) {
    return Element(false, kind, number, objectInfo);
}
inline Element SystemCondition(int16_t number) {
    return Condition(ObjectKind::kSystem, number);
}
inline Element SystemAction(int16_t number) {
    return Action(ObjectKind::kSystem, number);
}
// An extension's own condition, action and expression codes as events store them.
inline int16_t ExtensionConditionNumber(int code) {
    return int16_t(-(code + kCommonRange + 1));
}
inline int16_t ExtensionActionNumber(int code) {
    return int16_t(code + kCommonRange);
}
inline uint16_t QualifierId(uint16_t qualifier) {
    return uint16_t(qualifier | kQualifierReference);
}

// Frequent system elements.
Element Always();
Element OrFiltered();
Element OrLogical();
Element GroupStart(uint16_t word = 0); // bit 0x01: starts inactive
Element GroupEnd();
Element SetGlobal(uint16_t index, std::string_view infix);
Element SetGlobalString(uint16_t index, std::string_view infix);
Element AddToGlobal(uint16_t index, std::string_view infix);
Element CompareGlobal(uint16_t index, CompareCode code, std::string_view infix);

class Group {
public:
    Group& condition(Element element) {
        conditions_.push_back(std::move(element));
        return *this;
    }
    Group& action(Element element) {
        actions_.push_back(std::move(element));
        return *this;
    }
    Group& flags(uint16_t flags) {
        flags_ = flags;
        return *this;
    }
    Group& runWords(uint16_t first, uint16_t second) {
        runWord1_ = first;
        runWord2_ = second;
        return *this;
    }
    Group& label(std::string name) {
        label_ = std::move(name);
        return *this;
    }
    // Knobs that lie.
    Group& size(int16_t size) {
        size_ = size;
        return *this;
    }
    Group& counts(uint8_t conditions, uint8_t actions) {
        conditionCount_ = conditions;
        actionCount_ = actions;
        countsOverridden_ = true;
        return *this;
    }

    const std::vector<Element>& conditions() const { return conditions_; }
    const std::vector<Element>& actions() const { return actions_; }
    uint16_t flagsWord() const { return flags_; }
    uint16_t runWord1() const { return runWord1_; }
    uint16_t runWord2() const { return runWord2_; }
    const std::string& labelName() const { return label_; }
    int16_t declaredSize() const { return size_; }
    bool countsOverridden() const { return countsOverridden_; }
    uint8_t conditionCount() const { return conditionCount_; }
    uint8_t actionCount() const { return actionCount_; }

private:
    std::vector<Element> conditions_, actions_;
    uint16_t flags_ = 0, runWord1_ = 0, runWord2_ = 0;
    std::string label_;
    int16_t size_ = 0;
    bool countsOverridden_ = false;
    uint8_t conditionCount_ = 0, actionCount_ = 0;
};

// The whole event block.
class EventProgramWriter {
public:
    EventProgramWriter();
    EventProgramWriter& group(Group group) {
        groups_.push_back(std::move(group));
        return *this;
    }
    EventProgramWriter& maxObjects(int16_t value) {
        maxObjects_ = value;
        return *this;
    }
    EventProgramWriter& objectInfoCount(uint16_t value) {
        objectInfoCount_ = value;
        return *this;
    }
    EventProgramWriter& players(uint16_t value) {
        players_ = value;
        return *this;
    }
    // The header's condition count of a kind (-7 to 9).
    EventProgramWriter& conditionCount(int kind, uint16_t count) {
        conditionCounts_[size_t(HeaderCountIndex(kind))] = count;
        return *this;
    }
    EventProgramWriter& qualifier(uint16_t qualifier, uint16_t kind) {
        qualifiers_.push_back({QualifierId(qualifier), kind});
        return *this;
    }
    // Knobs of the block: the groups split over several "ERev" records, a size announced apart
    // from the true one, an unknown record before the groups, no end record.
    EventProgramWriter& split(int records) {
        splits_ = records;
        return *this;
    }
    EventProgramWriter& announcedSize(uint32_t size) {
        announced_ = size;
        announcedSet_ = true;
        return *this;
    }
    EventProgramWriter& unknownRecord(std::string tag) {
        unknownTag_ = std::move(tag);
        return *this;
    }
    EventProgramWriter& withoutEnd() {
        withoutEnd_ = true;
        return *this;
    }
    EventProgramWriter& withoutHeader() {
        withoutHeader_ = true;
        return *this;
    }

    // The groups and their end (a size word of 0), as they stand in the loaded buffer.
    std::vector<uint8_t> groupBytes() const;
    // The chunk body.
    std::vector<uint8_t> bytes() const;
    // Offsets of the groups in groupBytes(), by label.
    std::map<std::string, uint32_t> labels() const;

private:
    std::vector<Group> groups_;
    int16_t maxObjects_ = 300;
    uint16_t objectInfoCount_ = 16;
    uint16_t players_ = 1;
    uint16_t conditionCounts_[kHeaderConditionCounts];
    struct Qualifier {
        uint16_t id, kind;
    };
    std::vector<Qualifier> qualifiers_;
    int splits_ = 1;
    uint32_t announced_ = 0;
    bool announcedSet_ = false;
    std::string unknownTag_;
    bool withoutEnd_ = false, withoutHeader_ = false;
};

// A readable listing of a loaded group buffer (groups up to their end), for failing tests.
std::string DisassembleEventGroups(const uint8_t* groups, size_t size);
// The same for the tokens of one expression (up to its end token, within size bytes).
std::string DisassembleTokens(const uint8_t* tokens, size_t size);

} // namespace zrtest

// Routine dispatch by kind and number: every kind and number lands on a routine or a safe empty
// cell, extension codes reach the plug-in's own arrays, and the adapters evaluate parameters,
// type answers and apply comparisons as plug-in routines expect.
#include "player/events/Evaluation.h"
#include "player/events/EventProgram.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/events/Selection.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestExtension.h"
#include "tests/support/EventTestFrame.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zrtest;
namespace TX = zrtest::TestExtension;

namespace {

// The tests that install extensions pass a single record to setExtensions, and it serves this
// kind, so elements and object entries written with it reach the test extension.
constexpr int16_t kKind = 32;

// An element as it stands in a loaded program, with no parameters and no object.
struct RawElement {
    // The buffer is zeroed and larger than the 14 or 16 bytes announced in size, so whatever the
    // constructor leaves unset reads as 0. The alignment lets the bytes be viewed as element
    // structures.
    alignas(8) uint8_t bytes[32] = {};
    RawElement(int16_t kind, int16_t number) {
        auto* e = reinterpret_cast<EventElement*>(bytes);
        // Negative numbers are conditions and the rest are actions; a condition's record is two
        // bytes longer. Number -81 gives 16, number 80 gives 14.
        e->size = number < 0 ? 16 : 14;
        e->kind = kind;
        e->number = number;
        e->storedNumber = 0xFFFF;
        e->reference = kNoReference;
    }
    // Both accessors view the same bytes, so the pointer is valid only while this RawElement
    // lives, and the caller must pick the view that matches the sign of the number.
    EventCondition* condition() { return reinterpret_cast<EventCondition*>(bytes); }
    EventAction* action() { return reinterpret_cast<EventAction*>(bytes); }
};

} // namespace

// The condition and action calls have no expectation on their result: for them, passing means that
// the call returns. Expressions are also checked for the type of the value they leave.
TEST(EventDispatch, EveryKindAndNumberReachesARoutineOrASafeCell) {
    EventTestFrame frame;
    frame.setExtensions({TestExtensionRecord()}); // kind 32 has a plug-in, 33 and up have none
    FrameRunState* f = frame.state();
    // The program has no groups; it is started for the frame state, and the calls below go
    // straight to the dispatch functions.
    ASSERT_EQ(frame.start(EventProgramWriter()), 0);
    frame.beginLoop();
    for (int kind = -9; kind <= 130; ++kind) {
        // The numbers sit in clusters around the ends of ranges, plus far outliers. -32768 is an
        // edge of its own, because its negation does not fit in 16 bits.
        for (int number : {-1, -2, -15, -26, -27, -40, -41, -80, -81, -82, -84, -85, -86, -200, -32768}) {
            RawElement element{int16_t(kind), int16_t(number)};
            CallLoopCondition(f, element.condition());
            if (kind >= 2) CallTriggeredCondition(f, element.condition(), 0); // no object: answers 0
        }
        for (int number : {0, 1, 26, 27, 37, 67, 68, 79, 80, 81, 83, 84, 115, 200, 32767}) {
            RawElement element{int16_t(kind), int16_t(number)};
            CallAction(f, element.action());
        }
        for (int number : {-1, 0, 1, 31, 32, 61, 62, 79, 80, 83, 84, 200, -5}) {
            Tokens tokens;
            tokens.token(int16_t(kind), int16_t(number), {0xFF, 0xFF, 0xFF, 0xFF}).end();
            // tokenPointer is a raw pointer into this vector, so the vector has to outlive the
            // evaluation; the next pass points it at a new buffer.
            std::vector<uint8_t> stream = tokens.bytes();
            f->tokenPointer = stream.data();
            ValueRecord value = *EvaluateExpression(f);
            EXPECT_GE(value.type, 0);
            EXPECT_LE(value.type, 2);
        }
    }
    frame.endLoop();
}

TEST(EventDispatch, ExtensionCodesAndAdapters) {
    EventTestFrame frame;
    frame.addEntry(1, kKind);
    ObjectHeader* object = frame.addObject(1);
    object->definitionValue = 5;
    frame.setExtensions({TestExtensionRecord()});
    EventProgramWriter writer;
    // The single parameter "1" is the amount seen in the journal line "add n 1", where n is the
    // object's number.
    auto act = [](int number) { return Action(kKind, int16_t(number), 1).param(Expr("1")); };
    writer.group(Group()
                     .condition(Always().everyLoop())
                     .action(act(67)) // the last common action: none written yet, nothing happens
                     .action(act(79)) // common range, no routine
                     .action(act(80)) // own 0: adds 1
                     .action(act(83)) // own 3: a null routine
                     .action(act(84)) // beyond the plug-in's count
                     .action(Action(kKind, ExtensionActionNumber(TX::kJournalValues), 1)
                                 .param(Expr("2 + 3"))
                                 .param(Expr("7")))
                     .action(Action(kKind, ExtensionActionNumber(TX::kJournalValues), 1)
                                 .param(Expr("1"))
                                 .param(Expr("2"))
                                 .param(Expr("3"))));
    ASSERT_EQ(frame.start(writer), 0);
    // The journal lives outside the frame and keeps its entries between calls, so it is emptied
    // after the start to leave just what the loop writes.
    TestExtensionJournal().clear();
    frame.runLoop();
    std::string n = std::to_string(object->number);
    // Seven actions run but three lines appear: numbers 67, 79, 83 and 84 leave no trace. The 5 is
    // the parameter 2 + 3, and the action given three parameters reaches its routine with 0 and 0
    // instead of 1 and 2.
    EXPECT_EQ(TestExtensionJournal(),
              (std::vector<std::string>{"add " + n + " 1", "values " + n + " 5 7", "values " + n + " 0 0"}));
}

TEST(EventDispatch, ComparedAnswersAreTypedByTheRoutine) {
    EventTestFrame frame;
    frame.addEntry(1, kKind);
    ObjectHeader* five = frame.addObject(1);
    ObjectHeader* one = frame.addObject(1);
    five->definitionValue = 5;
    one->definitionValue = 1;
    frame.setExtensions({TestExtensionRecord()});
    EventProgramWriter writer;
    // Builds a triggered condition on half the object's value: 5 answers 2.5 and 1 answers 0.5.
    // The right-hand side is an expression, whereas the every-loop group below compares with a
    // constant.
    auto half = [](CompareCode code, const char* infix) {
        return Condition(kKind, ExtensionConditionNumber(TX::kHalfAsFloat), 1).param(Compare(code, infix));
    };
    // Triggered: 2.5 >= 2 for the first object; 0.5 < 1 for the second (a float answer is a
    // number, not its bit pattern).
    writer.group(Group().condition(half(kGreaterOrEqual, "2")).action(SetGlobal(0, "G#0 + 1")));
    // Read as an integer, the bits of 0.5f are 1056964608, which is not below 1, so global 1 would
    // stay 0. The first object fails here as well, since 2.5 < 1 is false.
    writer.group(Group().condition(half(kLess, "1")).action(SetGlobal(1, "G#1 + 1")));
    // Every loop: objects whose half is at least 2.5, against a constant comparison parameter.
    writer.group(Group()
                     .condition(Condition(kKind, ExtensionConditionNumber(TX::kValue), 1)
                                    .param(CompareConstant(3, kGreater))
                                    .everyLoop())
                     .action(Action(kKind, ExtensionActionNumber(TX::kAddToValue), 1).param(Expr("100"))));
    ASSERT_EQ(frame.start(writer), 0);
    FrameRunState* f = frame.state();
    // The loop is opened and run by hand instead of through runLoop, so that the two object events
    // can be raised inside it and their effects checked before the every-loop group runs.
    frame.beginLoop();
    EventCode halfCode = MakeEventCode(kKind, ExtensionConditionNumber(TX::kHalfAsFloat));
    TriggerObjectEvent(f, five, halfCode);
    TriggerObjectEvent(f, one, halfCode);
    EXPECT_EQ(frame.globalInt(0), 1);
    EXPECT_EQ(frame.globalInt(1), 1);
    // A true triggered condition selects the object.
    EXPECT_EQ(FirstSelectedOf(f, frame.indexOf(1)), one);
    // The last event left the second object selected, yet the every-loop group must still find the
    // first one through its own condition.
    RunLoopEvents(f);
    frame.endLoop();
    // 5 > 3 selects the first object and the action adds 100 to it; 1 > 3 fails, so the second
    // keeps its value.
    EXPECT_EQ(five->definitionValue, 105);
    EXPECT_EQ(one->definitionValue, 1);
}

TEST(EventDispatch, ParametersInThePluginForm) {
    EventTestFrame frame;
    frame.addEntry(1, kKind);
    ObjectHeader* object = frame.addObject(1);
    ASSERT_EQ(frame.start(EventProgramWriter()), 0);
    FrameRunState* f = frame.state();
    RawElement element(kKind, 80);
    // Lays a parameter out as it stands in a program: two bytes of size, two of type, then the
    // data. The size counts its own four-byte header, so two data bytes give 6. The caller owns
    // the storage because the result may point into it.
    auto evaluate = [&](const Parameter& p, int slot, std::vector<uint8_t>& storage) {
        storage.assign(4, 0);
        StoreU16(storage.data(), uint16_t(4 + p.data().size()));
        StoreU16(storage.data() + 2, uint16_t(p.type()));
        storage.insert(storage.end(), p.data().begin(), p.data().end());
        return EvaluateExtensionParameter(f, reinterpret_cast<EventParameter*>(storage.data()),
                                          element.action(), slot);
    };
    // Each evaluate call rebuilds this buffer, so a pointer result taken from it has to be checked
    // before the next call.
    std::vector<uint8_t> s;
    EXPECT_EQ(evaluate(Long(-123456), 0, s).value, -123456);
    EXPECT_EQ(evaluate(Short(-5, ParameterType::kAnimation), 0, s).value, -5);
    EXPECT_EQ(evaluate(Expr("6 * 7", ParameterType::kShortExpression), 0, s).value,
              42); // stored as an expression: its value

    // In slot 0 the plug-in gets 2.75 cut to the integer 2, while the comparison slot keeps the
    // full double.
    ExtensionParameterValue v = evaluate(Expr("2.75"), 0, s);
    EXPECT_EQ(v.value, 2);
    EXPECT_EQ(v.type, ValueType::kInteger);
    EXPECT_EQ(f->comparisonSlots[0].type, ValueType::kDouble);
    EXPECT_DOUBLE_EQ(f->comparisonSlots[0].number, 2.75);
    // The same expression in slot 2 comes back as a float whose bits travel in the integer value.
    // 2.75 is exact in a float, so plain equality holds.
    v = evaluate(Expr("2.75"), 2, s);
    EXPECT_EQ(v.type, ValueType::kDouble);
    EXPECT_EQ(ValueToFloat(v.value), 2.75f);
    v = evaluate(Expr("\"text\""), 3, s);
    EXPECT_EQ(v.type, ValueType::kString);
    EXPECT_STREQ(reinterpret_cast<const char*>(v.value), "text");
    // Comparison codes are handed over one higher than the enumerator, and the evaluated
    // right-hand side also goes into the comparison slot with the parameter's number.
    v = evaluate(Compare(kLessOrEqual, "9"), 1, s);
    EXPECT_EQ(v.comparisonCode, kLessOrEqual + 1);
    EXPECT_EQ(f->comparisonSlots[1].integer, 9);
    v = evaluate(CompareConstant(-4, kGreater), 0, s);
    EXPECT_EQ(v.value, -4);
    EXPECT_EQ(v.comparisonCode, kGreater + 1);
    EXPECT_EQ(f->comparisonSlots[0].integer, -4);
    v = evaluate(StringCompare(kDifferent, "\"a\" + \"b\""), 1, s);
    EXPECT_STREQ(reinterpret_cast<const char*>(v.value), "ab");
    EXPECT_EQ(v.comparisonCode, kDifferent + 1);
    EXPECT_STREQ(f->comparisonSlots[1].string, "ab");
    // A mask with one bit set is turned into that bit's index: 1 << 9 gives 9.
    EXPECT_EQ(evaluate(DirectionMask(1u << 9), 0, s).value, 9);
    v = evaluate(FileNameParam(ParameterType::kFileName, "file.txt"), 0, s);
    EXPECT_STREQ(reinterpret_cast<const char*>(v.value), "file.txt");
    // This type gets no conversion: the result is the address of the parameter record itself,
    // header included.
    v = evaluate(RawParam(60, {1, 2}), 0, s);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(v.value), s.data());
    // An object parameter: itself outside actions, its object while actions run.
    v = evaluate(ObjectParam(1, kKind), 0, s);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(v.value), s.data());
    // The reference is patched in place, just past the four-byte header, and the evaluator is then
    // called directly, because the lambda would rebuild the record.
    StoreU16(s.data() + 4, frame.indexOf(1));
    // Opens an action run by hand: the flag and the run number change before the parameter is
    // evaluated again, and the flag is cleared at the end of the test.
    f->inActions = 1;
    ++f->actionRunNumber;
    v = EvaluateExtensionParameter(f, reinterpret_cast<EventParameter*>(s.data()), element.action(), 0);
    EXPECT_EQ(reinterpret_cast<ObjectHeader*>(v.value), object);
    EXPECT_TRUE(v.ok);
    // With no object to refer to, failure is reported through ok, so the value must not be used
    // without checking it.
    StoreU16(s.data() + 4, kNoReference);
    v = EvaluateExtensionParameter(f, reinterpret_cast<EventParameter*>(s.data()), element.action(), 0);
    EXPECT_FALSE(v.ok);
    f->inActions = 0;
}

// Codes outside 0 to 5 answer 0, even for equal operands. The last row guards against comparing by
// subtraction: INT32_MIN - INT32_MAX wraps to 1 in 32 bits, which would make the smaller number
// look greater.
TEST(EventDispatch, ComparisonHelpers) {
    struct Case {
        int32_t a, b;
        int code, result;
    } cases[] = {{1, 1, 0, 1},  {1, 2, 1, 1}, {2, 2, 2, 1}, {-3, 2, 3, 1}, {2, 2, 4, 1},
                 {2, -3, 5, 1}, {2, 3, 5, 0}, {1, 1, 6, 0}, {1, 1, -1, 0}, {INT32_MIN, INT32_MAX, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CompareInts(c.a, c.b, c.code), c.result) << c.a << " " << c.b << " " << c.code;
    // The two elements differ in the negation flag alone. It swaps the answers, so a routine that
    // returns through these helpers gets its NOT applied there and must not apply it again.
    RawElement plain(-1, -1), negated(-1, -1);
    negated.condition()->options = kElementNot;
    EXPECT_EQ(ConditionTrue(plain.condition()), 1);
    EXPECT_EQ(ConditionFalse(plain.condition()), 0);
    EXPECT_EQ(ConditionTrue(negated.condition()), 0);
    EXPECT_EQ(ConditionFalse(negated.condition()), 1);
}

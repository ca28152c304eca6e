// The decoded per-loop list against the general evaluation: each program runs in two frames,
// one with its plan and one without, and both must end in the same state. Each table also says
// which groups the plan must decode, so that a plan that quietly covers nothing fails.
#include "player/events/EventPlan.h"
#include "player/events/Evaluation.h"
#include "player/runtime/AppRecord.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestExtension.h"
#include "tests/support/EventTestFrame.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace zrtest;

namespace {

constexpr int kCompared = 64; // globals compared between the two runs

Group EveryLoop(Element first) {
    return Group().condition(std::move(first.everyLoop()));
}

struct Inputs {
    std::vector<std::pair<int, int32_t>> integers;
    std::vector<std::pair<int, double>> doubles;
};

// Runs a program with its plan and without; answers the plan for the caller's checks.
class PlannedAndGeneral {
public:
    PlannedAndGeneral(const EventProgramWriter& writer, const Inputs& inputs) {
        for (EventTestFrame* frame : {&planned_, &general_}) {
            EXPECT_EQ(frame->start(writer), 0) << frame->listing();
            for (auto [index, value] : inputs.integers) frame->setGlobal(index, value);
            for (auto [index, value] : inputs.doubles) frame->setGlobal(index, value);
        }
        general_.state()->perLoopPlan = nullptr;
    }
    const EventPlan& plan() {
        EXPECT_NE(planned_.state()->perLoopPlan, nullptr);
        return *planned_.state()->perLoopPlan;
    }
    // Whether group g was planned with affine forms only.
    bool affine(size_t g) {
        const EventPlan& p = plan();
        return g < p.pairs.size() && p.pairs[g].fast && p.pairs[g].affine;
    }
    // The kind of the step of group g's element e (conditions first).
    uint8_t stepKind(size_t g, size_t e) {
        const EventPlan& p = plan();
        if (g >= p.pairs.size() || !p.pairs[g].conditions) return 0xFF;
        return p.steps[p.pairs[g].firstStep + e].kind;
    }
    void each(const std::function<void(EventTestFrame&)>& visit) {
        visit(planned_);
        visit(general_);
    }
    void runLoops(int loops) {
        each([&](EventTestFrame& frame) { frame.runLoops(loops); });
    }
    void expectSameState() {
        FrameRunState *a = planned_.state(), *b = general_.state();
        EXPECT_EQ(a->app->values.size(), b->app->values.size()); // what the general path grew
        EXPECT_EQ(a->selectionStamp, b->selectionStamp);
        EXPECT_EQ(a->actionRunNumber, b->actionRunNumber);
        EXPECT_EQ(a->failedFlag, b->failedFlag);
        EXPECT_EQ(a->stackIndex, b->stackIndex);
        // The group state the last group left: where it stands among the groups, and what it cleared.
        auto offset = [](FrameRunState* f) {
            return f->currentGroup ? reinterpret_cast<uint8_t*>(f->currentGroup) - f->groupsBase : -1;
        };
        EXPECT_EQ(offset(a), offset(b));
        EXPECT_EQ(a->restrictedActions, b->restrictedActions);
        for (size_t w = 0; w < std::size(a->kindSet); ++w) EXPECT_EQ(a->kindSet[w], b->kindSet[w]) << w;
        for (int i = 0; i < kCompared; ++i) {
            ValueRecord x = planned_.global(i), y = general_.global(i);
            ASSERT_EQ(x.type, y.type) << "global " << i;
            if (x.type == ValueType::kInteger) {
                EXPECT_EQ(x.integer, y.integer) << "global " << i;
            } else {
                EXPECT_EQ(x.number, y.number) << "global " << i;
            }
        }
    }
    EventTestFrame& planned() { return planned_; }

private:
    EventTestFrame planned_, general_;
};

const Inputs kInputs = {{{40, 7}, {41, -3}, {42, INT32_MIN}, {44, 0}, {45, INT32_MAX}}, {{43, 1.5}}};

} // namespace

TEST(EventPlan, ExpressionsGiveTheEvaluatorsIntegers) {
    struct Row {
        std::string infix;
        bool decoded;
    };
    std::string longSum = "1";
    for (int i = 0; i < 70; ++i) longSum += " + 1";
    const Row rows[] = {
        {"7 - 2 + 1", true},
        {"7 - 2 - 1", true},
        {"100 / 10 / 5", true},
        {"8 / 4 * 2", true},
        {"6 * 5 / 4", true}, // an operator binds only over a lower one: 6 * (5 / 4)
        {"7 / 0", true},
        {"7 mod 0", true},
        {"-7 mod 3", true},
        {"6 and 3 or 8 xor 1", true},
        {"2147483647 + 1", true},
        {"G#42 / -1", true},
        {"G#42 mod -1", true},
        {"G#45 * G#45 - G#42", true},
        {"-3 * 2", true},
        {"- - 3 + - G#41", true},
        {"(1 + (2 * (3 - 4))) * G#40", true},
        {"G#40 * 2 + G#41", true},
        {"G#40 - G#41 * G#40 / 2 mod 5", true},
        {"1 + 2 * 3 / 4 mod 5 and 6 or 7 xor 8", true},
        {"1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+1))))))))))))))))", false}, // too deep
        {"-(2 + 3) * 4", false},
        {"G#43 + 1", true},  // a double global: the evaluator's turn when it runs
        {"G#200 + 1", true}, // a global beyond the table, which the general path grows (and moves)
        {"G#40 + 2", true},  // from the moved table
        {"2 pow 3", false},  // a double
        {"1 + 0.5", false},
        {"Abs(G#41)", false},
        {"\"text\"", false},
        {longSum, false}, // more tokens than the plan takes
    };
    EventProgramWriter writer;
    for (size_t i = 0; i < std::size(rows); ++i)
        writer.group(EveryLoop(CompareGlobal(44, kEqual, "0")).action(SetGlobal(uint16_t(i), rows[i].infix)));
    PlannedAndGeneral run(writer, kInputs);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(run.stepKind(i, 1), rows[i].decoded ? PlanStepKind::kSetGlobal : PlanStepKind::kCall)
            << rows[i].infix;
    for (int loop = 0; loop < 2; ++loop) {
        run.runLoops(1);
        run.expectSameState();
    }
    EXPECT_EQ(run.planned().globalInt(1), 4);
    EXPECT_EQ(run.planned().globalInt(2), 2);
    EXPECT_EQ(run.planned().globalInt(4), 6);
    EXPECT_EQ(run.planned().globalInt(13), -6);
    EXPECT_EQ(run.planned().globalInt(14), 6);
}

// Sums of globals times constants run as affine forms, in the same wrapping arithmetic; a global
// that cancels out is still read, so a double there still leaves the step to the evaluator.
TEST(EventPlan, AffineFormsKeepTheEvaluatorsIntegersAndTypes) {
    struct Row {
        const char* infix;
        bool affine;
    };
    const Row rows[] = {
        {"G#40 * 2 + G#41", true},
        {"G#45 * 3 + G#42 - 5", true}, // wraps
        {"(3 - G#40) * -2 - - G#41", true},
        {"(G#40 + 1) * (2 + 3) - G#40", true},
        {"10 / 3 + 7 mod 0 - G#41", true}, // constants fold
        {"G#40 - G#40", true},
        {"G#43 - G#43 + G#40", true}, // a double that cancels: the evaluator's double
        {"G#43 * 0", true},
        {"G#40 + G#41 + G#44", false}, // three globals
        {"G#40 * G#41", false},
        {"G#40 / 2", false},
    };
    EventProgramWriter writer;
    for (size_t i = 0; i < std::size(rows); ++i)
        writer.group(EveryLoop(CompareGlobal(44, kLess, "G#40 - 6")).action(SetGlobal(uint16_t(i), rows[i].infix)));
    PlannedAndGeneral run(writer, kInputs);
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(run.affine(i), rows[i].affine) << rows[i].infix;
    run.runLoops(2);
    run.expectSameState();
    EXPECT_EQ(run.planned().globalInt(0), 11);
    EXPECT_EQ(run.planned().global(6).type, ValueType::kDouble);
    EXPECT_EQ(run.planned().global(7).type, ValueType::kDouble);
}

TEST(EventPlan, ComparisonsAndTheirChains) {
    EventProgramWriter writer;
    const CompareCode codes[] = {kEqual, kDifferent, kLessOrEqual, kLess, kGreaterOrEqual, kGreater};
    int counter = 0;
    // Each code against a lower, an equal and a higher value.
    for (CompareCode code : codes)
        for (const char* against : {"6", "G#40", "G#40 + 1"})
            writer.group(
                EveryLoop(CompareGlobal(40, code, against)).action(AddToGlobal(uint16_t(counter++), "1")));
    // A code beyond 5, a constant parameter, a negation (which comparisons ignore), general
    // values, a double on either side, and a chain that stops at its first false condition.
    std::vector<uint8_t> badCode = {6, 0};
    std::vector<uint8_t> tokens = ParseExpression("7").bytes();
    badCode.insert(badCode.end(), tokens.begin(), tokens.end());
    writer.group(EveryLoop(SystemCondition(SystemConditions::kCompareGlobalValue)
                               .param(GlobalIndex(40))
                               .param(RawParam(ParameterType::kComparison, badCode)))
                     .action(AddToGlobal(uint16_t(counter++), "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kCompareGlobalValue)
                               .param(GlobalIndex(40))
                               .param(CompareConstant(7, kEqual)))
                     .action(AddToGlobal(uint16_t(counter++), "1")));
    writer.group(
        EveryLoop(CompareGlobal(40, kEqual, "7").negated()).action(AddToGlobal(uint16_t(counter++), "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kCompareGeneralValues)
                               .param(Expr("G#40 * 2"))
                               .param(Compare(kGreater, "G#41")))
                     .action(AddToGlobal(uint16_t(counter++), "1")));
    writer.group(EveryLoop(CompareGlobal(43, kLess, "2")).action(AddToGlobal(uint16_t(counter++), "1")));
    writer.group(EveryLoop(CompareGlobal(40, kLess, "7.5")).action(AddToGlobal(uint16_t(counter++), "1")));
    writer.group(EveryLoop(CompareGlobal(40, kEqual, "7"))
                     .condition(CompareGlobal(41, kGreater, "0"))
                     .condition(SystemCondition(
                         SystemConditions::kRunOnce)) // never reached: the one-shot stays unfired
                     .action(AddToGlobal(uint16_t(counter++), "1")));
    writer.group(EveryLoop(CompareGlobal(40, kEqual, "7"))
                     .condition(SystemCondition(SystemConditions::kRunOnce))
                     .action(AddToGlobal(uint16_t(counter++), "1")));
    PlannedAndGeneral run(writer, kInputs);
    for (size_t g = 0; g < 21; ++g) EXPECT_EQ(run.stepKind(g, 0), PlanStepKind::kCompareGlobal) << g;
    EXPECT_EQ(run.stepKind(21, 0), PlanStepKind::kCompareValues);
    EXPECT_EQ(run.stepKind(23, 0), PlanStepKind::kCall);
    run.runLoops(3);
    run.expectSameState();
    EXPECT_EQ(run.planned().globalInt(1), 3);  // 7 = 7
    EXPECT_EQ(run.planned().globalInt(18), 0); // code 6
    EXPECT_EQ(run.planned().globalInt(counter - 1), 1);
}

TEST(EventPlan, ActionsAndGroupKinds) {
    EventProgramWriter writer;
    writer.group(EveryLoop(Always()).action(AddToGlobal(0, "G#45")).action(AddToGlobal(1, "1.5")));
    writer.group(EveryLoop(Always())
                     .action(SystemAction(SystemActions::kSubtractFromGlobalValue)
                                 .param(GlobalIndex(2))
                                 .param(Expr("G#42")))
                     .action(SystemAction(SystemActions::kSubtractFromGlobalValue)
                                 .param(GlobalIndex(43))
                                 .param(Expr("1"))));
    // Indexes from an expression, a global beyond the table, and a text stored into a value.
    writer.group(EveryLoop(Always())
                     .action(SystemAction(SystemActions::kSetGlobalValue)
                                 .param(GlobalIndexExpr("4"))
                                 .param(Expr("G#3 + 1")))
                     .action(AddToGlobal(62, "2"))
                     .action(SetGlobal(4, "\"text\"")));
    // Groups that limit their runs, with decoded steps.
    writer.group(
        EveryLoop(SystemCondition(SystemConditions::kRepeatN).param(Expr("2"))).action(AddToGlobal(5, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kOnceWhileTrue)).action(AddToGlobal(6, "1")));
    writer.group(EveryLoop(CompareGlobal(7, kLess, "3"))
                     .condition(SystemCondition(SystemConditions::kOnceWhileTrue))
                     .action(AddToGlobal(7, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kEveryN).param(Short(40, ParameterType::kShort)))
                     .action(AddToGlobal(8, "1")));
    // An OR group among planned ones runs the general way.
    writer.group(EveryLoop(CompareGlobal(9, kLess, "2"))
                     .condition(OrLogical())
                     .condition(CompareGlobal(40, kEqual, "7"))
                     .action(AddToGlobal(9, "1")));
    // An action stored with its skip flag.
    writer.group(EveryLoop(Always()).action(AddToGlobal(11, "1")).action(AddToGlobal(12, "1").flags(0x08)));
    // A group switched off by an action of a planned group.
    writer.group(Group().label("off").condition(GroupStart()));
    writer.group(EveryLoop(Always()).action(AddToGlobal(10, "1")));
    writer.group(Group().condition(GroupEnd()));
    writer.group(EveryLoop(CompareGlobal(10, kEqual, "2"))
                     .action(SystemAction(SystemActions::kDeactivateGroup).param(GroupRef("off"))));
    PlannedAndGeneral run(writer, kInputs);
    EXPECT_EQ(run.stepKind(0, 1), PlanStepKind::kAddToGlobal);
    EXPECT_EQ(run.stepKind(1, 1), PlanStepKind::kSubtractFromGlobal);
    EXPECT_EQ(run.stepKind(2, 1), PlanStepKind::kCall);
    EXPECT_EQ(run.stepKind(2, 2), PlanStepKind::kAddToGlobal);
    EXPECT_EQ(run.stepKind(5, 0), PlanStepKind::kCompareGlobal);
    for (int loop = 0; loop < 6; ++loop) {
        run.runLoops(1);
        run.expectSameState();
    }
    EXPECT_EQ(run.planned().globalInt(5), 2);
    EXPECT_EQ(run.planned().globalInt(10), 2);
    EXPECT_EQ(run.planned().globalInt(11), 6);
    EXPECT_EQ(run.planned().globalInt(12), 0);
}

TEST(EventPlan, DeepEvaluatorStackLeavesTheExpressionToTheEvaluator) {
    // Eight rising operators wait on the stack at once; near the stack's top the evaluator
    // ends the expression early, and the plan must give way to it.
    EventProgramWriter writer;
    writer.group(EveryLoop(Always()).action(SetGlobal(0, "1 + 2 * 3 / 4 mod 5 and 6 or 7 xor 8")));
    writer.group(EveryLoop(CompareGlobal(40, kEqual, "1 + 2 * 3 / 4 mod 5 and 6 or 7 xor 8"))
                     .action(AddToGlobal(1, "1")));
    for (int32_t base : {-1, 0, 128, 129, 240, 247, 249, 253, 255}) {
        PlannedAndGeneral run(writer, kInputs);
        run.each([&](EventTestFrame& frame) { frame.state()->stackIndex = base; });
        run.runLoops(1);
        run.expectSameState();
    }
}

// Runs of groups of one compare and one global action go through one loop that tests the types
// of the run's globals once: a double met anywhere in a run, a group switched off inside one,
// and the state each group sets as it starts must all come out as in the general evaluation.
TEST(EventPlan, RunsOfSingleGroups) {
    EventProgramWriter writer;
    auto single = [&](uint16_t compared, CompareCode code, const char* against, Element action) {
        writer.group(EveryLoop(CompareGlobal(compared, code, against)).action(std::move(action)));
    };
    // A run that sets, adds and subtracts, true and false in turn.
    single(40, kLess, "G#41 + 11", SetGlobal(0, "G#40 * 2 + G#41"));
    single(40, kGreater, "G#41 + 10", SetGlobal(1, "5"));
    single(0, kEqual, "11", AddToGlobal(2, "G#0 - 1"));
    single(
        41, kDifferent, "0",
        SystemAction(SystemActions::kSubtractFromGlobalValue).param(GlobalIndex(3)).param(Expr("2 * G#41")));
    single(46, kLessOrEqual, "100", AddToGlobal(46, "1")); // a double from the third loop on
    single(2, kGreaterOrEqual, "0", AddToGlobal(4, "G#47"));
    // A general group between two runs, then a run whose first group a later group switches off.
    writer.group(EveryLoop(Always()).action(AddToGlobal(5, "1")));
    writer.group(Group().label("off").condition(GroupStart()));
    single(5, kLess, "100", AddToGlobal(6, "1"));
    writer.group(Group().condition(GroupEnd()));
    single(6, kGreaterOrEqual, "0", AddToGlobal(7, "G#6"));
    single(7, kEqual, "-1", SetGlobal(8, "1")); // never true: the run ends on a failed group
    writer.group(EveryLoop(CompareGlobal(6, kEqual, "2"))
                     .action(SystemAction(SystemActions::kDeactivateGroup).param(GroupRef("off"))));
    Inputs inputs = kInputs;
    inputs.integers.insert(inputs.integers.end(), {{46, 1}, {47, 3}});
    PlannedAndGeneral run(writer, inputs);
    const EventPlan& plan = run.plan();
    std::string shape; // each pair: its run's groups left, or "-" outside runs
    for (const PlannedGroup& pair : plan.pairs)
        shape += pair.single ? std::to_string(pair.runLeft) : std::string("-");
    EXPECT_EQ(shape, "654321-321-"); // the block markers are not in the list
    for (int loop = 0; loop < 5; ++loop) {
        if (loop == 2) run.each([](EventTestFrame& frame) { frame.setGlobal(46, 0.5); });
        if (loop == 3) run.each([](EventTestFrame& frame) { frame.setGlobal(47, 2.5); }); // read by an action
        run.runLoops(1);
        run.expectSameState();
    }
    EXPECT_EQ(run.planned().globalInt(0), 7 * 2 - 3);
    EXPECT_EQ(run.planned().globalInt(6), 2); // switched off after its second run
    EXPECT_EQ(run.planned().globalInt(8), 0);
}

// Object conditions and actions in planned groups, against the general evaluation: the objects
// a condition selects are the ones its group's actions meet, per object negation, a qualifier,
// a group mixing an object condition with a global one, and run limits on object actions.
TEST(EventPlan, ObjectGroupsSelectAndActAsTheGeneralWay) {
    namespace TX = zrtest::TestExtension;
    constexpr int16_t kKind = 32;
    constexpr uint16_t kA = 1, kB = 2, kQ = 7;
    const auto condition = [&](int code, uint16_t objectInfo) {
        return Condition(kKind, ExtensionConditionNumber(code), objectInfo);
    };
    const auto add = [&](uint16_t objectInfo, const char* infix) {
        return Action(kKind, ExtensionActionNumber(TX::kAddToValue), objectInfo).param(Expr(infix));
    };
    const auto valueIs = [&](uint16_t objectInfo, CompareCode code, const char* infix) {
        return condition(TX::kValue, objectInfo).param(Compare(code, infix));
    };
    EventProgramWriter writer;
    writer.qualifier(kQ, kKind);
    writer.group(EveryLoop(valueIs(kA, kGreater, "1")).action(add(kA, "10")));
    writer.group(EveryLoop(condition(TX::kValueIsOdd, kB).negated()).action(add(kB, "1")));
    writer.group(EveryLoop(valueIs(QualifierId(kQ), kLess, "30"))
                     .condition(CompareGlobal(0, kLess, "2"))
                     .action(add(QualifierId(kQ), "G#0 + 3"))
                     .action(AddToGlobal(0, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kRepeatN).param(Expr("2"))).action(add(kB, "100")));
    writer.group(EveryLoop(valueIs(kB, kGreater, "200"))
                     .condition(SystemCondition(SystemConditions::kOnceWhileTrue))
                     .action(add(kA, "1000")));
    struct Run {
        std::vector<std::string> journal;
        std::vector<int32_t> values;
        int32_t global = 0;
    };
    Run runs[2];
    for (int planned = 0; planned < 2; ++planned) {
        EventTestFrame frame;
        frame.addEntry(kA, kKind, 0, {kQ});
        frame.addEntry(kB, kKind);
        std::vector<ObjectHeader*> objects;
        for (int i = 0; i < 3; ++i) objects.push_back(frame.addObject(kA));
        for (int i = 0; i < 4; ++i) objects.push_back(frame.addObject(kB));
        for (size_t i = 0; i < objects.size(); ++i) objects[i]->definitionValue = int32_t(i < 3 ? i + 1 : 7 + i);
        frame.setExtensions({TestExtensionRecord()});
        ASSERT_EQ(frame.start(writer), 0) << frame.listing();
        frame.setGlobal(0, 0);
        if (planned) {
            ASSERT_NE(frame.state()->perLoopPlan, nullptr);
        } else {
            frame.state()->perLoopPlan = nullptr;
        }
        TestExtensionJournal().clear();
        frame.runLoops(4);
        runs[planned].journal = TestExtensionJournal();
        for (ObjectHeader* object : objects) runs[planned].values.push_back(object->definitionValue);
        runs[planned].global = frame.globalInt(0);
    }
    EXPECT_EQ(runs[1].journal, runs[0].journal);
    EXPECT_EQ(runs[1].values, runs[0].values);
    EXPECT_EQ(runs[1].global, runs[0].global);
    // Worked out by hand. The actions meet one object per pass, and the global action runs in the
    // first pass only, so the qualifier's first member adds G0 + 3 before G0 moves and the others
    // after. Loop 1: A 2 and 3 get 10; B's even values 10 and 12 get 1; A (1 12 13) gets 3, 4, 4
    // and G0 becomes 1; B gets 100. Loop 2: every A gets 10, then 4, 5, 5, G0 becomes 2; B gets 100
    // again (211 211 213 213), which makes the last group true: every A gets 1000 once. Loops 3
    // and 4: A gets 10 each.
    EXPECT_EQ(runs[1].values, (std::vector<int32_t>{1038, 1051, 1052, 211, 211, 213, 213}));
    EXPECT_EQ(runs[1].global, 2);
}

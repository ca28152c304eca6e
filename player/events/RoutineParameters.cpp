/*
 * Answers how many parameters a condition or action of an object kind takes, from tables built at
 * compile time. Negative numbers are conditions and the others are actions. The low numbers share
 * one pair of tables for all object kinds, while numbers from -81 down and from 80 up are looked
 * up per kind in kOwn. The rows pair a code with its count, and CellsFromRows turns them into
 * arrays indexed by position, so a lookup is plain indexing. The index arithmetic in
 * RoutineParameterCount must therefore stay in step with the start numbers given to Descending and
 * Ascending here.
 */
#include "player/events/RoutineParameters.h"

#include "player/events/KindCounts.h"
#include "player/runtime/CodeRows.h"
#include "player/runtime/EventCodes.h"
#include "player/runtime/ObjectKinds.h"

#include <array>
#include <iterator>

namespace {

// Conditions -1 to -40 common to all objects.
constexpr CodeRow<uint8_t> kCommonConditionRows[] = {
    {CommonConditions::kCompareFrameIndex, 1},
    {CommonConditions::kAnimationEnded, 1},
    {CommonConditions::kAnimationPlaying, 1},
    {CommonConditions::kOverlapping, 1},
    {CommonConditions::kReversing, 0},
    {CommonConditions::kBounced, 0},
    {CommonConditions::kStopped, 0},
    {CommonConditions::kFacing, 1},
    {CommonConditions::kInPlayArea, 0},
    {CommonConditions::kOutsidePlayArea, 0},
    {CommonConditions::kEnteredPlayArea, 1},
    {CommonConditions::kLeftPlayArea, 1},
    {CommonConditions::kOverlapsBackdrop, 0},
    {CommonConditions::kCollision, 1},
    {CommonConditions::kCompareSpeed, 1},
    {CommonConditions::kCompareY, 1},
    {CommonConditions::kCompareX, 1},
    {CommonConditions::kCompareDeceleration, 1},
    {CommonConditions::kCompareAcceleration, 1},
    {CommonConditions::kPathNodeReached, 0},
    {CommonConditions::kPathEndReached, 0},
    {CommonConditions::kNearWindowBorder, 1},
    {CommonConditions::kOnBackdrop, 0},
    {CommonConditions::kFlagOff, 1},
    {CommonConditions::kFlagOn, 1},
    {CommonConditions::kCompareFixedValue, 1},
    {CommonConditions::kCompareAlterableValue, 2},
    {CommonConditions::kHidden, 0},
    {CommonConditions::kShown, 0},
    {CommonConditions::kCompareCountInZone, 2},
    {CommonConditions::kNoneInZone, 1},
    {CommonConditions::kCompareCount, 1},
    {CommonConditions::kNoneLeft, 0},
    {CommonConditions::kPickAtRandom, 0},
    {CommonConditions::kNamedNodeReached, 1},
    {CommonConditions::kCompareAlterableString, 2},
    {CommonConditions::kBold, 0},
    {CommonConditions::kItalic, 0},
    {CommonConditions::kUnderlined, 0},
    {CommonConditions::kStruckOut, 0},
};
// Condition -1 lands in cell 0 and -40 in cell 39, the same mapping as -1 - number in the lookup.
constexpr auto kCommonConditions = CellsFromRows<kCommonConditionCount>(kCommonConditionRows, Descending(-1));
// Actions 0 to 67 common to all objects.
constexpr CodeRow<uint8_t> kCommonActionRows[] = {
    {CommonActions::kEmpty0, 0},
    {CommonActions::kSetPosition, 1},
    {CommonActions::kSetX, 1},
    {CommonActions::kSetY, 1},
    {CommonActions::kStop, 0},
    {CommonActions::kStart, 0},
    {CommonActions::kSetSpeed, 1},
    {CommonActions::kSetMaximumSpeed, 1},
    {CommonActions::kWrap, 0},
    {CommonActions::kBounce, 0},
    {CommonActions::kReverse, 0},
    {CommonActions::kNextMovement, 0},
    {CommonActions::kPreviousMovement, 0},
    {CommonActions::kSelectMovement, 1},
    {CommonActions::kLookAt, 1},
    {CommonActions::kStopAnimation, 0},
    {CommonActions::kStartAnimation, 0},
    {CommonActions::kForceAnimation, 1},
    {CommonActions::kForceAnimationDirection, 1},
    {CommonActions::kForceAnimationSpeed, 1},
    {CommonActions::kRestoreAnimation, 0},
    {CommonActions::kRestoreAnimationDirection, 0},
    {CommonActions::kRestoreAnimationSpeed, 0},
    {CommonActions::kSetDirection, 1},
    {CommonActions::kDestroy, 0},
    {CommonActions::kSwapPosition, 0},
    {CommonActions::kMakeInvisible, 0},
    {CommonActions::kMakeVisible, 0},
    {CommonActions::kFlash, 1},
    {CommonActions::kShoot, 1},
    {CommonActions::kShootToward, 2},
    {CommonActions::kSetAlterableValue, 2},
    {CommonActions::kAddToAlterableValue, 2},
    {CommonActions::kSubtractFromAlterableValue, 2},
    {CommonActions::kSpreadValue, 3},
    {CommonActions::kFlagOn, 1},
    {CommonActions::kFlagOff, 1},
    {CommonActions::kToggleFlag, 1},
    {CommonActions::kSetInkEffect, 1},
    {CommonActions::kSetSemiTransparency, 1},
    {CommonActions::kForceAnimationFrame, 1},
    {CommonActions::kRestoreAnimationFrame, 0},
    {CommonActions::kSetAcceleration, 1},
    {CommonActions::kSetDeceleration, 1},
    {CommonActions::kSetRotationSpeed, 1},
    {CommonActions::kSetDirections, 1},
    {CommonActions::kPathGoToNode, 1},
    {CommonActions::kSetGravity, 1},
    {CommonActions::kPathStopAtNode, 1},
    {CommonActions::kSetAlterableString, 2},
    {CommonActions::kSetFontName, 1},
    {CommonActions::kSetFontSize, 2},
    {CommonActions::kSetBold, 1},
    {CommonActions::kSetItalic, 1},
    {CommonActions::kSetUnderline, 1},
    {CommonActions::kSetStrikeOut, 1},
    {CommonActions::kSetTextColour, 1},
    {CommonActions::kBringToFront, 0},
    {CommonActions::kSendToBack, 0},
    {CommonActions::kMoveInFront, 1},
    {CommonActions::kMoveBehind, 1},
    {CommonActions::kSetLayer, 1},
    {CommonActions::kEmpty62, 0},
    {CommonActions::kSetEffectByName, 1},
    {CommonActions::kEmpty64, 0},
    {CommonActions::kSetBlendCoefficient, 1},
    {CommonActions::kEmpty66, 0},
    {CommonActions::kEmpty67, 0},
};
// The action number is its own index here. The kEmpty rows keep a count of 0 for numbers such as
// 62 and 64, so each of the 68 cells has a row.
constexpr auto kCommonActions = CellsFromRows<kCommonActionCount>(kCommonActionRows, Ascending(0));

// The own routines of the kinds called directly, from -81 and from 80.
constexpr CodeRow<uint8_t> kActiveConditionRows[] = {
    {ActiveConditions::kNever81, 0},
};
// These ten rows are as many as OwnCounts::actions can hold. One more action needs that array and
// the size 10 in both Own overloads to grow together.
constexpr CodeRow<uint8_t> kActiveActionRows[] = {
    {ActiveActions::kPasteIntoBackground, 1},
    {ActiveActions::kToFront, 0},
    {ActiveActions::kToBack, 0},
    {ActiveActions::kAddBackdrop, 1},
    {ActiveActions::kReplaceColour, 2},
    {ActiveActions::kSetScale, 2},
    {ActiveActions::kSetXScale, 2},
    {ActiveActions::kSetYScale, 2},
    {ActiveActions::kSetAngle, 2},
    {ActiveActions::kLoadImage, 9},
};
// There is no condition table for this kind, so it goes through the Own overload that takes
// actions only.
constexpr CodeRow<uint8_t> kTextActionRows[] = {
    {TextActions::kDestroy, 0},
    {TextActions::kShowAt, 2},
    {TextActions::kShowAtAndFlash, 3},
    {TextActions::kSetColour, 1},
    {TextActions::kShowParagraph, 1},
    {TextActions::kPrevious, 0},
    {TextActions::kNext, 0},
    {TextActions::kShowString, 0},
    {TextActions::kSetString, 1},
};
constexpr CodeRow<uint8_t> kQuestionConditionRows[] = {
    {QuestionConditions::kRightAnswer, 0},
    {QuestionConditions::kWrongAnswer, 0},
    {QuestionConditions::kAnswerNumber, 1},
};
constexpr CodeRow<uint8_t> kQuestionActionRows[] = {
    {QuestionActions::kCreateAt, 1},
};
constexpr CodeRow<uint8_t> kCounterConditionRows[] = {
    {CounterConditions::kCompareValue, 1},
};
constexpr CodeRow<uint8_t> kCounterActionRows[] = {
    {CounterActions::kSet, 1},
    {CounterActions::kAdd, 1},
    {CounterActions::kSubtract, 1},
    {CounterActions::kSetMinimum, 1},
    {CounterActions::kSetMaximum, 1},
    {CounterActions::kSetColour1, 1},
    {CounterActions::kSetColour2, 1},
};

// Counts of one kind's own routines, with cell 0 standing for condition -81 and for action 80. The
// arrays have the same size for every kind so that the entries can sit in one table, and the sizes
// also bound the lookup.
struct OwnCounts {
    int16_t kind;
    std::array<uint8_t, 4> conditions;
    std::array<uint8_t, 10> actions;
};
// Builds one kOwn entry from a kind's two row lists. Being consteval, it runs only in the compiler
// and leaves no work for start-up. The row counts are deduced from the arrays, so adding a row
// within the array sizes needs no change here.
template <size_t Conditions, size_t Actions>
consteval OwnCounts Own(int16_t kind, const CodeRow<uint8_t> (&conditions)[Conditions],
                        const CodeRow<uint8_t> (&actions)[Actions]) {
    // The starts -81 and 80 must match kCommonRange, which the lookup subtracts: condition -81
    // gives index 80 there, and 80 - 80 is cell 0.
    return {kind, CellsFromRows<4, Conditions>(conditions, Descending(-81), 0),
            CellsFromRows<10, Actions>(actions, Ascending(80), 0)};
}
template <size_t Actions> consteval OwnCounts Own(int16_t kind, const CodeRow<uint8_t> (&actions)[Actions]) {
    // The empty braces zero the condition cells, so own conditions of such a kind answer 0.
    return {kind, {}, CellsFromRows<10, Actions>(actions, Ascending(80), 0)};
}
// The lookup finds an entry by its kind field, so the order here is free, but each kind should
// appear once because the first match answers. Kinds left out answer 0 for their own routines.
constexpr OwnCounts kOwn[] = {
    Own(ObjectKind::kActive, kActiveConditionRows, kActiveActionRows),
    Own(ObjectKind::kText, kTextActionRows),
    Own(ObjectKind::kQuestion, kQuestionConditionRows, kQuestionActionRows),
    Own(ObjectKind::kCounter, kCounterConditionRows, kCounterActionRows),
};

} // namespace

// Takes the object kind and the signed routine number. A result of 0 can mean a routine without
// parameters, a number outside the tables or a kind that is no object kind, and callers can't tell
// these apart.
int RoutineParameterCount(int kind, int number) {
    if (!IsObjectKind(kind)) return 0;
    if (number < 0) {
        // Maps -1, -2, -3 to 0, 1, 2. Even the lowest int fits, since -1 minus it is the highest
        // int.
        const unsigned i = unsigned(-1 - number);
        // The common range is tried before the kind matters, so these counts are the same for
        // every object kind.
        if (i < unsigned(kCommonConditionCount)) return kCommonConditions[i];
        // For example, condition -82 gives i = 81 and reads cell 1 of the kind's conditions. The
        // test against the array size keeps -85 and lower, where the index reaches 4, from reading
        // past the end.
        for (const OwnCounts& own : kOwn)
            if (own.kind == kind && i >= unsigned(kCommonRange) && i - kCommonRange < own.conditions.size())
                return own.conditions[i - kCommonRange];
        // Reached for numbers between the common conditions and the own ones, such as -41, and for
        // those beyond the kind's cells.
        return 0;
    }
    const unsigned i = unsigned(number);
    if (i < unsigned(kCommonActionCount)) return kCommonActions[i];
    // Action 89 reads cell 9, the last one, and 90 falls through to 0. Numbers 68 to 79 belong to
    // neither table and fail the kCommonRange test, which also keeps the unsigned subtraction from
    // wrapping.
    for (const OwnCounts& own : kOwn)
        if (own.kind == kind && i >= unsigned(kCommonRange) && i - kCommonRange < own.actions.size())
            return own.actions[i - kCommonRange];
    return 0;
}

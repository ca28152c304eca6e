// The routine arrays of the kinds whose routines are not written yet: every array has its
// kind's full length, and every cell is the shared safe routine (false, no action, integer 0).
// Each kind's arrays move to the file of its routines when they are written.
#include "player/events/RoutineTables.h"
#include "player/objects/ActiveObject.h"
#include "player/objects/QuestionObject.h"
#include "player/objects/CounterObject.h"
#include "player/objects/TextObject.h"
#include "player/objects/RichTextObject.h"
#include "player/objects/SubApplication.h"

#include <array>

namespace {

template <size_t N, class R> constexpr std::array<R, N> Filled(R routine) {
    std::array<R, N> cells{};
    for (auto& cell : cells) cell = routine;
    return cells;
}

// Empty arrays long enough for any kind below.
constexpr auto kNoConditions = Filled<kCommonRange>(ConditionRow{&ReturnZero, &ReturnZero});
constexpr auto kNoActions = Filled<kCommonRange>(&DoNothing);
constexpr auto kNoExpressions = Filled<kCommonRange>(&ExpressionZero);

constexpr KindRoutines EmptyKind(KindRoutineCounts counts) {
    return {kNoConditions.data(), kNoActions.data(), kNoExpressions.data(), counts};
}

static_assert(kCommonRange >= 37, "the empty arrays cover the longest system kind");

constexpr BuiltInKindRoutines kRichText = {EmptyKind({0, 0, 0}), &kRichTextRunInfo};
constexpr BuiltInKindRoutines kSubApplication = {EmptyKind({0, 0, 0}), &kSubApplicationRunInfo};

} // namespace


const BuiltInKindRoutines* const kBuiltInKindRoutines[8] = {
    &kActiveOwnRoutines, &kTextObjectRoutines, &kQuestionOwnRoutines, &kScoreObjectRoutines,
    &kLivesObjectRoutines, &kCounterObjectRoutines, &kRichText, &kSubApplication};

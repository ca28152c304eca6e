// The own routines of the built-in kinds 2 to 9, by kind. Rich text and sub-applications are
// reached through their plug-in-form records; their direct arrays are empty, every cell the
// shared safe routine (false, no action, integer 0).
#include "player/objects/BuiltInKindRoutines.h"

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

constexpr CodeRow<const BuiltInKindRoutines*> kKindRows[] = {
    {ObjectKind::kActive, &kActiveOwnRoutines},
    {ObjectKind::kText, &kTextObjectRoutines},
    {ObjectKind::kQuestion, &kQuestionOwnRoutines},
    {ObjectKind::kScore, &kScoreObjectRoutines},
    {ObjectKind::kLives, &kLivesObjectRoutines},
    {ObjectKind::kCounter, &kCounterObjectRoutines},
    {ObjectKind::kRichText, &kRichText},
    {ObjectKind::kSubApplication, &kSubApplication},
};

} // namespace

constexpr std::array<const BuiltInKindRoutines*, 8> kBuiltInKindRoutines =
    CellsFromRows<8>(kKindRows, Ascending(ObjectKind::kActive));

#pragma once
// Readable elements of the active and question kinds' own routines, and the question's block:
//
//   QuestionKindBlock({{"Which one?"}, {"Red"}, {"Green", QuestionFlags::kRightAnswer}})
//   ObjectDoes(kActiveKind, 1, ActiveActions::kSetAngle).param(Expr("-90")).param(Expr("0"))
#include "tests/support/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

namespace ActiveActions {
inline constexpr int16_t kPasteIntoBackground = 80;
inline constexpr int16_t kToFront = 81;
inline constexpr int16_t kToBack = 82;
inline constexpr int16_t kAddBackdrop = 83;
inline constexpr int16_t kReplaceColour = 84;
inline constexpr int16_t kSetScale = 85;
inline constexpr int16_t kSetXScale = 86;
inline constexpr int16_t kSetYScale = 87;
inline constexpr int16_t kSetAngle = 88;
inline constexpr int16_t kLoadImage = 89;
} // namespace ActiveActions
namespace ActiveExpressions {
inline constexpr int16_t kPixelColour = 80; // (x, y) of the current image
inline constexpr int16_t kXScale = 81;
inline constexpr int16_t kYScale = 82;
inline constexpr int16_t kAngle = 83;
} // namespace ActiveExpressions
inline constexpr int16_t kQuestionKind = 4;
namespace QuestionConditions {
inline constexpr int16_t kRightAnswer = -81;
inline constexpr int16_t kWrongAnswer = -82;
inline constexpr int16_t kAnswerNumber = -83;
} // namespace QuestionConditions
namespace QuestionActions {
inline constexpr int16_t kCreateAt = 80;
} // namespace QuestionActions

// One entry: the question first, then its answers.
struct QuestionEntrySpec {
    std::string text;
    uint16_t flags = 0; // 0x100 a right answer, 0x200 relief
    uint16_t font = 0;  // bank font number, 0 the system font
    uint32_t colour = 0;
};
// The kind block: 12 bytes, the entry count, the entries' offsets, the entries.
Bytes QuestionKindBlock(const std::vector<QuestionEntrySpec>& entries);
// The same with the stored count given as it stands (it may lie).
Bytes QuestionKindBlock(const std::vector<QuestionEntrySpec>& entries, int32_t storedCount);

} // namespace zrtest

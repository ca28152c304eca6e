#pragma once
// Readable elements of the active and question kinds' own routines, and the question's block:
//
//   QuestionKindBlock({{"Which one?"}, {"Red"}, {"Green", QuestionFlags::kRightAnswer}})
//   ObjectDoes(kActiveKind, 1, ActiveActions::kSetAngle).param(Expr("-90")).param(Expr("0"))
#include "player/runtime/EventCodes.h"
#include "tests/support/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

inline constexpr int16_t kQuestionKind = 4;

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

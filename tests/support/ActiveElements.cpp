/*
 * Builds the question kind's block by laying down an offset table first and the entries it points
 * to after it.
 */
#include "tests/support/ActiveElements.h"

namespace zrtest {

Bytes QuestionKindBlock(const std::vector<QuestionEntrySpec>& entries, int32_t storedCount) {
    Bytes b;
    b.zeros(12).u32(uint32_t(storedCount));
    // Offsets count from the block's start: entries "Red" and "Green" lie at 24 and 36.
    uint32_t at = 16 + 4 * uint32_t(entries.size());
    for (const QuestionEntrySpec& e : entries) {
        b.u32(at);
        at += 8 + uint32_t(e.text.size()) + 1;
    }
    for (const QuestionEntrySpec& e : entries) b.u16(e.font).u16(e.flags).u32(e.colour).cstr(e.text);
    return b;
}

Bytes QuestionKindBlock(const std::vector<QuestionEntrySpec>& entries) {
    return QuestionKindBlock(entries, int32_t(entries.size()));
}

} // namespace zrtest

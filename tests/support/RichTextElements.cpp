/*
 * Builds the stored bytes of a rich-text object, and the event elements and expression text that
 * address one. RichTextBody lays out the kind's own block, has PropertiesBody wrap it, then
 * patches fields of the finished bytes, whose offsets count from the body's start.
 */
#include "tests/support/RichTextElements.h"

#include "tests/support/ObjectParts.h"

namespace zrtest {

namespace {
constexpr size_t kDataOffsetAt = 12;     // u16: where the stored data starts
constexpr size_t kDefinitionValueAt = 46; // u32
} // namespace

Bytes RichTextBody(const RichTextSpec& r, uint16_t dataOffset) {
    Bytes block;
    block.zeros(8).u32(r.flags).u32(r.background).i16(r.width).zeros(2).i16(r.height).zeros(6);
    // A negative storedLength writes the text's real size; 3 beside a 13-byte text is written as
    // 3, so the two disagree.
    block.u32(r.storedLength < 0 ? uint32_t(r.text.size()) : uint32_t(r.storedLength));
    for (char c : r.text) block.u8(uint8_t(c));
    PropertiesSpec spec;
    spec.objectFlags = r.objectFlags;
    spec.kindBlock = block;
    Bytes body = PropertiesBody(spec);
    body.patchU32(kDefinitionValueAt, r.definitionValue);
    if (dataOffset) body.patchU16(kDataOffsetAt, dataOffset);
    return body;
}

Element RichTextDoes(uint16_t objectInfo, int16_t code) {
    return Action(kRichTextKind, code, objectInfo);
}

std::string RichTextExpr(uint16_t objectInfo, int16_t code, std::string_view arguments) {
    std::string e = "$" + std::to_string(kRichTextKind) + "." + std::to_string(code) + "[" +
                    std::to_string(objectInfo) + "]";
    if (!arguments.empty()) e += "(" + std::string(arguments) + ")";
    return e;
}

} // namespace zrtest

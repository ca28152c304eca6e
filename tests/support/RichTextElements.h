#pragma once
// Definitions and events of the rich-text object, for the application writer and the event
// assembler:
//
//   RichTextSpec r{.width = 200, .height = 80, .text = "{\\rtf1 Hello}"};
//   DefinitionSpec d{.number = 1, .kind = kRichTextKind, .properties = RichTextBody(r)};
//   Group().action(RichTextDoes(1, RichTextActions::kSelectWord).param(Expr("2")))
//   RichTextExpr(1, RichTextExpressions::kWordText, "2") is word 2's text in an expression.
#include "player/runtime/EventCodes.h"
#include "tests/support/AppWriter.h"
#include "tests/support/EventAssembler.h"

#include <cstdint>
#include <string>

namespace zrtest {

inline constexpr int16_t kRichTextKind = 8;

struct RichTextSpec {
    uint32_t flags = 0; // 0x01 transparent, 0x02 vertical bar, 0x04 horizontal bar, 0x08 marks shown
    uint32_t background = 0xFFFFFF;
    int16_t width = 200, height = 100;
    std::string text = {};
    int64_t storedLength = -1; // the text length field; -1: the text's own
    uint32_t objectFlags = 0x0200;
    uint32_t definitionValue = 0x20465452; // "RTF "
};
// The properties with the stored data; dataOffset != 0 overrides the offset word at byte 12.
Bytes RichTextBody(const RichTextSpec& spec, uint16_t dataOffset = 0);

Element RichTextDoes(uint16_t objectInfo, int16_t code);
// $8.code[oi] or, with arguments, $8.code[oi](arguments).
std::string RichTextExpr(uint16_t objectInfo, int16_t code, std::string_view arguments = {});

} // namespace zrtest

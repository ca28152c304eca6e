#pragma once
// Definitions and events of the rich-text object, for the application writer and the event
// assembler:
//
//   RichTextSpec r{.width = 200, .height = 80, .text = "{\\rtf1 Hello}"};
//   DefinitionSpec d{.number = 1, .kind = kRichTextKind, .properties = RichTextBody(r)};
//   Group().action(RichTextDoes(1, RichTextActions::kSelectWord).param(Expr("2")))
//   RichTextExpr(1, RichTextExpressions::kWordText, "2") is word 2's text in an expression.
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

namespace RichTextActions {
inline constexpr int16_t kScrollX = 80, kScrollY = 81, kZoom = 82, kClearRanges = 83, kFind = 84;
inline constexpr int16_t kFindNext = 85, kFindAll = 86, kSelectWord = 87, kSelectLine = 88;
inline constexpr int16_t kSelectParagraph = 89, kSelectGroup = 90, kSelectAll = 91, kSelectWords = 92;
inline constexpr int16_t kFocusWord = 94, kResetFormat = 95, kTextColour = 96, kBold = 97, kItalic = 98;
inline constexpr int16_t kUnderline = 99, kOutline = 100, kBackColour = 101, kMarker = 103, kHatch = 104;
inline constexpr int16_t kInverse = 105, kRedraw = 106, kFocusPrevious = 107, kFocusNext = 108;
inline constexpr int16_t kRemoveFocus = 109, kInsertText = 112, kLoadFile = 113, kInsertFile = 114;
} // namespace RichTextActions
namespace RichTextExpressions {
inline constexpr int16_t kScrollX = 80, kScrollY = 81, kWidth = 82, kHeight = 83, kZoom = 84;
inline constexpr int16_t kWordUnderMouse = 85, kWordAt = 86, kWordText = 87, kWordX = 88, kWordY = 89;
inline constexpr int16_t kWordWidth = 90, kWordHeight = 91, kLineUnderMouse = 92, kLineAt = 93;
inline constexpr int16_t kLineX = 94, kLineY = 95, kLineWidth = 96, kLineHeight = 97;
inline constexpr int16_t kParagraphUnderMouse = 98, kParagraphAt = 99, kParagraphX = 100, kParagraphY = 101;
inline constexpr int16_t kParagraphWidth = 102, kParagraphHeight = 103, kWordLeft = 104, kWordTop = 105;
inline constexpr int16_t kLineLeft = 106, kLineTop = 107, kParagraphLeft = 108, kParagraphTop = 109;
inline constexpr int16_t kMemory = 110, kFocusWord = 111;
} // namespace RichTextExpressions

Element RichTextDoes(uint16_t objectInfo, int16_t code);
// $8.code[oi] or, with arguments, $8.code[oi](arguments).
std::string RichTextExpr(uint16_t objectInfo, int16_t code, std::string_view arguments = {});

} // namespace zrtest

#pragma once
// Positions in a laid-out RichDocument: document and device coordinates, rectangles of groups,
// paragraphs, lines and words, the item under a point, and the 1-based numbers that count words,
// lines and paragraphs over the whole document.
#include "player/richtext/RichDocument.h"

#include <cstddef>

// Item types of RectFromPosition and PositionFromPoint.
enum : int { kItemWord = 2, kItemLine = 3, kItemParagraph = 4, kItemGroup = 5 };

struct RichPoint {
    int32_t x = 0, y = 0;
};

RichPoint DocumentToView(const RichDocument* document, RichPoint point);
RichPoint ViewToDocument(const RichDocument* document, RichPoint point);
RichRect DocumentRectToView(const RichDocument* document, RichRect rect);

// Document coordinates of a line of a paragraph.
RichRect LineRect(const RichDocument* document, const RichParagraph& paragraph, const TextLine& line);
// The item (group, paragraph, line or word) and its rectangle, or null when the position holds none.
const void* RectFromPosition(const RichDocument* document, RichRect* out, const TextPosition& position, int type);
// The item under a point in document coordinates, or null; out receives its position.
const void* PositionFromPoint(const RichDocument* document, TextPosition* out, int32_t x, int32_t y, int type);

struct GlobalCounts {
    int32_t paragraph = 0, line = 0, word = 0;
};
GlobalCounts GlobalNumbers(const RichDocument* document, const TextPosition& position);
int32_t ParagraphNumber(const RichDocument* document, const TextPosition& position);
int32_t LineNumber(const RichDocument* document, const TextPosition& position);
int32_t WordNumber(const RichDocument* document, const TextPosition& position);

// The n-th (0-based, over the whole document) word, line, paragraph or group, or null.
const TextWord* WordPosition(const RichDocument* document, TextPosition* out, int32_t n);
const TextLine* LinePosition(const RichDocument* document, TextPosition* out, int32_t n);
const RichParagraph* ParagraphPosition(const RichDocument* document, TextPosition* out, int32_t n);
const ParagraphGroup* GroupPosition(const RichDocument* document, TextPosition* out, int32_t n);

// The line of a paragraph whose words hold a character offset, 0 when none.
int LineOfCharacter(const RichParagraph& paragraph, int character);

// 1 and the n-th word's characters (trailing blanks included, cut to size - 1) with a zero after
// them, or 0 when there is no such word.
int CopyWordText(const RichDocument* document, char* buffer, size_t size, int32_t n);

#pragma once
// Layout of a RichDocument: paragraphs into words and lines (twips), then paragraphs and groups
// placed in pixels. No hyphenation and no word is ever split: a line takes words while they fit
// in the view's width. Also the plain-text loader and the temporary-document loaders.
#include "player/richtext/RichDocument.h"

// Lays the paragraph out again from its text; words are kept when keepWords is 1 and it has some.
void LayoutParagraph(RichDocument* document, RichParagraph& paragraph, int keepWords);
void SplitWords(RichParagraph& paragraph);
// The widest line's right edge plus the left indent, twips.
int32_t BreakLines(RichDocument* document, RichParagraph& paragraph);
// Width of one character in pixels.
int32_t CharWidth(const RichDocument* document, const RichParagraph& paragraph, int offset);
// Width in pixels of the characters [from, to) of one run, in a word that starts at wordX (twips).
int32_t SegmentWidth(const RichDocument* document, const RichParagraph& paragraph, int run, int from, int to,
                     int32_t wordX);
int32_t NextTabStop(const RichParagraph& paragraph, int32_t x);
void LayoutGroups(RichDocument* document);
// A paragraph laid out again from its text after an edit; the caller places the groups again
// (LayoutGroups) once its edit is done.
void RelayoutParagraph(RichDocument* document, RichParagraph& paragraph);

// 1, or 0 on a byte plain text may not hold (the paragraphs read so far remain).
int LoadPlainText(RichDocument* document, RichDevice* device, const char* bytes, int64_t count);

// A document loaded with the main document's font-name, colour and font-cache tables, which
// travel back to the main document whatever the outcome. Null when the text does not load.
RichDocument* LoadRtfIntoTemp(RichDocument* main, RichDevice* device, const char* text, int64_t length);
RichDocument* LoadPlainIntoTemp(RichDocument* main, RichDevice* device, const char* text, int64_t length);
void DestroyTempDocument(RichDocument* temp);

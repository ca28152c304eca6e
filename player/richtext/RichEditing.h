#pragma once
// Editing a laid-out RichDocument: ranges, format changes over ranges (splitting and merging
// runs), inserting another document's paragraphs, and the text search. Each change lays the
// paragraphs it touched out again.
#include "player/richtext/RichDocument.h"

#include <cstdint>

// A change of character format (and of paragraph alignment) over ranges.
struct FormatChange {
    uint32_t mask = 0; // RunFlags bits whose properties change
    char faceName[34] = {};
    uint8_t family = 0;
    int32_t size = 0; // half-points
    uint32_t textColour = 0;
    uint32_t backColour = 0;
    int32_t outlineWidth = 0;
    int64_t outlineColour = -1; // -1 = none
    int64_t hatchColour = -1;   // -1 = none
    int16_t alignment = -1;     // -1 = leave the paragraphs' alignment
    uint32_t effects = 0;       // the new values of the masked flag bits
};

// 0 when both positions are equal; else 1 with start before end (by paragraph, then character).
int OrderRange(const TextRange& range, TextPosition* start, TextPosition* end);
// 1 when the change alters the run; modify 0 only tests.
int ApplyFormatToRun(RichDocument* document, TextRun& run, const FormatChange& change, int modify);
// 1 when any paragraph was laid out again.
int ApplyFormatToRange(RichDocument* document, const TextRange& range, const FormatChange& change);
// Run index becomes [start, at) and index + 1 [at, end). False when it cannot.
bool SplitRun(RichParagraph& paragraph, int index, int at);
void MergeRunWithNext(RichParagraph& paragraph, int index);
// The source document's paragraphs inserted at the position; 1 when the source had one.
int InsertDocument(RichDocument* document, const TextPosition& position, const RichDocument* source);

int AddRange(RichDocument* document, const TextRange& range);
void ClearRanges(RichDocument* document);
// Searches from the find cursor in the find state's mode; 1 when a range was added.
int FindNext(RichDocument* document);

#pragma once
// The RTF reader: a text in Rich Text Format into paragraphs and runs of a RichDocument. It
// understands a subset of the format and ignores every other control word. RTF comes from
// outside: every number is clamped, group nesting and text lengths are bounded, and a broken or
// truncated text reads to what stood before the break.
#include "player/richtext/RichDocument.h"

#include <cstdint>

// One reader state: style, paragraph and character format.
struct RtfFormat {
    int32_t styleNumber = 0;
    int32_t basedOn = 222;
    int32_t nextStyle = -1;
    char styleName[32] = {};
    ParagraphFormat paragraph;
    CharFormat character;
    int16_t unicodeSkip = 1; // characters that stand in for a \u character (\uc)
};

void ResetParagraphFormat(ParagraphFormat& format, int tabWidth);
void ResetCharFormat(CharFormat& format, int font);
void InitRtfFormat(RtfFormat& format, int tabWidth, int font);

// Nested groups deeper than this are skipped whole.
constexpr int kRtfMaxDepth = 200;

// The numeric key of a control word ("\b", "\fs"): letters pair up and only the first seven
// count. Words of this system's own (outline colour, hatch, hatch colour, marker, inverse) are
// known only by this key.
int32_t HashRtfKeyword(const char* keyword);

// 1 when the text begins with an opening brace and \rtf (whatever follows), else 0.
int ReadRtfDocument(RichDocument* document, const char* text, int64_t length);
// ReadRtfDocument with the device's state saved around it; lays out every group on success.
int LoadRtf(RichDocument* document, RichDevice* device, const char* text, int64_t length);

#pragma once
// The RTF reader: a text in Rich Text Format into paragraphs and runs of a RichDocument. It
// understands a subset of the format and ignores every other control word. Control words are
// known by a numeric key of their name (HashRtfKeyword), never by the name itself: any word whose
// key equals a known word's key acts as that word. RTF comes from outside: numbers are 16-bit,
// group nesting keeps a bounded state stack, and a broken or truncated text reads to the break.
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
};

void ResetParagraphFormat(ParagraphFormat& format, int tabWidth);
void ResetCharFormat(CharFormat& format, int font);
void InitRtfFormat(RtfFormat& format, int tabWidth, int font);

// States kept for nested groups; groups nested deeper share the deepest kept state.
constexpr int kRtfMaxDepth = 200;

// The numeric key of a keyword text ("\b", "\fs", "\{"): letters pair up (b and c, d and e, ...),
// upper-case letters count negative and only the first seven letters count; "\qc" is set apart
// from "\pc". Words of this system's own (outline colour, hatch, hatch colour, marker, inverse)
// are known only by this key.
int32_t HashRtfKeyword(const char* keyword);

// 1 when the text begins with an opening brace and \rtf (whatever follows), else 0.
int ReadRtfDocument(RichDocument* document, const char* text, int64_t length);
// ReadRtfDocument with the device's state saved around it; lays out every group on success.
int LoadRtf(RichDocument* document, RichDevice* device, const char* text, int64_t length);

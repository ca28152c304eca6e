#pragma once
// Text drawn onto surfaces. A face description (ZsLogFont) becomes a font: the face is found
// with fontconfig (Windows face names map to the metric-compatible Liberation fonts, other
// names to the nearest installed face) and drawn with FreeType at 96 dots per inch. Texts are
// Windows-1252.
//
// Heights follow the sign rule of face descriptions: a negative height is the character
// height (the em) in pixels, a positive one the cell height (ascent plus descent), 0 a default
// of 16 pixels of cell.
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsSurface.h"

#include <cstdint>

struct ZsTextFont;

struct ZsTextMetrics {
    int32_t height = 0; // ascent + descent: one line
    int32_t ascent = 0, descent = 0;
    int32_t internalLeading = 0; // height minus the em
    int32_t averageWidth = 0;
    int32_t maxWidth = 0;
};

// Null when no face can be found or memory is short. Free with ZsTextFontDelete.
ZsTextFont* ZsTextFontCreate(const ZsLogFont* face);
void ZsTextFontDelete(ZsTextFont* font);
// Raised whenever a font is made or goes: a font pointer read earlier names the same font while
// it stays the same.
uint64_t ZsTextFontGeneration();
// The system's own font (a sans-serif face of 16 pixels of cell); never deleted.
ZsTextFont* ZsTextSystemFont();
int ZsTextFontGetMetrics(const ZsTextFont* font, ZsTextMetrics* metrics);
// The face description the font was made from.
const ZsLogFont* ZsTextFontGetFace(const ZsTextFont* font);
// The pen advance of a character of a text (Windows-1252) in pixels, as drawing it moves the pen
// (null font: the system font); the glyph is not drawn, so that measuring every character of a
// large font costs no bitmaps.
int32_t ZsTextFontAdvance(ZsTextFont* font, uint8_t character);

// Flags of ZsSurfaceDrawText (the values applications store).
enum : uint32_t {
    kZsTextCentre = 0x0001, // horizontally centred
    kZsTextRight = 0x0002,
    kZsTextVCentre = 0x0004,    // vertically centred (single line only)
    kZsTextBottom = 0x0008,     // at the bottom (single line only)
    kZsTextWordBreak = 0x0010,  // lines broken between words to fit the width
    kZsTextSingleLine = 0x0020, // line ends are drawn as spaces
    kZsTextExpandTabs = 0x0040, // tabs to the next multiple of 8 average widths
    kZsTextNoClip = 0x0100,
    kZsTextMeasure = 0x0400,  // nothing drawn: the rectangle gets the text's extent
    kZsTextNoPrefix = 0x0800, // '&' is an ordinary character
};

// Draws length characters of text (-1, or fewer before a zero byte: up to the zero byte) in the rectangle, in
// a colour value, with an ink (effect code in the low bits, as for blits; the option bits are ignored); null
// font = the system font. With kZsTextMeasure the surface may be null: right and bottom of the rectangle
// become the extent of the text (the width stays with kZsTextWordBreak unless a word is wider) and nothing is
// drawn. Answers the height of the text, or with kZsTextVCentre or kZsTextBottom the distance from the
// rectangle's top to the bottom of the drawn text; 0 when nothing could be done. Without kZsTextNoClip
// nothing is drawn outside the rectangle; the surface's clip always holds. Without kZsTextNoPrefix, '&' marks
// the next character (drawn underlined) and "&&" stands for '&'.
int ZsSurfaceDrawText(ZsSurface* surface, const char* text, int length, ZsRect* rect, uint32_t flags,
                      uint32_t colour, ZsTextFont* font, int effect, int parameter);

// Reads of glyph coverage may run this many bytes past the last pixel asked for.
constexpr int32_t kZsCoverageSlack = 8;
// The colour (rgb) drawn over n pixels of a row through 8-bit coverage, as a plain copy of the
// colour with that alpha draws it. coverage is readable kZsCoverageSlack bytes past n.
void ZsCoverRow(ZsPixel* row, const uint8_t* coverage, int32_t n, ZsPixel colour);

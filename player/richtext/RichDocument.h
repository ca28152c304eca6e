#pragma once
// The RichDocument: one formatted text as paragraph groups of paragraphs, each with its text
// (Windows-1252 bytes), its runs of equally formatted characters, its words and its laid-out
// lines, plus the document-wide tables of font names, colours and created fonts.
//
// Geometry of paragraphs, words and lines is in twips (15 to a pixel at 100 %); paragraph and
// group rectangles are pixels in document coordinates.
#include "player/richtext/RichDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Limits of one paragraph: its counts are signed 16-bit values. Text past the limit is dropped.
constexpr int kRichMaxTextLength = 32766;
// Paragraphs of one document; a loader stops adding text once the document holds this many, so
// the memory a read takes stays proportional to a sane document.
constexpr int kRichMaxParagraphs = 262144;
// Fonts one document makes; a run whose face would be another one takes the nearest of them
// (a text with a size at every character would otherwise make a font for each).
constexpr int kRichMaxFonts = 64;

// DocumentFlags
enum : uint32_t {
    kDocTransparent = 0x01,
    kDocVerticalBar = 0x02,
    kDocHorizontalBar = 0x04,
    kDocShowHidden = 0x08,
};

// RunFlags
enum : uint32_t {
    kRunBold = 0x0001,
    kRunItalic = 0x0002,
    kRunUnderline = 0x0004,
    kRunStrike = 0x0008,
    kRunSmallCaps = 0x0010,
    kRunCaps = 0x0020,
    kRunOutline = 0x0040,
    kRunMarker = 0x0080,
    kRunHatch = 0x0100,
    kRunInverse = 0x0200,
    kRunTextColour = 0x0400,
    kRunBackColour = 0x0800,
    kRunFontSet = 0x1000,
    kRunSizeSet = 0x2000,
    kRunParagraphMark = 0x4000,
    kRunHidden = 0x8000,
};

// Colours read from RTF and every colour handed to a device carry the palette-relative flag.
constexpr uint32_t kPaletteRelative = 0x02000000;

struct CharFormat {
    uint32_t flags = 0;
    int16_t font = 0; // index into the font-name table
    uint16_t size = 24; // half-points
    int16_t textColour = 0;
    int16_t backColour = 0;
    uint16_t outlineWidth = 0; // pixels
    int16_t outlineColour = 0;
    int16_t hatchColour = 0;
    int16_t reserved = 0;

    bool operator==(const CharFormat&) const = default;
};

struct TextRun {
    CharFormat format;
    int16_t start = 0;
    int16_t length = 0;
    int16_t fontIndex = -1; // font-cache entry, -1 = none chosen yet
};

// Word and line geometry is held in 32 bits: a line of a wide view runs past 32767 twips.
struct TextWord {
    int32_t x = 0;      // twips from the start of the line
    int32_t ascent = 0; // twips: the ascent of the line the word is on
    int32_t width = 0;
    int32_t height = 0;
    int16_t start = 0;
    int16_t length = 0;
};

struct TextLine {
    int32_t x = 0; // twips: the alignment offset of the line
    int32_t y = 0; // twips from the top of the paragraph's text
    int32_t width = 0;
    int32_t height = 0;
    int16_t firstWord = 0;
    int16_t wordCount = 0;
};

struct TabStop {
    int16_t kind = 0; // 0 left, 1 right, 2 centre, 3 decimal; recorded only
    int32_t position = 0;
};

constexpr int kTabStopCount = 12;
struct TabBlock {
    int16_t count = 0;
    TabStop stops[kTabStopCount] = {};
};

// The paragraph part of a format, shared by paragraphs and by the RTF reader's state.
struct ParagraphFormat {
    int16_t alignment = 0; // 0 left, 1 right, 2 centre, 3 justified
    int16_t firstIndent = 0;
    int16_t leftIndent = 0;
    int16_t rightIndent = 0;
    int16_t reserved = 0;
    int16_t spaceBefore = 0;
    int16_t spaceAfter = 0;
    int16_t lineSpacing = 1000; // kept, not used by layout
    TabBlock tabs;
};

struct RichParagraph {
    RichRect rect;
    int32_t xOffset = 0; // twips, = left indent
    int32_t yOffset = 0; // twips, = space before
    int32_t width = 0;
    int32_t height = 0;
    ParagraphFormat format;
    std::string text; // at most kRichMaxTextLength bytes
    std::vector<TextRun> runs;
    std::vector<TextWord> words;
    std::vector<TextLine> lines;

    int16_t TextLength() const { return static_cast<int16_t>(text.size()); }
};

struct ParagraphGroup {
    RichRect rect;
    std::vector<RichParagraph> paragraphs;
};

struct FontNameEntry {
    char faceName[32] = {};
    uint8_t family = 0; // 0x00 don't care, 0x10 roman, 0x20 swiss, 0x30 modern, 0x40 script, 0x50 decor
    int16_t rtfNumber = -1;
};

struct ColourEntry {
    uint32_t colour = 0;
    int32_t rtfIndex = -1;
};

struct FontCacheEntry {
    int32_t useCount = 0;
    std::unique_ptr<RichFont> font;
    RichLogFont face;
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t defaultWidth = 0;
    uint8_t firstChar = 0;
    std::vector<int32_t> widths;
};

struct TextPosition {
    int16_t group = 0;
    int32_t paragraph = 0;
    int16_t line = 0;
    int16_t word = 0;
    int16_t character = 0;

    bool operator==(const TextPosition&) const = default;
};

struct TextRange {
    TextPosition start;
    TextPosition end; // the character at the end belongs to the range
};

struct FindState {
    int32_t mode = 0; // 0 first, 1 next, 2 all
    int32_t wholeWord = 0;
    char text[256] = {};
    TextPosition cursor;
};

// The three tables a temporary document borrows from the document it loads text for.
struct RichTables {
    std::vector<FontNameEntry> fontNames;
    std::vector<ColourEntry> colours;
    std::vector<FontCacheEntry> fontCache;
};

// A palette entry: red, green, blue and flags, as the player keeps its palette.
struct RichPaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
inline constexpr int kRichPaletteSize = 256;

struct RichDocument {
    uint32_t flags = 0;
    RichRect view;
    int32_t scrollX = 0, scrollY = 0;
    int32_t zoom = 100;
    uint32_t backgroundColour = 0;
    uint32_t defaultTextColour = 0;
    uint32_t substituteColour = 0;
    // A copy of the palette the colours are drawn with (empty: none); a copy, since the
    // player's own palette changes with the frames while the document keeps it.
    std::vector<RichPaletteEntry> palette;
    RichDevice* device = nullptr; // set only while the document lays out or draws
    int32_t laidOutWidth = 0, laidOutHeight = 0;
    RichDcState savedState;
    int32_t paperWidth = 12240, paperHeight = 15840;
    int32_t marginLeft = 1800, marginTop = 1440, marginRight = 1800, marginBottom = 1440;
    RichTables tables;
    CharFormat currentFormat;
    int16_t currentFont = -1;
    std::vector<ParagraphGroup> groups;
    int16_t currentGroup = 0;
    FindState find;
    std::vector<TextRange> ranges;
    int32_t focusFlag = 0;
    TextPosition focusPosition;
    int32_t focusIndex = 0;
};

// Twips to pixels: (v + 7) / 15 truncating toward zero, then scaled by the zoom in percent.
int32_t TwipsToPixels(int32_t twips, int32_t zoom);

// The system's window colour, the background of a new document.
constexpr uint32_t kSystemWindowColour = 0x00FFFFFF;

// Null when memory is short. A document of 640 x 480 at zoom 100.
RichDocument* CreateDocument();
void DestroyDocument(RichDocument* document);
// 1 when something changed (code 9 answers the flags). The palette (code 7) is no 32-bit value:
// it is set by SetDocumentPalette.
int32_t SetDocumentParam(RichDocument* document, int code, int32_t a, int32_t b);
// 256 entries copied, or none for null; 1 when that changed the document's palette.
int32_t SetDocumentPalette(RichDocument* document, const RichPaletteEntry* entries);
// The palette's entry nearest to a colour (squared distance, the lowest index among equals);
// -1 without a palette.
int NearestPaletteIndex(const RichDocument* document, uint32_t colour);

void SaveDcState(RichDocument* document);
void RestoreDcState(RichDocument* document);
void BeginDocumentDc(RichDocument* document, RichDevice* device);
void EndDocumentDc(RichDocument* document);
// The colour handed to a device: the substitute colour (when set) for a colour whose nearest
// palette entry is entry 0, then the palette-relative flag. Without a palette the colour stays.
uint32_t AdjustColour(const RichDocument* document, uint32_t colour);

// The group every building operation works in, made when the document has none.
ParagraphGroup& CurrentGroup(RichDocument* document);
// The paragraph a position names; null when its group or paragraph is not in the document.
RichParagraph* ParagraphAt(RichDocument* document, const TextPosition& position);
const RichParagraph* ParagraphAt(const RichDocument* document, const TextPosition& position);
// The paragraphs of every group.
int64_t DocumentParagraphCount(const RichDocument* document);
// Null when memory is short or the document holds kRichMaxParagraphs paragraphs.
RichParagraph* NewParagraph(RichDocument* document, const ParagraphFormat& format);
// Appends text in a format (null: the format of the last run). Text past the paragraph's limit is
// dropped. Always 1.
int AddText(RichDocument* document, RichParagraph* paragraph, const CharFormat* format, const char* text,
            int length);
// 0 when the current group has no paragraph; else lays out its last paragraph.
int FinishParagraph(RichDocument* document);
// The difference mask of two formats; the destination becomes the source.
uint32_t UpdateCurrentFormat(CharFormat& destination, const CharFormat& source);

int AddFontName(RichDocument* document, int rtfNumber, uint8_t family, const char* name);
int FindFontByNumber(const RichDocument* document, int number);
int FindFontByName(const RichDocument* document, const char* name);
int AddFontByName(RichDocument* document, int number, uint8_t family, const char* name);
// The entry of an index, clamped to the table; a built-in Arial (swiss) when the table is empty.
const FontNameEntry& FontNameAt(const RichDocument* document, int index);

int AddColour(RichDocument* document, int rtfIndex, uint32_t colour);
int FindColour(const RichDocument* document, uint32_t colour);
// -1 for an index outside the table.
int64_t ColourAt(const RichDocument* document, int index);
int FindColourByRtfIndex(const RichDocument* document, int rtfIndex);

RichLogFont MakeLogFont(const RichDocument* document, const CharFormat& format);
// The run of a paragraph holding an offset: the first with start <= offset < start + length, else 0.
int RunAt(const RichParagraph& paragraph, int offset);
// The font-cache index now selected for the run that holds the offset.
int SelectRunFont(RichDocument* document, RichParagraph& paragraph, int offset);
int CacheFont(RichDocument* document, const RichLogFont& face);
// Width in pixels of a character in a cache entry's font.
int32_t CachedCharWidth(const RichDocument* document, int fontIndex, uint8_t c);
void ReleaseRunFonts(RichDocument* document);
void FreeFontCache(RichDocument* document);

int64_t DocumentMemoryUsed(const RichDocument* document);

#pragma once
// What the rich-text engine needs of a device context: fonts with their metrics, and the drawing
// state that layout and drawing save and put back. Layout measures only through this, so a
// document lays out the same way on any device that answers the same metrics.
#include "zrvs2/ZsFont.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// The face description the engine builds for a run: the services library's own (the fields a
// Windows LOGFONT carries), so a device can hand it to the text drawing as it is.
using RichLogFont = ZsLogFont;
// Faces are equal when all their bytes are (the record has no padding).
inline bool SameFace(const RichLogFont& a, const RichLogFont& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A font made by a device; the cache owns it and deletes it through this.
class RichFont {
public:
    virtual ~RichFont() = default;
};

struct RichFontMetrics {
    int32_t height = 0; // ascent + descent, pixels
    int32_t ascent = 0;
    int32_t defaultWidth = 0; // width of the font's default character
    uint8_t firstChar = 0;
    std::vector<int32_t> widths; // one per character from firstChar on (at most 256 - firstChar)
};

// The six values of a device context that layout and drawing change and put back.
struct RichDcState {
    uint32_t textAlign = 0;
    int32_t backgroundMode = 0;
    uint32_t textColour = 0;
    uint32_t backgroundColour = 0;
    int32_t rasterOp = 0;
    RichFont* font = nullptr; // null: the device's system font
};

struct RichRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RichRect&) const = default;
};

struct RichDevicePoint {
    int32_t x = 0, y = 0;
};

// Device coordinates throughout; colours are colour values (0x00BBGGRR, flag byte ignored).
// A device that only measures keeps the drawing calls' empty bodies.
class RichDevice {
public:
    virtual ~RichDevice() = default;
    // Null when no face can be made.
    virtual std::unique_ptr<RichFont> CreateFont(const RichLogFont& face) = 0;
    // False when the font's metrics cannot be read.
    virtual bool Metrics(RichFont* font, RichFontMetrics& out) = 0;
    virtual void SelectFont(RichFont* font) = 0; // null: the system font
    virtual RichDcState GetState() = 0;
    virtual void SetState(const RichDcState& state) = 0;

    virtual void SetClip(const RichRect* clip) { (void)clip; } // null: no clip of the document's own
    virtual void FillRect(const RichRect& r, uint32_t colour) { (void)r, (void)colour; }
    // Back-diagonal hatch lines over the rectangle; what lies between them stays.
    virtual void HatchRect(const RichRect& r, uint32_t colour) { (void)r, (void)colour; }
    // Filled by the winding rule.
    virtual void FillPolygon(const RichDevicePoint* points, int count, uint32_t colour) {
        (void)points, (void)count, (void)colour;
    }
    // Text in the selected font, its baseline at y.
    virtual void TextOut(int32_t x, int32_t y, const char* text, int count, uint32_t colour) {
        (void)x, (void)y, (void)text, (void)count, (void)colour;
    }
    // Every other pixel from x0 to x1 (exclusive) on row y.
    virtual void DottedLine(int32_t x0, int32_t x1, int32_t y, uint32_t colour) { (void)x0, (void)x1, (void)y, (void)colour; }
    // A dotted frame that inverts what it covers.
    virtual void FocusRect(const RichRect& r) { (void)r; }
};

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
};

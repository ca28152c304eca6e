#pragma once
// A device with fixed, made-up metrics, so that layout is exact and needs no display: a font of
// character height h (pixels) is h + h / 4 high with ascent h; letters and digits are h / 2 wide
// (at least 1), a space h / 4, every other character h / 3; bold adds 1.
#include "player/richtext/RichDevice.h"

#include <string>
#include <vector>

class FixedFont : public RichFont {
public:
    explicit FixedFont(const RichLogFont& f) : face(f) {}
    RichLogFont face;
};

class FixedMetricsDevice : public RichDevice {
public:
    std::unique_ptr<RichFont> CreateFont(const RichLogFont& face) override {
        ++fontsMade;
        return std::make_unique<FixedFont>(face);
    }
    bool Metrics(RichFont* font, RichFontMetrics& m) override {
        const RichLogFont& f = static_cast<FixedFont*>(font)->face;
        const int h = f.height < 0 ? -f.height : f.height;
        m.height = h + h / 4;
        m.ascent = h;
        m.firstChar = 32;
        m.defaultWidth = 2;
        m.widths.assign(224, 0);
        for (int c = 32; c < 256; ++c) m.widths[c - 32] = Width(h, static_cast<unsigned char>(c), f.weight >= 700);
        return true;
    }
    static int Width(int h, unsigned char c, bool bold) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        int w = c == ' ' ? h / 4 : alnum ? h / 2 : h / 3;
        if (w < 1) w = 1;
        return w + (bold ? 1 : 0);
    }
    void SelectFont(RichFont* font) override { state.font = font; }
    RichDcState GetState() override { return state; }
    void SetState(const RichDcState& s) override { state = s; }

    RichDcState state;
    int fontsMade = 0;
};

#pragma once
// Pixels of the library's surfaces, and the one conversion from the colour values that
// applications store.
//
// A surface pixel is a u32 0xAARRGGBB: bytes B, G, R, A in memory, the order the platform
// layer presents. Applications store colours as 0x00BBGGRR (red in the low byte), some with
// the palette-relative flag 0x02000000; every drawing operation that takes a colour turns it
// into a pixel with ZsColourToPixel, and nothing else looks at colour values.
#include <cstdint>

using ZsPixel = uint32_t;

constexpr ZsPixel kZsAlphaMask = 0xFF000000u;
constexpr ZsPixel kZsRgbMask = 0x00FFFFFFu;
constexpr uint32_t kZsPaletteRelative = 0x02000000u;
// A colour argument that means "none" (no transparent colour, for instance).
constexpr uint32_t kZsNoColour = 0xFFFFFFFFu;

// Colour value (0x00BBGGRR, flag byte ignored) to an opaque pixel.
constexpr ZsPixel ZsColourToPixel(uint32_t colour) {
    return kZsAlphaMask | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

// Pixel to the colour value applications compare with (alpha dropped).
constexpr uint32_t ZsPixelToColour(ZsPixel p) {
    return (p >> 16 & 0xFFu) | (p & 0xFF00u) | (p & 0xFFu) << 16;
}

constexpr ZsPixel ZsMakePixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0xFF) {
    return a << 24 | r << 16 | g << 8 | b;
}
constexpr uint32_t ZsPixelR(ZsPixel p) {
    return p >> 16 & 0xFFu;
}
constexpr uint32_t ZsPixelG(ZsPixel p) {
    return p >> 8 & 0xFFu;
}
constexpr uint32_t ZsPixelB(ZsPixel p) {
    return p & 0xFFu;
}
constexpr uint32_t ZsPixelA(ZsPixel p) {
    return p >> 24;
}

// Two colours per product: red and blue in one word, alpha and green in another, so one
// multiply weighs two channels. w is 0..256.
constexpr ZsPixel ZsScalePixel(ZsPixel p, uint32_t w) {
    uint32_t rb = ((p & 0x00FF00FFu) * w >> 8) & 0x00FF00FFu;
    uint32_t ag = (((p >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// s weighted w/256 over d (w 0..256), all four bytes. Each 16-bit lane holds at most
// 255 x 256, so lanes never carry into each other.
constexpr ZsPixel ZsMixPixels(ZsPixel s, ZsPixel d, uint32_t w) {
    uint32_t v = 256 - w;
    uint32_t rb = ((s & 0x00FF00FFu) * w + (d & 0x00FF00FFu) * v) >> 8 & 0x00FF00FFu;
    uint32_t ag = ((s >> 8 & 0x00FF00FFu) * w + (d >> 8 & 0x00FF00FFu) * v) & 0xFF00FF00u;
    return rb | ag;
}

// r drawn over d with coverage a (0..255): colours mixed, alpha composed "over".
constexpr ZsPixel ZsOverPixel(ZsPixel r, ZsPixel d, uint32_t a) {
    if (a == 255) return r;
    const ZsPixel mixed = ZsMixPixels(r, d, a + (a >> 7));
    const uint32_t alpha = a + (ZsPixelA(d) * (255 - a) + 127) / 255;
    return (mixed & kZsRgbMask) | alpha << 24;
}

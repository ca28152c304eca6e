/*
 * Turns a rendered surface into a plain 24-bit picture and compares it with a stored PNG of the
 * expected result. Both sides end as Picture32 in the same colour layout, so a plain comparison of
 * pixel values is enough. An empty string means a match or, in update mode, that the expected file
 * was written; other strings describe the failure.
 */
#include "tests/support/ImageCompare.h"

#include "zrvs2/ZsSurface.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace zrtest {

Picture32 PictureOf(const ZsSurface* s) {
    Picture32 p;
    if (!s || !s->pixels) return p;
    p.width = s->width, p.height = s->height;
    // Drops the top byte, so a difference there does not count as a mismatch.
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) p.pixels.push_back(s->Row(y)[x] & 0x00FFFFFF);
    return p;
}

bool ReadPng(const std::string& path, Picture32* out) {
    int w = 0, h = 0, channels = 0;
    // The final 3 asks for RGB whatever the file holds, so the loop below can step three bytes a
    // pixel.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (!data) return false;
    out->width = w, out->height = h;
    out->pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < out->pixels.size(); ++i)
        out->pixels[i] = uint32_t(data[3 * i]) << 16 | uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2];
    stbi_image_free(data);
    return true;
}

bool WritePng(const std::string& path, const Picture32& p) {
    std::vector<uint8_t> rgb;
    for (uint32_t c : p.pixels) {
        rgb.push_back(uint8_t(c >> 16));
        rgb.push_back(uint8_t(c >> 8));
        rgb.push_back(uint8_t(c));
    }
    return stbi_write_png(path.c_str(), p.width, p.height, 3, rgb.data(), p.width * 3) != 0;
}

uint32_t ColourAt(const Picture32& p, int x, int y) {
    // A point outside the picture gives 0, the same answer as a black pixel.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
    const uint32_t c = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
    // Swaps red and blue: 0x112233 becomes 0x332211.
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

std::string CompareWithExpected(const ZsSurface* render, const std::string& folder, const std::string& name) {
    return CompareWithExpected(PictureOf(render), folder, name);
}

std::string CompareWithExpected(const Picture32& actual, const std::string& folder, const std::string& name) {
    if (actual.pixels.empty()) return "nothing was rendered";
    const std::string expectedPath = folder + "/" + name + ".png";
    // Only the first character is tested, so 1 turns on update mode and 0 or an empty value does
    // not.
    if (const char* update = std::getenv("ZR_UPDATE_EXPECTED"); update && *update == '1') {
        if (!WritePng(expectedPath, actual)) return "cannot write " + expectedPath;
        return "";
    }
    Picture32 expected;
    if (!ReadPng(expectedPath, &expected)) return "no expected image " + expectedPath;
    std::ostringstream out;
    if (expected.width != actual.width || expected.height != actual.height) {
        out << "size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
            << expected.height;
    } else {
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < actual.height; ++y)
            for (int x = 0; x < actual.width; ++x)
                if (actual.pixels[size_t(y) * actual.width + x] !=
                    expected.pixels[size_t(y) * actual.width + x]) {
                    // Post-increment keeps the first coordinates: just the first difference finds
                    // the count at 0.
                    if (differing++ == 0) firstX = x, firstY = y;
                }
        if (differing == 0) return "";
        // Count and position go out before std::hex, which would otherwise turn them into
        // hexadecimal too.
        out << differing << " pixels differ, the first at (" << firstX << ", " << firstY << "): 0x"
            << std::hex << actual.pixels[size_t(firstY) * actual.width + firstX] << " instead of 0x"
            << expected.pixels[size_t(firstY) * actual.width + firstX];
    }
    WritePng(name + ".actual.png", actual);
    out << " (render written to " << name << ".actual.png)";
    return out.str();
}

} // namespace zrtest

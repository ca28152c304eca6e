#pragma once
// Pixel-for-pixel comparison of a rendered surface with a small committed PNG. With
// ZR_UPDATE_EXPECTED=1 in the environment the expected file is written from the render instead
// (then reviewed and committed); on a mismatch the render is written beside the test's build
// folder as <name>.actual.png.
#include <cstdint>
#include <string>
#include <vector>

struct ZsSurface;

namespace zrtest {

struct Picture32 {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, row by row
};

Picture32 PictureOf(const ZsSurface* surface);
bool ReadPng(const std::string& nativePath, Picture32* out);
bool WritePng(const std::string& nativePath, const Picture32& picture);

// "" when the render matches the expected file (folder/name.png), else what differs.
std::string CompareWithExpected(const ZsSurface* render, const std::string& folder, const std::string& name);
// The same for a picture (a screenshot read back).
std::string CompareWithExpected(const Picture32& actual, const std::string& folder, const std::string& name);

// The colour value (0x00BBGGRR) of a pixel of a picture.
uint32_t ColourAt(const Picture32& picture, int x, int y);

} // namespace zrtest

// Full-screen placement and the whole-factor scaling the SDL2 backend presents with.
#include "platform/Display.h"
#include "platform/DisplayBorders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DisplayScale, ThePictureLandsCentredAtTheLargestWholeFactor) {
    struct Case {
        const char* what;
        int width, height, outputWidth, outputHeight;
        PlRect expected;
    };
    // The factor is the smaller of the two whole quotients: 1920 / 640 is 3 but 1080 / 480 is 2,
    // so the picture becomes 1280 x 960 and the margins are (1920 - 1280) / 2 = 320 and (1080 -
    // 960) / 2 = 60. Only a picture larger than the output is scaled by a fraction: 800 x 600
    // becomes 400 x 300 in a 400 x 400 output, 50 from the top.
    const Case kCases[] = {
        {"640x480 on 1920x1080: factor 2", 640, 480, 1920, 1080, {320, 60, 1600, 1020}},
        {"the same size: factor 1", 320, 240, 320, 240, {0, 0, 320, 240}},
        {"too big: shrunk with the aspect kept", 800, 600, 400, 400, {0, 50, 400, 350}},
        {"an empty picture", 0, 10, 100, 100, {}},
    };
    for (const Case& c : kCases) {
        const PlRect r = PlFitScaled(c.width, c.height, c.outputWidth, c.outputHeight);
        EXPECT_TRUE(r.left == c.expected.left && r.top == c.expected.top && r.right == c.expected.right &&
                    r.bottom == c.expected.bottom)
            << c.what << ": " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
}

TEST(DisplayScale, EachPixelBecomesABlockAndNothingOutsideIsWritten) {
    const std::vector<uint32_t> picture = {1, 2, 3, 4, 5, 6}; // 3x2, pitch 3
    for (int factor : {1, 2, 3}) {
        const int pitch = 3 * factor + 1; // a pitch past the row: the extra column stays untouched
        // 0xDEAD is no value of the picture, so a pixel that still holds it was not written.
        std::vector<uint32_t> out(size_t(pitch) * 2 * size_t(factor), 0xDEAD);
        ASSERT_TRUE(PlScaleWhole(picture.data(), 3, 2, 3, factor, out.data(), pitch));
        for (int y = 0; y < 2 * factor; ++y)
            for (int x = 0; x < pitch; ++x) {
                // The division by the factor comes first and drops the remainder, which makes the
                // blocks: with factor 2 the output pixel 3,2 reads picture[1 * 3 + 1], which is 5.
                const uint32_t want = x < 3 * factor ? picture[size_t(y / factor * 3 + x / factor)] : 0xDEAD;
                ASSERT_EQ(out[size_t(y * pitch + x)], want) << "factor " << factor << " at " << x << "," << y;
            }
    }
    // The three refused calls share this buffer, so the comparison after them shows that each
    // failed before writing a pixel. Scaled by 2 the row needs 6 pixels, which a target pitch of 5
    // cannot hold.
    std::vector<uint32_t> out(64, 0xDEAD);
    EXPECT_FALSE(PlScaleWhole(picture.data(), 3, 2, 2, 2, out.data(), 8))
        << "a source pitch short of its row";
    EXPECT_FALSE(PlScaleWhole(picture.data(), 3, 2, 3, 2, out.data(), 5))
        << "a target pitch short of its row";
    EXPECT_FALSE(PlScaleWhole(picture.data(), 3, 2, 3, 0, out.data(), 8)) << "no factor";
    EXPECT_EQ(out, std::vector<uint32_t>(64, 0xDEAD));
}

// What is cleared around the picture and the picture together cover every pixel of the output
// exactly once, whether the picture lies inside it, on its edge or partly outside.
TEST(DisplayScale, TheUncoveredPartsAndThePictureTileTheOutput) {
    const PlRect kPictures[] = {{320, 60, 1600, 1020}, {0, 0, 640, 480}, {-10, -10, 30, 2000}, {0, 0, 0, 0}};
    for (const PlRect& picture : kPictures) {
        std::vector<int> covered(size_t(64) * 48, 0);
        // Counts each pixel of the 64 x 48 output that a rectangle covers; the clamping keeps the
        // index valid for rectangles that reach past the output.
        auto cover = [&](const PlRect& r) {
            for (int y = std::max(r.top, 0); y < std::min(r.bottom, 48); ++y)
                for (int x = std::max(r.left, 0); x < std::min(r.right, 64); ++x) ++covered[size_t(y) * 64 + size_t(x)];
        };
        // Brings the pictures down to the small output. The first becomes 10,2 to 53,46, and the
        // third 0,0 to 1,90, which runs past the bottom at 48. The last stays empty, so the
        // uncovered parts alone must fill the output.
        const PlRect scaled{picture.left / 30, picture.top / 22, picture.right / 30, picture.bottom / 22};
        cover(scaled);
        for (const PlRect& r : PlUncoveredAround(scaled, 64, 48)) cover(r);
        // A count of 0 would be a gap and 2 an overlap.
        for (size_t i = 0; i < covered.size(); ++i)
            ASSERT_EQ(covered[i], 1) << "pixel " << i % 64 << "," << i / 64 << " of " << scaled.left << ","
                                     << scaled.top << " " << scaled.right << "," << scaled.bottom;
    }
}

} // namespace

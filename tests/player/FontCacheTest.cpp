// The object font cache of a loaded application's font bank: counted lookups, the choice of
// the entry a ninth font replaces, the two tables, release from both, and fonts that cannot be
// made, which are never cached.
#include "player/objects/FontCache.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsText.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// An application whose bank holds fonts 1 to 10, each a size of its own, each shown by a text
// object (a frame loads the fonts its objects use).
class FontCacheTest : public ::testing::Test {
protected:
    FontCacheTest() : app_(Spec()) {}
    static AppSpec Spec() {
        AppSpec spec;
        std::vector<std::optional<Bytes>> fonts = {std::nullopt};
        for (int i = 1; i <= 10; ++i) fonts.push_back(FontItem("Arial", -(8 + i)));
        AddBankChunks(spec, kBankFonts, fonts);
        FrameSpec frame;
        for (uint16_t i = 1; i <= 10; ++i) {
            TextSpec text{.paragraphs = {{.font = i, .text = "x"}}};
            spec.definitions.push_back({.number = i, .kind = kTextKind, .properties = TextBody(text)});
            frame.items.push_back({i, i, 0, 20 * i, 0, 0});
        }
        spec.frames = {frame};
        return spec;
    }
    static const ObjectFontCacheEntry* Table(bool nonAntialiased) {
        return g_player.objectFonts[nonAntialiased];
    }
    static std::vector<int32_t> Numbers(bool nonAntialiased) {
        std::vector<int32_t> numbers;
        for (int i = 0; i < kObjectFontCacheSize; ++i) numbers.push_back(Table(nonAntialiased)[i].number);
        return numbers;
    }
    RenderedApp app_;
};

TEST_F(FontCacheTest, ANinthFontReplacesTheEntryUsedOnceElseTheLeastUsed) {
    ASSERT_NE(app_.state(), nullptr);
    FreeObjectFonts();
    for (int32_t n = 1; n <= 8; ++n) GetObjectFont(n, false);
    // Every entry used more than once but font 3 (twice) and font 6 (three times, least after it).
    for (int32_t n = 1; n <= 8; ++n)
        for (int k = 0; k < (n == 3 ? 1 : n == 6 ? 2 : 3); ++k)
            EXPECT_EQ(GetObjectFont(n, false), Table(false)[n - 1].handle);
    GetObjectFont(9, false);
    EXPECT_EQ(Numbers(false), (std::vector<int32_t>{1, 2, 9, 4, 5, 6, 7, 8})) << "the least used";
    GetObjectFont(10, false);
    EXPECT_EQ(Numbers(false), (std::vector<int32_t>{1, 2, 10, 4, 5, 6, 7, 8}))
        << "the one used once, at once";

    // The same number drawn without smoothing is a font of its own, in the other table.
    ZsTextFont* smooth = GetObjectFont(4, false);
    ZsTextFont* plain = GetObjectFont(4, true);
    EXPECT_NE(smooth, plain);
    EXPECT_EQ(ZsTextFontGetFace(plain)->quality, 3);
    EXPECT_EQ(Numbers(true)[0], 4);

    // Released: gone from both tables, so a bank number given to another face is made anew.
    ReleaseObjectFont(4);
    EXPECT_EQ(Numbers(false)[3], 0);
    EXPECT_EQ(Numbers(true)[0], 0);
    FreeObjectFonts();
    EXPECT_EQ(Numbers(false), std::vector<int32_t>(8, 0));
}

TEST_F(FontCacheTest, FontsThatCannotBeMadeAreTheSystemFontNeverCached) {
    ASSERT_NE(app_.state(), nullptr);
    FreeObjectFonts();
    EXPECT_EQ(GetObjectFont(0, false), ZsTextSystemFont());
    EXPECT_EQ(GetObjectFont(77, false), ZsTextSystemFont()) << "no such bank font";
    EXPECT_EQ(GetObjectFont(77, true), ZsTextSystemFont());
    EXPECT_EQ(Numbers(false), std::vector<int32_t>(8, 0));
    EXPECT_EQ(Numbers(true), std::vector<int32_t>(8, 0));
    // Filling the table and evicting never deletes the shared system font.
    for (int32_t n = 1; n <= 10; ++n) GetObjectFont(n, false);
    FreeObjectFonts();
    ZsTextMetrics metrics;
    EXPECT_EQ(ZsTextFontGetMetrics(ZsTextSystemFont(), &metrics), 1);
}

} // namespace

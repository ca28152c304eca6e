// The object font cache of a loaded application's font bank: counted lookups, the choice of
// the entry a ninth font replaces, the two tables, release from both, and fonts that cannot be
// made, which are never cached.
#include "player/objects/FontCache.h"
#include "player/objects/TextObject.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/EventCodes.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsText.h"

#include <gtest/gtest.h>

#include <cstring>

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

// An object's own font, given back when the object takes another or is destroyed, leaves the
// cache with its number: the bank gives that number to the next new font, which is drawn with
// its own face. Text A (10, 10), text B (10, 120) and a text counter C (10, 230) start in the
// bank's font 1; each case gives a font back by loop 2 and B a new one in loop 3.
TEST(FontCacheAfterRelease, ANewFontUnderAReusedNumberIsDrawnWithItsOwnFace) {
    constexpr int16_t kFontSize = 51; // common action: size in points, whether to resize
    constexpr uint16_t kA = 1, kB = 2, kC = 3;
    auto atLoop = [](int n) {
        return Group().condition(std::move(CompareGlobal(0, kEqual, std::to_string(n)).everyLoop()));
    };
    auto size = [](uint16_t object, int16_t kind, const char* points) {
        return ObjectDoes(kind, object, kFontSize).param(Expr(points)).param(Expr("0"));
    };
    struct Case {
        const char* what;
        uint16_t first;   // the object whose first own font goes back
        Element release; // in loop 2
    };
    const Case kCases[] = {
        {"a text's font changed again", kA, size(kA, kTextKind, "20")},
        {"a counter's font changed again", kC, size(kC, kCounterKind, "20")},
        {"a counter destroyed", kC, ObjectDoes(kCounterKind, kC, CommonActions::kDestroy)},
    };
    // The height of one line of the text in a face of that many pixels.
    auto lineHeight = [](int32_t pixels) {
        ZsLogFont face;
        face.height = -pixels;
        std::strcpy(face.faceName, "Arial");
        ZsTextFont* font = ZsTextFontCreate(&face);
        ZsRect r{0, 0, 300, 100};
        const uint32_t flags = kZsTextMeasure | kZsTextNoPrefix | kZsTextExpandTabs | kZsTextWordBreak;
        ZsSurfaceDrawText(nullptr, "Hg", 2, &r, flags, 0, font, 0, 0);
        ZsTextFontDelete(font);
        return r.bottom - r.top;
    };
    ASSERT_NE(lineHeight(8 * 96 / 72), lineHeight(40 * 96 / 72));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        AppSpec spec;
        AddBankChunks(spec, kBankFonts, {std::nullopt, FontItem("Arial", -12)});
        FrameSpec frame;
        for (uint16_t i : {kA, kB}) {
            TextSpec text{.width = 300, .height = 100, .paragraphs = {{.font = 1, .text = "Hg"}}};
            spec.definitions.push_back({.number = i, .kind = kTextKind, .properties = TextBody(text)});
            frame.items.push_back({i, i, 10, 10 + 110 * (i - 1), 0, 0});
        }
        spec.definitions.push_back(
            {.number = kC, .kind = kCounterKind, .properties = CounterBody({.display = 5, .width = 300, .height = 100, .font = 1})});
        frame.items.push_back({kC, kC, 10, 230, 0, 0});
        const int16_t firstKind = c.first == kC ? kCounterKind : kTextKind;
        EventProgramWriter w;
        w.group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(0, "1")));
        w.group(atLoop(1).action(size(c.first, firstKind, "40")));
        w.group(atLoop(2).action(c.release));
        w.group(atLoop(3).action(size(kB, kTextKind, "8")));
        frame.events.raw(w.bytes());
        spec.frames = {frame};
        spec.globalValues = {0};
        PlayedApp played(spec);
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(5));
        ObjectHeader* b = nullptr;
        for (int32_t n = 0; n < played.state()->maxObjects; ++n)
            if (ObjectHeader* o = ObjectByNumber(played.state(), n); o && o->creationId && o->definitionNumber == kB)
                b = o;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(TextObjectOf(b)->ownFont, 2) << "the bank gave B the number the first own font had";
        EXPECT_EQ(b->height, lineHeight(8 * 96 / 72)) << "8 points, not the 40 the number had";
        played.finish();
    }
}

} // namespace

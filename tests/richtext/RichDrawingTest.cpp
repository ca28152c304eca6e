// Drawing on a device that records its calls (fixed metrics): what a transparent document
// paints, marks shown only with the show-hidden flag, outline draws by width, and the run pieces
// of a word drawn where the previous piece ended.
#include "player/richtext/RichDrawing.h"
#include "tests/richtext/RichTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder : FixedMetricsDevice {
    struct Text {
        int32_t x, y;
        std::string text;
    };
    std::vector<RichRect> fills;
    std::vector<Text> texts;
    void FillRect(const RichRect& r, uint32_t) override { fills.push_back(r); }
    void TextOut(int32_t x, int32_t y, const char* text, int count, uint32_t) override {
        texts.push_back({x, y, std::string(text, size_t(count))});
    }
};

constexpr uint32_t kAll = kDrawContent | kDrawClip | kDrawBackground;

TEST(RichDrawing, TransparentDocumentsPaintNoBackgroundUnlessAsked) {
    const struct {
        uint32_t documentFlags, drawFlags;
        bool painted;
    } kCases[] = {{0, kAll, true}, {kDocTransparent, kAll, false}, {kDocTransparent, kAll | kDrawGaps, true}};
    for (const auto& c : kCases) {
        DocumentPtr d = LoadRtfText("{\\rtf1 one\\par two\\par}", nullptr, 200);
        SetDocumentParam(d.get(), 10, int32_t(c.documentFlags), 0);
        Recorder r;
        DrawDocument(d.get(), &r, nullptr, c.drawFlags);
        EXPECT_EQ(!r.fills.empty(), c.painted) << c.documentFlags << " " << c.drawFlags;
        EXPECT_EQ(r.texts.size(), 2u) << "one piece per word, marks not drawn";
    }
}

TEST(RichDrawing, MarksAndTabsOnlyWithShowHidden) {
    DocumentPtr d = LoadRtfText("{\\rtf1 a\\tab b\\par}", nullptr, 200);
    Recorder plain;
    DrawDocument(d.get(), &plain, nullptr, kAll);
    SetDocumentParam(d.get(), 10, kDocShowHidden, 0);
    Recorder shown;
    DrawDocument(d.get(), &shown, nullptr, kAll);
    std::string all;
    for (const auto& t : plain.texts) all += t.text;
    EXPECT_EQ(all, "ab");
    all.clear();
    for (const auto& t : shown.texts) all += t.text;
    EXPECT_EQ(all, "a\tb\xB6");
}

TEST(RichDrawing, OutlineDrawsByWidthWithinTheCap) {
    // Offsets with |dx| + |dy| <= n + 1 around the text, then the text once in the outline colour.
    const struct {
        uint16_t width;
        size_t draws;
    } kCases[] = {{0, 9}, {1, 9}, {2, 21}, {300, 609}}; // 300 drawn as 16;
    for (const auto& c : kCases) {
        DocumentPtr d = LoadRtfText("{\\rtf1 x\\par}", nullptr, 200);
        TextRun& run = d->groups[0].paragraphs[0].runs[0];
        run.format.flags |= kRunOutline;
        run.format.outlineWidth = c.width;
        Recorder r;
        DrawDocument(d.get(), &r, nullptr, kAll);
        EXPECT_EQ(r.texts.size(), c.draws) << "width " << c.width;
    }
}

TEST(RichDrawing, RunPiecesOfAWordFollowEachOther) {
    DocumentPtr d = LoadRtfText("{\\rtf1 ab{\\b cd}ef\\par}", nullptr, 200);
    Recorder r;
    DrawDocument(d.get(), &r, nullptr, kAll);
    ASSERT_EQ(r.texts.size(), 3u);
    EXPECT_EQ(r.texts[0].text, "ab");
    EXPECT_EQ(r.texts[1].text, "cd");
    EXPECT_EQ(r.texts[2].text, "ef");
    // Letters are 8 pixels wide, bold ones 9.
    EXPECT_EQ(r.texts[1].x - r.texts[0].x, 16);
    EXPECT_EQ(r.texts[2].x - r.texts[1].x, 18);
    EXPECT_EQ(r.texts[0].y, r.texts[2].y) << "one baseline";
}

} // namespace

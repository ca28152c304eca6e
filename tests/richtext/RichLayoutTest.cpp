// The document model, layout and positions on the fixed-metrics device: at the default size a
// character is 16 pixels high (a line 20 pixels, 300 twips), letters are 8 pixels wide (120
// twips) and a space 4 (60 twips).
#include "player/richtext/RichPositions.h"
#include "tests/richtext/RichTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Checks the document model from its parameters and tables up through fonts, word splitting, line
// breaking and hit testing. Tests load a short text, which also lays it out, and compare the plain
// fields of paragraphs, words and lines with numbers worked out by hand from the fixed character
// widths. Word widths and line offsets are in twips and paragraph rectangles in pixels, at 15
// twips to a pixel when the zoom is 100. After a zoom change the paragraphs have to be placed
// again with LayoutGroups before their rectangles are read. This first test walks through the
// numbered parameters in order, and its later lines rely on the values set before them.
TEST(RichDocument, ViewParameters) {
    DocumentPtr d(CreateDocument());
    EXPECT_EQ(d->view, (RichRect{0, 0, 640, 480}));
    EXPECT_EQ(d->zoom, 100);
    EXPECT_EQ(SetDocumentParam(d.get(), 0, 10, 10), 1);
    // The move keeps the size: 640 and 480 become 650 and 490.
    EXPECT_EQ(d->view, (RichRect{10, 10, 650, 490}));
    // An answer of 0 means nothing changed: here the place is the same, and below the size is
    // still 640 by 480.
    EXPECT_EQ(SetDocumentParam(d.get(), 0, 10, 10), 0);
    EXPECT_EQ(SetDocumentParam(d.get(), 1, 640, 480), 0);
    EXPECT_EQ(SetDocumentParam(d.get(), 4, 40, 10), 1);
    // 100 differs from the other values here: it is the zoom the document already has, so setting
    // it changes nothing and answers 0 as well.
    for (int refused : {0, 1001, 100, -5}) EXPECT_EQ(SetDocumentParam(d.get(), 5, refused, 0), 0) << refused;
    EXPECT_EQ(SetDocumentParam(d.get(), 5, 200, 0), 1);
    // The zoom change rescales the scroll offset: 40 and 10 at 100 become 80 and 20 at 200.
    EXPECT_EQ(d->scrollX, 80);
    EXPECT_EQ(d->scrollY, 20);
    EXPECT_EQ(SetDocumentParam(d.get(), 10, 0x0D, 0), 1);
    EXPECT_EQ(SetDocumentParam(d.get(), 10, 0x0D, 0), 1) << "setting the flags always answers 1";
    // Parameter 9 reads back the flags parameter 10 stored, so its answer is a value and not a
    // changed-or-not result.
    EXPECT_EQ(SetDocumentParam(d.get(), 9, 0, 0), 0x0D);
    EXPECT_EQ(SetDocumentParam(d.get(), 6, 0x123, 0), 1);
    EXPECT_EQ(SetDocumentParam(d.get(), 6, 0x123, 0), 0);
    EXPECT_EQ(SetDocumentParam(d.get(), 42, 0, 0), 1);
}

TEST(RichDocument, TextRunsAndTables) {
    DocumentPtr d(CreateDocument());
    ParagraphFormat pf;
    RichParagraph* p = NewParagraph(d.get(), pf);
    CharFormat f;
    AddText(d.get(), p, &f, "ab", 2);
    AddText(d.get(), p, &f, "cd", 2);
    // Text of an equal format extends the last run instead of opening another.
    ASSERT_EQ(p->runs.size(), 1u);
    EXPECT_EQ(p->runs[0].length, 4);
    CharFormat big = f;
    big.size = 40;
    AddText(d.get(), p, &big, "ef", 2);
    EXPECT_EQ(p->runs.size(), 2u);
    CharFormat caps = f;
    caps.flags = kRunCaps;
    AddText(d.get(), p, &caps, "x\xe9\xff", 3);
    // Capitals are stored in the text itself, and the conversion covers 8-bit letters: in
    // Windows-1252 0xE9 becomes 0xC9 and 0xFF becomes 0x9F.
    EXPECT_EQ(p->text, "abcdefX\xc9\x9f");
    // The three runs are "abcd", "ef" and the capitals, 9 characters in all: 640 + 308 + 84 + 9 =
    // 1041.
    EXPECT_EQ(DocumentMemoryUsed(d.get()), 640 + 24 + 284 + 28 * 3 + 9);

    DocumentPtr fresh(CreateDocument());
    EXPECT_EQ(DocumentMemoryUsed(fresh.get()), 640);
    NewParagraph(fresh.get(), pf);
    EXPECT_EQ(DocumentMemoryUsed(fresh.get()), 640 + 24 + 284);

    EXPECT_EQ(AddColour(d.get(), 1, 0x02FF0000), 0);
    EXPECT_EQ(AddColour(d.get(), 2, 0x020000FF), 1);
    // The colour is already at index 0, so that entry is reused and only its RTF number moves from
    // 1 to 5.
    EXPECT_EQ(AddColour(d.get(), 5, 0x02FF0000), 0);
    EXPECT_EQ(d->tables.colours[0].rtfIndex, 5);
    // A number that is not in the table also gives 0, so a caller cannot tell a miss from the
    // first entry.
    EXPECT_EQ(FindColourByRtfIndex(d.get(), 0), 0);
    EXPECT_EQ(FindColourByRtfIndex(d.get(), 2), 1);
    EXPECT_EQ(FindColourByRtfIndex(d.get(), 9), 0);
    // With two colours, index 2 is one past the end; ColourAt reports that as -1 and does not fall
    // back to an entry.
    EXPECT_EQ(ColourAt(d.get(), 2), -1);
    EXPECT_EQ(ColourAt(d.get(), -1), -1);

    EXPECT_EQ(std::string(FontNameAt(d.get(), 3).faceName), "Arial") << "an empty table still has a face";
    AddFontName(d.get(), 4, 0x10, "Serif");
    AddFontName(d.get(), 7, 0x20, "Sans");
    EXPECT_EQ(FindFontByNumber(d.get(), 7), 1);
    EXPECT_EQ(FindFontByNumber(d.get(), 8), 0);
    EXPECT_EQ(FindFontByName(d.get(), "sans"), 1);
    // Names compare without regard to case, so this finds "Serif" and renumbers it to 9 in place
    // of adding a third font.
    EXPECT_EQ(AddFontByName(d.get(), 9, 0, "SERIF"), 0);
    EXPECT_EQ(d->tables.fontNames[0].rtfNumber, 9);
    // An index past the end gives the last face, while a number that is not found gives the first.
    EXPECT_EQ(std::string(FontNameAt(d.get(), 99).faceName), "Sans");
}

TEST(RichDocument, FontsOfRuns) {
    DocumentPtr d(CreateDocument());
    struct Case {
        uint32_t flags;
        uint16_t size;
        int zoom;
        int height, weight;
    };
    // Sizes are half-points and heights negative pixels. 24 gives 16, size 0 counts as 24, and
    // size 1 still gets one pixel. The zoom multiplies the whole-pixel height, so 16 becomes 32 at
    // 200.
    const Case kCases[] = {{0, 24, 100, -16, 400}, {0, 0, 100, -16, 400}, {kRunBold, 24, 200, -32, 700},
                           {0, 1, 100, -1, 400},   {0, 2000, 100, -1388, 400}};
    for (const Case& c : kCases) {
        d->zoom = c.zoom;
        CharFormat f;
        f.flags = c.flags | kRunItalic | kRunUnderline | kRunStrike;
        f.size = c.size;
        const RichLogFont lf = MakeLogFont(d.get(), f);
        EXPECT_EQ(lf.height, c.height) << c.size;
        EXPECT_EQ(lf.weight, c.weight);
        // The style fields hold 2, 4 and 8 when on, not 1, so code that reads them has to test for
        // nonzero.
        EXPECT_EQ(lf.italic, 2);
        EXPECT_EQ(lf.underline, 4);
        EXPECT_EQ(lf.strikeOut, 8);
        EXPECT_EQ(lf.charSet, 1);
        EXPECT_EQ(lf.quality, 2);
    }
    // Equal faces share one font; a zoom change lets every font go.
    FixedMetricsDevice device;
    DocumentPtr doc(CreateDocument());
    LoadRtf(doc.get(), &device, "{\\rtf1 a\\par b{\\b c}d\\fs0 e\\par}", 29);
    // The two fonts are the plain face and the bold one; "e" shares the plain one because its size
    // of 0 became 24.
    EXPECT_EQ(doc->tables.fontCache.size(), 2u);
    EXPECT_EQ(device.fontsMade, 2);
    EXPECT_EQ(FormatOf(doc.get(), "e")->size, 24) << "a size of 0 is made and kept as 24";
    EXPECT_EQ(CachedCharWidth(doc.get(), 0, 10), 2) << "below the first character: the default width";
    EXPECT_EQ(CachedCharWidth(doc.get(), 0, 'a'), 8);
    EXPECT_EQ(SetDocumentParam(doc.get(), 5, 150, 0), 1);
    EXPECT_TRUE(doc->tables.fontCache.empty());
    // The runs lose their indexes together with the cache; an index kept from before would point
    // into an emptied vector.
    for (const RichParagraph& p : doc->groups[0].paragraphs)
        for (const TextRun& r : p.runs) EXPECT_EQ(r.fontIndex, -1);
}

// A size at every character makes no more fonts than a document may have: the sizes after them
// are laid out in the cached font of the nearest size.
TEST(RichDocument, FontsOfADocumentAreBounded) {
    std::string rtf = "{\\rtf1 ";
    // Two hundred sizes, each different from the one before, so the paragraph gets one run per
    // size in rising order.
    for (int size = 2; size <= 400; size += 2) rtf += "\\fs" + std::to_string(size) + " x";
    FixedMetricsDevice device;
    DocumentPtr doc = LoadRtfText(rtf + "}", nullptr, 640, &device);
    ASSERT_EQ(doc->tables.fontCache.size(), size_t(kRichMaxFonts));
    EXPECT_EQ(device.fontsMade, kRichMaxFonts);
    const RichParagraph& p = Para(doc.get(), 0);
    const TextRun& last = p.runs.back(); // 400 half-points: 277 pixels, no font of its own
    ASSERT_GE(last.fontIndex, 0);
    // Since the sizes rise, the run at kRichMaxFonts - 1 is the last with a font of its own, and
    // its size is the cached one nearest to 400.
    EXPECT_EQ(doc->tables.fontCache[size_t(last.fontIndex)].face.height,
              MakeLogFont(doc.get(), p.runs[kRichMaxFonts - 1].format).height)
        << "the largest size cached";
}

TEST(RichLayout, SplitsWords) {
    // Spaces go with the word before them, so they make a word of their own only at the start or
    // after a tab. A tab and a line end are each a single word. Joined again, the words give back
    // the whole text.
    const std::pair<std::string, Texts> kCases[] = {
        {"ab cd", {"ab ", "cd"}},
        {"  ab", {"  ", "ab"}},
        {"a\tb", {"a", "\t", "b"}},
        {"a \t b", {"a ", "\t", " ", "b"}},
        {"x\ny", {"x", "\n", "y"}},
        {"ab  cd\n", {"ab  ", "cd", "\n"}},
        {"", {}},
    };
    for (const auto& [text, words] : kCases) {
        // SplitWords works from the text alone, so a bare paragraph without a document or runs is
        // enough.
        RichParagraph p;
        p.text = text;
        SplitWords(p);
        Texts got;
        for (const TextWord& w : p.words) got.push_back(text.substr(w.start, w.length));
        EXPECT_EQ(got, words) << text;
    }
}

// A body and the lines it must break into; x is counted from the left indent, not from the edge of
// the view.
struct LineCase {
    const char* what;
    std::string body;
    int viewWidth;
    std::vector<std::vector<int>> lines; // per line: x (twips), first word, word count
};

// A view of 100 pixels is 1500 twips. In the first case "aaaa " and "bbbb " take 540 each, and
// "cccc" with 480 would make 1560, so it wraps. With the hanging indent the first line has 1500 -
// 720 + 360 = 1140 twips and holds two words (1080), but later lines have 780, too few for 540 +
// 480.
const LineCase kLineCases[] = {
    {"words fill a line and wrap", "aaaa bbbb cccc", 100, {{0, 0, 2}, {0, 2, 1}}},
    {"a word wider than the view has a line of its own", "aaaaaa bb", 20, {{0, 0, 1}, {0, 1, 1}}},
    {"right alignment", "\\qr ab", 100, {{1500 - 240, 0, 1}}},
    {"right alignment never negative", "\\qr aaaaaaaaaaaaaa", 100, {{0, 0, 1}}},
    {"centred", "\\qc ab", 100, {{(1500 - 240) / 2, 0, 1}}},
    {"centred between the indents", "\\qc\\li300\\ri300 ab", 100, {{(1500 - 300 - 300 - 240) / 2, 0, 1}}},
    {"right alignment inside the indents", "\\qr\\li300 ab", 100, {{1500 - 300 - 240, 0, 1}}},
    {"a hanging indent only moves the first line", "\\li720\\fi-360 aaaa bbbb cccc dddd", 100,
     {{-360, 0, 2}, {0, 2, 1}, {0, 3, 1}}},
    {"a line break ends its line", "ab\\line cd", 640, {{0, 0, 2}, {0, 2, 1}}},
    {"a mark at the end does not make a line", "ab\\par", 640, {{0, 0, 2}}},
    {"hidden text takes no room", "aaaa \\v bbbbbbbbbbbb\\v0  cccc", 100, {{0, 0, 3}}},
};

TEST(RichLayout, BreaksLines) {
    for (const LineCase& c : kLineCases) {
        DocumentPtr d = LoadRtfText("{\\rtf1 " + c.body + "}", nullptr, c.viewWidth);
        const RichParagraph& p = Para(d.get(), 0);
        // The loop below indexes p.lines by the expected count, so a mismatch has to end the test
        // here.
        ASSERT_EQ(p.lines.size(), c.lines.size()) << c.what;
        // A line starts where the one above it ends, so the expected y is the sum of the heights
        // so far.
        int32_t y = 0;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(p.lines[i].x, c.lines[i][0]) << c.what << " line " << i;
            EXPECT_EQ(p.lines[i].firstWord, c.lines[i][1]) << c.what << " line " << i;
            EXPECT_EQ(p.lines[i].wordCount, c.lines[i][2]) << c.what << " line " << i;
            EXPECT_EQ(p.lines[i].y, y) << c.what;
            y += p.lines[i].height;
        }
        EXPECT_EQ(BrokenInvariant(d.get()), "") << c.what;
    }
}

TEST(RichLayout, WidthsOfWordsAndTabs) {
    DocumentPtr d = LoadRtfText("{\\rtf1 \\tab ab\\tab x {\\b b} \\v hh\\v0\\par}");
    const RichParagraph& p = Para(d.get(), 0);
    // Words: tab, "ab", tab, "x ", "b ", "hh", mark.
    ASSERT_GE(p.words.size(), 6u);
    EXPECT_EQ(CharWidth(d.get(), p, 0), 48) << "a tab at x = 0 reaches the first stop";
    EXPECT_EQ(p.words[0].width, 48 * 15);
    EXPECT_EQ(p.words[1].width, 2 * 120);
    // The tab starts at 720 + 240 = 960 twips and the next stop is 1440, which leaves 480; with
    // the rounding 487 / 15 gives 32 pixels.
    EXPECT_EQ(CharWidth(d.get(), p, 3), (720 * 2 - (720 + 240) + 7) / 15) << "a tab after text reaches the next stop";
    // This word spans two runs: a bold letter of 8 + 1 pixels and a plain space of 4, so its width
    // is summed character by character and not taken from one font.
    EXPECT_EQ(p.words[4].width, (8 + 1 + 4) * 15) << "bold letters are wider";
    EXPECT_EQ(p.words[5].width, 0) << "hidden";
    EXPECT_EQ(p.words[0].ascent, 16 * 15);
    EXPECT_EQ(p.lines[0].height, 20 * 15);

    // Shown hidden text takes its room.
    DocumentPtr shown(CreateDocument());
    // The flag is set before the load because LoadRtf measures the words as part of its work.
    SetDocumentParam(shown.get(), 10, kDocShowHidden, 0);
    FixedMetricsDevice device;
    const std::string rtf = "{\\rtf1 \\v hh}";
    LoadRtf(shown.get(), &device, rtf.data(), static_cast<int64_t>(rtf.size()));
    EXPECT_EQ(Para(shown.get(), 0).words[0].width, 2 * 120);
    // A tab whose stop is less than 8 twips away is one pixel wide.
    RichParagraph tab;
    // The distance of 3 twips rounds to (3 + 7) / 15 = 0 pixels, so the one pixel expected below
    // is a minimum. From 8 twips on the rounding gives one pixel by itself.
    tab.format.tabs.stops[0].position = 3;
    tab.text = "\t";
    // A paragraph built by hand needs a run that covers its text, since a character's format is
    // found through its run.
    tab.runs.push_back(TextRun{});
    tab.runs[0].length = 1;
    SplitWords(tab);
    EXPECT_EQ(CharWidth(shown.get(), tab, 0), 1);
    EXPECT_EQ(NextTabStop(tab, 10), 10) << "past every stop";
}

TEST(RichLayout, PlacesParagraphsAndZooms) {
    // The first paragraph is 35 pixels high: 150 twips before it (10), one line (20) and 75 twips
    // after it (5). The second starts at 35 and adds one line.
    DocumentPtr d = LoadRtfText("{\\rtf1 \\li300\\sb150\\sa75 ab\\par\\pard cd\\par}");
    const RichParagraph& a = Para(d.get(), 0);
    const RichParagraph& b = Para(d.get(), 1);
    // The width holds the left indent: "ab" and the mark (2 pixels) are 270 twips, the indent 300.
    EXPECT_EQ(a.rect, (RichRect{20, 0, 20 + (270 + 300 + 7) / 15, 35}));
    EXPECT_EQ(b.rect.top, 35);
    EXPECT_EQ(b.rect.bottom, 55);
    EXPECT_EQ(d->laidOutHeight, 55);
    const int32_t wordWidth = a.words[0].width;
    SetDocumentParam(d.get(), 5, 200, 0);
    LayoutGroups(d.get());
    // The pixel rectangle doubles as a whole: the width of 577 / 15 = 38 becomes 76 and the height
    // of 35 becomes 70.
    EXPECT_EQ(Para(d.get(), 0).rect, (RichRect{40, 0, 40 + 76, 70}));
    EXPECT_EQ(Para(d.get(), 0).words[0].width, wordWidth) << "words keep their twips";
}

TEST(RichLayout, PlainText) {
    struct Case {
        const char* what;
        std::string text;
        int result;
        Texts paragraphs;
    };
    // The line end is kept as a "\n" at the end of its paragraph, except that an empty line gives
    // an empty text. When a control byte stops the load, the finished paragraphs stay, but the
    // open line's "cd" is lost and its paragraph is left empty.
    const Case kCases[] = {
        {"CR LF", "ab\r\ncd", 1, {"ab\n", "cd"}},
        {"LF", "ab\ncd\n", 1, {"ab\n", "cd\n"}},
        {"FF", "ab\fcd", 1, {"ab\n", "cd"}},
        {"CR alone", "ab\rcd", 1, {"ab\n", "cd"}},
        {"an empty line is an empty paragraph", "ab\r\n\r\ncd", 1, {"ab\n", "", "cd"}},
        {"tabs and 8-bit bytes are text", "a\tb\xe9\xff", 1, {"a\tb\xe9\xff"}},
        {"a control byte stops the load", "ab\ncd\x07" "ef\ngh", 0, {"ab\n", ""}},
        {"a long line keeps its first 32766 bytes", std::string(40000, 'x'), 1, {std::string(32766, 'x')}},
    };
    for (const Case& c : kCases) {
        int result = -1;
        DocumentPtr d = LoadPlain(c.text, &result);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(ParagraphTexts(d.get()), c.paragraphs) << c.what;
        EXPECT_EQ(BrokenInvariant(d.get()), "") << c.what;
    }
}

TEST(RichLayout, TemporaryDocumentsGiveTheTablesBack) {
    FixedMetricsDevice device;
    DocumentPtr main = LoadRtfText("{\\rtf1{\\fonttbl{\\f0 Main;}}{\\colortbl;\\red1\\green2\\blue3;}a}");
    ASSERT_EQ(main->tables.fontCache.size(), 1u);
    // A failed plain load has laid out text in a new size first: the grown cache comes back.
    const std::string bad = "big words\n\x07";
    EXPECT_EQ(LoadPlainIntoTemp(main.get(), &device, bad.data(), static_cast<int64_t>(bad.size())), nullptr);
    EXPECT_EQ(main->tables.fontNames.size(), 1u);
    EXPECT_EQ(main->tables.colours.size(), 2u);
    EXPECT_EQ(main->tables.fontCache.size(), 1u);
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Other;}}\\fs40 x}";
    // The result is a plain pointer that the caller must end with DestroyTempDocument; it does not
    // go into a DocumentPtr.
    RichDocument* t = LoadRtfIntoTemp(main.get(), &device, rtf.data(), static_cast<int64_t>(rtf.size()));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ParagraphTexts(t), Texts{"x"});
    // What the temporary document read was added to the tables of the main one: "Other" is its
    // second face and size 40 its second font. Both counts are checked while the temporary
    // document still exists, and the fonts again after it is gone.
    EXPECT_EQ(main->tables.fontNames.size(), 2u);
    EXPECT_EQ(main->tables.fontCache.size(), 2u);
    DestroyTempDocument(t);
    EXPECT_EQ(main->tables.fontCache.size(), 2u);
}

// Hit testing: the rectangle of every word and every line, found again from a point inside it.
TEST(RichPositions, RoundTripsEveryWordAndLine) {
    for (int zoom : {100, 150}) {
        DocumentPtr d = LoadRtfText("{\\rtf1 \\li300 one two three four five six\\par\\pard\\qc seven eight\\tab "
                                    "nine\\par\\qr\\fs48 ten eleven twelve\\par}",
                                    nullptr, 120);
        SetDocumentParam(d.get(), 5, zoom, 0);
        LayoutGroups(d.get());
        int words = 0;
        // The loop has no count of its own; WordPosition answers null past the last word and ends
        // it.
        for (int n = 0;; ++n) {
            TextPosition pos;
            if (!WordPosition(d.get(), &pos, n)) break;
            ++words;
            RichRect r;
            ASSERT_NE(RectFromPosition(d.get(), &r, pos, kItemWord), nullptr) << n;
            TextPosition hit;
            ASSERT_NE(PositionFromPoint(d.get(), &hit, (r.left + r.right) / 2, (r.top + r.bottom) / 2, kItemWord),
                      nullptr)
                << "word " << n << " zoom " << zoom;
            EXPECT_EQ(hit, pos) << "word " << n << " zoom " << zoom;
            // Positions are found by an index from 0, but WordNumber counts from 1.
            EXPECT_EQ(WordNumber(d.get(), hit), n + 1);
        }
        // The paragraphs have 7, 5 and 4 words, as the tab and each paragraph mark count as words.
        // The zoom must not change this.
        EXPECT_EQ(words, 16);
        int lines = 0;
        for (int n = 0;; ++n) {
            TextPosition pos;
            if (!LinePosition(d.get(), &pos, n)) break;
            ++lines;
            RichRect r;
            ASSERT_NE(RectFromPosition(d.get(), &r, pos, kItemLine), nullptr);
            TextPosition hit;
            ASSERT_NE(PositionFromPoint(d.get(), &hit, r.left, r.top, kItemLine), nullptr) << n;
            EXPECT_EQ(hit.paragraph, pos.paragraph);
            EXPECT_EQ(hit.line, pos.line);
            EXPECT_EQ(LineNumber(d.get(), hit), n + 1);
            // Left of the line: its first word; right of it: its last.
            const TextLine& l = d->groups[0].paragraphs[pos.paragraph].lines[pos.line];
            ASSERT_NE(PositionFromPoint(d.get(), &hit, r.left - 1, r.top, kItemWord), nullptr);
            EXPECT_EQ(hit.word, l.firstWord);
            // r.right is the first pixel after the line. If that is also the group's right edge,
            // the point lies outside the group, so the check is made only when there is room.
            if (r.right < d->groups[0].rect.right) {
                ASSERT_NE(PositionFromPoint(d.get(), &hit, r.right, r.top, kItemWord), nullptr);
                EXPECT_EQ(hit.word, l.firstWord + l.wordCount - 1);
            }
        }
        // Three paragraphs with more than three lines prove that at least one wrapped, so the line
        // checks also ran on wrapped lines.
        EXPECT_GT(lines, 3);
    }
}

TEST(RichPositions, NumbersAndLookups) {
    DocumentPtr d = LoadRtfText("{\\rtf1 \\li600 aa bb cc\\par dddddd ee}", nullptr, 640);
    TextPosition pos;
    // A point left of a paragraph's rectangle (inside the group) still finds it by its y.
    ASSERT_NE(PositionFromPoint(d.get(), &pos, 1, 25, kItemParagraph), nullptr);
    EXPECT_EQ(pos.paragraph, 1);
    EXPECT_EQ(PositionFromPoint(d.get(), &pos, 1, 1000, kItemParagraph), nullptr);
    // Paragraphs of 4 (the mark is a word) and 2 words.
    ASSERT_NE(WordPosition(d.get(), &pos, 4), nullptr);
    EXPECT_EQ(pos.paragraph, 1);
    EXPECT_EQ(pos.word, 0);
    EXPECT_EQ(WordNumber(d.get(), pos), 5);
    EXPECT_EQ(ParagraphNumber(d.get(), pos), 2);
    // There are 4 + 2 = 6 words, so index 6 is the first one past the end.
    EXPECT_EQ(WordPosition(d.get(), &pos, 6), nullptr);
    EXPECT_EQ(WordPosition(d.get(), &pos, -1), nullptr);
    // Room for three characters and the ending zero: the longer word is cut to fit and the call
    // still answers 1.
    char buffer[4];
    ASSERT_EQ(CopyWordText(d.get(), buffer, sizeof buffer, 4), 1);
    EXPECT_STREQ(buffer, "ddd");
    char whole[16];
    ASSERT_EQ(CopyWordText(d.get(), whole, sizeof whole, 0), 1);
    EXPECT_STREQ(whole, "aa ");
    EXPECT_EQ(CopyWordText(d.get(), whole, sizeof whole, 9), 0);
    ASSERT_NE(ParagraphPosition(d.get(), &pos, 1), nullptr);
    EXPECT_EQ(ParagraphPosition(d.get(), &pos, 2), nullptr);
    ASSERT_NE(GroupPosition(d.get(), &pos, 0), nullptr);
    EXPECT_EQ(GroupPosition(d.get(), &pos, 1), nullptr);
    // A word's rectangle comes from the line holding its character.
    DocumentPtr wrapped = LoadRtfText("{\\rtf1 aaaa bbbb cccc}", nullptr, 100);
    // This names word 2, "cccc", but leaves the character at 0, which stands on the first line.
    // The word starts at character 10, after two words of 5, and only that value leads to the
    // second line.
    TextPosition w{0, 0, 0, 2, 0, };
    RichRect r;
    EXPECT_EQ(RectFromPosition(wrapped.get(), &r, w, kItemWord), nullptr) << "the character is on another line";
    w.character = 10;
    ASSERT_NE(RectFromPosition(wrapped.get(), &r, w, kItemWord), nullptr);
    EXPECT_EQ(r, (RichRect{0, 20, 32, 40}));
    w.paragraph = 3;
    EXPECT_EQ(RectFromPosition(wrapped.get(), &r, w, kItemParagraph), nullptr);
    // Conversions between the view and the document.
    SetDocumentParam(wrapped.get(), 0, 10, 20);
    SetDocumentParam(wrapped.get(), 4, 3, 4);
    // The scroll offset is taken off and the view's corner added: 5 - 3 + 10 = 12 and 6 - 4 + 20 =
    // 22. The way back undoes both.
    const RichPoint v = DocumentToView(wrapped.get(), RichPoint{5, 6});
    EXPECT_EQ(v.x, 12);
    EXPECT_EQ(v.y, 22);
    const RichPoint back = ViewToDocument(wrapped.get(), v);
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.y, 6);
}

} // namespace

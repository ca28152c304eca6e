// Editing: format changes over ranges, insertion of documents, and the text search.
#include "player/richtext/RichEditing.h"
#include "tests/richtext/RichTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Both ends are inclusive when they differ: 3 to 4 covers two characters. Equal positions count as
// an empty range, not as one character. Positions are narrowed to int16_t, so callers must keep
// them within that type.
TextRange Range(int32_t p0, int c0, int32_t p1, int c1) {
    TextRange r;
    r.start.paragraph = p0;
    r.start.character = static_cast<int16_t>(c0);
    r.end.paragraph = p1;
    r.end.character = static_cast<int16_t>(c1);
    return r;
}

// The mask names the bits to change and effects gives their new value, so a bit set in the mask
// and clear in effects is switched off, while bits outside the mask keep their state.
FormatChange Flag(uint32_t bit, bool on) {
    FormatChange c;
    c.mask = bit;
    c.effects = on ? bit : 0;
    return c;
}

// Run lengths and whether each is bold, as "3b" / "2".
std::string Runs(const RichParagraph& p) {
    // A space follows each entry, the last one too, so expected strings end in a space. Only bold
    // is shown: neighbours that look alike, such as "1b 1b ", differ in something else, for
    // example italic.
    std::string s;
    for (const TextRun& r : p.runs)
        s += std::to_string(r.length) + ((r.format.flags & kRunBold) ? "b" : "") + " ";
    return s;
}

// Each case checks the returned answer (1 if something changed, otherwise 0), the run lengths and
// the document's invariants. The bodies have no \par, so the lengths add up to the visible text
// alone: "aa bb cc" is 8, split as 3 + 2 + 3. In the last case a, b and c become equal and merge
// into 3b, while the italic d keeps its own run and so separates e.
TEST(RichEditing, FormatChangesSplitAndMergeRuns) {
    struct Case {
        const char* what;
        std::string body;
        TextRange range;
        FormatChange change;
        int answer;
        std::string runs;
    };
    const Case kCases[] = {
        {"equal positions change nothing", "aa bb cc", Range(0, 3, 0, 3), Flag(kRunBold, true), 0, "8 "},
        {"one word made bold splits the run in three", "aa bb cc", Range(0, 3, 0, 4), Flag(kRunBold, true), 1,
         "3 2b 3 "},
        {"the end may come first", "aa bb cc", Range(0, 4, 0, 3), Flag(kRunBold, true), 1, "3 2b 3 "},
        {"a change that alters nothing splits nothing", "\\b aa bb cc", Range(0, 3, 0, 4), Flag(kRunBold, true), 0,
         "8b "},
        {"plain again merges back into one", "aa {\\b bb} cc", Range(0, 3, 0, 4), Flag(kRunBold, false), 1, "8 "},
        {"to the end of the text", "aa bb", Range(0, 3, 0, 4), Flag(kRunBold, true), 1, "3 2b "},
        {"across runs", "a{\\b b}c{\\i d}e", Range(0, 0, 0, 4), Flag(kRunBold, true), 1, "3b 1b 1b "},
    };
    for (const Case& c : kCases) {
        DocumentPtr d = LoadRtfText("{\\rtf1 " + c.body + "}");
        EXPECT_EQ(ApplyFormatToRange(d.get(), c.range, c.change), c.answer) << c.what;
        EXPECT_EQ(Runs(Para(d.get(), 0)), c.runs) << c.what;
        EXPECT_EQ(BrokenInvariant(d.get()), "") << c.what;
    }
}

TEST(RichEditing, ChangesOverParagraphs) {
    DocumentPtr d = LoadRtfText("{\\rtf1 \\qc aa\\par bb\\par cc\\par}");
    // Edits lay paragraphs out again: the object edits with its device at hand.
    FixedMetricsDevice device;
    BeginDocumentDc(d.get(), &device);
    FormatChange c = Flag(kRunItalic, true);
    // Zero is a real alignment here, not "leave as is": it replaces the 2 that \qc gave. It
    // applies to whole paragraphs, even those the range only partly covers.
    c.alignment = 0;
    EXPECT_EQ(ApplyFormatToRange(d.get(), Range(0, 1, 1, 0), c), 1);
    EXPECT_EQ(Para(d.get(), 0).format.alignment, 0);
    EXPECT_EQ(Para(d.get(), 1).format.alignment, 0);
    EXPECT_EQ(Para(d.get(), 2).format.alignment, 2) << "beyond the range";
    EXPECT_TRUE(FormatOf(d.get(), "a\n")->flags & kRunItalic);
    // The range ends on the first b, so the paragraph's last run, which lies after it, stays
    // upright.
    EXPECT_FALSE(Para(d.get(), 1).runs.back().format.flags & kRunItalic);
    // Size, face and colour.
    FormatChange look;
    look.mask = kRunSizeSet | kRunFontSet | kRunTextColour;
    look.effects = kRunTextColour;
    look.size = 40;
    std::strcpy(look.faceName, "Courier New");
    look.textColour = 0x0000FF;
    // Positions 0 to 1 are the two letters, without the paragraph mark.
    EXPECT_EQ(ApplyFormatToRange(d.get(), Range(2, 0, 2, 1), look), 1);
    const CharFormat* f = FormatOf(d.get(), "cc");
    EXPECT_EQ(f->size, 40);
    // A run's format refers to its font and colour through the document, so both are resolved
    // there before comparing.
    EXPECT_STREQ(FontNameAt(d.get(), f->font).faceName, "Courier New");
    EXPECT_EQ(ColourAt(d.get(), f->textColour), 0x0000FF);
    EXPECT_GT(Para(d.get(), 2).lines[0].height, Para(d.get(), 1).lines[0].height) << "laid out again";
    EndDocumentDc(d.get());
}

TEST(RichEditing, InsertsDocuments) {
    DocumentPtr d = LoadRtfText("{\\rtf1 xyz\\par}");
    DocumentPtr source = LoadRtfText("{\\rtf1 \\qr\\li300 a\\par\\pard b}");
    TextPosition at;
    at.character = 2;
    // The insertion point splits "xyz" after "xy". The source's first paragraph joins the front
    // part and its last paragraph joins the remaining "z", so two source paragraphs give two in
    // all. The first one takes over the source's alignment and indent.
    EXPECT_EQ(InsertDocument(d.get(), at, source.get()), 1);
    ASSERT_EQ(ParagraphTexts(d.get()), (Texts{"xya\n", "bz\n"}));
    EXPECT_EQ(Para(d.get(), 0).format.alignment, 1);
    EXPECT_EQ(Para(d.get(), 0).format.leftIndent, 300);
    EXPECT_EQ(Para(d.get(), 1).format.alignment, 0);
    EXPECT_EQ(BrokenInvariant(d.get()), "");
    EXPECT_EQ(Para(d.get(), 1).rect.top, Para(d.get(), 0).rect.bottom);

    // At the end of a paragraph's text, and with formats that differ.
    DocumentPtr e = LoadRtfText("{\\rtf1 ab}");
    DocumentPtr bold = LoadRtfText("{\\rtf1 \\b cd}");
    // Position 2 equals the length of "ab", which is a valid place to insert: just after the last
    // character.
    at.character = 2;
    EXPECT_EQ(InsertDocument(e.get(), at, bold.get()), 1);
    EXPECT_EQ(ParagraphTexts(e.get()), Texts{"abcd"});
    EXPECT_EQ(Runs(Para(e.get(), 0)), "2 2b ");
    EXPECT_EQ(BrokenInvariant(e.get()), "");
    // An empty source inserts nothing.
    DocumentPtr empty(CreateDocument());
    EXPECT_EQ(InsertDocument(e.get(), at, empty.get()), 0);
    // Text that would pass the paragraph's limit is cut.
    DocumentPtr big = LoadRtfText("{\\rtf1 " + std::string(32000, 'x') + "}");
    DocumentPtr more = LoadRtfText("{\\rtf1 " + std::string(2000, 'y') + "}");
    // 32000 + 2000 characters would make 34000; the paragraph ends up exactly at the limit, with
    // its runs still consistent.
    at.character = 10;
    InsertDocument(big.get(), at, more.get());
    EXPECT_EQ(Para(big.get(), 0).text.size(), static_cast<size_t>(kRichMaxTextLength));
    EXPECT_EQ(BrokenInvariant(big.get()), "");
}

struct FindCase {
    const char* what;
    std::string body;
    const char* text;
    int wholeWord;
    std::vector<std::pair<int, int>> ranges; // paragraph, first character (each range is the text's length)
};

// Accented letters are single bytes, so positions count bytes: in the text of "caf\'e9, \'c9t\'e9"
// the second word starts at 6, after four letters, a comma and a space.
const FindCase kFindCases[] = {
    {"whole word: followed by a comma", "the cat, sat", "cat", 1, {{0, 4}}},
    {"whole word: capitalised", "Cat", "cat", 1, {{0, 0}}},
    {"whole word: not a longer word", "cats", "cat", 1, {}},
    {"whole word: not inside a word", "scat", "cat", 1, {}},
    {"whole word: an accented letter is a letter", "caf\\'e9, \\'c9t\\'e9", "caf", 1, {}},
    {"whole word: a word of accented letters", "caf\\'e9, \\'c9t\\'e9", "\xc9t\xe9", 1, {{0, 6}}},
    {"a part of a word: the range covers as many characters from the word's start", "cab", "ab", 0, {{0, 0}}},
    {"accented capitals match their small letters",
     "\\'c9T\\'c9 \\'e9t\\'e9",
     "\xe9t\xe9",
     1,
     {{0, 0}, {0, 4}}},
    {"a text longer than every word", "aa bb", "aabbcc", 0, {}},
    {"over paragraphs", "x ab\\par ab y", "ab", 1, {{0, 2}, {1, 0}}},
};

TEST(RichEditing, FindsText) {
    for (const FindCase& c : kFindCases) {
        DocumentPtr d = LoadRtfText("{\\rtf1 " + c.body + "}");
        // In mode 2 a single call collects every match in d->ranges, and still returns 1 however
        // many there are.
        d->find.mode = 2;
        d->find.wholeWord = c.wholeWord;
        std::strcpy(d->find.text, c.text);
        EXPECT_EQ(FindNext(d.get()), c.ranges.empty() ? 0 : 1) << c.what;
        // Must stop the test on a mismatch, since the loop below indexes d->ranges by the expected
        // count.
        ASSERT_EQ(d->ranges.size(), c.ranges.size()) << c.what;
        for (size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(d->ranges[i].start.paragraph, c.ranges[i].first) << c.what;
            EXPECT_EQ(d->ranges[i].start.character, c.ranges[i].second) << c.what;
            EXPECT_EQ(d->ranges[i].end.character - d->ranges[i].start.character + 1,
                      static_cast<int>(std::strlen(c.text)))
                << c.what;
        }
    }
}

TEST(RichEditing, FindNextWalksAndEnds) {
    DocumentPtr d = LoadRtfText("{\\rtf1 ab cd ab\\par ab}");
    d->find.mode = 1;
    std::strcpy(d->find.text, "ab");
    std::vector<std::pair<int, int>> found;
    // Mode 1 yields one match per call. The count of 10 is what ends this loop, because the last
    // match keeps being found: three distinct positions, then seven repeats.
    for (int i = 0; i < 10 && FindNext(d.get()); ++i)
        found.push_back({d->ranges.back().start.paragraph, d->ranges.back().start.character});
    EXPECT_EQ(found, (std::vector<std::pair<int, int>>{
                         {0, 0}, {0, 6}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}))
        << "a match in the last word: the next search starts at that word again";
    ClearRanges(d.get());
    EXPECT_TRUE(d->ranges.empty());
    // Found ranges can be formatted.
    d->find = FindState{};
    // With a fresh state the search starts over; "cd" lies before the place where the previous
    // search stood.
    d->find.mode = 0;
    std::strcpy(d->find.text, "cd");
    ASSERT_EQ(FindNext(d.get()), 1);
    EXPECT_EQ(ApplyFormatToRange(d.get(), d->ranges[0], Flag(kRunBold, true)), 1);
    // The lengths add up to 9: eight characters and the paragraph mark, which is the final run of
    // 1.
    EXPECT_EQ(Runs(Para(d.get(), 0)), "3 2b 3 1 ");
}

} // namespace

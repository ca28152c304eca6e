// The RTF reader: text, escapes, code pages, groups, tables and formats, and hostile input.
#include "tests/richtext/RichTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Feeds short RTF texts to the reader and compares the resulting paragraphs, runs and tables with
// literal expectations. The tests are largely tables of cases whose body is wrapped in a document
// group, loaded through LoadRtfText and read back with ParagraphTexts, Para or FormatOf. Three
// rules of the reader run through them: a control word acts by its hashed key and not its
// spelling, numbers wrap to 16 bits, and a format belongs to the group that set it. Table mode is
// the exception, as it outlives its group and paragraph. The last test feeds oversized and cut-off
// input and checks the same document invariants.
struct TextCase {
    const char* what;
    std::string rtf;
    Texts paragraphs;
};

// Escaped digits are computed without a check and cut to a byte: 'z' counts as 35, so \'zz is 35 *
// 16 + 35 = 595, which leaves 83, an 'S', and \'4G is 4 * 16 + 16 = 80, a 'P'. The 600-letter text
// must come through whole although it is longer than one token. The case with a NUL byte passes
// its length of 14, because a string made from the bare literal would end at that byte.
const TextCase kTextCases[] = {
    {"a word without a paragraph mark", "{\\rtf1 Hello}", {"Hello"}},
    {"\\par adds the mark", "{\\rtf1 Hello\\par}", {"Hello\n"}},
    {"the space after a control word is its delimiter", "{\\rtf1 \\b bold\\b0  x}", {"bold x"}},
    {"a '-' after a word is taken with it", "{\\rtf1 a\\b- b\\li-c}", {"abc"}},
    {"the space after an escaped byte is text, the next one a delimiter", "{\\rtf1 a\\'e9 b\\'e9  c}",
     {"a\xe9 b\xe9 c"}},
    {"line ends after an escaped byte are not text", "{\\rtf1 a\\'e9\r\nb}", {"a\xe9" "b"}},
    {"one space after a control symbol is its delimiter", "{\\rtf1 \\{ x\\}  \\\\}", {"{x} \\"}},
    {"a backslash before a line end stands for nothing", "{\\rtf1 one\\\ntwo}", {"onetwo"}},
    {"optional hyphen, no-break hyphen, no-break space", "{\\rtf1 a\\-b\\_c\\~d}", {"a\x1b" "b\x1a" "c\xa0" "d"}},
    {"quotes", "{\\rtf1 \\lquote a\\rquote \\ldblquote b\\rdblquote}", {"'a'\"b\""}},
    {"tab, cell and line", "{\\rtf1 a\\tab b\\cell c\\line d}", {"a\tb\tc\nd"}},
    {"words outside the subset stand for nothing", "{\\rtf1 \\emdash\\endash\\bullet\\page\\sect\\column x}", {"x"}},
    {"\\u and \\uc are not read: the stand-ins stay", "{\\rtf1 \\u8364?x\\uc2 \\u233 ??}", {"?x??"}},
    {"\\ansicpg is not read: bytes stay as written", "{\\rtf1\\ansi\\ansicpg1251 \xc0\\'c0}", {"\xc0\xc0"}},
    {"\\pc converts the bytes of the text, not escaped ones", "{\\rtf1\\pc \x82\\'82}", {"\xe9\x82"}},
    {"\\pca and \\mac use the same OEM code page", "{\\rtf1\\pca \x9b{\\mac \x82}}", {"\xa2\xe9"}},
    {"\\ansi ends the conversion", "{\\rtf1\\pc\\ansi \x82}", {"\x82"}},
    {"byte 255 is a character, not the end", "{\\rtf1 a\xff" "b}", {"a\xff" "b"}},
    {"escaped digits are taken without checks", "{\\rtf1 \\'zz\\'4G x}", {"SP x"}},
    {"an escape cut by the end of the text", "{\\rtf1 x\\'4", {"x"}},
    {"a text token longer than 256 bytes", "{\\rtf1 " + std::string(600, 'a') + "}", {std::string(600, 'a')}},
    {"text after the document's closing brace is not read", "{\\rtf1 a}}}b{c}", {"a"}},
    {"a truncated text drops the text at its end", "{\\rtf1 ab\\par {\\b cd", {"ab\n"}},
    {"destinations are skipped",
     "{\\rtf1 {\\*\\generator x;}{\\info{\\title t}}a{\\footnote f}b{\\pict 0a}c{\\object o}d{\\sp s}e}", {"abcde"}},
    {"a destination word in the document's own group ends it", "{\\rtf1 a\\*b}c}", {"a"}},
    {"\\row ends the open paragraph and starts the next", "{\\rtf1\\trowd\\cellx1000\\intbl A\\cell\\row B}",
     {"A\t\n", "B"}},
    {"a second \\row ends the paragraph the first started", "{\\rtf1\\intbl A\\cell\\row\\row B}",
     {"A\t\n", "\n", "B"}},
    {"\\row with none open adds no mark", "{\\rtf1 A\\par\\row B}", {"A\n", "B"}},
    {"a last \\row leaves an empty paragraph", "{\\rtf1 A\\row}", {"A\n", ""}},
    {"a semicolon in the body is text", "{\\rtf1 a;b}", {"a;b"}},
    {"NUL, CR and LF bytes are dropped", std::string("{\\rtf1 a\0b\r\nc}", 14), {"abc"}},
    {"words with the key of a brace open and close nothing", "{\\rtf1 a\\pz b\\pw c}", {"abc"}},
};

TEST(RtfReader, ReadsTextsAndEscapes) {
    for (const TextCase& c : kTextCases) {
        int result = 0;
        DocumentPtr d = LoadRtfText(c.rtf, &result);
        EXPECT_EQ(result, 1) << c.what;
        // Comparing the whole list of paragraphs also catches text that leaks out of a skipped
        // destination and paragraphs that should not have been opened.
        EXPECT_EQ(ParagraphTexts(d.get()), c.paragraphs) << c.what;
        EXPECT_EQ(BrokenInvariant(d.get()), "") << c.what;
    }
}

TEST(RtfReader, RefusesWhatIsNotRtf) {
    // The document must open with a brace and the header word directly after it: a space, a
    // missing brace or a second brace is enough to refuse it.
    const std::string kNotRtf[] = {"", "hello", "{\\rtfx1 a}", "{ \\foo1 a}", "\\rtf1 a", "{{\\rtf1 a}}"};
    for (const std::string& text : kNotRtf) {
        int result = -1;
        DocumentPtr d = LoadRtfText(text, &result);
        EXPECT_EQ(result, 0) << text;
        // A refused text leaves no paragraph behind, not even an empty one.
        EXPECT_TRUE(ParagraphTexts(d.get()).empty()) << text;
    }
    // \rtf, or a word of the same key, and then anything is RTF.
    for (const char* text : {"{\\rtf", "{\\rtf1", "{\\rtf1 \\'", "{\\sug1 a}"}) {
        // A text cut off right after the header still answers 1, so this answer does not say that
        // the text was complete.
        int result = 0;
        LoadRtfText(text, &result);
        EXPECT_EQ(result, 1) << text;
    }
}

TEST(RtfReader, MarkHasItsOwnRun) {
    DocumentPtr d = LoadRtfText("{\\rtf1 Hello\\par}");
    const RichParagraph& p = Para(d.get(), 0);
    // The mark keeps a run apart from "Hello" although nothing else in the format differs, because
    // kRunParagraphMark is part of the format and runs merge only when their formats are equal.
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[1].start, 5);
    EXPECT_EQ(p.runs[1].length, 1);
    EXPECT_TRUE(p.runs[1].format.flags & kRunParagraphMark);
    EXPECT_FALSE(p.runs[0].format.flags & kRunParagraphMark);
}

// The mark's flag stays set in the state that ended the paragraph: the next paragraph's text and
// its mark are one run; a group's state ends with the group.
TEST(RtfReader, MarkFlagStaysInItsState) {
    // The first \par stands inside a group, so its flag goes when the group closes and "b" starts
    // without it. The second stands in the document's own group, so the flag is still set when "c"
    // is read.
    DocumentPtr d = LoadRtfText("{\\rtf1 {a\\par}b\\par c\\par}");
    ASSERT_EQ(ParagraphTexts(d.get()), (Texts{"a\n", "b\n", "c\n"}));
    EXPECT_FALSE(FormatOf(d.get(), "b")->flags & kRunParagraphMark) << "the group's state went";
    EXPECT_EQ(Para(d.get(), 1).runs.size(), 2u);
    EXPECT_TRUE(FormatOf(d.get(), "c")->flags & kRunParagraphMark);
    // The letter and its mark both carry the flag here, so they merge. Code that looks for the
    // mark has to go by the character and not by the flag alone.
    EXPECT_EQ(Para(d.get(), 2).runs.size(), 1u);
}

// Runs are merged as the text is read: characters whose format comes out the same join the run
// before them, however the format was written.
TEST(RtfReader, TextOfOneFormatJoinsOneRun) {
    // Three ways to write the same format a thousand times: by opening a group for each letter, by
    // repeating words that change nothing, and by switching bold off and on again with no text
    // between.
    std::string groups, again, toggled;
    for (int i = 0; i < 1000; ++i) {
        groups += "{\\b x}";
        again += "\\b\\cf0\\fs24 x";
        toggled += "\\b0\\b x";
    }
    // The first body is the plain form the other three must match: one bold word followed by all
    // the text.
    for (const std::string& body : {"\\b " + std::string(1000, 'x'), groups, again, toggled}) {
        DocumentPtr d = LoadRtfText("{\\rtf1 " + body + "}");
        EXPECT_EQ(Para(d.get(), 0).runs.size(), 1u) << body.substr(0, 40);
        EXPECT_EQ(Para(d.get(), 0).text, std::string(1000, 'x'));
    }
}

TEST(RtfReader, ParagraphTextIsBounded) {
    // The 40000 letters already fill the paragraph, so the bold text and the mark find no room.
    // They must not open an empty run either, as BrokenInvariant rejects a run without length.
    DocumentPtr d = LoadRtfText("{\\rtf1 " + std::string(40000, 'a') + "\\b " + std::string(100, 'b') + "\\par}");
    ASSERT_EQ(ParagraphTexts(d.get()).size(), 1u);
    EXPECT_EQ(Para(d.get(), 0).text.size(), static_cast<size_t>(kRichMaxTextLength));
    EXPECT_EQ(BrokenInvariant(d.get()), "");
}

// Format words: what each does to the run that follows.
struct FormatCase {
    // The last character of body is the one whose run is checked. It must not occur earlier in the
    // document, since FormatOf takes the first match.
    const char* what;
    std::string body;
    uint32_t setFlags, clearFlags;
};

// \b65536 turns bold off because the number is cut to 16 bits and becomes 0. The cases for \caps
// and \scaps end in a capital letter, so the search matches even where the text is stored in
// capitals. In the last case the brace the test adds closes the \b group, and the document itself
// stays open.
const FormatCase kFormatCases[] = {
    {"\\b turns bold on", "\\b x", kRunBold, 0},
    {"\\b1 turns bold on", "\\b1 x", kRunBold, 0},
    {"\\b0 turns bold off", "\\b\\b0 x", 0, kRunBold},
    {"\\i italic", "\\i x", kRunItalic, 0},
    {"\\ul underline", "\\ul x", kRunUnderline, 0},
    {"\\uldb underline", "\\uldb x", kRunUnderline, 0},
    {"\\ulnone clears underline", "\\ul\\ulnone x", 0, kRunUnderline},
    {"\\strike", "\\strike x", kRunStrike, 0},
    {"\\v hidden", "\\v x", kRunHidden, 0},
    {"\\caps", "\\caps X", kRunCaps, 0},
    {"\\scaps", "\\scaps X", kRunSmallCaps, 0},
    {"\\outl", "\\outl x", kRunOutline, 0},
    {"own hatch word", "\\hatch x", kRunHatch, 0},
    {"own marker word", "\\marker x", kRunMarker, 0},
    {"own inverse word", "\\cinverse x", kRunInverse, 0},
    {"\\plain clears everything", "\\b\\i\\ul\\plain x", 0, kRunBold | kRunItalic | kRunUnderline},
    {"a group's format ends with it", "{\\b y}x", 0, kRunBold},
    {"\\b- is \\b without a number", "\\b- x", kRunBold, 0},
    {"\\b-0 turns bold off", "\\b\\b-0 x", 0, kRunBold},
    {"\\b65536 wraps to 0", "\\b\\b65536 x", 0, kRunBold},
    // A word acts as the listed word of its key, whatever its name.
    {"\\ab is \\b", "\\ab x", kRunBold, 0},
    {"\\c is \\b", "\\c x", kRunBold, 0},
    {"\\ai is \\i", "\\ai x", kRunItalic, 0},
    {"\\aul is \\ul", "\\aul x", kRunUnderline, 0},
    {"\\astrike is \\strike", "\\astrike x", kRunStrike, 0},
    {"\\strikeout is another word", "\\strikeout x", 0, kRunStrike},
    {"\\hauch is the own hatch word", "\\hauch x", kRunHatch, 0},
    {"\\par is not a format word", "\\b\\pard x", kRunBold, 0},
    // A skipped group's state goes with it.
    {"the state after a picture is the group's", "{\\b {\\pict 01}x}y", 0, kRunBold},
    {"a picture inside keeps the enclosing format", "{\\b {\\pict 01}x", kRunBold, 0},
};

TEST(RtfReader, AppliesFormatWordsByKey) {
    for (const FormatCase& c : kFormatCases) {
        DocumentPtr d = LoadRtfText("{\\rtf1 " + c.body + "}");
        const std::string needle(1, c.body.back());
        const CharFormat* f = FormatOf(d.get(), needle);
        ASSERT_NE(f, nullptr) << c.what;
        // All bits of setFlags have to be there, while other flags may be set as well; only those
        // in clearFlags are ruled out.
        EXPECT_EQ(f->flags & c.setFlags, c.setFlags) << c.what;
        EXPECT_EQ(f->flags & c.clearFlags, 0u) << c.what;
    }
}

TEST(RtfReader, KeysOfListedWords) {
    // The key rule itself, for the words the system's own documents are known to use.
    const std::pair<const char*, int32_t> kKeys[] = {
        {"\\b", 1},        {"\\fs", 51},        {"\\qc", 114},          {"\\pc", 113},
        {"\\*", 134},      {"\\sp", 134},       {"\\plain", 323855},    {"\\colortbl", 11545913},
        {"\\fonttbl", 26651708}, {"\\stylesheet", 73622042}, {"\\highlight", 32396899},
        {"\\outlcolor", 58485916}, {"\\hatch", 155642}, {"\\hatchcolor", 30505853}, {"\\marker", 3252657},
        {"\\cinverse", 9980455}, {"\\ab", 1}, {"\\afs", 51},
    };
    // The keys are not unique: \* and \sp share 134, \b and \ab share 1, \fs and \afs share 51.
    // Code that branches on a key therefore treats such words alike, and a change to the hash
    // would change which words the reader knows.
    for (const auto& [word, key] : kKeys) EXPECT_EQ(HashRtfKeyword(word), key) << word;
}

// Numbers are 16-bit, wrapping past 32767; -1 stands for a word without one.
TEST(RtfReader, NumbersAreSixteenBits) {
    struct Case {
        const char* what;
        std::string body;
        int size;
        int leftIndent;
        int outlineWidth;
    };
    // 99999999999 keeps its low 16 bits, 59391, and 40000 becomes 40000 - 65536 = -25536 because
    // indents are signed. The size is unsigned, so the -1 of a missing number reads as 65535.
    // Outline widths go from twips to pixels as (n + 7) / 15: 22 gives 29 / 15 = 1 and 38 gives 45
    // / 15 = 3.
    const Case kCases[] = {
        {"\\fs sets the size", "\\fs40 x", 40, 0, 0},
        {"\\fs without a number is -1", "\\fs x", 65535, 0, 0},
        {"a long number wraps", "\\fs99999999999 x", 59391, 0, 0},
        {"a number past 65535 wraps to a small one", "\\fs65560 x", 24, 0, 0},
        {"\\afs has the key of \\fs", "\\afs40 x", 40, 0, 0},
        {"\\li sets the left indent", "\\li720 x", 24, 720, 0},
        {"a \\li past 32767 wraps negative", "\\li40000 x", 24, -25536, 0},
        {"a negative \\li", "\\li-200 x", 24, -200, 0},
        {"\\outl without a number is 15 twips", "\\outl x", 24, 0, 1},
        {"\\outl in twips, rounded", "\\outl8 x", 24, 0, 1},
        {"\\outl22", "\\outl22 x", 24, 0, 1},
        {"\\outl38", "\\outl38 x", 24, 0, 3},
    };
    for (const Case& c : kCases) {
        DocumentPtr d = LoadRtfText("{\\rtf1 " + c.body + "}");
        ASSERT_EQ(ParagraphTexts(d.get()).size(), 1u) << c.what;
        EXPECT_EQ(FormatOf(d.get(), "x")->size, c.size) << c.what;
        EXPECT_EQ(FormatOf(d.get(), "x")->outlineWidth, c.outlineWidth) << c.what;
        EXPECT_EQ(Para(d.get(), 0).format.leftIndent, c.leftIndent) << c.what;
    }
    DocumentPtr d = LoadRtfText("{\\rtf1\\paperw11906\\paperh16838\\margl1134\\margt851\\margr70000\\margb-5 x}");
    EXPECT_EQ(d->paperWidth, 11906);
    EXPECT_EQ(d->paperHeight, 16838);
    EXPECT_EQ(d->marginLeft, 1134);
    EXPECT_EQ(d->marginTop, 851);
    // Margins wrap like other numbers, here to 4464, and a negative one is kept as it is.
    EXPECT_EQ(d->marginRight, 70000 - 65536);
    EXPECT_EQ(d->marginBottom, -5);
    d = LoadRtfText("{\\rtf1 x}");
    // Without paper words the document has its defaults in twips, 1440 to the inch: 8.5 inches
    // wide, with margins of 1.25 inches at the left and 1 inch at the bottom.
    EXPECT_EQ(d->paperWidth, 12240);
    EXPECT_EQ(d->marginLeft, 1800);
    EXPECT_EQ(d->marginBottom, 1440);
}

TEST(RtfReader, AlignmentWords) {
    // \qd centres just as \qc does. In "\qr\trowd\pard" the paragraph stays right-aligned because
    // \pard no longer resets anything once \trowd has switched to table mode.
    const std::pair<const char*, int> kCases[] = {
        {"\\qc", 2}, {"\\qd", 2}, {"\\qj", 3}, {"\\qr", 1}, {"\\qr\\ql", 0}, {"\\pc", 0}, {"\\qr\\pard", 0},
        // Table mode, once on, stays on for the rest of the read: no alignment, no \pard.
        {"\\intbl\\qc", 0}, {"\\qr\\trowd\\pard", 1}, {"\\intbl a\\cell\\row b\\par\\pard\\qc", 0}};
    for (const auto& [word, alignment] : kCases) {
        DocumentPtr d = LoadRtfText(std::string("{\\rtf1 ") + word + " x}");
        // The last paragraph is the one that holds the x; the case with a row makes others before
        // it.
        EXPECT_EQ(d->groups[0].paragraphs.back().format.alignment, alignment) << word;
    }
}

TEST(RtfReader, FontTables) {
    struct Case {
        const char* what;
        std::string table;
        std::vector<std::pair<int, std::string>> fonts; // RTF number, face
    };
    // The name and number of an entry are taken at its semicolon, so an entry with only a number
    // repeats the last name, while one with only a name is left out. Nested destinations such as
    // \panose and \falt add nothing to the face around them.
    const Case kCases[] = {
        {"entries in groups", "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}",
         {{0, "Arial"}, {1, "Times New Roman"}}},
        {"entries without groups", "{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Courier New;}",
         {{0, "Arial"}, {1, "Courier New"}}},
        {"one entry without a group", "{\\fonttbl\\f0\\fnil Arial;}", {{0, "Arial"}}},
        {"Times Roman is Times New Roman", "{\\fonttbl{\\f2 Times Roman;}}", {{2, "Times New Roman"}}},
        {"panose and alternative names are not the face",
         "{\\fonttbl{\\f0\\froman\\fprq2{\\*\\panose 02020603050405020304}Liberation Serif{\\*\\falt Times New "
         "Roman};}}",
         {{0, "Liberation Serif"}}},
        {"a name cut to 31 characters", "{\\fonttbl{\\f0 " + std::string(40, 'n') + ";}}", {{0, std::string(31, 'n')}}},
        {"the name carries over to an entry without one", "{\\fonttbl{\\f0 A;}{\\f1;}}", {{0, "A"}, {1, "A"}}},
        {"an entry without a number is not added", "{\\fonttbl{\\f0 A;}{\\fswiss X;}}", {{0, "A"}}},
        {"a destination straight in the table ends the table", "{\\fonttbl\\f0 Arial;\\*\\x}", {{0, "Arial"}}},
    };
    for (const Case& c : kCases) {
        // The x follows the table with no space between, so it shows that the reader is back in
        // the body straight after the closing brace.
        DocumentPtr d = LoadRtfText("{\\rtf1" + c.table + "x}");
        const auto& names = d->tables.fontNames;
        ASSERT_EQ(names.size(), c.fonts.size()) << c.what;
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].rtfNumber, c.fonts[i].first) << c.what;
            EXPECT_EQ(std::string(names[i].faceName), c.fonts[i].second) << c.what;
        }
        // Only the x may be left as text: no part of a face or an alternative name may reach the
        // body.
        EXPECT_EQ(ParagraphTexts(d.get()), Texts{"x"}) << c.what;
    }
    // Families, which carry over too, and the default font.
    DocumentPtr d =
        LoadRtfText("{\\rtf1\\deff1{\\fonttbl{\\f0\\froman A;}{\\f1\\fswiss B;}{\\f2 C;}}x\\plain y\\f0 z}");
    EXPECT_EQ(d->tables.fontNames[0].family, 0x10);
    EXPECT_EQ(d->tables.fontNames[1].family, 0x20);
    // The third entry has no family word of its own and keeps the 0x20 of the second.
    EXPECT_EQ(d->tables.fontNames[2].family, 0x20);
    EXPECT_EQ(FormatOf(d.get(), "x")->font, 1);
    // \plain goes back to the font named by \deff, not to the first in the table.
    EXPECT_EQ(FormatOf(d.get(), "y")->font, 1);
    EXPECT_EQ(FormatOf(d.get(), "z")->font, 0);
    // \af has the key of \f; a number the table lacks is the first entry.
    d = LoadRtfText("{\\rtf1{\\fonttbl{\\f0 A;}{\\f1 B;}}\\f0\\af1 x\\f7 y}");
    // The later word wins: \af1 replaces the choice \f0 made just before it.
    EXPECT_EQ(FormatOf(d.get(), "x")->font, 1);
    EXPECT_EQ(FormatOf(d.get(), "y")->font, 0);
    // The flag says that a font word was read, not that its number was found.
    EXPECT_TRUE(FormatOf(d.get(), "y")->flags & kRunFontSet);
}

TEST(RtfReader, ColourTables) {
    DocumentPtr d = LoadRtfText(
        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"
        "\\cf1 a\\cf2 b\\cf3 c\\cf0 d\\cf9 e\\highlight2 f\\cb0 g}");
    // The -2 marks a run that has no text colour, which keeps it apart from the -1 ColourAt gives
    // for a bad index.
    const auto colourOf = [&](const char* t) {
        const CharFormat* f = FormatOf(d.get(), t);
        return (f->flags & kRunTextColour) ? ColourAt(d.get(), f->textColour) : -2;
    };
    // Red sits in the low byte, so a full red reads 0x020000FF and a full blue 0x02FF0000.
    EXPECT_EQ(colourOf("a"), 0x020000FF);
    EXPECT_EQ(colourOf("b"), 0x02FF0000);
    EXPECT_EQ(colourOf("c"), 0x020000FF) << "a colour listed twice keeps both its numbers";
    // The document's table holds each colour once, with the last position that named it.
    ASSERT_EQ(d->tables.colours.size(), 3u);
    // The entry before the first semicolon names no components and is stored as black at position
    // 0.
    EXPECT_EQ(d->tables.colours[0].colour, 0x02000000u);
    EXPECT_EQ(d->tables.colours[0].rtfIndex, 0);
    // Red was named at positions 1 and 3, and the entry keeps the 3. \cf1 above still found it, so
    // a colour number cannot be looked up by rtfIndex alone.
    EXPECT_EQ(d->tables.colours[1].rtfIndex, 3);
    EXPECT_EQ(d->tables.colours[2].rtfIndex, 2);
    EXPECT_EQ(colourOf("d"), -2) << "\\cf0 is the default colour";
    EXPECT_EQ(colourOf("e"), -2) << "a number beyond the table is the default colour";
    const CharFormat* f = FormatOf(d.get(), "f");
    EXPECT_TRUE(f->flags & kRunBackColour);
    EXPECT_EQ(ColourAt(d.get(), f->backColour), 0x02FF0000);
    // Unlike \highlight2 before it, \cb0 takes the background colour away and clears its flag.
    EXPECT_FALSE(FormatOf(d.get(), "g")->flags & kRunBackColour);
    // Colour words before any table, and own colour words.
    d = LoadRtfText("{\\rtf1\\cf3 a{\\colortbl;\\red0\\green255\\blue0;\\red-1\\green256\\blue258;}"
                    "\\outl\\outlcolor1\\hatch\\hatchcolor1 b\\cf2 c}");
    // The number is resolved when the word is read, so a table that comes later does not give this
    // text a colour.
    EXPECT_FALSE(FormatOf(d.get(), "a")->flags & kRunTextColour);
    EXPECT_EQ(ColourAt(d.get(), FormatOf(d.get(), "b")->outlineColour), 0x0200FF00);
    EXPECT_EQ(ColourAt(d.get(), FormatOf(d.get(), "b")->hatchColour), 0x0200FF00);
    // The components -1, 256 and 258 are cut to 0xFF, 0x00 and 0x02, which gives 0x020200FF.
    EXPECT_EQ(ColourAt(d.get(), FormatOf(d.get(), "c")->textColour), 0x020200FF) << "components are low bytes";
}

TEST(RtfReader, TabStops) {
    // Twelve stops at 100 to 1200 twips; one more is offered after them in the last case below.
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += "\\tx" + std::to_string(i * 100);
    struct Case {
        const char* what;
        std::string words;
        int count;
        std::vector<std::pair<int, int>> stops; // first stops: kind, position
    };
    // The count covers only stops the text set; default stops follow them in the array, each one
    // tab width after the last, so 1000 is followed by 1720. A kind word such as \tqr applies to
    // the next stop. The thirteenth stop is dropped, and the kind words before it must not disturb
    // the stops already stored.
    const Case kCases[] = {
        {"defaults", "", 0, {{0, 720}, {0, 1440}}},
        {"a stop and the default after it", "\\tqr\\tx1000", 1, {{1, 1000}, {0, 1720}}},
        {"\\deftab", "\\deftab360\\pard", 0, {{0, 360}, {0, 720}}},
        {"\\deftab0", "\\deftab0\\pard", 0, {{0, 0}, {0, 0}}},
        {"\\cellx is \\tx; \\trowd keeps the stops", "\\tx100\\trowd\\tqr\\cellx1000", 2, {{0, 100}, {1, 1000}, {0, 1720}}},
        {"twelve stops and a kind after them", twelve + "\\tqc\\tqdec\\tx5000", 12, {{0, 100}, {0, 200}}},
    };
    for (const Case& c : kCases) {
        DocumentPtr d = LoadRtfText("{\\rtf1" + c.words + " x}");
        const TabBlock& t = Para(d.get(), 0).format.tabs;
        EXPECT_EQ(t.count, c.count) << c.what;
        for (size_t i = 0; i < c.stops.size(); ++i) {
            EXPECT_EQ(t.stops[i].kind, c.stops[i].first) << c.what;
            EXPECT_EQ(t.stops[i].position, c.stops[i].second) << c.what;
        }
    }
}

TEST(RtfReader, Stylesheets) {
    const std::string sheet = "{\\stylesheet{\\s0 Normal;}{\\*\\cs10 Default Paragraph Font;}{\\cs1\\i Emphasis;}"
                              "{\\s1\\qc\\li200\\b\\fs40 Heading;}{\\s2\\qr\\i Quote;}}";
    // The three paragraphs use the two styles in turn, with \pard\plain between them so that
    // nothing carries over from one to the next.
    DocumentPtr d = LoadRtfText("{\\rtf1" + sheet + "\\s1 a\\par\\pard\\plain\\s2 b\\par\\pard\\plain\\s1\\fs20 c}");
    const RichParagraph& a = Para(d.get(), 0);
    EXPECT_EQ(a.format.alignment, 2);
    EXPECT_EQ(a.format.leftIndent, 200);
    EXPECT_EQ(FormatOf(d.get(), "a")->size, 40);
    EXPECT_TRUE(FormatOf(d.get(), "a")->flags & kRunBold);
    EXPECT_EQ(Para(d.get(), 1).format.alignment, 1);
    EXPECT_EQ(FormatOf(d.get(), "b")->size, 24) << "a style without a size leaves the size";
    EXPECT_TRUE(FormatOf(d.get(), "b")->flags & kRunItalic);
    // Words after \s override the style: it sets the size to 40 and \fs20 then replaces it.
    EXPECT_EQ(FormatOf(d.get(), "c")->size, 20);
    // The character flags become the style's; \\s takes the first style of its number (character
    // styles, their own words unread, have number 0 too).
    d = LoadRtfText("{\\rtf1" + sheet + "\\b\\s2 x\\i\\s0 y\\s7 z}");
    // The style replaces the character flags as a set, so the \b before \s2 is lost even though
    // the style says nothing about bold.
    EXPECT_FALSE(FormatOf(d.get(), "x")->flags & kRunBold);
    EXPECT_TRUE(FormatOf(d.get(), "x")->flags & kRunItalic);
    // \s0 is a style without flags, so it takes away both the italic of \s2 and the \i written
    // just before it.
    EXPECT_FALSE(FormatOf(d.get(), "y")->flags & kRunItalic);
    EXPECT_EQ(Para(d.get(), 0).format.alignment, 1) << "the paragraph's format came from \\s2";
    EXPECT_FALSE(FormatOf(d.get(), "z")->flags & kRunItalic) << "a style that is not there changes nothing";
}

// Cell edges are tab stops; once in a table, the read stays in table mode: alignment words and
// \\pard do nothing after the row either.
TEST(RtfReader, TableModeLastsTheRead) {
    DocumentPtr d = LoadRtfText(
        "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\qc A\\cell B\\cell\\row\\pard\\qr after\\par\\pard\\qc end}");
    // A cell ends as a tab and the row as the paragraph's mark, so a row of two cells is one
    // paragraph with two tabs.
    ASSERT_EQ(ParagraphTexts(d.get()), (Texts{"A\tB\t\n", "after\n", "end"}));
    for (size_t i = 0; i < 3; ++i) {
        // Neither \pard removes the two cell edges, so the paragraphs after the row still carry
        // them as tab stops.
        EXPECT_EQ(Para(d.get(), i).format.tabs.count, 2) << i;
        EXPECT_EQ(Para(d.get(), i).format.tabs.stops[1].position, 2000) << i;
        EXPECT_EQ(Para(d.get(), i).format.alignment, 0) << i;
    }
}

TEST(RtfReader, DefaultTemplate) {
    const std::string kTemplate =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}{\\*\\generator "
        "Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\f0\\fs20\\par}";
    // The length pins the text, so an accidental edit to the literal shows here before the checks
    // below are read.
    ASSERT_EQ(kTemplate.size(), 149u);
    int result = 0;
    DocumentPtr d = LoadRtfText(kTemplate, &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(d->groups.size(), 1u);
    // The only \par gives one paragraph that holds just its mark. The document is not without
    // paragraphs, and the mark carries the font and size for the checks below.
    ASSERT_EQ(ParagraphTexts(d.get()), Texts{"\n"});
    const CharFormat* f = FormatOf(d.get(), "\n");
    EXPECT_EQ(std::string(FontNameAt(d.get(), f->font).faceName), "Arial");
    EXPECT_EQ(FontNameAt(d.get(), f->font).family, 0x20);
    EXPECT_EQ(f->size, 20);
}

TEST(RtfReader, HostileInputStaysBounded) {
    struct Case {
        const char* what;
        std::string rtf;
    };
    std::string binary;
    // 7919 is odd, so any 256 steps in a row pass through all 256 byte values; the 4096 bytes hold
    // each of them 16 times, braces and backslashes included.
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
    // Each case exaggerates one thing the reader has to count or store: nesting, digits, the
    // length of a word, unclosed tables or the number of paragraphs.
    const Case kCases[] = {
        {"deep nesting", "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100000, '}') + "y}"},
        {"deep nesting never closed", "{\\rtf1 " + std::string(100000, '{') + "x"},
        {"many closing braces", "{\\rtf1 x" + std::string(10000, '}')},
        {"huge numbers", "{\\rtf1\\fs99999999999999999999\\li-99999999999999\\tx99999999999999\\u99999999999 x}"},
        {"tables never closed", "{\\rtf1{\\fonttbl{\\f0 A"},
        {"colour table never closed", "{\\rtf1{\\colortbl\\red1;"},
        {"stylesheet never closed", "{\\rtf1{\\stylesheet{\\s1 A;"},
        {"binary after the header", "{\\rtf1 " + binary},
        {"\\bin longer than the text", "{\\rtf1 \\bin999999999 abc}"},
        {"very long control word", "{\\rtf1 \\" + std::string(100000, 'a') + "1 x}"},
        {"very long number", "{\\rtf1 \\b" + std::string(100000, '9') + " x}"},
        {"many paragraphs", "{\\rtf1 " + [] {
             std::string s;
             for (int i = 0; i < 20000; ++i) s += "a\\par ";
             return s;
         }() + "}"},
    };
    for (const Case& c : kCases) {
        int result = 0;
        DocumentPtr d = LoadRtfText(c.rtf, &result);
        // The header is valid in these texts, so the load answers 1 however the rest ends.
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_EQ(BrokenInvariant(d.get()), "") << c.what;
        // The bound is 64 MiB, taken from the document's own count of its memory.
        EXPECT_LE(DocumentMemoryUsed(d.get()), int64_t{64} << 20) << c.what;
    }
    // Groups nested deeper than the states kept are read; their format holds to the end of the
    // deepest group kept, and what stands around them keeps its own.
    DocumentPtr d = LoadRtfText("{\\rtf1 a" + std::string(1000, '{') + "\\b x" + std::string(1000, '}') + "b}");
    ASSERT_EQ(ParagraphTexts(d.get()), Texts{"axb"});
    EXPECT_TRUE(FormatOf(d.get(), "x")->flags & kRunBold);
    EXPECT_FALSE(FormatOf(d.get(), "b")->flags & kRunBold);
}

} // namespace

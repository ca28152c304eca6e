// The rich-text object played end to end: applications written by the application writer with
// rich-text definitions, drawn by the display update and compared with committed images, driven
// by events whose results land in global values, scrolled by clicks on its bars through the frame
// window, and its saved-position block.
#include "player/objects/RichTextObject.h"
#include "platform/Messages.h"
#include "platform/ScrollBar.h"
#include "platform/Window.h"
#include "player/richtext/RichPositions.h"
#include "player/runtime/ObjectTable.h"
#include "player/shell/ControlWindows.h"
#include "tests/support/CommonElements.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/InputApp.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RichTextElements.h"
#include "tests/support/RunProgram.h"
#include "tests/support/XvfbRun.h"
#include "zrvs2/ZsSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace zrtest;
namespace RA = RichTextActions;
namespace RE = RichTextExpressions;

namespace {

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";
constexpr uint16_t kRich = 1;

// Alignments, indents, a tab stop, a bullet (byte 0x95: \bullet is no word of the reader), colours,
// sizes, styles and a highlighted run.
const std::string kShowcase =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue160;\\red255\\green255\\blue0;}"
    "\\pard\\f0\\fs20 Left {\\b bold} {\\i italic} {\\ul under}\\par"
    "\\pard\\qc\\cf1 Centred red\\par"
    "\\pard\\qr\\cf2\\f1\\fs28 Right blue\\par"
    "\\pard\\li400\\fi-200\\cf0\\f0\\fs20 \\'95\\tab Indented bullet\\par"
    "\\pard\\tx1500 Tab\\tab stop {\\highlight3 marked}\\par"
    "\\pard A longer paragraph that wraps over more than one line in the box.\\par}";

const std::string kTwoParagraphs =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Hello, brave new world\\par "
    "Second line here\\par }";

Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
Group FirstLoop() {
    return EveryLoop().condition(SystemCondition(SystemConditions::kRunOnce));
}

AppSpec RichStage(const RichTextSpec& rich, const std::vector<Group>& groups = {}, int16_t x = 10,
                  int16_t y = 10) {
    AppSpec spec;
    spec.header.windowWidth = 240, spec.header.windowHeight = 160;
    spec.definitions = {DefinitionSpec{
        .number = kRich, .kind = kRichTextKind, .name = "Rich", .properties = RichTextBody(rich)}};
    FrameSpec frame;
    frame.width = 240, frame.height = 160, frame.background = 0x00C0C0C0;
    frame.items = {{1, kRich, x, y, 0, 0}};
    EventProgramWriter writer;
    for (const Group& g : groups) writer.group(g);
    if (!groups.empty()) frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0, 0, 0, 0, 0};
    spec.globalStrings = {"", ""};
    return spec;
}

ObjectHeader* RichObject(FrameRunState* f) {
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->kind == kRichTextKind) return o;
    return nullptr;
}

RichDocument* DocumentOf(FrameRunState* f) {
    RichTextObject* t = RichTextOf(RichObject(f));
    return t ? t->document : nullptr;
}

// Flags of the run holding a character of a paragraph.
uint32_t RunFlagsAt(const RichDocument* d, int paragraph, int character) {
    if (d->groups.empty() || paragraph >= int(d->groups[0].paragraphs.size())) {
        ADD_FAILURE() << "no paragraph " << paragraph;
        return 0;
    }
    const RichParagraph& p = d->groups[0].paragraphs[paragraph];
    if (p.runs.empty() || character >= p.TextLength()) {
        ADD_FAILURE() << "no character " << character << " in \"" << p.text << "\"";
        return 0;
    }
    return p.runs[RunAt(p, character)].format.flags;
}

TEST(RichTextObjectTest, DocumentsDrawnAtZoomAndScrolled) {
    struct Case {
        const char* what;
        std::vector<Group> groups;
        const char* image;
    };
    const Case kCases[] = {
        {"alignments, indents, tab stops, bullets, colours", {}, "richtext-showcase"},
        {"zoomed to 150 %", {FirstLoop().action(RichTextDoes(kRich, RA::kZoom).param(Expr("150")))}, "richtext-zoom"},
        // The showcase wraps inside its box and ends above its bottom: a scroll is held at 0.
        {"scrolled by 30 and 20 where nothing lies beyond the box",
         {FirstLoop()
              .action(RichTextDoes(kRich, RA::kScrollX).param(Expr("30")))
              .action(RichTextDoes(kRich, RA::kScrollY).param(Expr("20")))},
         "richtext-showcase"},
        {"selection formatted: word 2 hatched, line 1 inverse, focus on word 3",
         {FirstLoop()
              .action(RichTextDoes(kRich, RA::kSelectWord).param(Expr("2")))
              .action(RichTextDoes(kRich, RA::kHatch).param(Expr("255")))
              .action(RichTextDoes(kRich, RA::kClearRanges))
              .action(RichTextDoes(kRich, RA::kSelectLine).param(Expr("2")))
              .action(RichTextDoes(kRich, RA::kTextColour).param(Expr("65280")))
              .action(RichTextDoes(kRich, RA::kInverse))
              .action(RichTextDoes(kRich, RA::kFocusWord).param(Expr("3")))},
         "richtext-formatted"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        RenderedApp r(RichStage({.width = 220, .height = 140, .text = kShowcase}, c.groups));
        ASSERT_NE(RichObject(r.state()), nullptr);
        r.Loops(2);
        EXPECT_EQ(CompareWithExpected(r.display(), kExpected, c.image), "");
    }
}

TEST(RichTextObjectTest, HitTestingRoundTripsEveryLineOfARenderedDocument) {
    RenderedApp r(RichStage({.width = 220, .height = 140, .text = kShowcase}));
    r.Loops(1);
    RichDocument* d = DocumentOf(r.state());
    ASSERT_NE(d, nullptr);
    int lines = 0;
    TextPosition at;
    for (int32_t n = 0; LinePosition(d, &at, n); ++n, ++lines) {
        RichRect line;
        ASSERT_TRUE(RectFromPosition(d, &line, at, kItemLine));
        ASSERT_LT(line.top, line.bottom);
        TextPosition found;
        ASSERT_TRUE(PositionFromPoint(d, &found, (line.left + line.right) / 2, (line.top + line.bottom) / 2, kItemLine));
        EXPECT_EQ(LineNumber(d, found), n + 1) << "line " << n + 1;
        // The first and the last word of the line hit where they are drawn.
        const RichParagraph& p = d->groups[at.group].paragraphs[at.paragraph];
        const TextLine& l = p.lines[at.line];
        for (int w : {int(l.firstWord), l.firstWord + l.wordCount - 1}) {
            if (p.words[w].width == 0 && w > l.firstWord) --w; // a mark at the line's end is no place to point at
            TextPosition word = at;
            word.word = int16_t(w);
            word.character = p.words[w].start;
            RichRect box;
            ASSERT_TRUE(RectFromPosition(d, &box, word, kItemWord));
            ASSERT_TRUE(PositionFromPoint(d, &found, box.left, (box.top + box.bottom) / 2, kItemWord))
                << "line " << n + 1 << " word " << w << " at " << box.left << "," << box.top << " line " << line.left
                << ".." << line.right;
            EXPECT_EQ(WordNumber(d, found), WordNumber(d, word)) << "line " << n + 1 << " word " << w;
        }
    }
    EXPECT_GE(lines, 7) << "the last paragraph wraps";
}

using Expected = std::map<int, int32_t>;

TEST(RichTextObjectTest, ActionsAndExpressionsFromEvents) {
    const std::string word3 = RichTextExpr(kRich, RE::kWordX, "3"), word3y = RichTextExpr(kRich, RE::kWordY, "3");
    struct Case {
        const char* what;
        std::vector<Group> groups;
        Expected globals;
        std::map<int, std::string> strings = {};
    };
    const Case kCases[] = {
        // Two short lines in a 200 x 100 box: nothing lies beyond it to scroll to.
        {"scroll held to the content and zoom set and read back; a zoom outside 1 to 1000 is refused",
         {FirstLoop()
              .action(RichTextDoes(kRich, RA::kScrollX).param(Expr("7")))
              .action(RichTextDoes(kRich, RA::kScrollY).param(Expr("9")))
              .action(RichTextDoes(kRich, RA::kZoom).param(Expr("1001")))
              .action(SetGlobal(0, RichTextExpr(kRich, RE::kScrollX)))
              .action(SetGlobal(1, RichTextExpr(kRich, RE::kScrollY)))
              .action(SetGlobal(2, RichTextExpr(kRich, RE::kZoom)))
              .action(RichTextDoes(kRich, RA::kZoom).param(Expr("200")))
              .action(SetGlobal(3, RichTextExpr(kRich, RE::kZoom)))
              .action(SetGlobal(4, RichTextExpr(kRich, RE::kScrollX)))},
         {{0, 0}, {1, 0}, {2, 100}, {3, 200}, {4, 0}}},
        {"word text trims what follows the letters; N = 0 is the second word",
         {FirstLoop()
              .action(SetGlobalString(0, RichTextExpr(kRich, RE::kWordText, "1")))
              .action(SetGlobalString(1, RichTextExpr(kRich, RE::kWordText, "0")))
              .action(SetGlobal(0, RichTextExpr(kRich, RE::kWordX, "0") + " - " + RichTextExpr(kRich, RE::kWordX, "2")))},
         {{0, 0}},
         {{0, "Hello"}, {1, "brave"}}},
        {"the word, line and paragraph under a point round-trip the word's place",
         {FirstLoop()
              .action(SetGlobal(0, RichTextExpr(kRich, RE::kWordAt, word3 + " + 1, " + word3y + " + 1")))
              .action(SetGlobal(1, RichTextExpr(kRich, RE::kLineAt, "15, " + RichTextExpr(kRich, RE::kLineY, "2") + " + 1")))
              .action(SetGlobal(2, RichTextExpr(kRich, RE::kParagraphAt, "15, " + RichTextExpr(kRich, RE::kParagraphY, "2") + " + 1")))
              .action(SetGlobal(3, RichTextExpr(kRich, RE::kWordAt, "1000, 1000")))
              .action(SetGlobal(4, RichTextExpr(kRich, RE::kWordX, "1") + " - " + RichTextExpr(kRich, RE::kWordLeft, "1")))},
         {{0, 3}, {1, 2}, {2, 2}, {3, 0}, {4, 10}}},
        {"focus on next word with none set goes to word 2; previous goes back",
         {FirstLoop()
              .action(RichTextDoes(kRich, RA::kFocusNext))
              .action(SetGlobal(0, RichTextExpr(kRich, RE::kFocusWord)))
              .action(RichTextDoes(kRich, RA::kFocusNext))
              .action(RichTextDoes(kRich, RA::kFocusPrevious))
              .action(SetGlobal(1, RichTextExpr(kRich, RE::kFocusWord)))
              .action(RichTextDoes(kRich, RA::kFocusWord).param(Expr("99")))
              .action(SetGlobal(2, RichTextExpr(kRich, RE::kFocusWord)))},
         {{0, 2}, {1, 2}, {2, 2}}},
        {"inserted text lands at the first range's start; without a range nothing happens",
         {FirstLoop()
              .action(RichTextDoes(kRich, RA::kInsertText).param(StringExpr("\"Lost \"")))
              .action(RichTextDoes(kRich, RA::kSelectWord).param(Expr("2")))
              .action(RichTextDoes(kRich, RA::kInsertText).param(StringExpr("\"very \"")))
              .action(SetGlobalString(0, RichTextExpr(kRich, RE::kWordText, "2")))
              .action(SetGlobalString(1, RichTextExpr(kRich, RE::kWordText, "1")))
              // Formatting the old range after the insertion stays inside the document.
              .action(RichTextDoes(kRich, RA::kBold))},
         {},
         {{0, "very"}, {1, "Hello"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PlayedApp played(RichStage({.text = kTwoParagraphs}, c.groups));
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playLoops(2));
        for (const auto& [index, expected] : c.globals) EXPECT_EQ(played.globalInt(index), expected) << "global " << index;
        for (const auto& [index, expected] : c.strings) EXPECT_EQ(played.globalString(index), expected) << "string " << index;
        played.finish();
    }
}

// A box of 60 x 20 holds a few of the wrapped lines: the document scrolls from 0 to the content
// below the box, and a scroll asked past either end is held there, rescaled with a zoom; points
// at the 32-bit ends are over no word.
TEST(RichTextObjectTest, ScrollIsHeldToTheContentBeyondTheObject) {
    const std::string scrollY = RichTextExpr(kRich, RE::kScrollY), height = RichTextExpr(kRich, RE::kHeight);
    auto scrollTo = [](int16_t action, const char* value) { return RichTextDoes(kRich, action).param(Expr(value)); };
    Group g = FirstLoop();
    g.action(scrollTo(RA::kScrollY, "9")).action(SetGlobal(0, scrollY));
    g.action(scrollTo(RA::kScrollY, "2147483647")).action(SetGlobal(1, scrollY + " - (" + height + " - 20)"));
    g.action(scrollTo(RA::kScrollY, "-2147483647")).action(SetGlobal(2, scrollY));
    g.action(scrollTo(RA::kScrollX, "-5")).action(SetGlobal(3, RichTextExpr(kRich, RE::kScrollX)));
    g.action(scrollTo(RA::kScrollY, "9")).action(scrollTo(RA::kZoom, "200")).action(SetGlobal(4, scrollY));
    g.action(SetGlobal(5, RichTextExpr(kRich, RE::kWordAt, "-2147483647, -2147483647") + " + " +
                              RichTextExpr(kRich, RE::kWordAt, "2147483647, 2147483647")));
    PlayedApp played(RichStage({.width = 60, .height = 20, .text = kTwoParagraphs}, {g}));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(3));
    EXPECT_EQ(played.globalInt(0), 9);
    EXPECT_EQ(played.globalInt(1), 0) << "held at the content's end";
    EXPECT_EQ(played.globalInt(2), 0) << "held at the start";
    EXPECT_EQ(played.globalInt(3), 0);
    EXPECT_EQ(played.globalInt(4), 18) << "rescaled by the zoom, inside the larger content";
    EXPECT_EQ(played.globalInt(5), 0);
    played.finish();
}

// A saved view whose scroll lies outside any document or whose zoom is none refuses the file (the
// frame plays on as it was); a scroll past the content's end is held there.
TEST(RichTextObjectTest, ASavedViewOutsideTheDocumentIsRefusedOrHeld) {
    auto stage = [](bool load) {
        const std::string scrollY = RichTextExpr(kRich, RE::kScrollY), height = RichTextExpr(kRich, RE::kHeight);
        return RichStage({.width = 60, .height = 20, .text = kTwoParagraphs},
                         {EveryLoop().action(AddToGlobal(0, "1")),
                          FirstLoop().action(RichTextDoes(kRich, RA::kScrollY).param(Expr("13"))),
                          load ? PositionActionAt(kLoadPositionAction, 1, "rich.zrp")
                               : PositionActionAt(kSavePositionAction, 2, "rich.zrp"),
                          EveryLoop().action(SetGlobal(1, scrollY)).action(SetGlobal(2, height + " - 20"))});
    };
    std::vector<uint8_t> file;
    {
        PlayedApp saving(stage(false));
        ASSERT_TRUE(saving.started()) << saving.loadError();
        ASSERT_TRUE(saving.playLoops(3));
        std::ifstream in(saving.session.scratch.nativeFile("rich.zrp"), std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The view block: scroll x 0, scroll y 13, zoom 100.
    const uint8_t view[] = {0, 0, 0, 0, 13, 0, 0, 0, 100, 0, 0, 0};
    const auto block = std::search(file.begin(), file.end(), std::begin(view), std::end(view));
    ASSERT_NE(block, file.end());
    const size_t at = size_t(block - file.begin());
    struct Case {
        const char* what;
        size_t field;
        uint32_t value;
        bool loads;
    };
    const Case kCases[] = {
        {"scroll y at the 32-bit minimum", 4, 0x80000000u, false},
        {"scroll x negative", 0, 0xFFFFFFFFu, false},
        {"a zoom of 1001", 8, 1001, false},
        {"scroll y at the 32-bit limit: held at the content's end", 4, 0x7FFFFFFFu, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> patched = file;
        for (int i = 0; i < 4; ++i) patched[at + c.field + size_t(i)] = uint8_t(c.value >> (8 * i));
        PlayedApp loading(stage(true));
        ASSERT_TRUE(loading.started()) << loading.loadError();
        std::ofstream(loading.session.scratch.nativeFile("rich.zrp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(patched.data()), std::streamsize(patched.size()));
        testing::internal::CaptureStderr();
        const bool played = loading.playLoops(4);
        const std::string messages = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(played) << messages << " at " << at;
        EXPECT_EQ(messages.find("An error has occured while reading the file.") == std::string::npos, c.loads)
            << messages;
        EXPECT_EQ(loading.state()->lastLoadLoop, c.loads ? 2 : -1);
        EXPECT_EQ(loading.globalInt(1), c.loads ? loading.globalInt(2) : 13);
        loading.finish();
    }
}

TEST(RichTextObjectTest, SelectionsAndFindsFormatTheRightCharacters) {
    struct Case {
        const char* what;
        std::vector<Element> actions;
        int paragraph;
        std::vector<int> bold, plain; // characters of that paragraph
    };
    const Case kCases[] = {
        {"word 2 and its trailing space", {RichTextDoes(kRich, RA::kSelectWord).param(Expr("2"))}, 0, {7, 12}, {6, 13}},
        {"paragraph 1 without its mark", {RichTextDoes(kRich, RA::kSelectParagraph).param(Expr("1"))}, 0, {0, 21}, {22}},
        {"whole word: 'brav' is only part of a word", {RichTextDoes(kRich, RA::kFind).param(StringExpr("\"brav\"")).param(Expr("1"))}, 0, {}, {7, 8}},
        // "new" in the first paragraph matches first; only find-all goes on to "line", whose
        // range is as long as the text from the word's start.
        {"find all adds every match, each from its word's start",
         {RichTextDoes(kRich, RA::kFindAll).param(StringExpr("\"NE\"")).param(Expr("0"))}, 1, {7, 8}, {6, 9}},
        {"find stops at the first match",
         {RichTextDoes(kRich, RA::kFind).param(StringExpr("\"ne\"")).param(Expr("0"))}, 1, {}, {7, 8, 9, 10}},
        {"find next goes on from it",
         {RichTextDoes(kRich, RA::kFind).param(StringExpr("\"ne\"")).param(Expr("0")),
          RichTextDoes(kRich, RA::kFindNext)}, 1, {7, 8}, {6, 9}},
        {"words 6 and 7 (the first paragraph's mark is word 5)",
         {RichTextDoes(kRich, RA::kSelectWords).param(Expr("6")).param(Expr("7"))}, 1, {0, 11}, {12}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Group g = FirstLoop();
        for (const Element& a : c.actions) g.action(a);
        g.action(RichTextDoes(kRich, RA::kBold));
        RenderedApp r(RichStage({.text = kTwoParagraphs}, {g}));
        r.Loops(2);
        RichDocument* d = DocumentOf(r.state());
        ASSERT_NE(d, nullptr);
        for (int ch : c.bold) EXPECT_TRUE(RunFlagsAt(d, c.paragraph, ch) & kRunBold) << "character " << ch;
        for (int ch : c.plain) EXPECT_FALSE(RunFlagsAt(d, c.paragraph, ch) & kRunBold) << "character " << ch;
    }
}

// Finding goes by Windows-1252 letters, capitals and small letters alike; a find-next after a
// match in the document's last word finds that word again.
TEST(RichTextObjectTest, FindsAccentedCapitalsAndTheLastWordAgain) {
    struct Case {
        const char* what;
        std::string words;
        std::vector<Element> actions;
        std::vector<int> bold, plain;
    };
    const Case kCases[] = {
        {"a word of accented capitals is the same word in small letters",
         "\\'c9T\\'c9 et \\'e9t\\'e9",
         {RichTextDoes(kRich, RA::kFindAll).param(StringExpr("\"\xe9t\xe9\"")).param(Expr("1"))},
         {0, 2, 7, 9},
         {3, 5, 6}},
        {"the last word, again after the ranges were cleared",
         "One two",
         {RichTextDoes(kRich, RA::kFind).param(StringExpr("\"two\"")).param(Expr("0")),
          RichTextDoes(kRich, RA::kClearRanges), RichTextDoes(kRich, RA::kFindNext)},
         {4, 6},
         {0, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Group g = FirstLoop();
        for (const Element& a : c.actions) g.action(a);
        g.action(RichTextDoes(kRich, RA::kBold));
        RenderedApp r(RichStage(
            {.text = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 " + c.words + "}"}, {g}));
        r.Loops(2);
        RichDocument* d = DocumentOf(r.state());
        ASSERT_NE(d, nullptr);
        for (int ch : c.bold) EXPECT_TRUE(RunFlagsAt(d, 0, ch) & kRunBold) << "character " << ch;
        for (int ch : c.plain) EXPECT_FALSE(RunFlagsAt(d, 0, ch) & kRunBold) << "character " << ch;
    }
}

// Reset format turns off all but bold and strike-out and left-aligns; an outline of width 0 has
// width 1; an RTF file loads as a new document or goes in at the first range's start. The
// document starts centred, bold and italic, in red.
TEST(RichTextObjectTest, ResetOutlineAndRtfFilesFromEvents) {
    const std::string styled =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
        "\\f0\\fs20\\qc\\b\\i\\ul\\cf1 Hello brave world\\par}";
    const std::string file = "{\\rtf1\\ansi\\f0\\fs20 {\\i From} the file\\par}";
    const std::string inserted = "{\\rtf1\\ansi\\f0\\fs20 new }";
    const std::string oem = "{\\rtf1\\pc\\f0\\fs20 caf\x82 \\u233?\\emdash\\ab x\\par}";
    constexpr uint32_t kLooked = kRunBold | kRunItalic | kRunUnderline | kRunOutline | kRunTextColour;
    struct Case {
        const char* what;
        std::vector<Element> actions;
        std::vector<std::string> paragraphs;
        std::vector<std::pair<int, uint32_t>> flags; // character of paragraph 0, flags of its run
        int alignment;
        int outlineWidth = -1; // of the run holding character 0, when checked
    };
    const Case kCases[] = {
        {"reset: bold stays, the rest goes, left-aligned",
         {RichTextDoes(kRich, RA::kSelectAll), RichTextDoes(kRich, RA::kResetFormat)},
         {"Hello brave world\n"},
         {{0, kRunBold}, {16, kRunBold}},
         0},
        {"an outline of width 0 is one pixel wide",
         {RichTextDoes(kRich, RA::kSelectWord).param(Expr("1")),
          RichTextDoes(kRich, RA::kOutline).param(Expr("255")).param(Expr("0"))},
         {"Hello brave world\n"},
         {{0, kRunBold | kRunItalic | kRunUnderline | kRunTextColour | kRunOutline},
          {6, kRunBold | kRunItalic | kRunUnderline | kRunTextColour}},
         2,
         1},
        {"a file loaded is the new document",
         {RichTextDoes(kRich, RA::kLoadFile).param(StringExpr("\"doc.rtf\""))},
         {"From the file\n"},
         {{0, kRunItalic}, {5, 0}},
         0},
        // The file's raw bytes are in the OEM code page; \u and \emdash stand for nothing; \ab has
        // the key of \b.
        {"a file in the OEM code page read by keys",
         {RichTextDoes(kRich, RA::kLoadFile).param(StringExpr("\"oem.rtf\""))},
         {"caf\xe9 ?x\n"},
         {{0, 0}, {5, 0}, {6, kRunBold}},
         0},
        {"a missing file changes nothing",
         {RichTextDoes(kRich, RA::kLoadFile).param(StringExpr("\"none.rtf\""))},
         {"Hello brave world\n"},
         {},
         2},
        {"a file inserted at the first range's start",
         {RichTextDoes(kRich, RA::kSelectWord).param(Expr("2")),
          RichTextDoes(kRich, RA::kInsertFile).param(StringExpr("\"new.rtf\""))},
         {"Hello new brave world\n"},
         {{6, 0}, {10, kRunBold | kRunItalic | kRunUnderline | kRunTextColour}},
         2},
        {"without a range nothing is inserted",
         {RichTextDoes(kRich, RA::kInsertFile).param(StringExpr("\"new.rtf\""))},
         {"Hello brave world\n"},
         {},
         2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Group g = FirstLoop();
        for (const Element& a : c.actions) g.action(a);
        PlayedApp played(RichStage({.width = 220, .height = 80, .text = styled}, {g}));
        played.session.write("doc.rtf",
                             std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
        played.session.write("new.rtf",
                             std::span(reinterpret_cast<const uint8_t*>(inserted.data()), inserted.size()));
        played.session.write("oem.rtf", std::span(reinterpret_cast<const uint8_t*>(oem.data()), oem.size()));
        ASSERT_TRUE(played.playLoops(2));
        RichDocument* d = DocumentOf(played.state());
        ASSERT_NE(d, nullptr);
        std::vector<std::string> texts;
        for (const ParagraphGroup& group : d->groups)
            for (const RichParagraph& p : group.paragraphs) texts.push_back(p.text);
        EXPECT_EQ(texts, c.paragraphs);
        for (const auto& [character, flags] : c.flags)
            EXPECT_EQ(RunFlagsAt(d, 0, character) & kLooked, flags) << "character " << character;
        EXPECT_EQ(d->groups[0].paragraphs[0].format.alignment, c.alignment);
        if (c.outlineWidth >= 0) {
            const RichParagraph& p = d->groups[0].paragraphs[0];
            EXPECT_EQ(p.runs[RunAt(p, 0)].format.outlineWidth, c.outlineWidth);
        }
        played.finish();
    }
}

// A document with a table row and Windows-1252 words, found and formatted as it plays: a whole
// word is made of the accented letters too, so "caf" is not found in "caf\xe9"; a row ends its
// paragraph and starts the next, which a second row ends with its mark alone.
TEST(RichTextObjectTest, WholeWordsOfAccentedLettersAndTableRows) {
    const std::string text = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 "
                             "\\trowd\\cellx1000\\intbl caf\\'e9, caf\\cell\\row\\row\\pard after\\par}";
    Group g = FirstLoop()
                  .action(RichTextDoes(kRich, RA::kFind).param(StringExpr("\"caf\"")).param(Expr("1")))
                  .action(RichTextDoes(kRich, RA::kBold));
    RenderedApp r(RichStage({.text = text}, {g}));
    r.Loops(2);
    RichDocument* d = DocumentOf(r.state());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> texts;
    for (const RichParagraph& p : d->groups[0].paragraphs) texts.push_back(p.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"caf\xe9, caf\t\n", "\n", "after\n"}));
    EXPECT_FALSE(RunFlagsAt(d, 0, 0) & kRunBold) << "caf\xe9 is another word";
    EXPECT_TRUE(RunFlagsAt(d, 0, 6) & kRunBold) << "the word caf";
    EXPECT_FALSE(RunFlagsAt(d, 0, 9) & kRunBold);
}

TEST(RichTextObjectTest, StoredDataIsReadOnlyInsideItsBlock) {
    struct Case {
        const char* what;
        RichTextSpec spec;
        uint16_t offset;
        bool made;
    };
    const Case kCases[] = {
        {"a whole definition", {.text = kTwoParagraphs}, 0, true},
        {"a text length past the block: the text is cut to it", {.text = kTwoParagraphs, .storedLength = 1 << 30}, 0, true},
        {"a data offset past the block: nothing to load", {.text = kTwoParagraphs}, 0xFFF0, false},
        {"a text that is not RTF: the object is not made", {.text = "plain words"}, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        AppSpec spec = RichStage(c.spec);
        spec.definitions[0].properties = RichTextBody(c.spec, c.offset);
        RenderedApp r(spec);
        r.Loops(1);
        EXPECT_EQ(RichObject(r.state()) != nullptr, c.made);
    }
}

std::string TallText(bool wideLine = false) {
    std::string tall = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    if (wideLine) tall += std::string(40, 'W') + "\\par ";
    for (int i = 1; i <= 30; ++i) tall += "Line " + std::to_string(i) + "\\par ";
    return tall + "}";
}

// The bars are child windows of the frame window, hooked as control windows of their object;
// one comes only where the content is larger than the object, and goes when it no longer is.
TEST(RichTextObjectTest, ScrollBarsAreHookedControlWindowsThatComeWithContent) {
    RenderedApp r(RichStage({.flags = kDocVerticalBar | kDocHorizontalBar, .width = 120, .height = 80, .text = TallText()},
                            {FirstLoop()}));
    r.Loops(2);
    FrameRunState* f = r.state();
    ObjectHeader* o = RichObject(f);
    ASSERT_NE(o, nullptr);
    RichTextObject* t = RichTextOf(o);
    EXPECT_EQ(t->bars.windows[kHorizontalBar], nullptr) << "the lines are narrower than the object";
    PlWindow* bar = t->bars.windows[kVerticalBar];
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(PlGetParent(bar), f->frameWindow);
    EXPECT_TRUE(PlIsWindowVisible(bar));
    int16_t number = -1;
    EXPECT_EQ(GetObjectOfWindow(bar, &number), o);
    EXPECT_EQ(number, kVerticalBar);
    PlRect placed;
    ASSERT_TRUE(PlGetClientRect(bar, &placed));
    PlPoint corner;
    ASSERT_TRUE(PlMapWindowPoints(bar, f->frameWindow, &corner, 1));
    EXPECT_EQ(corner.x + placed.right, o->rectangle.right);
    EXPECT_EQ(corner.y, o->rectangle.top);
    EXPECT_EQ(placed.right, PlGetSystemMetric(kPlMetricVScrollWidth));
    EXPECT_EQ(placed.bottom, o->rectangle.bottom - o->rectangle.top);
    const PlScrollBarState state = PlGetScrollBarState(bar);
    EXPECT_TRUE(state.vertical);
    EXPECT_EQ(state.max, t->document->groups[0].rect.bottom - t->document->groups[0].rect.top - 80);
    // A scroll message that names a window that is no bar of a rich-text object is not the hook's.
    EXPECT_EQ(RichTextScrollHook(f, f->frameWindow, kPlMsgVScroll, kPlScrollLineOn, reinterpret_cast<PlLParam>(f->frameWindow)), 0);
    EXPECT_EQ(RichTextScrollHook(f, f->frameWindow, kPlMsgHScroll, kPlScrollLineOn, reinterpret_cast<PlLParam>(bar)), 0)
        << "a vertical bar does not scroll across";
    // New content that fits: the bar goes.
    ASSERT_EQ(BuildRichTextDocument(o, kTwoParagraphs.data(), int64_t(kTwoParagraphs.size())), 1);
    EXPECT_EQ(t->bars.windows[kVerticalBar], nullptr);
    EXPECT_FALSE(PlIsWindow(bar));
}

// Two applications alive at once, each with its bars, in one main window: the second one's bars
// go with it while the first plays on, and the first one's with it at the end (the leak check at
// exit finds any record left behind).
TEST(RichTextObjectTest, TwoApplicationsAliveAtOnceEachFreeTheirBars) {
    const AppSpec spec = RichStage({.flags = kDocVerticalBar, .width = 120, .height = 80, .text = TallText()},
                                   {FirstLoop()});
    auto barOf = [](const RenderedApp& r) {
        ObjectHeader* o = RichObject(r.state());
        return o ? RichTextOf(o)->bars.windows[kVerticalBar] : nullptr;
    };
    RenderedApp first(spec);
    first.Loops(2);
    PlWindow* firstBar = barOf(first);
    ASSERT_TRUE(PlIsWindow(firstBar));
    PlWindow* secondBar = nullptr;
    {
        RenderedApp second(spec);
        second.Loops(2);
        secondBar = barOf(second);
        ASSERT_TRUE(PlIsWindow(secondBar));
        EXPECT_EQ(PlGetParent(second.state()->frameWindow),
                  PlGetParent(first.state()->frameWindow))
            << "one main window holds both";
    }
    EXPECT_FALSE(PlIsWindow(secondBar)) << "gone with its application";
    EXPECT_TRUE(PlIsWindow(firstBar));
    first.Loops(1);
    EXPECT_EQ(barOf(first), firstBar);
}

// A hidden object hides its bars; shown again, they come back.
TEST(RichTextObjectTest, AHiddenObjectHidesItsBars) {
    // G0 counts the loops: hidden in loop 3, shown again in loop 5.
    auto atLoop = [](int n) {
        return Group().condition(std::move(SystemCondition(SystemConditions::kCompareGlobalValue)
                                               .param(GlobalIndex(0))
                                               .param(Compare(kEqual, std::to_string(n)))
                                               .everyLoop()));
    };
    RenderedApp r(
        RichStage({.flags = kDocVerticalBar, .width = 120, .height = 80, .text = TallText()},
                  {EveryLoop().action(SetGlobal(0, "G#0 + 1")),
                   atLoop(3).action(ObjectDoes(kRichTextKind, kRich, CommonActions::kMakeInvisible)),
                   atLoop(5).action(ObjectDoes(kRichTextKind, kRich, CommonActions::kMakeVisible))}));
    r.Loops(2);
    RichTextObject* t = RichTextOf(RichObject(r.state()));
    ASSERT_NE(t, nullptr);
    PlWindow* bar = t->bars.windows[kVerticalBar];
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(PlIsWindowVisible(bar));
    r.Loops(2);
    EXPECT_FALSE(PlIsWindowVisible(bar));
    r.Loops(2);
    EXPECT_TRUE(PlIsWindowVisible(bar));
}

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
constexpr uint16_t kPlayed = 3;
// The object in the input application's 320 x 240 frame, and its vertical bar's column and
// parts: arrows 16 high at both ends, the track between, the thumb 16 high at the track's top
// while the document is at its start.
constexpr int kLeft = 150, kTop = 20, kWidth = 120, kHeight = 80;
constexpr int kBarX = kLeft + kWidth - 8, kUpY = kTop + 8, kDownY = kTop + kHeight - 8, kThumbY = kTop + 24;
constexpr int kBelowThumbY = kTop + 60;

// The rich text in the input application: object-info 3, the loops counted in G0.
InputApp PlayedRich(uint32_t flags, uint32_t objectFlags = 0x0200, bool wideLine = false) {
    InputApp app;
    app.spec.definitions.push_back(DefinitionSpec{
        .number = kPlayed,
        .kind = kRichTextKind,
        .name = "Rich",
        .properties = RichTextBody(
            {.flags = flags, .width = kWidth, .height = kHeight, .text = TallText(wideLine), .objectFlags = objectFlags})});
    app.spec.frames[0].items.push_back({kPlayed, kPlayed, kLeft, kTop, 0, 0});
    app.events.group(EveryLoop().action(AddToGlobal(0, "1")));
    return app;
}

std::string At(int ms, const std::string& what) {
    return std::to_string(ms) + " " + what + "\n";
}
std::string Pointer(int ms, int x, int y) {
    return At(ms, "pointer " + std::to_string(x) + " " + std::to_string(y));
}
std::string Click(int ms, int x, int y) {
    return At(ms, "click " + std::to_string(x) + " " + std::to_string(y));
}
// Pressed at one point, moved through the others, released at the last.
std::string Drag(int ms, std::vector<std::pair<int, int>> path) {
    std::string s = Pointer(ms, path[0].first, path[0].second) + At(ms + 10, "button left down");
    for (size_t i = 1; i < path.size(); ++i) s += Pointer(ms + 20 * int(i), path[i].first, path[i].second);
    return s + At(ms + 20 * int(path.size()), "button left up");
}

// What a played script left: both scroll positions, the vertical range and the loops played
// (G0); -1 for each when the application did not journal them.
struct Scrolled {
    int32_t x = -1, y = -1, range = -1, loops = -1;
};
Scrolled PlayScript(InputApp app, const std::string& script, int milliseconds) {
    ScratchFolder scratch;
    app.journalAtEnd(RichTextExpr(kPlayed, RE::kScrollX), RichTextExpr(kPlayed, RE::kScrollY));
    app.journalAtEnd(RichTextExpr(kPlayed, RE::kHeight) + " - " + std::to_string(kHeight), "G#0");
    std::string errors;
    const std::vector<Journalled> got = app.play(kPlayer, scratch, script, milliseconds, &errors);
    EXPECT_EQ(errors, "");
    if (got.size() != 2u) {
        ADD_FAILURE() << got.size() << " pairs journalled";
        return {};
    }
    return {got[0].a, got[0].b, got[1].a, got[1].b};
}

// Arrows move 12 pixels, the track a page (the object's height), the thumb as far as it is
// dragged along the track; the ends clamp. Every press ends its modal phase: the frame played
// on to the end (G0 counts the loops of 800 ms at 50 a second).
TEST(RichTextObjectTest, TheVerticalBarScrollsByArrowsPagesAndItsDraggedThumb) {
    std::string manyPages;
    for (int i = 0; i < 8; ++i) manyPages += Click(200 + 40 * i, kBarX, kBelowThumbY);
    struct Case {
        const char* what;
        std::string script;
        int fixed = -1;      // the scroll position; else the range times num over 2
        int num = 0;
    };
    const Case kCases[] = {
        {"two down, one up", Click(200, kBarX, kDownY) + Click(240, kBarX, kDownY) + Click(280, kBarX, kUpY), 12},
        {"up at the top stays at 0", Click(200, kBarX, kUpY), 0},
        {"the track below the thumb is a page", Click(200, kBarX, kBelowThumbY), kHeight},
        {"pages past the end clamp to the range", manyPages, -1, 2},
        {"the thumb dragged half the free track", Drag(200, {{kBarX, kThumbY}, {kBarX, kThumbY + 8}, {kBarX, kThumbY + 16}}), -1, 1},
        {"the thumb dragged past the end, off the bar", Drag(200, {{kBarX, kThumbY}, {kBarX + 40, kThumbY + 200}}), -1, 2},
        {"there and back to the start", Drag(200, {{kBarX, kThumbY}, {kBarX, kThumbY + 30}, {kBarX, kThumbY - 30}}), 0},
        {"a press on the thumb that does not move it", Drag(200, {{kBarX, kThumbY}, {kBarX, kThumbY}}), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Scrolled got = PlayScript(PlayedRich(kDocVerticalBar), c.script, 800);
        ASSERT_GT(got.range, 4 * kHeight);
        EXPECT_EQ(got.y, c.fixed >= 0 ? c.fixed : (got.range * c.num + 1) / 2);
        EXPECT_GE(got.loops, 38) << "the frame was left paused";
    }
}

// A held arrow scrolls once, again after the repeat delay, then at the repeat rate while the
// pointer stays on it, and stops at the release; a held page area stops once the thumb reaches
// the pointer.
TEST(RichTextObjectTest, AHeldArrowRepeatsAfterTheDelayUntilReleased) {
    const int delay = int(kPlScrollRepeatDelayMs), period = int(kPlScrollRepeatPeriodMs);
    // Releases fall half a period after a repeat, so that none stands at the release's moment.
    auto held = [](int x, int y, int ms) {
        return Pointer(190, x, y) + At(200, "button left down") + At(200 + ms, "button left up");
    };
    struct Case {
        const char* what;
        std::string script;
        int y;
    };
    const Case kCases[] = {
        {"released before the delay: one step", held(kBarX, kDownY, delay - period / 2), 12},
        {"held past the delay and four periods: six steps",
         held(kBarX, kDownY, delay + 4 * period + period / 2), 6 * 12},
        {"moved off the arrow after the first repeat: the repeats stop",
         Pointer(190, kBarX, kDownY) + At(200, "button left down") +
             Pointer(200 + delay + period / 2, kBarX - 40, kDownY) +
             At(200 + delay + 6 * period, "button left up"),
         2 * 12},
        {"the page area below the thumb repeats until the thumb is under the pointer",
         held(kBarX, kTop + 40, delay + 10 * period + period / 2), 2 * kHeight},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The frame stands still while a part is held, and plays on after the release.
        const Scrolled got = PlayScript(PlayedRich(kDocVerticalBar), c.script, 2000);
        EXPECT_EQ(got.y, c.y);
        EXPECT_GE(got.loops, 55) << "the frame was left paused";
    }
}

// A press gives the bar the focus; then its keys scroll it, and TAB moves the focus through the
// focusable objects' bars and the frame window.
TEST(RichTextObjectTest, AFocusedBarTakesItsKeysAndTabMovesTheFocus) {
    const std::string focusVertical = Drag(200, {{kBarX, kThumbY}, {kBarX, kThumbY}});
    auto key = [](int ms, const char* k) { return At(ms, std::string("key ") + k + " hold 10"); };
    struct Case {
        const char* what;
        std::string script;
        int x, y; // scroll positions
        uint32_t objectFlags = 0x0240;
    };
    const Case kCases[] = {
        {"down and page down", focusVertical + key(300, "down") + key(340, "down") + key(380, "pagedown"), 0, 24 + kHeight},
        {"page down, page up, up at the top; home and end scroll nothing",
         focusVertical + key(300, "pagedown") + key(340, "pageup") + key(380, "up") + key(420, "home") + key(460, "end"), 0, 0},
        {"a vertical bar leaves the keys across alone", focusVertical + key(300, "right") + key(340, "left"), 0, 0},
        {"no bar has the focus: the keys are the frame's", key(300, "down") + key(340, "pagedown"), 0, 0},
        {"TAB to the frame window, TAB to the horizontal bar: right arrow moves 8",
         focusVertical + key(300, "tab") + key(340, "down") + key(380, "tab") + key(420, "right") + key(460, "right") +
             key(500, "down"),
         16, 0},
        {"Shift+TAB from the vertical bar to the horizontal one",
         focusVertical + At(300, "key shift down") + key(310, "tab") + At(330, "key shift up") + key(360, "right"), 8, 0},
        {"an object outside the focus cycle keeps the focus on TAB", focusVertical + key(300, "tab") + key(340, "down"), 0,
         12, 0x0200},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Scrolled got =
            PlayScript(PlayedRich(kDocVerticalBar | kDocHorizontalBar, c.objectFlags, true), c.script, 700);
        EXPECT_EQ(got.x, c.x);
        EXPECT_EQ(got.y, c.y);
    }
}

// Stretched over the maximised window (headless, the screen: 1024 x 768 for the 320 x 240
// frame), the bars are placed where the scaled display shows them, and are hit there only.
TEST(RichTextObjectTest, OnAStretchedDisplayTheBarsAreWhereTheyShow) {
    auto scaled = [](int v, int window, int frame) { return int(int64_t(v) * (int64_t(window) * 65536 / frame) >> 16); };
    const int downX = scaled(kBarX, 1024, 320), downY = scaled(kDownY, 768, 240);
    struct Case {
        const char* what;
        std::string script;
        int y;
    };
    const Case kCases[] = {
        {"the down arrow where the display shows it", Click(200, downX, downY), 12},
        {"the thumb dragged on the scaled track", Drag(200, {{downX, scaled(kThumbY, 768, 240)}, {downX, 700}}), -1},
        {"the place of the unscaled arrow is no bar", Click(200, kBarX, kDownY), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        InputApp app = PlayedRich(kDocVerticalBar);
        app.spec.header.flagsA = 0x0010 | 0x0200; // stretched, maximised
        const Scrolled got = PlayScript(app, c.script, 600);
        EXPECT_GE(got.loops, 28) << "the frame was left paused";
        EXPECT_EQ(got.y, c.y >= 0 ? c.y : got.range);
    }
}

// The bars as the headless player presents them (the screenshot is the window's pixels, each
// bar painted by itself in its own window over the frame's display): the vertical thumb dragged
// halfway down by the pointer, the bar holding the focus (its thumb darker), and the horizontal
// bar at its start, both along the whole edge.
TEST(RichTextObjectTest, DraggedAndFocusedBarsAreDrawnWhereTheyAre) {
    ScratchFolder scratch;
    const AppSpec spec = RichStage(
        {.flags = kDocVerticalBar | kDocHorizontalBar, .width = 120, .height = 80, .text = TallText(true)},
        {FirstLoop()});
    const std::string app = scratch.nativeFile("bars.pkd"), script = scratch.nativeFile("input.txt"),
                      shot = scratch.nativeFile("shot.png");
    ASSERT_TRUE(SaveBytes(app, WriteApp(spec).file()));
    // The object stands at (10, 10): the vertical bar's middle column, its thumb 16 high under the
    // 16-pixel arrow, moved half the free track.
    const int barX = 10 + 120 - 8, thumbY = 10 + 16 + 8;
    std::ofstream(script) << Drag(200, {{barX, thumbY}, {barX, thumbY + 16}});
    const ProgramRun run =
        RunProgram(kPlayer, {"/F", app}, scratch.native(),
                   {"ZR_STOP_AFTER_MS=600", "ZR_INPUT_SCRIPT=" + script, "ZR_SCREENSHOT=" + shot}, 60);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    Picture32 shown;
    ASSERT_TRUE(ReadPng(shot, &shown));
    EXPECT_EQ(CompareWithExpected(shown, kExpected, "richtext-bars"), "");
    // Where each bar stands the window shows the bar, not the black of a place nobody painted.
    for (const auto& [x, y] : {std::pair{barX, 10 + 40}, std::pair{10 + 60, 10 + 80 - 8}}) {
        ASSERT_TRUE(x < shown.width && y < shown.height);
        EXPECT_NE(shown.pixels[size_t(y) * shown.width + x], 0u) << "a bar shows black at " << x << "," << y;
    }
}

// The bars in a real window under a virtual X server, the document scrolled down at its first
// loop: in a plain window, and with the 240 x 160 frame stretched over a window twice its size
// (each bar placed and painted at the scale the display shows). Each is a committed picture of
// the whole screen.
TEST(RichTextObjectTest, InARealWindowTheBarsShowPlainAndStretched) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    struct Case {
        const char* image;
        bool stretched;
    };
    const Case kCases[] = {{"richtext-bars-window", false}, {"richtext-bars-stretched", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.image);
        ScratchFolder scratch;
        AppSpec spec = RichStage({.flags = kDocVerticalBar | kDocHorizontalBar,
                                  .width = 120,
                                  .height = 80,
                                  .text = TallText(true)},
                                 {FirstLoop().action(RichTextDoes(kRich, RA::kScrollY).param(Expr("150")))});
        if (c.stretched) {
            spec.header.flagsA = 0x0010;
            spec.header.windowWidth = 480, spec.header.windowHeight = 320;
        }
        XvfbOptions o;
        o.app = scratch.nativeFile("bars.pkd");
        ASSERT_TRUE(SaveBytes(o.app, WriteApp(spec).file()));
        const std::string expected = kExpected + "/" + c.image + ".png",
                          captured = scratch.nativeFile("screen.png");
        // Writing the pictures anew, the first capture is taken (then checked by eye).
        o.shots = {{std::getenv("ZR_UPDATE_EXPECTED") ? "" : expected, captured}};
        o.environment = {"ZR_STOP_AFTER_MS=240000", "SDL_RENDER_DRIVER=software"};
        o.screenWidth = 640, o.screenHeight = 400;
        const XvfbResult run = RunPlayerUnderXvfb(scratch.native(), o);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        Picture32 shown;
        ASSERT_TRUE(ReadPng(captured, &shown));
        EXPECT_EQ(CompareWithExpected(shown, kExpected, c.image), "")
            << "the screen never showed the committed picture";
    }
}

// A palette application draws a document the same on the frame's display and through the
// off-screen surface of an ink effect; black, which its palette can only show as the system's
// entry 0, is drawn in the substitute (red 8) on both. Without a palette colours stay as they are.
TEST(RichTextObjectTest, APaletteApplicationDrawsTheSameColoursOnAndOffScreen) {
    const std::string text = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                             "\\f0\\fs28 Black {\\cf1 red}\\par}";
    for (bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "a palette application" : "no palette");
        AppSpec spec = RichStage({.width = 100, .height = 40, .text = text},
                                 {FirstLoop().action(Action(kRichTextKind, 39, 2).param(Expr("0")))});
        spec.definitions.push_back(spec.definitions[0]);
        spec.definitions[1].number = 2;
        spec.frames[0].items.push_back({2, 2, 120, 10, 0, 0});
        if (palette) spec.frames[0].palette = GreyPalette();
        RenderedApp r(spec);
        r.Loops(2);
        const ZsSurface* d = r.display();
        int same = 0, substituted = 0, black = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 110; ++x) {
                const uint32_t on = ZsSurfaceGetPixel(d, x, y) & 0xFFFFFF, off = ZsSurfaceGetPixel(d, x + 110, y) & 0xFFFFFF;
                same += on == off;
                substituted += on == 0x000008;
                black += on == 0;
            }
        EXPECT_EQ(same, 100 * 40) << "pixels alike on and off screen";
        EXPECT_EQ(substituted > 0, palette);
        EXPECT_EQ(black > 0, !palette);
        if (palette) {
            EXPECT_EQ(CompareWithExpected(d, kExpected, "richtext-palette"), "");
        }
    }
}

TEST(RichTextObjectTest, SavedBlockRestoresScrollAndZoom) {
    RenderedApp r(RichStage({.text = kShowcase}));
    r.Loops(1);
    ObjectHeader* o = RichObject(r.state());
    ASSERT_NE(o, nullptr);
    RichDocument* d = RichTextOf(o)->document;
    d->scrollX = 5, d->scrollY = 33;
    SetDocumentParam(d, 5, 250, 0);
    std::vector<uint8_t> block;
    SaveRichTextState(o, block);
    ASSERT_EQ(block.size(), kRichTextStateSize);
    const int32_t x = d->scrollX, y = d->scrollY;
    SetDocumentParam(d, 5, 100, 0);
    d->scrollX = d->scrollY = 0;
    size_t used = 0;
    EXPECT_EQ(LoadRichTextState(o, block.data(), block.size() - 1, &used), 0) << "a short block";
    EXPECT_EQ(d->zoom, 100) << "nothing applied from a short block";
    EXPECT_EQ(LoadRichTextState(o, block.data(), block.size(), &used), 1);
    EXPECT_EQ(used, kRichTextStateSize);
    EXPECT_EQ(d->scrollX, x);
    EXPECT_EQ(d->scrollY, y);
    EXPECT_EQ(d->zoom, 250);
    // Without a document nothing is written and nothing read.
    RichTextOf(o)->document = nullptr;
    block.clear();
    SaveRichTextState(o, block);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(LoadRichTextState(o, nullptr, 0, &used), 1);
    EXPECT_EQ(used, 0u);
    RichTextOf(o)->document = d;
}

} // namespace

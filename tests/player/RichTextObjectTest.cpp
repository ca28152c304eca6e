// The rich-text object played end to end: applications written by the application writer with
// rich-text definitions, drawn by the display update and compared with committed images, driven
// by events whose results land in global values, scrolled by clicks on its bars through the frame
// window, and its saved-position block.
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/objects/RichTextObject.h"
#include "player/richtext/RichPositions.h"
#include "player/runtime/ObjectTable.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RichTextElements.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace zrtest;
namespace RA = RichTextActions;
namespace RE = RichTextExpressions;

namespace {

// Plays small applications that hold one rich-text object and checks it from outside and inside.
// RichStage wraps a rich-text definition and some event groups into an application, and
// RenderedApp or PlayedApp runs its loops. The outcome is then read from the drawn picture, from
// the global values the events set, or from the document that RichObject and DocumentOf find in
// the frame's run state. Loops have to run before these reads, since the events do their work in
// the first loop.
const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";
// The definition, the frame item and the actions and expressions of the events all refer to the
// object by this number.
constexpr uint16_t kRich = 1;

// Alignments, indents, a tab stop, a bullet, colours, sizes, styles and a highlighted run.
const std::string kShowcase =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue160;\\red255\\green255\\blue0;}"
    "\\pard\\f0\\fs20 Left {\\b bold} {\\i italic} {\\ul under}\\par"
    "\\pard\\qc\\cf1 Centred red\\par"
    "\\pard\\qr\\cf2\\f1\\fs28 Right blue\\par"
    "\\pard\\li400\\fi-200\\cf0\\f0\\fs20 \\bullet\\tab Indented bullet\\par"
    "\\pard\\tx1500 Tab\\tab stop {\\highlight3 marked}\\par"
    "\\pard A longer paragraph that wraps over more than one line in the box.\\par}";

// Cases below count in this text. The first paragraph has "Hello," at characters 0 to 5, "brave"
// at 7 to 11, "new" at 13 to 15, "world" at 17 to 21 and its mark at 22. The space after \par only
// ends the control word, so "Second" starts at character 0 of the next paragraph.
const std::string kTwoParagraphs =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Hello, brave new world\\par "
    "Second line here\\par }";

Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
// Adds the run-once condition to the every-loop one. The tests play two loops, so without it an
// insertion or a step of the focus would happen twice.
Group FirstLoop() {
    return EveryLoop().condition(SystemCondition(SystemConditions::kRunOnce));
}

// Places the object at 10, 10 unless told otherwise. A 220 by 140 object then has a margin of 10
// on each side of the 240 by 160 frame.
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
    // With no groups the frame gets no event data at all, rather than an empty program.
    if (!groups.empty()) frame.events.raw(writer.bytes());
    spec.frames = {frame};
    // Events can only be checked through values that exist: the cases write global values 0 to 4
    // and both strings.
    spec.globalValues = {0, 0, 0, 0, 0, 0};
    spec.globalStrings = {"", ""};
    return spec;
}

// Returns the rich-text object with the lowest number, or null for a null state or when no such
// object was made. Numbers without an object and objects whose creationId is 0 are passed over.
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
    // Looks only at the first group; paragraphs count from 0. The failure has to be recorded here,
    // because the 0 returned would satisfy a check that a character is not bold.
    if (d->groups.empty() || paragraph >= int(d->groups[0].paragraphs.size())) {
        ADD_FAILURE() << "no paragraph " << paragraph;
        return 0;
    }
    const RichParagraph& p = d->groups[0].paragraphs[paragraph];
    // The paragraph's mark counts as a character: the selection test reads character 22 of a
    // paragraph with 22 visible ones.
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
    // In the last case the ranges are cleared before the line is selected, so the colour and the
    // inverse style go to the line and not also to the hatched word. 65280 is 0x00FF00, green.
    const Case kCases[] = {
        {"alignments, indents, tab stops, bullets, colours", {}, "richtext-showcase"},
        {"zoomed to 150 %", {FirstLoop().action(RichTextDoes(kRich, RA::kZoom).param(Expr("150")))}, "richtext-zoom"},
        {"scrolled by 30 and 20",
         {FirstLoop()
              .action(RichTextDoes(kRich, RA::kScrollX).param(Expr("30")))
              .action(RichTextDoes(kRich, RA::kScrollY).param(Expr("20")))},
         "richtext-scrolled"},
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
        // The first loop carries out the events, and a further full loop passes before the picture
        // is compared.
        r.Loops(2);
        EXPECT_EQ(CompareWithExpected(r.display(), kExpected, c.image), "");
    }
}

// Goes from a position to its rectangle and from a point in that rectangle back to a position, and
// expects to arrive at the same line and word. This ties the layout used for drawing to the one
// used for hit testing.
TEST(RichTextObjectTest, HitTestingRoundTripsEveryLineOfARenderedDocument) {
    RenderedApp r(RichStage({.width = 220, .height = 140, .text = kShowcase}));
    r.Loops(1);
    RichDocument* d = DocumentOf(r.state());
    ASSERT_NE(d, nullptr);
    int lines = 0;
    TextPosition at;
    // LinePosition counts lines from 0 and returns false past the last one, which ends the loop;
    // LineNumber counts from 1, hence n + 1 below.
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
        // On a line with a single word both entries are the same, and that word is checked twice.
        for (int w : {int(l.firstWord), l.firstWord + l.wordCount - 1}) {
            // The second condition keeps the step back on this line when its only word has no
            // width.
            if (p.words[w].width == 0 && w > l.firstWord) --w; // a mark at the line's end is no place to point at
            // Starts from the line's position so that group, paragraph and line stay valid; word
            // and character must then be set together to name the same place.
            TextPosition word = at;
            word.word = int16_t(w);
            word.character = p.words[w].start;
            RichRect box;
            ASSERT_TRUE(RectFromPosition(d, &box, word, kItemWord));
            // Points at the left edge, not the middle, so a hit that gave the edge to the word
            // before would show up.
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
    // These are pieces of expression text, evaluated by the player inside the larger expressions
    // below, so no pixel position of the font is fixed here.
    const std::string word3 = RichTextExpr(kRich, RE::kWordX, "3"), word3y = RichTextExpr(kRich, RE::kWordY, "3");
    struct Case {
        const char* what;
        std::vector<Group> groups;
        // Maps the index of a global value to what it must hold after the loops; values not listed
        // are not checked.
        Expected globals;
        std::map<int, std::string> strings = {};
    };
    // Some results follow from others. A scroll of 7 at zoom 100 reads 14 at zoom 200, as the
    // scroll grows with the zoom. Word X less word left is 10, the object's own x in the frame. A
    // point outside the text gives word 0, and a focus on word 99 leaves the focus at 2. After the
    // insertion word 2 is "very" and word 1 still "Hello", which shows that "Lost " went nowhere.
    const Case kCases[] = {
        {"scroll and zoom set and read back; a zoom outside 1 to 1000 is refused",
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
         {{0, 7}, {1, 9}, {2, 100}, {3, 200}, {4, 14}}},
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

TEST(RichTextObjectTest, SelectionsAndFindsFormatTheRightCharacters) {
    struct Case {
        const char* what;
        std::vector<Element> actions;
        int paragraph;
        // Characters on both sides of an edge are listed, so a range one too long or too short
        // fails: bold at 12 and plain at 13 fix the end of word 2.
        std::vector<int> bold, plain; // characters of that paragraph
    };
    // With the option 0, "NE" also matches "ne". It occurs at 13 in "new" and at 9 in "line" of
    // the next paragraph, so the find cases look at paragraph 1, which the first match does not
    // reach. Words 6 and 7 are "Second " and "line ", characters 0 to 11.
    const Case kCases[] = {
        {"word 2 and its trailing space", {RichTextDoes(kRich, RA::kSelectWord).param(Expr("2"))}, 0, {7, 12}, {6, 13}},
        {"paragraph 1 without its mark", {RichTextDoes(kRich, RA::kSelectParagraph).param(Expr("1"))}, 0, {0, 21}, {22}},
        {"whole word: 'brav' is only part of a word", {RichTextDoes(kRich, RA::kFind).param(StringExpr("\"brav\"")).param(Expr("1"))}, 0, {}, {7, 8}},
        // "new" in the first paragraph matches first; only find-all goes on to "line".
        {"find all adds every match, each from where it matched",
         {RichTextDoes(kRich, RA::kFindAll).param(StringExpr("\"NE\"")).param(Expr("0"))}, 1, {9, 10}, {8, 11}},
        {"find stops at the first match",
         {RichTextDoes(kRich, RA::kFind).param(StringExpr("\"ne\"")).param(Expr("0"))}, 1, {}, {9, 10}},
        {"find next goes on from it",
         {RichTextDoes(kRich, RA::kFind).param(StringExpr("\"ne\"")).param(Expr("0")),
          RichTextDoes(kRich, RA::kFindNext)}, 1, {9, 10}, {8, 11}},
        {"words 6 and 7 (the first paragraph's mark is word 5)",
         {RichTextDoes(kRich, RA::kSelectWords).param(Expr("6")).param(Expr("7"))}, 1, {0, 11}, {12}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Group g = FirstLoop();
        for (const Element& a : c.actions) g.action(a);
        // Bold goes last because it formats whatever ranges the actions before it left; when a
        // find matches nothing, nothing turns bold.
        g.action(RichTextDoes(kRich, RA::kBold));
        RenderedApp r(RichStage({.text = kTwoParagraphs}, {g}));
        r.Loops(2);
        RichDocument* d = DocumentOf(r.state());
        ASSERT_NE(d, nullptr);
        for (int ch : c.bold) EXPECT_TRUE(RunFlagsAt(d, c.paragraph, ch) & kRunBold) << "character " << ch;
        for (int ch : c.plain) EXPECT_FALSE(RunFlagsAt(d, c.paragraph, ch) & kRunBold) << "character " << ch;
    }
}

TEST(RichTextObjectTest, StoredDataIsReadOnlyInsideItsBlock) {
    struct Case {
        const char* what;
        RichTextSpec spec;
        uint16_t offset;
        bool made;
    };
    // The stored length 1 << 30 claims far more text than the block holds and yet the object is
    // made, while the offset 0xFFF0, 65520, leaves no data to start from.
    const Case kCases[] = {
        {"a whole definition", {.text = kTwoParagraphs}, 0, true},
        {"a text length past the block: the text is cut to it", {.text = kTwoParagraphs, .storedLength = 1 << 30}, 0, true},
        {"a data offset past the block: nothing to load", {.text = kTwoParagraphs}, 0xFFF0, false},
        {"a text that is not RTF: the object is not made", {.text = "plain words"}, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        AppSpec spec = RichStage(c.spec);
        // RichStage has no parameter for the offset, so the properties it wrote are replaced by
        // ones with the offset of the case.
        spec.definitions[0].properties = RichTextBody(c.spec, c.offset);
        RenderedApp r(spec);
        r.Loops(1);
        EXPECT_EQ(RichObject(r.state()) != nullptr, c.made);
    }
}

// A click on the frame window at a point of the window.
void Click(FrameRunState* f, int32_t x, int32_t y) {
    // Packs y into the upper 16 bits and x into the lower 16. The mask keeps a negative x out of
    // y: -1 becomes 0xFFFF. Callers read the scroll position right after, with no loop in between.
    PlSendMessage(f->frameWindow, kPlMsgLButtonDown, 1, PlLParam((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF)));
}

TEST(RichTextObjectTest, ScrollBarsComeWithContentAndScrollByClicks) {
    std::string tall = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    for (int i = 1; i <= 30; ++i) tall += "Line " + std::to_string(i) + "\\par ";
    tall += "}";
    // Both bars are asked for, but a bar comes into being only where the content is larger than
    // the object: 30 short lines overflow the height of 80 and not the width.
    RenderedApp r(RichStage({.flags = kDocVerticalBar | kDocHorizontalBar, .width = 120, .height = 80, .text = tall}));
    r.Loops(2);
    FrameRunState* f = r.state();
    ObjectHeader* o = RichObject(f);
    ASSERT_NE(o, nullptr);
    RichTextObject* t = RichTextOf(o);
    EXPECT_FALSE(t->bars[kHorizontalBar].exists) << "the lines are narrower than the object";
    ASSERT_TRUE(t->bars[kVerticalBar].exists);
    EXPECT_TRUE(t->bars[kVerticalBar].shown);
    // A copy of the rectangle, so every click below is aimed at the place the bar had at the
    // start.
    const RichRect bar = t->bars[kVerticalBar].rect;
    EXPECT_EQ(bar.right, o->rectangle.right);
    EXPECT_EQ(bar.right - bar.left, PlGetSystemMetric(kPlMetricVScrollWidth));
    const int32_t range = t->bars[kVerticalBar].range;
    ASSERT_GT(range, 80);
    const int32_t x = (bar.left + bar.right) / 2;
    struct Step {
        const char* what;
        int32_t y;
        int32_t scroll;
    };
    // The steps build on each other, each starting from the scroll the last one left: 0, 12, 24,
    // then 24 + 80 = 104. Points 2 pixels inside the ends hit the arrows, while 20 pixels above
    // the bottom is past the arrow and in the track.
    const Step kSteps[] = {
        {"line up at the top stays at 0", bar.top + 2, 0},
        {"line down moves 12", bar.bottom - 2, 12},
        {"line down again", bar.bottom - 2, 24},
        {"the track below the thumb is a page: the object's height", bar.bottom - 20, 24 + 80},
    };
    for (const Step& s : kSteps) {
        Click(f, x, s.y);
        EXPECT_EQ(t->document->scrollY, s.scroll) << s.what;
    }
    // Forty steps of 12 would add 480 to the 104 reached so far; the scroll has to stop at the end
    // of the range instead, and the bar's own position with it.
    for (int i = 0; i < 40; ++i) Click(f, x, bar.bottom - 2);
    EXPECT_EQ(t->document->scrollY, range) << "clamped to the content less the object";
    EXPECT_EQ(t->bars[kVerticalBar].position, range);
    r.Loops(1);
    // A click outside every bar is not the hook's.
    EXPECT_EQ(RichTextScrollHook(f, f->frameWindow, kPlMsgLButtonDown, 1, PlLParam(0)), 0);
}

TEST(RichTextObjectTest, SavedBlockRestoresScrollAndZoom) {
    RenderedApp r(RichStage({.text = kShowcase}));
    r.Loops(1);
    ObjectHeader* o = RichObject(r.state());
    ASSERT_NE(o, nullptr);
    RichDocument* d = RichTextOf(o)->document;
    d->scrollX = 5, d->scrollY = 33;
    // Parameter 5 is the zoom, as the checks of d->zoom below show.
    SetDocumentParam(d, 5, 250, 0);
    std::vector<uint8_t> block;
    SaveRichTextState(o, block);
    ASSERT_EQ(block.size(), kRichTextStateSize);
    // Read after the zoom was set and the block saved, so the expected values are those in the
    // block even if the zoom changed the 5 and 33 set above.
    const int32_t x = d->scrollX, y = d->scrollY;
    // Moves zoom and scroll away from the saved values; otherwise a load that did nothing would
    // pass.
    SetDocumentParam(d, 5, 100, 0);
    d->scrollX = d->scrollY = 0;
    size_t used = 0;
    // One byte too few must be refused as a whole, with 0 returned and not even the leading fields
    // applied.
    EXPECT_EQ(LoadRichTextState(o, block.data(), block.size() - 1, &used), 0) << "a short block";
    EXPECT_EQ(d->zoom, 100) << "nothing applied from a short block";
    EXPECT_EQ(LoadRichTextState(o, block.data(), block.size(), &used), 1);
    EXPECT_EQ(used, kRichTextStateSize);
    EXPECT_EQ(d->scrollX, x);
    EXPECT_EQ(d->scrollY, y);
    EXPECT_EQ(d->zoom, 250);
    // Without a document nothing is written and nothing read.
    RichTextOf(o)->document = nullptr;
    // The block still holds the first save, so it is emptied to show that saving without a
    // document adds nothing.
    block.clear();
    SaveRichTextState(o, block);
    EXPECT_TRUE(block.empty());
    // Reading nothing counts as success here: the result is 1 with 0 bytes used, even for null
    // data.
    EXPECT_EQ(LoadRichTextState(o, nullptr, 0, &used), 1);
    EXPECT_EQ(used, 0u);
    // Gives the document back before the application is released, so that the object owns it again
    // when it goes.
    RichTextOf(o)->document = d;
}

} // namespace

// Text objects played end to end: paragraphs chosen, strings set and read back through the
// events, parked objects shown again at their place, malformed text data.
#include "player/objects/TextObject.h"
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/SpriteBlock.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectTable.h"
#include "tests/support/CommonElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace TA = TextActions;
namespace TE = TextExpressions;

namespace {

// Object number shared by the definition, the frame item and the event elements below. The actions
// and expressions reach the object through it, so all three must agree.
constexpr uint16_t kText = 1;

Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
// The cases play two loops or more, so the run-once condition keeps the actions from being
// repeated in the second loop, which would step paragraphs again or show more objects.
Group FirstLoop() {
    return EveryLoop().condition(SystemCondition(SystemConditions::kRunOnce));
}

// The expected values below depend on this content: three paragraphs, so the last index is 2 and
// the last number is 3, and 0x0000FF on the first, which the colour case reads back before
// changing it.
TextSpec ThreeParagraphs() {
    return {.width = 80,
            .height = 20,
            .paragraphs = {{.colour = 0x0000FF, .text = "One"}, {.text = "Two"}, {.text = "Three"}}};
}

// Builds an application with one frame holding one text object and the given groups. Tests that
// need other text data pass their own properties; the rest get the three paragraphs.
AppSpec TextStage(const std::vector<Group>& groups, const Bytes& properties = TextBody(ThreeParagraphs())) {
    AppSpec spec;
    spec.definitions = {
        DefinitionSpec{.number = kText, .kind = kTextKind, .name = "Text", .properties = properties}};
    FrameSpec frame;
    // The object starts at (10, 10). The tests that park it and show it again name this same
    // position, or x 10 with y 10, to hit the parked object rather than a free place.
    frame.items = {{1, kText, 10, 10, 0, 0}};
    EventProgramWriter writer;
    // Groups are written in the order given, so a later group can build on what an earlier one did
    // in the same loop.
    for (const Group& g : groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    // Four global values and three global strings bound the indices a case may use: 0 to 3 and 0
    // to 2.
    spec.globalValues = {0, 0, 0, 0};
    spec.globalStrings = {"", "", ""};
    return spec;
}

// Collects the text objects by ascending object number, skipping empty slots, objects with a
// creation id of zero and objects of other kinds. Parked objects are still in the table and are
// included. A null frame gives an empty list.
std::vector<ObjectHeader*> TextObjects(FrameRunState* f) {
    std::vector<ObjectHeader*> out;
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && TextObjectOf(o)) out.push_back(o);
    return out;
}

// One table entry: the groups to play and the globals expected afterwards, keyed by index. Indices
// left out are not checked, and the default for strings lets a case give numbers alone.
struct Case {
    const char* what;
    std::vector<Group> groups;
    std::map<int, int32_t> globals;
    std::map<int, std::string> strings = {};
};

// The paragraph expression counts from 1 and gives 0 while the set string is shown. The paragraph
// text expression takes an index from 0, with a negative index meaning the string.
TEST(TextObjectTest, EventsChooseParagraphsAndSetStrings) {
    // These hold expression source, not values. Each use is evaluated when its action runs, so the
    // same text can store 3 and later 1 within one group.
    const std::string paragraph = TextExpr(kText, TE::kParagraph), string = TextExpr(kText, TE::kString);
    // The return type is deduced as a value, so the element is moved out of the temporary before
    // that temporary ends; no reference to it escapes.
    auto show = [](Parameter p) {
        return std::move(TextDoes(kText, TA::kShowParagraph).param(std::move(p)));
    };
    // The argument is an expression, so a literal string needs its own quotes inside the C++
    // string.
    auto setString = [](std::string infix) {
        return std::move(TextDoes(kText, TA::kSetString).param(StringExpr(infix)));
    };
    // Traces: three nexts go 1, 2, 3, 3 and three previouses go 3, 2, 1, 1. A stored 2 shows the
    // third paragraph, an evaluated 2 the second, and 99 is held to 3. The string "42.5" read as a
    // number and doubled gives 85, and next from the string leads to the first paragraph, "One".
    // Index 100 gives "Three", index 1 gives "Two".
    const Case kCases[] = {
        {"the first paragraph at the start, copied into the string",
         {FirstLoop().action(SetGlobal(0, paragraph)).action(SetGlobalString(0, string))},
         {{0, 1}},
         {{0, "One"}}},
        {"next stops at the last paragraph; previous stops at the first",
         {FirstLoop()
              .action(TextDoes(kText, TA::kNext))
              .action(TextDoes(kText, TA::kNext))
              .action(TextDoes(kText, TA::kNext))
              .action(SetGlobal(0, paragraph))
              .action(TextDoes(kText, TA::kPrevious))
              .action(TextDoes(kText, TA::kPrevious))
              .action(TextDoes(kText, TA::kPrevious))
              .action(SetGlobal(1, paragraph))},
         {{0, 3}, {1, 1}}},
        {"show paragraph: a stored number counts from 0, an evaluated one from 1",
         {FirstLoop()
              .action(show(Short(2, 31)))
              .action(SetGlobal(0, paragraph))
              .action(show(Expr("2")))
              .action(SetGlobal(1, paragraph))
              .action(show(Expr("99")))
              .action(SetGlobal(2, paragraph))},
         {{0, 3}, {1, 2}, {2, 3}}},
        {"a set string is shown and read back as text and as a number",
         {FirstLoop()
              .action(setString("\"42.5\""))
              .action(SetGlobal(0, paragraph))
              .action(SetGlobal(1, TextExpr(kText, TE::kNumber) + "*2"))
              .action(SetGlobalString(0, string))
              .action(TextDoes(kText, TA::kNext))
              .action(SetGlobalString(1, string))},
         {{0, 0}, {1, 85}},
         {{0, "42.5"}, {1, "One"}}},
        {"paragraph texts by index: limited to the last; negative gives the string",
         {FirstLoop()
              .action(setString("\"run time\""))
              .action(SetGlobalString(0, TextExpr(kText, TE::kParagraphText) + "(100)"))
              .action(SetGlobalString(1, TextExpr(kText, TE::kParagraphText) + "(-1)"))
              .action(SetGlobalString(2, TextExpr(kText, TE::kParagraphText) + "(1) + \"!\""))
              .action(SetGlobal(0, TextExpr(kText, TE::kCount)))},
         {{0, 3}},
         {{0, "Three"}, {1, "run time"}, {2, "Two!"}}},
        {"colour set and read through the common text colour",
         {FirstLoop()
              .action(SetGlobal(0, ObjectExpr(kTextKind, 22, kText)))
              .action(std::move(TextDoes(kText, TA::kSetColour).param(Expr("65280"))))
              .action(SetGlobal(1, ObjectExpr(kTextKind, 22, kText)))},
         {{0, 0x0000FF}, {1, 65280}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PlayedApp played(TextStage(c.groups));
        // A failed ASSERT returns from the whole test, so the remaining cases do not run; the
        // trace above names the case that stopped it.
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playLoops(2));
        for (const auto& [index, expected] : c.globals)
            EXPECT_EQ(played.globalInt(index), expected) << "global " << index;
        for (const auto& [index, expected] : c.strings)
            EXPECT_EQ(played.globalString(index), expected) << "string " << index;
        played.finish();
    }
}

// A text object the frame made is parked by its destroy action and shown again by a show at its
// position, without a second object; elsewhere a new one is made. Flashing is reset.
TEST(TextObjectTest, ParkedObjectsAreReusedAtTheirPlace) {
    // The stored paragraph counts from 0, so 2 here means "Three".
    auto showAt = [](int16_t x, int16_t y, int16_t paragraph) {
        return std::move(TextDoes(kText, TA::kShowAt).param(FramePosition(x, y)).param(Short(paragraph, 31)));
    };
    {
        PlayedApp played(TextStage({FirstLoop().action(TextDoes(kText, TA::kDestroy))}));
        ASSERT_TRUE(played.playLoops(2));
        std::vector<ObjectHeader*> texts = TextObjects(played.state());
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0]->stateFlags & ObjectStateFlags::kTextHidden) << "parked, not destroyed";
        EXPECT_TRUE(SpriteBlockOf(texts[0])->spriteState & SpriteState::kHidden);
        played.finish();
    }

    // The destroy parks the object at (10, 10) and the first show finds it there. The global is
    // set before the second group makes another object at x 50, so the expression reads the reused
    // one.
    PlayedApp reused(TextStage(
        {FirstLoop()
             .action(TextDoes(kText, TA::kDestroy))
             .action(showAt(10, 10, 2))
             .action(SetGlobal(0, TextExpr(kText, TE::kParagraph))),
         EveryLoop().condition(SystemCondition(SystemConditions::kRunOnce)).action(showAt(50, 10, 1))}));
    ASSERT_TRUE(reused.playLoops(2));
    std::vector<ObjectHeader*> texts = TextObjects(reused.state());
    ASSERT_EQ(texts.size(), 2u) << "the parked one reused, one made elsewhere";
    EXPECT_FALSE(texts[0]->stateFlags & ObjectStateFlags::kTextHidden);
    EXPECT_FALSE(SpriteBlockOf(texts[0])->spriteState & SpriteState::kHidden);
    // The field counts from 0 and the expression from 1: the same paragraph is 2 here and 3 in
    // global 0 below.
    EXPECT_EQ(TextObjectOf(texts[0])->current, 2);
    EXPECT_EQ(TextObjectOf(texts[1])->current, 1);
    EXPECT_EQ(texts[1]->x, 50);
    EXPECT_EQ(reused.globalInt(0), 3);
    reused.finish();
}

// Show and flash: the object shown at the position hides and shows again every interval (50 ms
// here, two and a half loops of 20 ms: each state lasts three loops); shown without flashing, or
// re-shown by action 81, it stays shown.
TEST(TextObjectTest, ShowAndFlashAlternatesTheShownObject) {
    // The element is a named local because the interval, in milliseconds, is appended for the
    // flashing action alone; plain show takes just position and paragraph.
    auto showAt = [](int16_t code, int16_t x) {
        Element e = TextDoes(kText, code).param(FramePosition(x, 10)).param(Short(1, 31));
        if (code == TA::kShowAtAndFlash) e.param(Long(50));
        return e;
    };
    // Hides the file's Case inside this test, which checks a sequence of states instead of
    // globals.
    struct Case {
        const char* what;
        std::vector<Group> groups;
        bool flashes;
    };
    const Case kCases[] = {
        {"a new object at a free place flashes", {FirstLoop().action(showAt(TA::kShowAtAndFlash, 60))}, true},
        {"the parked object at its own place flashes",
         {FirstLoop().action(TextDoes(kText, TA::kDestroy)).action(showAt(TA::kShowAtAndFlash, 10))},
         true},
        {"shown without flashing", {FirstLoop().action(showAt(TA::kShowAt, 60))}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PlayedApp played(TextStage(c.groups));
        ASSERT_TRUE(played.started());
        std::vector<bool> hidden;
        // The argument is a running total of loops, not a number to add, so each pass plays one
        // more loop and takes one sample, 15 in all.
        for (int32_t loop = 2; loop <= 16; ++loop) {
            ASSERT_TRUE(played.playLoops(loop));
            std::vector<ObjectHeader*> texts = TextObjects(played.state());
            ASSERT_FALSE(texts.empty());
            // The last entry has the highest object number: the new object when one was made at x
            // 60, or the single reused one at x 10.
            const SpriteBlock* sb = SpriteBlockOf(texts.back());
            hidden.push_back(sb->spriteState & SpriteState::kHidden);
        }
        // A change pushes 0 and each equal sample after it adds 1, so a run of three samples is
        // stored as 2. Shown, shown, hidden, hidden, hidden, shown gives {2, 0}. Samples before
        // the first change are dropped, since that state began before sampling.
        std::vector<int> runs; // lengths of the runs of one state, after the first change
        for (size_t i = 1; i < hidden.size(); ++i)
            if (hidden[i] != hidden[i - 1])
                runs.push_back(0);
            else if (!runs.empty())
                ++runs.back();
        if (!c.flashes) {
            EXPECT_TRUE(runs.empty()) << "never hidden";
            EXPECT_FALSE(hidden.front());
        } else {
            ASSERT_GE(runs.size(), 3u) << "it hides and shows again";
            // The last run is skipped because the end of sampling may cut it short; at least three
            // runs leave two complete ones to measure.
            for (size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i] + 1, 3) << "run " << i;
        }
        played.finish();
    }
}

// Setting the string the object already shows asks for no redisplay.
TEST(TextObjectTest, TheSameStringTwiceRedisplaysOnce) {
    // No events are needed: the calls below act on the object directly, and each builds on the
    // state left by the one before, so their order matters.
    PlayedApp played(TextStage({}));
    ASSERT_TRUE(played.playLoops(1));
    ObjectHeader* o = TextObjects(played.state()).at(0);
    // The result is 1 when the shown text changes and 0 when it does not. The object starts on its
    // first paragraph, so index 2 is a change.
    EXPECT_EQ(ShowParagraph(o, 2), 1);
    EXPECT_EQ(ShowParagraph(o, 2), 0) << "unchanged";
    EXPECT_EQ(ShowParagraph(o, 7), 0) << "limited to the last, which shows already";
    EXPECT_EQ(ShowParagraph(o, -5), 1) << "limited to the string";
    EXPECT_EQ(TextObjectOf(o)->current, -1);
    played.finish();
}

// Text data that lies: no paragraphs, an offset past the block's end, a text running to the
// block's end without its end byte. The object plays with defaults and shows what lies inside.
TEST(TextObjectTest, MalformedTextDataIsSafe) {
    struct Broken {
        const char* what;
        // Receives the whole properties body and the offset in it where the text block starts. In
        // the block, the paragraph count is at 12 and the third paragraph's offset at 24.
        void (*damage)(Bytes& body, uint32_t block);
        int32_t count;
        const char* third; // expression 82 for index 2
    };
    const Broken kCases[] = {
        {"no paragraphs", [](Bytes& b, uint32_t at) { b.patchU32(at + 12, 0); }, 0, ""},
        {"an offset past the end", [](Bytes& b, uint32_t at) { b.patchU32(at + 24, 0x7FFFFFF0); }, 3, ""},
        {"a text to the block's end",
         [](Bytes& b, uint32_t at) {
             // Overwrites the final byte of the body, so the last text no longer has its end byte.
             b.vector().back() = 'X';
             // Paragraph offsets are relative to the block, hence the subtraction of its start.
             // The paragraph then begins 9 bytes before the end: 8 bytes precede its text, which
             // leaves the single "X".
             b.patchU32(at + 24, uint32_t(b.size() - 9 - at));
         },
         3, "X"},
    };
    for (const Broken& c : kCases) {
        SCOPED_TRACE(c.what);
        Bytes body = TextBody(ThreeParagraphs());
        // The block's start is a 16-bit value stored low byte first at bytes 12 and 13 of the
        // body.
        const uint32_t block = uint32_t(body.vector()[12] | body.vector()[13] << 8);
        c.damage(body, block);
        // Two nexts lead from the first paragraph to index 2, the one damaged, so it is both read
        // by index and shown.
        PlayedApp played(
            TextStage({FirstLoop()
                           .action(TextDoes(kText, TA::kNext))
                           .action(TextDoes(kText, TA::kNext))
                           .action(SetGlobalString(0, TextExpr(kText, TE::kParagraphText) + "(2)"))
                           .action(SetGlobalString(1, TextExpr(kText, TE::kString)))},
                      body));
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playLoops(2));
        ObjectHeader* o = TextObjects(played.state()).at(0);
        EXPECT_EQ(TextObjectOf(o)->count, c.count);
        EXPECT_EQ(played.globalString(0), c.third);
        EXPECT_EQ(played.globalString(1), c.count ? c.third : "");
        played.finish();
    }
}

// A size from the definition is held to the largest frame's side, as a saved position holds it:
// the display's and the collision pass's sums of a place and a size stay inside 32 bits.
TEST(TextObjectTest, ASizeFromTheDefinitionIsHeldToTheLargestFrameSide) {
    struct Sized {
        const char* what;
        int32_t width, height, shownWidth, shownHeight;
    };
    // Sizes above 0x100000 (1048576) are cut to it, negative ones become 0, and 80 by 20 passes
    // unchanged. Both ends of the 32-bit range are tried.
    const Sized kCases[] = {
        {"the 32-bit limit", INT32_MAX, INT32_MAX, 0x100000, 0x100000},
        {"negative", -5, INT32_MIN, 0, 0},
        {"ordinary", 80, 20, 80, 20},
    };
    for (const Sized& c : kCases) {
        SCOPED_TRACE(c.what);
        TextSpec text = ThreeParagraphs();
        // The size is changed before the body is built, so it reaches the object through its
        // definition data, the path under test.
        text.width = c.width, text.height = c.height;
        PlayedApp played(TextStage({}, TextBody(text)));
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playLoops(3));
        ObjectHeader* o = TextObjects(played.state()).at(0);
        EXPECT_EQ(TextObjectOf(o)->fullWidth, c.shownWidth);
        EXPECT_EQ(TextObjectOf(o)->fullHeight, c.shownHeight);
        played.finish();
    }
}

} // namespace

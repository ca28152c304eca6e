// The active kind's own routines played end to end: a frame's events scale and turn an active
// and read its scales, angle, size and pixels back into global values; the turned and scaled
// objects are drawn as a committed image shows them, headless and in a real window alike.
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/SpriteBlock.h"
#include "player/runtime/EventCodes.h"
#include "player/objects/ActiveObject.h"
#include "player/runtime/ObjectList.h"
#include "tests/support/ActiveElements.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/Scratch.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace zrtest;
namespace AA = ActiveActions;
namespace AE = ActiveExpressions;
namespace CE = CommonExpressions;

namespace {

// TurnedAndScaledActivesAreDrawnSo hands this folder to CompareWithExpected with a bare picture
// name, while the window test appends the name and ".png" itself; both must end at the same
// picture.
const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";

constexpr uint16_t kHero = 1;  // one, at (50, 50); its image is 8 x 4 with its hot spot at (4, 2)
constexpr uint16_t kGhost = 2; // defined, never placed: no object

Group FirstLoop() {
    return Group().condition(std::move(Always().everyLoop())).condition(SystemCondition(SystemConditions::kRunOnce));
}
Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
Element HeroDoes(int16_t code) {
    return ObjectDoes(kActiveKind, kHero, code);
}
// Value and quality are expression texts, passed in that order, so "2.5" is evaluated by the
// playing application like any event parameter.
Element Scale(int16_t code, std::string_view value, std::string_view quality = "0") {
    return HeroDoes(code).param(Expr(value)).param(Expr(quality));
}
// Gives expression text, not a value, so callers can append arguments and arithmetic to it:
// Of(AE::kXScale) + " * 10".
std::string Of(int16_t code, uint16_t objectInfo = kHero) {
    return ObjectExpr(kActiveKind, code, objectInfo);
}

AppSpec Stage(const std::vector<Group>& groups) {
    AppSpec spec;
    // The empty first entry leaves the picture at number 1, the image that ActiveBody(1) names for
    // both definitions.
    AddBankChunks(spec, kBankImages,
                  {std::nullopt, ImageItem(Picture("abcdabcd\nefghefgh\nabcdabcd\nefghefgh\n", 4, 2))});
    DefinitionSpec hero{.number = kHero, .kind = kActiveKind, .name = "Hero", .properties = ActiveBody(1)};
    DefinitionSpec ghost{.number = kGhost, .kind = kActiveKind, .name = "Ghost", .properties = ActiveBody(1)};
    spec.definitions = {hero, ghost};
    FrameSpec frame;
    frame.items = {{1, kHero, 50, 50, 0, 0}};
    EventProgramWriter writer;
    for (const Group& g : groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    // One value for each global a case may set; a case with more than three expressions needs more
    // here.
    spec.globalValues = {0, 0, 0};
    return spec;
}

// Each case runs its actions in the first loop and its expressions in every loop, then compares
// after loop 2. The values compared were therefore read again in a loop where the actions no
// longer ran, which shows that the changes last.
TEST(ActiveObject, ScaleAngleAndPixelsReadBack) {
    struct Case {
        const char* what;
        std::vector<Element> actions; // in the first loop
        std::vector<std::string> globals; // set every loop
        std::vector<int32_t> expected;
    };
    // The size is taken from the object's edges as events see them: the 8 x 4 image gives 16 and 8
    // at scale 2, and 4 and 8 after a quarter turn.
    const std::string width = Of(CE::kRight) + " - " + Of(CE::kLeft);
    const std::string height = Of(CE::kBottom) + " - " + Of(CE::kTop);
    const std::string pixel = Of(AE::kPixelColour);
    // Results are compared as whole numbers, so scales are multiplied by 10 first: 2.5 reads as 25
    // and 0.5 as 5. The 720 case turns to 450 (that is, 90) beforehand, so its 0 can't be merely
    // the starting angle. Pixels count from 0 at the top left: (2, 1) is the third letter of
    // "efghefgh", g, and (8, 0) and (0, 4) lie just past the right and bottom edges.
    const Case cases[] = {
        {"angles are kept modulo 360", {HeroDoes(AA::kSetAngle).param(Expr("-90")).param(Expr("0"))}, {Of(AE::kAngle)}, {270}},
        {"720 gives 0",
         {HeroDoes(AA::kSetAngle).param(Expr("450")).param(Expr("1")),
          HeroDoes(AA::kSetAngle).param(Expr("720")).param(Expr("0"))},
         {Of(AE::kAngle)},
         {0}},
        {"scale, then y scale",
         {Scale(AA::kSetScale, "2.5"), Scale(AA::kSetYScale, "0.5")},
         {Of(AE::kXScale) + " * 10", Of(AE::kYScale) + " * 10"},
         {25, 5}},
        {"x scale keeps y", {Scale(AA::kSetXScale, "3")}, {Of(AE::kXScale) + " * 10", Of(AE::kYScale) + " * 10"}, {30, 10}},
        {"scale 2 doubles the size", {Scale(AA::kSetScale, "2")}, {width, height}, {16, 8}},
        {"a quarter turn swaps the size", {HeroDoes(AA::kSetAngle).param(Expr("90")).param(Expr("0"))}, {width, height}, {4, 8}},
        {"a pixel of the image", {}, {pixel + "(2, 1)", pixel + "(7, 3)"}, {int32_t(PictureColour('g')), int32_t(PictureColour('h'))}},
        {"pixels outside the image are 0",
         {},
         {pixel + "(8, 0) + " + pixel + "(0, 4)", pixel + "(-1, 0) + " + pixel + "(0, -1)"},
         {0, 0}},
        {"without an object: 0, and the expression goes on after the arguments",
         {},
         {Of(AE::kPixelColour, kGhost) + "(1, 1) + 5", Of(AE::kXScale, kGhost) + " + 7", Of(AE::kAngle, kGhost) + " + 9"},
         {5, 7, 9}},
    };
    // Every case plays an application of its own, so no scale or angle carries over from the one
    // before. A failed ASSERT ends the whole test, leaving the later cases unplayed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Group first = FirstLoop();
        for (const Element& a : c.actions) first.action(a);
        Group every = EveryLoop();
        for (size_t i = 0; i < c.globals.size(); ++i) every.action(SetGlobal(uint16_t(i), c.globals[i]));
        PlayedApp played(Stage({first, every}));
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playLoops(2));
        // Entry i is checked against global i, so expected must not be longer than globals: a
        // global that no action sets keeps its starting 0.
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(played.globalInt(int32_t(i)), c.expected[i]) << "global " << i;
        played.finish();
    }
}

// The same scale (or angle) and quality twice change the object once; the smoothing bits follow
// the quality.
TEST(ActiveObject, AnUnchangedScaleOrAngleChangesNothing) {
    // No events at all: the hero changes only through the direct calls below.
    PlayedApp played(Stage({}));
    ASSERT_TRUE(played.playLoops(1));
    ObjectHeader* hero = nullptr;
    for (int32_t n = 0; n < played.state()->maxObjects && !hero; ++n)
        if (ObjectHeader* o = ObjectByNumber(played.state(), n); o && o->definitionNumber == kHero) hero = o;
    ASSERT_NE(hero, nullptr);
    MotionPart* m = MotionPartOf(hero);
    SpriteBlock* sb = SpriteBlockOf(hero);
    ASSERT_TRUE(m && sb);
    // Cleared by hand so that the next check sees only what the next call does. The call with
    // quality 0 needs no clearing, as the repeated call before it is expected to leave 0.
    m->changed = 0;
    SetObjectScale(hero, 2.0f, 2.0f, 1);
    EXPECT_EQ(m->changed, 1);
    EXPECT_EQ(hero->width, 16);
    EXPECT_TRUE(sb->spriteState & SpriteState::kSmoothScaling);
    m->changed = 0;
    SetObjectScale(hero, 2.0f, 2.0f, 1);
    EXPECT_EQ(m->changed, 0);
    SetObjectScale(hero, 2.0f, 2.0f, 0);
    EXPECT_EQ(m->changed, 1) << "the quality alone changes it";
    EXPECT_FALSE(sb->spriteState & SpriteState::kSmoothScaling);
    m->changed = 0;
    // 370 is kept as 10, so the later call with 10 meets the same angle and must not mark a
    // change.
    SetObjectAngle(hero, 370, 0);
    EXPECT_EQ(m->angle, 10);
    m->changed = 0;
    SetObjectAngle(hero, 10, 0);
    EXPECT_EQ(m->changed, 0);
    // An object being destroyed keeps its size.
    hero->stateFlags |= ObjectStateFlags::kBeingDestroyed;
    // Read at this point because the turn by 10 degrees came after the width of 16 was checked.
    const int32_t before = hero->width;
    SetObjectScale(hero, 4.0f, 4.0f, 0);
    EXPECT_EQ(hero->width, before);
    // Takes the mark off again before the application is finished. The complement is computed as
    // an int, hence the cast back to 16 bits.
    hero->stateFlags &= uint16_t(~ObjectStateFlags::kBeingDestroyed);
    played.finish();
}

// Four actives turned and scaled by the first loop's events, on a frame the size of the window.
AppSpec TransformedStage() {
    AppSpec spec;
    spec.header.windowWidth = 640, spec.header.windowHeight = 480;
    // The picture is uneven on purpose of the check: the row of b has no counterpart at the
    // bottom, and the dots have four letters to their left but five to their right. A mirrored or
    // wrongly turned piece therefore differs from the expected picture.
    AddBankChunks(spec, kBankImages,
                  {std::nullopt, ImageItem(Picture("aaaaaaaaaaaaaaaa\n"
                                                   "abbbbbbbbbbbbbba\n"
                                                   "abccccccccccccba\n"
                                                   "abcdddddddddddba\n"
                                                   "abcd.......ddcba\n"
                                                   "abcdddddddddddba\n"
                                                   "abccccccccccccba\n"
                                                   "aaaaaaaaaaaaaaaa\n",
                                                   8, 4))});
    std::vector<DefinitionSpec> definitions;
    // All four share one image but have a definition each, because actions choose their objects by
    // definition number.
    for (uint16_t n = 1; n <= 4; ++n)
        definitions.push_back({.number = n, .kind = kActiveKind, .name = "Piece", .properties = ActiveBody(1)});
    spec.definitions = definitions;
    FrameSpec frame;
    frame.width = 640, frame.height = 480, frame.background = 0x00302010;
    frame.items = {{1, 1, 40, 40, 0, 0}, {2, 2, 120, 40, 0, 0}, {3, 3, 40, 120, 0, 0}, {4, 4, 140, 120, 0, 0}};
    auto does = [](uint16_t oi, int16_t code, std::string_view value, std::string_view quality = "0") {
        return ObjectDoes(kActiveKind, oi, code).param(Expr(value)).param(Expr(quality));
    };
    EventProgramWriter writer;
    // Piece 1 gets no action and shows the image as it is. Piece 2 grows from 16 x 8 to 48 x 24,
    // piece 3 makes a quarter turn, and piece 4 combines a turn with unequal scales, 40 x 12
    // before turning.
    writer.group(FirstLoop()
                     .action(does(2, AA::kSetScale, "3"))
                     .action(does(3, AA::kSetAngle, "90"))
                     .action(does(4, AA::kSetAngle, "30"))
                     .action(does(4, AA::kSetXScale, "2.5"))
                     .action(does(4, AA::kSetYScale, "1.5")));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    return spec;
}

TEST(ActiveObject, TurnedAndScaledActivesAreDrawnSo) {
    RenderedApp r(TransformedStage());
    ASSERT_NE(r.state(), nullptr);
    r.Loops(3);
    // An empty string means that the pictures match; otherwise the returned text appears in the
    // failure.
    EXPECT_EQ(CompareWithExpected(r.display(), kExpected, "actives-transformed"), "");
}

// The same frame in a real window under a virtual X server is pixel for pixel the headless
// player's picture of it. Skipped where the X server or the capture tools are not installed.
TEST(ActiveObject, TheRealWindowShowsTheTurnedActivesAsHeadless) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    const std::string app = scratch.nativeFile("turned.pkd");
    {
        const auto bytes = WriteApp(TransformedStage()).file();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a player opens it.
        std::ofstream(app, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string headless = scratch.nativeFile("headless.png");
    const std::string captured = scratch.nativeFile("screen.png");
    // Made before the window run, whose shot entry names this picture together with the file for
    // the capture.
    ASSERT_TRUE(HeadlessScreenshot(app, headless));
    XvfbOptions o;
    o.app = app;
    o.shots = {{headless, captured}};
    o.environment = {"ZR_STOP_AFTER_MS=240000"};
    ASSERT_EQ(RunPlayerUnderXvfb(scratch.native(), o).exitCode, 0);
    Picture32 expected, shown;
    ASSERT_TRUE(ReadPng(headless, &expected));
    ASSERT_TRUE(ReadPng(captured, &shown));
    // These must stop the test on a mismatch: the loop below indexes both pictures by the expected
    // one's pixel count.
    ASSERT_EQ(shown.width, expected.width);
    ASSERT_EQ(shown.height, expected.height);
    int differing = 0;
    // Counts every differing pixel instead of stopping at the first, so a failure tells how far
    // apart the pictures are.
    for (size_t i = 0; i < expected.pixels.size(); ++i) differing += expected.pixels[i] != shown.pixels[i];
    EXPECT_EQ(differing, 0) << "of " << expected.pixels.size() << " pixels";
    // And the program's headless picture is the committed one of the in-process render.
    Picture32 committed;
    ASSERT_TRUE(ReadPng(kExpected + "/actives-transformed.png", &committed));
    // Compared inside EXPECT_TRUE, so a failure doesn't print the pixel arrays.
    EXPECT_TRUE(committed.pixels == expected.pixels);
}

} // namespace

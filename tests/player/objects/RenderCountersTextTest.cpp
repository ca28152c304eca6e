// Counters, scores, lives and text objects drawn through the display update of a loaded frame
// and compared pixel for pixel with committed images: every counter display at its limits,
// scores and lives per player, text in several faces, sizes, alignments and wraps.
#include "player/events/Expression.h"
#include "player/objects/CounterObject.h"
#include "player/objects/TextObject.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectTable.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/RenderApp.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// Built on the ZR_SOURCE_DIR macro, so the committed images are found whatever directory the test
// runs from. Both picture comparisons below look here, under the names "counters-displays" and
// "text-faces".
const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";

// Walks the object numbers from 0 and returns the first object that has a creation id and the
// wanted definition. A null frame ends the loop at once and gives null, as does a definition with
// no object. The frames below place each definition once, so the first match is the only one.
ObjectHeader* ObjectOfItem(FrameRunState* f, int16_t definition) {
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->definitionNumber == definition)
            return o;
    return nullptr;
}

// A solid picture of one letter's colour.
std::string Block(char letter, int width, int height) {
    // Each row ends in a newline: Block('a', 3, 5) is "aaa\n" five times, the layout Picture is
    // given for a 3 x 5 image.
    std::string rows;
    for (int y = 0; y < height; ++y) rows += std::string(size_t(width), letter) + "\n";
    return rows;
}

// The properties are taken by value and moved into the definition. The ink effect stays 0 except
// for the one text drawn with kNonAntialiased.
DefinitionSpec Definition(uint16_t number, int16_t kind, Bytes properties, uint32_t ink = 0) {
    return DefinitionSpec{.number = number,
                          .kind = kind,
                          .inkEffect = ink,
                          .name = "Shown",
                          .properties = std::move(properties)};
}

// Sizes are checked first, then single pixels, then the whole picture. The counter is changed only
// after that, because the committed picture holds -12.
TEST(RenderCountersTextTest, CountersInEveryDisplay) {
    AppSpec spec;
    spec.header.windowWidth = 160, spec.header.windowHeight = 100;
    spec.header.initialScore = 345, spec.header.initialLives = 12;
    // Images 1 to 10 the digits (3 x 5, a colour each), 11 the minus; 12 to 14 the frames of an
    // images counter; 15 a life.
    std::vector<std::optional<Bytes>> images = {std::nullopt};
    // Entry 0 of the bank is empty, so the first picture gets number 1. Digit d is therefore image
    // d + 1 in the colour of letter 'a' + d: the 2 is image 3 and shows 'c'. The eleventh letter,
    // 'k', is the minus.
    for (char letter = 'a'; letter <= 'k'; ++letter)
        images.push_back(ImageItem(Picture(Block(letter, 3, 5))));
    for (char letter : {'l', 'm', 'n'}) images.push_back(ImageItem(Picture(Block(letter, 4, 3))));
    images.push_back(ImageItem(Picture("o.o\n.o.\n")));
    AddBankChunks(spec, kBankImages, images);
    AddBankChunks(spec, kBankFonts, {std::nullopt, FontItem("Arial", -12)});
    std::vector<uint16_t> digits;
    // The order matters: the ten digits from 0 to 9, then the minus as the eleventh entry, which
    // the negative counter needs.
    for (uint16_t i = 1; i <= 11; ++i) digits.push_back(i);

    // A minimum of -100 leaves room for -12 and for the -13 set later. The lives box is 15 wide,
    // which holds five life pictures of 3 pixels in a row.
    spec.definitions = {
        Definition(1, kCounterKind, CounterBody({.images = digits, .initial = -12, .minimum = -100})),
        Definition(2, kScoreKind, CounterBody({.images = digits, .values = false})),
        Definition(
            3, kCounterKind,
            CounterBody({.display = 3, .width = 100, .height = 6, .colour1 = 0x0000FF, .initial = 25})),
        Definition(4, kCounterKind,
                   CounterBody({.display = 3,
                                .width = 100,
                                .height = 6,
                                .format = 0x0100,
                                .fill = 2,
                                .colour1 = 0xFF0000,
                                .colour2 = 0x00FF00,
                                .initial = 50})),
        Definition(5, kCounterKind,
                   CounterBody({.display = 2,
                                .width = 6,
                                .height = 40,
                                .fill = 2,
                                .colour1 = 0x000000,
                                .colour2 = 0xFFFFFF,
                                .fillDirection = 1,
                                .initial = 100})),
        Definition(6, kCounterKind, CounterBody({.display = 4, .images = {12, 13, 14}, .initial = 50})),
        Definition(7, kLivesKind,
                   CounterBody({.display = 4, .width = 15, .height = 1, .images = {15}, .values = false})),
        Definition(8, kCounterKind,
                   CounterBody({.display = 5,
                                .width = 60,
                                .height = 16,
                                .font = 1,
                                .colour1 = 0x800000,
                                .initial = 1234,
                                .minimum = 0,
                                .maximum = 9999})),
        Definition(9, kCounterKind,
                   CounterBody({.display = 3,
                                .width = 100,
                                .height = 4,
                                .colour1 = 0x00FFFF,
                                .initial = 150})), // beyond its maximum: a full bar
    };
    FrameSpec frame;
    frame.width = 160, frame.height = 100, frame.background = 0x00E0E0E0;
    // Item and definition numbers are the same here, so the number given to ObjectOfItem also
    // names the item. The third and fourth values are the position that the pixel checks start
    // from.
    frame.items = {{1, 1, 40, 10, 0, 0}, {2, 2, 40, 20, 0, 0},  {3, 3, 50, 5, 0, 0},
                   {4, 4, 50, 15, 0, 0}, {5, 5, 10, 40, 0, 0},  {6, 6, 30, 40, 0, 0},
                   {7, 7, 50, 40, 0, 0}, {8, 8, 150, 90, 0, 0}, {9, 9, 50, 25, 0, 0}};
    spec.frames = {frame};
    RenderedApp r(spec);
    FrameRunState* f = r.state();
    ASSERT_NE(f, nullptr);
    r.Loops(2);

    ObjectHeader* bar = ObjectOfItem(f, 3);
    ASSERT_NE(bar, nullptr);
    // A quarter of the 100 pixel bar, for the value 25.
    EXPECT_EQ(bar->width, 25);
    ObjectHeader* reversed = ObjectOfItem(f, 4);
    EXPECT_EQ(reversed->width, 50);
    // The left edge is the position less the hot spot, 50 + 50 = 100, so the filled half covers x
    // 100 to 149, the right end of the bar.
    EXPECT_EQ(reversed->hotSpotX, -50);
    ObjectHeader* lives = ObjectOfItem(f, 7);
    EXPECT_EQ(lives->width, 15) << "12 lives of 3 pixels in rows of 5";
    // Twelve lives in rows of 5 make rows of 5, 5 and 2: three rows of a picture 2 pixels high.
    EXPECT_EQ(lives->height, 3 * 2);
    ObjectHeader* score = ObjectOfItem(f, 2);
    // The initial score of 345 has three digits of 3 pixels.
    EXPECT_EQ(score->width, 9);
    EXPECT_EQ(score->hotSpotX, 9) << "digits stand left of their position";
    const Picture32 shown = PictureOf(r.display());
    // The minus, 1 and 2 take 9 pixels and end at the position, so they cover x 31 to 39. Their
    // bottom is at 10 and they are 5 high, so y 6 lies inside them.
    EXPECT_EQ(ColourAt(shown, 40 - 9, 6), PictureColour('k')) << "the minus of -12 first";
    EXPECT_EQ(ColourAt(shown, 40 - 1, 6), PictureColour('c')) << "the 2 last";
    EXPECT_EQ(CompareWithExpected(r.display(), kExpected, "counters-displays"), "");

    // A new value of the same size is drawn again in the same place.
    SetCounterValue(ObjectOfItem(f, 1), IntegerValue(-13));
    r.Loops(1);
    // -13 is still three pictures wide, so only the picture at x 37 to 39 differs, going from 'c'
    // to 'd'.
    EXPECT_EQ(ColourAt(PictureOf(r.display()), 40 - 1, 6), PictureColour('d')) << "the 3 shown";
}

TEST(RenderCountersTextTest, TextInFacesSizesAlignmentsAndWraps) {
    AppSpec spec;
    spec.header.windowWidth = 220, spec.header.windowHeight = 160;
    AddBankChunks(spec, kBankFonts,
                  {std::nullopt, FontItem("Arial", -12), FontItem("Times New Roman", -16),
                   FontItem("Courier New", -13), FontItem("Verdana", -11, 700), FontItem("Arial", 20)});
    // Each text is a single paragraph; a newline within the words breaks the line without starting
    // another paragraph.
    auto text = [](uint16_t font, uint16_t flags, uint32_t colour, std::string words, int32_t w, int32_t h) {
        return TextBody({.width = w, .height = h, .paragraphs = {{font, flags, colour, std::move(words)}}});
    };
    constexpr uint32_t kNonAntialiased = 0x20000000;
    // The words of each text say what its font and flags should show, which helps when reading a
    // picture that differs.
    spec.definitions = {
        Definition(1, kTextKind, text(1, 0x00, 0x000000, "Left aligned words wrap onto lines", 90, 40)),
        Definition(2, kTextKind, text(2, 0x25, 0x0000C0, "Centre", 90, 24)),
        Definition(3, kTextKind, text(3, 0x02, 0x006000, "Right\tTab", 100, 16)),
        Definition(4, kTextKind, text(4, 0x01, 0xC00000, "Bold centred words\nand a second line", 100, 30)),
        Definition(5, kTextKind, text(5, 0x08 | 0x20, 0x404040, "Bottom", 90, 30), kNonAntialiased),
        Definition(6, kTextKind, text(1, 0x04, 0x000080, "Two lines in the\nmiddle of a box", 100, 56)),
    };
    FrameSpec frame;
    frame.width = 220, frame.height = 160, frame.background = 0x00FFFFFF;
    frame.items = {{1, 1, 4, 4, 0, 0},  {2, 2, 110, 4, 0, 0},  {3, 3, 110, 30, 0, 0},
                   {4, 4, 4, 40, 0, 0}, {5, 5, 110, 50, 0, 0}, {6, 6, 4, 100, 0, 0}};
    spec.frames = {frame};
    RenderedApp r(spec);
    ASSERT_NE(r.state(), nullptr);
    r.Loops(2);

    // The vertically centred block of two lines has equal margins above and below (within what
    // the glyphs' ascent and descent leave).
    const Picture32 shown = PictureOf(r.display());
    ObjectHeader* box = ObjectOfItem(r.state(), 6);
    ASSERT_NE(box, nullptr);
    const ObjectRect& rect = box->rectangle;
    // These become the first and last rows of the box with a pixel that is not exactly the white
    // background, so faint glyph edges count too.
    int first = -1, last = -1;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (ColourAt(shown, x, y) != 0x00FFFFFFu) {
                if (first < 0) first = y;
                last = y;
            }
    // Without ink both stay -1, which is no row to measure a margin from.
    ASSERT_GE(first, 0);
    // The rectangle's bottom is exclusive, so its last row is bottom - 1. In a box from 100 to
    // 156, ink on rows 113 to 142 would leave 13 rows on both sides.
    EXPECT_NEAR(first - rect.top, rect.bottom - 1 - last, 4);
    EXPECT_EQ(CompareWithExpected(r.display(), kExpected, "text-faces"), "");
}

} // namespace

// Digits and lives are drawn with the display, not into the background: a counter that gets
// narrower shows the background where its old digits or lives stood.
TEST(RenderCountersTextTest, NarrowerCountersLeaveNothingBehind) {
    AppSpec spec;
    spec.header.windowWidth = 100, spec.header.windowHeight = 60;
    spec.header.initialLives = 3;
    std::vector<std::optional<Bytes>> images = {std::nullopt};
    for (char letter = 'a'; letter <= 'j'; ++letter)
        images.push_back(ImageItem(Picture(Block(letter, 3, 5))));
    images.push_back(ImageItem(Picture(Block('o', 4, 4)))); // image 11, a life
    AddBankChunks(spec, kBankImages, images);
    std::vector<uint16_t> digits;
    for (uint16_t i = 1; i <= 10; ++i) digits.push_back(i);
    // The counter goes from three digits to one. The lives box of 40 pixels has room for ten
    // pictures, so three lives stand in one row at x 10 to 21.
    spec.definitions = {
        Definition(1, kCounterKind, CounterBody({.images = digits, .initial = 100, .maximum = 999})),
        Definition(2, kLivesKind,
                   CounterBody({.display = 4, .width = 40, .height = 4, .images = {11}, .values = false})),
    };
    FrameSpec frame;
    frame.width = 100, frame.height = 60, frame.background = 0x00E0E0E0;
    frame.items = {{1, 1, 40, 10, 0, 0}, {2, 2, 10, 30, 0, 0}};
    spec.frames = {frame};
    RenderedApp r(spec);
    FrameRunState* f = r.state();
    ASSERT_NE(f, nullptr);
    r.Loops(2);
    // Sampled at a point neither object reaches, so the later checks compare with the background
    // as the display really holds it.
    const uint32_t paper = ColourAt(PictureOf(r.display()), 90, 50);
    Picture32 shown = PictureOf(r.display());
    // These two must hold first: if the 1 and the third life had never been drawn, the background
    // checks at the end would pass without proving anything.
    ASSERT_EQ(ColourAt(shown, 40 - 9, 6), PictureColour('b')) << "the 1 of 100";
    ASSERT_EQ(ColourAt(shown, 10 + 9, 31), PictureColour('o')) << "the third life";

    SetCounterValue(ObjectOfItem(f, 1), IntegerValue(7));
    // Lives are kept encoded, so the new number goes through StoredInt::Encode. Nothing is called
    // on the lives object itself; the following loops have to pick up the change.
    f->app->lives[0] = StoredInt::Encode(1);
    r.Loops(2);
    shown = PictureOf(r.display());
    EXPECT_EQ(ColourAt(shown, 40 - 1, 6), PictureColour('h')) << "the 7 shown";
    // The 7 covers only x 37 to 39, so 31 to 36, where the 1 and the first 0 stood, must be
    // background again.
    for (int x = 40 - 9; x < 40 - 3; ++x)
        EXPECT_EQ(ColourAt(shown, x, 6), paper) << "nothing left of 100 at x " << x;
    EXPECT_EQ(ColourAt(shown, 10 + 1, 31), PictureColour('o')) << "one life shown";
    // The life that remains covers x 10 to 13; the second and third stood at 14 to 21.
    for (int x = 10 + 4; x < 10 + 12; ++x)
        EXPECT_EQ(ColourAt(shown, x, 31), paper) << "no life left over at x " << x;
}

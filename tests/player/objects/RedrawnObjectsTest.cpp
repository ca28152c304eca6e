// Counters and texts changed between frames: what the screen shows afterwards must be what a
// frame that starts with the new value, text, colour, font or digit pictures shows. The two
// applications differ only in that, so any picture or size kept from before the change shows.
#include "extension-interface/ObjectFontRecord.h"
#include "extension-interface/ValueRecord.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/Expression.h"
#include "player/objects/CounterObject.h"
#include "player/objects/FontCache.h"
#include "player/objects/KindShared.h"
#include "player/objects/TextObject.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectTable.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsText.h"
#include "zrvs2/ZsWindow.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

enum : uint16_t { kCounterDefinition = 1, kTextDefinition = 2 };
constexpr int kDigitWidth = 6, kDigitHeight = 9;
constexpr uint32_t kFirstDigitTwo = 0x00402010, kSecondDigitTwo = 0x000020C0;

// What differs between the frame as it starts and as it is changed to.
struct Stage {
    int32_t value = 123;
    std::string text = "Score 12";
    uint32_t colour = 0x000080;
    uint16_t font = 1;
    uint32_t digitTwo = kFirstDigitTwo; // the ink of the picture of 2
    int digitTwoWidth = kDigitWidth, digitTwoHeight = kDigitHeight;
    uint32_t digitTwoKey = 0x00FF00FFu; // kZsNoColour: an opaque picture
    uint32_t digitsKey = 0x00FF00FFu;   // of the other digits
    int32_t frameHeight = 60, textY = 14;
};

// Digit pictures with holes of the see-through colour, each of its own ink and pattern.
std::vector<uint32_t> DigitColours(int digit, uint32_t ink, int width, int height = kDigitHeight) {
    std::vector<uint32_t> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) colours.push_back((x * 3 + y + digit) % 4 ? ink : 0x00FF00FFu);
    return colours;
}

Bytes DigitImage(int digit, uint32_t ink, int width = kDigitWidth, int height = kDigitHeight,
                 uint32_t key = 0x00FF00FFu) {
    ImageSpec image;
    image.width = int16_t(width), image.height = int16_t(height);
    image.transparent = key;
    image.colours = DigitColours(digit, ink, width, height);
    return ImageItem(image);
}

AppSpec StageApp(const Stage& s) {
    AppSpec spec;
    spec.header.windowWidth = 160, spec.header.windowHeight = int16_t(s.frameHeight);
    std::vector<std::optional<Bytes>> images = {std::nullopt};
    std::vector<uint16_t> digits;
    for (int d = 0; d < 10; ++d) {
        images.push_back(
            d == 2 ? DigitImage(d, s.digitTwo, s.digitTwoWidth, s.digitTwoHeight, s.digitTwoKey)
                   : DigitImage(d, 0x00101010u * uint32_t(d + 1), kDigitWidth, kDigitHeight, s.digitsKey));
        digits.push_back(uint16_t(d + 1));
    }
    AddBankChunks(spec, kBankImages, images);
    AddBankChunks(spec, kBankFonts, {std::nullopt, FontItem("Arial", -12), FontItem("Times New Roman", -20)});
    spec.definitions = {
        DefinitionSpec{.number = kCounterDefinition,
                       .kind = kCounterKind,
                       .properties = CounterBody({.images = digits, .initial = s.value, .maximum = 99999})},
        DefinitionSpec{.number = kTextDefinition,
                       .kind = kTextKind,
                       .properties =
                           TextBody({.width = 150,
                                     .height = 20,
                                     .paragraphs = {{.font = s.font, .colour = s.colour, .text = s.text}}})}};
    FrameSpec f;
    f.width = 160, f.height = s.frameHeight, f.background = 0x00E0E0E0;
    // The counter's hot spot is its bottom right corner.
    f.items = {{1, kCounterDefinition, 150, 12, 0, 0}, {2, kTextDefinition, 4, s.textY, 0, 0}};
    EventProgramWriter events;
    f.events.raw(events.bytes());
    spec.frames = {f};
    return spec;
}

std::vector<uint32_t> Screen(const RenderedApp& app) {
    const ZsSurface* d = app.display();
    std::vector<uint32_t> pixels;
    if (!d) return pixels;
    for (int y = 0; y < d->height; ++y) pixels.insert(pixels.end(), d->Row(y), d->Row(y) + d->width);
    return pixels;
}

ObjectHeader* OfDefinition(FrameRunState* f, uint16_t definition) {
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->definitionNumber == definition)
            return o;
    return nullptr;
}

void SetText(ObjectHeader* text, const std::string& string) {
    ASSERT_TRUE(SetTextString(text, string));
    ShowParagraph(text, -1);
    RedrawObject(text);
}

// The picture of 2 painted over with another ink where it is not see-through, as image edits do.
void RepaintDigitTwo(FrameRunState* f, uint32_t ink) {
    ZsInstance* bank = ZsWindowGetInstance(f->frameWindowObject);
    ZsSurface picture{};
    ASSERT_TRUE(ZsImageLock(bank, 3, &picture, 0));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if ((x * 3 + y + 2) % 4) picture.Row(y)[x] = ZsColourToPixel(ink);
    ZsImageUnlock(bank, 3, &picture);
}

// The picture of 2 let go and another made in its place, under its number.
void ReplaceDigitTwo(FrameRunState* f, uint32_t ink, int width, int height = kDigitHeight,
                     uint32_t key = 0x00FF00FFu) {
    ZsInstance* bank = ZsWindowGetInstance(f->frameWindowObject);
    while (ZsImageRelease(bank, 3) > 0) {
    }
    std::vector<uint32_t> pixels;
    for (uint32_t c : DigitColours(2, ink, width, height))
        pixels.push_back(ZsColourToPixel(c) | kZsAlphaMask);
    ASSERT_EQ(ZsImageAdd(bank, width, height, 0, 0, 0, 0, key, 0, pixels.data(),
                         pixels.size() * sizeof(uint32_t), nullptr),
              3);
}

struct Change {
    const char* what;
    std::function<void(Stage&)> stage; // the frame that starts as the change leaves it
    std::function<void(FrameRunState*, ObjectHeader* counter, ObjectHeader* text)> apply;
};

TEST(RedrawnObjectsTest, ChangesShowAsAFreshFrameShowsThem) {
    const std::vector<Change> changes = {
        {"counter value, same digit count", [](Stage& s) { s.value = 456; },
         [](FrameRunState*, ObjectHeader* c, ObjectHeader*) { SetCounterValue(c, IntegerValue(456)); }},
        {"counter value, one digit changes", [](Stage& s) { s.value = 129; },
         [](FrameRunState*, ObjectHeader* c, ObjectHeader*) { SetCounterValue(c, IntegerValue(129)); }},
        {"counter value, more digits", [](Stage& s) { s.value = 20222; },
         [](FrameRunState*, ObjectHeader* c, ObjectHeader*) { SetCounterValue(c, IntegerValue(20222)); }},
        {"counter value given as a double", [](Stage& s) { s.value = 7; },
         [](FrameRunState*, ObjectHeader* c, ObjectHeader*) { SetCounterValue(c, DoubleValue(7.0)); }},
        {"digit picture repainted", [](Stage& s) { s.digitTwo = kSecondDigitTwo; },
         [](FrameRunState* f, ObjectHeader* c, ObjectHeader*) {
             RepaintDigitTwo(f, kSecondDigitTwo);
             RedrawObject(c);
         }},
        {"digit picture replaced by a wider one",
         [](Stage& s) { s.digitTwo = kSecondDigitTwo, s.digitTwoWidth = kDigitWidth + 3; },
         [](FrameRunState* f, ObjectHeader* c, ObjectHeader*) {
             ReplaceDigitTwo(f, kSecondDigitTwo, kDigitWidth + 3);
             RedrawObject(c);
         }},
        {"digit picture replaced by a shorter one",
         [](Stage& s) { s.digitTwo = kSecondDigitTwo, s.digitTwoHeight = kDigitHeight - 4; },
         [](FrameRunState* f, ObjectHeader* c, ObjectHeader*) {
             ReplaceDigitTwo(f, kSecondDigitTwo, kDigitWidth, kDigitHeight - 4);
             RedrawObject(c);
         }},
        {"digit picture replaced by a shorter opaque one",
         [](Stage& s) {
             s.digitTwo = kSecondDigitTwo, s.digitTwoHeight = kDigitHeight - 4, s.digitTwoKey = kZsNoColour;
         },
         [](FrameRunState* f, ObjectHeader* c, ObjectHeader*) {
             ReplaceDigitTwo(f, kSecondDigitTwo, kDigitWidth, kDigitHeight - 4, kZsNoColour);
             RedrawObject(c);
         }},
        {"text content, same length", [](Stage& s) { s.text = "Score 98"; },
         [](FrameRunState*, ObjectHeader*, ObjectHeader* t) { SetText(t, "Score 98"); }},
        {"text content wraps to two lines",
         [](Stage& s) { s.text = "A much longer line of words that wraps"; },
         [](FrameRunState*, ObjectHeader*, ObjectHeader* t) {
             SetText(t, "A much longer line of words that wraps");
         }},
        {"text colour", [](Stage& s) { s.colour = 0x0000C000; },
         [](FrameRunState*, ObjectHeader*, ObjectHeader* t) { SetTextColor(t, 0x0000C000); }},
        {"text font", [](Stage& s) { s.font = 2; },
         [](FrameRunState*, ObjectHeader*, ObjectHeader* t) {
             // The face of the bank's second font, as the font actions hand it over.
             ZsLogFont face;
             face.height = -20, face.weight = 400;
             std::string("Times New Roman").copy(face.faceName, sizeof face.faceName - 1);
             ObjectFontRecord larger{};
             RecordFromFace(face, &larger);
             SetTextObjectFont(t, larger, nullptr);
         }},
    };
    for (const bool small : {false, true})
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.what) + (small ? ", objects over most of the view" : ""));
            Stage before;
            // In a view the text mostly covers, the update makes all of it again.
            if (small) before.frameHeight = 20, before.textY = 2;
            Stage after = before;
            change.stage(after);

            RenderedApp changed(StageApp(before));
            FrameRunState* f = changed.state();
            ASSERT_NE(f, nullptr);
            changed.Loops(2);
            ObjectHeader* counter = OfDefinition(f, kCounterDefinition);
            ObjectHeader* text = OfDefinition(f, kTextDefinition);
            ASSERT_NE(counter, nullptr);
            ASSERT_NE(text, nullptr);
            // Sized and drawn once more as they are, so that whatever is kept holds the old state.
            RedrawObject(counter);
            RedrawObject(text);
            changed.Loops(1);
            const std::vector<uint32_t> first = Screen(changed);
            change.apply(f, counter, text);
            changed.Loops(2);
            const std::vector<uint32_t> shown = Screen(changed);
            const int32_t width = counter->width, height = text->height;

            RenderedApp fresh(StageApp(after));
            ASSERT_NE(fresh.state(), nullptr);
            fresh.Loops(4);
            const std::vector<uint32_t> expected = Screen(fresh);
            ASSERT_FALSE(expected.empty());
            EXPECT_NE(first, expected) << "the change shows on the screen";
            EXPECT_TRUE(shown == expected) << "the changed frame shows what a fresh one does";
            EXPECT_EQ(width, OfDefinition(fresh.state(), kCounterDefinition)->width);
            EXPECT_EQ(height, OfDefinition(fresh.state(), kTextDefinition)->height);
        }
}

// A digit shorter than the others is drawn at its own size from the top of the number: below it
// the frame's background shows, whether the digits have a see-through colour or none.
TEST(RedrawnObjectsTest, BelowAShorterDigitTheBackgroundShows) {
    constexpr int kShort = kDigitHeight - 4;
    constexpr uint32_t kBackground = 0x00E0E0E0, kSeeThrough = 0x00FF00FF;
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "digits with a see-through colour" : "opaque digits");
        Stage s;
        s.digitTwoHeight = kShort;
        s.digitTwoKey = s.digitsKey = keyed ? kSeeThrough : kZsNoColour;
        RenderedApp app(StageApp(s));
        ASSERT_NE(app.state(), nullptr);
        app.Loops(2);
        const ZsSurface* d = app.display();
        ASSERT_NE(d, nullptr);
        // 123 with its bottom right corner at (150, 12): the 2 is the second of three digits.
        const int left = 150 - 3 * kDigitWidth + kDigitWidth, top = 12 - kDigitHeight;
        for (int y = 0; y < kDigitHeight; ++y)
            for (int x = 0; x < kDigitWidth; ++x) {
                uint32_t colour = kBackground;
                if (y < kShort)
                    colour = (x * 3 + y + 2) % 4 ? kFirstDigitTwo : (keyed ? kBackground : kSeeThrough);
                ASSERT_EQ(d->Row(top + y)[left + x] & kZsRgbMask, ZsColourToPixel(colour) & kZsRgbMask)
                    << "at " << x << ", " << y << " of the 2";
            }
    }
}

} // namespace

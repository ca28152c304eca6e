// Backdrop and image edits played through the frame's events: objects pasted into the background
// and added as backdrops, found again by the background tests (a falling object lands on a
// pasted obstacle and falls on once it is removed, a pasted ladder makes a ladder zone), removed at a
// point and by layer; a colour replaced in a definition's images and a picture file loaded into
// an animation frame, drawn as committed images show them; bad pictures refused.
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/PlayerServices.h"
#include "platform/Files.h"
#include "player/display/BackdropEntry.h"
#include "player/display/LadderZones.h"
#include "player/display/ObstacleTests.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/shell/FrameWindow.h"
#include "tests/support/ActiveElements.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/MovementElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/Scratch.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

using namespace zrtest;
namespace AA = ActiveActions;
namespace AE = ActiveExpressions;

namespace {

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";
constexpr uint16_t kHero = 1, kSlab = 2, kMark = 3;
constexpr int16_t kStoryboard = ObjectKind::kStoryboard;
constexpr int16_t kRemoveAtPoint = 24, kClearLayer = 25;

Group FirstLoop() {
    return Group().condition(std::move(Always().everyLoop())).condition(SystemCondition(SystemConditions::kRunOnce));
}
// Global 0 counts the loops; the group runs in loop n.
Group AtLoop(int n) {
    return Group()
        .condition(std::move(SystemCondition(SystemConditions::kCompareGlobalValue).param(GlobalIndex(0)).param(Compare(kEqual, std::to_string(n))).everyLoop()));
}
Group CountLoops() {
    return Group().condition(std::move(Always().everyLoop())).action(SetGlobal(0, "G#0 + 1"));
}
Element Paste(uint16_t object, int16_t code, int16_t obstacle) {
    return ObjectDoes(kActiveKind, object, code).param(Short(obstacle));
}

std::string Rows(int width, int height, char c) {
    std::string rows;
    for (int y = 0; y < height; ++y) rows += std::string(size_t(width), c) + "\n";
    return rows;
}

struct Stage {
    std::vector<Group> groups;
    int32_t heroX = 160, heroY = 40;
    int32_t slabX = 128, slabY = 150;
    int layers = 1;
    uint16_t slabLayer = 0;
    bool floor = false; // an obstacle backdrop along the bottom
    int32_t frameWidth = 320; // wider: the view scrolls
};

// A 320 x 240 frame: a 16 x 16 hero (hot spot in its middle) with a platform movement, a 64 x 8
// slab (hot spot at its top-left corner) and a 4 x 4 mark, neither of which moves.
AppSpec Write(const Stage& stage) {
    AppSpec spec;
    spec.header.windowWidth = 320, spec.header.windowHeight = 240;
    AddBankChunks(spec, kBankImages,
                  {std::nullopt, ImageItem(Picture(Rows(16, 16, 'a'), 8, 8)), ImageItem(Picture(Rows(64, 8, 'b'))),
                   ImageItem(Picture(".cc.\ncccc\ncccc\n.cc.\n")), ImageItem(Picture(Rows(320, 8, 'd')))});
    DefinitionSpec hero{.number = kHero,
                        .kind = kActiveKind,
                        .name = "Hero",
                        .properties = MovingActiveBody(1, {PlatformMovement(40, 30, 30, 2, 20, 40)})};
    DefinitionSpec slab{.number = kSlab, .kind = kActiveKind, .name = "Slab", .properties = ActiveBody(2)};
    DefinitionSpec mark{.number = kMark, .kind = kActiveKind, .name = "Mark", .properties = ActiveBody(3)};
    DefinitionSpec floor{.number = 4, .kind = 1, .name = "Floor", .properties = ImageBackdropBody(4, 320, 8, 1)};
    spec.definitions = {hero, slab, mark, floor};
    FrameSpec frame;
    if (stage.frameWidth != 320) {
        frame.width = stage.frameWidth;
        frame.virtualRect = std::array<int32_t, 4>{0, 0, stage.frameWidth, 240};
    }
    frame.layers = {NamedLayer("Back", 0x10)};
    if (stage.layers > 1) frame.layers.push_back(NamedLayer("Front", 0x10));
    frame.items = {{1, kHero, stage.heroX, stage.heroY, 0, 0},
                   {2, kSlab, stage.slabX, stage.slabY, 0, stage.slabLayer},
                   {3, kMark, 20, 20, 0, 0}};
    if (stage.floor) frame.items.push_back({4, 4, 0, 200, 0, 0});
    EventProgramWriter writer;
    writer.group(CountLoops());
    // Landing is the application's stop action, as for any platform game.
    writer.group(Group()
                     .condition(ObjectIs(kActiveKind, kHero, CommonConditions::kOverlapsBackdrop))
                     .action(ObjectDoes(kActiveKind, kHero, CommonActions::kStop)));
    for (const Group& g : stage.groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0, 0};
    spec.globalStrings = {""};
    return spec;
}

ObjectHeader* Find(FrameRunState* s, uint16_t definition) {
    for (int32_t n = 0; s && n < s->maxObjects; ++n)
        if (ObjectHeader* o = s->objectTable[n].object; o && o->creationId && o->definitionNumber == definition)
            return o;
    return nullptr;
}

size_t Backdrops(FrameRunState* s, size_t layer) {
    return s->frame->layers[layer].backdrops.size();
}

// The hero's y after each of the loops asked for.
std::vector<int32_t> HeroHeights(const Stage& stage, const std::vector<int>& loops) {
    PlayedApp played(Write(stage));
    EXPECT_TRUE(played.started()) << played.loadError();
    std::vector<int32_t> heights;
    for (int loop : loops) {
        if (!played.playLoops(loop)) break;
        heights.push_back(Find(played.state(), kHero)->y);
    }
    played.finish();
    return heights;
}

// The slab's top is at y 150; the hero's hot spot is 8 pixels above its bottom row.
constexpr int32_t kStandingOnSlab = 150 - 8;

TEST(BackdropEdits, APastedObstacleHoldsAFallingObjectUntilItIsRemoved) {
    const Element removeAtSlab = Action(kStoryboard, kRemoveAtPoint).param(Expr("1")).param(Expr("150")).param(Expr("152")).param(Expr("0"));
    const struct {
        const char* what;
        std::vector<Group> groups;
        bool heldAt60, heldAt120;
    } cases[] = {
        {"nothing pasted: it falls past", {}, false, false},
        {"pasted as decoration: it falls past", {FirstLoop().action(Paste(kSlab, AA::kPasteIntoBackground, 0))}, false, false},
        {"pasted as an obstacle", {FirstLoop().action(Paste(kSlab, AA::kPasteIntoBackground, 1))}, true, true},
        {"added as a platform backdrop", {FirstLoop().action(Paste(kSlab, AA::kAddBackdrop, 2))}, true, true},
        {"an obstacle backdrop removed at a point", {FirstLoop().action(Paste(kSlab, AA::kAddBackdrop, 1)), AtLoop(80).action(removeAtSlab)}, true, false},
        {"an obstacle backdrop of the layer cleared",
         {FirstLoop().action(Paste(kSlab, AA::kAddBackdrop, 1)), AtLoop(80).action(Action(kStoryboard, kClearLayer).param(Expr("1")))},
         true,
         false},
        {"removing beside it keeps it",
         {FirstLoop().action(Paste(kSlab, AA::kAddBackdrop, 1)),
          AtLoop(80).action(Action(kStoryboard, kRemoveAtPoint).param(Expr("1")).param(Expr("100")).param(Expr("152")).param(Expr("0")))},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The slab is moved away once pasted, so only what the paste left can hold the hero.
        Stage stage;
        stage.groups = c.groups;
        stage.groups.push_back(AtLoop(2).action(ObjectDoes(kActiveKind, kSlab, CommonActions::kSetPosition).param(FramePosition(0, 230))));
        const std::vector<int32_t> y = HeroHeights(stage, {60, 120});
        ASSERT_EQ(y.size(), 2u);
        EXPECT_EQ(y[0] == kStandingOnSlab, c.heldAt60) << "at loop 60: " << y[0];
        EXPECT_EQ(y[1] == kStandingOnSlab, c.heldAt120) << "at loop 120: " << y[1];
        if (!c.heldAt120) {
            EXPECT_GT(y[1], kStandingOnSlab + 16) << "it fell on";
        }
    }
}

// A slab pasted as a ladder becomes a ladder zone at its place after the display update; pasted
// as decoration over that place, the zone goes again.
TEST(BackdropEdits, APastedLadderMakesALadderZone) {
    for (int16_t obstacle : {3, 0}) {
        SCOPED_TRACE(obstacle == 3 ? "a ladder" : "a ladder, then decoration over it");
        Stage stage;
        stage.heroY = 200;
        stage.groups = {FirstLoop().action(Paste(kSlab, AA::kPasteIntoBackground, 3))};
        if (obstacle == 0) stage.groups.push_back(AtLoop(3).action(Paste(kSlab, AA::kPasteIntoBackground, 0)));
        PlayedApp played(Write(stage));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(5));
        const FrameDefinition* f = played.state()->frame;
        EXPECT_EQ(FindLadderZoneAt(f, kAllLadderLayers, 130, 152) != nullptr, obstacle == 3);
        EXPECT_EQ(FindLadderZoneAt(f, kAllLadderLayers, 127, 152), nullptr) << "left of it";
        EXPECT_EQ(FindLadderZoneAt(f, kAllLadderLayers, 130, 158), nullptr) << "below it";
        played.finish();
    }
}

TEST(BackdropEdits, BackdropListsKeepOneEntryPerPlaceAndObeyTheLayerRules) {
    const Element addMark = Paste(kMark, AA::kAddBackdrop, 1);
    const struct {
        const char* what;
        std::vector<Group> groups;
        size_t first, front;
        bool frontSprite;
    } cases[] = {
        {"a paste into the first layer keeps no entry", {FirstLoop().action(Paste(kMark, AA::kPasteIntoBackground, 1))}, 0, 0, false},
        {"added twice at one place: one entry", {FirstLoop().action(addMark), AtLoop(3).action(addMark)}, 1, 0, false},
        {"moved between: two", {FirstLoop().action(addMark), AtLoop(2).action(ObjectDoes(kActiveKind, kMark, CommonActions::kSetPosition).param(FramePosition(40, 20))), AtLoop(3).action(addMark)}, 2, 0, false},
        {"the front layer: an entry with a sprite", {FirstLoop().action(Paste(kSlab, AA::kPasteIntoBackground, 0))}, 0, 1, true},
        {"a point outside removes nothing", {FirstLoop().action(addMark), AtLoop(3).action(Action(kStoryboard, kRemoveAtPoint).param(Expr("1")).param(Expr("30")).param(Expr("30")).param(Expr("0")))}, 1, 0, false},
        {"layer 0 and a layer past the last are ignored",
         {FirstLoop().action(addMark),
          AtLoop(3).action(Action(kStoryboard, kClearLayer).param(Expr("0"))).action(Action(kStoryboard, kClearLayer).param(Expr("9"))).action(Action(kStoryboard, kRemoveAtPoint).param(Expr("-5")).param(Expr("20")).param(Expr("20")).param(Expr("0")))},
         1, 0, false},
        // The mark's corner pixel (20, 20) is see-through: by box it goes, by mask it stays.
        {"by box at a see-through pixel", {FirstLoop().action(addMark), AtLoop(3).action(Action(kStoryboard, kRemoveAtPoint).param(Expr("1")).param(Expr("20")).param(Expr("20")).param(Expr("0")))}, 0, 0, false},
        {"by mask at a see-through pixel", {FirstLoop().action(addMark), AtLoop(3).action(Action(kStoryboard, kRemoveAtPoint).param(Expr("1")).param(Expr("20")).param(Expr("20")).param(Expr("1")))}, 1, 0, false},
        {"by mask at a solid pixel", {FirstLoop().action(addMark), AtLoop(3).action(Action(kStoryboard, kRemoveAtPoint).param(Expr("1")).param(Expr("21")).param(Expr("21")).param(Expr("1")))}, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        stage.layers = 2;
        stage.slabLayer = 1;
        stage.groups = c.groups;
        PlayedApp played(Write(stage));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(5));
        FrameRunState* s = played.state();
        EXPECT_EQ(Backdrops(s, 0), c.first);
        EXPECT_EQ(Backdrops(s, 1), c.front);
        if (Backdrops(s, 1) == 1) {
            EXPECT_EQ(static_cast<BackdropEntry*>(s->frame->layers[1].backdrops[0])->sprites[0] != nullptr, c.frontSprite);
        }
        played.finish();
    }
}

// A backdrop removed in a loop that also scrolls the view is gone from the whole frame: drawn
// again whole, the background no longer shows it and the collision map no longer holds it. The
// hero stands on the slab (a backdrop of the first layer) until loop 80, where the slab is
// removed while the view moves 8 pixels.
TEST(BackdropEdits, ABackdropRemovedWhileTheViewScrollsIsGoneEverywhere) {
    Stage stage;
    stage.frameWidth = 640;
    stage.groups = {
        FirstLoop().action(Paste(kSlab, AA::kAddBackdrop, 1)),
        AtLoop(2).action(
            ObjectDoes(kActiveKind, kSlab, CommonActions::kSetPosition).param(FramePosition(0, 230))),
        AtLoop(80)
            .action(Action(kStoryboard, kRemoveAtPoint)
                        .param(Expr("1"))
                        .param(Expr("150"))
                        .param(Expr("152"))
                        .param(Expr("0")))
            .action(Action(kStoryboard, StoryboardActions::kScrollHorizontally).param(Expr("168")))};
    PlayedApp played(Write(stage));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(79));
    EXPECT_EQ(Find(played.state(), kHero)->y, kStandingOnSlab);
    const ZsSurface* shown = ZsWindowGetDisplay(FrameWindowObject(played.app()));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(ZsSurfaceGetPixel(shown, 150, 152) & 0xFFFFFF, PictureColour('b')) << "the slab is drawn";
    ASSERT_TRUE(played.playLoops(81));
    EXPECT_EQ(played.state()->scrollX, 8);
    // Its place moved 8 pixels left in the view: (120, 150) to (184, 158).
    for (const int x : {121, 150, 183})
        EXPECT_NE(ZsSurfaceGetPixel(ZsWindowGetDisplay(FrameWindowObject(played.app())), x, 152) & 0xFFFFFF,
                  PictureColour('b'))
            << x;
    EXPECT_EQ(TestBackgroundPoint(played.state(), {150, 152}, 0, 1), 0);
    ASSERT_TRUE(played.playLoops(120));
    EXPECT_GT(Find(played.state(), kHero)->y, kStandingOnSlab + 16) << "it fell on";
    played.finish();
}

// The slab on a second layer, the hero on the floor of the first.
Stage SlabInFront() {
    Stage stage;
    stage.layers = 2;
    stage.slabLayer = 1;
    stage.heroY = 200;
    return stage;
}

// Added again at its place, a ladder backdrop is brought to the top and keeps its one ladder zone.
TEST(BackdropEdits, AddingTheSameLadderAgainKeepsOneZone) {
    Stage stage = SlabInFront();
    stage.groups = {FirstLoop().action(Paste(kSlab, AA::kAddBackdrop, 3)),
                    AtLoop(3).action(Paste(kSlab, AA::kAddBackdrop, 3)),
                    AtLoop(4).action(Paste(kSlab, AA::kAddBackdrop, 3))};
    PlayedApp played(Write(stage));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(6));
    const FrameDefinition* f = played.state()->frame;
    EXPECT_EQ(Backdrops(played.state(), 1), 1u);
    EXPECT_EQ(f->layers[1].ladderZones.size(), 1u);
    EXPECT_NE(FindLadderZoneAt(f, 1, 130, 152), nullptr);
    played.finish();
}

// What the frame shows after the edits, pixel for pixel.
TEST(BackdropEdits, EditsAreDrawnAsCommitted) {
    Stage stage = SlabInFront();
    stage.groups = {
        FirstLoop()
            .action(Paste(kMark, AA::kPasteIntoBackground, 0))
            .action(Paste(kSlab, AA::kAddBackdrop, 1))
            .action(ObjectDoes(kActiveKind, kMark, AA::kReplaceColour).param(Long(int32_t(PictureColour('c')), ParameterType::kColour)).param(Long(0x0000FF, ParameterType::kColour))),
        AtLoop(2)
            .action(ObjectDoes(kActiveKind, kMark, CommonActions::kSetPosition).param(FramePosition(60, 20)))
            .action(ObjectDoes(kActiveKind, kSlab, CommonActions::kSetPosition).param(FramePosition(128, 100))),
    };
    PlayedApp played(Write(stage));
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(4));
    // The first layer holds the mark's old colour where it was pasted; the moved mark shows the
    // new colour; the slab's backdrop stays at (128, 150) under the moved slab at (128, 100).
    EXPECT_EQ(CompareWithExpected(ZsWindowGetDisplay(FrameWindowObject(played.app())), kExpected, "backdrop-edits"), "");
    played.finish();
}

// ---- pictures loaded into an animation frame

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The player path of a file beside the application.
std::string Beside(AppRecord* app, const std::string& name) {
    const std::string& file = app->dataFilePath;
    return file.substr(0, file.find_last_of('\\') + 1) + name;
}
std::string NativeBeside(AppRecord* app, const std::string& name) {
    return PlNativePath(Beside(app, name));
}

// The file named by global string 0, which the test sets once the application's place is known.
Element LoadInto(int frame = 0, int hotX = 0) {
    return ObjectDoes(kActiveKind, kMark, AA::kLoadImage)
        .param(StringExpr("GS#0"))
        .param(Short(0, ParameterType::kAnimation))
        .param(Expr("0"))
        .param(Expr(std::to_string(frame)))
        .param(Expr(std::to_string(hotX)))
        .param(Expr("0"))
        .param(Expr("0"))
        .param(Expr("0"))
        .param(Long(-1, ParameterType::kColour));
}

// A 31 x 5 picture: red with a blue column at x 30.
Picture32 Striped() {
    Picture32 p;
    p.width = 31, p.height = 5;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 31; ++x) p.pixels.push_back(x == 30 ? 0x0000FF : 0xFF0000);
    return p;
}

// A picture beside the application, named by global string 0, replaces frame 0 of the mark's animation.
TEST(BackdropEdits, APictureFileReplacesAnAnimationFrame) {
    Stage stage;
    stage.heroY = 200;
    stage.groups = {AtLoop(2).action(LoadInto(0, 100000))};
    PlayedApp played(Write(stage));
    PlayedApp* current = &played;
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(WritePng(NativeBeside(played.app(), "stripe.png"), Striped()));
    ASSERT_TRUE(played.playLoops(1));
    SetGlobalString(played.app(), 0, Beside(played.app(), "stripe.png").c_str());
    ASSERT_TRUE(played.playLoops(4));
    ObjectHeader* mark = Find(current->state(), kMark);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->width, 31);
    EXPECT_EQ(mark->height, 5);
    EXPECT_EQ(mark->hotSpotX, 15) << "100000 is the centre, toward zero";
    // (0, 0) is red: the picture has no see-through colour, so red became it.
    const ZsImageHeader* h = ZsImageGetHeader(played.state()->bank, MotionPartOf(mark)->image);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->transparent, 0x0000FFu) << "colour values keep red in the low byte";
    EXPECT_EQ(CompareWithExpected(ZsWindowGetDisplay(FrameWindowObject(played.app())), kExpected, "image-loaded"), "");
    played.finish();
}

// A hot spot an action gives is held within the largest frame's side: the display's and the
// collision pass's places (the object's place minus its hot spot) stay inside 32 bits. (The mark
// then lies past the play area and is destroyed; the loaded image keeps the held hot spot.)
TEST(BackdropEdits, AHotSpotGivenWithAPictureIsHeldToTheLargestFrameSide) {
    for (int32_t hotX : {INT32_MAX, -INT32_MAX}) {
        SCOPED_TRACE(hotX);
        Stage stage;
        stage.heroY = 200;
        stage.groups = {AtLoop(2).action(LoadInto(0, hotX))};
        PlayedApp played(Write(stage));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(WritePng(NativeBeside(played.app(), "stripe.png"), Striped()));
        ASSERT_TRUE(played.playLoops(1));
        SetGlobalString(played.app(), 0, Beside(played.app(), "stripe.png").c_str());
        ASSERT_TRUE(played.playLoops(4));
        const ResourceBanks* banks = ResourceBanksOf(played.app());
        ASSERT_NE(banks, nullptr);
        int loaded = 0;
        for (size_t i = 0; i < banks->runTimeImages.size(); ++i)
            if (banks->runTimeImages[i]) loaded = int(i);
        const ZsImageHeader* h = loaded ? ZsImageGetHeader(played.state()->bank, loaded) : nullptr;
        ASSERT_NE(h, nullptr) << "the picture is loaded";
        EXPECT_EQ(h->width, 31);
        EXPECT_EQ(h->hotX, hotX > 0 ? 0x100000 : -0x100000);
        played.finish();
    }
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(v >> shift));
}
void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBe32(out, uint32_t(data.size()));
    const size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBe32(out, uint32_t(crc32(0, out.data() + at, uInt(out.size() - at))));
}

// A black RGB PNG whose image data is that many zero bytes, packed (a black row is a zero
// filter byte and zero pixels, so the size's own count makes a whole picture).
std::vector<uint8_t> BlackPng(uint32_t width, uint32_t height, bool interlaced, uint64_t dataBytes) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header;
    PutBe32(header, width);
    PutBe32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, uint8_t(interlaced)});
    PngChunk(out, "IHDR", header);
    z_stream z{};
    deflateInit(&z, 9);
    static const std::vector<uint8_t> zeros(1 << 16, 0);
    std::vector<uint8_t> packed, buffer(1 << 16);
    for (uint64_t left = dataBytes;;) {
        const uInt n = uInt(std::min<uint64_t>(left, zeros.size()));
        left -= n;
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            packed.insert(packed.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH) break;
    }
    deflateEnd(&z);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> Jpeg() {
    std::vector<uint8_t> jpeg;
    const std::vector<uint8_t> pixels(8 * 8 * 3, 200);
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &jpeg, 8, 8, 3, pixels.data(), 90);
    return jpeg;
}

// A JPEG with a table of 300 codes (255 of 16 bits and 45 of 15) put before its own tables, in a
// segment of the given length (its own: 2 + 17 + 300).
std::vector<uint8_t> LongTableJpeg(uint16_t length = 2 + 17 + 300) {
    std::vector<uint8_t> jpeg = Jpeg();
    std::vector<uint8_t> table = {0xFF, 0xC4, uint8_t(length >> 8), uint8_t(length), 0x01}; // DC table 1
    for (int i = 0; i < 16; ++i) table.push_back(i == 14 ? 45 : i == 15 ? 255 : 0);
    table.insert(table.end(), 300, 0);
    jpeg.insert(jpeg.begin() + 2, table.begin(), table.end());
    return jpeg;
}

// A JPEG whose scan codes its first component with tables 3, which no segment defines.
std::vector<uint8_t> UndefinedTableJpeg() {
    std::vector<uint8_t> jpeg = Jpeg();
    const uint8_t scan[] = {0xFF, 0xDA};
    const auto at = std::search(jpeg.begin(), jpeg.end(), std::begin(scan), std::end(scan));
    if (at + 6 < jpeg.end()) at[6] = 0x33; // marker, length, count, first component's number
    return jpeg;
}

// Each bad picture, or a name it may not open, leaves the image as it was and makes none.
TEST(BackdropEdits, BadPicturesAreRefusedWithTheImageUnchanged) {
    ScratchFolder elsewhere;
    ASSERT_TRUE(WritePng(elsewhere.nativeFile("outside.png"), Striped()));
    std::vector<uint8_t> png;
    {
        ScratchFolder tmp;
        ASSERT_TRUE(WritePng(tmp.nativeFile("p.png"), Striped()));
        png = ReadBytes(tmp.nativeFile("p.png"));
    }
    ASSERT_GT(png.size(), 33u);
    // A header that claims 100000 x 100000 pixels (its checksum is not looked at before the size).
    std::vector<uint8_t> huge = png;
    for (int i : {16, 20}) huge[size_t(i)] = 0x00, huge[size_t(i) + 1] = 0x01, huge[size_t(i) + 2] = 0x86, huge[size_t(i) + 3] = 0xA0;
    std::vector<uint8_t> truncated(png.begin(), png.begin() + 40);
    std::vector<uint8_t> garbage(200, 0x5A);
    const struct {
        const char* what;
        std::string name; // beside the application, unless it starts with '/'
        std::vector<uint8_t> bytes;
        bool write = true;
        int frame = 0;
    } cases[] = {
        {"an empty file", "empty.png", {}},
        {"not a picture", "garbage.png", garbage},
        {"a picture cut short", "short.png", truncated},
        {"a picture too large", "huge.png", huge},
        // One colour packs tightly: a file of some 50 KB.
        {"a picture of more pixels than a picture may have", "wide.png",
         BlackPng(4097, 4096, false, 4096ull * (1 + 3 * 4097))},
        // The decoder would unpack all of it: it only looks for enough bytes.
        {"an interlaced picture whose data unpacks past its size", "packed.png",
         BlackPng(8, 8, true, 20 << 20)},
        {"a JPEG whose code table lists more than 256 codes", "codes.jpg", LongTableJpeg()},
        // The decoder reads a table's counts whole however few bytes its segment says are left.
        {"the same table in a segment that says it holds 5 bytes", "short.jpg", LongTableJpeg(2 + 5)},
        {"a JPEG whose scan names a table no segment defines", "undefined.jpg", UndefinedTableJpeg()},
        {"no such file", "missing.png", {}, false},
        {"a file outside the application's folders", elsewhere.playerFile("outside.png"), {}, false},
        {"a frame the animation does not have", "good.png", png, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        stage.heroY = 200;
        stage.groups = {AtLoop(2).action(LoadInto(c.frame))};
        PlayedApp played(Write(stage));
        ASSERT_TRUE(played.started());
        if (c.write) {
            ASSERT_TRUE(WriteBytes(NativeBeside(played.app(), c.name), c.bytes));
        }
        ASSERT_TRUE(played.playLoops(1));
        const bool outside = c.name.find('\\') != std::string::npos;
        SetGlobalString(played.app(), 0, (outside ? c.name : Beside(played.app(), c.name)).c_str());
        ObjectHeader* mark = Find(played.state(), kMark);
        ASSERT_NE(mark, nullptr);
        const int32_t before = MotionPartOf(mark)->image;
        const int images = ZsImageCount(played.state()->bank);
        ASSERT_TRUE(played.playLoops(4));
        EXPECT_EQ(MotionPartOf(mark)->image, before);
        EXPECT_EQ(mark->width, 4);
        EXPECT_EQ(ZsImageCount(played.state()->bank), images) << "no image made";
        played.finish();
    }
}

// An image replaced by an edit loses the reference its definition held: the mark's image, used
// by one definition of the frame, has one reference, and is gone once the colour change or the
// loaded picture took its place.
TEST(BackdropEdits, AnImageReplacedByAnEditIsReleased) {
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "a picture file" : "a colour change");
        Stage stage;
        stage.heroY = 200;
        const Element change = picture ? LoadInto(0)
                                       : ObjectDoes(kActiveKind, kMark, AA::kReplaceColour)
                                             .param(Long(int32_t(PictureColour('c')), ParameterType::kColour))
                                             .param(Long(0x0000FF, ParameterType::kColour));
        stage.groups = {AtLoop(3).action(Element(change))};
        PlayedApp played(Write(stage));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(WritePng(NativeBeside(played.app(), "stripe.png"), Striped()));
        ASSERT_TRUE(played.playLoops(1));
        SetGlobalString(played.app(), 0, Beside(played.app(), "stripe.png").c_str());
        ObjectHeader* mark = Find(played.state(), kMark);
        ASSERT_NE(mark, nullptr);
        const int32_t before = MotionPartOf(mark)->image;
        ZsImageInfo info;
        ASSERT_TRUE(ZsImageGetInfo(played.state()->bank, before, &info));
        EXPECT_EQ(info.useCount, 1);
        ASSERT_TRUE(played.playLoops(4));
        EXPECT_NE(MotionPartOf(mark)->image, before);
        EXPECT_FALSE(ZsImageGetInfo(played.state()->bank, before, &info)) << "released";
        ASSERT_TRUE(ZsImageGetInfo(played.state()->bank, MotionPartOf(mark)->image, &info));
        played.finish();
    }
}

} // namespace

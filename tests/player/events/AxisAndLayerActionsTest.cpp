// Set x and set y on the movements that place an object their own way (a path moves its whole
// path, a plug-in is told), also with the value the object already has; set layer puts the
// object in front of what its new layer holds; the font size of a text object. Applications
// written by the application writer and played by the real player path.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectLayout.h"
#include "player/runtime/EventCodes.h"
#include "player/runtime/ObjectList.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsSurface.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace CC = CommonConditions;
namespace CA = CommonActions;
namespace CE = CommonExpressions;

namespace {

constexpr uint16_t kWall = 1, kHero = 2;

Group FirstLoop() {
    return Group()
        .condition(std::move(Always().everyLoop()))
        .condition(SystemCondition(SystemConditions::kRunOnce));
}
Element HeroDoes(int16_t code) {
    return ObjectDoes(kActiveKind, kHero, code);
}
std::string HeroX() {
    return ObjectExpr(kActiveKind, CE::kX, kHero);
}
std::string HeroY() {
    return ObjectExpr(kActiveKind, CE::kY, kHero);
}

// A 16 x 16 hero (hot spot in the middle) at (x, 100) with that movement, and a 32 x 32 wall
// (an obstacle) at (100, 92).
AppSpec MovingHero(const MovementSpec& movement, int32_t x, const std::vector<Group>& groups) {
    AppSpec spec;
    AddImages(spec, {Block(16, 16, 'a', 8, 8)});
    spec.definitions = {
        {.number = kWall, .kind = 0, .properties = ShapeBackdropBody(2, 1, 0x00404040, 32, 32, 0, 0, 1)},
        {.number = kHero,
         .kind = kActiveKind,
         .name = "Hero",
         .properties = MovingActiveBody(1, {movement})}};
    FrameSpec frame;
    frame.items = {{1, kWall, 100, 92, 0, 0}, {2, kHero, x, 100, 0, 0}};
    EventProgramWriter writer;
    for (const Group& g : groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    return spec;
}
ObjectHeader* Hero(FrameRunState* f) {
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->definitionNumber == kHero)
            return o;
    return nullptr;
}

// A path at speed 128 covers 16 pixels a loop in two steps of 8, with the collision handling
// after each. From x = 28 the first step of loop 5 reaches x = 100, where the hero (x - 8 to
// x + 7) first meets the wall (x 100 to 131); the wall's event sets one axis. Path movements
// place through their own routine, which also tells the movement that an event changed it:
// the rest of that loop's movement is cut, so loop 5 ends at the step's place, whatever the
// value. A changed x moves the whole path with it: 50 further on, it goes on from there.
TEST(AxisActions, APathMovesItsWholePathAndIsCutEvenByTheSameValue) {
    struct Case {
        const char* what;
        int16_t action;
        std::string value;
        int32_t loop5, loop6; // x after loops 5 and 6
    };
    const Case kCases[] = {
        {"set x to its own x", CA::kSetX, HeroX(), 100, 116},
        {"set y to its own y", CA::kSetY, HeroY(), 100, 116},
        {"set x 50 further", CA::kSetX, HeroX() + " + 50", 150, 166},
    };
    const MovementSpec path = PathMovement({{128, 400, 0, 0, ""}}, false, false, false);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PlayedApp played(MovingHero(path, 28,
                                    {Group()
                                         .condition(ObjectIs(kActiveKind, kHero, CC::kOverlapsBackdrop))
                                         .action(HeroDoes(c.action).param(Expr(c.value)))}));
        ASSERT_TRUE(played.started()) << played.loadError();
        ASSERT_TRUE(played.playLoops(4));
        ASSERT_EQ(Hero(played.state())->x, 28 + 4 * 16);
        ASSERT_TRUE(played.playLoops(5));
        EXPECT_EQ(Hero(played.state())->x, c.loop5);
        ASSERT_TRUE(played.playLoops(6));
        EXPECT_EQ(Hero(played.state())->x, c.loop6);
        EXPECT_EQ(Hero(played.state())->y, 100);
        played.finish();
    }
}

// A plug-in movement's x and y entries receive every set x and set y, also with the value the
// object already has; the entries place the object.
TEST(AxisActions, APluginIsToldEveryAxisItIsGiven) {
    AppSpec spec = MovingHero(PluginMovement("TestMovement", 1, Bytes().i16(3).i16(0)), 160,
                              {FirstLoop()
                                   .action(HeroDoes(CA::kSetX).param(Expr(HeroX())))
                                   .action(HeroDoes(CA::kSetY).param(Expr(HeroY())))
                                   .action(HeroDoes(CA::kSetX).param(Expr("40")))});
    spec.extraChunks.push_back({kIdMovementPlugins, MovementPluginList({"TestMovement"})});
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(1));
    FrameRunState* f = played.state();
    ObjectHeader* hero = Hero(f);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(f->services.MovementPluginCallService, nullptr);
    EXPECT_EQ(f->services.MovementPluginCallService(hero, 0x78, 0), 2) << "set x calls";
    EXPECT_EQ(f->services.MovementPluginCallService(hero, 0x79, 0), 1) << "set y calls";
    EXPECT_EQ(hero->x, 40);
    EXPECT_EQ(hero->y, 100);
    played.finish();
}

// A place an action gives is held within the farthest place a frame item may have, whatever
// moves the object: the display's and the collision pass's sums of a place and a size stay
// inside 32 bits.
TEST(AxisActions, APlaceBeyondTheFarthestIsHeldThere) {
    constexpr int32_t kFarthest = 1 << 29;
    const std::pair<const char*, MovementSpec> kMovements[] = {
        {"static", StaticMovement()},
        {"plug-in", PluginMovement("TestMovement", 1, Bytes().i16(3).i16(0))},
    };
    for (const auto& [what, movement] : kMovements) {
        SCOPED_TRACE(what);
        // Read back at once: so far outside the play area, the hero is gone at the loop's end.
        AppSpec spec = MovingHero(movement, 160,
                                  {FirstLoop()
                                       .action(HeroDoes(CA::kSetX).param(Expr("2147483647")))
                                       .action(HeroDoes(CA::kSetY).param(Expr("0 - 2147483647 - 1")))
                                       .action(SetGlobal(0, HeroX()))
                                       .action(SetGlobal(1, HeroY()))});
        spec.extraChunks.push_back({kIdMovementPlugins, MovementPluginList({"TestMovement"})});
        spec.globalValues = {0, 0};
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << played.loadError();
        ASSERT_TRUE(played.playLoops(3));
        EXPECT_EQ(played.globalInt(0), kFarthest);
        EXPECT_EQ(played.globalInt(1), -kFarthest);
        played.finish();
    }
}

// Objects made at the frame's start take their layer's next display order: on layer 2 the
// green one 1, the blue one 2; the red one, on layer 1, 1. Set layer 2 gives the red one the
// counter's next value, 3: it is drawn in front of both. (Keeping its order 1, it would be
// drawn behind the blue one.)
TEST(LayerActions, SetLayerPutsTheObjectInFrontOfItsNewLayer) {
    AppSpec spec;
    spec.header.windowWidth = 100, spec.header.windowHeight = 60;
    AddBankChunks(spec, kBankImages,
                  {std::nullopt, ImageItem(Picture(std::string(8, 'r') + "\n")),
                   ImageItem(Picture(std::string(8, 'g') + "\n")),
                   ImageItem(Picture(std::string(8, 'b') + "\n"))});
    spec.definitions = {{.number = 1, .kind = kActiveKind, .properties = ActiveBody(1)},
                        {.number = 2, .kind = kActiveKind, .properties = ActiveBody(2)},
                        {.number = 3, .kind = kActiveKind, .properties = ActiveBody(3)}};
    FrameSpec frame;
    frame.width = 100, frame.height = 60;
    frame.layers = {NamedLayer("One"), NamedLayer("Two")};
    frame.items = {{1, 1, 20, 20, 0, 0}, {2, 2, 20, 20, 0, 1}, {3, 3, 20, 20, 0, 1}};
    EventProgramWriter writer;
    writer.group(FirstLoop().action(ObjectDoes(kActiveKind, 1, CA::kSetLayer).param(Expr("2"))));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    RenderedApp rendered(spec);
    ASSERT_NE(rendered.app(), nullptr);
    rendered.Loops(3);
    const ZsSurface* display = rendered.display();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(ZsSurfaceGetPixel(display, 23, 20), PictureColour('r'));
}

// Set font size: height = -(size · 96 / 72), so 12 points store -16 and -12 points store 16;
// the font size expression answers |height| · 72 / 96, 12 for both.
TEST(FontActions, SetFontSizeStoresTheHeightOfThePoints) {
    struct Case {
        const char* size;
        int32_t read;
    };
    const Case kCases[] = {{"12", 12}, {"-12", 12}, {"9", 9}, {"0", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        constexpr uint16_t kText = 1;
        AppSpec spec;
        spec.definitions = {
            {.number = kText,
             .kind = kTextKind,
             .name = "Text",
             .properties = TextBody({.width = 40, .height = 12, .paragraphs = {{.text = "One"}}})}};
        FrameSpec frame;
        frame.items = {{1, kText, 10, 10, 0, 0}};
        EventProgramWriter writer;
        writer.group(
            FirstLoop()
                .action(ObjectDoes(kTextKind, kText, CA::kSetFontSize).param(Expr(c.size)).param(Expr("0")))
                .action(SetGlobal(0, ObjectExpr(kTextKind, CE::kFontSize, kText))));
        frame.events.raw(writer.bytes());
        spec.frames = {frame};
        spec.globalValues = {-1};
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << played.loadError();
        ASSERT_TRUE(played.playLoops(1));
        EXPECT_EQ(played.globalInt(0), c.read);
        played.finish();
    }
}

} // namespace

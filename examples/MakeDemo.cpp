// Writes the demo application: three scenery frames at 60 loops per second, each with a background
// colour and its layers (ground pasted into the background, clouds at half speed, stars on a
// layer that wraps), placing backdrops and active objects that show the pictures of its bank.
// After a still moment, each frame's events sweep the view across its 1280-pixel area and back,
// 8 pixels a loop, so that every layer moves at its own speed. In the first frame a tune plays
// over and over, and once the sweep has begun the heroes jump with a sound every second. P in any
// of them opens the physics frame: the arrows drive a pusher into boxes, a ball rolls down a ramp
// into a stack. L opens the climbing frame: the hero walks under the side arrows, jumps under up
// and a side arrow together, and climbs its ladders to two platforms.
#include "platform/Keys.h"
#include "player/runtime/EventCodes.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/InputElements.h"
#include "tests/support/MovementElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PhysicsGameElements.h"
#include "tests/support/RenderApp.h"
#include "tests/support/probe/ProbeApps.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace zrtest;

constexpr uint32_t kSeeThrough = 0x00FF00FF;

// Pictures drawn by a colour routine of (x, y): see-through where it answers kSeeThrough.
template <class Colour>
Bytes Painted(int16_t width, int16_t height, int16_t hotX, int16_t hotY, Colour colour) {
    ImageSpec image;
    image.width = width, image.height = height, image.hotX = hotX, image.hotY = hotY;
    image.transparent = kSeeThrough;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.colours.push_back(colour(x, y));
    return ImageItem(image);
}

constexpr int kLadderHeight = 120;

uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16;
}

// Bank images, by index: 1 ground, 2 and 3 the hero looking right, 4 and 5 looking left, 6 a
// cloud, 7 a star, 8 a ladder.
std::vector<std::optional<Bytes>> Images() {
    auto ground = Painted(64, 40, 0, 0, [](int x, int y) {
        return y < 4 ? Rgb(60, 160, 40) : Rgb(110 + (x * 7 + y * 3) % 30, 70 + y, 30);
    });
    auto hero = [](bool left, int step) {
        return Painted(32, 32, 16, 16, [=](int x, int y) {
            const int dx = x - 16, dy = y - 16;
            if (dx * dx + dy * dy > 15 * 15) return kSeeThrough;
            const int eye = left ? 9 : 22;
            if (std::abs(x - eye) < 3 && std::abs(y - 11) < 3) return Rgb(255, 255, 255);
            return Rgb(200 + step * 40, 60 + y * 3, 40);
        });
    };
    auto cloud = Painted(96, 40, 0, 0, [](int x, int y) {
        const double a = (x - 48) / 48.0, b = (y - 24) / 16.0, c = (x - 30) / 22.0, d = (y - 14) / 12.0;
        return a * a + b * b < 1 || c * c + d * d < 1 ? Rgb(240, 240, 250) : kSeeThrough;
    });
    auto star = Painted(8, 8, 0, 0, [](int x, int y) {
        return (x == 3 || x == 4 || y == 3 || y == 4) ? Rgb(255, 240, 160) : kSeeThrough;
    });
    auto ladder = Painted(32, kLadderHeight, 0, 0, [](int x, int y) {
        return x < 4 || x >= 28 || y % 16 < 3 ? Rgb(170, 120, 60) : kSeeThrough;
    });
    return {std::nullopt, ground, hero(false, 0), hero(false, 1), hero(true, 0),
            hero(true, 1), cloud,  star,          ladder};
}

std::vector<DefinitionSpec> Definitions() {
    DefinitionSpec ground;
    ground.number = 1;
    ground.kind = 1; // image backdrop, an obstacle
    ground.name = "Ground";
    ground.properties = ImageBackdropProperties(1, 1);
    DefinitionSpec sky;
    sky.number = 2;
    sky.kind = 0; // shape backdrop with a solid fill
    sky.name = "Cloud";
    sky.properties = ShapeBackdropProperties(1, 0x00F0F0F0);
    DefinitionSpec hero;
    hero.number = 3;
    hero.name = "Hero";
    PropertiesSpec heroProperties;
    heroProperties.objectFlags = 0x0220; // animated, shown by a sprite
    heroProperties.animations = {Animation{{0, {2, 3}}, {16, {4, 5}}}};
    hero.properties = PropertiesBody(heroProperties);
    // The player's score as text, right-aligned on its position.
    DefinitionSpec score{.number = 4,
                         .kind = kScoreKind,
                         .name = "Score",
                         .properties = CounterBody({.display = 5,
                                                    .width = 160,
                                                    .height = 28,
                                                    .font = 1,
                                                    .colour1 = Rgb(255, 230, 120),
                                                    .values = false})};
    DefinitionSpec cloud;
    cloud.number = 5;
    cloud.kind = 1;
    cloud.name = "Big cloud";
    cloud.properties = ImageBackdropBody(6, 96, 40);
    DefinitionSpec star;
    star.number = 6;
    star.kind = 1;
    star.name = "Star";
    star.properties = ImageBackdropBody(7, 8, 8);
    DefinitionSpec ghost = hero;
    ghost.number = 7;
    ghost.name = "Ghost";
    ghost.inkEffect = 1; // half see-through
    ghost.effectParameter = 64;
    ground.properties = ImageBackdropBody(1, 64, 40, 1);
    DefinitionSpec line{
        .number = 8,
        .kind = kTextKind,
        .name = "Line",
        .properties = TextBody(
            {.width = 400,
             .height = 28,
             .paragraphs = {
                 {.font = 1, .flags = 0x25, .colour = Rgb(255, 255, 255), .text = "Welcome to the demo"}}})};
    // The climbing frame's hero, player 1's: stopped and walking animations by direction.
    DefinitionSpec climber = hero;
    climber.number = 9;
    climber.name = "Climber";
    PropertiesSpec climberProperties = heroProperties;
    climberProperties.animations = {Animation{{0, {2}}, {16, {4}}}, Animation{{0, {2, 3}}, {16, {4, 5}}}};
    climberProperties.movements = {PlatformMovement(50, 40, 40, 1, 20, 50)};
    climber.properties = PropertiesBody(climberProperties);
    DefinitionSpec ladder{.number = 10,
                          .kind = 1,
                          .name = "Ladder",
                          .properties = ImageBackdropBody(8, 32, kLadderHeight, 3)};
    return {ground, sky, hero, score, cloud, star, ghost, line, climber, ladder};
}

// Global 0 is the view's left edge, global 1 its step (turned round at either end of the frame),
// global 2 the frame's loops: the view stands still for the first 240 (4 seconds), so that the
// frame is first seen as it opens.
// The tune (music 0) starts with the frame, for ever. Once the still moment is over, global 3
// counts the loops of a jump: at 60 the heroes leap 24 pixels up with the jump sound (sample 0),
// at 75 they land. The still picture stays as it was.
void AddJumps(EventProgramWriter& program) {
    constexpr int16_t kSound = -2, kStoryboard = -3, kHeroes = 3;
    auto everyLoop = [](Element condition) { return Group().condition(std::move(condition.everyLoop())); };
    auto heroesTo = [](const char* y) {
        return ObjectDoes(kActiveKind, kHeroes, CommonActions::kSetY).param(Expr(y));
    };
    program.group(everyLoop(Condition(kStoryboard, -1))
                      .action(Action(kSound, 5).param(SoundParam(7, 0)).param(Expr("0"))));
    program.group(everyLoop(CompareGlobal(2, kGreaterOrEqual, "240")).action(AddToGlobal(3, "1")));
    program.group(everyLoop(CompareGlobal(3, kEqual, "60"))
                      .action(heroesTo("400"))
                      .action(Action(kSound, 0).param(SoundParam(6, 0))));
    program.group(
        everyLoop(CompareGlobal(3, kGreaterOrEqual, "75")).action(heroesTo("424")).action(SetGlobal(3, "0")));
}

Bytes SweepEvents(bool jumps) {
    constexpr int16_t kStoryboard = -3;
    const char* kStill = "240";
    auto everyLoop = [](Element condition) { return Group().condition(std::move(condition.everyLoop())); };
    auto sweeping = [&](Element condition) {
        return everyLoop(CompareGlobal(2, kGreaterOrEqual, kStill)).condition(std::move(condition));
    };
    EventProgramWriter program;
    program.group(everyLoop(Condition(kStoryboard, -1))
                      .action(SetGlobal(0, "0"))
                      .action(SetGlobal(1, "8"))
                      .action(SetGlobal(2, "0")));
    program.group(everyLoop(Always()).action(AddToGlobal(2, "1")));
    program.group(
        Group().condition(KeyPressed('P').everyLoop()).action(Action(kStoryboard, 2).param(Expr("4"))));
    program.group(
        Group().condition(KeyPressed('L').everyLoop()).action(Action(kStoryboard, 2).param(Expr("5"))));
    program.group(sweeping(CompareGlobal(0, kGreaterOrEqual, "640")).action(SetGlobal(1, "-8")));
    program.group(sweeping(CompareGlobal(0, kLessOrEqual, "0")).action(SetGlobal(1, "8")));
    program.group(everyLoop(CompareGlobal(2, kGreaterOrEqual, kStill))
                      .action(AddToGlobal(0, "G#1"))
                      .action(Action(kStoryboard, 8).param(Expr("G#0 + 320")))); // centred: left edge G#0
    if (jumps) AddJumps(program);
    Bytes events;
    events.raw(program.bytes());
    return events;
}

FrameSpec DemoFrame(const char* name, uint32_t background, bool jumps = false) {
    FrameSpec frame = NamedFrame(name);
    frame.width = 640;
    frame.height = 480;
    frame.background = background;
    frame.flags = 0x0001; // the title shows the frame's name
    LayerSpec back = NamedLayer("Background");
    LayerSpec stars = NamedLayer("Stars", 0x10 | 0x01 | 0x20); // a quarter speed, wrapping round
    stars.coefficientX = 0.25f;
    LayerSpec clouds = NamedLayer("Clouds");
    clouds.flags |= 0x01; // scrolls at half speed
    clouds.coefficientX = 0.5f;
    LayerSpec play = NamedLayer("Play");
    frame.layers = {back, stars, clouds, play};
    uint16_t handle = 1;
    for (int32_t x = 0; x < 1280; x += 64) frame.items.push_back({handle++, 1, x, 440, 0, 0});
    for (int i = 0; i < 24; ++i)
        frame.items.push_back({handle++, 6, (i * 83) % 640, 20 + (i * 37) % 200, 0, 1});
    frame.items.push_back({handle++, 2, 500, 300, 0, 2});
    frame.items.push_back({handle++, 5, 100, 60, 0, 2});
    frame.items.push_back({handle++, 5, 420, 110, 0, 2});
    frame.items.push_back({handle++, 5, 900, 80, 0, 2});
    for (int i = 0; i < 6; ++i) frame.items.push_back({handle++, 3, 80 + i * 90, 424, 0, 3});
    frame.items.push_back({handle++, 7, 300, 380, 0, 3});
    frame.items.push_back({handle++, 4, 624, 44, 0, 3});
    frame.items.push_back({handle++, 8, 120, 400, 0, 3});
    frame.virtualRect = std::array<int32_t, 4>{0, 0, 1280, 480};
    frame.movementRateBase = 60;
    frame.events = SweepEvents(jumps);
    return frame;
}

// The climbing frame, the fifth: ground along the bottom, a platform on the right reached by a
// ladder beside it, and a higher one on the left reached by a ladder standing on the first.
// Return goes back to the first frame.
FrameSpec ClimbFrame() {
    constexpr int16_t kStoryboard = -3;
    constexpr uint16_t kGround = 1, kClimber = 9, kLadder = 10;
    FrameSpec frame = NamedFrame("Climb");
    frame.width = 640;
    frame.height = 480;
    frame.background = 0x00502818;
    frame.flags = 0x0001;
    frame.movementRateBase = 60;
    uint16_t handle = 1;
    for (int32_t x = 0; x < 640; x += 64) frame.items.push_back({handle++, kGround, x, 440, 0, 0});
    for (int32_t x = 384; x < 640; x += 64) frame.items.push_back({handle++, kGround, x, 320, 0, 0});
    for (int32_t x = 144; x < 400; x += 64) frame.items.push_back({handle++, kGround, x, 200, 0, 0});
    frame.items.push_back({handle++, kLadder, 352, 440 - kLadderHeight, 0, 0});
    frame.items.push_back({handle++, kLadder, 400, 320 - kLadderHeight, 0, 0});
    frame.items.push_back({handle++, kClimber, 96, 424, 0, 0});
    EventProgramWriter program;
    // The hero stops on what it meets: the ground, the platforms and the frame's four sides.
    const Element sides[] = {ObjectIs(kActiveKind, kClimber, CommonConditions::kOverlapsBackdrop),
                             ObjectIs(kActiveKind, kClimber, CommonConditions::kLeftPlayArea).param(Short(15))};
    for (const Element& condition : sides)
        program.group(Group().condition(Element(condition)).action(ObjectDoes(kActiveKind, kClimber, CommonActions::kStop)));
    program.group(
        Group().condition(KeyPressed(0x0D).everyLoop()).action(Action(kStoryboard, 2).param(Expr("1"))));
    frame.events.raw(program.bytes());
    return frame;
}

// The physics frame, the fourth: its definitions and images after the others'. Return goes back
// to the first frame, R plays it again.
FrameSpec PhysicsFrame(AppSpec& spec, std::vector<std::optional<Bytes>>& images) {
    constexpr int16_t kStoryboard = -3;
    PhysicsGame game;
    game.firstDefinition = uint16_t(spec.definitions.size() + 1);
    game.firstImage = uint16_t(images.size());
    game.frameRate = 60;
    game.loops = 1 << 30; // it plays on
    game.moreGroups = {
        Group().condition(KeyPressed(0x0D).everyLoop()).action(Action(kStoryboard, 2).param(Expr("1"))),
        Group().condition(KeyPressed('R').everyLoop()).action(Action(kStoryboard, 6))};
    for (const ImageSpec& image : game.images()) images.push_back(ImageItem(image));
    for (const DefinitionSpec& d : game.definitions()) spec.definitions.push_back(d);
    spec.extensionLists.push_back(ExtensionListBody({{0, "kinetra"}}, 1));
    return game.frame();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <output.pkd>\n");
        return 2;
    }
    AppSpec spec;
    spec.name = "Demo";
    spec.header.frameRate = 60;
    spec.header.windowWidth = 640;
    spec.header.windowHeight = 480;
    spec.definitions = Definitions();
    spec.header.initialScore = 1250;
    std::vector<std::optional<Bytes>> images = Images();
    const FrameSpec physics = PhysicsFrame(spec, images);
    // The header's one flag says whether the items of every bank are packed: all of them are.
    constexpr bool kPacked = true;
    AddBankChunks(spec, kBankImages, images, kPacked);
    AddBankChunks(spec, kBankFonts, {std::nullopt, FontItem("Arial", -22, 700)}, kPacked);
    // A jump sound and a short tune, made here: a short high tone and six notes of a major chord.
    AddBankChunks(spec, kBankSounds, {SoundItem("Jump", SineWav(22050, 660, 150, 0.4))}, kPacked);
    AddBankChunks(spec, kBankMusics, {MusicItem("Tune", MidiNotes({60, 64, 67, 72, 67, 64}))}, kPacked);
    // Player 1's keys: the arrows, and space for the first button.
    spec.header.controlKeys[0] = {kPlKeyUp, kPlKeyDown, kPlKeyLeft, kPlKeyRight, kPlKeySpace, 0, 0, 0};
    spec.frames = {DemoFrame("Title", 0x00402010, true), DemoFrame("Play", 0x00804020),
                   DemoFrame("The end", 0x00204080), physics, ClimbFrame()};
    if (!WriteApp(spec).save(argv[1])) {
        std::fprintf(stderr, "make_demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Debug drawing through the player program: an application with the physics object and the
// overlay plug-in's object; its events start debug drawing into the overlay, named by its fixed
// value, and the frame the player shows carries the drawing of the world over the frame. Named
// objects whose kind keeps no surface are refused, and drawing stays as it was.
#include "tests/kinetra/extension/KinetraObjectHost.h"
#include "tests/support/CommonElements.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/PhysicsGameElements.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"
#include "zrvs2/ZsBlit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zrtest;
namespace PC = PhysicsCodes;

constexpr int16_t kOverlayKind = 33, kEffectsKind = 34;
constexpr uint16_t kPhysics = 1, kOverlay = 2, kBlock = 3, kEffects = 4;
const PhysicsObjectRef kWorld{32, kPhysics};

DefinitionSpec PluginObject(uint16_t number, int16_t kind, const Bytes& editData, uint32_t ink = 0,
                            uint32_t objectFlags = 0) {
    PropertiesSpec p;
    p.editData = editData;
    p.objectFlags = objectFlags;
    DefinitionSpec d;
    d.number = number;
    d.kind = kind;
    d.name = "Plug-in object";
    d.inkEffect = ink;
    d.properties = PropertiesBody(p);
    return d;
}

// A ball and a box joined by a distance joint over an edge, in a world without gravity, so
// that every loop draws the same picture; debug drawing of shapes, joints and centres of mass
// is started with each of the values in turn (none: never started).
AppSpec DrawingApp(const std::vector<std::string>& startWith) {
    AppSpec spec;
    spec.header.windowWidth = 320;
    spec.header.windowHeight = 240;
    spec.extensionLists = {ExtensionListBody({{0, "kinetra"}, {1, "overlay"}, {2, "lumenkit"}}, 3)};
    PhysicsSettings still;
    still.gravityY = 0.0f;
    still.unitScale = 20.0f;
    AddImages(spec, {Block(20, 20, 'b', 10, 10)});
    DefinitionSpec block;
    block.number = kBlock;
    block.kind = kActiveKind;
    block.name = "Block";
    block.properties = ActiveBody(1);
    spec.definitions = {
        PluginObject(kPhysics, 32, still.bytes()),
        // Its surface the size of the frame; colour 0 shows the frame through.
        PluginObject(kOverlay, kOverlayKind, Bytes().u32(28).u32(0).u32(1).u32(0).u32(0).u32(320).u32(240),
                     kZsInkTransparentBit, 0x0200), // shown by a sprite
        block,
        PluginObject(kEffects, kEffectsKind, ExtensionEditData(2, Bytes().zeros(64))),
    };
    FrameSpec frame;
    frame.background = 0x00404040;
    frame.items = {{1, kPhysics, 0, 0, 0, 0},
                   {2, kOverlay, 0, 0, 0, 0},
                   {3, kBlock, 280, 30, 0, 0},
                   {4, kEffects, 0, 0, 0, 0}};
    Group start =
        Group()
            .condition(Condition(ObjectKind::kStoryboard, StoryboardConditions::kStartOfFrame))
            .action(With(kWorld.act(PC::kQuickBodyAt), "60", "60", "0"))
            .action(With(kWorld.act(30), "-1", "40", "0", "0", "1", "0.5", "0"))
            .action(SetGlobal(1, kWorld.expr(PC::kLastBodyId)))
            .action(With(kWorld.act(PC::kQuickBodyAt), "200", "60", "0"))
            .action(With(kWorld.act(29), "-1", "60", "30", "0", "0", "0", "1", "0.5", "0"))
            .action(SetGlobal(2, kWorld.expr(PC::kLastBodyId)))
            .action(With(kWorld.act(PC::kQuickBodyAt), "0", "0", "0"))
            .action(With(kWorld.act(PC::kQuickEdgeChainById), "-1", "\"20,200,300,200\"", "0", "0", "0",
                         "0.5", "0"))
            .action(With(kWorld.act(PC::kDistanceById), "G#1", "G#2", "60", "60", "0", "200", "60", "0", "0"))
            .action(With(kWorld.act(PC::kDebugDrawFlags), "67")); // shapes, joints, centres
    for (const std::string& value : startWith) start.action(With(kWorld.act(PC::kStartDebugDraw), value));
    EventProgramWriter events;
    events.group(start);
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    return spec;
}

// The application played by the player program; the picture it showed last.
std::optional<Picture32> Shown(const AppSpec& spec, ScratchFolder& scratch, const std::string& name,
                               std::string* errors) {
    const std::string app = scratch.nativeFile(name + ".pkd"), shot = scratch.nativeFile(name + ".png");
    SaveBytes(app, WriteApp(spec).file());
    ProgramRun run = RunProgram(std::string(ZR_BIN_DIR) + "/player", {"/F", app}, scratch.native(),
                                {"ZR_STOP_AFTER_MS=400", "ZR_SCREENSHOT=" + shot}, 120);
    *errors = run.errors;
    Picture32 picture;
    if (run.exitCode != 0 || !ReadPng(shot, &picture)) return std::nullopt;
    return picture;
}

const std::string kOverlayValue = "$33.12[2]", kBlockValue = "$2.12[3]", kEffectsValue = "$34.12[4]";

TEST(KinetraOverlayInThePlayer, TheFrameShowsTheDebugDrawingOnlyThroughAnObjectThatKeepsASurface) {
    ScratchFolder scratch;
    std::string errors;
    const std::optional<Picture32> plain = Shown(DrawingApp({}), scratch, "plain", &errors);
    ASSERT_TRUE(plain) << errors;
    const std::optional<Picture32> drawn = Shown(DrawingApp({kOverlayValue}), scratch, "drawn", &errors);
    ASSERT_TRUE(drawn) << errors;
    EXPECT_EQ(errors.find("Kinetra Assertion Failure"), std::string::npos) << errors;
    EXPECT_EQ(CompareWithExpected(*drawn, std::string(ZR_SOURCE_DIR) + "/tests/kinetra/extension/expected",
                                  "overlay-in-player"),
              "");
    // The drawing lies over the frame: the ball's outline, the box's, the edge and the joint;
    // around them the frame shows through, and the block, an active object, shows as before.
    struct Spot {
        const char* what;
        int x, y;
        bool drawn;
    };
    const Spot spots[] = {
        {"the ball's outline", 80, 60, true}, {"the box's outline", 170, 55, true},
        {"the edge", 160, 200, true},         {"the joint", 130, 60, true},
        {"between them", 130, 130, false},    {"the block", 280, 30, false},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(ColourAt(*drawn, s.x, s.y) != ColourAt(*plain, s.x, s.y), s.drawn) << s.what;

    struct Case {
        const char* what;
        std::vector<std::string> values;
        bool drawing;
    };
    const Case kCases[] = {
        {"an active object", {kBlockValue}, false},
        {"an object of a plug-in that shows no surface", {kEffectsValue}, false},
        {"a number that is no object", {"5"}, false},
        {"the overlay, then objects that keep no surface", {kOverlayValue, kBlockValue, kEffectsValue}, true},
    };
    for (const Case& c : kCases) {
        const std::optional<Picture32> shown = Shown(DrawingApp(c.values), scratch, "case", &errors);
        ASSERT_TRUE(shown) << c.what << ": " << errors;
        EXPECT_EQ(errors.find("Kinetra Assertion Failure"), std::string::npos) << c.what << ": " << errors;
        EXPECT_TRUE(shown->pixels == (c.drawing ? drawn : plain)->pixels)
            << c.what << (c.drawing ? ": the drawing went on" : ": nothing was drawn");
    }
}

} // namespace

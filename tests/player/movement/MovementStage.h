#pragma once
// Movements played end to end for the tests: a written application whose hero moves through the
// frame loop in virtual time, stopped and bounced by the application's own collision events,
// driven by keys and pointer moves of an input script through the real input path.
#include "extension-interface/ObjectLayout.h"
#include "platform/Clock.h"
#include "platform/InputScript.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "player/runtime/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zrtest::movement_stage {

using namespace zrtest;
namespace CC = ::CommonConditions;
namespace CA = ::CommonActions;
namespace CE = ::CommonExpressions;

inline const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";
constexpr uint16_t kWall = 1, kHero = 2, kZone = 3, kLadder = 4;
constexpr uint8_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8, kFire = 16;
constexpr int16_t kNextMovementAction = 11, kPreviousMovementAction = 12;

struct Tile {
    int32_t x, y;
};
// The walls of a room: tiles of 32 x 32 pixels along the four sides of a 320 x 240 frame.
inline std::vector<Tile> Room() {
    std::vector<Tile> tiles;
    for (int32_t x = 0; x < 320; x += 32) tiles.push_back({x, 0}), tiles.push_back({x, 208});
    for (int32_t y = 32; y < 208; y += 32) tiles.push_back({0, y}), tiles.push_back({288, y});
    return tiles;
}
inline std::vector<Tile> Floor(int32_t y) {
    std::vector<Tile> tiles;
    for (int32_t x = 0; x < 320; x += 32) tiles.push_back({x, y});
    return tiles;
}

inline Group When(Element condition) {
    return Group().condition(std::move(condition));
}
inline Group HeroOnWall(int16_t action) {
    return When(ObjectIs(kActiveKind, kHero, CommonConditions::kOverlapsBackdrop))
        .action(ObjectDoes(kActiveKind, kHero, action));
}

struct Stage {
    std::vector<MovementSpec> movements{};
    std::vector<Tile> walls{};
    int32_t heroX = 160, heroY = 120;
    std::vector<Group> groups{};
    uint32_t frameFlags = 0;
    std::vector<std::string> movementPlugins{}; // the list chunk's names, when any
    Bytes heroAnimations{};                     // AnimationHeader's block; one still image when empty
    int globals = 0;                            // global values, all 0 at the start
    // Ladders: 32 x 32 backdrops of obstacle type 3 on their layer. Zones: 48 x 48 objects that
    // do not move (hot spot at the top-left corner), for collisions between objects.
    std::vector<Tile> ladders{}, zones{};
    std::vector<LayerSpec> layers{}; // the frame's one layer when empty
    uint16_t heroLayer = 0, ladderLayer = 0;
    int16_t seed = 1234;
    int32_t frameWidth = 320;          // a wider frame scrolls under a 320-pixel window
    uint32_t heroObjectFlags = 0x0220; // animated, shown by a sprite
};

inline AppSpec Write(const Stage& stage) {
    AppSpec spec;
    spec.header.windowWidth = 320, spec.header.windowHeight = 240;
    spec.header.controlKeys[0] = {kPlKeyUp, kPlKeyDown, kPlKeyLeft, kPlKeyRight, kPlKeySpace, 0, 0, 0};
    // A 16 x 16 square, its hot spot in the middle.
    std::string rows;
    for (int i = 0; i < 16; ++i) rows += std::string(16, 'a') + "\n";
    std::string zoneRows;
    for (int i = 0; i < 48; ++i) zoneRows += std::string(48, 'b') + "\n";
    AddBankChunks(spec, kBankImages, {ImageItem(Picture(rows, 8, 8)), ImageItem(Picture(zoneRows))});
    DefinitionSpec wall, hero, zone, ladder;
    wall.number = kWall, wall.kind = 0,
    wall.properties = ShapeBackdropBody(2, 1, 0x00404040, 32, 32, 0, 0, 1);
    hero.number = kHero, hero.kind = kActiveKind, hero.name = "Hero";
    hero.properties = stage.heroAnimations.size()
                          ? MovingAnimatedBody(stage.heroAnimations, stage.movements)
                          : MovingActiveBody(0, stage.movements, stage.heroObjectFlags);
    zone.number = kZone, zone.kind = kActiveKind, zone.name = "Zone", zone.properties = ActiveBody(1);
    ladder.number = kLadder, ladder.kind = 0;
    ladder.properties = ShapeBackdropBody(2, 1, 0x00408040, 32, 32, 0, 0, 3);
    spec.definitions = {wall, hero, zone, ladder};
    if (!stage.movementPlugins.empty())
        spec.extraChunks.push_back({kIdMovementPlugins, MovementPluginList(stage.movementPlugins)});
    FrameSpec frame;
    frame.flags = stage.frameFlags;
    if (!stage.layers.empty()) frame.layers = stage.layers;
    if (stage.frameWidth != 320) {
        frame.width = stage.frameWidth;
        frame.virtualRect = std::array<int32_t, 4>{0, 0, stage.frameWidth, 240};
    }
    uint16_t handle = 1;
    for (const Tile& t : stage.walls) frame.items.push_back({handle++, kWall, t.x, t.y, 0, 0});
    for (const Tile& t : stage.ladders)
        frame.items.push_back({handle++, kLadder, t.x, t.y, 0, stage.ladderLayer});
    for (const Tile& t : stage.zones) frame.items.push_back({handle++, kZone, t.x, t.y, 0, 0});
    frame.items.push_back({handle++, kHero, stage.heroX, stage.heroY, 0, stage.heroLayer});
    // A layer's items lie together, in layer order.
    std::stable_sort(frame.items.begin(), frame.items.end(),
                     [](const FrameItemSpec& a, const FrameItemSpec& b) { return a.layer < b.layer; });
    frame.randomSeed = stage.seed;
    EventProgramWriter writer;
    for (const Group& g : stage.groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = std::vector<GlobalValue>(size_t(stage.globals), int32_t(0));
    return spec;
}

inline ObjectHeader* Hero(FrameRunState* s) {
    for (int32_t n = 0; s && n < s->maxObjects; ++n)
        if (ObjectHeader* o = s->objectTable[n].object; o && o->creationId && o->definitionNumber == kHero)
            return o;
    return nullptr;
}

using Controls = std::function<uint8_t(int32_t loop)>;
// How far the pointer has moved from the centre when a loop reads its input.
using Pointer = std::function<std::optional<std::pair<int32_t, int32_t>>(int32_t loop)>;

struct Played {
    std::vector<TracedObject> trace;
    std::vector<uint32_t> loopTimes; // when each loop ran, from the application's start
    // Where the mouse movement's centre lies in the main window's client area.
    int32_t centreX = 0, centreY = 0;
};

// The hero after each loop, and when each loop ran. The script, whole before the run, plays
// through the real input path: the loop reads its controls from the keys as they are then.
inline Played PlayScripted(const Stage& stage, int32_t loops, const std::string& script) {
    PlayedApp played(Write(stage));
    EXPECT_TRUE(played.started()) << "load error " << played.loadError();
    Played out;
    if (!played.started()) return out;
    const uint32_t start = PlTimeMs();
    // The script's moments are the clock's: they start where this run starts.
    std::string timed;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' ');
        timed += std::to_string(uint64_t(PlTimeMs64()) + std::stoul(line.substr(0, space))) +
                 line.substr(space) + "\n";
    }
    PlInputScriptLoadText(timed, '\n', "movement test");
    for (int32_t loop = 1; loop <= loops; ++loop) {
        if (!played.playLoops(loop)) break;
        FrameRunState* s = played.state();
        ObjectHeader* o = Hero(s);
        if (!o) break;
        MotionPart* m = MotionPartOf(o);
        out.trace.push_back({o->x, o->y, m->direction, m->speed,
                             o->y + double(uint32_t(o->yFraction)) / 4294967296.0, m->movingState});
        out.loopTimes.push_back(uint32_t(s->frameStartTime) + uint32_t(s->frameMilliseconds) - start);
        PlPoint centre{s->mouseCentreX, s->mouseCentreY};
        if (s->mainWindow && PlScreenToClient(s->mainWindow, &centre))
            out.centreX = centre.x, out.centreY = centre.y;
    }
    played.finish();
    PlInputScriptLoadText("", '\n', "");
    return out;
}

// Keys of the controls: up, down, left, right, button 1.
inline constexpr const char* kControlKeys[] = {"up", "down", "left", "right", "space"};

// The script that gives each loop its controls and pointer: every change lands halfway between
// the loop before and its own, so that it is there when the loop reads the keys. The loop times
// come from a run without input, which input does not move (checked).
inline std::vector<TracedObject> Play(const Stage& stage, int32_t loops, const Controls& controls = {},
                                      const Pointer& pointer = {}) {
    if (!controls && !pointer) return PlayScripted(stage, loops, "").trace;
    // One loop more, in which every key is up again, so that no key stays down after the run.
    const Played still = PlayScripted(stage, loops + 1, "");
    const std::vector<uint32_t>& times = still.loopTimes;
    if (times.size() != size_t(loops + 1)) return {};
    std::string script;
    uint8_t held = 0;
    for (int32_t loop = 1; loop <= loops + 1; ++loop) {
        const uint32_t at = loop == 1 ? 0 : (times[size_t(loop - 2)] + times[size_t(loop - 1)]) / 2;
        const uint8_t bits = controls && loop <= loops ? controls(loop) : 0;
        for (int k = 0; k < 5; ++k)
            if ((bits ^ held) >> k & 1)
                script +=
                    std::to_string(at) + " key " + kControlKeys[k] + (bits >> k & 1 ? " down\n" : " up\n");
        held = bits;
        if (const auto p = pointer && loop <= loops ? pointer(loop) : std::nullopt)
            script += std::to_string(at) + " pointer " + std::to_string(still.centreX + p->first) + " " +
                      std::to_string(still.centreY + p->second) + "\n";
    }
    Played keyed = PlayScripted(stage, loops + 1, script);
    EXPECT_EQ(keyed.loopTimes, times) << "the input moved the loops";
    keyed.trace.resize(std::min(keyed.trace.size(), size_t(loops)));
    return keyed.trace;
}

inline std::string TraceText(const std::vector<TracedObject>& trace) {
    std::string text;
    for (const TracedObject& t : trace) text += TraceLine(t);
    return text;
}

inline Controls Hold(uint8_t bits, int32_t from = 1, int32_t to = 1 << 30) {
    return [=](int32_t loop) { return loop >= from && loop <= to ? bits : uint8_t(0); };
}

} // namespace zrtest::movement_stage

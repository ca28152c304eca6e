// The physics object played in process: an object it moves goes to its body's place through the
// player's own set-position service, which takes an object with a movement through that
// movement's set-position routine.
#include "player/runtime/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PhysicsGameElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/probe/ProbeApps.h"

#include <gtest/gtest.h>

namespace {

using namespace zrtest;

constexpr uint16_t kWalker = 1, kPhysics = 2;
constexpr int16_t kPhysicsKind = 32;
const PhysicsObjectRef kWorld{kPhysicsKind, kPhysics};

// A path movement reaches each point of a segment from the segment's start: an object moved
// there from outside keeps to the path only when the movement's start moved with it. The
// walker's path goes right from (100, 100); a body at (100, 300) takes it down there for one
// loop, then lets it go: it walks on along y = 300.
TEST(PhysicsAttachments, AnObjectWithAMovementIsPlacedThroughItsMovement) {
    AppSpec spec;
    AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture("ab\ncd\n"))});
    spec.extensionLists = {ExtensionListBody({{0, "kinetra"}}, 1)};
    PhysicsSettings settings;
    settings.gravityY = 0.0f;
    PropertiesSpec physics;
    physics.editData = settings.bytes();
    spec.definitions = {
        {.number = kWalker,
         .kind = kActiveKind,
         .name = "Walker",
         .properties = MovingActiveBody(1, {PathMovement({{20, 200, 0, 0, ""}}, false, false, false)})},
        {.number = kPhysics, .kind = kPhysicsKind, .name = "Physics", .properties = PropertiesBody(physics)}};
    FrameSpec frame;
    frame.items = {{1, kWalker, 100, 100, 0, 0}, {2, kPhysics, 0, 0, 0, 0}};
    const std::string y = ObjectExpr(kActiveKind, CommonExpressions::kY, kWalker);
    EventProgramWriter events;
    // The first loop: a body (without shapes, so it stays put) at (100, 300), the walker on it.
    events.group(Group()
                     .condition(std::move(Always().everyLoop()))
                     .condition(SystemCondition(SystemConditions::kRunOnce))
                     .action(With(kWorld.act(11), "100", "300", "0"))
                     .action(With(kWorld.act(189).param(ObjectParam(kWalker, kActiveKind)), "-1", "0", "0",
                                  "0", "1", "0", "0"))
                     .action(SetGlobal(0, "1")));
    // The next loop, after the update has placed it: let it go.
    events.group(Group()
                     .condition(CompareGlobal(0, kEqual, "2").everyLoop())
                     .action(kWorld.act(190).param(ObjectParam(kWalker, kActiveKind)))
                     .action(SetGlobal(1, y)));
    events.group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(0, "1")));
    events.group(Group().condition(CompareGlobal(0, kEqual, "6").everyLoop()).action(SetGlobal(2, y)));
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0, 0};

    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.play(8));
    EXPECT_EQ(played.globalInt(1), 300) << "placed on its body";
    EXPECT_EQ(played.globalInt(2), 300) << "walking on from where its body left it";
}

} // namespace

// Ladder zones of the frame's layers: the list operations on their own, and a played frame whose
// ladder and obstacle backdrops answer the storyboard's tests at a point.
#include "player/display/LadderZones.h"
#include "extension-interface/FrameRunState.h"
#include "player/runtime/EventCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "tests/support/AnimationElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

FrameDefinition TwoLayers() {
    FrameDefinition frame;
    frame.layers.resize(2);
    return frame;
}

// Takes the result of a search directly. A miss is a null pointer and counts as a mismatch, so the
// expectation fails without reading through it.
bool SameRect(const ObjectRect* r, ObjectRect expected) {
    return r && r->left == expected.left && r->top == expected.top && r->right == expected.right &&
           r->bottom == expected.bottom;
}

TEST(LadderZones, ListOperations) {
    FrameDefinition frame = TwoLayers();
    // The corners are given right-bottom first. Stored as they are, left would exceed right and no
    // point could lie inside, so the zone has to be put in order when it is added.
    AddLadderZone(&frame, 0, 50, 80, 10, 20);
    ASSERT_EQ(frame.layers[0].ladderZones.size(), 1u);
    EXPECT_TRUE(SameRect(&frame.layers[0].ladderZones[0], {10, 20, 50, 80})) << "normalised";

    // Left and top belong to the zone, right and bottom don't: for {10, 20, 50, 80} the last pixel
    // inside is (49, 79). A layer number that names no layer finds nothing and must not index the
    // list.
    const struct {
        const char* what;
        int32_t layer, x, y;
        bool found;
    } points[] = {
        {"inside", 0, 10, 20, true},
        {"on the right edge", 0, 50, 30, false},
        {"on the bottom edge", 0, 30, 80, false},
        {"just inside both", 0, 49, 79, true},
        {"another layer", 1, 30, 30, false},
        {"every layer", kAllLadderLayers, 30, 30, true},
        {"a layer out of range", 2, 30, 30, false},
        {"below -1", -2, 30, 30, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(FindLadderZoneAt(&frame, p.layer, p.x, p.y) != nullptr, p.found) << p.what;

    // Layer order then list order.
    AddLadderZone(&frame, 1, 0, 0, 100, 100);
    // Layer 0 gets its large zone after layer 1 does, yet the search at (5, 5) must return the one
    // of layer 0: the layer's place decides, not the time of adding. At (30, 30) all three zones
    // match and the first of layer 0 wins.
    AddLadderZone(&frame, 0, 0, 0, 100, 100);
    EXPECT_TRUE(SameRect(FindLadderZoneAt(&frame, kAllLadderLayers, 30, 30), {10, 20, 50, 80}));
    EXPECT_TRUE(SameRect(FindLadderZoneAt(&frame, kAllLadderLayers, 5, 5), {0, 0, 100, 100}));
    // The result points into the layer's own list and is no copy. Adding a zone may move the
    // list's storage, so such a pointer must not be kept across an addition.
    EXPECT_EQ(FindLadderZoneAt(&frame, kAllLadderLayers, 5, 5), &frame.layers[0].ladderZones[1]);

    // Removal: touching an edge keeps a zone, sharing a pixel removes it, the rest keep order.
    FrameDefinition f2 = TwoLayers();
    // Four zones side by side, x from 0 to 10, 10 to 20, 20 to 30 and 30 to 40, all with y from 0
    // to 10. Neighbours share an edge but no pixel.
    for (int i = 0; i < 4; ++i) AddLadderZone(&f2, 0, 10 * i, 0, 10 * i + 10, 10);
    RemoveLadderZones(&f2, 0, 30, 10, 20, 20); // touches zones 2 and 3 at their bottom edge
    EXPECT_EQ(f2.layers[0].ladderZones.size(), 4u);
    // The rectangle has no width, although it lies right on the border between the first two
    // zones.
    RemoveLadderZones(&f2, 0, 10, 0, 10, 10); // empty: removes nothing
    EXPECT_EQ(f2.layers[0].ladderZones.size(), 4u);
    // The corners are swapped vertically and come out as x 19 to 21, y 5 to 9. Column 19 is the
    // last of zone 1 and column 20 the first of zone 2, so both go while zones 0 and 3 stay.
    RemoveLadderZones(&f2, 0, 19, 9, 21, 5); // shares pixels with zones 1 and 2
    ASSERT_EQ(f2.layers[0].ladderZones.size(), 2u);
    EXPECT_TRUE(SameRect(&f2.layers[0].ladderZones[0], {0, 0, 10, 10}));
    EXPECT_TRUE(SameRect(&f2.layers[0].ladderZones[1], {30, 0, 40, 10}));
    RemoveLadderZones(&f2, 5, 0, 0, 100, 100); // out of range: ignored
    EXPECT_EQ(f2.layers[0].ladderZones.size(), 2u);
    FreeLadderZones(&f2, 0);
    EXPECT_TRUE(f2.layers[0].ladderZones.empty());
    // The storage itself must be given back. Emptying the vector with clear() would leave its
    // capacity as it was.
    EXPECT_EQ(f2.layers[0].ladderZones.capacity(), 0u);
}

TEST(LadderZones, ListsGrowSixteenAtATime) {
    FrameDefinition frame = TwoLayers();
    // Sixteen zones fill the first block exactly, so the capacity has to be 16 still; one more
    // zone forces the next step.
    for (int i = 0; i < 16; ++i) AddLadderZone(&frame, 1, i, 0, i + 1, 1);
    EXPECT_EQ(frame.layers[1].ladderZones.capacity(), 16u);
    AddLadderZone(&frame, 1, 16, 0, 17, 1);
    EXPECT_EQ(frame.layers[1].ladderZones.capacity(), 32u) << "the seventeenth zone";
    EXPECT_EQ(frame.layers[1].ladderZones.size(), 17u);
}

// A ladder backdrop at (100, 50) and an obstacle at (200, 100), each 32 x 32 as their properties say.
TEST(LadderZones, StoryboardTestsOfAPlayedFrame) {
    AppSpec spec;
    AddNumberedImages(spec, 8);
    // The second argument of the properties sets what the backdrop is to the tests: 3 makes a
    // ladder here, 1 an obstacle.
    DefinitionSpec ladder{
        .number = 1, .kind = 1, .name = "Ladder", .properties = ImageBackdropProperties(8, 3)};
    DefinitionSpec wall{.number = 2, .kind = 1, .name = "Wall", .properties = ImageBackdropProperties(8, 1)};
    spec.definitions = {ladder, wall};
    FrameSpec frame;
    frame.items = {{1, 1, 100, 50, 0, 0}, {2, 2, 200, 100, 0, 0}};
    auto ladderAt = [](int x, int y) {
        return Condition(ObjectKind::kStoryboard, StoryboardConditions::kLadderAt)
            .param(Expr(std::to_string(x)))
            .param(Expr(std::to_string(y)));
    };
    auto obstacleAt = [](int x, int y) {
        return Condition(ObjectKind::kStoryboard, StoryboardConditions::kObstacleAt)
            .param(Expr(std::to_string(x)))
            .param(Expr(std::to_string(y)));
    };
    // Builds the text of an expression that asks what lies at a point. Its answers are checked
    // below: 2 for a ladder, 1 for an obstacle, 0 for neither.
    auto background = [](int x, int y) {
        return "$-3.9[0](" + std::to_string(x) + ", " + std::to_string(y) + ")";
    };
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(std::move(Always().everyLoop()))
                     .action(SetGlobal(0, background(104, 51)))
                     .action(SetGlobal(1, background(132, 60)))
                     .action(SetGlobal(2, background(204, 101)))
                     .action(SetGlobal(3, background(10, 10))));
    // The ladder covers x 100 to 132 and y 50 to 82 with the far edges left out, so (131, 81) is
    // its last pixel and y = 82 in the next group is just below it.
    writer.group(Group().condition(std::move(ladderAt(131, 81).everyLoop())).action(AddToGlobal(4, "1")));
    writer.group(Group().condition(std::move(ladderAt(120, 82).everyLoop())).action(AddToGlobal(5, "1")));
    writer.group(Group().condition(std::move(obstacleAt(204, 101).everyLoop())).action(AddToGlobal(6, "1")));
    writer.group(Group().condition(std::move(obstacleAt(104, 51).everyLoop())).action(AddToGlobal(7, "1")));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    // Starting at -1 tells an answer of 0 from a global that was not written, and lets the
    // counters show that their condition did not hold in any loop.
    spec.globalValues = std::vector<GlobalValue>(8, int32_t(-1));
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(3));
    EXPECT_EQ(played.globalInt(0), 2) << "on the ladder";
    EXPECT_EQ(played.globalInt(1), 0) << "its right edge is outside";
    EXPECT_EQ(played.globalInt(2), 1) << "on the obstacle";
    EXPECT_EQ(played.globalInt(3), 0) << "nothing there";
    // The action adds 1 in each of the three loops in which the condition holds, so the counter
    // goes from -1 to 2.
    EXPECT_EQ(played.globalInt(4), -1 + 3) << "ladder condition, every loop";
    EXPECT_EQ(played.globalInt(5), -1) << "its bottom edge is outside";
    EXPECT_EQ(played.globalInt(6), -1 + 3) << "obstacle condition";
    EXPECT_EQ(played.globalInt(7), -1) << "a ladder is no obstacle";
    played.finish();
}

// The frame display lists the ladders it draws by the same rule: 33 ladder backdrops of a layer
// make 33 zones in a list grown 16 at a time, to 48.
TEST(LadderZones, TheFrameDisplayGrowsItsListsByTheSameRule) {
    AppSpec spec;
    AddNumberedImages(spec, 8);
    spec.definitions = {
        {.number = 1, .kind = 1, .name = "Ladder", .properties = ImageBackdropProperties(8, 3)}};
    FrameSpec frame;
    // Nine ladders to a row, 32 apart, so neighbours of 32 pixels touch without overlapping; rows
    // are 40 apart. The last one, i = 32, stands at (160, 120). Touching ladders must remain
    // separate zones for the count to reach 33.
    for (uint16_t i = 0; i < 33; ++i)
        frame.items.push_back({uint16_t(i + 1), 1, 32 * (i % 9), 40 * (i / 9), 0, 0});
    spec.frames = {frame};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(2));
    const std::vector<ObjectRect>& zones = played.state()->frame->layers[0].ladderZones;
    EXPECT_EQ(zones.size(), 33u);
    // Thirty-three zones tell growth by a fixed step from doubling: 16, 32, 48 against 16, 32, 64.
    // The seventeen zones of the test above would give 32 either way.
    EXPECT_EQ(zones.capacity(), 48u);
    played.finish();
}

} // namespace

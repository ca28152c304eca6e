// Background collision tests on frames the player opened: the first layer through the collision
// map, the layers above through their obstacle sprites, and, for a frame that keeps a
// whole-frame map, the walk over the layers' items with their wrapped copies. Both roads must
// agree on a frame both can test.
#include "player/display/ObstacleTests.h"
#include "player/runtime/FrameDefinition.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/PlayedApp.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

constexpr uint32_t kWholeFrame = FrameFlags::kWholeFrame;

// Image 1: 20 x 10, its left half see-through; image 2: 40 x 10 solid.
std::vector<ImageSpec> Images() {
    std::string rows;
    for (int y = 0; y < 10; ++y) rows += std::string(10, '.') + std::string(10, 'a') + "\n";
    return {Picture(rows), Block(40, 10)};
}

struct Backdrop {
    uint16_t image;
    int32_t x, y;
    uint16_t layer;
    uint16_t obstacle = 1;
    bool byBox = true;
    uint32_t width = 20, height = 10;
};

// A 320 x 240 frame with two layers (or one), and the backdrops given.
AppSpec Stage(const std::vector<Backdrop>& backdrops, uint32_t frameFlags, int layers = 2,
              uint32_t firstLayerFlags = 0x10) {
    AppSpec spec;
    AddImages(spec, Images());
    FrameSpec frame;
    frame.flags = frameFlags;
    frame.layers = {NamedLayer("Back", firstLayerFlags)};
    if (layers > 1) frame.layers.push_back(NamedLayer("Front"));
    uint16_t handle = 1;
    for (const Backdrop& b : backdrops) {
        spec.definitions.push_back({.number = handle,
                                    .kind = 1,
                                    .name = "Backdrop",
                                    .properties = BackdropProperties(b.image, b.width, b.height, b.obstacle, b.byBox)});
        frame.items.push_back({handle, handle, b.x, b.y, 0, b.layer});
        ++handle;
    }
    spec.frames = {frame};
    return spec;
}

struct Probe {
    const char* what;
    ViewPoint at;
    int layer, platform;
    int hit;
};

void Check(PlayedApp& played, const std::vector<Probe>& probes) {
    for (const Probe& p : probes)
        EXPECT_EQ(TestBackgroundPoint(played.state(), p.at, p.layer, p.platform) != 0, p.hit != 0) << p.what;
}

TEST(ObstacleTests, PointsAgainstBothRoads) {
    const std::vector<Backdrop> backdrops = {
        {.image = 2, .x = 100, .y = 50, .layer = 1, .width = 40},                             // box
        {.image = 1, .x = 200, .y = 50, .layer = 1, .byBox = false},                          // shape
        {.image = 2, .x = 100, .y = 150, .layer = 1, .obstacle = 2, .width = 40},              // platform
        {.image = 2, .x = 200, .y = 150, .layer = 1, .obstacle = 3, .width = 40},              // ladder
        {.image = 2, .x = 10, .y = 10, .layer = 0, .width = 40},                              // first layer
    };
    const std::vector<Probe> probes = {
        {"inside a box", {100, 50}, -1, 0, 1},
        {"last pixel of a box", {139, 59}, -1, 0, 1},
        {"on the right edge", {140, 55}, -1, 0, 0},
        {"on the bottom edge", {110, 60}, -1, 0, 0},
        {"the see-through half of a shape", {205, 55}, -1, 0, 0},
        {"the solid half of a shape", {215, 55}, -1, 0, 1},
        {"a platform without platforms asked", {110, 155}, -1, 0, 0},
        {"a platform with platforms asked", {110, 155}, -1, 1, 1},
        {"a ladder is no obstacle here", {210, 155}, -1, 1, 0},
        {"the first layer alone", {20, 15}, 0, 0, 1},
        {"the front layer does not hold the first layer's item", {20, 15}, 1, 0, 0},
        {"the first layer does not hold the front layer's", {110, 55}, 0, 0, 0},
        {"nothing there", {300, 200}, -1, 1, 0},
    };
    for (uint32_t flags : {0u, kWholeFrame}) {
        SCOPED_TRACE(flags ? "whole-frame walk" : "map and sprites");
        PlayedApp played(Stage(backdrops, flags));
        ASSERT_TRUE(played.started()) << played.loadError();
        ASSERT_TRUE(played.playLoops(1));
        Check(played, probes);
        // Rectangles: the corner of one touching a box's last pixel hits, one beside it does not.
        EXPECT_TRUE(TestBackgroundRect(played.state(), {130, 40, 10, 11}, -1, 0));
        EXPECT_FALSE(TestBackgroundRect(played.state(), {140, 40, 10, 30}, -1, 0));
        EXPECT_FALSE(TestBackgroundRect(played.state(), {200, 50, 10, 10}, -1, 0)) << "the see-through half";
        EXPECT_TRUE(TestBackgroundRect(played.state(), {200, 50, 11, 10}, -1, 0));
        played.finish();
    }
}

// The walk's own rules: wrapped copies, scrolled layers and a frame of one layer.
TEST(ObstacleTests, LayerWalkWrapsAndScrolls) {
    {
        SCOPED_TRACE("a first layer that wraps: a backdrop past the right edge comes in on the left");
        PlayedApp played(Stage({{.image = 2, .x = 310, .y = 50, .layer = 0, .width = 40}}, kWholeFrame, 2,
                               0x10 | LayerFlags::kWrapX));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(1));
        Check(played, {{"the copy", {20, 55}, 0, 0, 1},
                       {"past the copy", {30, 55}, 0, 0, 0},
                       {"the item itself", {315, 55}, -1, 0, 1},
                       {"between", {100, 55}, -1, 0, 0}});
        EXPECT_TRUE(TestLayersRect(played.state(), {25, 50, 10, 10}, 0, 0));
        played.finish();
    }
    {
        SCOPED_TRACE("a front layer that wraps both ways: all four copies");
        AppSpec spec = Stage({{.image = 2, .x = 300, .y = 235, .layer = 1, .width = 40}}, kWholeFrame);
        spec.frames[0].layers[1].flags |= LayerFlags::kWrapX | LayerFlags::kWrapY;
        PlayedApp played(spec);
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(1));
        Check(played, {{"as placed", {310, 237}, 1, 0, 1},
                       {"shifted on x", {10, 237}, 1, 0, 1},
                       {"shifted on y", {310, 2}, 1, 0, 1},
                       {"shifted on both", {10, 2}, 1, 0, 1},
                       {"none of them", {30, 2}, 1, 0, 0}});
        played.finish();
    }
    {
        SCOPED_TRACE("a frame of one layer never looks above it");
        PlayedApp played(Stage({{.image = 2, .x = 0, .y = 0, .layer = 0, .width = 40}}, kWholeFrame, 1));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(1));
        Check(played, {{"layer 1 of a one-layer frame", {5, 5}, 1, 0, 0}, {"layer 0", {5, 5}, 0, 0, 1}});
        played.finish();
    }
}

// Both roads on a grid of points and rectangles over a frame of obstacles by box and by shape.
// (Platforms differ: the map and the sprites count only the top rows of a platform box, the walk
// its whole box.)
TEST(ObstacleTests, MapAndWalkAgreeEverywhere) {
    const std::vector<Backdrop> backdrops = {
        {.image = 1, .x = 13, .y = 21, .layer = 1, .byBox = false},
        {.image = 2, .x = 57, .y = 33, .layer = 1, .width = 40},
        {.image = 1, .x = 71, .y = 38, .layer = 1, .byBox = false},
        {.image = 2, .x = 140, .y = 90, .layer = 1, .width = 40},
    };
    // One application at a time: the answers of the map's road, then the walk's.
    auto answers = [&](uint32_t flags) {
        std::vector<int> out;
        PlayedApp played(Stage(backdrops, flags));
        if (!played.started() || !played.playLoops(1)) return out;
        for (int y = 15; y < 110; y += 3)
            for (int x = 5; x < 190; x += 3)
                for (int platform : {0, 1}) {
                    out.push_back(TestBackgroundPoint(played.state(), {x, y}, -1, platform) != 0);
                    out.push_back(TestBackgroundRect(played.state(), {x, y, 4, 3}, -1, platform) != 0);
                }
        played.finish();
        return out;
    };
    const std::vector<int> byMap = answers(0), byWalk = answers(kWholeFrame);
    ASSERT_FALSE(byMap.empty());
    EXPECT_EQ(byMap, byWalk);
    int hits = 0;
    for (int v : byMap) hits += v;
    EXPECT_GT(hits, 100); // the grid does meet the items
}

} // namespace

// Writes the demo application: three frames at 60 loops per second, each with a background
// colour and its layers, placing a few backdrops and objects.
#include "tests/support/AppParts.h"

#include <cstdio>

namespace {

using namespace zrtest;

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
    heroProperties.animations = {Animation{{0, {2, 3}}, {16, {4, 5}}}};
    hero.properties = PropertiesBody(heroProperties);
    DefinitionSpec score;
    score.number = 4;
    score.kind = 5;
    score.name = "Score";
    PropertiesSpec scoreProperties;
    scoreProperties.kindBlock = CounterKindBlock(5, {}, 1);
    score.properties = PropertiesBody(scoreProperties);
    return {ground, sky, hero, score};
}

FrameSpec DemoFrame(const char* name, uint32_t background) {
    FrameSpec frame = NamedFrame(name);
    frame.width = 640;
    frame.height = 480;
    frame.background = background;
    frame.flags = 0x0001; // the title shows the frame's name
    LayerSpec back = NamedLayer("Background");
    LayerSpec clouds = NamedLayer("Clouds");
    clouds.flags |= 0x01; // scrolls at half speed
    clouds.coefficientX = 0.5f;
    LayerSpec play = NamedLayer("Play");
    frame.layers = {back, clouds, play};
    frame.items = {
        {1, 1, 0, 440, 0, 0},   {2, 2, 100, 60, 0, 1}, {3, 2, 400, 90, 0, 1},
        {4, 3, 320, 400, 0, 2}, {5, 4, 16, 16, 0, 2},
    };
    frame.virtualRect = std::array<int32_t, 4>{0, 0, 1280, 480};
    frame.movementRateBase = 60;
    return frame;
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
    spec.frames = {DemoFrame("Title", 0x00402010), DemoFrame("Play", 0x00804020),
                   DemoFrame("The end", 0x00204080)};
    if (!WriteApp(spec).save(argv[1])) {
        std::fprintf(stderr, "make_demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// The player's frame display against a bare loop, in one run. A generated application's frame,
// 640 x 480 in view, holds three layers of 64 x 64 backdrops (layer 0 pasted into the background,
// layers 1 and 2 shown as sprites, layer 1 at half speed) and 1000 active 32 x 32 objects made
// from frame items. Every loop each object moves and is marked changed, as a movement marks it;
// the loop then redisplays the changed objects and makes the display update (headless: presented
// into the platform layer's copy of the window). The bare loop moves the same objects, copies
// the same background into a screen and blits the same backdrop and object pictures onto it,
// nothing more. A second scene scrolls the view by 4 pixels every loop (the objects keep their
// places in the view). Prints display time / bare time (target: at most 2.0), from the fastest
// of ten repetitions (the bare loop's, of its runs first and last).
#include "bench/common/BenchReport.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/DisplayUpdate.h"
#include "player/runtime/ObjectList.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsWindow.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace zrtest;
using zrbench::Smoke;

constexpr uint32_t kSeeThrough = 0x00FF00FF;
constexpr int kBackdropSide = 64, kObjectSide = 32, kScrollStep = 4;
enum : uint16_t { kTileImage = 1, kDiscImage = 2, kObjectImage = 3 };
enum : uint16_t { kTileDefinition = 1, kDiscDefinition = 2, kObjectDefinition = 3 };

struct Scene {
    int width = 640, height = 480, objects = 1000, discsPerLayer = 30;
    Scene() {
        if (Smoke()) width = 64, height = 48, objects = 20, discsPerLayer = 3;
    }
    int frameWidth() const { return 2 * width; } // room to scroll by a whole view
};

uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16;
}

// A square picture of a disc on the see-through colour (about a fifth see-through), or opaque.
Bytes Disc(int side, int shade, bool opaque, int16_t hot) {
    ImageSpec image;
    image.width = image.height = int16_t(side);
    image.hotX = image.hotY = hot;
    image.transparent = kSeeThrough;
    const int r = side / 2 - 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int cx = x - side / 2, cy = y - side / 2;
            image.colours.push_back(opaque || cx * cx + cy * cy < r * r ? Rgb(x * 7, y * 5, shade)
                                                                        : kSeeThrough);
        }
    return ImageItem(image);
}

AppSpec DisplayApp(const Scene& scene) {
    AppSpec spec;
    spec.header.windowWidth = int16_t(scene.width), spec.header.windowHeight = int16_t(scene.height);
    spec.header.frameRate = 50;
    AddBankChunks(spec, kBankImages,
                  {std::nullopt, Disc(kBackdropSide, 40, true, 0), Disc(kBackdropSide, 90, false, 0),
                   Disc(kObjectSide, 200, false, kObjectSide / 2)});
    auto definition = [](uint16_t number, int16_t kind, Bytes properties) {
        DefinitionSpec d;
        d.number = number, d.kind = kind, d.properties = std::move(properties);
        return d;
    };
    spec.definitions = {
        definition(kTileDefinition, 1, ImageBackdropBody(kTileImage, kBackdropSide, kBackdropSide)),
        definition(kDiscDefinition, 1, ImageBackdropBody(kDiscImage, kBackdropSide, kBackdropSide)),
        definition(kObjectDefinition, 2, ActiveBody(kObjectImage)),
    };
    FrameSpec f;
    f.width = scene.frameWidth(), f.height = scene.height;
    f.background = 0x00402020;
    f.virtualRect = std::array<int32_t, 4>{0, 0, f.width, f.height};
    f.events.raw(EventProgramWriter()
                     .maxObjects(int16_t(scene.objects + 64))
                     .objectInfoCount(uint16_t(spec.definitions.size()))
                     .bytes());
    LayerSpec parallax = NamedLayer("Parallax", 0x10 | 0x01);
    parallax.coefficientX = 0.5f;
    f.layers = {NamedLayer("Ground"), parallax, NamedLayer("Discs"), NamedLayer("Play")};
    uint16_t handle = 0;
    // Layer 0: a checkerboard of tiles; layers 1 and 2: discs strewn over the frame.
    for (int y = 0; y < scene.height; y += 2 * kBackdropSide)
        for (int x = 0; x < scene.frameWidth(); x += 2 * kBackdropSide)
            f.items.push_back(
                {handle++, kTileDefinition, x + (y / kBackdropSide % 4) * kBackdropSide / 2, y, 0, 0});
    uint32_t seed = 12345;
    auto next = [&](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    for (uint16_t layer = 1; layer <= 2; ++layer)
        for (int i = 0; i < 2 * scene.discsPerLayer; ++i)
            f.items.push_back(
                {handle++, kDiscDefinition, next(scene.frameWidth()), next(scene.height), 0, layer});
    for (int i = 0; i < scene.objects; ++i)
        f.items.push_back({handle++, kObjectDefinition, next(scene.width), next(scene.height), 0, 3});
    spec.frames = {f};
    return spec;
}

// An object and its move, in view coordinates.
struct Mover {
    ObjectHeader* object;
    int x, y, dx, dy;
};

struct World {
    Scene scene;
    std::unique_ptr<RenderedApp> app;
    FrameRunState* state = nullptr;
    ZsWindow* window = nullptr;
    std::vector<Mover> movers;
    struct Placed {
        int x, y;
    };
    std::vector<Placed> discs; // layers 1 and 2, in view coordinates at scroll 0
    int scroll = 0, scrollStep = kScrollStep;

    World() : app(std::make_unique<RenderedApp>(DisplayApp(scene))) {
        state = app->state();
        if (!state) {
            std::fprintf(stderr, "the frame did not open\n");
            std::exit(1);
        }
        window = state->frameWindowObject;
        app->Loops(1);
        uint32_t seed = 777;
        auto next = [&](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
        for (int32_t n = 0; n < state->maxObjects; ++n)
            if (ObjectHeader* o = ObjectByNumber(state, n); o && MotionPartOf(o))
                movers.push_back({o, o->x, o->y, 1 + next(3), 1 + next(3)});
        const AppSpec spec = DisplayApp(scene);
        for (const FrameItemSpec& item : spec.frames[0].items)
            if (item.definition == kDiscDefinition) discs.push_back({item.x, item.y});
        if (int(movers.size()) != scene.objects) {
            std::fprintf(stderr, "%zu objects made, %d placed\n", movers.size(), scene.objects);
            std::exit(1);
        }
    }

    void Move() {
        for (Mover& m : movers) {
            m.x += m.dx, m.y += m.dy;
            if (m.x < 0 || m.x >= scene.width) m.dx = -m.dx, m.x += 2 * m.dx;
            if (m.y < 0 || m.y >= scene.height) m.dy = -m.dy, m.y += 2 * m.dy;
        }
    }
    // The objects take their moves, in the frame at the view's pending position.
    void MoveObjects() {
        Move();
        for (Mover& m : movers) {
            m.object->x = m.x + scroll, m.object->y = m.y;
            MotionPartOf(m.object)->changed = 1;
        }
    }
    void Display() {
        RedisplayChangedObjects(state, SpritesLeftToDisplayUpdate(state));
        UpdateDisplay(state);
    }
    // Back and forth over the frame.
    void Scroll() {
        if (scroll + scrollStep < 0 || scroll + scrollStep > scene.frameWidth() - scene.width)
            scrollStep = -scrollStep;
        scroll += scrollStep;
        app->ScrollTo(scroll, 0);
    }
};

// The bare loop's pictures and screen.
struct Bare {
    ZsInstance* bank;
    const ZsSurface* background;
    ZsSurface screen{}, disc{}, picture{};
    explicit Bare(const World& world)
        : bank(ZsWindowGetInstance(world.window)), background(ZsWindowGetSurface(world.window)) {
        ZsSurfaceCreate(&screen, world.scene.width, world.scene.height, nullptr);
        ZsImageLock(bank, kDiscImage, &disc, 0);
        ZsImageLock(bank, kObjectImage, &picture, 0);
    }
    ~Bare() {
        ZsImageUnlock(bank, kDiscImage, &disc);
        ZsImageUnlock(bank, kObjectImage, &picture);
        ZsSurfaceFree(&screen);
    }
    void Draw(const World& world) {
        ZsSurfaceBlitAll(background, &screen);
        for (const World::Placed& d : world.discs) ZsSurfaceBlit(&disc, &screen, d.x, d.y, 1, 0, 0, 0);
        for (const Mover& m : world.movers)
            ZsSurfaceBlit(&picture, &screen, m.x - kObjectSide / 2, m.y - kObjectSide / 2, 1, 0, 0, 0);
    }
};

void BM_Bare(benchmark::State& state) {
    World world;
    Bare bare(world);
    for (auto _ : state) {
        world.Move();
        bare.Draw(world);
        benchmark::DoNotOptimize(bare.screen.pixels);
        benchmark::ClobberMemory();
    }
}

// Both loops must draw the same picture, or the ratio compares different work.
long DifferingPixels() {
    World world;
    Bare bare(world);
    world.MoveObjects();
    world.Display();
    bare.Draw(world);
    const ZsSurface* shown = ZsWindowGetDisplay(world.window);
    if (!shown || shown->width != bare.screen.width || shown->height != bare.screen.height) return -1;
    long differing = 0;
    for (int y = 0; y < shown->height; ++y)
        for (int x = 0; x < shown->width; ++x)
            differing += (shown->Row(y)[x] & 0x00FFFFFF) != (bare.screen.Row(y)[x] & 0x00FFFFFF);
    return differing;
}

void BM_Display(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.MoveObjects();
        world.Display();
    }
}

void BM_Scroll(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.Scroll();
        world.MoveObjects();
        world.Display();
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("ZR_HEADLESS", "1", 0); // the display made and presented, to no screen
    if (const long differing = DifferingPixels()) {
        std::fprintf(stderr, "the frame display and the bare loop draw different pictures (%ld pixels)\n",
                     differing);
        return 1;
    }
    zrbench::WithMinimum(benchmark::RegisterBenchmark("bare", BM_Bare));
    zrbench::WithMinimum(benchmark::RegisterBenchmark("display", BM_Display));
    zrbench::WithMinimum(benchmark::RegisterBenchmark("scroll", BM_Scroll));
    // The bare loop again at the end: the fastest of both runs, whatever the machine did meanwhile.
    zrbench::WithMinimum(benchmark::RegisterBenchmark("bare_again", BM_Bare));
    zrbench::RatioReporter reporter("min");
    double bare = 0;
    if (!zrbench::FastestOfTen(argc, argv, &reporter, &bare)) return 1;
    std::printf("\nframe display time / bare blit loop (lower is faster; targets: at most 1.5, 2.0 while "
                "scrolling)%s\n",
                Smoke() ? " [smoke sizes]" : "");
    for (const char* name : {"display", "scroll"})
        if (bare > 0 && reporter.times.count(name))
            std::printf("  %-8s %.2f\n", name, reporter.times[name] / bare);
    for (const char* name : {"display", "scroll"})
        if (bare > 0 && reporter.times.count(name))
            zrbench::PrintMeasure(std::string("display/") + name, reporter.times[name] / bare,
                                  zrbench::Goal::AtMost, name[0] == 'd' ? 1.5 : 2.0);
    return 0;
}

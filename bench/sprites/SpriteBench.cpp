// The display update of a window against a bare loop, in one run: a 640 x 480 view whose
// background holds the first layer, two more layers of 64 x 64 backdrop sprites, and 1000
// colour-keyed 32 x 32 sprites that all move every loop. The bare loop copies the background
// into a screen and blits the same backdrops and sprites onto it, nothing more. The window's
// loop moves the sprites, makes the display (UpdateSprites, DrawSprites) and presents it
// (headless: into the platform layer's copy of the window). A second scene scrolls the whole
// view every loop as well: the background moves, the uncovered strip is drawn, every sprite
// moves. Prints display time / bare time (target: at most 2.0), from the fastest of ten
// repetitions.
#include "bench/common/BenchReport.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using zrbench::Smoke;

constexpr uint32_t kKey = 0x00FF00FF;
constexpr int kBackdropSide = 64, kSpriteSide = 32;

struct Scene {
    int width = 640, height = 480, sprites = 1000, backdropsPerLayer = 30;
    Scene() {
        // The smoke scene keeps every kind of work, with 20 sprites and 3 backdrops a layer in a
        // 64 x 48 view.
        if (Smoke()) width = 64, height = 48, sprites = 20, backdropsPerLayer = 3;
    }
};

// A picture of discs on the transparent colour (about a third see-through).
std::vector<uint32_t> Discs(int side, int shade) {
    std::vector<uint32_t> p(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Offsets from the centre run from -side / 2 to side / 2 - 1, so for a side of 32 they
            // are -16 to 15.
            const int cx = x - side / 2, cy = y - side / 2;
            // The test is strict and the radius one less than half the side: for 32 it is 15, so a
            // pixel 15 straight above the centre (225 < 225 fails) is already see-through and the
            // disc never touches the picture's edge.
            p[size_t(y) * side + x] = cx * cx + cy * cy < (side / 2 - 1) * (side / 2 - 1)
                                          ? ZsMakePixel(x * 7 & 255, y * 5 & 255, shade)
                                          : ZsColourToPixel(kKey);
        }
    return p;
}

// A position and the pixels it moves per loop on each axis. Backdrops use it too, with both steps
// zero.
struct Mover {
    int x, y, dx, dy;
};

// Everything one benchmark run draws. movers[i] is the position of sprites[i], so the two vectors
// must keep the same length and order. The window shows the background surface while the bare loop
// composes into screen, both from the same pictures and positions.
struct World {
    Scene scene;
    ZsInstance* bank = ZsInstanceCreate(nullptr, 0);
    ZsWindow* window = nullptr;
    ZsSurface background{}, screen{};
    int spriteImage = 0, backdropImage = 0;
    std::vector<Mover> movers, backdrops;
    std::vector<ZsSprite*> sprites;

    World() {
        // A World is built each time the library calls a benchmark function, but the window class
        // is to be registered once per process; the static's initialiser sees to that. The "||
        // true" only gives the variable a fixed value, whatever the call answers.
        static const bool registered = PlRegisterClass({"ZsBenchWindow", ZsWindowDefProc, 0, 0, 0}) || true;
        (void)registered;
        ZsWindowDescriptor d;
        d.className = "ZsBenchWindow";
        d.style = kPlStylePopup | kPlStyleVisible;
        d.width = scene.width, d.height = scene.height;
        window = ZsWindowCreate(bank, &d);
        ZsSurfaceCreate(&background, scene.width, scene.height, nullptr);
        ZsSurfaceCreate(&screen, scene.width, scene.height, nullptr);
        for (int y = 0; y < scene.height; ++y)
            for (int x = 0; x < scene.width; ++x)
                background.Row(y)[x] = ZsMakePixel(x & 255, y & 255, (x ^ y) & 255);
        ZsWindowSetSurface(window, &background);
        const auto spritePixels = Discs(kSpriteSide, 200), backdropPixels = Discs(kBackdropSide, 60);
        spriteImage = ZsImageAdd(bank, kSpriteSide, kSpriteSide, kSpriteSide / 2, kSpriteSide / 2, 0, 0, kKey,
                                 0, spritePixels.data(), spritePixels.size() * 4, nullptr);
        backdropImage = ZsImageAdd(bank, kBackdropSide, kBackdropSide, 0, 0, 0, 0, kKey, 0,
                                   backdropPixels.data(), backdropPixels.size() * 4, nullptr);
        // A fixed seed gives every World the same layout, so the bare loop and the window loops
        // draw the same scene and their times can be compared.
        uint32_t seed = 12345;
        // The unsigned multiply wraps without harm, and the shift leaves 0 to 65535, so the int is
        // never negative and the result lies in 0 to n - 1.
        auto next = [&](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
        for (int layer = 1; layer <= 2; ++layer)
            for (int i = 0; i < scene.backdropsPerLayer; ++i) {
                // Only the top left corner is kept inside the view, so backdrops may hang over its
                // right and bottom edges.
                Mover b{next(scene.width), next(scene.height), 0, 0};
                backdrops.push_back(b);
                ZsSpriteCreateImage(window, b.x, b.y, backdropImage, layer, i, 0, 0x480008, nullptr);
            }
        for (int i = 0; i < scene.sprites; ++i) {
            // Steps are 1 to 3 pixels on both axes, so no sprite ever stands still.
            Mover m{next(scene.width), next(scene.height), 1 + next(3), 1 + next(3)};
            movers.push_back(m);
            sprites.push_back(ZsSpriteCreateImage(window, m.x, m.y, spriteImage, 3, i, 0, 1, nullptr));
        }
        ZsWindowRedrawAll(window);
    }
    ~World() {
        // The window goes first, as it was given a pointer to background; the surfaces and the
        // bank can be freed once nothing shows them.
        ZsWindowDestroy(window);
        ZsSurfaceFree(&background);
        ZsSurfaceFree(&screen);
        ZsInstanceFree(bank);
    }
    // Moves every mover one step and bounces it off the view's edges, keeping x and y inside the
    // view. All the loops that move sprites call it, so its cost is in each of their times.
    void Move() {
        for (Mover& m : movers) {
            m.x += m.dx, m.y += m.dy;
            // The step is turned round first, then added twice: once to undo the move, once to go
            // the other way. At x = 638 with dx = 3, x becomes 641, dx becomes -3 and x ends at
            // 635.
            if (m.x < 0 || m.x >= scene.width) m.dx = -m.dx, m.x += 2 * m.dx;
            if (m.y < 0 || m.y >= scene.height) m.dy = -m.dy, m.y += 2 * m.dy;
        }
    }
};

void BM_Bare(benchmark::State& state) {
    World world;
    ZsSurface picture, backdrop;
    // Locked once outside the loop, so that the bare time holds blits and no image lookups.
    ZsImageLock(world.bank, world.spriteImage, &picture, 0);
    ZsImageLock(world.bank, world.backdropImage, &backdrop, 0);
    for (auto _ : state) {
        world.Move();
        // Copying the whole background also wipes the sprites of the loop before, so nothing needs
        // erasing one by one.
        ZsSurfaceBlitAll(&world.background, &world.screen);
        for (const Mover& b : world.backdrops) ZsSurfaceBlit(&backdrop, &world.screen, b.x, b.y, 1, 0, 0, 0);
        // The sprite image has its hot spot at its centre, and a plain blit takes the top left
        // corner: a mover at (100, 50) is blitted at (84, 34). Backdrops have theirs at (0, 0) and
        // need no shift.
        for (const Mover& m : world.movers)
            ZsSurfaceBlit(&picture, &world.screen, m.x - kSpriteSide / 2, m.y - kSpriteSide / 2, 1, 0, 0, 0);
        // Makes the compiler treat the finished screen as read, so it can't drop the blits as
        // unused work.
        benchmark::DoNotOptimize(world.screen.pixels);
        benchmark::ClobberMemory();
    }
    ZsImageUnlock(world.bank, world.spriteImage, &picture);
    ZsImageUnlock(world.bank, world.backdropImage, &backdrop);
}

// One display of the window, shared by the window and scroll loops so that both time the same
// steps. The sprites must have their new positions before this is called.
void Display(World& world) {
    ZsWindowBeginUpdate(world.window);
    ZsWindowUpdateSprites(world.window);
    ZsWindowDrawSprites(world.window);
    ZsWindowRefresh(world.window);
}

void BM_Window(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.Move();
        // Sprites are only given their new positions here; the drawing comes in Display, and both
        // parts are timed.
        for (size_t i = 0; i < world.movers.size(); ++i)
            ZsSpriteUpdateImage(world.window, world.sprites[i], world.movers[i].x, world.movers[i].y,
                                world.spriteImage, 1, 1, 0, 0, 0);
        Display(world);
    }
}

void BM_Scroll(benchmark::State& state) {
    World world;
    const int step = 4;
    int scroll = 0;
    for (auto _ : state) {
        world.Move();
        scroll += step;
        // Shifts the picture left by step: the columns from 4 on land at column 0, which leaves
        // the last 4 columns stale.
        ZsWindowScroll(world.window, 0, 0, step, 0, world.scene.width - step, world.scene.height);
        // The right and bottom edges are inclusive, hence the - 1: at a width of 640 the strip is
        // columns 636 to 639.
        ZsWindowFillRect(world.window, world.scene.width - step, 0, world.scene.width - 1,
                         world.scene.height - 1, uint32_t(scroll * 0x010203));
        // The offset grows by 4 a loop up to 60 and drops back to 0 on every sixteenth, so sprites
        // drift with the view without leaving it for good. It is taken off only here; the movers
        // themselves stay inside the view.
        for (size_t i = 0; i < world.movers.size(); ++i)
            ZsSpriteUpdateImage(world.window, world.sprites[i], world.movers[i].x - scroll % 64,
                                world.movers[i].y, world.spriteImage, 1, 1, 0, 0, 0);
        Display(world);
    }
}

// Every sprite asks which others it overlaps, as objects with collision events do each loop.
void BM_Collisions(benchmark::State& state) {
    World world;
    // One buffer serves all the queries, and its size is passed along as the room for the list.
    std::vector<ZsSprite*> hits(64);
    for (auto _ : state) {
        int total = 0;
        // Move isn't called in this benchmark, so each iteration asks the same questions of
        // sprites that stand where they were created.
        for (size_t i = 0; i < world.sprites.size(); ++i)
            total += ZsSpriteCollisionList(world.window, world.sprites[i], hits.data(), int(hits.size()), 0,
                                           world.movers[i].x, world.movers[i].y, 0, 1, 1);
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

int main(int argc, char** argv) {
    zrbench::WithMinimum(benchmark::RegisterBenchmark("bare", BM_Bare));
    zrbench::WithMinimum(benchmark::RegisterBenchmark("window", BM_Window));
    zrbench::WithMinimum(benchmark::RegisterBenchmark("scroll", BM_Scroll));
    zrbench::WithMinimum(benchmark::RegisterBenchmark("collisions", BM_Collisions));
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=10";
    char minTime[] = "--benchmark_min_time=0.1";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!Smoke()) args.insert(args.begin() + 1, {repetitions, minTime, aggregates});
    zrbench::RatioReporter reporter("min");
    if (!zrbench::RunBenchmarks(args, &reporter)) return 1;
    // Zero stands for a bare loop that was filtered out. Every ratio below checks for it, so there
    // is no division by zero and the lines are simply left out.
    const double bare = reporter.times.count("bare") ? reporter.times["bare"] : 0;
    std::printf("\ndisplay time / bare blit loop (lower is faster; target at most 2.0)%s\n",
                Smoke() ? " [smoke sizes]" : "");
    for (const char* name : {"window", "scroll"})
        if (bare > 0 && reporter.times.count(name))
            std::printf("  %-7s %.2f\n", name, reporter.times[name] / bare);
    if (bare > 0 && reporter.times.count("collisions"))
        std::printf("\ncollision lists of every sprite / bare blit loop: %.2f\n",
                    reporter.times["collisions"] / bare);
    // Only these two have a target and are recorded as measures; the collision ratio is printed
    // for information.
    for (const char* name : {"window", "scroll"})
        if (bare > 0 && reporter.times.count(name))
            zrbench::PrintMeasure(std::string("sprites/") + name, reporter.times[name] / bare,
                                  zrbench::Goal::AtMost, 2.0);
    return 0;
}

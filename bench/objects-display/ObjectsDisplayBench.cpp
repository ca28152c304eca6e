// Counters and text objects shown by the player against blits of pre-drawn glyphs, in one run.
// A generated application's 640 x 480 frame holds 500 counters shown with digit images (three
// digits, 8 x 12 each) and 100 text objects of twelve characters (Arial, 12 pixels). Every loop
// each counter takes a new value and each text a new string; the loop then redisplays the
// changed objects and makes the display update. The bare loop copies the same background and
// blits as many pre-drawn glyph images: three digit images per counter and one image per
// character of each text, drawn once beforehand and blitted see-through, as the player's text
// is. Prints display time / bare time (target: at most 1.5), from the fastest of ten repetitions
// (the bare loop's, of its runs first and last).
#include "bench/common/BenchReport.h"
#include "extension-interface/ValueRecord.h"
#include "player/display/DisplayUpdate.h"
#include "player/events/Expression.h"
#include "player/objects/CounterObject.h"
#include "player/objects/FontCache.h"
#include "player/objects/TextObject.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectTable.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsText.h"
#include "zrvs2/ZsWindow.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace zrtest;
using zrbench::Smoke;

constexpr int kDigitWidth = 8, kDigitHeight = 12, kTextLength = 12;
enum : uint16_t { kCounterDefinition = 1, kTextDefinition = 2 };

struct Scene {
    int width = 640, height = 480, counters = 500, texts = 100;
    Scene() {
        if (Smoke()) counters = 10, texts = 4;
    }
};

Bytes DigitImage(int digit) {
    ImageSpec image;
    image.width = kDigitWidth, image.height = kDigitHeight;
    for (int y = 0; y < kDigitHeight; ++y)
        for (int x = 0; x < kDigitWidth; ++x)
            image.colours.push_back((x + y + digit) % 3 ? 0x00202020u + uint32_t(digit) * 0x10 : 0x00FF00FFu);
    return ImageItem(image);
}

AppSpec ObjectsApp(const Scene& scene) {
    AppSpec spec;
    spec.header.windowWidth = scene.width, spec.header.windowHeight = scene.height;
    std::vector<std::optional<Bytes>> images = {std::nullopt};
    std::vector<uint16_t> digits;
    for (int d = 0; d < 10; ++d) images.push_back(DigitImage(d)), digits.push_back(uint16_t(d + 1));
    AddBankChunks(spec, kBankImages, images);
    AddBankChunks(spec, kBankFonts, {std::nullopt, FontItem("Arial", -12)});
    spec.definitions = {
        DefinitionSpec{.number = kCounterDefinition,
                       .kind = kCounterKind,
                       .properties = CounterBody({.images = digits, .initial = 100, .maximum = 999})},
        DefinitionSpec{.number = kTextDefinition,
                       .kind = kTextKind,
                       .properties =
                           TextBody({.width = 100,
                                     .height = 16,
                                     .paragraphs = {{.font = 1, .colour = 0x000080, .text = "start"}}})}};
    FrameSpec f;
    f.width = scene.width, f.height = scene.height, f.background = 0x00E0E0E0;
    uint16_t handle = 1;
    for (int i = 0; i < scene.counters; ++i)
        f.items.push_back({handle++, kCounterDefinition, 30 + (i % 20) * 30, 14 + (i / 20) * 14, 0, 0});
    for (int i = 0; i < scene.texts; ++i)
        f.items.push_back({handle++, kTextDefinition, (i % 6) * 106, 370 + (i / 6) * 6, 0, 0});
    // The frame's event block holds its maximum object count: room for the whole scene.
    EventProgramWriter events;
    events.maxObjects(int16_t(scene.counters + scene.texts + 16));
    f.events.raw(events.bytes());
    spec.frames = {f};
    return spec;
}

std::string TextOf(int loop, int i) {
    char text[32]; // room for any int, though the score stays below a million
    std::snprintf(text, sizeof text, "Score %06d", (loop * 7 + i * 13) % 1000000);
    return text;
}

struct World {
    Scene scene;
    std::unique_ptr<RenderedApp> app;
    FrameRunState* state = nullptr;
    std::vector<ObjectHeader*> counters, texts;
    int loop = 0;

    World() : app(std::make_unique<RenderedApp>(ObjectsApp(scene))) {
        state = app->state();
        if (!state) {
            std::fprintf(stderr, "the frame did not open\n");
            std::exit(1);
        }
        app->Loops(1);
        for (int32_t n = 0; n < state->maxObjects; ++n)
            if (ObjectHeader* o = ObjectByNumber(state, n)) {
                if (CounterOf(o)) counters.push_back(o);
                if (TextObjectOf(o)) texts.push_back(o);
            }
        if (int(counters.size()) != scene.counters || int(texts.size()) != scene.texts) {
            std::fprintf(stderr, "%zu counters and %zu texts made\n", counters.size(), texts.size());
            std::exit(1);
        }
    }
    // Out of line, so that a profile can collect a loop's work alone.
    [[gnu::noinline]] void Change() {
        ++loop;
        for (size_t i = 0; i < counters.size(); ++i)
            SetCounterValue(counters[i], IntegerValue(100 + int32_t((loop * 3 + i) % 900)));
        for (size_t i = 0; i < texts.size(); ++i) {
            SetTextString(texts[i], TextOf(loop, int(i)));
            ShowParagraph(texts[i], -1);
            RedrawObject(texts[i]);
        }
    }
    [[gnu::noinline]] void Display() {
        RedisplayChangedObjects(state, SpritesLeftToDisplayUpdate(state));
        UpdateDisplay(state);
    }
};

// The bare loop: the background, then a pre-drawn image per digit and per character.
struct Bare {
    const World& world;
    ZsInstance* bank;
    const ZsSurface* background;
    ZsSurface screen{};
    ZsSurface digits[10]{};
    std::vector<ZsSurface> glyphs; // by character, drawn once
    std::vector<int> advance;
    explicit Bare(const World& w)
        : world(w), bank(ZsWindowGetInstance(w.state->frameWindowObject)),
          background(ZsWindowGetSurface(w.state->frameWindowObject)), glyphs(128), advance(128, 0) {
        ZsSurfaceCreate(&screen, w.scene.width, w.scene.height, nullptr);
        for (int d = 0; d < 10; ++d) ZsImageLock(bank, d + 1, &digits[d], 0);
        ZsTextFont* font = GetObjectFont(1, false);
        for (int c = 32; c < 128; ++c) {
            const char text[2] = {char(c), 0};
            ZsRect r{0, 0, 100, 100};
            ZsSurfaceDrawText(nullptr, text, 1, &r, kZsTextMeasure | kZsTextNoPrefix, 0, font, 0, 0);
            advance[c] = r.right;
            ZsSurfaceCreate(&glyphs[c], std::max(1, int(r.right)), std::max(1, int(r.bottom)), nullptr);
            // Drawn see-through, as the player's text is over the frame's background: the
            // fill is the picture's transparent colour.
            ZsSurfaceFillRect(&glyphs[c], 0, 0, glyphs[c].width, glyphs[c].height, 0x00FF00FF);
            ZsSurfaceSetTransparent(&glyphs[c], 0x00FF00FF);
            ZsSurfaceDrawText(&glyphs[c], text, 1, &r, kZsTextNoPrefix, 0x000080, font, 0, 0);
        }
    }
    ~Bare() {
        for (int d = 0; d < 10; ++d) ZsImageUnlock(bank, d + 1, &digits[d]);
        for (ZsSurface& g : glyphs)
            if (g.pixels) ZsSurfaceFree(&g);
        ZsSurfaceFree(&screen);
    }
    [[gnu::noinline]] void Draw(int loop) {
        ZsSurfaceBlitAll(background, &screen);
        for (size_t i = 0; i < world.counters.size(); ++i) {
            const int value = 100 + int((loop * 3 + i) % 900);
            const ObjectHeader* o = world.counters[i];
            int x = o->x - 3 * kDigitWidth;
            for (int divisor : {100, 10, 1}) {
                ZsSurfaceBlit(&digits[value / divisor % 10], &screen, x, o->y - kDigitHeight, 1, 0, 0, 0);
                x += kDigitWidth;
            }
        }
        for (size_t i = 0; i < world.texts.size(); ++i) {
            const ObjectHeader* o = world.texts[i];
            int x = o->x;
            for (char c : TextOf(loop, int(i))) {
                ZsSurfaceBlit(&glyphs[uint8_t(c) & 127], &screen, x, o->y, 1, 0, 0, 0);
                x += advance[uint8_t(c) & 127];
            }
        }
    }
};

// The glyphs' fill is their transparent colour: none of it may reach the screen, or the bare loop
// would draw opaque boxes where the player draws see-through text.
void CheckSeeThrough(Bare& bare) {
    bare.Draw(0);
    for (int y = 0; y < bare.screen.height; ++y)
        for (int x = 0; x < bare.screen.width; ++x)
            if ((bare.screen.Row(y)[x] & kZsRgbMask) == 0xFF00FF) {
                std::fprintf(stderr, "the bare loop drew a glyph's fill at (%d, %d)\n", x, y);
                std::exit(1);
            }
}

void BM_Bare(benchmark::State& state) {
    World world;
    Bare bare(world);
    CheckSeeThrough(bare);
    for (auto _ : state) {
        bare.Draw(++world.loop);
        benchmark::DoNotOptimize(bare.screen.pixels);
        benchmark::ClobberMemory();
    }
}

void BM_Objects(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.Change();
        world.Display();
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("ZR_HEADLESS", "1", 0); // the display made and presented, to no screen
    zrbench::WithMinimum(benchmark::RegisterBenchmark("bare", BM_Bare));
    zrbench::WithMinimum(benchmark::RegisterBenchmark("objects", BM_Objects));
    zrbench::WithMinimum(benchmark::RegisterBenchmark("bare_again", BM_Bare));
    zrbench::RatioReporter reporter("min");
    double bare = 0;
    if (!zrbench::FastestOfTen(argc, argv, &reporter, &bare)) return 1;
    std::printf("\ncounters and text display time / pre-drawn glyph blits (lower is faster; target: at most "
                "1.5)%s\n",
                Smoke() ? " [smoke sizes]" : "");
    if (bare > 0 && reporter.times.count("objects")) {
        std::printf("  objects  %.2f\n", reporter.times["objects"] / bare);
        zrbench::PrintMeasure("objects-display/counters-text", reporter.times["objects"] / bare,
                              zrbench::Goal::AtMost, 1.5);
    }
    return 0;
}

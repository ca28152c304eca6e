// Presenting a 640 x 480 frame in full screen on a 1920 x 1080 output, scaled as the SDL2 backend
// scales it (PlFitScaled: a whole factor with the aspect kept), against presenting it unscaled,
// in the same run: the output cleared, the picture drawn, the output shown. Scaled, the picture
// goes as the backend sends it (rows widened into an output-sized texture, copied unstretched);
// the renderer's own stretching is measured beside it. The output is SDL's software renderer on an
// off-screen window (the dummy video driver), so the figure is the CPU's and needs no display.
// Each is measured twice: with the whole frame new in every loop, and with one 64 x 64 square of
// it new (a sprite's move), where the backend brings only that part of its texture up to date.
// Prints the per-frame time of each and their ratios, from the fastest of ten repetitions.
#include "bench/common/BenchReport.h"
#include "platform/Display.h"
#include "platform/DisplayBorders.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using zrbench::Smoke;

int FrameWidth() {
    return Smoke() ? 64 : 640;
}
int FrameHeight() {
    return Smoke() ? 48 : 480;
}
int OutputWidth() {
    return Smoke() ? 192 : 1920;
}
int OutputHeight() {
    return Smoke() ? 108 : 1080;
}

struct Output {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* scaled = nullptr; // the output's size: the picture scaled by rows into it
    std::vector<uint32_t> frame;

    bool Open() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        window = SDL_CreateWindow("bench", 0, 0, OutputWidth(), OutputHeight(), SDL_WINDOW_HIDDEN);
        if (!window) return false;
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) return false;
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    FrameWidth(), FrameHeight());
        const PlRect fit = PlFitScaled(FrameWidth(), FrameHeight(), OutputWidth(), OutputHeight());
        scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   fit.Width(), fit.Height());
        for (SDL_Texture* t : {texture, scaled})
            if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        frame.resize(size_t(FrameWidth()) * size_t(FrameHeight()));
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(0xFF000000u | (i * 2654435761u));
        return texture != nullptr && scaled != nullptr;
    }
    void Close() {
        if (texture) SDL_DestroyTexture(texture);
        if (scaled) SDL_DestroyTexture(scaled);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // As the backend clears: only around the picture.
    void ClearAround(const SDL_Rect& dst) {
        for (const PlRect& r :
             PlUncoveredAround({dst.x, dst.y, dst.x + dst.w, dst.y + dst.h}, OutputWidth(), OutputHeight()))
            if (!r.Empty()) {
                const SDL_Rect rect{r.left, r.top, r.Width(), r.Height()};
                SDL_RenderFillRect(renderer, &rect);
            }
    }
    // One loop's change of the frame: the whole of it, or a 64 x 64 square (inverted, at a place
    // that moves along the frame from loop to loop). Answers what changed.
    SDL_Rect Change(bool whole, int loop) {
        if (whole) return {0, 0, FrameWidth(), FrameHeight()};
        const int side = std::min({64, FrameWidth(), FrameHeight()});
        const int spanX = FrameWidth() - side + 1, spanY = FrameHeight() - side + 1;
        const SDL_Rect square{(loop * 8) % spanX, (loop * 5) % spanY, side, side};
        for (int y = square.y; y < square.y + side; ++y)
            for (int x = square.x; x < square.x + side; ++x)
                frame[size_t(y) * size_t(FrameWidth()) + size_t(x)] ^= 0x00FFFFFFu;
        return square;
    }
    const uint32_t* At(const SDL_Rect& r) const {
        return frame.data() + size_t(r.y) * size_t(FrameWidth()) + size_t(r.x);
    }
    void Present(const SDL_Rect& dst, const SDL_Rect& changed) {
        SDL_UpdateTexture(texture, &changed, At(changed), FrameWidth() * 4);
        ClearAround(dst);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        SDL_RenderPresent(renderer);
    }
    // The backend's path at a whole factor: the changed rows widened and copied into the
    // output-sized texture, which the renderer copies without stretching.
    void PresentByRows(const SDL_Rect& dst, int factor, const SDL_Rect& changed) {
        const SDL_Rect part{changed.x * factor, changed.y * factor, changed.w * factor, changed.h * factor};
        void* target = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(scaled, &part, &target, &pitch) != 0) return;
        PlScaleWhole(At(changed), changed.w, changed.h, FrameWidth(), factor, static_cast<uint32_t*>(target),
                     pitch / 4);
        SDL_UnlockTexture(scaled);
        ClearAround(dst);
        SDL_RenderCopy(renderer, scaled, nullptr, &dst);
        SDL_RenderPresent(renderer);
    }
};
Output g_output;

enum class Way { kUnscaled, kStretched, kByRows };

void Run(benchmark::State& state, Way way, bool whole) {
    if (!g_output.renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    SDL_Rect dst{0, 0, FrameWidth(), FrameHeight()};
    const PlRect fit = PlFitScaled(FrameWidth(), FrameHeight(), OutputWidth(), OutputHeight());
    if (way != Way::kUnscaled) dst = {fit.left, fit.top, fit.Width(), fit.Height()};
    const int factor = fit.Width() / FrameWidth();
    int loop = 0;
    for (auto _ : state) {
        const SDL_Rect changed = g_output.Change(whole, loop++);
        if (way == Way::kByRows)
            g_output.PresentByRows(dst, factor, changed);
        else
            g_output.Present(dst, changed);
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool opened = g_output.Open();
    struct Case {
        const char* name;
        Way way;
        bool whole;
    };
    const Case kCases[] = {{"present/unscaled", Way::kUnscaled, true},
                           {"present/stretched", Way::kStretched, true},
                           {"present/scaled", Way::kByRows, true},
                           {"present/unscaled/square", Way::kUnscaled, false},
                           {"present/scaled/square", Way::kByRows, false}};
    for (const Case& c : kCases)
        zrbench::WithMinimum(benchmark::RegisterBenchmark(c.name, Run, c.way, c.whole))
            ->Repetitions(10)
            ->ReportAggregatesOnly(true);
    zrbench::RatioReporter reporter("min");
    std::vector<char*> args(argv, argv + argc);
    const bool ran = zrbench::RunBenchmarks(args, &reporter);
    g_output.Close();
    if (!ran || !opened) return ran ? 0 : 1;
    auto& t = reporter.times;
    const double unscaled = t["present/unscaled"], scaled = t["present/scaled"],
                 stretched = t["present/stretched"];
    const double squareUnscaled = t["present/unscaled/square"], squareScaled = t["present/scaled/square"];
    if (unscaled > 0 && squareUnscaled > 0) {
        std::printf("full-screen present %dx%d -> %dx%d: %.3f ms scaled, %.3f ms unscaled\n", FrameWidth(),
                    FrameHeight(), OutputWidth(), OutputHeight(), scaled * 1e-6, unscaled * 1e-6);
        std::printf("stretched by the renderer instead: %.3f ms (ratio %.2f)\n", stretched * 1e-6,
                    stretched / unscaled);
        std::printf("one 64x64 square new a loop: %.3f ms scaled, %.3f ms unscaled\n", squareScaled * 1e-6,
                    squareUnscaled * 1e-6);
        zrbench::PrintMeasure("fullscreen_scaled_present_ratio", scaled / unscaled, zrbench::Goal::AtMost,
                              1.5);
        zrbench::PrintMeasure("fullscreen_scaled_present_ratio_square", squareScaled / squareUnscaled,
                              zrbench::Goal::AtMost, 1.5);
    }
    return 0;
}

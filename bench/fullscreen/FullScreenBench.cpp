// Presenting a 640 x 480 frame in full screen on a 1920 x 1080 output, scaled as the SDL2 backend
// scales it (PlFitScaled: a whole factor with the aspect kept), against presenting it unscaled,
// in the same run: the output cleared, the picture drawn, the output shown. Scaled, the picture
// goes as the backend sends it (rows widened into an output-sized texture, copied unstretched);
// the renderer's own stretching is measured beside it. The output is SDL's software renderer on an
// off-screen window (the dummy video driver), so the figure is the CPU's and needs no display.
// Prints the per-frame time of each and their ratio, from the fastest of ten repetitions.
#include "bench/common/BenchReport.h"
#include "platform/Display.h"
#include "platform/DisplayBorders.h"

#include <SDL.h>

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
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, FrameWidth(),
                                    FrameHeight());
        const PlRect fit = PlFitScaled(FrameWidth(), FrameHeight(), OutputWidth(), OutputHeight());
        scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, fit.Width(),
                                   fit.Height());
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
        for (const PlRect& r : PlUncoveredAround({dst.x, dst.y, dst.x + dst.w, dst.y + dst.h}, OutputWidth(),
                                                 OutputHeight()))
            if (!r.Empty()) {
                const SDL_Rect rect{r.left, r.top, r.Width(), r.Height()};
                SDL_RenderFillRect(renderer, &rect);
            }
    }
    void Present(const SDL_Rect& dst) {
        SDL_UpdateTexture(texture, nullptr, frame.data(), FrameWidth() * 4);
        ClearAround(dst);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        SDL_RenderPresent(renderer);
    }
    // The backend's path at a whole factor: rows widened and copied into the output-sized
    // texture, which the renderer copies without stretching.
    void PresentByRows(const SDL_Rect& dst, int factor) {
        void* target = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(scaled, nullptr, &target, &pitch) != 0) return;
        PlScaleWhole(frame.data(), FrameWidth(), FrameHeight(), FrameWidth(), factor, static_cast<uint32_t*>(target),
                     pitch / 4);
        SDL_UnlockTexture(scaled);
        ClearAround(dst);
        SDL_RenderCopy(renderer, scaled, nullptr, &dst);
        SDL_RenderPresent(renderer);
    }
};
Output g_output;

enum class Way { kUnscaled, kStretched, kByRows };

void Run(benchmark::State& state, Way way) {
    if (!g_output.renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    SDL_Rect dst{0, 0, FrameWidth(), FrameHeight()};
    const PlRect fit = PlFitScaled(FrameWidth(), FrameHeight(), OutputWidth(), OutputHeight());
    if (way != Way::kUnscaled) dst = {fit.left, fit.top, fit.Width(), fit.Height()};
    const int factor = fit.Width() / FrameWidth();
    for (auto _ : state) {
        if (way == Way::kByRows)
            g_output.PresentByRows(dst, factor);
        else
            g_output.Present(dst);
    }
}


} // namespace

int main(int argc, char** argv) {
    const bool opened = g_output.Open();
    const std::pair<const char*, Way> kWays[] = {
        {"present/unscaled", Way::kUnscaled}, {"present/stretched", Way::kStretched}, {"present/scaled", Way::kByRows}};
    for (const auto& [name, way] : kWays)
        zrbench::WithMinimum(benchmark::RegisterBenchmark(name, Run, way))->Repetitions(10)->ReportAggregatesOnly(true);
    zrbench::RatioReporter reporter("min");
    std::vector<char*> args(argv, argv + argc);
    const bool ran = zrbench::RunBenchmarks(args, &reporter);
    g_output.Close();
    if (!ran || !opened) return ran ? 0 : 1;
    const double unscaled = reporter.times["present/unscaled"], scaled = reporter.times["present/scaled"];
    const double stretched = reporter.times["present/stretched"];
    if (unscaled > 0) {
        std::printf("full-screen present %dx%d -> %dx%d: %.3f ms scaled, %.3f ms unscaled\n", FrameWidth(),
                    FrameHeight(), OutputWidth(), OutputHeight(), scaled * 1e-6, unscaled * 1e-6);
        std::printf("stretched by the renderer instead: %.3f ms (ratio %.2f)\n", stretched * 1e-6,
                    stretched / unscaled);
        zrbench::PrintMeasure("fullscreen_scaled_present_ratio", scaled / unscaled, zrbench::Goal::AtMost, 1.5);
    }
    return 0;
}

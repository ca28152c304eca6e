// Presenting a 640 x 480 frame in full screen on a 1920 x 1080 output, scaled as the SDL2 backend
// scales it (PlFitScaled: a whole factor with the aspect kept), against presenting it unscaled,
// in the same run and through the same steps: the frame's pixels into the texture, the output
// cleared, the texture drawn, the output shown. The output is SDL's software renderer on an
// off-screen window (the dummy video driver), so the figure is the CPU's and needs no display.
// Prints the per-frame time of each and their ratio, from the fastest of ten repetitions.
#include "bench/common/BenchReport.h"
#include "platform/Display.h"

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
        frame.resize(size_t(FrameWidth()) * size_t(FrameHeight()));
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(0xFF000000u | (i * 2654435761u));
        return texture != nullptr;
    }
    void Close() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void Present(const SDL_Rect& dst) {
        SDL_UpdateTexture(texture, nullptr, frame.data(), FrameWidth() * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        SDL_RenderPresent(renderer);
    }
};
Output g_output;

void Run(benchmark::State& state, bool scaled) {
    if (!g_output.renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    SDL_Rect dst{0, 0, FrameWidth(), FrameHeight()};
    if (scaled) {
        const PlRect fit = PlFitScaled(FrameWidth(), FrameHeight(), OutputWidth(), OutputHeight());
        dst = {fit.left, fit.top, fit.Width(), fit.Height()};
    }
    for (auto _ : state) g_output.Present(dst);
}


} // namespace

int main(int argc, char** argv) {
    const bool opened = g_output.Open();
    for (bool scaled : {false, true})
        zrbench::WithMinimum(benchmark::RegisterBenchmark(scaled ? "present/scaled" : "present/unscaled", Run, scaled))
            ->Repetitions(10)
            ->ReportAggregatesOnly(true);
    zrbench::RatioReporter reporter("min");
    std::vector<char*> args(argv, argv + argc);
    const bool ran = zrbench::RunBenchmarks(args, &reporter);
    g_output.Close();
    if (!ran || !opened) return ran ? 0 : 1;
    const double unscaled = reporter.times["present/unscaled"], scaled = reporter.times["present/scaled"];
    if (unscaled > 0) {
        std::printf("full-screen present %dx%d -> %dx%d: %.3f ms scaled, %.3f ms unscaled\n", FrameWidth(),
                    FrameHeight(), OutputWidth(), OutputHeight(), scaled * 1e-6, unscaled * 1e-6);
        zrbench::PrintMeasure("fullscreen_scaled_present_ratio", scaled / unscaled, zrbench::Goal::AtMost, 1.5);
    }
    return 0;
}

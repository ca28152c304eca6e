// Presenting a 640 x 480 frame in full screen on a 1920 x 1080 output, against presenting it
// unscaled, in the same run. The scaled figure is the player's own path: the picture handed to the
// window system (PlPresent) and taken to the SDL2 backend by the message pump, with the window in
// full screen (PlSetDisplayMode), so the backend fits it at a whole factor as it does in play. The
// unscaled reference is SDL alone: the picture's changed part sent to a texture, the output
// cleared around it, the texture copied and the output shown. Both run on SDL's software
// renderer with the dummy video driver, so the figure is the CPU's and needs no display; the
// backend's window is made the output's size after it has gone full screen (the dummy screen is
// smaller). The renderer's own stretching is measured beside them, for comparison.
// Each is measured twice: with the whole frame new in every loop, and with one 64 x 64 square of
// it new (a sprite's move). Prints the per-frame time of each and their ratios, from the fastest
// of ten repetitions.
#include "bench/common/BenchReport.h"
#include "platform/Display.h"
#include "platform/DisplayBorders.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
};
Output g_output;

// The player's window in full screen, presented through the window system.
struct Player {
    PlWindow* window = nullptr;
    SDL_Window* sdl = nullptr;
    PlRect fit;

    bool Open() {
        if (PlIsHeadless()) return false;
        PlRegisterClass({.name = "bench_full_screen", .procedure = PlDefWindowProc});
        PlCreateWindowInfo info;
        info.className = "bench_full_screen";
        info.style = kPlStylePopup | kPlStyleVisible;
        info.x = 0, info.y = 0, info.width = FrameWidth(), info.height = FrameHeight();
        window = PlCreateWindow(info);
        if (!window || !PlSetDisplayMode(window, FrameWidth(), FrameHeight(), 32)) return false;
        // The backend's window: the SDL window that is not the reference's.
        for (Uint32 id = 1; id < 64 && !sdl; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id); w && w != g_output.window) sdl = w;
        if (!sdl) return false;
        SDL_SetWindowSize(sdl, OutputWidth(), OutputHeight());
        fit = PlFitScaled(FrameWidth(), FrameHeight(), OutputWidth(), OutputHeight());
        // The backend draws its pictures again for a while after a change of size: let it settle.
        Present({0, 0, FrameWidth(), FrameHeight()});
        for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < 600;) {
            Pump();
            SDL_Delay(5);
        }
        return Shows();
    }
    void Pump() {
        PlMsg msg;
        while (PlPeekMessage(&msg, nullptr, 0, 0, kPlPeekRemove)) PlDispatchMessage(&msg);
    }
    void Present(const SDL_Rect& changed) {
        PlPresent(window, g_output.At(changed), changed.w, changed.h, FrameWidth() * 4, changed.x, changed.y);
        Pump();
    }
    // The output holds the frame scaled: a check that the figure is the scaled present's.
    bool Shows() {
        SDL_Surface* out = SDL_GetWindowSurface(sdl);
        const int factor = fit.Width() / FrameWidth();
        if (!out || out->w != OutputWidth() || out->format->BytesPerPixel != 4 || factor < 2) return false;
        for (int y = 0; y < FrameHeight(); y += 7)
            for (int x = 0; x < FrameWidth(); x += 5) {
                const auto* row = static_cast<const uint32_t*>(out->pixels) +
                                  size_t(fit.top + y * factor + factor - 1) * size_t(out->pitch / 4);
                if ((row[fit.left + x * factor + factor - 1] ^ g_output.frame[size_t(y) * FrameWidth() + x]) &
                    0x00FFFFFFu)
                    return false;
            }
        return true;
    }
};
Player g_player;
bool g_playerOpen = false;

enum class Way { kUnscaled, kStretched, kPlayer };

void Run(benchmark::State& state, Way way, bool whole) {
    if (!g_output.renderer || (way == Way::kPlayer && !g_playerOpen)) {
        state.SkipWithError(way == Way::kPlayer ? "no full-screen player window" : "no software renderer");
        return;
    }
    SDL_Rect dst{0, 0, FrameWidth(), FrameHeight()};
    const PlRect fit = PlFitScaled(FrameWidth(), FrameHeight(), OutputWidth(), OutputHeight());
    if (way != Way::kUnscaled) dst = {fit.left, fit.top, fit.Width(), fit.Height()};
    // The other cases changed the frame without showing it to the player's window.
    if (way == Way::kPlayer) g_player.Present({0, 0, FrameWidth(), FrameHeight()});
    int loop = 0;
    for (auto _ : state) {
        const SDL_Rect changed = g_output.Change(whole, loop++);
        if (way == Way::kPlayer)
            g_player.Present(changed);
        else
            g_output.Present(dst, changed);
    }
    if (way == Way::kPlayer && !g_player.Shows()) state.SkipWithError("the output does not show the frame");
}

} // namespace

int main(int argc, char** argv) {
    // The SDL2 backend on the dummy video driver, whatever the environment asks for.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ZR_HEADLESS", "0", 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("DISPLAY", ":bench", 1);
    PlStartup();
    const bool opened = g_output.Open();
    g_playerOpen = opened && g_player.Open();
    if (!g_playerOpen) std::fprintf(stderr, "the full-screen player window could not be made\n");
    struct Case {
        const char* name;
        Way way;
        bool whole;
    };
    const Case kCases[] = {{"present/unscaled", Way::kUnscaled, true},
                           {"present/stretched", Way::kStretched, true},
                           {"present/scaled", Way::kPlayer, true},
                           {"present/unscaled/square", Way::kUnscaled, false},
                           {"present/scaled/square", Way::kPlayer, false}};
    for (const Case& c : kCases)
        zrbench::WithMinimum(benchmark::RegisterBenchmark(c.name, Run, c.way, c.whole))
            ->Repetitions(10)
            ->ReportAggregatesOnly(true);
    zrbench::RatioReporter reporter("min");
    std::vector<char*> args(argv, argv + argc);
    const bool ran = zrbench::RunBenchmarks(args, &reporter);
    g_output.Close();
    if (!ran) return 1;
    if (!opened) return 0; // no software renderer here: nothing measured
    if (!g_playerOpen) return 1;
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
                              zrbench::Goal::AtMost, 1.2);
    }
    return 0;
}

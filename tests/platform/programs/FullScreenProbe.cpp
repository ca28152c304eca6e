// Shows an 8 x 6 picture in full screen with the SDL2 backend on SDL's dummy video driver, on an
// output of 20 x 16 (the picture at factor 2, placed at 2, 2), and prints the output after each
// step: "step <name> <width> <height>" and then one line of hex pixels per row. The steps: the
// whole picture (shown in its window before); a 2 x 2 square of it changed; its last pixel changed; then out
// of full screen (the picture unscaled at the output's corner) with its first pixel changed.
#include "platform/Display.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 8, kHeight = 6, kOutputWidth = 20, kOutputHeight = 16;
std::vector<uint32_t> g_picture(size_t(kWidth) * kHeight);

void Pump(uint32_t forMs) {
    const uint32_t start = SDL_GetTicks();
    do {
        PlMsg msg;
        while (PlPeekMessage(&msg, nullptr, 0, 0, kPlPeekRemove)) PlDispatchMessage(&msg);
        if (forMs) SDL_Delay(5);
    } while (SDL_GetTicks() - start < forMs);
}

void Present(PlWindow* window, int x, int y, int width, int height) {
    PlPresent(window, g_picture.data() + size_t(y) * kWidth + x, width, height, kWidth * 4, x, y);
    Pump(0);
}

void Dump(SDL_Window* sdl, const char* step) {
    SDL_Surface* out = SDL_GetWindowSurface(sdl);
    if (!out || out->format->BytesPerPixel != 4) {
        std::printf("step %s no output\n", step);
        return;
    }
    std::printf("step %s %d %d\n", step, out->w, out->h);
    for (int y = 0; y < out->h; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < out->w; ++x) std::printf("%s%06X", x ? " " : "", unsigned(row[x] & 0xFFFFFFu));
        std::printf("\n");
    }
}

} // namespace

int main() {
    if (PlIsHeadless()) {
        std::printf("headless\n");
        return 2;
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            g_picture[size_t(y) * kWidth + x] = uint32_t(0xFF000000u | x * 0x200000u | y * 0x2800u | 0x40u);
    PlRegisterClass({.name = "probe_full_screen", .procedure = PlDefWindowProc});
    PlCreateWindowInfo info;
    info.className = "probe_full_screen";
    info.style = kPlStylePopup | kPlStyleVisible;
    info.x = 0, info.y = 0, info.width = kWidth, info.height = kHeight;
    PlWindow* window = PlCreateWindow(info);
    SDL_Window* sdl = nullptr;
    for (Uint32 id = 1; id < 64 && !sdl; ++id) sdl = SDL_GetWindowFromID(id);
    if (!window || !sdl) return 1;
    // Shown in its window first, so that the backend holds it there when full screen ends.
    Present(window, 0, 0, kWidth, kHeight);
    if (!PlSetDisplayMode(window, kWidth, kHeight, 32)) return 1;
    SDL_SetWindowSize(sdl, kOutputWidth, kOutputHeight);
    // The backend draws its pictures again for a while after a change of size: past that, each
    // step shows only what the present itself drew.
    Pump(600);
    Present(window, 0, 0, kWidth, kHeight);
    Dump(sdl, "whole");
    for (int y = 2; y < 4; ++y)
        for (int x = 3; x < 5; ++x) g_picture[size_t(y) * kWidth + x] ^= 0x00FFFFFFu;
    Present(window, 3, 2, 2, 2);
    Dump(sdl, "square");
    g_picture.back() = 0xFF102030u;
    Present(window, kWidth - 1, kHeight - 1, 1, 1);
    Dump(sdl, "corner");
    PlRestoreDisplayMode(window);
    Pump(600);
    g_picture.front() = 0xFF405060u;
    Present(window, 0, 0, 1, 1);
    Dump(sdl, "windowed");
    PlDestroyWindow(window);
    return 0;
}

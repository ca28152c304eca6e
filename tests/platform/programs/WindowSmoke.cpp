// Opens a real window with the SDL2 backend and presents a known colour, for the smoke test
// under a virtual X server (scripts/window-smoke.sh). Prints "ready <x> <y> <width> <height>"
// (the client area on the screen) once the colour has been shown; ends by ZR_STOP_AFTER_MS, or
// after the milliseconds given as its argument (3000 by default).
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Window.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kColour = 0xFF33CC66; // red 0x33, green 0xCC, blue 0x66
constexpr int kWidth = 320, kHeight = 240;
int g_ticks = 0;
uint32_t g_endAt = 0;

PlResult SmokeProc(PlWindow* w, unsigned m, PlWParam wp, PlLParam lp) {
    switch (m) {
        case kPlMsgTimer: {
            // Presented again and again: a window shown late or uncovered gets its pixels anyway.
            PlRect client;
            PlGetClientRect(w, &client);
            std::vector<uint32_t> pixels(size_t(client.Width()) * client.Height(), kColour);
            PlPresent(w, pixels.data(), client.Width(), client.Height(), client.Width() * 4);
            if (++g_ticks == 4) {
                PlPoint p{0, 0};
                PlClientToScreen(w, &p);
                std::printf("ready %d %d %d %d\n", p.x, p.y, client.Width(), client.Height());
            }
            if (int32_t(PlTimeMs() - g_endAt) >= 0) PlPostMessage(w, kPlMsgClose, 0, 0);
            return 0;
        }
        case kPlMsgDestroy: PlPostQuitMessage(0); return 0;
        default: return PlDefWindowProc(w, m, wp, lp);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    PlStartup();
    if (PlIsHeadless()) {
        std::fprintf(stderr, "window_smoke: no display to open a window on\n");
        return 2;
    }
    g_endAt = PlTimeMs() + uint32_t(argc > 1 ? std::atoi(argv[1]) : 3000);
    PlWindowClass wc;
    wc.name = "SmokeMain";
    wc.procedure = SmokeProc;
    PlRegisterClass(wc);
    PlCreateWindowInfo info;
    info.className = "SmokeMain";
    info.title = "window smoke";
    info.style = kPlStyleOverlappedWindow | kPlStyleVisible;
    info.x = 60;
    info.y = 40;
    info.width = kWidth;
    info.height = kHeight;
    PlWindow* w = PlCreateWindow(info);
    if (!w) {
        std::fprintf(stderr, "window_smoke: no window\n");
        return 1;
    }
    PlSetTimer(w, 1, 50);
    PlMsg m;
    while (PlGetMessage(&m, nullptr, 0, 0) > 0) PlDispatchMessage(&m);
    std::printf("done\n");
    return 0;
}

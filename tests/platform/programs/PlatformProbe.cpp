// A small program the platform tests run as a process of its own, so that the environment
// read at start-up (ZR_STOP_AFTER_MS, ZR_SCREENSHOT, ZR_DIALOG_SCRIPT) and the end of the
// program can be seen from outside.
//
//   platform_probe frames    a 64 x 48 window presents a new colour every 16 ms until it is
//                            closed; prints "close at <ms>" and "quit at <ms>"
//   platform_probe stubborn  a window that ignores being closed and a loop that drops the quit
//                            message, as a frame loop that only pumps does
//   platform_probe boxes     three message boxes; prints their answers
//   platform_probe open      a window with a scroll bar in it, both left open as the program ends
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "platform/ScrollBar.h"
#include "platform/Window.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int g_frames = 0;
bool g_stubborn = false;

// The colour of frame n: its number in the green and blue bytes.
uint32_t FrameColour(int n) {
    return 0xFF800000u | (uint32_t(n) & 0xFFFF);
}

PlResult ProbeProc(PlWindow* w, unsigned m, PlWParam wp, PlLParam lp) {
    switch (m) {
        case kPlMsgTimer: {
            ++g_frames;
            std::vector<uint32_t> pixels(64 * 48, FrameColour(g_frames));
            PlPresent(w, pixels.data(), 64, 48, 64 * 4);
            return 0;
        }
        case kPlMsgClose:
            std::printf("close at %u\n", unsigned(PlTimeMs()));
            if (g_stubborn) return 0;
            break;
        case kPlMsgDestroy: PlPostQuitMessage(0); return 0;
        default: break;
    }
    return PlDefWindowProc(w, m, wp, lp);
}

PlWindow* MakeProbeWindow() {
    PlWindowClass wc;
    wc.name = "ProbeMain";
    wc.procedure = ProbeProc;
    PlRegisterClass(wc);
    PlCreateWindowInfo info;
    info.className = "ProbeMain";
    info.title = "probe";
    info.style = kPlStylePopup | kPlStyleVisible;
    info.x = info.y = 0;
    info.width = 64;
    info.height = 48;
    PlWindow* w = PlCreateWindow(info);
    PlSetTimer(w, 1, 16);
    return w;
}

int Frames() {
    MakeProbeWindow();
    PlMsg m;
    while (PlGetMessage(&m, nullptr, 0, 0) > 0) PlDispatchMessage(&m);
    std::printf("quit at %u after %d frames\n", unsigned(PlTimeMs()), g_frames);
    return 0;
}

int Stubborn() {
    g_stubborn = true;
    MakeProbeWindow();
    for (;;) {
        PlMsg m;
        while (PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove))
            if (m.message != kPlMsgQuit) PlDispatchMessage(&m);
        PlWaitMessage(16);
    }
}

int Boxes() {
    int a = PlMessageBox(nullptr, "Save the position?", "Probe", kPlBoxYesNoCancel);
    int b = PlMessageBox(nullptr, "Try again?", "Probe", kPlBoxRetryCancel);
    int c = PlMessageBox(nullptr, "Done.", "Probe", kPlBoxOkCancel | kPlBoxDefault2);
    std::printf("answers %d %d %d\n", a, b, c);
    return 0;
}

int LeftOpen() {
    PlWindow* bar = PlCreateScrollBar(MakeProbeWindow(), true, 0, 0, 16, 48);
    std::printf("bar %s\n", bar ? "made" : "missing");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    PlStartup();
    const char* mode = argc > 1 ? argv[1] : "";
    if (!std::strcmp(mode, "frames")) return Frames();
    if (!std::strcmp(mode, "stubborn")) return Stubborn();
    if (!std::strcmp(mode, "boxes")) return Boxes();
    if (!std::strcmp(mode, "open")) return LeftOpen();
    std::fprintf(stderr, "usage: platform_probe frames|stubborn|boxes|open\n");
    return 2;
}

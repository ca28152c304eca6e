#pragma once
// A window class whose procedure writes down every message it gets, for tests that compare
// sequences of messages.
#include "platform/Clock.h"
#include "platform/Window.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

struct Received {
    PlWindow* window;
    unsigned message;
    PlWParam wparam;
    PlLParam lparam;
    uint32_t time;
    bool operator==(const Received&) const = default;
};

inline std::vector<Received>& Journal() {
    static std::vector<Received> journal;
    return journal;
}

inline PlResult RecordingProc(PlWindow* w, unsigned m, PlWParam wp, PlLParam lp) {
    Journal().push_back({w, m, wp, lp, PlTimeMs()});
    return PlDefWindowProc(w, m, wp, lp);
}

// Registers the class once, with room for two pointer-sized extra values and double clicks.
inline const char* RecorderClass() {
    static bool registered = [] {
        PlWindowClass wc;
        wc.name = "TestRecorder";
        wc.procedure = RecordingProc;
        wc.style = kPlClassDoubleClicks;
        wc.windowExtraBytes = 2 * int(sizeof(intptr_t));
        return PlRegisterClass(wc);
    }();
    EXPECT_TRUE(registered);
    return "TestRecorder";
}

inline PlWindow* MakeWindow(int x, int y, int w, int h, uint32_t style, PlWindow* parent = nullptr,
                            intptr_t id = 0) {
    PlCreateWindowInfo info;
    info.className = RecorderClass();
    info.title = "test";
    info.style = style;
    info.x = x;
    info.y = y;
    info.width = w;
    info.height = h;
    info.parent = parent;
    info.id = id;
    return PlCreateWindow(info);
}

// Messages of one kind in the journal, in order.
inline std::vector<Received> Only(unsigned message) {
    std::vector<Received> out;
    for (const Received& r : Journal())
        if (r.message == message) out.push_back(r);
    return out;
}

// Takes and dispatches everything that is waiting, without waiting for more.
inline void DrainQueue() {
    PlMsg m;
    while (PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove)) PlDispatchMessage(&m);
}

// Every test of this program runs headless and in-process, whatever the shell's environment.
struct HeadlessEnvironment {
    HeadlessEnvironment() {
        setenv("ZR_HEADLESS", "1", 1);
        unsetenv("ZR_STOP_AFTER_MS");
        unsetenv("ZR_SCREENSHOT");
        unsetenv("ZR_DIALOG_SCRIPT");
    }
};
inline HeadlessEnvironment kHeadlessEnvironment;

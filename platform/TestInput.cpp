// ZR_TEST_INPUT: mouse input at moments of the clock, for runs without a person. Each entry
// becomes the same input a real mouse gives, through the backend's input path.
#include "platform/Input.h"
#include "platform/Internal.h"
#include "platform/Keys.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace pl {
namespace {

struct TestInput {
    uint64_t at = 0;
    enum Kind { kClick, kMove, kRelease } kind = kClick;
    int x = 0, y = 0;      // click: a point of the main window's client area
    uint64_t duration = 0; // move: how long the button is held on the caption
};

std::vector<TestInput> g_inputs; // in order of time
size_t g_next = 0;

// The player's main window: the frontmost visible top-level window.
PlWindow* MainWindow() {
    for (PlWindow* w : S().topLevels)
        if (PlIsWindowVisible(w)) return w;
    return nullptr;
}

void Play(const TestInput& input) {
    PlWindow* window = MainWindow();
    if (!window) return;
    switch (input.kind) {
        case TestInput::kClick: {
            PlPoint p{input.x, input.y};
            PlClientToScreen(window, &p);
            InputMouseMove(p.x, p.y);
            InputMouseButton(kPlKeyLButton, true);
            InputMouseButton(kPlKeyLButton, false);
            break;
        }
        case TestInput::kMove: {
            // The button goes down on the caption, which the window system keeps to itself; its
            // move loop lasts until the release.
            HoldMouseButton(kPlKeyLButton, true);
            PlPostMessage(window, kPlMsgSysCommand, kPlSysCommandMove, 0);
            TestInput release;
            release.at = input.at + input.duration;
            release.kind = TestInput::kRelease;
            size_t at = g_next;
            while (at < g_inputs.size() && g_inputs[at].at <= release.at) ++at;
            g_inputs.insert(g_inputs.begin() + long(at), release);
            break;
        }
        case TestInput::kRelease:
            // The release comes to the move loop as a message, as the button-up its capture gets.
            HoldMouseButton(kPlKeyLButton, false);
            PlPostMessage(window, kPlMsgNull, 0, 0);
            break;
    }
}

void Refuse(const std::string& line) {
    std::fprintf(stderr,
                 "ZR_TEST_INPUT: \"%s\" is not \"<ms> click <x> <y>\" or \"<ms> move <ms>\"; ignored\n",
                 line.c_str());
}

} // namespace

void ReadTestInput(const char* text) {
    g_inputs.clear();
    g_next = 0;
    std::string all(text);
    for (char& c : all)
        if (c == ';') c = '\n';
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        TestInput input;
        std::string kind;
        long long at = -1;
        if (!(words >> at >> kind)) {
            if (line.find_first_not_of(" \t\r") != std::string::npos) Refuse(line);
            continue;
        }
        long long duration = 0;
        bool good = at >= 0;
        if (kind == "click") {
            good = good && bool(words >> input.x >> input.y);
        } else if (kind == "move") {
            input.kind = TestInput::kMove;
            good = good && bool(words >> duration) && duration >= 0;
        } else {
            good = false;
        }
        if (!good) {
            Refuse(line);
            continue;
        }
        input.at = uint64_t(at);
        input.duration = uint64_t(duration);
        size_t place = g_inputs.size();
        while (place > 0 && g_inputs[place - 1].at > input.at) --place;
        g_inputs.insert(g_inputs.begin() + long(place), input);
    }
}

void CheckTestInput() {
    if (!OnUiThread()) return;
    // Each entry plays once; what it plays may look at the queue again.
    while (g_next < g_inputs.size() && g_inputs[g_next].at <= Now()) {
        const TestInput input = g_inputs[g_next++];
        Play(input);
    }
}

uint64_t NextTestInputWake() {
    return g_next < g_inputs.size() ? g_inputs[g_next].at : kNever;
}

} // namespace pl

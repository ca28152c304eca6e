// Start-up and shut-down, the clock, and the stop time of ZR_STOP_AFTER_MS.
#include "platform/Platform.h"
#include "platform/Clock.h"
#include "platform/DialogScript.h"
#include "platform/InputScript.h"
#include "platform/Internal.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace pl {
namespace {

constexpr uint64_t kStopGraceMs = 5000;
constexpr uint32_t kPollsPerMs = 10000;

// The layer's own state, one record for the process: the backend, the clock, the stop time and
// what the environment asked for.
struct LayerState {
    std::mutex startMutex;
    std::atomic<Backend*> backend{nullptr};
    std::unique_ptr<Backend> backendOwner;
    std::thread::id uiThread;
    // Set by the first PlShutdown that finds a backend, so that the exit routine does nothing
    // after an explicit call.
    bool closed = false;

    std::atomic<bool> virtualClock{false};
    std::atomic<uint64_t> virtualNow{0};
    std::atomic<uint32_t> polls{0};

    // The stop time; touched on the user-interface thread only.
    struct Stop {
        bool set = false, fired = false;
        uint64_t at = 0, graceAt = 0;
    } stop;

    std::string screenshotPath;
    std::string presentedPath;
    uint64_t presentedCount = 0;
    std::vector<unsigned> timerPeriods;
    bool exitRegistered = false;
};

// Made on first use, so that it is ready whenever the program first calls into the layer, and
// gone only after the exit routine that Start registers has shut the layer down.
LayerState& Layer() {
    static LayerState state;
    return state;
}

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// An empty value or "0" does not force a window: the choice then falls to the display variables,
// and with neither of them set the answer is still headless.
bool WantHeadless() {
    const char* v = std::getenv("ZR_HEADLESS");
    if (v && *v && std::string_view(v) != "0") return true;
    return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

// The file a variable names, whole; a file that cannot be read is reported with what follows.
bool ReadScript(const char* variable, const char* otherwise, std::string* text) {
    const char* v = std::getenv(variable);
    if (!v || !*v) return false;
    std::ifstream in(v, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read \"%s\"; %s\n", variable, v, otherwise);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

void ReadEnvironment() {
    LayerState& l = Layer();
    if (const char* v = std::getenv("ZR_STOP_AFTER_MS"); v && *v) {
        char* end = nullptr;
        unsigned long long n = std::strtoull(v, &end, 10);
        // "12s" is refused because parsing stops at the 's'. A leading minus is tested apart,
        // since strtoull accepts it and wraps. The upper bound also catches overflow, which
        // strtoull answers with its largest value, and keeps the sum with Now() from wrapping.
        if (*end || *v == '-' || n > (1ull << 52)) {
            std::fprintf(stderr, "ZR_STOP_AFTER_MS: \"%s\" is not a number of milliseconds; ignored\n", v);
        } else {
            l.stop.set = true;
            l.stop.fired = false;
            l.stop.at = Now() + n;
        }
    }
    if (const char* v = std::getenv("ZR_SCREENSHOT"); v && *v) l.screenshotPath = v;
    if (const char* v = std::getenv("ZR_PRESENTED_REPORT"); v && *v) l.presentedPath = v;
    // On the real clock (time since the system started) the script's moments count from the
    // layer's start, as the stop time does; the virtual clock starts at 0 anyway.
    SetInputScriptOrigin(GetBackend().Headless() ? 0 : Now());
    PlInputScriptLoadText("", '\n', "");
    std::string text;
    if (ReadScript("ZR_INPUT_SCRIPT", "no input is played", &text))
        PlInputScriptAddText(text, '\n', std::getenv("ZR_INPUT_SCRIPT"));
    if (const char* v = std::getenv("ZR_TEST_INPUT"); v && *v) PlInputScriptAddText(v, ';', "ZR_TEST_INPUT");
    if (ReadScript("ZR_DIALOG_SCRIPT", "default buttons answer", &text)) PlScriptLoadText(text);
}

void AtExit() {
    PlShutdown();
}

void Start() {
    LayerState& l = Layer();
    std::lock_guard lock(l.startMutex);
    if (l.backend.load()) return;
    std::unique_ptr<Backend> backend;
    if (!WantHeadless()) {
        backend = CreateSdlBackend();
        if (!backend) std::fprintf(stderr, "no display could be opened; running headless\n");
    }
    if (!backend) backend = CreateHeadlessBackend();
    l.virtualClock = backend->Headless();
    l.uiThread = std::this_thread::get_id();
    l.backendOwner = std::move(backend);
    // Published before ReadEnvironment, which calls GetBackend and Now: with the pointer still
    // null they would enter Start again and lock the mutex this thread already holds.
    l.backend = l.backendOwner.get();
    ReadEnvironment();
    if (!l.exitRegistered) {
        l.exitRegistered = true;
        // Exit work runs in reverse order of registration, and Layer's static was complete before
        // this line, so PlShutdown still finds the state alive.
        std::atexit(AtExit);
    }
}

} // namespace

Backend& GetBackend() {
    Backend* b = Layer().backend.load();
    if (!b) {
        Start();
        b = Layer().backend.load();
    }
    return *b;
}

// The backend is asked for first because Start records the thread id; the thread whose call starts
// the layer is therefore the user-interface thread.
bool OnUiThread() {
    GetBackend();
    return std::this_thread::get_id() == Layer().uiThread;
}

std::thread::id UiThread() {
    GetBackend();
    return Layer().uiThread;
}

uint64_t RealNowMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t Now() {
    return GetBackend().NowMs();
}

uint64_t VirtualNow() {
    return Layer().virtualNow.load();
}

// Moves the clock forward only: at 100, a call with 90 changes nothing. A failed exchange reloads
// now, so when another thread has already gone past t the loop ends instead of setting the time
// back.
void AdvanceVirtualTo(uint64_t t) {
    std::atomic<uint64_t>& clock = Layer().virtualNow;
    uint64_t now = clock.load();
    while (t > now && !clock.compare_exchange_weak(now, t)) {
    }
}

// Lets virtual time pass for a program that spins on the clock without waiting. The 10000th poll
// since the last reset adds 1 ms and starts the count again; on the real clock nothing is counted.
void NotePoll() {
    LayerState& l = Layer();
    if (!l.virtualClock.load()) return;
    if (l.polls.fetch_add(1) + 1 >= kPollsPerMs) {
        l.polls = 0;
        l.virtualNow.fetch_add(1);
    }
}

void NoteWait() {
    Layer().polls = 0;
}

// Works in two stages. With a stop time of 2000 first noticed at 2010, the close requests go out
// then and the grace ends at 7010, counted from the check and not from the stop time. A check at
// or after 7010 ends the process.
void CheckStopTime() {
    LayerState& l = Layer();
    if (!l.stop.set || !OnUiThread()) return;
    uint64_t now = Now();
    if (!l.stop.fired) {
        if (now < l.stop.at) return;
        l.stop.fired = true;
        l.stop.graceAt = now + kStopGraceMs;
        RequestEnd();
    } else if (now >= l.stop.graceAt) {
        std::fprintf(stderr,
                     "ZR_STOP_AFTER_MS: the program did not end %llu ms after its stop time; ending it\n",
                     static_cast<unsigned long long>(kStopGraceMs));
        // std::exit runs the registered exit routine, so PlShutdown still writes the screenshot.
        std::exit(0);
    }
}

// The next moment at which CheckStopTime has something to do: the stop time, then the end of the
// grace, or kNever without a stop time.
uint64_t NextStopWake() {
    LayerState& l = Layer();
    if (!l.stop.set) return kNever;
    return l.stop.fired ? l.stop.graceAt : l.stop.at;
}

// The report holds one line for the latest frame, such as "presented 3 640 480" after the third.
// The count goes up even when the file cannot be opened, so a later line still carries the full
// number.
void NotePresented(int width, int height) {
    LayerState& l = Layer();
    if (l.presentedPath.empty()) return;
    ++l.presentedCount;
    // Written beside and renamed over the report, so that a reader never sees half a line.
    const std::string temp = l.presentedPath + ".part";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "presented %llu %d %d\n", static_cast<unsigned long long>(l.presentedCount), width,
                 height);
    // Buffered output may fail only at the close, so the old report is replaced only after that
    // succeeded.
    if (std::fclose(f) == 0) std::rename(temp.c_str(), l.presentedPath.c_str());
}

void RequestEnd() {
    // A copy, so that the loop does not depend on the window system's own list staying unchanged
    // while messages are posted.
    std::vector<PlWindow*> windows = S().topLevels;
    for (PlWindow* w : windows) PlPostMessage(w, kPlMsgClose, 0, 0);
    PlPostQuitMessage(0);
}

} // namespace pl

void PlStartup() {
    pl::GetBackend();
}

bool PlIsHeadless() {
    return pl::GetBackend().Headless();
}

void PlShutdown() {
    using namespace pl;
    LayerState& l = Layer();
    // Without a started backend there is nothing to close, and this test keeps GetBackend below
    // from starting one just to shut it down.
    if (!l.backend.load() || l.closed) return;
    l.closed = true;
    ShutdownWindows(); // keeps the main window's pixels
    State& s = S();
    if (!l.screenshotPath.empty()) {
        if (s.mainPixels.empty() || s.mainWidth <= 0 || s.mainHeight <= 0) {
            std::fprintf(stderr, "ZR_SCREENSHOT: no frame was presented; nothing written\n");
        } else if (!WritePng(l.screenshotPath, s.mainPixels.data(), s.mainWidth, s.mainHeight)) {
            std::fprintf(stderr, "ZR_SCREENSHOT: cannot write \"%s\"\n", l.screenshotPath.c_str());
        }
    }
    // The backend object stays with its owner after this, so later calls still get a valid
    // reference.
    GetBackend().Close();
}

// The low 32 bits of the clock, which wrap after about 49.7 days; compare two readings by unsigned
// subtraction. Each reading counts as a poll.
uint32_t PlTimeMs() {
    pl::NotePoll();
    return uint32_t(pl::Now());
}

uint64_t PlTimeMs64() {
    pl::NotePoll();
    return pl::Now();
}

bool PlClockIsVirtual() {
    return pl::GetBackend().Headless();
}

// Headless, the call returns at once with the clock moved on by ms, and the poll count starts
// afresh.
void PlSleepMs(uint32_t ms) {
    if (pl::GetBackend().Headless()) {
        pl::AdvanceVirtualTo(pl::Now() + ms);
        pl::NoteWait();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PlBeginTimerPeriod(unsigned ms) {
    pl::Layer().timerPeriods.push_back(ms);
}

// Drops the latest entry of that value; a period that was not begun changes nothing. After
// beginning 1, 5 and 1, ending 1 leaves 1 and 5, and PlTimerPeriod answers 5.
void PlEndTimerPeriod(unsigned ms) {
    auto& periods = pl::Layer().timerPeriods;
    for (auto it = periods.end(); it != periods.begin();) {
        --it;
        if (*it == ms) {
            periods.erase(it);
            return;
        }
    }
}

// Answers the period begun last among those still open, not the smallest, and 0 when none is open.
unsigned PlTimerPeriod() {
    const auto& periods = pl::Layer().timerPeriods;
    return periods.empty() ? 0 : periods.back();
}

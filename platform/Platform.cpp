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

std::mutex g_startMutex;
std::atomic<Backend*> g_backend{nullptr};
std::unique_ptr<Backend> g_backendOwner;
std::thread::id g_uiThread;
bool g_closed = false;

std::atomic<bool> g_virtual{false};
std::atomic<uint64_t> g_virtualNow{0};
std::atomic<uint32_t> g_polls{0};

// The stop time; touched on the user-interface thread only.
bool g_stopSet = false;
bool g_stopFired = false;
uint64_t g_stopAt = 0;
uint64_t g_graceAt = 0;
constexpr uint64_t kStopGraceMs = 5000;
constexpr uint32_t kPollsPerMs = 10000;

std::string g_screenshotPath;
std::string g_presentedPath;
uint64_t g_presentedCount = 0;
std::vector<unsigned> g_timerPeriods;

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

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
    if (const char* v = std::getenv("ZR_STOP_AFTER_MS"); v && *v) {
        char* end = nullptr;
        unsigned long long n = std::strtoull(v, &end, 10);
        if (*end || *v == '-' || n > (1ull << 52)) {
            std::fprintf(stderr, "ZR_STOP_AFTER_MS: \"%s\" is not a number of milliseconds; ignored\n", v);
        } else {
            g_stopSet = true;
            g_stopFired = false;
            g_stopAt = Now() + n;
        }
    }
    if (const char* v = std::getenv("ZR_SCREENSHOT"); v && *v) g_screenshotPath = v;
    if (const char* v = std::getenv("ZR_PRESENTED_REPORT"); v && *v) g_presentedPath = v;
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
    std::lock_guard lock(g_startMutex);
    if (g_backend.load()) return;
    std::unique_ptr<Backend> backend;
    if (!WantHeadless()) {
        backend = CreateSdlBackend();
        if (!backend) std::fprintf(stderr, "no display could be opened; running headless\n");
    }
    if (!backend) backend = CreateHeadlessBackend();
    g_virtual = backend->Headless();
    g_uiThread = std::this_thread::get_id();
    g_backendOwner = std::move(backend);
    g_backend = g_backendOwner.get();
    ReadEnvironment();
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(AtExit);
    }
}

} // namespace

Backend& GetBackend() {
    Backend* b = g_backend.load();
    if (!b) {
        Start();
        b = g_backend.load();
    }
    return *b;
}

bool OnUiThread() {
    GetBackend();
    return std::this_thread::get_id() == g_uiThread;
}

std::thread::id UiThread() {
    GetBackend();
    return g_uiThread;
}

uint64_t RealNowMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t Now() {
    return GetBackend().NowMs();
}

uint64_t VirtualNow() {
    return g_virtualNow.load();
}

void AdvanceVirtualTo(uint64_t t) {
    uint64_t now = g_virtualNow.load();
    while (t > now && !g_virtualNow.compare_exchange_weak(now, t)) {
    }
}

void NotePoll() {
    if (!g_virtual.load()) return;
    if (g_polls.fetch_add(1) + 1 >= kPollsPerMs) {
        g_polls = 0;
        g_virtualNow.fetch_add(1);
    }
}

void NoteWait() {
    g_polls = 0;
}

void CheckStopTime() {
    if (!g_stopSet || !OnUiThread()) return;
    uint64_t now = Now();
    if (!g_stopFired) {
        if (now < g_stopAt) return;
        g_stopFired = true;
        g_graceAt = now + kStopGraceMs;
        RequestEnd();
    } else if (now >= g_graceAt) {
        std::fprintf(stderr,
                     "ZR_STOP_AFTER_MS: the program did not end %llu ms after its stop time; ending it\n",
                     static_cast<unsigned long long>(kStopGraceMs));
        std::exit(0);
    }
}

uint64_t NextStopWake() {
    if (!g_stopSet) return kNever;
    return g_stopFired ? g_graceAt : g_stopAt;
}

void NotePresented(int width, int height) {
    if (g_presentedPath.empty()) return;
    ++g_presentedCount;
    // Written beside and renamed over the report, so that a reader never sees half a line.
    const std::string temp = g_presentedPath + ".part";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "presented %llu %d %d\n", static_cast<unsigned long long>(g_presentedCount), width,
                 height);
    if (std::fclose(f) == 0) std::rename(temp.c_str(), g_presentedPath.c_str());
}

void RequestEnd() {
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
    if (!g_backend.load() || g_closed) return;
    g_closed = true;
    ShutdownWindows(); // keeps the main window's pixels
    State& s = S();
    if (!g_screenshotPath.empty()) {
        if (s.mainPixels.empty() || s.mainWidth <= 0 || s.mainHeight <= 0) {
            std::fprintf(stderr, "ZR_SCREENSHOT: no frame was presented; nothing written\n");
        } else if (!WritePng(g_screenshotPath, s.mainPixels.data(), s.mainWidth, s.mainHeight)) {
            std::fprintf(stderr, "ZR_SCREENSHOT: cannot write \"%s\"\n", g_screenshotPath.c_str());
        }
    }
    GetBackend().Close();
}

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

void PlSleepMs(uint32_t ms) {
    if (pl::GetBackend().Headless()) {
        pl::AdvanceVirtualTo(pl::Now() + ms);
        pl::NoteWait();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PlBeginTimerPeriod(unsigned ms) {
    pl::g_timerPeriods.push_back(ms);
}

void PlEndTimerPeriod(unsigned ms) {
    auto& periods = pl::g_timerPeriods;
    for (auto it = periods.end(); it != periods.begin();) {
        --it;
        if (*it == ms) {
            periods.erase(it);
            return;
        }
    }
}

unsigned PlTimerPeriod() {
    return pl::g_timerPeriods.empty() ? 0 : pl::g_timerPeriods.back();
}

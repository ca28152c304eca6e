// Loads the input as an application data file, with every check the loader makes, then opens
// each of its first frames (their chunks, layers, items, object definitions and properties) and
// runs a few loops of it; any read or write outside a buffer, leak or hang is a finding.
#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "player/app/AppRelease.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppList.h"
#include "player/app/AppLoader.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/app/FrameLoader.h"
#include "player/app/FrameLoop.h"
#include "player/app/FrameRun.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/MainWindow.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
const std::string& InputPath() {
    // A memory-backed folder when there is one: rewriting a disk file each run would make the
    // file system flush it every time. Never freed, so the clean-up at exit can still use it.
    static const std::string* path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (dir && *dir ? dir : "/tmp");
        auto* file = new std::string(folder + "/fuzz_loader_" + std::to_string(getpid()) + ".pkd");
        std::atexit([] { std::remove(InputPath().c_str()); });
        return file;
    }();
    return *path;
}

constexpr uint32_t kFramesOpened = 8;
constexpr int kLoopsRun = 3;

void PlayFrames(AppRecord* app) {
    SetCurrentApp(app);
    for (uint32_t n = 0; n < app->header.frameCount && n < kFramesOpened; ++n) {
        app->nextFrame = int32_t(n);
        if (OpenFrame(app) == 0 && app->currentFrame && app->currentFrame->runState) {
            for (int i = 0; i < kLoopsRun; ++i) {
                RunLoopStep(app->currentFrame->runState);
                PlSleepMs(20);
            }
            // Every definition the frame loaded on demand, as its first objects would.
            for (ObjectDefinition* d = FirstFrameDefinition(app); d; d = NextFrameDefinition(app))
                LoadObjectResources(app, d);
            FinishFrame(app, 1, false);
        }
        if (app->currentFrame) FreeFrame(app, app->currentFrame);
        app->currentFrameNumber = -1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& native = InputPath();
    FILE* f = std::fopen(native.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    g_player = PlayerGlobals{};
    g_player.errorMessages = false;
    g_player.instance = ZsInstanceCreate(nullptr, 0);
    std::string path = PlPlayerPath(native);
    if (AppRecord* app =
            LoadApplication(path.c_str(), 0, nullptr, nullptr, kMainFrameWindowStyle, kMainFrameWindowExtra))
        PlayFrames(app);
    FreeAppList();
    DestroyMainWindow();
    ZsInstanceFree(g_player.instance);
    g_player = PlayerGlobals{};
    return 0;
}

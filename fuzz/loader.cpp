// Loads the input as an application data file, with every check the loader makes; any read
// or write outside a buffer, leak or hang is a finding.
#include "platform/Files.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppLoader.h"
#include "player/runtime/PlayerGlobals.h"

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
    LoadApplication(path.c_str(), 0, nullptr, nullptr, kMainFrameWindowStyle, kMainFrameWindowExtra);
    FreeAppList();
    ZsInstanceFree(g_player.instance);
    g_player = PlayerGlobals{};
    return 0;
}

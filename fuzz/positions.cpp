// The saved-position reader: each input is loaded, as a sub-application's state would be, from a
// memory file into a playing frame with an object of every built kind (a rich-text one among them), and the frame then plays
// a loop. A refused input must leave a frame that plays; a read or write outside a record, or a
// loop that does not end, is a finding. With ZR_FUZZ_WRITE_SEED=<path> the frame's own position
// is written there first (the committed seed).
#include "extension-interface/FrameRunState.h"
#include "player/saves/PositionFile.h"
#include "platform/Files.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

zrtest::PlayedApp* Played() {
    // Never destroyed: at exit the platform's per-thread window state is gone before statics, and
    // stopping the application then would reach into it.
    static zrtest::PlayedApp* played = [] {
        zrtest::PositionAppOptions options;
        options.withProbe = false; // the fuzz build has no plug-ins of the tests
        options.withRichText = true;
        options.saveLoop = options.secondSaveLoop = 1 << 20;
        auto app = std::make_unique<zrtest::PlayedApp>(zrtest::PositionApp(options));
        if (!app->playLoops(10)) std::abort();
        if (const char* seed = std::getenv("ZR_FUZZ_WRITE_SEED")) {
            ZsInputFile file = ZsFileCreate(PlPlayerPath(seed));
            if (file == kZsNoFile || !SavePosition(app->state(), file)) std::abort();
            ZsFileClose(file);
        }
        return app.release();
    }();
    return played;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrtest::PlayedApp* played = Played();
    FrameRunState* s = played->state();
    if (!s) return 0; // an earlier input's frame ended the application
    ZsMemoryFile memory;
    ZsMemoryFileInit(&memory);
    if (ZsMemoryFileOpen(&memory, data, size) == kZsNoFile) return 0;
    LoadPositionFile(s, memory.handle);
    ZsMemoryFileClose(&memory);
    s = played->state();
    if (s && s->loopCount < INT32_MAX) played->playLoops(s->loopCount + 1);
    return 0;
}

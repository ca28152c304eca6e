// The input is a frame's event block. It becomes the events of an application that lists the
// physics and the stage-effects objects of the build, written by the application writer, opened
// by the loader (whose extension host loads the plug-ins), and played by the state machine for
// a few loops: the conditions, actions and expressions it names reach the plug-ins through the
// player's own adapters and services, with whatever parameters it stores. A read or write
// outside a buffer, a leak, an engine assertion or a hang is a finding.
#include "fuzz/EventBounds.h"
#include "fuzz/PluginApp.h"
#include "player/events/EventProgram.h"
#include "tests/support/PlayedApp.h"

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

namespace {

constexpr int kLoops = 3;

// Only programs the loader takes, and whose fast loops end soon.
bool Playable(const uint8_t* data, size_t size) {
    EventProgram program{};
    const bool playable =
        LoadEventBlockFromBytes(program, data, size) == 0 && zrfuzz::FastLoopsAreBounded(program);
    FreeEventProgram(program);
    return playable;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ZR_HEADLESS", "1", 1);
    // Each application loads and frees the plug-ins; held here, they stay mapped, so their
    // coverage counters stay readable between runs.
    for (const char* name : {"kinetra.zrx", "lumenkit.zrx"})
        if (!dlopen(zrtest::BuiltPlugin(name).c_str(), RTLD_NOW | RTLD_NODELETE)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Playable(data, size)) return 0;
    zrtest::PlayedApp played(zrfuzz::PluginApp({data, size}));
    if (played.started()) played.play(kLoops);
    return 0;
}

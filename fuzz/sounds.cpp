// The sound loaders over any input, as a file played by name: a sample (WAV or Ogg Vorbis) that
// decodes is mixed on a channel at a frequency the input picks; a MIDI file that passes the
// structure check is played by the synthesiser for a few blocks, looping for ever as a loop count
// of 0 asks. Every read past the input, every write past a buffer of the mixer, and a render
// that does not return, is a finding.
#include "fuzz/InputFile.h"
#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsMixer.h"
#include "zrvs2/ZsSound.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace {

// The library's sample player on the virtual device, made once.
ZsSoundPlayer* Player() {
    static ZsSoundPlayer* player = [] {
        ZsSoundPlayer* p = ZsSoundPlayerCreate(ZsSoundFilterManager(), nullptr);
        if (p) ZsSoundPlayerInit(p, 0);
        return p;
    }();
    return player;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = zrfuzz::InputAsFile("fuzz-sound", data, size);
    if (path.empty()) return 0;
    ZsSoundPlayer* player = Player();
    static ZsInstance* bank = ZsInstanceCreate(nullptr, 0);
    const std::string name = PlPlayerPath(path);
    const ZsSoundRef byName{0, name.c_str()};
    const int channel =
        ZsSoundPlay(player, bank, byName, nullptr, kZsPlaySampleFile | kZsPlayLoopCount, 2, 1);
    if (channel > 0) {
        std::lock_guard lock(ZsMixer::Get().Mutex());
        ZsMixer::Get().channels[channel - 1].frequency = 1000 + uint32_t(data[size / 2]) * 700;
    } else if (size <= 8192) {
        ZsSoundPlay(nullptr, bank, byName, nullptr, kZsPlayMusicFile | kZsPlayLoopCount, 0, 0);
    }
    PlAudioRenderAhead(4 * 1024);
    ZsSoundStop(bank, kZsSoundTypeSample, 0);
    ZsSoundStop(bank, kZsSoundTypeMusic, 0);
    return 0;
}

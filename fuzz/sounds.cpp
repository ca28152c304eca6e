// The sound loaders over any input, as a file played by name: a sample (WAV or Ogg Vorbis) that
// decodes is mixed on a channel at a frequency the input picks; a MIDI file that passes the
// structure check is played by the synthesiser for a few blocks, looping for ever as a loop count
// of 0 asks. Every read past the input, every write past a buffer of the mixer, and a render
// that does not return, is a finding.
#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsMixer.h"
#include "zrvs2/ZsSound.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// One file, rewritten for each input.
const std::string& SoundPath() {
    static const std::string path = [] {
        char name[] = "/tmp/fuzz-sound-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    return path;
}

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
    const std::string& path = SoundPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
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

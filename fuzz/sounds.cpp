// The sound loaders over any input: a sample (WAV or Ogg Vorbis) that decodes is mixed on a
// channel at a frequency the input picks; a MIDI file that passes the structure check is played
// by the synthesiser for a few blocks. Every read past the input, and every write past a buffer
// of the mixer, is a finding.
#include "zrvs2/ZsMixer.h"
#include "zrvs2/ZsSoundDecode.h"

#include <cstdint>
#include <memory>
#include <mutex>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZsMixer& mixer = ZsMixer::Get();
    float out[2 * 1024] = {};
    auto pcm = std::make_shared<ZsPcm>();
    if (ZsDecodeSample(data, size, pcm.get())) {
        {
            std::lock_guard lock(mixer.Mutex());
            const int channel = mixer.Play(pcm, nullptr, 1, "", kZsPlayLoopCount, 2, 1);
            if (channel > 0) mixer.channels[channel - 1].frequency = 1000 + uint32_t(data[size / 2]) * 700;
        }
        for (int i = 0; i < 4; ++i) mixer.Render(out, 1024);
        std::lock_guard lock(mixer.Mutex());
        ZsMixer::Stop(mixer.channels[0]);
    } else if (ZsCheckMidi(data, size) && size <= 8192) {
        {
            std::lock_guard lock(mixer.Mutex());
            mixer.PlayMusic(data, size, 0, 0);
        }
        for (int i = 0; i < 4; ++i) mixer.Render(out, 1024);
        std::lock_guard lock(mixer.Mutex());
        mixer.StopMusic();
    }
    return 0;
}

// The sample mixer at full load: 32 channels of looping samples, each resampled from 22050 Hz
// at a frequency of its own, mixed through the virtual audio device in device-sized blocks.
// Prints the seconds of audio mixed per second of one core's time.
#include "bench/common/BenchReport.h"
#include "platform/AudioDevice.h"
#include "tests/sound/SoundFixtures.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsSound.h"

#include <cstdio>

namespace {

using zrbench::Smoke;

int AudioSeconds() {
    return Smoke() ? 1 : 60;
}

// The bank, player and 32 channels are set up before the timed loop, so only the mixing is
// measured. Playback carries on from one iteration to the next, as nothing is rewound between
// them.
void BM_Mix32(benchmark::State& state) {
    ZsInstance* bank = ZsInstanceCreate(nullptr, 0);
    ZsSoundFilterSet* manager = ZsSoundFilterManager();
    ZsSoundPlayer* player = ZsSoundPlayerCreate(manager, nullptr);
    ZsSoundPlayerInit(player, 0);
    PlAudioCaptureStop();
    const std::vector<uint8_t> mono = zrtest::SineWav(22050, 440, 1000, 0.02);
    const std::vector<uint8_t> stereo = zrtest::SineWav(22050, 330, 700, 0.02, 2);
    const int sounds[2] = {ZsSoundAdd(bank, kZsSoundInMemory, "mono", mono.data(), mono.size()),
                           ZsSoundAdd(bank, kZsSoundInMemory, "stereo", stereo.data(), stereo.size())};
    for (int c = 1; c <= 32; ++c) {
        // Odd channels take the stereo sample and even ones the mono, 16 of each.
        ZsSoundPlay(player, bank, {sounds[c % 2], nullptr}, nullptr, kZsPlayLoopCount, 0, c);
        // Runs from 12022 Hz on channel 1 to 42929 Hz on channel 32, so no channel plays at the
        // samples' own 22050 Hz and none can skip resampling.
        ZsSoundSetChannelFrequency(bank, c, 11025 + 997 * c);
        // Spreads the pans over -100 to 100: channel 1 gets -63, channel 5 gets 85, and channel 6
        // wraps round to -79.
        ZsSoundSetChannelPan(bank, c, (c * 37) % 201 - 100);
    }
    const int frames = kPlAudioRate * AudioSeconds();
    for (auto _ : state) PlAudioRenderAhead(frames);
    state.counters["audio_s"] = AudioSeconds();
    // Taken down in the reverse order of creation: the player, then the manager it was created
    // with, then the bank that holds its sounds.
    ZsSoundPlayerDestroy(player);
    ZsSoundFilterManagerDestroy(manager);
    ZsInstanceFree(bank);
}

} // namespace

int main(int argc, char** argv) {
    zrbench::WithMinimum(benchmark::RegisterBenchmark("mix32", BM_Mix32)->Unit(benchmark::kMillisecond));
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // Inserted after the program name, which must stay first, and ahead of the caller's own
    // arguments.
    if (!Smoke()) args.insert(args.begin() + 1, {repetitions, aggregates});
    zrbench::RatioReporter reporter("min");
    if (!zrbench::RunBenchmarks(args, &reporter)) return 1;
    auto t = reporter.times.find("mix32");
    // A benchmark filter can leave mix32 out; there is then no rate to print, and that is no
    // failure.
    if (t == reporter.times.end() || t->second <= 0) return 0;
    const double seconds = t->second / 1000.0; // the time unit is ms
    std::printf("\naudio time per second of one core's time, 32 resampled channels (target 200)%s\n",
                Smoke() ? " [smoke size]" : "");
    // 60 seconds of audio mixed in 300 ms gives 60 / 0.3 = 200, just on the target.
    std::printf("  mix32  %.0f  (device buffer %d frames, %.1f ms at %d Hz)\n", AudioSeconds() / seconds,
                kPlAudioBufferFrames, 1000.0 * kPlAudioBufferFrames / kPlAudioRate, kPlAudioRate);
    zrbench::PrintMeasure("sound/mix32_audio_seconds_per_second", AudioSeconds() / seconds,
                          zrbench::Goal::AtLeast, 200);
    return 0;
}

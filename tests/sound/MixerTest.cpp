// The services library's mixer heard through the virtual audio device: what a played sample
// becomes in the device's stream.
#include "platform/AudioDevice.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/sound/WithSoundPlayer.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsSound.h"

#include <gtest/gtest.h>

namespace {

using namespace zrtest;

// Puts samples into the fixture's bank from memory and plays them with a null name, so the sound
// number alone selects the sample.
class Mixer : public WithSoundPlayer {
protected:
    // Callers pass temporary vectors that are gone before the sound is played, so the tests rely
    // on the bank not needing these bytes after the call.
    int Add(const std::vector<uint8_t>& file, const char* name = "tone") {
        return ZsSoundAdd(bank, kZsSoundInMemory, name, file.data(), file.size());
    }
    // Returns the channel that plays, or -1 when nothing does. Channel 0 lets the mixer choose,
    // and with every channel free and unlocked it takes 1, which is why many tests expect that
    // number.
    int Play(int sound, int channel = 0, uint32_t flags = 0, uint32_t loops = 0) {
        return ZsSoundPlay(player, bank, {sound, nullptr}, nullptr, flags, loops, channel);
    }
};

TEST_F(Mixer, PlayedSampleKeepsItsFrequencyAndLength) {
    struct Case {
        const char* what;
        int rate, channels;
    };
    const Case kCases[] = {
        {"mono at the device's rate", 44100, 1},
        {"mono resampled from 22050 Hz", 22050, 1},
        {"stereo resampled from 48000 Hz", 48000, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PlAudioCaptureStart();
        const int sound = Add(SineWav(c.rate, 440, 500, 0.5, c.channels));
        ASSERT_EQ(Play(sound), 1);
        const std::vector<float> out = Run(800);
        // A mono sample has to reach both sides at the same level, so the same checks run on left
        // and right.
        for (int side = 0; side < 2; ++side) {
            const std::vector<float> v = Side(out, side);
            const Span s = Sounding(v);
            // 500 ms is half a second of device frames whatever the file's rate; the tolerance is
            // 5 ms, or 1%.
            EXPECT_NEAR(double(s.length()), 0.5 * kPlAudioRate, 0.005 * kPlAudioRate);
            EXPECT_NEAR(Frequency(v, kPlAudioRate), 440.0, 4.4);
            // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354. It is measured over the
            // sounding span because the silence after the sample would lower it.
            EXPECT_NEAR(Rms(v, s.first, s.end), 0.5 / std::sqrt(2.0), 0.01);
        }
        EXPECT_EQ(ZsSoundIsPlaying(bank, kZsSoundTypeSample, sound), 0) << "ended by itself";
        ZsSoundRelease(bank, sound);
    }
}

TEST_F(Mixer, VolumeAndPanScaleTheSides) {
    struct Case {
        const char* what;
        int volume, pan, mainVolume, mainPan;
        double left, right; // gains
    };
    // Volumes multiply as percentages: 50% of 50% gives 0.25. Pan lowers the side it moves away
    // from and leaves the other at full gain, so pan 50 gives 0.5 on the left and 1.0 on the
    // right. In the last case 250 and 300 both count as 100.
    const Case kCases[] = {
        {"full, centred", 100, 0, 100, 0, 1.0, 1.0},
        {"half volume", 50, 0, 100, 0, 0.5, 0.5},
        {"main volume scales the channel's", 50, 0, 50, 0, 0.25, 0.25},
        {"hard left", 100, -100, 100, 0, 1.0, 0.0},
        {"half right", 100, 50, 100, 0, 0.5, 1.0},
        {"main pan on top", 100, 0, 100, -50, 1.0, 0.5},
        {"out of range brought to the ends", 250, 300, 100, 0, 0.0, 1.0},
    };
    const int sound = Add(SineWav(44100, 440, 300, 0.5));
    const double full = 0.5 / std::sqrt(2.0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PlAudioCaptureStart();
        ASSERT_EQ(Play(sound, 3), 3);
        ZsSoundSetChannelVolume(bank, 3, c.volume);
        ZsSoundSetChannelPan(bank, 3, c.pan);
        // The main values outlast a case, so they are set again in each one, even when they are
        // 100 and 0.
        ZsSoundSetMainVolume(bank, kZsSoundTypeSample, c.mainVolume);
        ZsSoundSetMainPan(bank, kZsSoundTypeSample, c.mainPan);
        // 200 ms is less than the sample's 300 ms, so the tone fills the whole stream and the RMS
        // needs no span.
        const std::vector<float> out = Run(200);
        EXPECT_NEAR(Rms(Side(out, 0)) / full, c.left, 0.01);
        EXPECT_NEAR(Rms(Side(out, 1)) / full, c.right, 0.01);
        ZsSoundStopChannel(bank, 3);
    }
    EXPECT_EQ(ZsSoundGetChannelVolume(bank, 0), 0);
}

TEST_F(Mixer, FrequencyChangeShiftsThePitchAndTheLength) {
    const int sound = Add(SineWav(22050, 440, 400, 0.5));
    ASSERT_EQ(Play(sound), 1);
    EXPECT_EQ(ZsSoundGetChannelFrequency(bank, 1), 22050);
    // Twice the sample's own rate plays it twice as fast: 440 Hz becomes 880 Hz and 400 ms becomes
    // 200 ms. It is set before the first Run, so no part is heard at the old rate.
    ZsSoundSetChannelFrequency(bank, 1, 44100);
    ZsSoundSetChannelFrequency(bank, 1, -5); // ignored
    const std::vector<float> v = Side(Run(600), 0);
    EXPECT_NEAR(Frequency(v, kPlAudioRate), 880.0, 8.8);
    EXPECT_NEAR(double(Sounding(v).length()), 0.2 * kPlAudioRate, 0.002 * kPlAudioRate);
}

TEST_F(Mixer, FrequencyChangedWhilePlaying) {
    const int sound = Add(SineWav(44100, 500, 1000, 0.5));
    ASSERT_EQ(Play(sound), 1);
    const std::vector<float> before = Side(Run(200), 0);
    EXPECT_NEAR(Frequency(before, kPlAudioRate), 500.0, 5.0);
    // Run returns the stream since the capture began, so without a new start the 500 Hz part would
    // be mixed into the second measurement.
    PlAudioCaptureStart();
    // Addresses the sample by number instead of its channel. Half the rate turns 500 Hz into 250
    // Hz.
    ZsSoundSetSampleFrequency(bank, kZsSoundTypeSample, sound, 22050);
    EXPECT_NEAR(Frequency(Side(Run(200), 0), kPlAudioRate), 250.0, 2.5);
}

TEST_F(Mixer, LoopsRepeatAndPositionSeeks) {
    const int sound = Add(SineWav(44100, 440, 200, 0.5));
    ASSERT_EQ(Play(sound, 0, kZsPlayLoopCount, 3), 1);
    // The count is the total number of passes: 3 × 200 ms gives 600 ms.
    EXPECT_NEAR(double(Sounding(Side(Run(1000), 0)).length()), 0.6 * kPlAudioRate, 0.006 * kPlAudioRate);

    PlAudioCaptureStart();
    ASSERT_EQ(Play(sound, 5), 5);
    // Positions are in milliseconds: starting at 150 of 200 leaves the 50 ms measured below.
    ZsSoundSetChannelPosition(bank, 5, 150);
    EXPECT_EQ(ZsSoundGetChannelPosition(bank, 5), 150);
    EXPECT_EQ(ZsSoundGetChannelDuration(bank, 5), 200);
    EXPECT_NEAR(double(Sounding(Side(Run(400), 0)).length()), 0.05 * kPlAudioRate, 0.002 * kPlAudioRate);

    ASSERT_EQ(Play(sound, 6, kZsPlayLoopCount, 0), 6); // a count of 0: for ever
    // Ten times the sample's length, so a single pass would have ended long before the check.
    Run(2000);
    EXPECT_EQ(ZsSoundChannelPlaying(bank, 6), 1);
}

TEST_F(Mixer, PauseLeavesASilentGapAndResumeGoesOn) {
    const int sound = Add(SineWav(44100, 440, 300, 0.5));
    ASSERT_EQ(Play(sound, 2), 2);
    Run(100);
    ZsSoundPauseChannel(bank, 2);
    EXPECT_EQ(ZsSoundChannelState(bank, 2), 1);
    EXPECT_EQ(ZsSoundPausedState(bank, sound) & 1, 1);
    Run(500);
    ZsSoundResume(bank, kZsSoundTypeSample, 0);
    // This stream covers all three runs: sound from 0 to 100 ms, the pause until 600 ms, then the
    // remaining 200 ms until 800 ms.
    const std::vector<float> v = Side(Run(500), 0);
    // Whole frames per millisecond: 44.1 is cut to 44, which puts the 810 ms mark about 2 ms
    // early. The 10 ms margins around the changes absorb that.
    const size_t frame = kPlAudioRate / 1000;
    EXPECT_GT(Rms(v, 0, 100 * frame), 0.3);
    EXPECT_EQ(Rms(v, 110 * frame, 590 * frame), 0.0);
    EXPECT_GT(Rms(v, 610 * frame, 790 * frame), 0.3);
    EXPECT_EQ(Rms(v, 810 * frame), 0.0) << "300 ms of sound in all";
}

TEST_F(Mixer, AnyChannelSkipsLockedAndKeptChannels) {
    const int sound = Add(SineWav(44100, 440, 1000, 0.1));
    ZsSoundLockChannel(bank, 1, 1);
    EXPECT_EQ(Play(sound, 0, kZsPlayKeepFlag), 2) << "the locked channel is not chosen";
    EXPECT_EQ(Play(sound, 1), 1) << "but it plays when asked by number";
    // Fills channels 3 to 32, the lowest free number first. Channel 3 alone is played without the
    // keep flag, so it is the one channel the next play may take over. No time is run, so no
    // sample ends meanwhile.
    for (int c = 3; c <= 32; ++c) ASSERT_EQ(Play(sound, 0, c == 3 ? 0u : uint32_t(kZsPlayKeepFlag)), c);
    EXPECT_EQ(Play(sound), 3) << "all busy: the oldest that is neither locked nor kept";
    ZsSoundLockChannel(bank, 3, 1);
    EXPECT_EQ(Play(sound), -1) << "nothing left to take";
    ZsSoundStop(bank, kZsSoundTypeSample, 0);
    EXPECT_EQ(ZsSoundIsPlaying(bank, 0), 0);
    // Channel 1 is still locked, while channel 2 is free again although it was played with the
    // keep flag.
    EXPECT_EQ(Play(sound), 2) << "locks outlive a stop";
    EXPECT_EQ(ZsSoundIsPlaying(bank, 0), 1);
}

TEST_F(Mixer, BrokenSamplesAreNotPlayed) {
    std::vector<uint8_t> good = SineWav(22050, 440, 100);
    // Returns a copy of the good file with bytes overwritten at an offset. The offsets follow the
    // WAV header, whose numbers are little-endian: format chunk size at 16, channels at 22, rate
    // at 24, block size at 32, bits per sample at 34.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + long(at));
        return out;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case kCases[] = {
        {"empty", {}},
        {"not a sound", {'H', 'E', 'L', 'L', 'O', 0, 0, 0, 0, 0, 0, 0}},
        {"format chunk runs past the end", with(16, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"no channels", with(22, {0, 0})},
        {"nine channels", with(22, {9, 0})},
        {"rate 0", with(24, {0, 0, 0, 0})},
        {"rate beyond any card", with(24, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"12-bit samples", with(34, {12, 0})},
        {"block size that lies", with(32, {7, 0})},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
        {"Ogg page that is no Vorbis", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
        {"MIDI as a sample", MidiNotes({60})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const int sound = ZsSoundAdd(bank, kZsSoundInMemory, "bad", c.file.data(), c.file.size());
        // The bank accepts the bytes unchecked and gives them a number; the refusal comes from the
        // play call.
        ASSERT_GT(sound, 0);
        EXPECT_EQ(Play(sound), -1);
        EXPECT_EQ(ZsSoundIsPlaying(bank, 0), 0);
    }
    // A data chunk that claims more than the file holds plays what is there.
    const std::vector<uint8_t> cut(good.begin(), good.end() - 1000);
    // Getting channel 1 also shows that the refused plays above did not occupy it.
    EXPECT_EQ(Play(Add(cut)), 1);
}

TEST_F(Mixer, SampleAndMusicNumbersAreAskedApart) {
    const int sample = Add(SineWav(44100, 440, 1000));
    ASSERT_EQ(Play(sample), 1);
    EXPECT_EQ(ZsSoundIsPlaying(bank, kZsSoundTypeSample, sample), 1);
    EXPECT_EQ(ZsSoundIsPlaying(bank, kZsSoundTypeMusic, sample), 0);
    EXPECT_EQ(ZsSoundIsPlaying(bank, 0), 1) << "bit 0: some sample";
    // Names are found without regard to case: the sample was added as "tone". A name that is not
    // found under the asked type gives 0.
    EXPECT_EQ(ZsSoundFind(bank, kZsSoundTypeSample, "TONE"), sample);
    EXPECT_EQ(ZsSoundFind(bank, kZsSoundTypeMusic, "tone"), 0);
}

} // namespace

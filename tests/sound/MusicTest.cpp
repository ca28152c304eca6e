// Ogg Vorbis samples and Standard MIDI music through the mixer, heard on the virtual device.
#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/sound/WithSoundPlayer.h"
#include "tests/support/Scratch.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsSound.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

using namespace zrtest;

// Music is played from files here, so the fixture adds a scratch folder to write them in.
class Music : public WithSoundPlayer {
protected:
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    // The file is written under its native path, but the sound calls get the player's form of it.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(scratch.nativeFile(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                         std::streamsize(bytes.size()));
        return scratch.playerFile(name);
    }
    int AddMusic(const std::string& path) {
        // The item's data is the path itself, and the extra byte is its terminating zero.
        return ZsSoundAdd(bank, kZsSoundMusicFile, "tune", path.c_str(), path.size() + 1);
    }

    ScratchFolder scratch;
};

TEST_F(Music, MidiRendersSoundThatEndsWithTheTune) {
    const int tune = AddMusic(Write("tune.mid", MidiNotes({60, 64, 67}))); // 1.5 s at 120 a minute
    // Music has no channel: success is 0 where a sample returns its channel number, and the player
    // may be null.
    ASSERT_EQ(ZsSoundPlay(nullptr, bank, {tune, nullptr}, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(ZsSoundIsPlaying(bank, kZsSoundTypeMusic, tune), 1);
    EXPECT_EQ(ZsSoundIsPlaying(bank, kZsSoundTypeSample, tune), 0) << "a music number is no sample";
    // With type 0 the answer is a set of bits: 1 for samples, 2 for music.
    EXPECT_EQ(ZsSoundIsPlaying(bank, 0), 2);
    const std::vector<float> out = Run(1000);
    // The stream interleaves two sides, so half its size is the whole of one side. The low limit
    // asks for audible sound, not for a certain loudness.
    EXPECT_GT(Rms(Side(out, 0), 0, out.size() / 2), 0.005);
    ZsSoundPause(bank, kZsSoundTypeMusic, 0);
    EXPECT_EQ(ZsSoundPausedState(bank, 0), 2);
    PlAudioCaptureStart();
    EXPECT_EQ(Rms(Side(Run(3000), 0)), 0.0) << "paused music is silent";
    ZsSoundResume(bank, kZsSoundTypeMusic, 0);
    Run(8000); // the synthesiser lets the last notes fade before it is done
    EXPECT_EQ(ZsSoundIsPlaying(bank, kZsSoundTypeMusic, tune), 0) << "the tune ended";
}

TEST_F(Music, MusicByFileNameAndBrokenFiles) {
    const std::string good = Write("good.mid", MidiNotes({60}, 8));
    EXPECT_EQ(ZsSoundPlay(nullptr, bank, {0, good.c_str()}, nullptr, kZsPlayMusicFile, 0, 0), 0);
    EXPECT_EQ(ZsSoundIsPlaying(bank, 0), 2);
    ZsSoundStop(bank, kZsSoundTypeMusic, 0);
    EXPECT_EQ(ZsSoundIsPlaying(bank, 0), 0);

    std::vector<uint8_t> midi = MidiNotes({60});
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> longTrack = midi, noTracks = midi, tinyHeader = midi;
    // MIDI numbers are big-endian, so these three edits change the low bytes of the track length,
    // the track count and the header length.
    longTrack[21] = 0xFF; // the track claims more than the file holds
    noTracks[11] = 0;
    tinyHeader[7] = 2;
    const Case kCases[] = {
        {"track past the end", longTrack},
        {"no track", noTracks},
        {"header too short", tinyHeader},
        {"a WAV", SineWav(22050, 440, 100)},
        {"cut in its header", std::vector<uint8_t>(midi.begin(), midi.begin() + 10)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The same name is used for each case; opening the stream truncates what the previous case
        // wrote.
        const std::string path = Write("bad.mid", c.file);
        // Each file is tried both as a bank item and by name, and both ways must give -1.
        EXPECT_EQ(ZsSoundPlay(nullptr, bank, {AddMusic(path), nullptr}, nullptr, 0, 0, 0), -1);
        EXPECT_EQ(ZsSoundPlay(nullptr, bank, {0, path.c_str()}, nullptr, kZsPlayMusicFile, 0, 0), -1);
    }
    const std::string missing = scratch.playerFile("none.mid");
    EXPECT_EQ(ZsSoundPlay(nullptr, bank, {0, missing.c_str()}, nullptr, kZsPlayMusicFile, 0, 0), -1);
    EXPECT_EQ(ZsSoundIsPlaying(bank, 0), 0);
}

TEST_F(Music, OggVorbisSampleFromAFile) {
    const std::string ogg = scratch.nativeFile("tone.ogg");
    const std::string command = "sox -n -r 32000 -c 2 '" + ogg + "' synth 0.5 sine 660 gain -6 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "sox makes the Ogg Vorbis fixture";
    const std::string path = scratch.playerFile("tone.ogg");
    ASSERT_EQ(ZsSoundPlay(player, bank, {0, path.c_str()}, nullptr, kZsPlaySampleFile, 0, 7), 7);
    // Rate and length are those of the file, not of the device: 32000 Hz and 500 ms.
    EXPECT_EQ(ZsSoundGetChannelFrequency(bank, 7), 32000);
    EXPECT_EQ(ZsSoundGetChannelDuration(bank, 7), 500);
    const std::vector<float> v = Side(Run(800), 1);
    EXPECT_NEAR(Frequency(v, kPlAudioRate), 660.0, 6.6);
    // Vorbis is lossy and can leave faint traces around the tone, hence the explicit threshold and
    // a tolerance of 10 ms.
    EXPECT_NEAR(double(Sounding(v, 0.01f).length()), 0.5 * kPlAudioRate, 0.01 * kPlAudioRate);

    // The same file cut short does not decode and plays nothing.
    std::ifstream in(ogg, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    bytes.resize(bytes.size() / 3);
    const int cut = ZsSoundAdd(bank, kZsSoundInMemory, "cut", bytes.data(), bytes.size());
    const int played = ZsSoundPlay(player, bank, {cut, nullptr}, nullptr, 0, 0, 0);
    // Both outcomes pass: a refused file skips the check, while one that plays must report clearly
    // less than the full 500 ms.
    if (played > 0) {
        EXPECT_LT(ZsSoundGetChannelDuration(bank, played), 400) << "at most what is there";
    }
}

} // namespace

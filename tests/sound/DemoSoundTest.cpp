// The demo as a user starts it, heard through the audio capture of the real player: its tune
// plays from the first loop of its first frame, and once the view moves the heroes jump with
// their sound, each time at the loop the frame's events give it.
#include "platform/AudioDevice.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"

#include <filesystem>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
const std::string kDemo = std::string(ZR_BIN_DIR) + "/demo.pkd";

size_t At(double seconds) {
    return size_t(seconds * kPlAudioRate);
}

constexpr double kMidiC4 = 261.63, kMidiE4 = 329.63, kMidiG4 = 392.00, kMidiC5 = 523.25;
constexpr double kJumpTone = 660.0;

TEST(DemoSound, TheTuneAndTheJumpsSoundAtTheirMoments) {
    ASSERT_TRUE(std::filesystem::exists(kDemo)) << "the demo application is written by the build";
    ScratchFolder scratch;
    const std::string capture = scratch.nativeFile("demo.wav");
    ProgramRun run = RunProgram(kPlayer, {kDemo}, scratch.native(),
                                {"ZR_STOP_AFTER_MS=10000", "ZR_AUDIO_CAPTURE=" + capture}, 300);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<float> left = Side(ReadCapturedWav(capture), 0);
    ASSERT_GE(left.size(), At(10)) << "ten seconds of the clock, ten seconds of sound";

    // Loop n of the first frame runs n sixtieths of a second after the start. The view stands
    // still for 240 loops; from then on global 3 counts the loops, reaches 60 in loop 299 (the
    // jump and its sound), and starts again after 75: a jump every 75 loops.
    std::vector<double> jumps;
    for (int loop = 299; loop / 60.0 < 9.5; loop += 75) jumps.push_back(loop / 60.0);
    ASSERT_EQ(jumps.size(), 4u); // and a fifth in loop 599, cut short by the stop time
    constexpr double kLoop = 1.0 / 60, kJumpLength = 0.150;
    for (const double t : jumps) {
        SCOPED_TRACE("the jump at " + std::to_string(t));
        // The sound is a 660 Hz tone of amplitude 0.4 (0.2 by the filter), 150 ms long.
        EXPECT_GT(ToneLevel(left, kPlAudioRate, kJumpTone, At(t + kLoop), At(t + kJumpLength - kLoop)), 0.15);
        EXPECT_LT(ToneLevel(left, kPlAudioRate, kJumpTone, At(t - 0.2), At(t - kLoop)), 0.01) << "not before";
        EXPECT_LT(ToneLevel(left, kPlAudioRate, kJumpTone, At(t + kJumpLength + kLoop), At(t + 0.2)), 0.01)
            << "nor after";
    }
    EXPECT_LT(ToneLevel(left, kPlAudioRate, kJumpTone, 0, At(jumps[0] - kLoop)), 0.01)
        << "no jump while the view stands still";

    // The tune starts with the frame, within its first loop, and plays for ever: six quarter
    // notes at 120 beats a minute, C4 E4 G4 C5 G4 E4, three seconds a pass. In the middle of each
    // note its own key sounds three times louder than any other key of the tune but its octave.
    const Span sounding = Sounding(left, 1e-4f);
    EXPECT_LT(sounding.first, At(kLoop)) << "from the first loop";
    const double notes[] = {kMidiC4, kMidiE4, kMidiG4, kMidiC5, kMidiG4, kMidiE4};
    const double keys[] = {kMidiC4, kMidiE4, kMidiG4, kMidiC5};
    for (int pass = 0; pass < 3; ++pass)
        for (int n = 0; n < 6; ++n) {
            const double from = pass * 3.0 + n * 0.5 + 0.1, to = from + 0.3;
            bool overlapsJump = false;
            for (const double t : jumps) overlapsJump |= to > t && from < t + kJumpLength;
            if (overlapsJump) continue;
            SCOPED_TRACE("pass " + std::to_string(pass) + ", note " + std::to_string(n));
            const double note = ToneLevel(left, kPlAudioRate, notes[n], At(from), At(to));
            for (const double key : keys) {
                const bool octave =
                    (notes[n] == kMidiC4 && key == kMidiC5) || (notes[n] == kMidiC5 && key == kMidiC4);
                if (key == notes[n] || octave) continue;
                EXPECT_GT(note, 3 * ToneLevel(left, kPlAudioRate, key, At(from), At(to)))
                    << "against " << key;
            }
        }
    // Every second of the ten has the tune in it.
    for (int second = 0; second < 10; ++second)
        EXPECT_GT(Rms(left, At(second), At(second + 1)), 0.003) << "second " << second;
}

} // namespace

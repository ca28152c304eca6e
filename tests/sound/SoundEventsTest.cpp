// Sound events played by the player: through the real program (its captured stream written to a
// file), and in process where the test reads the run's global values.
#include "platform/AudioDevice.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/sound/SoundPlayback.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

constexpr int16_t kSoundKind = -2;
const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";

Group EveryLoop(Element first) {
    return Group().condition(std::move(first.everyLoop()));
}
Element PlaySampleAction(uint16_t sample, int16_t action = 0) {
    return Action(kSoundKind, action).param(SoundParam(6, sample));
}

// A frame whose start plays the first sample; global 0 counts the passes of "sample has
// finished" on it, global 1 those of "sample not playing" on the second.
AppSpec OneSample(std::vector<uint8_t> wav) {
    AppSpec spec;
    AddBankChunks(spec, kBankSounds, {SoundItem("Beep", wav), SoundItem("Other", SineWav(22050, 300, 100))}, false);
    EventProgramWriter w;
    w.group(EveryLoop(Always()).condition(SystemCondition(-23)).action(PlaySampleAction(0))); // once
    w.group(EveryLoop(Condition(kSoundKind, -5).param(SoundParam(6, 0)).param(Short(0)))
                .action(AddToGlobal(0, "1")));
    w.group(EveryLoop(Condition(kSoundKind, -1).param(SoundParam(6, 1))).action(AddToGlobal(1, "1")));
    spec.frames[0].events.raw(w.bytes());
    spec.globalValues = {int32_t(0), int32_t(0)};
    return spec;
}

// 16-bit stereo WAV as the capture writes it, back to floats.
std::vector<float> ReadCapture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> out;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) out.push_back(float(int16_t(bytes[i] | bytes[i + 1] << 8)) / 32767.0f);
    return out;
}

TEST(SoundEvents, ThePlayerPlaysTheSampleItsEventsAskFor) {
    ScratchFolder scratch;
    const std::string app = scratch.nativeFile("beep.pkd");
    ASSERT_TRUE(SaveBytes(app, WriteApp(OneSample(SineWav(22050, 440, 300))).file()));
    const std::string capture = scratch.nativeFile("heard.wav");
    ProgramRun run = RunProgram(kPlayer, {app}, scratch.native(),
                                {"ZR_STOP_AFTER_MS=1000", "ZR_AUDIO_CAPTURE=" + capture}, 60);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<float> left = Side(ReadCapture(capture), 0);
    EXPECT_GE(left.size(), size_t(kPlAudioRate)) << "a second of the clock, a second of sound";
    const Span heard = Sounding(left, 0.001f);
    EXPECT_LT(heard.first, size_t(kPlAudioRate / 10)) << "from the frame's start";
    EXPECT_NEAR(double(heard.length()), 0.3 * kPlAudioRate, 0.003 * kPlAudioRate);
    EXPECT_NEAR(Frequency(left, kPlAudioRate), 440.0, 4.4);
}

struct SoundSwitches : ::testing::Test {
    void Start(uint16_t flags) {
        g_player.soundFlags = flags;
        InitSoundFilterManager("");
        PlAudioCaptureStart();
    }
    void TearDown() override { FreeSoundFilterManager(); }
};

TEST_F(SoundSwitches, SampleFinishedPassesOnceAfterTheSampleEnds) {
    PlayedApp app(OneSample(SineWav(22050, 440, 300)));
    ASSERT_TRUE(app.started());
    Start(kSoundFlagSamples | kSoundFlagMusic);
    EXPECT_TRUE(app.playFor(1000));
    EXPECT_EQ(app.globalInt(0), 1);
    EXPECT_EQ(app.globalInt(1), app.loopsPlayed()) << "the other sample never played";
    EXPECT_NEAR(double(Sounding(Side(PlAudioCaptured(), 0)).length()), 0.3 * kPlAudioRate, 0.003 * kPlAudioRate);
}

TEST_F(SoundSwitches, SamplesOffPlayNothingAndNeverFinish) {
    PlayedApp app(OneSample(SineWav(22050, 440, 300)));
    Start(kSoundFlagMusic);
    EXPECT_TRUE(app.playFor(1000));
    EXPECT_EQ(app.globalInt(0), 0);
    EXPECT_EQ(app.globalInt(1), app.loopsPlayed()) << "not playing holds with samples off";
    EXPECT_EQ(Rms(PlAudioCaptured()), 0.0);
}

} // namespace

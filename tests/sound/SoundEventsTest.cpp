// Sound events played by the player: through the real program (its captured stream written to a
// file), and in process where the test reads the run's global values.
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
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

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// finished" on it, global 1 those of "sample not playing" on the second. The first sample's
// flags say where its data lies (0x10: it stays in the file; 0x20: in a file of its own, here
// the application's); compressed packs the bank's items.
AppSpec OneSample(std::vector<uint8_t> wav, uint32_t flags = 0, bool compressed = false) {
    AppSpec spec;
    AddBankChunks(spec, kBankSounds, {SoundItem("Beep", wav, flags), SoundItem("Other", SineWav(22050, 300, 100))},
                  compressed);
    EventProgramWriter w;
    w.group(EveryLoop(Always()).condition(SystemCondition(-23)).action(PlaySampleAction(0))); // once
    w.group(EveryLoop(Condition(kSoundKind, -5).param(SoundParam(6, 0)).param(Short(0)))
                .action(AddToGlobal(0, "1")));
    w.group(EveryLoop(Condition(kSoundKind, -1).param(SoundParam(6, 1))).action(AddToGlobal(1, "1")));
    spec.frames[0].events.raw(w.bytes());
    spec.globalValues = {int32_t(0), int32_t(0)};
    return spec;
}

TEST(SoundEvents, ThePlayerPlaysTheSampleItsEventsAskFor) {
    struct Case {
        const char* what;
        uint32_t flags;
        bool compressed;
    };
    const Case kCases[] = {
        {"in memory", 0, false},
        {"in memory, packed", 0, true},
        {"streamed from the open file", 0x10, false},
        {"streamed from the open file, packed", 0x10, true},
        {"streamed from a file of its own", 0x20, false},
        {"streamed from a file of its own, packed", 0x20, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string app = scratch.nativeFile("beep.pkd");
        ASSERT_TRUE(SaveBytes(app, WriteApp(OneSample(SineWav(22050, 440, 300), c.flags, c.compressed)).file()));
        const std::string capture = scratch.nativeFile("heard.wav");
        ProgramRun run = RunProgram(kPlayer, {app}, scratch.native(),
                                    {"ZR_STOP_AFTER_MS=1000", "ZR_AUDIO_CAPTURE=" + capture}, 60);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const std::vector<float> left = Side(ReadCapturedWav(capture), 0);
        EXPECT_GE(left.size(), size_t(kPlAudioRate)) << "a second of the clock, a second of sound";
        const Span heard = Sounding(left, 0.001f);
        EXPECT_LT(heard.first, size_t(kPlAudioRate / 10)) << "from the frame's start";
        EXPECT_NEAR(double(heard.length()), 0.3 * kPlAudioRate, 0.003 * kPlAudioRate);
        EXPECT_NEAR(Frequency(left, kPlAudioRate), 440.0, 4.4);
    }
}

bool Have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// What sox says of a file: the output of its stat effect, leading and trailing silence cut.
std::string SoxStat(const std::string& input) {
    const std::string command = "sox " + input +
                                " -n silence 1 0.001 0.1% reverse silence 1 0.001 0.1% reverse stat 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}
double StatValue(const std::string& stat, const std::string& name) {
    const size_t at = stat.find(name);
    return at == std::string::npos ? -1.0 : std::atof(stat.c_str() + stat.find(':', at) + 1);
}

// A real window and SDL's own audio device, its disk driver writing the stream to a file.
TEST(SoundEvents, TheRealDeviceStreamHoldsTheSample) {
    for (const char* tool : {"xvfb-run", "sox"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    const std::string app = scratch.nativeFile("beep.pkd");
    // The application ends itself once the sample has finished; the stop time is only a deadline.
    AppSpec spec = OneSample(SineWav(22050, 440, 300));
    EventProgramWriter w;
    w.group(EveryLoop(Always()).condition(SystemCondition(-23)).action(PlaySampleAction(0)));
    w.group(EveryLoop(Condition(kSoundKind, -5).param(SoundParam(6, 0)).param(Short(0)))
                .action(Action(ObjectKind::kStoryboard, StoryboardActions::kEndApplication)));
    spec.frames[0].events = Bytes().raw(w.bytes());
    ASSERT_TRUE(SaveBytes(app, WriteApp(spec).file()));
    const std::string stream = scratch.nativeFile("stream.raw");
    const std::string command = "unset ZR_HEADLESS; ASAN_OPTIONS=detect_leaks=0 ZR_STOP_AFTER_MS=60000 "
                                "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                                stream +
                                "' xvfb-run -a -s "
                                "'-screen 0 640x480x24' '" +
                                kPlayer + "' '" + app + "' </dev/null 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string stat = SoxStat("-t raw -r 44100 -e floating-point -b 32 -c 2 '" + stream + "'");
    EXPECT_NEAR(StatValue(stat, "Length (seconds)"), 0.3, 0.003) << stat;
    std::ifstream in(stream, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> frames(raw.size() / sizeof(float));
    std::memcpy(frames.data(), raw.data(), frames.size() * sizeof(float));
    EXPECT_NEAR(Frequency(Side(frames, 0), kPlAudioRate), 440.0, 4.4);
    EXPECT_NEAR(StatValue(stat, "Maximum amplitude"), 0.5, 0.01) << stat;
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

// Channel numbers of play actions are checked before anything is asked of the playback.
TEST_F(SoundSwitches, PlayActionsCheckTheirChannel) {
    struct Case {
        const char* what;
        Element action;
        int channel; // that plays after it, 0 for none
    };
    const Case kCases[] = {
        {"on channel 0", PlaySampleAction(0, 11).param(Expr("0")), 0},
        {"on channel 33", PlaySampleAction(0, 11).param(Expr("33")), 0},
        {"on channel 32", PlaySampleAction(0, 11).param(Expr("32")), 32},
        {"with loops on channel 33", PlaySampleAction(0, 12).param(Expr("33")).param(Expr("2")), 0},
        {"with loops on channel 3", PlaySampleAction(0, 12).param(Expr("3")).param(Expr("2")), 3},
        {"on any channel", PlaySampleAction(0), 1},
        {"a sample that is not in the bank", PlaySampleAction(9, 11).param(Expr("6")), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        AppSpec spec = OneSample(SineWav(22050, 440, 2000));
        EventProgramWriter w;
        w.group(EveryLoop(Always()).condition(SystemCondition(-23)).action(Element(c.action)));
        spec.frames[0].events = Bytes().raw(w.bytes());
        PlayedApp app(spec);
        Start(kSoundFlagSamples | kSoundFlagMusic);
        ASSERT_TRUE(app.playLoops(2));
        EXPECT_EQ(GetSoundPlayState() & 1, c.channel ? 1 : 0);
        if (c.channel) {
            EXPECT_EQ(IsChannelPlaying(c.channel), 1);
        }
        FreeSoundFilterManager();
    }
}

// A sound parameter whose sample is not in the bank names no sample: stopping, pausing or
// resuming it leaves every other sample as it was (number 0 would mean all of them).
TEST_F(SoundSwitches, ActionsOnASampleNotInTheBankTouchNoOther) {
    struct Case {
        const char* what;
        int16_t before;      // an action on every sample first (-1 none)
        int16_t action;      // then on the missing sample
        int playing, paused; // of channel 1 afterwards
    };
    const Case kCases[] = {
        {"stop", -1, 6, 1, 0},
        {"pause", -1, 7, 1, 0},
        {"resume after pausing all", 24, 8, 1, 1},
        {"stop, on a sample that is there", -1, -6, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        AppSpec spec = OneSample(SineWav(22050, 440, 2000));
        EventProgramWriter w;
        w.group(EveryLoop(Always())
                    .condition(SystemCondition(-23))
                    .action(PlaySampleAction(0, 11).param(Expr("1"))));
        Group then = EveryLoop(CompareGlobal(0, kEqual, "2"));
        if (c.before >= 0) then.action(Action(kSoundKind, c.before));
        then.action(PlaySampleAction(c.action < 0 ? 0 : 9, int16_t(c.action < 0 ? -c.action : c.action)));
        w.group(std::move(then));
        w.group(EveryLoop(Always()).action(AddToGlobal(0, "1")));
        spec.frames[0].events = Bytes().raw(w.bytes());
        PlayedApp app(spec);
        Start(kSoundFlagSamples | kSoundFlagMusic);
        ASSERT_TRUE(app.playLoops(4));
        EXPECT_EQ(IsChannelPlaying(1), c.playing);
        EXPECT_EQ(IsChannelPaused(1), c.paused);
        FreeSoundFilterManager();
    }
}

// The playback layer's gates, on the sounds of a started application.
TEST_F(SoundSwitches, GatesAndQueriesOfThePlaybackLayer) {
    PlayedApp app(OneSample(SineWav(22050, 440, 2000)));
    ASSERT_TRUE(app.started());
    Start(kSoundFlagSamples | kSoundFlagMusic);
    ASSERT_TRUE(app.playLoops(1)); // the frame's sounds are in the bank once it runs
    StopSample(0);
    const int beep = FindSampleByName("beep");
    ASSERT_GT(beep, 0);
    EXPECT_EQ(FindSampleByName("nothing"), 0);
    PlaySample(SoundRef::Bank(uint16_t(beep)), 0, 0, 4);
    EXPECT_EQ(IsSamplePlaying(beep), 1);
    EXPECT_EQ(IsChannelPlaying(4), 1);
    EXPECT_EQ(IsMusicPlaying(beep), 0) << "a sample's number asked as a music";
    EXPECT_EQ(IsSamplePlaying(0), 0);
    EXPECT_EQ(GetSoundPlayState(), 1);
    PlayMusic(SoundRef::Bank(uint16_t(beep)), 0, 0);
    EXPECT_EQ(GetSoundPlayState(), 1) << "a sample's number does not start the music";

    g_player.soundFlags = 0; // a change of the switches stops nothing by itself
    EXPECT_EQ(IsSamplePlaying(beep), -1);
    EXPECT_EQ(IsMusicPlaying(beep), -1);
    EXPECT_EQ(GetSoundPlayState(), 0x30001);
    PauseSample(0);
    EXPECT_EQ(IsChannelPaused(4), 0) << "pausing is gated";
    StopChannel(4);
    g_player.soundFlags = kSoundFlagSamples;
    EXPECT_EQ(IsChannelPlaying(4), 1) << "stopping a channel is gated";
    g_player.soundFlags = 0;
    StopSample(0);
    g_player.soundFlags = kSoundFlagSamples;
    EXPECT_EQ(IsChannelPlaying(4), 0) << "stopping every sample is not";

    // Files played by name: the channel's name is kept for channels 1 to 32 only.
    const std::string wav = app.session.write("named.wav", SineWav(22050, 440, 100));
    PlaySample(SoundRef::File(wav.c_str()), kPlaySampleFile, 0, 7);
    EXPECT_EQ(IsChannelPlaying(7), 1);
    const ResourceBanks* record = ResourceBanksOf(app.app());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lastSample[7], wav);
    PlaySample(SoundRef::File(wav.c_str()), kPlaySampleFile, 0, 33);
    EXPECT_EQ(GetSoundPlayState() & 1, 1);
    for (const std::string& name : record->lastSample) EXPECT_TRUE(name.empty() || name == wav);
    const std::string missing = app.session.scratch.playerFile("missing.wav");
    PlaySample(SoundRef::File(missing.c_str()), kPlaySampleFile, 0, 9);
    EXPECT_EQ(IsChannelPlaying(9), 0);
    EXPECT_EQ(record->lastSample[9], missing) << "remembered even when it does not play";
}

// A frame whose start plays a music of one half-second note (0: once, else looped for ever).
AppSpec OneTune(int16_t action) {
    AppSpec spec;
    AddBankChunks(spec, kBankMusics, {MusicItem("Tune", MidiNotes({72}))}, false);
    EventProgramWriter w;
    Element play = Action(kSoundKind, action).param(SoundParam(7, 0));
    if (action == 5) play.param(Expr("0"));
    w.group(EveryLoop(Always()).condition(SystemCondition(-23)).action(std::move(play)));
    spec.frames[0].events.raw(w.bytes());
    return spec;
}

// The music notifications the main window receives, and the clock when the first came.
struct MusicNotes {
    static inline int count = 0, successful = 0;
    static inline uint32_t firstAt = 0;
    static void Watch(PlWindow* window, unsigned message, PlWParam wparam, PlLParam) {
        if (message != kPlMsgMciNotify || window != g_player.mainWindow) return;
        if (count++ == 0) firstAt = PlTimeMs();
        successful += wparam == kMusicNotifySuccessful;
    }
};

// The end of a music reaches the main window as the music notification, once, after the tune;
// a music that loops for ever never ends.
TEST_F(SoundSwitches, TheEndOfAMusicIsToldToTheMainWindow) {
    struct Case {
        const char* what;
        int16_t action;
        int notifications;
    };
    const Case kCases[] = {{"played once", 2, 1}, {"looped for ever", 5, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PlayedApp app(OneTune(c.action));
        ASSERT_TRUE(app.started());
        ASSERT_NE(g_player.mainWindow, nullptr) << "the loader makes the main window";
        Start(kSoundFlagSamples | kSoundFlagMusic);
        MusicNotes::count = MusicNotes::successful = 0;
        ASSERT_TRUE(PlAddCallHook(MusicNotes::Watch));
        const uint32_t start = PlTimeMs();
        EXPECT_TRUE(app.playFor(6000));
        PlRemoveCallHook(MusicNotes::Watch);
        EXPECT_EQ(MusicNotes::count, c.notifications);
        EXPECT_EQ(MusicNotes::successful, c.notifications);
        if (c.notifications) {
            EXPECT_GE(MusicNotes::firstAt - start, 500u) << "not before the note has played";
        }
        FreeSoundFilterManager();
    }
}

// Rebuilding the frame in place stops what its first run played, even in an application that
// keeps its sounds from frame to frame: a long sample and a looped music start in the first loop
// (global 0 goes to 1), the second restarts the frame (global 0 is 2).
TEST_F(SoundSwitches, ARestartedFrameStopsItsSamplesAndMusic) {
    AppSpec spec = OneSample(SineWav(22050, 440, 3000));
    spec.header.flagsB |= kAppFlagBKeepSounds;
    AddBankChunks(spec, kBankMusics, {MusicItem("Tune", MidiNotes({72}))}, false);
    EventProgramWriter w;
    w.group(EveryLoop(CompareGlobal(0, kEqual, "1"))
                .action(SetGlobal(0, "2"))
                .action(Action(ObjectKind::kStoryboard, StoryboardActions::kRestartFrame)));
    w.group(EveryLoop(CompareGlobal(0, kEqual, "0"))
                .action(PlaySampleAction(0))
                .action(Action(kSoundKind, 5).param(SoundParam(7, 0)).param(Expr("0")))
                .action(SetGlobal(0, "1")));
    spec.frames[0].events = Bytes().raw(w.bytes());
    PlayedApp app(spec);
    ASSERT_TRUE(app.started());
    Start(kSoundFlagSamples | kSoundFlagMusic);
    ASSERT_TRUE(app.playLoops(1));
    ASSERT_EQ(app.globalInt(0), 1);
    const int beep = FindSampleByName("beep");
    ASSERT_EQ(IsSamplePlaying(beep), 1);
    int tune = 0; // the music's number in the bank, whichever it is
    for (int i = 1; i < 8 && !tune; ++i) tune = IsMusicPlaying(i) == 1 ? i : 0;
    ASSERT_NE(tune, 0);
    ASSERT_TRUE(app.playLoops(3));
    ASSERT_EQ(app.globalInt(0), 2);
    EXPECT_EQ(IsSamplePlaying(beep), 0);
    EXPECT_EQ(IsMusicPlaying(tune), 0);
}

// Sounds played by file name belong to the application that played them: a sample looped on
// channel 5 and a music looped for ever, both from files beside it, stop when their frame ends,
// unless the application keeps its sounds from frame to frame. A bank sample on channel 6 goes
// the same way as every sound of the banks.
TEST_F(SoundSwitches, SoundsPlayedByFileNameStopWithTheirFrame) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "sounds kept between frames" : "sounds stopped between frames");
        AppSpec spec = OneSample(SineWav(22050, 440, 500));
        if (keep) spec.header.flagsB |= kAppFlagBKeepSounds;
        spec.frames.push_back(spec.frames[0]);
        spec.frames[1].events = Bytes();
        spec.globalValues = {int32_t(0)};
        spec.globalStrings = {"", ""};
        // The names are set once the frame runs (its start gives the globals their loaded values).
        EventProgramWriter w;
        w.group(EveryLoop(Always()).action(AddToGlobal(0, "1")));
        w.group(
            EveryLoop(CompareGlobal(0, kEqual, "2"))
                .action(Action(kSoundKind, 29).param(StringExpr("GS#0")).param(Expr("5")).param(Expr("0")))
                .action(Action(kSoundKind, 27).param(StringExpr("GS#1")).param(Expr("0")))
                .action(Action(kSoundKind, 12).param(SoundParam(6, 0)).param(Expr("6")).param(Expr("0"))));
        w.group(EveryLoop(CompareGlobal(0, kEqual, "6"))
                    .action(Action(ObjectKind::kStoryboard, StoryboardActions::kNextFrame)));
        spec.frames[0].events = Bytes().raw(w.bytes());
        PlayedApp app(spec);
        ASSERT_TRUE(app.started());
        Start(kSoundFlagSamples | kSoundFlagMusic);
        const std::string wav = app.session.write("loop.wav", SineWav(22050, 330, 200));
        const std::string midi = app.session.write("tune.mid", MidiNotes({60, 64, 67}));
        ASSERT_TRUE(app.playLoops(1));
        ::SetGlobalString(app.app(), 0, wav.c_str());
        ::SetGlobalString(app.app(), 1, midi.c_str());
        ASSERT_TRUE(app.playLoops(3));
        ASSERT_EQ(IsChannelPlaying(5), 1);
        ASSERT_EQ(IsChannelPlaying(6), 1);
        ASSERT_EQ(GetSoundPlayState() & 2, 2) << "the music plays";
        ASSERT_TRUE(app.playLoops(7)); // the first frame ends in its sixth loop: the second frame
        ASSERT_EQ(app.app()->currentFrameNumber, 1) << "in the second frame";
        EXPECT_EQ(IsChannelPlaying(5), keep ? 1 : 0);
        EXPECT_EQ(IsChannelPlaying(6), keep ? 1 : 0);
        EXPECT_EQ(GetSoundPlayState() & 2, keep ? 2 : 0);
        FreeSoundFilterManager();
    }
}

} // namespace

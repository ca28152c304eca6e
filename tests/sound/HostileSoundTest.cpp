// Sound files a hostile author could write, played by the player by name: music files that
// cannot loop (one the synthesiser cannot read, one that lasts no time) asked to loop for ever,
// and an Ogg Vorbis file of a few kilobytes that stands for more sound than a sample may hold.
#include "player/runtime/PlayerGlobals.h"
#include "player/sound/SoundPlayback.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "zrvs2/ZsSoundDecode.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

constexpr int16_t kSoundKind = -2;
constexpr int16_t kPlayMusicFileLoops = 27, kPlaySampleFile = 28;
constexpr int16_t kChannelNotPlaying = -8;
const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";

Group EveryLoop(Element first) {
    return Group().condition(std::move(first.everyLoop()));
}

// A frame whose first loop runs the action; global 0 counts the loops in which channel 1 is
// not playing.
AppSpec PlaysAtStart(Element action) {
    AppSpec spec;
    EventProgramWriter w;
    w.group(EveryLoop(Always()).condition(SystemCondition(-23)).action(std::move(action))); // once
    w.group(
        EveryLoop(Condition(kSoundKind, kChannelNotPlaying).param(Expr("1"))).action(AddToGlobal(0, "1")));
    spec.frames[0].events.raw(w.bytes());
    spec.globalValues = {int32_t(0)};
    return spec;
}

// An Ogg Vorbis stream of silence: the encoder's own headers, then audio packets of one byte
// each (a long block whose channels all carry no floor), each giving half a long block.
std::vector<uint8_t> SilentOgg(int rate, int64_t frames) {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 1, rate, 0.0f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_packet headers[3];
    vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::vector<uint8_t> out;
    ogg_page page;
    const auto take = [&](int (*next)(ogg_stream_state*, ogg_page*)) {
        while (next(&stream, &page)) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    for (ogg_packet& h : headers) ogg_stream_packetin(&stream, &h);
    take(ogg_stream_flush);
    const int64_t half = vorbis_info_blocksize(&info, 1) / 2;
    // Bits from the lowest: audio (0), mode 1 (the long one), long windows before and after,
    // then no floor for the channel.
    unsigned char packet[1] = {0x0E};
    const int64_t packets = frames / half + 1;
    for (int64_t i = 0; i < packets; ++i) {
        ogg_packet p{};
        p.packet = packet;
        p.bytes = 1;
        p.e_o_s = i + 1 == packets;
        p.granulepos = i * half; // the first packet only primes the overlap
        p.packetno = 3 + i;
        ogg_stream_packetin(&stream, &p);
        take(ogg_stream_pageout);
    }
    take(ogg_stream_flush);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

struct HostileSound : ::testing::Test {
    void StartSound() {
        g_player.soundFlags = kSoundFlagSamples | kSoundFlagMusic;
        InitSoundFilterManager("");
    }
    void TearDown() override { FreeSoundFilterManager(); }
    ScratchFolder scratch;
};

// Music asked to loop for ever ends when a loop would take no time: the player goes on and ends
// at its stop time instead of rendering one block for ever.
TEST_F(HostileSound, MusicThatCannotLoopEndsInsteadOfHanging) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case kCases[] = {
        // A data byte where the first event's status should be: no running status to take.
        {"a track the synthesiser cannot read", MidiFile({0x00, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00})},
        {"a track that lasts no time", MidiFile({0x00, 0xFF, 0x2F, 0x00})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ZsCheckMidi(c.file.data(), c.file.size())) << "its structure passes the check";
        ASSERT_TRUE(SaveBytes(scratch.nativeFile("tune.mid"), c.file));
        const AppSpec spec =
            PlaysAtStart(Action(kSoundKind, kPlayMusicFileLoops)
                             .param(FileNameParam(ParameterType::kFileName, scratch.playerFile("tune.mid")))
                             .param(Expr("0")));
        const std::string app = scratch.nativeFile("tune.pkd");
        ASSERT_TRUE(SaveBytes(app, WriteApp(spec).file()));
        const ProgramRun run =
            RunProgram(kPlayer, {app}, scratch.native(),
                       {"ZR_STOP_AFTER_MS=1000", "ZR_AUDIO_CAPTURE=" + scratch.nativeFile("heard.wav")}, 120);
        EXPECT_FALSE(run.timedOut) << "the render never returned";
        EXPECT_EQ(run.exitCode, 0) << run.errors;
    }
}

// A one-byte packet stands for half a long block of sound: a file of some 60 KB holds more
// than ten minutes, past what a sample may be. It is refused before it is decoded; the same
// file cut to ten seconds plays.
TEST_F(HostileSound, AnOggSampleLongerThanASampleMayBeIsRefused) {
    struct Case {
        const char* what;
        int64_t frames;
        bool plays;
    };
    const Case kCases[] = {
        {"ten seconds", 48000 * 10, true},
        {"a minute past the longest sample", int64_t(kZsMaxSampleFrames) + 48000 * 60, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> ogg = SilentOgg(48000, c.frames);
        EXPECT_LT(ogg.size(), size_t(100000));
        ASSERT_TRUE(SaveBytes(scratch.nativeFile("long.ogg"), ogg));
        PlayedApp app(
            PlaysAtStart(Action(kSoundKind, kPlaySampleFile)
                             .param(FileNameParam(ParameterType::kFileName, scratch.playerFile("long.ogg")))
                             .param(Expr("1"))));
        ASSERT_TRUE(app.started());
        StartSound();
        ASSERT_TRUE(app.play(10));
        EXPECT_EQ(app.globalInt(0), c.plays ? 0 : 10) << "loops with channel 1 silent";
        FreeSoundFilterManager();
    }
}

} // namespace

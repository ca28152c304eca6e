/*
 * Sums the playing sample channels and the FluidSynth music into one interleaved stereo buffer,
 * then clamps the total. Play fills a channel, and each render moves its fixed-point position on
 * until the sample ends and the channel is freed or loops. Music takes a parallel path: PlayMusic
 * keeps the file's bytes and starts a player, Render pulls blocks from it, and a finished play is
 * restarted or counted for TakeMusicEnds. Render takes the lock itself, so it must not be called
 * by a thread that already holds it.
 */
#include "zrvs2/ZsMixer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr double kFixedOne = 4294967296.0; // 1.0 in 32.32 fixed point
// Both music buffers hold this many floats. A play's end is noticed only between blocks, so a
// repeat can start up to 1024 frames late, about 23 ms at 44100 Hz.
constexpr int kMusicBlock = 1024;
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Balance of a pan value (-100 left .. 100 right) on one side: the far side fades linearly.
float LeftOf(int pan) {
    // Pan 40 gives 0.6 on the left and leaves the right at 1. Values outside -100 to 100 would
    // give a negative gain.
    return pan <= 0 ? 1.0f : float(100 - pan) / 100.0f;
}
float RightOf(int pan) {
    return pan >= 0 ? 1.0f : float(100 + pan) / 100.0f;
}

void QuietLog(int, const char*, void*) {}

} // namespace

ZsMixer& ZsMixer::Get() {
    static ZsMixer mixer;
    return mixer;
}

ZsMixer::~ZsMixer() {
    // The order matters: StopMusic deletes the player and still uses the synthesiser, which in
    // turn goes before the settings it was made from.
    StopMusic();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

// StartSynth passes the rate on once, when it makes the synthesiser, so the rate has to be set
// before the first music.
void ZsMixer::SetOutputRate(int rate) {
    if (rate > 0) rate_ = rate;
}

int ZsMixer::Play(std::shared_ptr<const ZsPcm> pcm, const ZsInstance* bank, int sound, std::string&& file,
                  uint32_t flags, uint32_t loops, int channel) {
    if (!pcm || pcm->frames == 0) return 0;
    int index = -1;
    if (channel >= 1 && channel <= kZsMixChannels) {
        index = channel - 1;
    } else {
        for (int i = 0; i < kZsMixChannels && index < 0; ++i)
            if (!channels[i].pcm && !channels[i].locked) index = i;
        // Skipped when a free channel was found, since that one has no pcm. Otherwise it goes on
        // through all channels, because every candidate it picks is in use: with start orders 7, 3
        // and 9 it settles on 3.
        for (int i = 0; i < kZsMixChannels && (index < 0 || channels[index].pcm); ++i) {
            const ZsMixChannel& c = channels[i];
            if (c.locked || c.keep) continue;
            if (index < 0 || c.started < channels[index].started) index = i;
        }
        if (index < 0) return 0;
    }
    ZsMixChannel& c = channels[index];
    // Puts volume, pan, position and pause back to their defaults, so the new values have to be
    // written after it.
    Stop(c);
    // Read before the move below empties pcm.
    c.frequency = uint32_t(pcm->rate);
    c.pcm = std::move(pcm);
    c.bank = bank;
    c.sound = sound;
    c.file = std::move(file);
    c.keep = (flags & kZsPlayKeepFlag) != 0;
    // Without a count a sample plays once; a count of 0 plays for ever (what looping actions
    // of stored applications ask with 0).
    c.endless = (flags & kZsPlayLoopCount) && loops == 0;
    // The first play is not counted: loops of 3 leaves 2 restarts.
    c.loopsLeft = (flags & kZsPlayLoopCount) && loops > 0 ? loops - 1 : 0;
    c.started = ++plays_;
    return index + 1;
}

uint32_t ZsMixer::DurationMs(const ZsMixChannel& channel) {
    if (!channel.pcm) return 0;
    // The product needs 64 bits: 100 seconds at 44100 Hz is 4,410,000 frames, and a thousand times
    // that no longer fits 32. The rate must not be 0.
    return uint32_t(uint64_t(channel.pcm->frames) * 1000 / uint64_t(channel.pcm->rate));
}

uint32_t ZsMixer::PositionMs(const ZsMixChannel& channel) {
    if (!channel.pcm) return 0;
    return uint32_t((channel.position >> 32) * 1000 / uint64_t(channel.pcm->rate));
}

void ZsMixer::SetPositionMs(ZsMixChannel& channel, int64_t ms) {
    if (!channel.pcm) return;
    ms = std::clamp<int64_t>(ms, 0, DurationMs(channel));
    uint64_t frame = uint64_t(ms) * uint64_t(channel.pcm->rate) / 1000;
    // A position equal to the frame count is allowed; the next MixChannel then loops or frees the
    // channel.
    frame = std::min<uint64_t>(frame, channel.pcm->frames);
    channel.position = frame << 32;
}

void ZsMixer::MixChannel(ZsMixChannel& c, float* out, int frames) {
    const ZsPcm& pcm = *c.pcm;
    const float volume = float(c.volume) / 100.0f * float(mainVolume) / 100.0f;
    const float gainLeft = volume * LeftOf(c.pan) * LeftOf(mainPan);
    const float gainRight = volume * RightOf(c.pan) * RightOf(mainPan);
    // Source frames per output frame: 22050 Hz into 44100 gives 0.5, stored as 2147483648. A
    // frequency of 0 gives a step of 0, which holds the position still.
    const uint64_t step = uint64_t(double(c.frequency) / double(rate_) * kFixedOne);
    const uint64_t end = uint64_t(pcm.frames) << 32;
    const float* s = pcm.samples.data();
    constexpr float kFraction = float(1.0 / kFixedOne);
    int done = 0;
    while (done < frames) {
        if (c.position >= end) {
            if (c.endless || c.loopsLeft > 0) {
                if (!c.endless) --c.loopsLeft;
                // The overshoot is carried into the next pass so that the loop keeps its timing. A
                // step longer than the whole sample can still leave it past the end, hence the
                // reset to 0.
                c.position -= end;
                if (c.position >= end) c.position = 0;
            } else {
                Stop(c);
                return;
            }
        }
        // Output frames before the source runs out: the inner loop needs no test.
        const uint64_t before = step ? (end - c.position + step - 1) / step : uint64_t(frames);
        // The division above rounds up: 10 frames left at a step of 1.5 give 7 outputs, the last
        // read at offset 9. It is at least 1 here, so the loop always advances.
        const int n = int(std::min<uint64_t>(before, uint64_t(frames - done)));
        uint64_t position = c.position;
        float* o = out + 2 * done;
        if (pcm.channels == 1) {
            for (int j = 0; j < n; ++j, position += step) {
                const size_t i = size_t(position >> 32);
                const float f = float(uint32_t(position)) * kFraction;
                // Interpolates between neighbours: position 1.5 gives the midpoint of s[1] and
                // s[2]. On the last frame s[i + 1] lies one past the end, so the samples must hold
                // one extra frame.
                const float v = s[i] + (s[i + 1] - s[i]) * f;
                o[2 * j] += v * gainLeft;
                o[2 * j + 1] += v * gainRight;
            }
        } else {
            for (int j = 0; j < n; ++j, position += step) {
                const size_t i = size_t(position >> 32) * 2;
                const float f = float(uint32_t(position)) * kFraction;
                o[2 * j] += (s[i] + (s[i + 2] - s[i]) * f) * gainLeft;
                o[2 * j + 1] += (s[i + 1] + (s[i + 3] - s[i + 1]) * f) * gainRight;
            }
        }
        c.position = position;
        done += n;
    }
}

void ZsMixer::Render(float* out, int frames) {
    std::lock_guard lock(mutex_);
    for (ZsMixChannel& c : channels)
        if (c.pcm && !c.paused) MixChannel(c, out, frames);
    if (player_ && music.playing && !music.paused) {
        for (int done = 0; done < frames;) {
            const int n = std::min(kMusicBlock, frames - done);
            // The synthesiser overwrites its buffers, so the music is rendered apart and then
            // added to the samples.
            fluid_synth_write_float(synth_, n, musicLeft_.get(), 0, 1, musicRight_.get(), 0, 1);
            for (int j = 0; j < n; ++j) {
                out[2 * (done + j)] += musicLeft_[size_t(j)];
                out[2 * (done + j) + 1] += musicRight_[size_t(j)];
            }
            done += n;
            // At most one new start a block: the next one waits for the next block.
            if (PlayEnded()) {
                EndOfPlay();
                if (!music.playing) break;
            }
        }
    }
    // Clamped only after everything is summed, so loud sources may still cancel each other out.
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool ZsMixer::StartSynth() {
    if (synth_) return true;
    if (synthFailed_) return false;
    // The blocks come first, so a synthesiser never runs without them; a shortage is not a failed
    // synthesiser, and a later play asks again.
    if (!musicLeft_) musicLeft_.reset(new (std::nothrow) float[kMusicBlock]);
    if (!musicRight_) musicRight_.reset(new (std::nothrow) float[kMusicBlock]);
    if (!musicLeft_ || !musicRight_) return false;
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, QuietLog, nullptr);
    settings_ = new_fluid_settings();
    if (settings_) {
        fluid_settings_setnum(settings_, "synth.sample-rate", double(rate_));
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0); // the mixer's lock serialises every call
        synth_ = new_fluid_synth(settings_);
    }
    const char* font = std::getenv("ZR_SOUNDFONT");
    // A sound font that fails to load counts as a failed synthesiser: both objects are released
    // and synthFailed_ makes later calls give up at once.
    if (!synth_ || fluid_synth_sfload(synth_, font && *font ? font : kDefaultSoundFont, 1) == FLUID_FAILED) {
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
        synth_ = nullptr;
        settings_ = nullptr;
        synthFailed_ = true;
        return false;
    }
    return true;
}

// A player for one play of the music's file.
bool ZsMixer::StartPlayer() {
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
    }
    player_ = new_fluid_player(synth_);
    // A failure may leave player_ set; PlayMusic then cleans up through StopMusic, while EndOfPlay
    // clears music.playing so that Render leaves it alone.
    if (!player_ || fluid_player_add_mem(player_, musicData_.data(), musicData_.size()) != FLUID_OK)
        return false;
    fluid_player_set_loop(player_, 1);
    return fluid_player_play(player_) == FLUID_OK;
}

// The synthesiser's player runs on silently past the file's last tick before it says it is done:
// the play ends with its last event.
bool ZsMixer::PlayEnded() const {
    const int total = fluid_player_get_total_ticks(player_);
    // Without the test for a total above 0, a player at tick 0 of 0 would count as ended.
    return fluid_player_get_status(player_) == FLUID_PLAYER_DONE ||
           (total > 0 && fluid_player_get_current_tick(player_) >= total);
}

// The play that ran to its end starts again while loops are left, when it lasted some time.
void ZsMixer::EndOfPlay() {
    const bool again = (musicEndless_ || musicLoopsLeft_ > 0) && fluid_player_get_total_ticks(player_) > 0;
    if (again && !musicEndless_) --musicLoopsLeft_;
    // A restart that fails falls through and is counted as an end.
    if (again && StartPlayer()) return;
    music.playing = false;
    ++musicEnds_;
}

bool ZsMixer::PlayMusic(std::vector<uint8_t>&& data, uint32_t flags, uint32_t loops) {
    // Comes before the new bytes are stored, because it clears musicData_. It also resets the
    // bank, sound and file in music, so a caller sets those afterwards.
    StopMusic();
    if (!StartSynth()) return false;
    musicData_ = std::move(data);
    // Once without a count; a count of 0 for ever.
    musicEndless_ = (flags & kZsPlayLoopCount) && loops == 0;
    musicLoopsLeft_ = (flags & kZsPlayLoopCount) && loops > 0 ? loops - 1 : 0;
    if (!StartPlayer()) {
        StopMusic();
        return false;
    }
    music.playing = true;
    music.paused = false;
    return true;
}

uint32_t ZsMixer::TakeMusicEnds() {
    const uint32_t taken = musicEnds_;
    musicEnds_ = 0;
    return taken;
}

void ZsMixer::StopMusic() {
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    // Silences notes still sounding and resets the controllers, so the next file does not inherit
    // them.
    if (synth_) fluid_synth_system_reset(synth_);
    musicData_.clear();
    musicLoopsLeft_ = 0;
    musicEndless_ = false;
    // musicEnds_ is left alone, so an end already counted is still reported.
    music = ZsMusicState{};
}

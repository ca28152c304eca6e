#pragma once
// Inside the library: the mixer of the 32 sample channels and of the music synthesiser. Every
// member is guarded by one lock: the user-interface thread changes the state, the audio
// device's thread (or the virtual device on the user-interface thread) renders from it. The
// mixer holds its own copies (decoded samples shared by reference, names copied), never a
// pointer into the player's records.
#include "zrvs2/ZsSound.h"
#include "zrvs2/ZsSoundDecode.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ZsInstance;
struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;

inline constexpr int kZsMixChannels = 32;

struct ZsMixChannel {
    std::shared_ptr<const ZsPcm> pcm; // null: the channel is free
    const ZsInstance* bank = nullptr;
    int sound = 0;     // bank number, 0 for a sample played from a file
    std::string file;  // the file a sample was played from
    uint64_t position = 0; // in the sample's frames, 32.32 fixed point
    uint32_t frequency = 0; // Hz
    int volume = 100, pan = 0;
    uint32_t loopsLeft = 0; // plays after the current one
    bool endless = false, paused = false, keep = false;
    bool locked = false; // never chosen for "any channel"
    uint64_t started = 0; // play order, for taking over the oldest
};

struct ZsMusicState {
    const ZsInstance* bank = nullptr;
    int sound = 0; // bank number, 0 for a file
    std::string file;
    bool playing = false, paused = false;
};

class ZsMixer {
public:
    static ZsMixer& Get();
    ~ZsMixer();

    // The output rate; the device's when one is open.
    void SetOutputRate(int rate);
    int OutputRate() const { return rate_; }

    // Renders frames of the mix into out (interleaved stereo, added to what is there).
    void Render(float* out, int frames);

    std::mutex& Mutex() { return mutex_; }
    // The members below are used with Mutex() held.
    ZsMixChannel channels[kZsMixChannels];
    int mainVolume = 100, mainPan = 0;
    ZsMusicState music;

    // Starts a sample; the channel it plays on (1 to 32), 0 when none could be had. channel 1
    // to 32 is used as given, anything else means the first free unlocked channel (else the
    // unlocked one that started first and is not kept). The caller's copies are taken over: a
    // play asks for no memory under the lock.
    int Play(std::shared_ptr<const ZsPcm> pcm, const ZsInstance* bank, int sound, std::string&& file,
             uint32_t flags, uint32_t loops, int channel);
    // Frees a channel; its lock stays.
    static void Stop(ZsMixChannel& channel) {
        const bool locked = channel.locked;
        channel = ZsMixChannel{};
        channel.locked = locked;
    }
    // Starts a Standard MIDI File (already checked), taking over its bytes; false when the
    // synthesiser cannot start.
    bool PlayMusic(std::vector<uint8_t>&& data, uint32_t flags, uint32_t loops);
    void StopMusic();
    // Musics that ran to their end since the last call, counted by the render (the audio
    // thread) and taken by the user-interface thread, which tells the window.
    uint32_t TakeMusicEnds();
    static uint32_t DurationMs(const ZsMixChannel& channel);
    static uint32_t PositionMs(const ZsMixChannel& channel);
    static void SetPositionMs(ZsMixChannel& channel, int64_t ms);

private:
    ZsMixer() = default;
    bool StartSynth();
    bool StartPlayer();
    bool PlayEnded() const;
    void EndOfPlay();
    void MixChannel(ZsMixChannel& channel, float* out, int frames);

    std::mutex mutex_;
    int rate_ = 44100;
    uint64_t plays_ = 0;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    _fluid_player_t* player_ = nullptr;
    // The synthesiser's player plays the file once; the mixer plays it again for each loop, so
    // that a file that lasts no time, or one the player cannot read, ends instead of starting
    // over for ever inside one render.
    std::vector<uint8_t> musicData_;
    uint32_t musicLoopsLeft_ = 0;
    bool musicEndless_ = false;
    bool synthFailed_ = false;
    uint32_t musicEnds_ = 0;
    std::unique_ptr<float[]> musicLeft_, musicRight_;
};

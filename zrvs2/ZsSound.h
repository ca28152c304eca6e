#pragma once
// The sound bank of the instance: samples and musics counted by references (zrvs2/ZsBank.h),
// and the play state of its 32 sample channels and its music.
//
// A sample is held in memory (kind kZsSoundInMemory: its stored bytes), or streamed from a file
// it names by a ZsSoundReference (a kind word with kZsSoundStreamed or kZsSoundExternal); a music
// is a file on disk (kind kZsSoundMusicFile: its path). The stored form of sound and music items
// is in zrvs2/ZsFormats.h.
//
// Samples play on the 32 channels of the library's mixer, music through its synthesiser, both
// into one audio device that the sound player opens (platform/AudioDevice.h); without a sound
// player the channels keep their state but nothing advances. Units: volume 0 to 100, pan -100
// (left) to 100 (right), position and duration in milliseconds, frequency in Hz (the rate the
// sample's frames are read at: its own rate plays it as recorded). Values outside a range are
// brought to its nearest end; a frequency of 0 or less is ignored.
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsInstance.h"

#include <cstddef>
#include <cstdint>

// Kind words of ZsSoundAdd.
enum : uint32_t {
    kZsSoundInMemory = 1,
    kZsSoundMusicFile = 2,
    kZsSoundStreamed = 0x10, // with a sample's other flag bits: data is a ZsSoundReference
    kZsSoundExternal = 0x20, // streamed from a file of its own, named by the reference's path
};

// Where a streamed sample's data lies. The library keeps a copy (and of the path).
struct ZsSoundReference {
    ZsInputFile file = kZsNoFile; // -1 for a file named by path
    uint32_t position = 0;        // of the sample's data in the file
    uint32_t size = 0;
    uint32_t nameLength = 0;
    uint32_t compressed = 0; // 0 or 1
    const char* path = nullptr;
};

struct ZsSoundInfo {
    int32_t number = 0;
    int32_t useCount = 0; // references held
    uint32_t kind = 0;
    uint32_t size = 0; // bytes of a sample in memory or streamed
};

// Types of ZsSoundStop and of the play state.
enum : int { kZsSoundTypeSample = 1, kZsSoundTypeMusic = 2 };
constexpr int kZsSoundChannels = 32;

// Adds a sound; answers its number, or 0 when the arguments are refused or memory is short. name
// (Windows-1252, may be null) is kept. In memory: size bytes of data. Music: data is the file's
// path, size its length with the zero byte. Streamed: data is a ZsSoundReference, size its size.
int ZsSoundAdd(ZsInstance* bank, uint32_t kind, const char* name, const void* data, size_t size);
// Both answer the references left (0: the sound is gone, or there was none). The last release of
// a playing sound stops it.
int ZsSoundAddRef(ZsInstance* bank, int sound);
int ZsSoundRelease(ZsInstance* bank, int sound);
// 1 and the info, or 0 for no such sound.
int ZsSoundGetInfo(ZsInstance* bank, int sound, ZsSoundInfo* info);
// A music's file path (empty for samples) into buffer (size bytes, cut to fit and ended by a
// zero byte); answers its length, 0 for none.
int ZsSoundGetFileName(ZsInstance* bank, int sound, char* buffer, size_t size);
int ZsSoundCount(ZsInstance* bank);

// Starts a sample on a channel (1 to 32; 0: the first free one, else channel 1) or a music (the
// channel is not used; one music plays at a time). Answers the channel (0 for a music), or -1
// for no such sound or when memory is short.
int ZsSoundPlay(ZsInstance* bank, int sound, int channel);
// Non-zero while the sound plays as a sample or as the music; sound 0 as in the typed form.
// Ask by type below wherever the type is known: a number names a sample or a music only with
// its type.
int ZsSoundIsPlaying(ZsInstance* bank, int sound);
// Stops a sound of the type (0: every sound of that type).
void ZsSoundStop(ZsInstance* bank, int type, int sound);
// The channel a sample plays on (1 to 32), 0 when it does not play.
int ZsSoundGetChannel(ZsInstance* bank, int sound);
void ZsSoundStopChannel(ZsInstance* bank, int channel);

// ---- The sound player: the filters that decode, and the player that owns the audio device.

struct ZsSoundFilterSet;
struct ZsSoundPlayer;
struct PlWindow;

// A sound named by its bank number or by a file (a player path); never a number that may hold
// a pointer.
struct ZsSoundRef {
    int number = 0;
    const char* file = nullptr; // when set, number is not read
};

// Play flags of ZsSoundPlay.
enum : uint32_t {
    kZsPlayKeepFlag = 0x02,    // not taken over by a later play on "any channel"
    kZsPlayLoopCount = 0x10,   // loops is given; 0 then plays for ever
    kZsPlaySampleFile = 0x10000,
    kZsPlayMusicFile = 0x20000,
};

// The manager of the sound filters (WAV and Ogg Vorbis samples, Standard MIDI music); null when
// memory is short.
ZsSoundFilterSet* ZsSoundFilterManager();
// Registers the filters; folder is where they may keep temporary files. Answers 0, or -1 when
// memory is short.
int ZsSoundFiltersInit(ZsSoundFilterSet* manager, const char* folder, int flags);
void ZsSoundFilterManagerRelease(ZsSoundFilterSet* manager);
void ZsSoundFilterManagerDestroy(ZsSoundFilterSet* manager);

// The sample player of a manager; null without one. One player exists at a time.
ZsSoundPlayer* ZsSoundPlayerCreate(ZsSoundFilterSet* manager, PlWindow* window);
// Opens the audio device (the real one, or the virtual one of platform/AudioDevice.h). 0 on success.
int ZsSoundPlayerInit(ZsSoundPlayer* player, int flags);
// Stops every sound and closes the audio device.
void ZsSoundPlayerClose(ZsSoundPlayer* player, int flags);
void ZsSoundPlayerDestroy(ZsSoundPlayer* player);
// The player made last and not yet destroyed, null for none.
ZsSoundPlayer* ZsSoundCurrentPlayer();

// Plays a sample (with the sample player) or the music (player null). A sample number asked
// as a music, or the reverse, plays nothing. Answers the channel of a sample (1 to 32), 0 for a music, -1
// when nothing plays: no such sound, a file that cannot be read, one that does not decode, or memory short.
int ZsSoundPlay(ZsSoundPlayer* player, ZsInstance* bank, ZsSoundRef sound, PlWindow* window, uint32_t flags,
                uint32_t loops, int channel);

// A sound named by file is found by the name it was played with, in the bank it was played for.
// Non-zero while that sound of the type plays (a paused one included); sound 0 as above.
int ZsSoundIsPlaying(ZsInstance* bank, int type, ZsSoundRef sound);
// The channel (1 to 32) of lowest number that plays the sample, 0 when none does.
int ZsSoundGetChannel(ZsInstance* bank, ZsSoundRef sound);

// The musics that ran to their end since the last call (0 for none); the virtual device catches
// up first. The audio thread only counts them; the caller tells the window.
int ZsSoundTakeMusicEnds();
// The sound number that stops (type 2) what a music that ended holds, once its end was told.
inline constexpr int kZsMusicThatEnded = -1;

// Type 1 samples, 2 music; sound 0 means every sound of the type.
void ZsSoundPause(ZsInstance* bank, int type, int sound);
void ZsSoundResume(ZsInstance* bank, int type, int sound);
void ZsSoundPauseChannel(ZsInstance* bank, int channel);
void ZsSoundResumeChannel(ZsInstance* bank, int channel);
// Sound 0: bit 0 some sample plays, bit 1 the music plays. Else non-zero while that sound of the
// type plays (a paused one included).
int ZsSoundIsPlaying(ZsInstance* bank, int type, int sound);
int ZsSoundChannelPlaying(ZsInstance* bank, int channel);
// Bit 0: the sample is paused on some channel; bit 1: the music is paused (sound 0 asks only
// for the music).
int ZsSoundPausedState(ZsInstance* bank, int sound);
// Bit 0: the channel is paused.
int ZsSoundChannelState(ZsInstance* bank, int channel);
// The bank number of the sample (type 1) or music (type 2) of that name, 0 for none.
int ZsSoundFind(ZsInstance* bank, int type, const char* name);
void ZsSoundLockChannel(ZsInstance* bank, int channel, int lock);

// All samples: main volume and pan (type 1); they scale every channel.
void ZsSoundSetMainVolume(ZsInstance* bank, int type, int volume);
int ZsSoundGetMainVolume(ZsInstance* bank, int type);
void ZsSoundSetMainPan(ZsInstance* bank, int type, int pan);
int ZsSoundGetMainPan(ZsInstance* bank, int type);
// One sample: setters change every channel that plays it now; getters answer for the channel
// of lowest number that plays it, else 0 (frequency and duration: the sample's own).
void ZsSoundSetSampleVolume(ZsInstance* bank, int type, int sound, int volume);
int ZsSoundGetSampleVolume(ZsInstance* bank, int type, int sound);
void ZsSoundSetSamplePan(ZsInstance* bank, int type, int sound, int pan);
int ZsSoundGetSamplePan(ZsInstance* bank, int type, int sound);
void ZsSoundSetSamplePosition(ZsInstance* bank, int type, int sound, int ms);
int ZsSoundGetSamplePosition(ZsInstance* bank, int type, int sound);
void ZsSoundSetSampleFrequency(ZsInstance* bank, int type, int sound, int hz);
int ZsSoundGetSampleFrequency(ZsInstance* bank, int type, int sound);
int ZsSoundGetSampleDuration(ZsInstance* bank, int type, int sound);
// One channel (1 to 32; others are ignored and answer 0).
void ZsSoundSetChannelVolume(ZsInstance* bank, int channel, int volume);
int ZsSoundGetChannelVolume(ZsInstance* bank, int channel);
void ZsSoundSetChannelPan(ZsInstance* bank, int channel, int pan);
int ZsSoundGetChannelPan(ZsInstance* bank, int channel);
void ZsSoundSetChannelPosition(ZsInstance* bank, int channel, int ms);
int ZsSoundGetChannelPosition(ZsInstance* bank, int channel);
void ZsSoundSetChannelFrequency(ZsInstance* bank, int channel, int hz);
int ZsSoundGetChannelFrequency(ZsInstance* bank, int channel);
int ZsSoundGetChannelDuration(ZsInstance* bank, int channel);

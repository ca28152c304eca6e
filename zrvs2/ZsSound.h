#pragma once
// The sound bank of the instance: samples and musics counted by references (zrvs2/ZsBank.h),
// and the play state of its 32 sample channels and its music.
//
// A sample is held in memory (kind kZsSoundInMemory: its stored bytes), or streamed from a file
// it names by a ZsSoundReference (a kind word with kZsSoundStreamed or kZsSoundExternal); a music
// is a file on disk (kind kZsSoundMusicFile: its path). The stored form of sound and music items
// is in zrvs2/ZsFormats.h.
//
// Playing here keeps the state the banks and the player read (what plays, on which channel);
// the mixing of the samples into the audio device is done by the sound player.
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
// for no such sound.
int ZsSoundPlay(ZsInstance* bank, int sound, int channel);
int ZsSoundIsPlaying(ZsInstance* bank, int sound);
// Stops a sound of the type (0: every sound of that type).
void ZsSoundStop(ZsInstance* bank, int type, int sound);
// The channel a sample plays on (1 to 32), 0 when it does not play.
int ZsSoundGetChannel(ZsInstance* bank, int sound);
void ZsSoundStopChannel(ZsInstance* bank, int channel);

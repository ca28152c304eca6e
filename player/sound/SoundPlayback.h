#pragma once
// The player's sound playback over the services library: the sound-filter manager and the
// sample player it owns, every request gated by the player's sound switches (SoundFlags in
// PlayerGlobals), samples on 32 channels and the music, by bank number or by file name, with
// the file names last played by name kept in the application's record (ResourceBanks), where the
// stop of its sounds finds them.
//
// Units are the library's (zrvs2/ZsSound.h): volume 0..100, pan -100..100, position and
// duration in ms, frequency in Hz; values pass through unchanged.
#include <cstdint>
#include <string>

struct ZsSoundPlayer;

inline constexpr uint16_t kSoundFlagSamples = 0x8000;
inline constexpr uint16_t kSoundFlagMusic = 0x4000;

// Play flags the player adds or passes (see zrvs2/ZsSound.h for those the library reads).
inline constexpr uint32_t kPlayOption = 0x02;
inline constexpr uint32_t kPlayLoops = 0x10;
inline constexpr uint32_t kPlayHeaderOption = 0x20;  // header flag word B has 0x0008
inline constexpr uint32_t kPlayDeviceOption = 0x100; // unless /NODS
inline constexpr uint32_t kPlaySampleFile = 0x10000;
inline constexpr uint32_t kPlayMusicFile = 0x20000;

// A sound named either by its bank number or by a file name; never an integer that may be a
// pointer.
struct SoundRef {
    uint16_t number = 0;
    const char* file = nullptr;
    static SoundRef Bank(uint16_t number) { return {number, nullptr}; }
    static SoundRef File(const char* name) { return {0, name}; }
    bool IsNull() const { return file ? false : number == 0; }
};

// Start-up and shut-down.
void InitSoundFilterManager(const std::string& folder);
ZsSoundPlayer* GetSoundPlayer();
void ReleaseSoundPlayer();
void FreeSoundFilterManager();
// /NODS takes the device option (0x100) off every sample played.
void SetSampleDeviceOption(bool on);

void PlaySample(SoundRef sound, uint32_t flags, uint32_t loops, int channel);
void PlayMusic(SoundRef sound, uint32_t flags, uint32_t loops);

// Tells the main window of each music that ran to its end (the music notification, success),
// on the user-interface thread; the audio thread only counted the endings.
void PostMusicEnds();
inline constexpr uintptr_t kMusicNotifySuccessful = 1;

void StopSample(int sound);
// Every sample and the music, whatever the switches (a frame rebuilt in place starts silent).
void StopAllSamples();
void StopAllMusic();
void StopChannel(int channel);
void PauseSample(int sound);
void PauseChannel(int channel);
void ResumeSample(int sound);
void ResumeChannel(int channel);
void StopMusic(int sound);
void PauseMusic(int sound);
void ResumeMusic(int sound);

int IsSamplePlaying(int sound); // -1 with samples off
int IsChannelPlaying(int channel);
int IsSamplePaused(int sound);
int IsChannelPaused(int channel);
int IsMusicPlaying(int sound); // -1 with music off
int IsMusicPaused(int sound);
int GetSoundPlayState();
int FindSampleByName(const char* name);

void SetMainVolume(int v);
int GetMainVolume();
void SetMainPan(int v);
int GetMainPan();
void SetSampleVolume(int sound, int v);
int GetSampleVolume(int sound);
void SetSamplePan(int sound, int v);
int GetSamplePan(int sound);
void SetSamplePosition(int sound, int v);
int GetSamplePosition(int sound);
void SetSampleFrequency(int sound, int v);
int GetSampleFrequency(int sound);
int GetSampleDuration(int sound);
void SetChannelVolume(int channel, int v);
int GetChannelVolume(int channel);
void SetChannelPan(int channel, int v);
int GetChannelPan(int channel);
void SetChannelPosition(int channel, int v);
int GetChannelPosition(int channel);
void SetChannelFrequency(int channel, int v);
int GetChannelFrequency(int channel);
int GetChannelDuration(int channel);
void SetChannelLock(int channel, int lock);

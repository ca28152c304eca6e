/*
 * Passes the player's sound requests on to the Zs sound library, choosing for each the bank
 * instance of the current application. Two file-level pointers hold the manager and the sample
 * player built from it; the player is made on demand and must go before its manager. Play, pause
 * and resume do nothing while their kind of sound is switched off, whereas a stop of everything
 * (0) always goes through. A play by file name also leaves that name in the application's
 * ResourceBanks record.
 */
#include "player/sound/SoundPlayback.h"

#include "platform/Messages.h"
#include "platform/Window.h"

#include "player/display/ResourceBanks.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "zrvs2/ZsSound.h"

#include <cstring>
#include <string>

namespace {

constexpr int kChannels = 32;
constexpr size_t kMaxNameLength = 4096;

// Both pointers are owned here and null while nothing exists, which makes the release functions
// harmless to repeat.
ZsSoundFilterSet* g_manager = nullptr;
ZsSoundPlayer* g_soundPlayer = nullptr;
bool g_deviceOption = true;

// Reads the flag word afresh at each call, so a switch takes effect at the next request. With
// soundFlags at 0x4000, samples are off and music is on.
bool SamplesOn() {
    return g_player.soundFlags & kSoundFlagSamples;
}
bool MusicOn() {
    return g_player.soundFlags & kSoundFlagMusic;
}

// The library instance that holds the current application's banks.
ZsInstance* Bank() {
    // Looked up at each call: the same sound number can mean another sound once the current
    // application changes. Without an application, or with one that has no bank, the player's own
    // instance serves.
    AppRecord* app = GetCurrentApp();
    return app && app->bank ? app->bank : g_player.instance;
}

// A file name wins over a number; the library then receives number 0.
ZsSoundRef RefOf(SoundRef sound) {
    return sound.file ? ZsSoundRef{0, sound.file} : ZsSoundRef{sound.number, nullptr};
}

// Into the application's record of what was played by name (its banks'), which the stop of the
// application's sounds reads. The caller's text is temporary: a copy is kept, and without room
// for it the name is forgotten.
void Remember(std::string& slot, const char* file) {
    // A null or empty name leaves the slot as it was, still holding the earlier name.
    if (!file || !*file) return;
    // strnlen bounds the read, so a longer name is cut to its first 4096 characters.
    if (!TryWithRetry([&] { slot.assign(file, strnlen(file, kMaxNameLength)); })) slot.clear();
}
ResourceBanks* RecordOfCurrentApp() {
    return ResourceBanksOf(GetCurrentApp());
}

} // namespace

// A second call keeps the existing manager but initialises its filters again with the given
// folder.
void InitSoundFilterManager(const std::string& folder) {
    if (!g_manager) g_manager = ZsSoundFilterManager();
    if (!g_manager) return;
    ZsSoundFiltersInit(g_manager, folder.c_str(), 3);
    GetSoundPlayer();
}

// Returns null until InitSoundFilterManager has made a manager. The main window is read only at
// creation, so a later change of window reaches the library's player only after ReleaseSoundPlayer
// and a new call here.
ZsSoundPlayer* GetSoundPlayer() {
    if (g_soundPlayer) return g_soundPlayer;
    if (!g_manager) return nullptr;
    g_soundPlayer = ZsSoundPlayerCreate(g_manager, static_cast<PlWindow*>(g_player.mainWindow));
    if (g_soundPlayer) ZsSoundPlayerInit(g_soundPlayer, 0);
    return g_soundPlayer;
}

void ReleaseSoundPlayer() {
    if (!g_soundPlayer) return;
    // Calls the library directly with 0, past the switches, so that samples are stopped before
    // their player is closed and destroyed.
    ZsSoundStop(Bank(), kZsSoundTypeSample, 0);
    ZsSoundPlayerClose(g_soundPlayer, 1);
    ZsSoundPlayerDestroy(g_soundPlayer);
    g_soundPlayer = nullptr;
}

// The player was created from the manager, so it is released first.
void FreeSoundFilterManager() {
    ReleaseSoundPlayer();
    if (!g_manager) return;
    ZsSoundFilterManagerRelease(g_manager);
    ZsSoundFilterManagerDestroy(g_manager);
    g_manager = nullptr;
}

// Read at each PlaySample, so a change touches only samples started later.
void SetSampleDeviceOption(bool on) {
    g_deviceOption = on;
}

void PlaySample(SoundRef sound, uint32_t flags, uint32_t loops, int channel) {
    if (!SamplesOn() || sound.IsNull()) return;
    if (g_deviceOption) flags |= kPlayDeviceOption;
    const AppRecord* app = GetCurrentApp();
    if (app && (app->header.flagsB & kAppFlagBWindowOptionA)) flags |= kPlayHeaderOption;
    if (ZsSoundPlayer* player = GetSoundPlayer())
        ZsSoundPlay(player, Bank(), RefOf(sound), static_cast<PlWindow*>(g_player.mainWindow), flags, loops, channel);
    // The channel is itself the index: channel 32 uses slot 32, so the array needs at least 33
    // entries. A play on channel 0 leaves no name.
    if (ResourceBanks* banks = RecordOfCurrentApp();
        banks && sound.file && channel >= 1 && channel <= kChannels)
        Remember(banks->lastSample[size_t(channel)], sound.file);
}

void PlayMusic(SoundRef sound, uint32_t flags, uint32_t loops) {
    if (!MusicOn() || sound.IsNull()) return;
    // Music needs no sample player: null is passed and GetSoundPlayer is not called.
    ZsSoundPlay(nullptr, Bank(), RefOf(sound), static_cast<PlWindow*>(g_player.mainWindow), flags, loops, 0);
    if (ResourceBanks* banks = RecordOfCurrentApp(); banks && sound.file)
        Remember(banks->lastMusic, sound.file);
}

void PostMusicEnds() {
    // Taken even without a window, so that an ending is never told late to the next one.
    const int ends = ZsSoundTakeMusicEnds();
    auto* window = static_cast<PlWindow*>(g_player.mainWindow);
    // One message per ending, so two endings since the last call post two. Without a window the
    // loop does not run and the count taken is dropped.
    for (int i = 0; i < ends && window; ++i)
        PlPostMessage(window, kPlMsgMciNotify, kMusicNotifySuccessful, 0);
}

void StopSample(int sound) {
    // Zero stands for all samples and passes even with samples off; a single number is then
    // ignored.
    if (sound == 0 || SamplesOn()) ZsSoundStop(Bank(), kZsSoundTypeSample, sound);
}
void StopAllSamples() {
    StopSample(0);
}
void StopAllMusic() {
    StopMusic(0);
}
void StopChannel(int channel) {
    if (channel == 0 || SamplesOn()) ZsSoundStopChannel(Bank(), channel);
}
void PauseSample(int sound) {
    if (SamplesOn()) ZsSoundPause(Bank(), kZsSoundTypeSample, sound);
}
void PauseChannel(int channel) {
    if (SamplesOn()) ZsSoundPauseChannel(Bank(), channel);
}
void ResumeSample(int sound) {
    if (SamplesOn()) ZsSoundResume(Bank(), kZsSoundTypeSample, sound);
}
void ResumeChannel(int channel) {
    if (SamplesOn()) ZsSoundResumeChannel(Bank(), channel);
}
void StopMusic(int sound) {
    if (sound == 0 || MusicOn()) ZsSoundStop(Bank(), kZsSoundTypeMusic, sound);
}
void PauseMusic(int sound) {
    if (MusicOn()) ZsSoundPause(Bank(), kZsSoundTypeMusic, sound);
}
void ResumeMusic(int sound) {
    if (MusicOn()) ZsSoundResume(Bank(), kZsSoundTypeMusic, sound);
}

// Each query asks for its own type: a sample number and a music number may be equal.
int IsSamplePlaying(int sound) {
    // Off is told apart from not playing: -1 against 0. Sound 0 gives 0 without asking the
    // library.
    if (!SamplesOn()) return -1;
    return sound == 0 ? 0 : ZsSoundIsPlaying(Bank(), kZsSoundTypeSample, sound);
}
int IsChannelPlaying(int channel) {
    return SamplesOn() ? ZsSoundChannelPlaying(Bank(), channel) : -1;
}
int IsSamplePaused(int sound) {
    return ZsSoundPausedState(Bank(), sound) & 1;
}
int IsChannelPaused(int channel) {
    return ZsSoundChannelState(Bank(), channel) & 1;
}
int IsMusicPlaying(int sound) {
    if (!MusicOn()) return -1;
    return sound == 0 ? 0 : ZsSoundIsPlaying(Bank(), kZsSoundTypeMusic, sound);
}
int IsMusicPaused(int sound) {
    // One library value carries both states, samples in bit 0 and music in bit 1: a value of 2
    // gives 1 here and 0 from IsSamplePaused.
    return MusicOn() ? (ZsSoundPausedState(Bank(), sound) >> 1) & 1 : 0;
}
int GetSoundPlayState() {
    // The switches are added above the low 16 bits: a library answer of 1 with both off gives
    // 0x30001.
    int state = ZsSoundIsPlaying(Bank(), kZsSoundTypeSample, 0);
    if (!SamplesOn()) state += 0x10000;
    if (!MusicOn()) state += 0x20000;
    return state;
}
int FindSampleByName(const char* name) {
    return ZsSoundFind(Bank(), kZsSoundTypeSample, name);
}

// Not gated by the switch, so a volume set while samples are off still reaches the library.
void SetMainVolume(int v) {
    ZsSoundSetMainVolume(Bank(), kZsSoundTypeSample, v);
}
int GetMainVolume() {
    return ZsSoundGetMainVolume(Bank(), kZsSoundTypeSample);
}
void SetMainPan(int v) {
    ZsSoundSetMainPan(Bank(), kZsSoundTypeSample, v);
}
int GetMainPan() {
    return ZsSoundGetMainPan(Bank(), kZsSoundTypeSample);
}
void SetSampleVolume(int sound, int v) {
    ZsSoundSetSampleVolume(Bank(), kZsSoundTypeSample, sound, v);
}
int GetSampleVolume(int sound) {
    return ZsSoundGetSampleVolume(Bank(), kZsSoundTypeSample, sound);
}
void SetSamplePan(int sound, int v) {
    // Pan is gated, unlike volume, position and frequency: with samples off the new value is
    // dropped.
    if (SamplesOn()) ZsSoundSetSamplePan(Bank(), kZsSoundTypeSample, sound, v);
}
int GetSamplePan(int sound) {
    return ZsSoundGetSamplePan(Bank(), kZsSoundTypeSample, sound);
}
void SetSamplePosition(int sound, int v) {
    ZsSoundSetSamplePosition(Bank(), kZsSoundTypeSample, sound, v);
}
int GetSamplePosition(int sound) {
    return ZsSoundGetSamplePosition(Bank(), kZsSoundTypeSample, sound);
}
void SetSampleFrequency(int sound, int v) {
    ZsSoundSetSampleFrequency(Bank(), kZsSoundTypeSample, sound, v);
}
int GetSampleFrequency(int sound) {
    return ZsSoundGetSampleFrequency(Bank(), kZsSoundTypeSample, sound);
}
int GetSampleDuration(int sound) {
    return ZsSoundGetSampleDuration(Bank(), kZsSoundTypeSample, sound);
}
void SetChannelVolume(int channel, int v) {
    ZsSoundSetChannelVolume(Bank(), channel, v);
}
int GetChannelVolume(int channel) {
    return ZsSoundGetChannelVolume(Bank(), channel);
}
void SetChannelPan(int channel, int v) {
    // Gated in the same way as SetSamplePan.
    if (SamplesOn()) ZsSoundSetChannelPan(Bank(), channel, v);
}
int GetChannelPan(int channel) {
    return ZsSoundGetChannelPan(Bank(), channel);
}
void SetChannelPosition(int channel, int v) {
    ZsSoundSetChannelPosition(Bank(), channel, v);
}
int GetChannelPosition(int channel) {
    return ZsSoundGetChannelPosition(Bank(), channel);
}
void SetChannelFrequency(int channel, int v) {
    ZsSoundSetChannelFrequency(Bank(), channel, v);
}
int GetChannelFrequency(int channel) {
    return ZsSoundGetChannelFrequency(Bank(), channel);
}
int GetChannelDuration(int channel) {
    return ZsSoundGetChannelDuration(Bank(), channel);
}
void SetChannelLock(int channel, int lock) {
    ZsSoundLockChannel(Bank(), channel, lock);
}

/*
 * Stores the sounds of a bank and plays them, with music, through one shared mixer. Adding a sound
 * keeps either its bytes or a reference to where they lie; the first use decodes a sample and
 * caches the result in its item. A play does its reading, decoding and copying first and takes
 * MixerLock only to hand the result to the mixer. Later calls find what plays by bank and number,
 * by file name, or by channel counted from 1. A single global player opens and closes the audio
 * device: create it, init it, then close or destroy it.
 */
#include "zrvs2/ZsSound.h"

#include "base/ByteStream.h"
#include "base/Shortage.h"
#include "platform/AudioDevice.h"
#include "platform/Text.h"
#include "zrvs2/ZsBankStore.h"
#include "zrvs2/ZsDecompress.h"
#include "zrvs2/ZsMixer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

namespace {

// Largest sample kept in memory: far beyond any stored sound, far below what would exhaust memory.
constexpr size_t kMaxSampleSize = size_t(1) << 30;
constexpr size_t kMaxPathSize = 4096;

// Null both when the bank has no store and when the store has no such sound, so callers need one
// test.
ZsSoundItem* FindSound(ZsInstance* bank, int sound) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    return store ? store->sounds.Find(sound) : nullptr;
}

bool IsMusic(const ZsSoundItem& item) {
    return item.kind == kZsSoundMusicFile;
}

// Largest sample or music file read by name.
constexpr int64_t kMaxSoundFileSize = int64_t(64) << 20;

// Declared ahead because ZsSoundRelease needs it before the mixer helpers are defined.
void StopSound(ZsInstance* bank, int sound);

// A text of at most limit bytes ending at its zero byte; false when it has none within the limit.
bool BoundedText(const void* data, size_t size, size_t limit, std::string* out) {
    const char* text = static_cast<const char*>(data);
    // The search never goes past size, so a text without its zero byte is refused instead of being
    // read beyond its end.
    const size_t n = size < limit ? size : limit;
    const void* end = std::memchr(text, 0, n);
    if (!end) return false;
    out->assign(text, static_cast<const char*>(end));
    return true;
}

} // namespace

namespace {

// The item's name and what the kind says of its data; false for data the kind does not take.
// Its texts and bytes grow as standard containers do: called inside TryGrowing.
bool FillSoundItem(ZsSoundItem* item, uint32_t kind, const char* name, const void* data, size_t size) {
    // A longer name is cut at the limit, whereas a path without an end within the limit is refused
    // further down.
    if (name) item->name.assign(name, strnlen(name, kMaxPathSize));
    if (kind == kZsSoundInMemory) {
        if (size > kMaxSampleSize) return false;
        item->data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        item->size = uint32_t(size);
    } else if (kind == kZsSoundMusicFile) {
        // For music the data is the path itself, and size has to include its zero byte. An empty
        // path is refused.
        if (!data || !BoundedText(data, size, kMaxPathSize, &item->path) || item->path.empty()) return false;
    } else if (kind & (kZsSoundStreamed | kZsSoundExternal)) {
        if (!data || size < sizeof(ZsSoundReference)) return false;
        // Copied out because the caller's bytes need not be aligned for the structure.
        ZsSoundReference reference;
        std::memcpy(&reference, data, sizeof reference);
        item->file = reference.file;
        item->position = reference.position;
        item->size = reference.size;
        item->nameLength = reference.nameLength;
        item->compressed = reference.compressed;
        // The length of this path is not given, so the limit serves as its size as well.
        if (reference.path && !BoundedText(reference.path, kMaxPathSize, kMaxPathSize, &item->path))
            return false;
        // Without an open file or a path there would be nowhere to read the sample from.
        if (item->file == kZsNoFile && item->path.empty()) return false;
    } else {
        return false;
    }
    return true;
}

} // namespace

// Builds the item completely before the bank sees it, so a failure leaves the bank as it was.
// Answers the new sound's number, or 0 on failure. Null data is accepted only with size 0.
int ZsSoundAdd(ZsInstance* bank, uint32_t kind, const char* name, const void* data, size_t size) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (!store || (!data && size > 0)) return 0;
    std::unique_ptr<ZsSoundItem> item(new (std::nothrow) ZsSoundItem);
    if (!item) return 0;
    item->kind = kind;
    bool filled = false;
    // Two failures meet here: TryGrowing answers false when memory runs out, and filled stays
    // false when the data does not suit the kind.
    if (!TryGrowing([&] { filled = FillSoundItem(item.get(), kind, name, data, size); }) || !filled) return 0;
    return store->sounds.Add(std::move(item));
}

int ZsSoundAddRef(ZsInstance* bank, int sound) {
    return AddItemReference(FindSound(bank, sound));
}

// Channels and music using the sound are stopped while its number still names this item; only then
// is the item removed.
int ZsSoundRelease(ZsInstance* bank, int sound) {
    return ReleaseItemReference(FindSound(bank, sound), [&](ZsSoundItem&) {
        StopSound(bank, sound);
        ZsBankStoreOf(bank)->sounds.Remove(sound);
    });
}

int ZsSoundGetInfo(ZsInstance* bank, int sound, ZsSoundInfo* info) {
    ZsSoundItem* item = FindSound(bank, sound);
    if (!item || !info) return 0;
    *info = {sound, item->references, item->kind, item->size};
    return 1;
}

int ZsSoundGetFileName(ZsInstance* bank, int sound, char* buffer, size_t size) {
    ZsSoundItem* item = FindSound(bank, sound);
    if (!buffer || size == 0) return 0;
    // Emptied before the item is checked, so a failed call still leaves a valid empty text in the
    // buffer.
    buffer[0] = 0;
    if (!item || !IsMusic(*item)) return 0;
    // One byte is kept for the zero: a path of 10 bytes in a buffer of 8 is cut to 7, and 7 is the
    // answer.
    const size_t n = item->path.size() < size ? item->path.size() : size - 1;
    std::memcpy(buffer, item->path.data(), n);
    buffer[n] = 0;
    return int(n);
}

int ZsSoundCount(ZsInstance* bank) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    return store ? store->sounds.Count() : 0;
}


// ---- Playing

namespace {

// Held while a function reads or changes the mixer. The mutex is not recursive, so code running
// under one MixerLock must not create another, directly or through a helper such as StopSound.
struct MixerLock {
    // The virtual device renders what is due before any change, so that a change lands at its
    // moment of the clock; it takes the mixer's lock itself, so this comes first.
    MixerLock() : lock((PlAudioCatchUp(), ZsMixer::Get().Mutex())) {}
    ZsMixer& mixer = ZsMixer::Get();
    std::lock_guard<std::mutex> lock;
};

// Channels count from 1 for callers, while the mixer's array starts at 0; hence the channel - 1
// after this check.
bool ValidChannel(int channel) {
    return channel >= 1 && channel <= kZsMixChannels;
}

// Channels that play the sample of this bank (all samples for sound 0).
template <class F> void ForChannelsOf(ZsMixer& mixer, const ZsInstance* bank, int sound, F f) {
    // A channel is in use exactly while it holds a sample. Sound 0 takes in the channels of all
    // banks, including those playing a file by name.
    for (ZsMixChannel& c : mixer.channels)
        if (c.pcm && (sound == 0 || (c.bank == bank && c.sound == sound))) f(c);
}

// Samples played by file name carry sound number 0, so the test for a non-zero sound stops them
// from being found by number.
ZsMixChannel* FirstChannelOf(ZsMixer& mixer, const ZsInstance* bank, int sound) {
    for (ZsMixChannel& c : mixer.channels)
        if (c.pcm && c.bank == bank && c.sound == sound && sound != 0) return &c;
    return nullptr;
}

// With sound 0, any playing music matches, whatever its bank.
bool MusicIs(const ZsMixer& mixer, const ZsInstance* bank, int sound) {
    return mixer.music.playing && (sound == 0 || (mixer.music.bank == bank && mixer.music.sound == sound));
}

// A name given as a sound: the file it was played from (cut as a play cuts it).
std::string_view FileOf(ZsSoundRef sound) {
    // A view into the caller's text, not a copy; what outlives the call has to be copied from it.
    return std::string_view(sound.file, strnlen(sound.file, kMaxPathSize));
}
// The sound number 0 tells a sample played by name from a bank item.
bool PlaysFile(const ZsMixChannel& c, const ZsInstance* bank, std::string_view file) {
    return c.pcm && c.bank == bank && c.sound == 0 && c.file == file;
}

using enum ZsSoundOutcome;

// A whole file, at most kMaxSoundFileSize bytes.
ZsSoundOutcome ReadWholeFile(std::string_view path, std::vector<uint8_t>* out) {
    bool shortOfMemory = false;
    const ZsInputFile file = ZsFileOpen(path, 0, &shortOfMemory);
    if (file == kZsNoFile) return shortOfMemory ? kShort : kRefused;
    const int64_t size = ZsFileSize(file);
    // Empty files and files above the limit are refused before memory is set aside. The outcome is
    // carried along instead of returned at once, so that the one close below serves every case.
    ZsSoundOutcome read = size > 0 && size <= kMaxSoundFileSize ? kDone : kRefused;
    if (read == kDone && !TryGrowing([&] { out->assign(size_t(size), 0); })) read = kShort;
    if (read == kDone && ZsFileRead(file, out->data(), out->size()) != 0) read = kRefused;
    ZsFileClose(file);
    return read;
}

// The item's bytes where they lie in an open file: size bytes at the position, or one
// compressed block there.
ZsSoundOutcome ReadStreamedFrom(ZsInputFile file, const ZsSoundItem& item, std::vector<uint8_t>* out) {
    // The item's size is that of the unpacked data, so the buffer can be made before reading. A
    // compressed block starts with four bytes giving its packed size, which the decompressor needs
    // to know how much to read.
    if (ZsFileSeek(file, item.position) != 0) return kRefused;
    if (!TryGrowing([&] { out->assign(item.size, 0); })) return kShort;
    if (item.compressed) {
        uint8_t packed[4];
        if (ZsFileRead(file, packed, 4) != 0) return kRefused;
        const uint32_t packedSize = byte_order::LoadU32(packed);
        if (int rc = ZsDecompress(out->data(), out->size(), file, packedSize))
            return rc == kZsFileErrorMemory ? kShort : kRefused;
    } else if (ZsFileRead(file, out->data(), out->size()) != 0) {
        return kRefused;
    }
    return kDone;
}

// The bytes of a streamed sample: in an open file, or in a file named by its path (the
// application's own file or a bank file), which is opened for the read.
ZsSoundOutcome ReadStreamed(const ZsSoundItem& item, std::vector<uint8_t>* out) {
    // The size comes from the stored reference, so it is checked before a buffer of that size is
    // made.
    if (item.size == 0 || item.size > kMaxSampleSize) return kRefused;
    ZsSoundOutcome read;
    // A path takes precedence over the item's open file. The file opened here is closed again,
    // while the item's own handle stays open for the next read.
    if (!item.path.empty()) {
        bool shortOfMemory = false;
        const ZsInputFile file = ZsFileOpen(item.path, 0, &shortOfMemory);
        if (file == kZsNoFile) return shortOfMemory ? kShort : kRefused;
        read = ReadStreamedFrom(file, item, out);
        ZsFileClose(file);
    } else {
        read = ReadStreamedFrom(item.file, item, out);
    }
    if (read != kDone) return read;
    // The item's name leads its data.
    if (item.nameLength > out->size()) return kRefused;
    // A block of 1000 bytes with a name length of 12 leaves 988 bytes for the decoder.
    out->erase(out->begin(), out->begin() + item.nameLength);
    return kDone;
}

// The sample the bytes hold, into *out.
ZsSoundOutcome Decode(const std::vector<uint8_t>& bytes, std::shared_ptr<const ZsPcm>* out) {
    // Decodes into a local sample and passes it on only when it is complete and has frames, so the
    // caller's pointer never holds a half-made one.
    std::shared_ptr<ZsPcm> pcm;
    if (!TryGrowing([&] { pcm = std::make_shared<ZsPcm>(); })) return kShort;
    const ZsSoundOutcome decoded = ZsDecodeSample(bytes.data(), bytes.size(), pcm.get());
    if (decoded != kDone) return decoded;
    if (pcm->frames == 0) return kRefused;
    *out = std::move(pcm);
    return kDone;
}

// The decoded sample of a bank item, into *pcm; decoded on first use. A sample refused once is
// never tried again; a shortage is not kept, so that a later play tries again.
ZsSoundOutcome SampleOf(ZsSoundItem& item, std::shared_ptr<const ZsPcm>* pcm) {
    // Both fields are left unset after a shortage, and that is what lets the next call come in
    // here again.
    if (!item.pcm && !item.undecodable) {
        ZsSoundOutcome outcome = kRefused;
        if (item.kind == kZsSoundInMemory) {
            outcome = Decode(item.data, &item.pcm);
        } else if (item.kind & (kZsSoundStreamed | kZsSoundExternal)) {
            std::vector<uint8_t> bytes;
            outcome = ReadStreamed(item, &bytes);
            if (outcome == kDone) outcome = Decode(bytes, &item.pcm);
        }
        // Only a refusal is remembered. Other kinds, music among them, keep the starting outcome
        // and are marked as refused too.
        item.undecodable = outcome == kRefused;
    }
    *pcm = item.pcm;
    // Neither a sample nor the mark means that memory ran out.
    return item.pcm ? kDone : item.undecodable ? kRefused : kShort;
}

// The music in the file; a music played by name keeps the name, by which it is found.
bool StartMusic(std::string_view path, ZsInstance* bank, int sound, uint32_t flags, uint32_t loops) {
    // Reads, checks and copies before the lock is taken, so music that cannot start leaves the
    // current one playing as far as these steps go.
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, &bytes) != kDone || !ZsCheckMidi(bytes.data(), bytes.size())) return false;
    std::string file;
    if (sound == 0 && !TryGrowing([&] { file.assign(path); })) return false;
    MixerLock m;
    if (!m.mixer.PlayMusic(std::move(bytes), flags, loops)) return false;
    // The owner is written after PlayMusic but under the same lock, so no other call can see the
    // new music with the old bank, number or name.
    m.mixer.music.bank = bank;
    m.mixer.music.sound = sound;
    m.mixer.music.file = std::move(file);
    return true;
}

// The one player that may exist; ZsSoundPlayerCreate sets it and ZsSoundPlayerDestroy clears it.
ZsSoundPlayer* g_player = nullptr;

// The routine given to PlAudioOpen; it fills the output from the shared mixer and needs no
// context.
void Render(void*, float* out, int frames) {
    ZsMixer::Get().Render(out, frames);
}

void StopSound(ZsInstance* bank, int sound) {
    MixerLock m;
    ForChannelsOf(m.mixer, bank, sound, [](ZsMixChannel& c) { ZsMixer::Stop(c); });
    // Sound 0 stops samples on all channels but leaves the music alone.
    if (sound != 0 && MusicIs(m.mixer, bank, sound)) m.mixer.StopMusic();
}

} // namespace

// The count starts at 1 for the creator. Releasing only lowers it; the memory goes when
// ZsSoundFilterManagerDestroy is called.
struct ZsSoundFilterSet {
    int references = 1;
    std::string folder;
};
struct ZsSoundPlayer {
    ZsSoundFilterSet* manager = nullptr;
    bool open = false;
};

ZsSoundFilterSet* ZsSoundFilterManager() {
    return new (std::nothrow) ZsSoundFilterSet;
}
int ZsSoundFiltersInit(ZsSoundFilterSet* manager, const char* folder, int) {
    // Only a shortage of memory answers -1; a null manager or folder is passed over and answers 0.
    if (manager && folder && !TryGrowing([&] { manager->folder = folder; })) return -1;
    return 0;
}
void ZsSoundFilterManagerRelease(ZsSoundFilterSet* manager) {
    if (manager) --manager->references;
}
void ZsSoundFilterManagerDestroy(ZsSoundFilterSet* manager) {
    delete manager;
}

// Answers null for a null manager, on a shortage, or while another player exists. The manager is
// only referred to, not owned.
ZsSoundPlayer* ZsSoundPlayerCreate(ZsSoundFilterSet* manager, PlWindow*) {
    if (!manager || g_player) return nullptr;
    g_player = new (std::nothrow) ZsSoundPlayer;
    if (g_player) g_player->manager = manager;
    return g_player;
}

// Opens the audio device and tells the mixer its rate. The rate is known only after PlAudioOpen
// has filled in the format. A second call on an open player answers 0 without opening the device
// again.
int ZsSoundPlayerInit(ZsSoundPlayer* player, int) {
    if (!player) return -1;
    if (player->open) return 0;
    PlAudioFormat format;
    if (!PlAudioOpen(Render, nullptr, &format)) return -1;
    {
        std::lock_guard lock(ZsMixer::Get().Mutex());
        ZsMixer::Get().SetOutputRate(format.rate);
    }
    player->open = true;
    return 0;
}

void ZsSoundPlayerClose(ZsSoundPlayer* player, int) {
    if (!player) return;
    if (player->open) PlAudioClose();
    player->open = false;
    std::lock_guard lock(ZsMixer::Get().Mutex());
    ZsMixer& mixer = ZsMixer::Get();
    // Putting a fresh channel in place drops not only the sample but also the volume, pan and lock
    // set on it. This happens even if the device was never opened.
    for (ZsMixChannel& c : mixer.channels) c = ZsMixChannel{};
    mixer.StopMusic();
}

void ZsSoundPlayerDestroy(ZsSoundPlayer* player) {
    if (!player) return;
    ZsSoundPlayerClose(player, 1);
    // Clearing the global lets a new player be created. The filter manager is left to its owner.
    if (player == g_player) g_player = nullptr;
    delete player;
}

ZsSoundPlayer* ZsSoundCurrentPlayer() {
    return g_player;
}

// Plays by file name when one is given, otherwise by number. A sample answers its channel, counted
// from 1; a music answers 0; failure is -1.
int ZsSoundPlay(ZsSoundPlayer* player, ZsInstance* bank, ZsSoundRef sound, PlWindow*, uint32_t flags,
                uint32_t loops, int channel) {
    ZsSoundItem* item = sound.file ? nullptr : FindSound(bank, sound.number);
    if (!sound.file && !item) return -1;
    // A sample is asked for with the sample player, a music without: a number of the other
    // type plays nothing.
    const bool music = !player;
    // A sound given by name has no item to check, so for a file the player argument alone decides
    // between sample and music.
    if (item && IsMusic(*item) != music) return -1;
    if (music)
        return StartMusic(sound.file ? FileOf(sound) : std::string_view(item->path), bank,
                          sound.file ? 0 : sound.number, flags, loops)
                   ? 0
                   : -1;
    // Everything the play keeps is made before the mixer is locked; a shortage plays nothing.
    std::shared_ptr<const ZsPcm> pcm;
    std::string file;
    // A file played by name is read and decoded anew each time, while a bank item reuses its
    // cached sample.
    if (sound.file) {
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(FileOf(sound), &bytes) != kDone || Decode(bytes, &pcm) != kDone ||
            !TryGrowing([&] { file.assign(FileOf(sound)); }))
            return -1;
    } else if (SampleOf(*item, &pcm) != kDone) {
        return -1;
    }
    MixerLock m;
    // Sound 0 together with the name marks the channel as playing a file, which is how PlaysFile
    // finds it later.
    const int played = m.mixer.Play(std::move(pcm), bank, sound.file ? 0 : sound.number, std::move(file),
                                    flags, loops, channel);
    return played > 0 ? played : -1;
}

// The simple form: a sample on a channel with no flags, or a music.
int ZsSoundPlay(ZsInstance* bank, int sound, int channel) {
    ZsSoundItem* item = FindSound(bank, sound);
    if (!item) return -1;
    // Passing no player is what selects music in the full form.
    if (IsMusic(*item)) return ZsSoundPlay(nullptr, bank, {sound, nullptr}, nullptr, 0, 0, 0);
    // Without a decodable sample the channel is still taken (the banks' tests keep items alive
    // by it): a silent frame stands for the sound. Short of memory, nothing plays.
    std::shared_ptr<const ZsPcm> pcm;
    const ZsSoundOutcome outcome = SampleOf(*item, &pcm);
    if (outcome == kShort) return -1;
    // The substitute sample is built locally and not stored in the item, so the item stays marked
    // as undecodable.
    if (outcome == kRefused && !TryGrowing([&] {
            auto silent = std::make_shared<ZsPcm>();
            silent->rate = 44100;
            silent->channels = 1;
            silent->frames = 1;
            silent->samples.assign(2, 0.0f);
            pcm = std::move(silent);
        }))
        return -1;
    MixerLock m;
    const int played = m.mixer.Play(std::move(pcm), bank, sound, {}, 0, 0, channel);
    return played > 0 ? played : -1;
}

// A sound number answers 0 or 1, but sound 0 answers a combined state of samples and music. No
// lock is taken here, because the calls below take their own.
int ZsSoundIsPlaying(ZsInstance* bank, int sound) {
    if (sound == 0) return ZsSoundIsPlaying(bank, kZsSoundTypeSample, 0);
    if (!FindSound(bank, sound)) return 0;
    return ZsSoundIsPlaying(bank, kZsSoundTypeSample, sound) || ZsSoundIsPlaying(bank, kZsSoundTypeMusic, sound);
}

int ZsSoundIsPlaying(ZsInstance* bank, int type, int sound) {
    MixerLock m;
    // Sound 0 ignores both type and bank: bit 1 stands for samples and bit 2 for music, so a music
    // with two samples playing answers 3.
    if (sound == 0) {
        int state = MusicIs(m.mixer, bank, 0) ? 2 : 0;
        for (const ZsMixChannel& c : m.mixer.channels) state |= c.pcm ? 1 : 0;
        return state;
    }
    if (type == kZsSoundTypeMusic) return MusicIs(m.mixer, bank, sound) ? 1 : 0;
    if (type == kZsSoundTypeSample) return FirstChannelOf(m.mixer, bank, sound) ? 1 : 0;
    return 0;
}

// A file matches only in the bank it was played with, and only by its exact name, case included.
int ZsSoundIsPlaying(ZsInstance* bank, int type, ZsSoundRef sound) {
    if (!sound.file) return ZsSoundIsPlaying(bank, type, sound.number);
    const std::string_view file = FileOf(sound);
    MixerLock m;
    if (type == kZsSoundTypeMusic)
        return m.mixer.music.playing && m.mixer.music.bank == bank && m.mixer.music.sound == 0 &&
                       m.mixer.music.file == file
                   ? 1
                   : 0;
    if (type != kZsSoundTypeSample) return 0;
    for (const ZsMixChannel& c : m.mixer.channels)
        if (PlaysFile(c, bank, file)) return 1;
    return 0;
}

void ZsSoundStop(ZsInstance* bank, int type, int sound) {
    MixerLock m;
    if (type == kZsSoundTypeMusic) {
        // -1, after the end was told: what the finished music holds goes, unless another plays.
        const bool finished = sound == kZsMusicThatEnded && !m.mixer.music.playing && !m.mixer.music.paused;
        // MusicIs misses a music that is paused but not marked as playing; the last condition lets
        // sound 0 stop that one as well.
        if (finished || MusicIs(m.mixer, bank, sound) || (sound == 0 && m.mixer.music.paused))
            m.mixer.StopMusic();
    } else if (type == kZsSoundTypeSample) {
        ForChannelsOf(m.mixer, bank, sound, [](ZsMixChannel& c) { ZsMixer::Stop(c); });
    }
}

int ZsSoundTakeMusicEnds() {
    MixerLock m;
    // The count is unsigned, so it is capped at the largest int instead of turning negative.
    return int(std::min<uint32_t>(m.mixer.TakeMusicEnds(), 0x7FFFFFFF));
}

int ZsSoundGetChannel(ZsInstance* bank, int sound) {
    MixerLock m;
    ZsMixChannel* c = FirstChannelOf(m.mixer, bank, sound);
    // The pointer's distance from the first channel, plus 1; 0 is left free to mean that no
    // channel plays the sound.
    return c ? int(c - m.mixer.channels) + 1 : 0;
}

int ZsSoundGetChannel(ZsInstance* bank, ZsSoundRef sound) {
    if (!sound.file) return ZsSoundGetChannel(bank, sound.number);
    const std::string_view file = FileOf(sound);
    MixerLock m;
    for (int i = 0; i < kZsMixChannels; ++i)
        if (PlaysFile(m.mixer.channels[i], bank, file)) return i + 1;
    return 0;
}

// Stops the channel whatever bank its sample came from.
void ZsSoundStopChannel(ZsInstance*, int channel) {
    if (!ValidChannel(channel)) return;
    MixerLock m;
    ZsMixer::Stop(m.mixer.channels[channel - 1]);
}

// Sound 0 pauses everything of the given type, in all banks.
void ZsSoundPause(ZsInstance* bank, int type, int sound) {
    MixerLock m;
    if (type == kZsSoundTypeMusic) {
        if (MusicIs(m.mixer, bank, sound)) m.mixer.music.paused = true;
    } else if (type == kZsSoundTypeSample) {
        ForChannelsOf(m.mixer, bank, sound, [](ZsMixChannel& c) { c.paused = true; });
    }
}

void ZsSoundResume(ZsInstance* bank, int type, int sound) {
    MixerLock m;
    if (type == kZsSoundTypeMusic) {
        if (MusicIs(m.mixer, bank, sound)) m.mixer.music.paused = false;
    } else if (type == kZsSoundTypeSample) {
        ForChannelsOf(m.mixer, bank, sound, [](ZsMixChannel& c) { c.paused = false; });
    }
}

void ZsSoundPauseChannel(ZsInstance*, int channel) {
    if (!ValidChannel(channel)) return;
    MixerLock m;
    // A free channel is not marked as paused. Resuming needs no such test, since it only clears
    // the mark.
    if (m.mixer.channels[channel - 1].pcm) m.mixer.channels[channel - 1].paused = true;
}

void ZsSoundResumeChannel(ZsInstance*, int channel) {
    if (!ValidChannel(channel)) return;
    MixerLock m;
    m.mixer.channels[channel - 1].paused = false;
}

int ZsSoundChannelPlaying(ZsInstance*, int channel) {
    if (!ValidChannel(channel)) return 0;
    MixerLock m;
    // A paused channel still holds its sample and so counts as playing; ZsSoundChannelState tells
    // the two apart.
    return m.mixer.channels[channel - 1].pcm ? 1 : 0;
}

// Answers 2 for paused music and adds 1 when at least one channel of the sound is paused. With
// sound 0 only the music is looked at.
int ZsSoundPausedState(ZsInstance* bank, int sound) {
    MixerLock m;
    int state = m.mixer.music.playing && m.mixer.music.paused && MusicIs(m.mixer, bank, sound) ? 2 : 0;
    if (sound != 0)
        ForChannelsOf(m.mixer, bank, sound, [&](ZsMixChannel& c) { state |= c.paused ? 1 : 0; });
    return state;
}

int ZsSoundChannelState(ZsInstance*, int channel) {
    if (!ValidChannel(channel)) return 0;
    MixerLock m;
    const ZsMixChannel& c = m.mixer.channels[channel - 1];
    return c.pcm && c.paused ? 1 : 0;
}

// Answers the lowest matching number, or 0. Numbers start at 1 and removed sounds can leave empty
// slots, hence the null test. Any type other than music searches the samples.
int ZsSoundFind(ZsInstance* bank, int type, const char* name) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (!store || !name) return 0;
    for (size_t n = 1; n < store->sounds.items.size(); ++n) {
        const ZsSoundItem* item = store->sounds.items[n].get();
        if (item && IsMusic(*item) == (type == kZsSoundTypeMusic) && PlEqualsNoCase(item->name, name))
            return int(n);
    }
    return 0;
}

// The lock can be set on a free channel too, unlike volume or pan.
void ZsSoundLockChannel(ZsInstance*, int channel, int lock) {
    if (!ValidChannel(channel)) return;
    MixerLock m;
    m.mixer.channels[channel - 1].locked = lock != 0;
}

// ---- Attributes

namespace {
// Out-of-range values are brought to the nearest limit, not refused: 150 becomes 100.
int Volume(int v) {
    return std::clamp(v, 0, 100);
}
int Pan(int v) {
    return std::clamp(v, -100, 100);
}
// The ceiling SetFrequency applies to what callers ask for.
constexpr int kMaxFrequency = kZsMaxSampleRate * 4;
// A channel's attribute; 0 for a channel outside 1..32 or a free one.
template <class F> int ChannelValue(int channel, F f) {
    if (!ValidChannel(channel)) return 0;
    MixerLock m;
    // The routine runs under the lock, so the channel cannot change while its value is read.
    const ZsMixChannel& c = m.mixer.channels[channel - 1];
    return c.pcm ? f(c) : 0;
}
// A free channel is left as it is, so an attribute has to be set after the play that takes the
// channel.
template <class F> void ChangeChannel(int channel, F f) {
    if (!ValidChannel(channel)) return;
    MixerLock m;
    if (m.mixer.channels[channel - 1].pcm) f(m.mixer.channels[channel - 1]);
}
// Answers for the first channel playing the sound, although ChangeSample changes every one of
// them; the channels can differ when they were set one by one.
template <class F> int SampleValue(ZsInstance* bank, int type, int sound, F f) {
    if (type != kZsSoundTypeSample) return 0;
    MixerLock m;
    const ZsMixChannel* c = FirstChannelOf(m.mixer, bank, sound);
    return c ? f(*c) : 0;
}
template <class F> void ChangeSample(ZsInstance* bank, int type, int sound, F f) {
    // ForChannelsOf would take sound 0 as all channels, so it is turned away here.
    if (type != kZsSoundTypeSample || sound == 0) return;
    MixerLock m;
    ForChannelsOf(m.mixer, bank, sound, f);
}
int VolumeOf(const ZsMixChannel& c) {
    return c.volume;
}
int PanOf(const ZsMixChannel& c) {
    return c.pan;
}
int PositionOf(const ZsMixChannel& c) {
    return int(ZsMixer::PositionMs(c));
}
int FrequencyOf(const ZsMixChannel& c) {
    return int(c.frequency);
}
int DurationOf(const ZsMixChannel& c) {
    return int(ZsMixer::DurationMs(c));
}
// The setters return a small routine holding the value, so the sample and channel functions share
// one rule for limits.
auto SetVolume(int v) {
    return [v](ZsMixChannel& c) { c.volume = Volume(v); };
}
auto SetPan(int v) {
    return [v](ZsMixChannel& c) { c.pan = Pan(v); };
}
auto SetPosition(int v) {
    return [v](ZsMixChannel& c) { ZsMixer::SetPositionMs(c, v); };
}
auto SetFrequency(int v) {
    return [v](ZsMixChannel& c) {
        // Zero and negative frequencies change nothing; higher ones are capped.
        if (v > 0) c.frequency = uint32_t(std::min(v, kMaxFrequency));
    };
}
// A sample that does not play answers its own rate and length.
int OwnSampleValue(ZsInstance* bank, int sound, bool duration) {
    ZsSoundItem* item = FindSound(bank, sound);
    std::shared_ptr<const ZsPcm> pcm;
    // This may read and decode the sample if it was never played, so the first call can take
    // longer. It runs without the mixer's lock.
    if (!item || IsMusic(*item) || SampleOf(*item, &pcm) != kDone) return 0;
    // The product is made in 64 bits, as frames times 1000 soon passes 32. For example, 22050
    // frames at 44100 a second give 500 ms; fractions are dropped.
    return duration ? int(uint64_t(pcm->frames) * 1000 / uint64_t(pcm->rate)) : pcm->rate;
}
} // namespace

// The main volume and pan exist for samples only; for music the setters do nothing and the getters
// answer 0.
void ZsSoundSetMainVolume(ZsInstance*, int type, int volume) {
    if (type != kZsSoundTypeSample) return;
    MixerLock m;
    m.mixer.mainVolume = Volume(volume);
}
int ZsSoundGetMainVolume(ZsInstance*, int type) {
    if (type != kZsSoundTypeSample) return 0;
    MixerLock m;
    return m.mixer.mainVolume;
}
void ZsSoundSetMainPan(ZsInstance*, int type, int pan) {
    if (type != kZsSoundTypeSample) return;
    MixerLock m;
    m.mixer.mainPan = Pan(pan);
}
int ZsSoundGetMainPan(ZsInstance*, int type) {
    if (type != kZsSoundTypeSample) return 0;
    MixerLock m;
    return m.mixer.mainPan;
}

// Changes only channels playing the sound now; nothing is stored in the bank item for later plays.
void ZsSoundSetSampleVolume(ZsInstance* bank, int type, int sound, int v) {
    ChangeSample(bank, type, sound, SetVolume(v));
}
int ZsSoundGetSampleVolume(ZsInstance* bank, int type, int sound) {
    return SampleValue(bank, type, sound, VolumeOf);
}
void ZsSoundSetSamplePan(ZsInstance* bank, int type, int sound, int v) {
    ChangeSample(bank, type, sound, SetPan(v));
}
int ZsSoundGetSamplePan(ZsInstance* bank, int type, int sound) {
    return SampleValue(bank, type, sound, PanOf);
}
void ZsSoundSetSamplePosition(ZsInstance* bank, int type, int sound, int v) {
    ChangeSample(bank, type, sound, SetPosition(v));
}
int ZsSoundGetSamplePosition(ZsInstance* bank, int type, int sound) {
    return SampleValue(bank, type, sound, PositionOf);
}
void ZsSoundSetSampleFrequency(ZsInstance* bank, int type, int sound, int v) {
    ChangeSample(bank, type, sound, SetFrequency(v));
}
int ZsSoundGetSampleFrequency(ZsInstance* bank, int type, int sound) {
    if (type != kZsSoundTypeSample) return 0;
    const int playing = SampleValue(bank, type, sound, FrequencyOf);
    // A 0 means that no channel plays the sound, so the rate of the sample itself is answered.
    return playing ? playing : OwnSampleValue(bank, sound, false);
}
int ZsSoundGetSampleDuration(ZsInstance* bank, int type, int sound) {
    // Taken from the bank item even while the sound plays, so a changed channel frequency has no
    // effect on it.
    return type == kZsSoundTypeSample ? OwnSampleValue(bank, sound, true) : 0;
}

// The channel functions ignore the bank and act on whatever the channel is playing.
void ZsSoundSetChannelVolume(ZsInstance*, int channel, int v) {
    ChangeChannel(channel, SetVolume(v));
}
int ZsSoundGetChannelVolume(ZsInstance*, int channel) {
    return ChannelValue(channel, VolumeOf);
}
void ZsSoundSetChannelPan(ZsInstance*, int channel, int v) {
    ChangeChannel(channel, SetPan(v));
}
int ZsSoundGetChannelPan(ZsInstance*, int channel) {
    return ChannelValue(channel, PanOf);
}
void ZsSoundSetChannelPosition(ZsInstance*, int channel, int v) {
    ChangeChannel(channel, SetPosition(v));
}
int ZsSoundGetChannelPosition(ZsInstance*, int channel) {
    return ChannelValue(channel, PositionOf);
}
void ZsSoundSetChannelFrequency(ZsInstance*, int channel, int v) {
    ChangeChannel(channel, SetFrequency(v));
}
int ZsSoundGetChannelFrequency(ZsInstance*, int channel) {
    return ChannelValue(channel, FrequencyOf);
}
int ZsSoundGetChannelDuration(ZsInstance*, int channel) {
    // Unlike the sample form, this asks the mixer about the channel and answers 0 once the channel
    // is free.
    return ChannelValue(channel, DurationOf);
}

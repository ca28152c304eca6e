#include "zrvs2/ZsSound.h"

#include "zrvs2/ZsBankStore.h"

#include <cstring>
#include <new>

namespace {

// Largest sample kept in memory: far beyond any stored sound, far below what would exhaust memory.
constexpr size_t kMaxSampleSize = size_t(1) << 30;
constexpr size_t kMaxPathSize = 4096;

ZsSoundItem* FindSound(ZsInstance* bank, int sound) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    return store ? store->sounds.Find(sound) : nullptr;
}

bool IsMusic(const ZsSoundItem& item) {
    return item.kind == kZsSoundMusicFile;
}

void StopSound(ZsBankStore* store, int sound) {
    if (store->music == sound) store->music = 0;
    for (int& channel : store->channels)
        if (channel == sound) channel = 0;
}

// A text of at most limit bytes ending at its zero byte; false when it has none within the limit.
bool BoundedText(const void* data, size_t size, size_t limit, std::string* out) {
    const char* text = static_cast<const char*>(data);
    const size_t n = size < limit ? size : limit;
    const void* end = std::memchr(text, 0, n);
    if (!end) return false;
    out->assign(text, static_cast<const char*>(end));
    return true;
}

} // namespace

int ZsSoundAdd(ZsInstance* bank, uint32_t kind, const char* name, const void* data, size_t size) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (!store || (!data && size > 0)) return 0;
    std::unique_ptr<ZsSoundItem> item(new (std::nothrow) ZsSoundItem);
    if (!item) return 0;
    item->kind = kind;
    try {
        if (name) item->name.assign(name, strnlen(name, kMaxPathSize));
        if (kind == kZsSoundInMemory) {
            if (size > kMaxSampleSize) return 0;
            item->data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            item->size = uint32_t(size);
        } else if (kind == kZsSoundMusicFile) {
            if (!data || !BoundedText(data, size, kMaxPathSize, &item->path) || item->path.empty()) return 0;
        } else if (kind & (kZsSoundStreamed | kZsSoundExternal)) {
            if (!data || size < sizeof(ZsSoundReference)) return 0;
            ZsSoundReference reference;
            std::memcpy(&reference, data, sizeof reference);
            item->file = reference.file;
            item->position = reference.position;
            item->size = reference.size;
            item->nameLength = reference.nameLength;
            item->compressed = reference.compressed;
            if (reference.path && !BoundedText(reference.path, kMaxPathSize, kMaxPathSize, &item->path))
                return 0;
            if (item->file == kZsNoFile && item->path.empty()) return 0;
        } else {
            return 0;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return store->sounds.Add(std::move(item));
}

int ZsSoundAddRef(ZsInstance* bank, int sound) {
    ZsSoundItem* item = FindSound(bank, sound);
    return item ? ++item->references : 0;
}

int ZsSoundRelease(ZsInstance* bank, int sound) {
    ZsSoundItem* item = FindSound(bank, sound);
    if (!item) return 0;
    if (--item->references > 0) return item->references;
    ZsBankStore* store = ZsBankStoreOf(bank);
    StopSound(store, sound);
    store->sounds.Remove(sound);
    return 0;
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
    buffer[0] = 0;
    if (!item || !IsMusic(*item)) return 0;
    const size_t n = item->path.size() < size ? item->path.size() : size - 1;
    std::memcpy(buffer, item->path.data(), n);
    buffer[n] = 0;
    return int(n);
}

int ZsSoundCount(ZsInstance* bank) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    return store ? store->sounds.Count() : 0;
}

int ZsSoundPlay(ZsInstance* bank, int sound, int channel) {
    ZsSoundItem* item = FindSound(bank, sound);
    if (!item) return -1;
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (IsMusic(*item)) {
        store->music = sound;
        return 0;
    }
    if (channel < 1 || channel > kZsSoundChannels) {
        channel = 1;
        for (int c = 1; c <= kZsSoundChannels; ++c)
            if (store->channels[c - 1] == 0) {
                channel = c;
                break;
            }
    }
    store->channels[channel - 1] = sound;
    return channel;
}

int ZsSoundIsPlaying(ZsInstance* bank, int sound) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (!store || sound == 0 || !store->sounds.Find(sound)) return 0;
    if (store->music == sound) return 1;
    for (int channel : store->channels)
        if (channel == sound) return 1;
    return 0;
}

void ZsSoundStop(ZsInstance* bank, int type, int sound) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (!store) return;
    if (type == kZsSoundTypeMusic) {
        if (sound == 0 || store->music == sound) store->music = 0;
        return;
    }
    if (type != kZsSoundTypeSample) return;
    for (int& channel : store->channels)
        if (sound == 0 || channel == sound) channel = 0;
}

int ZsSoundGetChannel(ZsInstance* bank, int sound) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (!store || sound == 0) return 0;
    for (int c = 0; c < kZsSoundChannels; ++c)
        if (store->channels[c] == sound) return c + 1;
    return 0;
}

void ZsSoundStopChannel(ZsInstance* bank, int channel) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (store && channel >= 1 && channel <= kZsSoundChannels) store->channels[channel - 1] = 0;
}

/*
 * Loads images, fonts, sounds and music out of an application's data file when they are needed,
 * and shares them by reference count. ReadResourceBanks turns the offset tables into file
 * positions. GetResourceHandle then seeks to an item, reads it through ItemReader, adds it to the
 * library and records the handle in both directions, item to handle and handle to item. Loading
 * for a frame or an object passes one ResourceUseCounts through three stages: uses are counted
 * into it, the counts become handles, and the item numbers are replaced by those handles.
 * ReleaseAllResources ends it all by setting banksReleased, after which ResourceBanksOf answers
 * null.
 */
#include "player/display/ResourceBanks.h"

#include "base/ByteStream.h"
#include "platform/Files.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppChunks.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"
#include "zrvs2/ZsBank.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsFormats.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSound.h"

#include <cstring>
#include <memory>

namespace {

using namespace zs_format;

// Only bits 4 to 7 have an effect: LoadBankImage masks the rest away.
uint32_t g_imageLoadFlags = kImageLoadFlags;
uint32_t g_musicFiles = 0; // temporary music files made by this run of the player

// Larger items are refused before any memory is reserved for them.
constexpr uint32_t kMaxItemSize = 256u << 20;

// A field of an item's header, at its named offset.
uint32_t FieldU32(const std::vector<uint8_t>& item, size_t at) {
    // The item must already hold the four bytes at this offset; the callers read or unpack the
    // whole header first.
    return ByteReader(item).from(at).u32();
}

ResourceBank* BankOf(AppRecord* app, int type) {
    // The range check here also covers the callers that index a ResourceUseCounts by the same type
    // once they have a bank.
    if (type < 0 || type >= kResourceTypes) return nullptr;
    ResourceBanks* banks = ResourceBanksOf(app);
    return banks ? &banks->banks[size_t(type)] : nullptr;
}

// One flag for the whole application, so the items of all its banks are stored the same way. It
// concerns the items, not the bank's chunk, which ReadResourceBanks refuses when packed.
bool Compressed(const AppRecord* app) {
    return app->header.flagsA & kAppFlagABanks;
}

// Reads one item of a bank: at most its body's end, each size checked before anything is kept.
struct ItemReader {
    // Borrowed from the bank: the reader does not close it.
    ZsInputFile file;
    // Kept in step with the file's own pointer, as Read does not seek. Whoever makes a reader must
    // have moved the file to this place first.
    int64_t position; // where the next read starts
    int64_t end;      // of the bank's body

    // Zero rather than negative past the end, so the size comparisons below simply refuse.
    int64_t Left() const { return end > position ? end - position : 0; }
    bool Read(void* out, uint32_t size) {
        // A failed read leaves position as it was though the file may have moved on, so the item
        // has to be given up, not read further.
        if (size > Left() || ZsFileRead(file, out, size) != 0) return false;
        position += size;
        return true;
    }
    // A u32 unpacked size, then a compressed block that must unpack to exactly that many bytes
    // (at least minimum of them).
    bool ReadPacked(std::vector<uint8_t>* out, uint32_t minimum) {
        // These four bytes count against the body like any others, so ReadBlock sees only what is
        // left behind them.
        uint8_t sizeBytes[4];
        if (!Read(sizeBytes, 4)) return false;
        return ReadBlock(out, ByteReader(sizeBytes, 4).u32(), minimum);
    }
    bool ReadBlock(std::vector<uint8_t>* out, uint32_t unpacked, uint32_t minimum) {
        const int64_t left = Left();
        // The claimed size is held against the bytes really left before the buffer is reserved: a
        // few remaining bytes cannot ask for a buffer of kMaxItemSize.
        if (unpacked < minimum || unpacked > kMaxItemSize || left < 4 ||
            uint64_t(unpacked) > uint64_t(left) * kMaxUnpackRatio + kMinPackedSlack)
            return false;
        // A failed allocation ends as a plain false here, like a damaged item.
        if (!TryWithRetry([&] { out->assign(unpacked, 0); })) return false;
        // Clamped before it is narrowed: 5 GiB left would otherwise wrap to 1 GiB in 32 bits.
        const uint32_t bodyLeft = left > INT32_MAX ? uint32_t(INT32_MAX) : uint32_t(left);
        if (ReadCompressedBlock(out->data(), unpacked, file, bodyLeft) != 0) return false;
        // The block's packed length is not known beforehand, so the position is taken from the
        // file afterwards, and a block that ran past the bank's body is refused even though it
        // unpacked.
        position = ZsFileTell(file);
        return position >= 0 && position <= end;
    }
    bool ReadPlain(std::vector<uint8_t>* out, uint32_t size) {
        if (size > kMaxItemSize || size > Left()) return false;
        if (!TryWithRetry([&] { out->assign(size, 0); })) return false;
        return Read(out->data(), size);
    }
};

// ---- loading one item

// An item that is a fixed header and the data its length field counts: unpacked whole, or the
// header and then as many bytes as it says (within the limits, and no more than the file holds).
bool ReadHeaderedItem(AppRecord* app, ItemReader& r, std::vector<uint8_t>* item, uint32_t headerSize,
                      uint32_t lengthAt, uint32_t minLength, uint32_t maxLength) {
    // In this branch the length field is not looked at; only the header's presence is assured.
    // Callers must compare the length with the item's size themselves.
    if (Compressed(app)) return r.ReadPacked(item, headerSize);
    if (!TryWithRetry([&] { item->resize(headerSize); })) return false;
    if (!r.Read(item->data(), headerSize)) return false;
    // Left() now counts what lies behind the header, so the length is compared with the data
    // alone.
    const uint32_t length = FieldU32(*item, lengthAt);
    if (length < minLength || length > maxLength || length > r.Left()) return false;
    // Growing keeps the header bytes already read; the data is then read in behind them.
    if (!TryWithRetry([&] { item->resize(headerSize + length); })) return false;
    return r.Read(item->data() + headerSize, length);
}

uint16_t LoadBankImage(AppRecord* app, ItemReader& r) {
    std::vector<uint8_t> item;
    if (!ReadHeaderedItem(app, r, &item, kImageHeaderSize, kImageDataLengthAt, 1, kMaxItemSize)) return 0;
    ByteReader h(item); // at least the header
    h.seek(kImageDataLengthAt);
    const uint32_t length = h.u32();
    // Needed for a packed item, whose length field nobody has checked yet. The subtraction cannot
    // wrap, as the item holds at least its header.
    if (length == 0 || length > item.size() - kImageHeaderSize) return 0;
    h.seek(kImageWidthAt);
    int width = h.i16(), height = h.i16();
    h.seek(kImageFlagsAt);
    uint32_t flags = h.u16();
    if (width <= 0 || height <= 0) {
        // An image without a size is taken as 8 x 8; its data must then be 8 x 8 pixels, or the
        // bank refuses it and the item stays absent.
        width = height = 8;
        // Bits 8 to 10 are dropped together with the missing size: 0x0712 becomes 0x0012.
        flags &= ~0x0700u;
    }
    // The load flags can only add bits to the item's own. Load flags 0x135 and item flags 0x0002
    // give 0x0032: of 0x135 just 0x30 passes the mask.
    flags = (g_imageLoadFlags & 0xF0) | flags;
    // Packed pixels unpack to the whole image: that comes out of the data file's budget too.
    if ((flags & zs_format::kImagePackedPixels) && !ZsFileChargeUnpack(r.file, uint64_t(width) * uint64_t(height) * 4))
        return 0;
    h.seek(kImageHotXAt);
    const int16_t hotX = h.i16(), hotY = h.i16(), actionX = h.i16(), actionY = h.i16();
    h.seek(kImageTransparentAt);
    const uint32_t transparent = h.u32();
    const int handle = ZsImageAdd(app->bank, width, height, hotX, hotY, actionX, actionY, transparent, flags,
                                  item.data() + kImageHeaderSize, length, nullptr);
    return uint16_t(handle);
}

uint16_t LoadBankFont(AppRecord* app, ItemReader& r) {
    std::vector<uint8_t> record;
    if (Compressed(app)) {
        // ReadPacked only sets a lower bound, so the exact size is checked as well; ReadPlain
        // yields exactly this many bytes or fails.
        if (!r.ReadPacked(&record, kFontItemSize) || record.size() != kFontItemSize) return 0;
    } else if (!r.ReadPlain(&record, kFontItemSize)) {
        return 0;
    }
    return uint16_t(ZsFontAdd(app->bank, 0, record.data(), 0, 0));
}

// The name that starts an item's data: at most nameLength bytes, to its zero byte.
std::string ItemName(const uint8_t* data, uint32_t nameLength) {
    // The search stays within nameLength, so a name without a zero byte is taken whole. With
    // nameLength 8 and a zero at offset 5 the name has 5 characters, while the caller still finds
    // the sound's data at offset 8.
    const void* end = std::memchr(data, 0, nameLength);
    return std::string(reinterpret_cast<const char*>(data),
                       end ? static_cast<const char*>(end) - reinterpret_cast<const char*>(data)
                           : nameLength);
}

uint16_t LoadBankSound(AppRecord* app, const ResourceBank& bank, ItemReader& r) {
    // A sound's header is stored plain even when the items are compressed; only the name and data
    // behind it are packed. The other types pack header and data together.
    uint8_t h[kSoundHeaderSize];
    if (!r.Read(h, sizeof h)) return 0;
    ByteReader header(h, sizeof h);
    header.seek(kSoundDataSizeAt);
    const uint32_t size = header.u32(), flags = header.u32();
    header.seek(kSoundNameLengthAt);
    const uint32_t nameLength = header.u32();
    // The size counts the name and the sound data together. A name longer than that would make
    // size - nameLength wrap below.
    if (nameLength > size || size > kMaxSoundSize) return 0;
    if (flags & (kSoundStreamed | kSoundExternal)) {
        // The data stays in the file; only where it lies is handed on.
        if (!Compressed(app) && size > r.Left()) return 0;
        // Declared outside the branch that fills it, because reference.path points into it until
        // ZsSoundAdd has returned.
        std::string path;
        ZsSoundReference reference;
        reference.file = bank.file;
        reference.position = uint32_t(r.position);
        reference.size = size;
        reference.nameLength = nameLength;
        reference.compressed = Compressed(app) ? 1 : 0;
        if (flags & kSoundExternal) {
            // An external sound is handed on by the path of the file its bank lies in, the
            // application's data file or the bank's own. Without a known path the open file is
            // passed instead.
            path = bank.file == app->dataFile ? app->dataFilePath : bank.filePath;
            reference.file = kZsNoFile;
            if (path.empty()) reference.file = bank.file;
            reference.path = path.empty() ? nullptr : path.c_str();
        }
        return uint16_t(ZsSoundAdd(app->bank, flags, "", &reference, sizeof reference));
    }
    std::vector<uint8_t> data;
    // The unpacked size is already known from the header and no size word precedes the block,
    // hence ReadBlock and not ReadPacked.
    if (Compressed(app) ? !r.ReadBlock(&data, size, size) : !r.ReadPlain(&data, size)) return 0;
    const std::string name = ItemName(data.data(), nameLength);
    return uint16_t(
        ZsSoundAdd(app->bank, kZsSoundInMemory, name.c_str(), data.data() + nameLength, size - nameLength));
}

uint16_t LoadBankMusic(AppRecord* app, ItemReader& r) {
    std::vector<uint8_t> item;
    // A minimum of 0 lets an item without data pass this step.
    if (!ReadHeaderedItem(app, r, &item, kMusicHeaderSize, kMusicDataSizeAt, 0, kMaxSoundSize)) return 0;
    const uint32_t size = FieldU32(item, kMusicDataSizeAt), nameLength = FieldU32(item, kMusicNameLengthAt);
    // The second test matters for a packed item, whose size field has not yet been held against
    // what was unpacked. The first keeps size - nameLength from wrapping.
    if (nameLength > size || size > item.size() - kMusicHeaderSize) return 0;
    const uint8_t* data = item.data() + kMusicHeaderSize;
    const std::string name = ItemName(data, nameLength);

    const std::string& folder = GetTempFolder();
    if (folder.empty()) return 0;
    std::string path = folder;
    AppendBackslash(path);
    // The counter moves on with every attempt, so a file that could not be created uses up its
    // number too.
    path += MusicFileName(g_musicFiles++);
    const ZsInputFile out = ZsFileCreate(path);
    if (out == kZsNoFile) return 0;
    // Only the bytes behind the name are written. The file is closed before its path goes to the
    // library, which is given the path and not the data.
    const bool written = ZsFileWrite(out, data + nameLength, size - nameLength) == 0;
    ZsFileClose(out);
    const int handle =
        written ? ZsSoundAdd(app->bank, kZsSoundMusicFile, name.c_str(), path.c_str(), path.size() + 1) : 0;
    // From here on the file belongs to the handle, and ReleaseResource deletes it with the last
    // reference. Without a handle nobody would, so it goes now.
    if (handle == 0) PlDeleteFile(path);
    return uint16_t(handle);
}

// A library item numbered beyond what 16-bit handles hold cannot be recorded: it is given back.
uint16_t Recordable(AppRecord* app, int type, int handle) {
    if (handle > 0 && uint32_t(handle) <= kMaxResourceHandle) return uint16_t(handle);
    if (handle > 0) {
        switch (type) {
            case kResourceImage: ZsImageRelease(app->bank, handle); break;
            case kResourceFont: ZsFontRelease(app->bank, handle); break;
            default: ZsSoundRelease(app->bank, handle); break;
        }
    }
    return 0;
}

// Releases a handle down to no reference at all (at most as often as it has references).
void ReleaseFully(AppRecord* app, int type, uint16_t handle) {
    // The count is read once, which bounds the loop: 3 references mean 3 releases. Going through
    // ReleaseResource matters for music, whose last release also deletes the temporary file.
    for (int n = ResourceUseCount(app, type, handle); n > 0; --n) ReleaseResource(app, type, handle);
}

void ReleaseRunTimeImages(AppRecord* app, ResourceBanks* banks) {
    // The index is the handle itself, and 0 stands for no handle, so the walk starts at 1.
    for (size_t h = 1; h < banks->runTimeImages.size(); ++h)
        if (banks->runTimeImages[h]) ReleaseFully(app, kResourceImage, uint16_t(h));
    banks->runTimeImages.clear();
    banks->runTimeImages.shrink_to_fit();
}

bool IsPlaying(AppRecord* app, int type, uint16_t handle) {
    // Images and fonts are left out here because their handles mean nothing to the sound
    // functions.
    return (type == kResourceSound || type == kResourceMusic) && ZsSoundIsPlaying(app->bank, handle);
}

// Step 2 of a frame change: references of loaded items brought to their uses; a loaded item's
// entry becomes the negated handle (done), an unused one is released unless kept.
void AdjustLoaded(AppRecord* app, ResourceUseCounts* uses, bool releaseUnused) {
    for (int t = 0; t < kResourceTypes; ++t) {
        ResourceBank& bank = *BankOf(app, t);
        std::vector<uint32_t>& u = (*uses)[size_t(t)];
        // Bounded by both sizes, since PrepareResourceUseCounts makes the use array one entry
        // longer than the bank.
        for (uint32_t j = 0; j < bank.count && j < u.size(); ++j) {
            const uint16_t h = bank.handles[j];
            if (h == 0) continue;
            int references = ResourceUseCount(app, t, h);
            if (u[j] > 0) {
                // The bank names a handle for which the library has no reference left. It is
                // forgotten and the count stays positive, so LoadUsed loads the item afresh.
                if (references <= 0) {
                    SetResourceHandle(app, t, j, 0);
                    continue;
                }
                // Exactly as many references as uses, each step bounded by the counts.
                for (; uint32_t(references) > u[j]; --references) ReleaseResource(app, t, h);
                for (; uint32_t(references) < u[j]; ++references) AddResourceRef(app, t, h);
                // The sign marks the entry as settled for LoadUsed: handle 7 is stored as -7, a
                // positive value still being a count of uses.
                u[j] = uint32_t(-int32_t(h));
            } else if (releaseUnused && !IsPlaying(app, t, h)) {
                ReleaseFully(app, t, h);
                SetResourceHandle(app, t, j, 0);
            }
        }
    }
}

// Step 3: every entry becomes the item's handle: done ones as they are, used ones loaded.
void LoadUsed(AppRecord* app, ResourceUseCounts* uses) {
    for (int t = 0; t < kResourceTypes; ++t) {
        std::vector<uint32_t>& u = (*uses)[size_t(t)];
        for (uint32_t j = 0; j < u.size(); ++j) {
            // Read as signed: negative is a handle AdjustLoaded settled, positive a number of uses
            // still to be loaded, 0 an unused item.
            const int32_t v = int32_t(u[j]);
            if (v == 0) continue;
            if (v < 0) {
                u[j] = uint32_t(-v);
                continue;
            }
            // The handle comes with one reference, so only the others are added: 5 uses make 4
            // calls of AddResourceRef. If loading fails the entry becomes 0, and the remapping
            // then writes 0 for the item.
            const uint16_t h = GetResourceHandle(app, t, j);
            if (h)
                for (int32_t n = 1; n < v; ++n) AddResourceRef(app, t, h);
            u[j] = h;
        }
    }
}

} // namespace

void ResourceBanksDeleter::operator()(ResourceBanks* banks) const noexcept {
    DeleteRecord(banks);
}

ResourceBanks* ResourceBanksOf(AppRecord* app) {
    // Once the banks are released none are made again, so a late call cannot bring back an empty
    // set. Before that the first call creates them.
    if (!app || app->banksReleased) return nullptr;
    if (!app->resourceBanks) app->resourceBanks.reset(NewWithRetry<ResourceBanks>());
    return app->resourceBanks.get();
}

int ReadResourceBanks(AppRecord* app) {
    ResourceBanks* banks = ResourceBanksOf(app);
    if (!banks) return kErrorNoMemory;
    for (int t = 0; t < kResourceTypes; ++t) {
        ResourceBank& bank = banks->banks[size_t(t)];
        const AppChunkPlace& body = app->banks[size_t(t)];
        const AppChunkPlace& table = app->bankOffsets[size_t(t)];
        // A negative position is taken to mean that the data file has no such chunk.
        if (body.position >= 0) {
            // The bank's items are read where they lie; a packed bank body could not be.
            if (body.flags & kChunkCompressed) return kErrorFile;
            // The data file is shared, not owned, by the bank; ReleaseAllResources compares the
            // two before it closes a bank's file.
            bank.file = app->dataFile;
            bank.start = body.position;
            bank.size = body.size;
        }
        if (table.position < 0) continue;
        // Offsets count from their own type's bank, which must come first.
        if (body.position < 0 || body.position > table.position) return kErrorFile;
        if (int rc = ZsFileSeek(app->dataFile, table.position)) return rc;
        uint8_t* raw = nullptr;
        uint32_t rawSize = 0;
        if (int rc = ReadChunk(app->dataFile, ChunkHeader{table.id, table.flags, table.size}, &raw, nullptr,
                               &rawSize))
            return rc;
        // Frees the chunk's buffer on each of the returns below.
        std::unique_ptr<uint8_t, void (*)(void*)> owned(raw, std::free);
        // Bytes beyond the last full entry are ignored: 10 bytes make 2 entries.
        const uint32_t count = rawSize / 4;
        // The reverse map stores item numbers in 16 bits.
        if (count > 0xFFFF) return kErrorFile;
        ByteReader offsets(raw, rawSize);
        if (!TryWithRetry([&] { bank.offsets.assign(count, 0); })) {
            bank = ResourceBank{};
            return kErrorNoMemory;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t offset = offsets.u32();
            // The item is absent: its entry stays 0, which GetResourceHandle refuses to load.
            if (offset == 0) continue;
            if (offset >= bank.size) return kErrorFile;
            // Made absolute once, so loading can seek directly. With the bank at 1000 and a size
            // of 500, offset 20 becomes 1020, while offset 500 was refused above.
            bank.offsets[i] = bank.start + offset;
        }
        if (!TryWithRetry([&] {
                bank.reverse.assign(kReverseMapStart, kNoResource);
                bank.handles.assign(size_t(count) + 1, 0);
            })) {
            bank = ResourceBank{};
            return kErrorNoMemory;
        }
        // Set only when offsets, handles and the reverse map all stand, because look-ups by item
        // number are bounded by this count.
        bank.count = count;
        bank.reverseCapacity = kReverseMapStart;
    }
    return 0;
}

uint16_t GetResourceHandle(AppRecord* app, int type, uint32_t index) {
    ResourceBank* bank = BankOf(app, type);
    if (!bank || index == kNoResource || index >= bank->count) return 0;
    // Each successful call gives the caller one reference of its own, whether the item was already
    // loaded or is loaded now.
    if (uint16_t h = bank->handles[index]) {
        AddResourceRef(app, type, h);
        return h;
    }
    const int64_t offset = bank->offsets[index];
    if (bank->file == kZsNoFile || offset <= 0 || ZsFileSeek(bank->file, offset) != 0) return 0;
    // The table holds only where items start, so the reader's limit is the end of the whole bank,
    // not of this item.
    ItemReader reader{bank->file, offset, bank->start + bank->size};
    uint16_t h = 0;
    switch (type) {
        case kResourceImage: h = Recordable(app, type, LoadBankImage(app, reader)); break;
        case kResourceFont: h = Recordable(app, type, LoadBankFont(app, reader)); break;
        case kResourceSound: h = Recordable(app, type, LoadBankSound(app, *bank, reader)); break;
        case kResourceMusic: h = Recordable(app, type, LoadBankMusic(app, reader)); break;
        default: break;
    }
    // Should recording fail for lack of memory, the caller still gets a valid handle with its
    // reference.
    if (h) SetResourceHandle(app, type, index, h);
    return h;
}

void SetResourceHandle(AppRecord* app, int type, uint32_t index, uint16_t handle) {
    ResourceBank* bank = BankOf(app, type);
    if (!bank || index >= bank->count) return;
    // The reverse map is indexed by handle and grows with some room beyond it. This comes before
    // any change, so a failed growth leaves both maps as they were.
    if (handle >= bank->reverseCapacity) {
        const uint32_t capacity = uint32_t(handle) + kReverseMapStart;
        // Not recorded when memory is short: the item is loaded again when next used.
        if (!TryWithRetry([&] { bank->reverse.resize(capacity, kNoResource); })) return;
        bank->reverseCapacity = capacity;
    }
    const uint16_t old = bank->handles[index];
    // The old handle's entry is cleared only while it still names this item; it may meanwhile
    // stand for another one.
    if (old && old < bank->reverseCapacity && bank->reverse[old] == index) bank->reverse[old] = kNoResource;
    bank->handles[index] = handle;
    if (handle) bank->reverse[handle] = uint16_t(index);
}

uint16_t ResourceIndexOf(AppRecord* app, int type, uint16_t handle) {
    ResourceBank* bank = BankOf(app, type);
    // Answers only for handles recorded by SetResourceHandle; one made at run time and never
    // recorded has no item number.
    if (!bank || handle == 0 || handle >= bank->reverseCapacity) return kNoResource;
    return bank->reverse[handle];
}

void AddResourceRef(AppRecord* app, int type, uint16_t handle) {
    if (!app || app->banksReleased) return;
    switch (type) {
        case kResourceImage: ZsImageAddRef(app->bank, handle); break;
        case kResourceFont: ZsFontAddRef(app->bank, handle); break;
        case kResourceSound:
        // Music shares the library's sound handles, so both types count references in the same
        // place.
        case kResourceMusic: ZsSoundAddRef(app->bank, handle); break;
        default: break;
    }
}

void ReleaseResource(AppRecord* app, int type, uint16_t handle) {
    // After the banks are released, late releases by their former holders do nothing.
    if (!app || app->banksReleased) return;
    switch (type) {
        case kResourceImage: ZsImageRelease(app->bank, handle); break;
        case kResourceFont: ZsFontRelease(app->bank, handle); break;
        case kResourceSound: ZsSoundRelease(app->bank, handle); break;
        case kResourceMusic:
            // The last reference to music also ends its temporary file. The name is fetched while
            // the handle is still alive, and the file is deleted after the library has released
            // the sound.
            if (ResourceUseCount(app, type, handle) == 1) {
                char path[520];
                if (ZsSoundGetFileName(app->bank, handle, path, sizeof path) > 0) {
                    ZsSoundRelease(app->bank, handle);
                    PlDeleteFile(path);
                    return;
                }
            }
            ZsSoundRelease(app->bank, handle);
            break;
        default: break;
    }
}

// The answer is 0 for a handle the library does not know, which callers treat like an item without
// references. The application must not be null.
int ResourceUseCount(AppRecord* app, int type, uint16_t handle) {
    switch (type) {
        case kResourceImage: {
            ZsImageInfo info;
            return ZsImageGetInfo(app->bank, handle, &info) ? info.useCount : 0;
        }
        case kResourceFont: {
            ZsFontInfo info;
            return ZsFontGetInfo(app->bank, handle, &info) ? info.useCount : 0;
        }
        case kResourceSound:
        case kResourceMusic: {
            ZsSoundInfo info;
            return ZsSoundGetInfo(app->bank, handle, &info) ? info.useCount : 0;
        }
        default: return 0;
    }
}

// Needed before each new count: the later stages overwrite the counts with handles. False means no
// banks or too little memory, and then the arrays must not be used.
bool PrepareResourceUseCounts(AppRecord* app, ResourceUseCounts* uses) {
    ResourceBanks* banks = ResourceBanksOf(app);
    if (!banks) return false;
    return TryWithRetry([&] {
        for (int t = 0; t < kResourceTypes; ++t)
            (*uses)[size_t(t)].assign(size_t(banks->banks[size_t(t)].count) + 1, 0);
    });
}

void UpdateFrameResources(AppRecord* app, ResourceUseCounts* uses) {
    ResourceBanks* banks = ResourceBanksOf(app);
    if (!banks || !uses) return;
    ZsBanksBeginUpdate(app->bank, -1);
    // Comes before AdjustLoaded: a marked image that is also recorded in a bank has no reference
    // left by then, so it is forgotten there and loaded again if the frame uses it.
    ReleaseRunTimeImages(app, banks);
    // Goes over all types before anything is loaded, so unused items are released before new ones
    // are read in.
    AdjustLoaded(app, uses, true);
    LoadUsed(app, uses);
    ZsBanksEndUpdate(app->bank, -1);
}

void AddResources(AppRecord* app, ResourceUseCounts* uses) {
    if (!ResourceBanksOf(app) || !uses) return;
    ZsBanksBeginUpdate(app->bank, -1);
    // With false, items not counted here stay loaded; run-time images are left alone too.
    AdjustLoaded(app, uses, false);
    LoadUsed(app, uses);
    ZsBanksEndUpdate(app->bank, -1);
}

void ReleaseAllResources(AppRecord* app) {
    if (!app) return;
    // Taken directly, as ResourceBanksOf would create the banks only for them to be released.
    ResourceBanks* banks = app->resourceBanks.get();
    if (!banks) {
        app->banksReleased = true;
        return;
    }
    if (!app->bank || app->bank != g_player.instance) {
        // The library's instance went first (shut-down): its items went with it.
        app->resourceBanks.reset();
        app->banksReleased = true;
        return;
    }
    ZsBanksBeginUpdate(app->bank, -1);
    for (int t = 0; t < kResourceTypes; ++t) {
        ResourceBank& bank = banks->banks[size_t(t)];
        for (uint32_t j = 0; j < bank.count; ++j)
            if (uint16_t h = bank.handles[j]) {
                // Drops every reference, including those still held by objects or sounds.
                ReleaseFully(app, t, h);
                bank.handles[j] = 0;
            }
        // A bank file of its own is closed whether or not its items were packed.
        if (bank.file != kZsNoFile && bank.file != app->dataFile) ZsFileClose(bank.file);
    }
    ReleaseRunTimeImages(app, banks);
    ZsBanksEndUpdate(app->bank, -1);
    app->resourceBanks.reset();
    // Must come last: ReleaseResource, through which everything above is released, does nothing
    // once this is set.
    app->banksReleased = true;
}

void StopApplicationSounds(AppRecord* app) {
    ResourceBanks* banks = ResourceBanksOf(app);
    if (!banks) return;
    for (int t : {kResourceSound, kResourceMusic}) {
        const ResourceBank& bank = banks->banks[size_t(t)];
        // Only playback ends here; the handles and their references stay as they are.
        for (uint32_t j = 0; j < bank.count; ++j)
            if (uint16_t h = bank.handles[j]; h && ZsSoundIsPlaying(app->bank, h))
                ZsSoundStop(app->bank, t == kResourceSound ? kZsSoundTypeSample : kZsSoundTypeMusic, h);
    }
    // What was played by file name is in no bank: the names played last find it.
    if (!banks->lastMusic.empty() &&
        ZsSoundIsPlaying(app->bank, kZsSoundTypeMusic, ZsSoundRef{0, banks->lastMusic.c_str()}))
        ZsSoundStop(app->bank, kZsSoundTypeMusic, 0);
    // Channels count from 1 and index lastSample directly. A channel is stopped only if its last
    // named sample is still found on that same channel.
    for (int channel = 1; channel <= kSampleChannels; ++channel)
        if (const std::string& sample = banks->lastSample[size_t(channel)];
            !sample.empty() && ZsSoundGetChannel(app->bank, ZsSoundRef{0, sample.c_str()}) == channel)
            ZsSoundStopChannel(app->bank, channel);
}

intptr_t CountResourceUse(uint16_t* item, intptr_t type, intptr_t uses, intptr_t) {
    ResourceBank* bank = BankOf(GetCurrentApp(), int(type));
    auto* counts = reinterpret_cast<ResourceUseCounts*>(uses);
    // Works on item numbers, so it must run before RemapResourceHandle has replaced them by
    // handles. A number outside the bank is not counted.
    if (!bank || !counts || !item || *item == kNoResource || *item >= bank->count) return 0;
    std::vector<uint32_t>& u = (*counts)[size_t(type)];
    if (*item < u.size()) ++u[*item];
    return 0;
}

intptr_t CountResourceHandleUse(uint16_t* item, intptr_t type, intptr_t uses, intptr_t) {
    AppRecord* app = GetCurrentApp();
    ResourceBank* bank = BankOf(app, int(type));
    auto* counts = reinterpret_cast<ResourceUseCounts*>(uses);
    if (!bank || !counts || !item || *item == 0) return 0;
    // For items already remapped: the handle is turned back into its item number through the
    // reverse map. A handle that belongs to no bank item goes uncounted.
    const uint16_t index = ResourceIndexOf(app, int(type), *item);
    std::vector<uint32_t>& u = (*counts)[size_t(type)];
    if (index != kNoResource && index < bank->count && index < u.size()) ++u[index];
    return 0;
}

intptr_t RemapResourceHandle(uint16_t* item, intptr_t type, intptr_t uses, intptr_t) {
    ResourceBank* bank = BankOf(GetCurrentApp(), int(type));
    auto* counts = reinterpret_cast<ResourceUseCounts*>(uses);
    if (!bank || !counts || !item) return 0;
    if (*item == kNoResource) {
        *item = 0;
        return 0;
    }
    // By now the entries are handles, no longer counts: item 12 with entry 7 becomes 7. It must
    // run once per item, as a second pass would take handle 7 for item number 7.
    const std::vector<uint32_t>& u = (*counts)[size_t(type)];
    if (*item < bank->count && *item < u.size())
        *item = uint16_t(u[*item]);
    else if (bank->count > 0)
        *item = 0; // left as it was, it would name whatever item has that handle
    return 0;
}

void MarkRunTimeImage(AppRecord* app, uint16_t handle) {
    ResourceBanks* banks = ResourceBanksOf(app);
    if (!banks || handle == 0) return;
    // Short of memory, the image is not marked.
    TryWithRetry([&] {
        // The list grows up to the handle, with the new entries unmarked. Marking an image twice
        // changes nothing; the marks last until ReleaseRunTimeImages.
        if (banks->runTimeImages.size() <= handle) banks->runTimeImages.resize(size_t(handle) + 1, 0);
        banks->runTimeImages[handle] = 1;
    });
}

void SetImageLoadFlags(uint32_t flags) {
    // Applies to images loaded from now on; those already loaded keep their flags.
    g_imageLoadFlags = flags;
}

std::string MusicFileName(uint32_t n) {
    return "Mid" + std::to_string(n) + ".mid";
}

int LoadObjectResources(AppRecord* app, ObjectDefinition* definition) {
    const FrameDefinition* frame = app->currentFrame;
    const bool onDemand = (frame && (frame->header.flags & FrameFlags::kResourcesOnDemand)) ||
                          (definition->headerWord & DefinitionHeaderWord::kResourcesOnCreate);
    // An object already counted is skipped because its item numbers have become handles, and
    // counting those as item numbers would load the wrong items.
    if (!onDemand || !(definition->flags & DefinitionFlags::kLoaded) ||
        (definition->flags & DefinitionFlags::kCounted))
        return 0;
    ResourceUseArrays arrays;
    // On failure the definition is unchanged and not marked, so a later call can try again.
    if (!PrepareResourceUseCounts(app, &arrays.uses)) return kErrorNoMemory;
    const intptr_t uses = reinterpret_cast<intptr_t>(&arrays.uses);
    // The order is fixed: this reads the item numbers, AddResources turns the counts into handles
    // in the same arrays, and the second walk writes them back over the numbers.
    EnumDefinitionResources(app, definition, CountResourceUse, uses, 0);
    AddResources(app, &arrays.uses);
    EnumDefinitionResources(app, definition, RemapResourceHandle, uses, 0);
    definition->flags |= DefinitionFlags::kCounted;
    return 0;
}

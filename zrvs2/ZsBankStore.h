#pragma once
// Inside the banks: the items of one instance, shared by the image and font code and by the
// windows that draw bank images. Not for callers outside the library.
#include "base/Shortage.h"
#include "zrvs2/ZsBlitTransform.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsMask.h"
#include "zrvs2/ZsSound.h"
#include "zrvs2/ZsSoundDecode.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

struct ZsTextFont;

// A transformed copy of an image, shared by the sprites that show it; a sprite keeps its copy
// alive while it shows it, so the bank may forget it at any time.
struct ZsTransformedImage {
    int angle = 0;
    float scaleX = 1, scaleY = 1;
    bool smooth = false;
    ZsSurface surface{};
    ZsTransformInfo info;
    ZsMask mask{}; // made on first use
    bool hasMask = false;
    ZsTransformedImage() = default;
    ZsTransformedImage(const ZsTransformedImage&) = delete;
    ZsTransformedImage& operator=(const ZsTransformedImage&) = delete;
    ~ZsTransformedImage();
    const ZsMask* Mask(); // null when memory is short
};

struct ZsImageItem {
    ZsImageHeader header;
    int references = 1;
    int locks = 0;                     // surfaces attached to the pixels (ZsImageLock)
    bool released = false;             // last reference gone while locked: freed at the last unlock
    uint32_t version = 0;              // raised whenever the pixels may have changed
    std::unique_ptr<ZsPixel[]> pixels; // packed rows
    ZsSurface surface{};               // attached to pixels, with the image's transparency
    ZsMask mask{}, platformMask{};     // made on first use
    bool hasMask = false, hasPlatformMask = false;
    std::vector<std::shared_ptr<ZsTransformedImage>> transformed; // newest last, a few kept

    ~ZsImageItem();
    void DropCaches();
};

struct ZsFontItem {
    ZsLogFont face{};
    int references = 1;
    ZsTextFont* handle = nullptr; // made on first ZsFontGetHandle
    ~ZsFontItem();
};

struct ZsSoundItem {
    uint32_t kind = 0;
    std::string name;
    std::vector<uint8_t> data; // a sample in memory
    std::string path;          // a music's file, or the file a streamed sample names
    ZsInputFile file = kZsNoFile;
    uint32_t position = 0, size = 0, nameLength = 0, compressed = 0; // streamed
    int references = 1;
    std::shared_ptr<const ZsPcm> pcm; // a sample decoded on its first play
    bool undecodable = false;          // tried once and refused: never tried again
};

// Items by number, 1 to 65535; a freed number is given again to the next item. The table starts
// empty, so that a store is made without asking for memory beyond its own record.
template <class T> struct ZsNumberedItems {
    std::vector<std::unique_ptr<T>> items; // [0] unused once there is an item
    size_t firstFree = 1;                  // no free number below it

    T* Find(int number) const {
        return number > 0 && size_t(number) < items.size() ? items[size_t(number)].get() : nullptr;
    }
    // The number the item got, or 0 when all are taken or memory is short (the item is then
    // dropped).
    int Add(std::unique_ptr<T> item) {
        size_t n = firstFree;
        while (n < items.size() && items[n]) ++n;
        if (n > 65535) return 0;
        if (n >= items.size() && !TryGrowing([&] { items.resize(n + 1); })) return 0;
        items[n] = std::move(item);
        firstFree = n + 1;
        return int(n);
    }
    void Remove(int number) {
        if (!Find(number)) return;
        items[size_t(number)].reset();
        firstFree = std::min(firstFree, size_t(number));
    }
    int Count() const {
        int count = 0;
        for (const auto& item : items) count += item != nullptr;
        return count;
    }
};

// One more user of a bank item: its count, or 0 when the number names no item.
template <class T> int AddItemReference(T* item) {
    return item ? ++item->references : 0;
}
// One user fewer: the count left; when none is left, `end` ends the item.
template <class T, class End> int ReleaseItemReference(T* item, End&& end) {
    if (!item) return 0;
    if (--item->references > 0) return item->references;
    end(*item);
    return 0;
}

struct ZsBankStore {
    ZsNumberedItems<ZsImageItem> images;
    ZsNumberedItems<ZsFontItem> fonts;
    ZsNumberedItems<ZsSoundItem> sounds;
    int batchDepth = 0;
};

// The instance's store, made on first use (null only when memory is short).
ZsBankStore* ZsBankStoreOf(ZsInstance* instance);
ZsImageItem* ZsImageFind(ZsInstance* instance, int image);
// The item's mask (platform 1: its platform mask), made on first use; null without one.
const ZsMask* ZsImageItemMask(ZsImageItem* item, int platform);
// The image turned and scaled as asked, from a small cache of recent transforms; null when
// nothing would be drawn. An angle of 0 with scales of 1 is never asked for.
std::shared_ptr<ZsTransformedImage> ZsImageTransformed(ZsImageItem* item, int angle, float scaleX,
                                                       float scaleY, bool smooth);

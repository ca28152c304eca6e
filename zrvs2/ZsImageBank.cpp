/*
 * Stores pictures as unpacked 32-bit pixels with a surface attached to them, and derives masks and
 * transformed copies from that surface on demand. Adding checks the size, fills the pixels, then
 * attaches the surface; drawing and mask calls read through it. Locking hands out a second surface
 * over the same pixels, and unlocking drops what was derived from them, so each lock needs its
 * unlock. An image released while locked is hidden from lookups and freed by the last unlock. A
 * global generation counter rises along the way so that callers can notice stale data.
 */
#include "zrvs2/ZsImageBank.h"

#include "zrvs2/ZsBankStore.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Transformed copies kept per image: enough for a few objects turning through the same angles.
constexpr size_t kTransformCacheSize = 8;

using zs_format::kImageAlpha;
using zs_format::kImagePackedPixels;

// Unpacks exactly `size` bytes; any other length, a damaged stream or bytes after its end fail.
bool Unpack(const void* data, size_t dataSize, void* out, size_t size) {
    // zlib counts bytes in 32 bits here, so a larger size would be cut by the casts below and the
    // wrong length checked.
    if (dataSize > UINT32_MAX || size > UINT32_MAX) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = uInt(dataSize);
    z.next_out = static_cast<Bytef*>(out);
    z.avail_out = uInt(size);
    const int status = inflate(&z, Z_FINISH);
    // One call must finish the stream, use up the input and fill the output. For a 2 x 2 image the
    // output is 16 bytes: a stream of 12 ends with 4 still free and is refused.
    const bool ok = status == Z_STREAM_END && z.avail_in == 0 && z.avail_out == 0;
    inflateEnd(&z);
    return ok;
}

// The item's header and pixels must be set before this call. The item keeps ownership of the
// pixels, and the alpha flag wins over a transparent colour when both are given.
void AttachSurface(ZsImageItem& item) {
    const ZsImageHeader& h = item.header;
    ZsSurfaceInit(&item.surface);
    ZsSurfaceAttach(&item.surface, item.pixels.get(), h.width, h.height, ptrdiff_t(h.width) * 4);
    if (h.flags & kImageAlpha)
        ZsSurfaceSetAlpha(&item.surface, true);
    else if (h.transparent != kZsNoColour)
        ZsSurfaceSetTransparent(&item.surface, h.transparent);
}

void FreeItem(ZsBankStore* store, int image) {
    store->images.Remove(image);
}

} // namespace

uint64_t g_zsImageGeneration = 1;

ZsTransformedImage::~ZsTransformedImage() {
    ZsSurfaceFree(&surface);
    ZsMaskFree(&mask);
}

const ZsMask* ZsTransformedImage::Mask() {
    // A failed build leaves hasMask false, so a later call tries again.
    if (!hasMask) hasMask = ZsMaskFromSurface(&mask, &surface, info.hotX, info.hotY) == kZsSurfaceOk;
    return hasMask ? &mask : nullptr;
}

ZsImageItem::~ZsImageItem() {
    ++g_zsImageGeneration;
    DropCaches();
    ZsSurfaceFree(&surface);
}

// Needed whenever the pixels may have changed, since the masks and copies were made from the old
// ones. Clearing the list only gives up the item's share: a transformed copy that a caller still
// holds lives on with the old picture.
void ZsImageItem::DropCaches() {
    ZsMaskFree(&mask);
    ZsMaskFree(&platformMask);
    hasMask = hasPlatformMask = false;
    transformed.clear();
    ++version;
    ++g_zsImageGeneration;
}

ZsImageItem* ZsImageFind(ZsInstance* instance, int image) {
    ZsBankStore* store = ZsBankStoreOf(instance);
    ZsImageItem* item = store ? store->images.Find(image) : nullptr;
    // An image past its last release but still locked is treated as missing, so it can gain no new
    // references or locks.
    return item && !item->released ? item : nullptr;
}

std::shared_ptr<ZsTransformedImage> ZsImageTransformed(ZsImageItem* item, int angle, float scaleX,
                                                       float scaleY, bool smooth) {
    if (!item) return nullptr;
    // Brings the angle into 0 to 359 so that equal turns share one cached copy: -90 becomes 270
    // and 725 becomes 5.
    angle = ((angle % 360) + 360) % 360;
    auto& cache = item->transformed;
    for (size_t i = cache.size(); i-- > 0;) {
        auto& t = cache[i];
        // The scales are compared exactly, so values that differ only by rounding get separate
        // copies.
        if (t->angle == angle && t->scaleX == scaleX && t->scaleY == scaleY && t->smooth == smooth) {
            auto found = t;
            cache.erase(cache.begin() + ptrdiff_t(i));
            cache.push_back(found); // most recent last
            return found;
        }
    }
    auto made = std::shared_ptr<ZsTransformedImage>(new (std::nothrow) ZsTransformedImage);
    if (!made) return nullptr;
    made->angle = angle, made->scaleX = scaleX, made->scaleY = scaleY, made->smooth = smooth;
    const ZsImageHeader& h = item->header;
    if (ZsSurfaceCreateTransformed(&made->surface, &item->surface, h.hotX, h.hotY, angle, scaleX, scaleY,
                                   smooth, &made->info) != kZsSurfaceOk)
        return nullptr;
    // Replaces the info from the surface creation with one that also takes the action point into
    // account; if this fails, the first info stays.
    ZsTransformInfo withAction;
    if (ZsTransformGetInfo(h.width, h.height, h.hotX, h.hotY, h.actionX, h.actionY, angle, scaleX, scaleY,
                           &withAction))
        made->info = withAction;
    // The front entry is the one unused for longest, because hits move to the back. Evicting only
    // after the new copy has succeeded keeps a failure from costing a cached one.
    if (cache.size() >= kTransformCacheSize) cache.erase(cache.begin());
    cache.push_back(made);
    return made;
}

int ZsImageAdd(ZsInstance* bank, int width, int height, int hotX, int hotY, int actionX, int actionY,
               uint32_t transparent, uint32_t flags, const void* data, size_t dataSize, const void*) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    // The sides are checked before they are multiplied, and the product is taken in 64 bits, so
    // the pixel count below cannot overflow.
    if (!store || width < 1 || height < 1 || width > zs_format::kImageMaxSide ||
        height > zs_format::kImageMaxSide || int64_t(width) * height > kZsSurfaceMaxPixels)
        return 0;
    const size_t count = size_t(width) * size_t(height), bytes = count * sizeof(ZsPixel);
    std::unique_ptr<ZsImageItem> item(new (std::nothrow) ZsImageItem);
    if (!item) return 0;
    item->pixels.reset(new (std::nothrow) ZsPixel[count]);
    if (!item->pixels) return 0;
    ZsPixel* p = item->pixels.get();
    if (!data) {
        // With alpha, zero pixels are fully see-through; otherwise the fill is the transparent
        // colour itself, or black when there is none.
        const ZsPixel blank =
            (flags & kImageAlpha) ? 0 : ZsColourToPixel(transparent == kZsNoColour ? 0 : transparent);
        std::fill_n(p, count, blank);
    } else if (flags & kImagePackedPixels) {
        if (!Unpack(data, dataSize, p, bytes)) return 0;
    } else {
        // Plain rows must match exactly: a 10 x 4 image needs 160 bytes, neither more nor fewer.
        if (dataSize != bytes) return 0;
        std::memcpy(p, data, bytes);
    }
    if (!(flags & kImageAlpha)) // alpha bytes mean nothing: keep them opaque for the blits
        for (size_t i = 0; i < count; ++i) p[i] |= kZsAlphaMask;
    // The flags are kept as given, so kImagePackedPixels may stay set although the pixels held are
    // unpacked. The header must be filled before AttachSurface reads its size and transparency.
    item->header = {width, height, hotX, hotY, actionX, actionY, transparent, flags};
    AttachSurface(*item);
    ++g_zsImageGeneration;
    return store->images.Add(std::move(item));
}

int ZsImageAddRef(ZsInstance* bank, int image) {
    return AddItemReference(ZsImageFind(bank, image));
}

int ZsImageRelease(ZsInstance* bank, int image) {
    return ReleaseItemReference(ZsImageFind(bank, image), [&](ZsImageItem& item) {
        // Freeing now would leave the locked surfaces pointing at lost pixels, so the item is only
        // marked and ZsImageUnlock frees it.
        if (item.locks > 0) {
            item.released = true; // the attached surfaces still show the pixels
            ++g_zsImageGeneration;
        }
        else
            FreeItem(ZsBankStoreOf(bank), image);
    });
}

int ZsImageGetInfo(ZsInstance* bank, int image, ZsImageInfo* info) {
    ZsImageItem* item = ZsImageFind(bank, image);
    if (!item || !info) return 0;
    info->number = image;
    info->useCount = item->references;
    info->header = item->header;
    return 1;
}

const ZsImageHeader* ZsImageGetHeader(ZsInstance* bank, int image) {
    ZsImageItem* item = ZsImageFind(bank, image);
    return item ? &item->header : nullptr;
}

const ZsSurface* ZsImageGetSurface(ZsInstance* bank, int image) {
    ZsImageItem* item = ZsImageFind(bank, image);
    return item ? &item->surface : nullptr;
}

int ZsImageGetData(ZsInstance* bank, int image, const void** data, size_t* size) {
    ZsImageItem* item = ZsImageFind(bank, image);
    if (!item || !data || !size) return 0;
    *data = item->pixels.get();
    *size = size_t(item->header.width) * size_t(item->header.height) * sizeof(ZsPixel);
    return 1;
}

int ZsImageLock(ZsInstance* bank, int image, ZsSurface* surface, int) {
    ZsImageItem* item = ZsImageFind(bank, image);
    if (!item || !surface) return 0;
    ZsSurfaceInit(surface);
    *surface = item->surface; // the same pixels and transparency, not owned
    // The copy must not claim the pixels, or freeing the caller's surface would release memory
    // that belongs to the item.
    surface->onHeap = false;
    surface->ownsPixels = false;
    ++item->locks;
    ++g_zsImageGeneration;
    return 1;
}

void ZsImageUnlock(ZsInstance* bank, int image, ZsSurface* surface) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    // Looks in the store directly because ZsImageFind hides released images, and those still need
    // their last unlock to be freed.
    ZsImageItem* item = store ? store->images.Find(image) : nullptr;
    if (!item || item->locks == 0) return;
    if (surface) ZsSurfaceInit(surface);
    --item->locks;
    // Runs at every unlock, even while other locks remain, because masks or copies may have been
    // made while this surface was being drawn into.
    item->DropCaches();
    // Must come last, since the item is gone afterwards. With two locks on a released image, the
    // first unlock leaves one and keeps it; the second frees it.
    if (item->released && item->locks == 0) FreeItem(store, image);
}

const ZsMask* ZsImageGetMask(ZsInstance* bank, int image, int platform) {
    return ZsImageItemMask(ZsImageFind(bank, image), platform);
}

// The platform mask is derived from the collision mask, so that one is made first even when only
// the platform mask is wanted. A build that fails is not recorded and is tried again on the next
// call.
const ZsMask* ZsImageItemMask(ZsImageItem* item, int platform) {
    if (!item) return nullptr;
    if (!item->hasMask)
        item->hasMask = ZsMaskFromSurface(&item->mask, &item->surface, item->header.hotX,
                                          item->header.hotY) == kZsSurfaceOk;
    if (!item->hasMask) return nullptr;
    if (!platform) return &item->mask;
    if (!item->hasPlatformMask)
        item->hasPlatformMask = ZsMaskMakePlatform(&item->platformMask, &item->mask, 6) == kZsSurfaceOk;
    return item->hasPlatformMask ? &item->platformMask : nullptr;
}

int ZsImageGetTransformedInfo(ZsInstance* bank, int image, int angle, float scaleX, float scaleY,
                              ZsTransformInfo* info) {
    const ZsImageItem* item = ZsImageFind(bank, image);
    if (!item || !info) return 0;
    const ZsImageHeader& h = item->header;
    return ZsTransformGetInfo(h.width, h.height, h.hotX, h.hotY, h.actionX, h.actionY, angle, scaleX, scaleY,
                              info);
}

int ZsImageCount(ZsInstance* bank) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    return store ? store->images.Count() : 0;
}

int ZsImagePackPixels(const ZsSurface* surface, std::vector<uint8_t>* out) {
    if (!surface || !surface->pixels || !out) return kZsSurfaceBadArgument;
    // Rows are copied one by one into a tight block, since a surface's rows need not lie directly
    // after one another. At width 3, row 2 lands at byte 24.
    std::vector<uint8_t> rows(size_t(surface->width) * size_t(surface->height) * 4);
    for (int32_t y = 0; y < surface->height; ++y)
        std::memcpy(&rows[size_t(y) * size_t(surface->width) * 4], surface->Row(y),
                    size_t(surface->width) * 4);
    // The output is first sized for the worst case; compress2 then sets packed to the length
    // really used, and the vector is cut to it.
    uLongf packed = compressBound(uLong(rows.size()));
    out->resize(packed);
    if (compress2(out->data(), &packed, rows.data(), uLong(rows.size()), zs_format::kChunkCompressionLevel) !=
        Z_OK)
        return kZsSurfaceNoMemory;
    out->resize(packed);
    return kZsSurfaceOk;
}

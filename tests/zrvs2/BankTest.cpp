/*
 * Exercises the image and font banks of an instance: adding an item gives a number, and lookups,
 * locks, masks and releases go by that number. Each test makes its own instance, so numbers and
 * counts start afresh. Test pictures are mostly painted on a surface, packed and handed to the
 * bank, then read back through a locked view, the stored data or the mask. An add that answers 0
 * has failed, and a lookup answers null for a number not in use. A lock is paired with an unlock,
 * and the tests rely on that order when they draw or release.
 */
#include "zrvs2/ZsBank.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsImageBank.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zs_format::kImageAlpha;
using zs_format::kImagePackedPixels;

// Owns one instance for the length of a test, so a failed ASSERT, which returns early, still frees
// it and whatever the test left in it. The conversion lets a Bank be passed straight to the bank
// calls. A copy would free the same instance twice.
struct Bank {
    ZsInstance* instance = ZsInstanceCreate(nullptr, 0);
    ~Bank() { ZsInstanceFree(instance); }
    operator ZsInstance*() const { return instance; }
};

// Pairs creation with the free at the end of the scope. The init comes first because the struct
// has no usable state before it.
struct Surface {
    ZsSurface s;
    Surface(int w, int h) {
        ZsSurfaceInit(&s);
        ZsSurfaceCreate(&s, w, h, nullptr);
    }
    ~Surface() { ZsSurfaceFree(&s); }
};

constexpr uint32_t kGreen = 0x00FF00; // the see-through colour of the pictures below

// A w x h picture: a red square of side `solid` in the top-left corner, the rest see-through.
std::vector<uint8_t> PackedPicture(int w, int h, int solid) {
    Surface p(w, h);
    // The fill has to come before the square, which would otherwise be painted over. Colours carry
    // red in the low byte, so 0x0000FF is red.
    ZsSurfaceFill(&p.s, kGreen);
    ZsSurfaceFillRect(&p.s, 0, 0, solid, solid, 0x0000FF);
    std::vector<uint8_t> packed;
    // EXPECT, not ASSERT: a fatal check returns without a value, which a function with a result
    // cannot do.
    EXPECT_EQ(ZsImagePackPixels(&p.s, &packed), 0);
    return packed;
}

// Returns the new image's number, or 0 on failure. The hot and action points get the four
// different values 1, 2, 3 and 4, so that a mixed-up field shows in the header checks.
int AddPicture(ZsInstance* bank, int w, int h, int solid) {
    const std::vector<uint8_t> packed = PackedPicture(w, h, solid);
    return ZsImageAdd(bank, w, h, 1, 2, 3, 4, kGreen, 0x90 | 8, packed.data(), packed.size(), nullptr);
}

} // namespace

TEST(BankImages, StoredPixelsComeBackWithTheirHeaderAndTransparency) {
    Bank bank;
    const int image = AddPicture(bank, 8, 6, 3);
    ASSERT_NE(image, 0);
    const ZsImageHeader* h = ZsImageGetHeader(bank, image);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->width, 8);
    EXPECT_EQ(h->height, 6);
    EXPECT_EQ(h->hotX, 1);
    EXPECT_EQ(h->actionY, 4);
    EXPECT_EQ(h->flags, 0x98u);

    ZsSurface view;
    ASSERT_EQ(ZsImageLock(bank, image, &view, 0), 1);
    // With a square of side 3 the red pixels have coordinates 0 to 2: (2, 2) is the last red one
    // on the diagonal and (3, 3) the first see-through one.
    EXPECT_EQ(ZsSurfaceGetPixel(&view, 2, 2), 0x0000FFu);
    EXPECT_EQ(ZsSurfaceGetPixel(&view, 3, 3), kGreen);
    uint32_t key = 0;
    EXPECT_EQ(ZsSurfaceGetTransparent(&view, &key), 1);
    EXPECT_EQ(key, kGreen);
    ZsImageUnlock(bank, image, &view);

    const ZsMask* mask = ZsImageGetMask(bank, image, 0);
    ASSERT_NE(mask, nullptr);
    // Comparing the pointers, not the contents, is what proves that the second call built nothing
    // new.
    EXPECT_EQ(ZsImageGetMask(bank, image, 0), mask) << "made once, then kept with the image";
    EXPECT_EQ(ZsMaskTestPoint(mask, 2, 2), 1);
    EXPECT_EQ(ZsMaskTestPoint(mask, 3, 0), 0);
    EXPECT_EQ(mask->hotX, 1);

    // Plain rows from ZsImageGetData rebuild the same picture.
    const void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(ZsImageGetData(bank, image, &data, &size), 1);
    // 8 x 6 pixels of 4 bytes make 192 bytes, with no padding between rows.
    EXPECT_EQ(size, 8u * 6 * 4);
    // The copy gets the plain bytes with different flags, and its red corner shows that both ways
    // of storing lead to the same pixels.
    const int copy = ZsImageAdd(bank, 8, 6, 0, 0, 0, 0, kGreen, 0xA8, data, size, nullptr);
    ASSERT_NE(copy, 0);
    ASSERT_EQ(ZsImageLock(bank, copy, &view, 0), 1);
    EXPECT_EQ(ZsSurfaceGetPixel(&view, 0, 0), 0x0000FFu);
    ZsImageUnlock(bank, copy, &view);
}

TEST(BankImages, ReferencesAreCountedAndTheLastReleaseFreesTheNumber) {
    Bank bank;
    const int a = AddPicture(bank, 4, 4, 2), b = AddPicture(bank, 4, 4, 2);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, a);
    ZsImageInfo info;
    ASSERT_EQ(ZsImageGetInfo(bank, a, &info), 1);
    EXPECT_EQ(info.useCount, 1);
    EXPECT_EQ(ZsImageAddRef(bank, a), 2);
    ASSERT_EQ(ZsImageGetInfo(bank, a, &info), 1);
    // Reads the struct as an array of ints to pin its layout: callers that find the count by
    // position need it 4 bytes from the start.
    EXPECT_EQ(reinterpret_cast<const int32_t*>(&info)[1], 2) << "the use count is the second int";
    EXPECT_EQ(ZsImageRelease(bank, a), 1);
    // A release answers the count that is left, so 0 means the image has just gone; the refused
    // release below answers 0 as well.
    EXPECT_EQ(ZsImageRelease(bank, a), 0);
    EXPECT_EQ(ZsImageGetHeader(bank, a), nullptr);
    EXPECT_EQ(ZsImageRelease(bank, a), 0) << "a gone image is refused, not counted below zero";
    EXPECT_EQ(ZsImageAddRef(bank, a), 0);
    EXPECT_EQ(ZsImageCount(bank), 1);
    // Only b is left at this point, so the next add can take a's old number. A number kept after
    // the last release may therefore come to mean another picture.
    EXPECT_EQ(AddPicture(bank, 4, 4, 2), a) << "the freed number is given again";
    // Zero, a negative number, one far past those given out, and 65536, whose low 16 bits are 0: a
    // lookup has to refuse each without reading outside its table.
    for (int bad : {0, -1, 999, 65536}) {
        EXPECT_EQ(ZsImageGetHeader(bank, bad), nullptr) << bad;
        EXPECT_EQ(ZsImageGetMask(bank, bad, 0), nullptr) << bad;
    }
}

TEST(BankImages, ALockedImageOutlivesItsLastReleaseAndShowsWhatWasDrawn) {
    Bank bank;
    // Null data with size 0 is accepted and makes a blank picture, unlike data of a wrong length.
    const int image = ZsImageAdd(bank, 4, 4, 0, 0, 0, 0, kGreen, 8, nullptr, 0, nullptr);
    ASSERT_NE(image, 0);
    // Asking for the mask before drawing matters: it makes the bank hold a blank mask, which the
    // check after the unlock proves to be replaced.
    EXPECT_EQ(ZsMaskTestRect(ZsImageGetMask(bank, image, 0), 0, 0, 4, 4), 0) << "blank: all see-through";

    ZsSurface view;
    ASSERT_EQ(ZsImageLock(bank, image, &view, 0), 1);
    ZsSurfaceFillRect(&view, 1, 1, 1, 1, 0xFFFFFF);
    ZsImageUnlock(bank, image, &view);
    EXPECT_EQ(ZsMaskTestPoint(ZsImageGetMask(bank, image, 0), 1, 1), 1)
        << "the mask is made again after a lock";

    ASSERT_EQ(ZsImageLock(bank, image, &view, 0), 1);
    // The release happens while the view is still locked, and it answers 0 although the pixels
    // must live on until the unlock.
    EXPECT_EQ(ZsImageRelease(bank, image), 0);
    EXPECT_EQ(ZsImageGetHeader(bank, image), nullptr) << "gone for lookups";
    EXPECT_EQ(ZsSurfaceGetPixel(&view, 1, 1), 0xFFFFFFu) << "the attached pixels stay until the unlock";
    ZsImageUnlock(bank, image, &view);
    EXPECT_EQ(ZsImageCount(bank), 0);
}

TEST(BankImages, BadSizesAndDamagedPixelDataAreRefused) {
    Bank bank;
    const std::vector<uint8_t> good = PackedPicture(4, 4, 2);
    // Each broken stream differs from the good one in a single way: three bytes missing, one byte
    // too many, or the middle byte changed. The XOR with a nonzero value is sure to change it.
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> damaged = good;
    damaged[good.size() / 2] ^= 0x55;
    // These are sound streams for the wrong size: 20 and 12 pixels where a 4 x 4 picture needs 16.
    const std::vector<uint8_t> larger = PackedPicture(4, 5, 2), smaller = PackedPicture(4, 3, 2);
    // 63 bytes, one short of the 64 that plain rows of 4 x 4 pixels take.
    const std::vector<uint8_t> plain(4 * 4 * 4 - 1, 0);
    struct Case {
        const char* what;
        int width, height;
        uint32_t flags;
        const std::vector<uint8_t>* data;
    };
    const Case kCases[] = {
        {.what = "stream cut short", .width = 4, .height = 4, .flags = kImagePackedPixels, .data = &cut},
        {.what = "bytes after the stream",
         .width = 4,
         .height = 4,
         .flags = kImagePackedPixels,
         .data = &trailing},
        {.what = "damaged stream", .width = 4, .height = 4, .flags = kImagePackedPixels, .data = &damaged},
        {.what = "unpacks to more pixels than the size",
         .width = 4,
         .height = 4,
         .flags = kImagePackedPixels,
         .data = &larger},
        {.what = "unpacks to fewer pixels",
         .width = 4,
         .height = 4,
         .flags = kImagePackedPixels,
         .data = &smaller},
        {.what = "plain rows of the wrong length", .width = 4, .height = 4, .flags = 0, .data = &plain},
        {.what = "zero width", .width = 0, .height = 4, .flags = kImagePackedPixels, .data = &good},
        {.what = "negative height", .width = 4, .height = -4, .flags = kImagePackedPixels, .data = &good},
        {.what = "side past the limit",
         .width = 40000,
         .height = 1,
         .flags = kImagePackedPixels,
         .data = &good},
        {.what = "too many pixels",
         .width = 32767,
         .height = 32767,
         .flags = kImagePackedPixels,
         .data = &good},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ZsImageAdd(bank, c.width, c.height, 0, 0, 0, 0, kGreen, c.flags, c.data->data(),
                             c.data->size(), nullptr),
                  0)
            << c.what;
    // A refused add must leave nothing behind, neither a number in use nor a count.
    EXPECT_EQ(ZsImageCount(bank), 0);
    EXPECT_EQ(ZsImageAdd(nullptr, 4, 4, 0, 0, 0, 0, kGreen, 0, nullptr, 0, nullptr), 0);
}

TEST(BankImages, AlphaImagesKeepTheirAlphaAndOthersAreOpaque) {
    Bank bank;
    // Stored pixels hold alpha in the top byte and red below it, unlike the colours above, where
    // red is the low byte.
    std::vector<uint32_t> rows = {0x80FF0000, 0x00FF0000}; // half and fully see-through red
    const int alpha = ZsImageAdd(bank, 2, 1, 0, 0, 0, 0, kZsNoColour, kImageAlpha, rows.data(), 8, nullptr);
    const int opaque = ZsImageAdd(bank, 2, 1, 0, 0, 0, 0, kZsNoColour, 0, rows.data(), 8, nullptr);
    ASSERT_NE(alpha, 0);
    ASSERT_NE(opaque, 0);
    EXPECT_EQ(ZsMaskTestPoint(ZsImageGetMask(bank, alpha, 0), 0, 0), 1);
    EXPECT_EQ(ZsMaskTestPoint(ZsImageGetMask(bank, alpha, 0), 1, 0), 0);
    // Both images get the same bytes; without the alpha flag the top byte is ignored, so the pixel
    // with alpha 0 is solid too.
    EXPECT_EQ(ZsMaskTestRect(ZsImageGetMask(bank, opaque, 0), 0, 0, 2, 1), 1);
    EXPECT_EQ(ZsMaskTestPoint(ZsImageGetMask(bank, opaque, 0), 1, 0), 1) << "no key, no alpha: all solid";
}

TEST(BankImages, PlatformMaskAndTransformedInfo) {
    Bank bank;
    const int image = AddPicture(bank, 10, 10, 10); // solid all over
    const ZsMask* platform = ZsImageGetMask(bank, image, 1);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(ZsMaskTestRect(platform, 0, 0, 10, 6), 1);
    EXPECT_EQ(ZsMaskTestRect(platform, 0, 6, 10, 4), 0) << "only the top 6 rows stand";

    ZsTransformInfo turned, expected;
    ASSERT_EQ(ZsImageGetTransformedInfo(bank, image, 90, 2.0f, 1.0f, &turned), 1);
    // The expected values come from the same size and points that AddPicture stores, so the bank
    // must feed its header unchanged into the transform.
    ASSERT_EQ(ZsTransformGetInfo(10, 10, 1, 2, 3, 4, 90, 2.0f, 1.0f, &expected), 1);
    EXPECT_EQ(turned.width, expected.width);
    EXPECT_EQ(turned.height, expected.height);
    EXPECT_EQ(turned.hotX, expected.hotX);
    EXPECT_EQ(turned.actionY, expected.actionY);
    EXPECT_EQ(ZsImageGetTransformedInfo(bank, 0, 0, 1, 1, &turned), 0);
}

TEST(BankFonts, FacesAreStoredCountedAndGoneAtTheLastRelease) {
    Bank bank;
    ZsLogFont face;
    face.height = -13;
    face.weight = 700;
    face.italic = 1;
    std::strcpy(face.faceName, "Arial");
    // The flag says that the pointer is a ZsLogFont; without it the bank reads the pointer as the
    // stored item built below.
    const int bare = ZsFontAdd(bank, kZsFontBareFace, &face, 0, 0);
    ASSERT_NE(bare, 0);

    // The 72-byte bank item: a head the bank ignores, then the face in stored byte order.
    uint8_t item[zs_format::kFontItemSize];
    std::memset(item, 0xEE, zs_format::kFontHeadSize);
    ZsLogFontToBytes(face, item + zs_format::kFontHeadSize);
    // Must follow the conversion, which writes the name as well. Filling the whole field leaves no
    // terminating NUL, so the bank has to end the name itself, at 31 characters.
    std::memset(item + zs_format::kFontHeadSize + zs_format::kFaceNameAt, 'x', zs_format::kFaceNameSize);
    const int stored = ZsFontAdd(bank, 0, item, 0, 0);
    ASSERT_NE(stored, 0);

    ZsFontInfo info;
    ASSERT_EQ(ZsFontGetInfo(bank, bare, &info), 1);
    EXPECT_EQ(info.useCount, 1);
    EXPECT_EQ(info.face.height, -13);
    EXPECT_STREQ(info.face.faceName, "Arial");
    ASSERT_EQ(ZsFontGetInfo(bank, stored, &info), 1);
    EXPECT_EQ(info.face.weight, 700);
    EXPECT_EQ(info.face.italic, 1);
    EXPECT_EQ(std::strlen(info.face.faceName), 31u) << "an unended name is cut inside its field";

    EXPECT_EQ(ZsFontAddRef(bank, bare), 2);
    EXPECT_NE(ZsFontGetHandle(bank, bare), nullptr);
    EXPECT_EQ(ZsFontGetHandle(bank, bare), ZsFontGetHandle(bank, bare));
    EXPECT_EQ(ZsFontRelease(bank, bare), 1);
    // The extra reference made the count 2, so two releases are needed before the number is gone.
    EXPECT_EQ(ZsFontRelease(bank, bare), 0);
    EXPECT_EQ(ZsFontGetInfo(bank, bare, &info), 0);
    EXPECT_EQ(ZsFontGetHandle(bank, bare), nullptr);
    EXPECT_EQ(ZsFontAdd(bank, 0, nullptr, 0, 0), 0);
    // The refused null face added nothing and the bare face is gone, which leaves the stored one.
    EXPECT_EQ(ZsFontCount(bank), 1);
}

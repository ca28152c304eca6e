#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsImageImport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

namespace {

// Pictures written by the test itself: 3 x 2, with a see-through pixel in the RGBA ones.
const unsigned char kRgba[] = {255, 0,  0,  255, 0,  255, 0,  255, 0,  0,  255, 255,
                               10,  20, 30, 255, 40, 50,  60, 128, 70, 80, 90,  0};

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

std::vector<unsigned char> Write(const char* format, int channels) {
    std::vector<unsigned char> rgb, out;
    const unsigned char* pixels = kRgba;
    if (channels == 3) {
        for (int i = 0; i < 6; ++i) rgb.insert(rgb.end(), kRgba + i * 4, kRgba + i * 4 + 3);
        pixels = rgb.data();
    }
    std::string f = format;
    if (f == "png") stbi_write_png_to_func(Append, &out, 3, 2, channels, pixels, 3 * channels);
    if (f == "bmp") stbi_write_bmp_to_func(Append, &out, 3, 2, channels, pixels);
    if (f == "tga") stbi_write_tga_to_func(Append, &out, 3, 2, channels, pixels);
    if (f == "jpg") stbi_write_jpg_to_func(Append, &out, 3, 2, channels, pixels, 100);
    return out;
}

struct Target {
    ZsSurface s;
    Target(int w, int h) {
        ZsSurfaceInit(&s);
        ZsSurfaceCreate(&s, w, h, nullptr);
        ZsSurfaceFill(&s, 0);
    }
    ~Target() { ZsSurfaceFree(&s); }
};

#if defined(__SANITIZE_ADDRESS__)
// The largest block asked of the allocator while watching, seen through the sanitizer's hooks.
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
void NoteAllocation(const volatile void*, size_t size) {
    if (!g_watching) return;
    size_t seen = g_largest;
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}
void NoteFree(const volatile void*) {}
#endif

} // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

TEST(GraphicsImageImport, LosslessFormatsDecodePixelExact) {
    struct Case {
        const char* format;
        int channels;
        bool alpha;
    };
    const Case kCases[] = {
        {"png", 4, true}, {"png", 3, false}, {"bmp", 3, false}, {"tga", 4, true}, {"tga", 3, false}};
    for (const Case& c : kCases) {
        std::vector<unsigned char> file = Write(c.format, c.channels);
        ZsPictureInfo info;
        ASSERT_EQ(ZsPictureReadInfo(file.data(), file.size(), &info), kZsPictureOk) << c.format;
        EXPECT_EQ(info.width, 3) << c.format;
        EXPECT_EQ(info.height, 2) << c.format;
        Target t(3, 2);
        file.resize(file.size() + 7, 0xAB); // what follows a picture in a data file does not matter
        ASSERT_EQ(ZsPictureDecode(file.data(), file.size(), &t.s), kZsPictureOk) << c.format;
        EXPECT_EQ(t.s.hasAlpha, c.alpha) << c.format;
        for (int i = 0; i < 6; ++i) {
            const unsigned char* p = kRgba + i * 4;
            EXPECT_EQ(t.s.Row(i / 3)[i % 3], ZsMakePixel(p[0], p[1], p[2], c.alpha ? p[3] : 255))
                << c.format << " " << c.channels << " pixel " << i;
        }
    }
}

TEST(GraphicsImageImport, JpegDecodesClose) {
    std::vector<unsigned char> file = Write("jpg", 3);
    Target t(3, 2);
    ASSERT_EQ(ZsPictureDecode(file.data(), file.size(), &t.s), kZsPictureOk);
    EXPECT_FALSE(t.s.hasAlpha);
    EXPECT_GT(ZsPixelR(t.s.Row(0)[0]), 150u); // a lossy red stays red
    EXPECT_LT(ZsPixelB(t.s.Row(0)[0]), 100u);
}

// The checks made before the decoder runs let every well-formed picture through: progressive
// JPEGs with tables between their scans, interlaced PNGs, and the other formats (the fuzzing
// seeds, written by an image tool).
TEST(GraphicsImageImport, WellFormedPicturesOfEveryKindPassTheChecks) {
    const std::string folder = std::string(ZR_SOURCE_DIR) + "/fuzz/corpus/pictures/";
    for (const char* name : {"plain-png", "interlaced-png", "baseline-jpeg", "progressive-jpeg", "plain-bmp",
                             "plain-gif", "alpha-tga"}) {
        std::ifstream in(folder + name, std::ios::binary);
        const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(file.empty()) << name;
        ZsPictureInfo info;
        ASSERT_EQ(ZsPictureReadInfo(file.data(), file.size(), &info), kZsPictureOk) << name;
        Target t(info.width, info.height);
        EXPECT_EQ(ZsPictureDecode(file.data(), file.size(), &t.s), kZsPictureOk) << name;
    }
}

TEST(GraphicsImageImport, BadPicturesAreRefusedCleanly) {
    std::vector<unsigned char> png = Write("png", 4);
    Target t(3, 2), small(2, 1);

    std::vector<unsigned char> garbage(64, 0x5A);
    ZsPictureInfo info;
    EXPECT_EQ(ZsPictureReadInfo(garbage.data(), garbage.size(), &info), kZsPictureUnknown);
    EXPECT_EQ(ZsPictureDecode(garbage.data(), garbage.size(), &t.s), kZsPictureUnknown);

    std::vector<unsigned char> cut(png.begin(), png.begin() + 40); // header whole, pixels missing
    EXPECT_EQ(ZsPictureReadInfo(cut.data(), cut.size(), &info), kZsPictureOk);
    EXPECT_EQ(ZsPictureDecode(cut.data(), cut.size(), &t.s), kZsPictureBroken);

    // Headers that claim more pixels than a surface may have: refused before decoding.
    auto claim = [&](uint32_t w, uint32_t h) {
        std::vector<unsigned char> f = png;
        if (f.size() < 24) return f; // no header to change: the test fails on the answers
        for (int i = 0; i < 4; ++i)
            f[16 + i] = uint8_t(w >> (24 - 8 * i)), f[20 + i] = uint8_t(h >> (24 - 8 * i));
        return f;
    };
    std::vector<unsigned char> wide = claim(9000, 8000), huge = claim(20000, 20000);
    EXPECT_EQ(ZsPictureReadInfo(wide.data(), wide.size(), &info), kZsPictureTooLarge);
    EXPECT_EQ(ZsPictureDecode(wide.data(), wide.size(), &t.s), kZsPictureTooLarge);
    EXPECT_NE(ZsPictureReadInfo(huge.data(), huge.size(), &info), kZsPictureOk);
    EXPECT_NE(ZsPictureDecode(huge.data(), huge.size(), &t.s), kZsPictureOk);
    EXPECT_EQ(info.width, 3); // left as the last good answer

    EXPECT_EQ(ZsPictureReadInfo(nullptr, 10, &info), kZsPictureBadArgument);
    EXPECT_EQ(ZsPictureReadInfo(png.data(), 0, &info), kZsPictureBadArgument);
    ZsSurface none;
    ZsSurfaceInit(&none);
    EXPECT_EQ(ZsPictureDecode(png.data(), png.size(), &none), kZsPictureBadArgument);

    // A surface smaller than the picture takes what fits.
    ASSERT_EQ(ZsPictureDecode(png.data(), png.size(), &small.s), kZsPictureOk);
    EXPECT_EQ(small.s.Row(0)[1], ZsMakePixel(0, 255, 0));
}

TEST(GraphicsImageImport, PicturesAreReadFromAnInputFileAtItsPosition) {
    std::vector<unsigned char> block(5, 0xEE), png = Write("png", 4);
    block.insert(block.end(), png.begin(), png.end());
    block.insert(block.end(), 9, 0xCD); // the next item of the data file
    ZsMemoryFile file;
    ZsMemoryFileInit(&file);
    ASSERT_NE(ZsMemoryFileOpen(&file, block.data(), block.size()), kZsNoFile);
    ASSERT_EQ(ZsFileSeek(file.handle, 5), 0);
    ZsPictureInfo info;
    ASSERT_EQ(ZsPictureReadInfoFromFile(file.handle, &info), kZsPictureOk);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(ZsFileTell(file.handle), 5); // the header read leaves the position
    Target t(3, 2);
    ASSERT_EQ(ZsPictureDecodeFromFile(file.handle, &t.s), kZsPictureOk);
    EXPECT_EQ(t.s.Row(1)[1], ZsMakePixel(40, 50, 60, 128));
    ZsMemoryFileClose(&file);

    std::vector<unsigned char> cut(png.begin(), png.begin() + 50);
    ASSERT_NE(ZsMemoryFileOpen(&file, cut.data(), cut.size()), kZsNoFile);
    EXPECT_EQ(ZsPictureDecodeFromFile(file.handle, &t.s), kZsPictureBroken);
    ZsMemoryFileClose(&file);
    EXPECT_EQ(ZsPictureReadInfoFromFile(kZsNoFile, &info), kZsPictureBadArgument);
}

// A chunk that claims more bytes than the data holds: a 3 x 2 picture whose image data says
// 1.6 GB. Refused before the decoder sizes a buffer for that length, from memory and from a file.
TEST(GraphicsImageImport, AChunkPastTheEndIsRefusedBeforeAnythingIsSizedForIt) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocation hooks are the sanitizer's";
#else
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree) != 0;
    ASSERT_TRUE(hooked);
    std::vector<unsigned char> png = Write("png", 4);
    const std::string type = "IDAT";
    const auto found = std::search(png.begin(), png.end(), type.begin(), type.end());
    ASSERT_NE(found, png.end());
    const size_t idat = size_t(found - png.begin()) - 4; // the chunk's length before its type
    const unsigned char claimed[4] = {0x61, 0x00, 0x00, 0x00};
    std::copy(claimed, claimed + 4, png.begin() + long(idat));
    Target t(3, 2);
    ZsMemoryFile file;
    ZsMemoryFileInit(&file);
    ASSERT_NE(ZsMemoryFileOpen(&file, png.data(), png.size()), kZsNoFile);
    g_largest = 0, g_watching = true;
    const int fromMemory = ZsPictureDecode(png.data(), png.size(), &t.s);
    const int fromFile = ZsPictureDecodeFromFile(file.handle, &t.s);
    g_watching = false;
    ZsMemoryFileClose(&file);
    EXPECT_EQ(fromMemory, kZsPictureBroken);
    EXPECT_EQ(fromFile, kZsPictureBroken);
    EXPECT_LT(g_largest.load(), size_t(1) << 20);
#endif
}

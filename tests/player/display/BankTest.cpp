// The application's resource banks: offset tables read against their banks, items loaded on first
// use from plain and compressed banks, references brought to each frame's uses, temporary music
// files, and refusal of every size and offset that lies.
#include "player/app/AppRelease.h"
#include "player/display/ResourceBanks.h"

#include "platform/Files.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/BankWriter.h"
#include "tests/support/Scratch.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSound.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace zrtest;

// Chunks written into a file, with the places of their bodies as the loader notes them.
class PlacedChunks : public ChunkList {
public:
    std::vector<AppChunkPlace> places;

protected:
    void onChunk(uint16_t id, size_t headerPosition, std::span<const uint8_t> body) override {
        places.push_back({int64_t(headerPosition + 8), uint32_t(body.size()), id, 0});
    }
};

// An application record over a file of bank chunks.
class Banks {
public:
    ScratchFolder scratch;
    AppRecord* app = NewAppRecord();

    explicit Banks(const PlacedChunks& chunks, bool compressed = false, bool notePlaces = true) {
        const std::string path = scratch.nativeFile("banks.bin");
        EXPECT_TRUE(SaveBytes(path, chunks.bytes().view()));
        app->dataFile = ZsFileOpen(scratch.playerFile("banks.bin"), 0);
        app->dataFilePath = scratch.playerFile("banks.bin");
        app->bank = ZsInstanceCreate(nullptr, 0);
        g_player.instance = app->bank;
        if (compressed) app->header.flagsA |= kAppFlagABanks;
        PlCreateFolder(scratch.playerFile("temp"));
        app->tempFolder = scratch.playerFile("temp");
        if (notePlaces)
            for (const AppChunkPlace& p : chunks.places) {
                if (p.id >= 0x6666 && p.id < 0x666A) app->banks[p.id - 0x6666] = p;
                if (p.id >= 0x5555 && p.id < 0x5559) app->bankOffsets[p.id - 0x5555] = p;
            }
        AddApp(app);
        SetCurrentApp(app);
    }
    ~Banks() {
        ReleaseAllResources(app);
        ZsFileClose(app->dataFile);
        app->dataFile = kZsNoFile;
        ZsInstance* bank = app->bank;
        FreeApplication(app);
        ZsInstanceFree(bank);
        g_player.instance = nullptr;
    }
    int Read() { return ReadResourceBanks(app); }
    int References(int type, uint16_t handle) { return ResourceUseCount(app, type, handle); }
    std::string TempFile(const std::string& name) { return scratch.native() + "/temp/" + name; }
};

const std::vector<uint8_t> kSample = {1, 2, 3, 4, 5, 6, 7, 8};

std::vector<std::optional<Bytes>> SomeImages() {
    return {std::nullopt, ImageItem(Picture("ab\ncd\n", 1, 0)), ImageItem(Picture("a.a\n", 0, 0))};
}

PlacedChunks EveryBank(bool compressed) {
    PlacedChunks c;
    AddBank(c, kBankImages, SomeImages(), compressed);
    AddBank(c, kBankFonts, {FontItem("Arial", -12, 700)}, compressed);
    AddBank(c, kBankSounds, {SoundItem("Bleep", kSample), SoundItem("", kSample, 0x10)}, compressed);
    AddBank(c, kBankMusics, {MusicItem("Tune", TinyMidi()), MusicItem("Two", TinyMidi())}, compressed);
    return c;
}

std::vector<uint8_t> FileBytes(const std::string& nativePath) {
    std::ifstream in(nativePath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class EveryBankTest : public testing::TestWithParam<bool> {};

TEST_P(EveryBankTest, ItemsLoadOnFirstUseAndAreShared) {
    Banks b(EveryBank(GetParam()), GetParam());
    ASSERT_EQ(b.Read(), 0);
    AppRecord* app = b.app;

    // No item for the empty slot, the index of none, or one past the count.
    EXPECT_EQ(GetResourceHandle(app, kResourceImage, 0), 0);
    EXPECT_EQ(GetResourceHandle(app, kResourceImage, kNoResource), 0);
    EXPECT_EQ(GetResourceHandle(app, kResourceImage, 3), 0);
    EXPECT_EQ(GetResourceHandle(app, kResourceFont, 1), 0);

    const uint16_t image = GetResourceHandle(app, kResourceImage, 1);
    ASSERT_NE(image, 0);
    const ZsImageHeader* h = ZsImageGetHeader(app->bank, image);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->width, 2);
    EXPECT_EQ(h->height, 2);
    EXPECT_EQ(h->hotX, 1);
    ZsSurface s;
    ASSERT_TRUE(ZsImageLock(app->bank, image, &s, 0));
    EXPECT_EQ(ZsSurfaceGetPixel(&s, 1, 1), PictureColour('d'));
    ZsImageUnlock(app->bank, image, &s);
    EXPECT_EQ(GetResourceHandle(app, kResourceImage, 1), image); // loaded once, counted twice
    EXPECT_EQ(b.References(kResourceImage, image), 2);
    EXPECT_EQ(ZsImageCount(app->bank), 1);

    const uint16_t font = GetResourceHandle(app, kResourceFont, 0);
    ZsFontInfo face;
    ASSERT_TRUE(ZsFontGetInfo(app->bank, font, &face));
    EXPECT_STREQ(face.face.faceName, "Arial");
    EXPECT_EQ(face.face.height, -12);
    EXPECT_EQ(face.face.weight, 700);

    ZsSoundInfo sound;
    ASSERT_TRUE(ZsSoundGetInfo(app->bank, GetResourceHandle(app, kResourceSound, 0), &sound));
    EXPECT_EQ(sound.kind, uint32_t(kZsSoundInMemory));
    EXPECT_EQ(sound.size, kSample.size());
    ASSERT_TRUE(ZsSoundGetInfo(app->bank, GetResourceHandle(app, kResourceSound, 1), &sound));
    EXPECT_EQ(sound.kind, 0x10u); // streamed: the data stays in the file
    EXPECT_EQ(sound.size, kSample.size());

    // A music becomes a temporary MIDI file holding exactly its data.
    const uint16_t music = GetResourceHandle(app, kResourceMusic, 0);
    char path[520];
    ASSERT_GT(ZsSoundGetFileName(app->bank, music, path, sizeof path), 0);
    EXPECT_EQ(FileBytes(PlNativePath(path)), TinyMidi());
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, EveryBankTest, testing::Bool());

} // namespace

namespace {

// Tables that lie about their banks are refused with a file error; the banks then hold nothing.
TEST(BankTablesTest, MisplacedTablesAndOffsetsAreRefused) {
    struct Case {
        const char* what;
        std::function<PlacedChunks()> chunks;
    };
    const Case kCases[] = {
        {"table without its bank",
         [] {
             PlacedChunks c;
             c.chunk(0x5555, Bytes().u32(4));
             return c;
         }},
        {"table before its bank",
         [] {
             PlacedChunks c;
             c.chunk(0x5555, Bytes().u32(4));
             c.chunk(0x6666, BankBodies(kBankImages, SomeImages(), false).bank);
             return c;
         }},
        {"offset past the bank's body",
         [] {
             PlacedChunks c;
             BankChunks b = BankBodies(kBankImages, SomeImages(), false);
             c.chunk(0x6666, b.bank);
             c.chunk(0x5555, Bytes().u32(uint32_t(b.bank.size())));
             return c;
         }},
        {"a table read against another type's bank",
         [] {
             PlacedChunks c;
             c.chunk(0x6667, BankBodies(kBankFonts, {FontItem("Arial", 10)}, false).bank);
             c.chunk(0x5555, Bytes().u32(4));
             return c;
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Banks b(c.chunks());
        EXPECT_EQ(b.Read(), 9);
        EXPECT_EQ(GetResourceHandle(b.app, kResourceImage, 0), 0);
    }
}

// Items whose sizes lie stay absent (handle 0); nothing outside the bank is read.
TEST(BankItemsTest, BrokenItemsAreAbsent) {
    auto image = [](auto change) {
        ImageSpec spec = Picture("ab\ncd\n");
        change(spec);
        return ImageItem(spec);
    };
    Bytes lyingSound = SoundItem("Name", kSample);
    lyingSound.patchU32(20, 100); // name longer than the data
    Bytes hugeSound = SoundItem("", kSample);
    hugeSound.patchU32(8, 0x7FFFFFFF);
    Bytes shortFont = FontItem("Arial", 10);
    shortFont.vector().resize(40);
    const std::vector<std::optional<Bytes>> images = {
        image([](ImageSpec& s) { s.declaredLength = 0; }),       // no data
        image([](ImageSpec& s) { s.declaredLength = 1 << 20; }), // data past the bank
        image([](ImageSpec& s) { s.width = 3; }),                // data for another size
        image([](ImageSpec& s) { s.width = 0; }),                // no size: 8 x 8, data for 2 x 2
        Bytes().zeros(20),                                       // a header cut short
    };
    PlacedChunks c;
    AddBank(c, kBankImages, images, false);
    AddBank(c, kBankSounds, {lyingSound, hugeSound}, false);
    AddBank(c, kBankFonts, {shortFont}, false);
    Banks b(c);
    ASSERT_EQ(b.Read(), 0);
    for (uint32_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(GetResourceHandle(b.app, kResourceImage, i), 0) << i;
    EXPECT_EQ(GetResourceHandle(b.app, kResourceSound, 0), 0);
    EXPECT_EQ(GetResourceHandle(b.app, kResourceSound, 1), 0);
    EXPECT_EQ(GetResourceHandle(b.app, kResourceFont, 0), 0);
    EXPECT_EQ(ZsImageCount(b.app->bank), 0);
}

TEST(BankItemsTest, PackedItemsThatLieAreAbsent) {
    Bytes bomb = PackedItem(kBankImages, ImageItem(Picture("ab\n")));
    bomb.patchU32(0, 0xF0000000); // unpacked size far beyond what the packed bytes can give
    Bytes wrongSize = PackedItem(kBankFonts, FontItem("Arial", 10));
    wrongSize.patchU32(0, 71); // a font record is 72 bytes
    Bytes cut = PackedItem(kBankImages, ImageItem(Picture("ab\n")));
    cut.vector().resize(cut.size() - 3);
    PlacedChunks c;
    c.chunk(0x6666, Bytes().u32(0).raw(bomb).raw(cut));
    c.chunk(0x5555, Bytes().u32(4).u32(uint32_t(4 + bomb.size())));
    AddBank(c, kBankFonts, {std::nullopt}, false);
    c.chunk(0x6667, Bytes().u32(0).raw(wrongSize));
    c.chunk(0x5556, Bytes().u32(4));
    Banks b(c, true);
    ASSERT_EQ(b.Read(), 0);
    EXPECT_EQ(GetResourceHandle(b.app, kResourceImage, 0), 0);
    EXPECT_EQ(GetResourceHandle(b.app, kResourceImage, 1), 0);
    EXPECT_EQ(GetResourceHandle(b.app, kResourceFont, 0), 0);
}

// A frame change brings every item to the frame's uses: table of (references before, uses) ->
// (references after, handle given back).
TEST(FrameResourcesTest, ReferencesFollowTheFramesUses) {
    PlacedChunks c;
    AddBank(c, kBankImages,
            {ImageItem(Picture("a\n")), ImageItem(Picture("b\n")), ImageItem(Picture("c\n")),
             ImageItem(Picture("d\n")), std::nullopt},
            false);
    AddBank(c, kBankSounds, {SoundItem("", kSample)}, false);
    Banks b(c);
    ASSERT_EQ(b.Read(), 0);
    AppRecord* app = b.app;
    const uint16_t used = GetResourceHandle(app, kResourceImage, 0); // 1 reference
    const uint16_t fewer = GetResourceHandle(app, kResourceImage, 1);
    for (int i = 0; i < 3; ++i) GetResourceHandle(app, kResourceImage, 1); // 4 references
    ASSERT_NE(GetResourceHandle(app, kResourceImage, 2), 0);               // unused by the next frame
    const uint16_t playing = GetResourceHandle(app, kResourceSound, 0);
    ZsSoundPlay(app->bank, playing, 0);

    ResourceUseCounts uses;
    ASSERT_TRUE(PrepareResourceUseCounts(app, &uses));
    ASSERT_EQ(uses[kResourceImage].size(), 6u);
    uses[kResourceImage] = {3, 2, 0, 2, 1, 0}; // item 3 not loaded yet, item 4 an empty slot
    UpdateFrameResources(app, &uses);

    EXPECT_EQ(b.References(kResourceImage, used), 3);
    EXPECT_EQ(b.References(kResourceImage, fewer), 2);
    // The unused item went (the library may give its number to the next item loaded).
    EXPECT_EQ(ResourceBanksOf(app)->banks[kResourceImage].handles[2], 0);
    EXPECT_EQ(ZsImageCount(app->bank), 3);
    EXPECT_EQ(b.References(kResourceSound, playing), 1); // kept while it plays
    EXPECT_EQ(uses[kResourceImage][0], used);
    EXPECT_EQ(uses[kResourceImage][1], fewer);
    EXPECT_EQ(uses[kResourceImage][2], 0u);
    const uint16_t loaded = uint16_t(uses[kResourceImage][3]);
    ASSERT_NE(loaded, 0);
    EXPECT_EQ(b.References(kResourceImage, loaded), 2);
    EXPECT_EQ(uses[kResourceImage][4], 0u); // the empty slot cannot load

    // Remapping turns the indexes of stored words into these handles.
    SetCurrentApp(app);
    uint16_t words[] = {3, kNoResource, 9};
    for (uint16_t& w : words) RemapResourceHandle(&w, kResourceImage, intptr_t(&uses), 0);
    EXPECT_EQ(words[0], loaded);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 0); // beyond the count: no item, though the library may have a handle 9

    // Once stopped, the sound goes at the next frame change that does not use it.
    ZsSoundStop(app->bank, kZsSoundTypeSample, 0);
    ASSERT_TRUE(PrepareResourceUseCounts(app, &uses));
    UpdateFrameResources(app, &uses);
    EXPECT_EQ(ZsSoundCount(app->bank), 0);
    EXPECT_EQ(ZsImageCount(app->bank), 0);
}

TEST(FrameResourcesTest, CountingIgnoresWordsOutsideTheBank) {
    PlacedChunks c;
    AddBank(c, kBankImages, {ImageItem(Picture("a\n")), ImageItem(Picture("b\n"))}, false);
    Banks b(c);
    ASSERT_EQ(b.Read(), 0);
    const uint16_t handle = GetResourceHandle(b.app, kResourceImage, 1);
    ResourceUseCounts uses;
    ASSERT_TRUE(PrepareResourceUseCounts(b.app, &uses));
    uint16_t words[] = {0, 1, 1, 2, kNoResource};
    for (uint16_t& w : words) CountResourceUse(&w, kResourceImage, intptr_t(&uses), 0);
    EXPECT_EQ(uses[kResourceImage], (std::vector<uint32_t>{1, 2, 0}));
    uint16_t handles[] = {handle, 0, 40000};
    for (uint16_t& w : handles) CountResourceHandleUse(&w, kResourceImage, intptr_t(&uses), 0);
    EXPECT_EQ(uses[kResourceImage], (std::vector<uint32_t>{1, 3, 0}));

    // Objects loading their resources later add without releasing anything.
    ASSERT_TRUE(PrepareResourceUseCounts(b.app, &uses));
    uses[kResourceImage][0] = 1;
    AddResources(b.app, &uses);
    EXPECT_EQ(b.References(kResourceImage, handle), 1);
    EXPECT_NE(uses[kResourceImage][0], 0u);
}

TEST(MusicFilesTest, EachMusicHasItsFileUntilItsLastRelease) {
    PlacedChunks c;
    AddBank(c, kBankMusics, {MusicItem("a", TinyMidi()), MusicItem("b", TinyMidi()), MusicItem("c", {})},
            false);
    Banks b(c);
    ASSERT_EQ(b.Read(), 0);
    std::vector<std::string> files;
    for (uint32_t i = 0; i < 3; ++i) {
        const uint16_t music = GetResourceHandle(b.app, kResourceMusic, i);
        char path[520];
        ASSERT_GT(ZsSoundGetFileName(b.app->bank, music, path, sizeof path), 0);
        files.push_back(path);
        EXPECT_TRUE(PlIsRegularFile(path));
    }
    // Files of one run are numbered one after the other.
    const auto number = [](const std::string& path) {
        const size_t at = path.rfind("Mid");
        return std::stoi(path.substr(at + 3));
    };
    EXPECT_EQ(number(files[1]), number(files[0]) + 1);
    EXPECT_EQ(number(files[2]), number(files[0]) + 2);
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".mid");

    // A music that plays survives a frame change that does not use it; the others go, with their files.
    ZsSoundPlay(b.app->bank, GetResourceHandle(b.app, kResourceMusic, 1), 0);
    ResourceUseCounts uses;
    ASSERT_TRUE(PrepareResourceUseCounts(b.app, &uses));
    UpdateFrameResources(b.app, &uses);
    EXPECT_FALSE(PlIsRegularFile(files[0]));
    EXPECT_TRUE(PlIsRegularFile(files[1]));
    EXPECT_FALSE(PlIsRegularFile(files[2]));
    StopApplicationSounds(b.app);
    EXPECT_EQ(ZsSoundIsPlaying(b.app->bank, 2), 0);
    ReleaseAllResources(b.app);
    EXPECT_FALSE(PlIsRegularFile(files[1]));
    EXPECT_EQ(ZsSoundCount(b.app->bank), 0);
}

TEST(ReverseMapTest, GrowsPastTheHandle) {
    PlacedChunks c;
    AddBank(c, kBankImages, {ImageItem(Picture("a\n"))}, false);
    Banks b(c);
    ASSERT_EQ(b.Read(), 0);
    const ImageSpec dot = Picture("z\n");
    for (int i = 1; i < 300; ++i)
        ZsImageAdd(b.app->bank, 1, 1, 0, 0, 0, 0, 0, 0, dot.colours.data(), 4, nullptr);
    const uint16_t handle = GetResourceHandle(b.app, kResourceImage, 0);
    EXPECT_EQ(handle, 300);
    const ResourceBank& bank = ResourceBanksOf(b.app)->banks[kResourceImage];
    EXPECT_EQ(bank.reverseCapacity, 556u);
    EXPECT_EQ(ResourceIndexOf(b.app, kResourceImage, 300), 0);
    EXPECT_EQ(ResourceIndexOf(b.app, kResourceImage, 60000), kNoResource);
}

TEST(RunTimeImagesTest, GoAtTheNextFrameChange) {
    PlacedChunks c;
    AddBank(c, kBankImages, {ImageItem(Picture("a\n"))}, false);
    Banks b(c);
    ASSERT_EQ(b.Read(), 0);
    const ImageSpec dot = Picture("z\n");
    const int made = ZsImageAdd(b.app->bank, 1, 1, 0, 0, 0, 0, 0, 0, dot.colours.data(), 4, nullptr);
    ZsImageAddRef(b.app->bank, made);
    MarkRunTimeImage(b.app, uint16_t(made));
    ResourceUseCounts uses;
    ASSERT_TRUE(PrepareResourceUseCounts(b.app, &uses));
    UpdateFrameResources(b.app, &uses);
    EXPECT_EQ(ZsImageGetHeader(b.app->bank, made), nullptr);
}

} // namespace

// Once the application's banks are released, a late release or reference through them reaches
// nothing: the freed number may already name another application's item.
TEST(ReleasedBanksTest, RefuseEveryLaterReleaseAndReference) {
    PlacedChunks c;
    AddBank(c, kBankImages, SomeImages(), false);
    Banks b(c);
    ASSERT_EQ(b.Read(), 0);
    const uint16_t handle = GetResourceHandle(b.app, kResourceImage, 1);
    ASSERT_NE(handle, 0);
    ReleaseAllResources(b.app);
    EXPECT_EQ(ZsImageCount(b.app->bank), 0);
    const ImageSpec dot = Picture("z\n");
    const int other = ZsImageAdd(b.app->bank, 1, 1, 0, 0, 0, 0, 0, 0, dot.colours.data(), 4, nullptr);
    ASSERT_EQ(other, handle); // the number is given again
    ReleaseResource(b.app, kResourceImage, handle);
    AddResourceRef(b.app, kResourceImage, handle);
    EXPECT_EQ(GetResourceHandle(b.app, kResourceImage, 2), 0);
    ZsImageInfo info;
    ASSERT_EQ(ZsImageGetInfo(b.app->bank, other, &info), 1);
    EXPECT_EQ(info.useCount, 1);
    EXPECT_EQ(ZsImageCount(b.app->bank), 1);
    ZsImageRelease(b.app->bank, other);
}

/*
 * Builds application files in memory, loads them through the player's loader, and checks the error
 * code or the record that comes back. A table of cases, many of them breaking one rule of the
 * format, runs through a single loop, while the later tests look closely at files that load. Build
 * writes the chunks in a fixed order with hooks between them, and With applies one change to a
 * fresh Build and returns the bytes. A PlayerSession opens each test, or each case of the table,
 * before the loader runs, since results also land in the shared g_player and in the current
 * application.
 */
#include "player/app/AppRelease.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/app/AppLoader.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/PlayerSession.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// A valid application written chunk by chunk, with a hook where a case adds or changes chunks.
struct Build {
    FileHeader file;
    AppHeaderSpec header;
    // Applies to the application header chunk alone, which lets a case compress that chunk and
    // leave the others as they are.
    ChunkOptions headerOptions;
    // Writes the folder A text ahead of folder B. The loader then skips the checksum comparison,
    // so a file with this set loads even when its stored sum is wrong.
    bool folderAFirst = false;
    bool marker = true;
    bool checksum = true;
    // Handed to the checksum chunk writer: 0 stores the right sum, any other value a wrong one. It
    // has no effect when checksum is false.
    uint32_t corruptChecksumBy = 0;
    int frames = 1;
    // Chunks added here lie after the header, name and window marker but ahead of the checksum
    // chunk, so they belong to the summed range.
    std::function<void(AppWriter&)> beforeFrames = [](AppWriter&) {};
    std::function<void(AppWriter&)> frameEntries; // replaces the frames when set
    // Chunks added here follow the checksum chunk and are outside its sum, unless the hook writes
    // a further checksum chunk of its own.
    std::function<void(AppWriter&)> afterChecksum = [](AppWriter&) {};
    bool end = true;

    // Writes the chunks in the order the loader expects. The folder B text is always there, which
    // makes a checksum chunk compulsory unless folder A came first.
    std::vector<uint8_t> bytes() const {
        AppWriter app(file);
        if (folderAFirst) app.textChunk(kIdBuildFolderA, "C:\\A\\");
        app.textChunk(kIdBuildFolderB, "C:\\B\\");
        AppHeaderSpec h = header;
        // Only a count of 1 is replaced by the real number of frames; any other value stands, so a
        // case can make the header lie. With header.frameCount = 3 and frames = 2 the file
        // declares three frames and holds two entries.
        if (h.frameCount == 1) h.frameCount = uint32_t(frames);
        app.chunk(kIdAppHeader, AppHeaderBody(h), headerOptions);
        app.textChunk(kIdAppName, "Loader test");
        if (marker) app.chunk(kIdFrameWindowMarker, Bytes().u32(0));
        beforeFrames(app);
        // A case that sets this hook writes its own entries while the header still declares
        // `frames` of them, 1 by default.
        if (frameEntries)
            frameEntries(app);
        else
            for (int i = 0; i < frames; ++i) app.chunk(kIdFrameEntry, FrameEntryBody(FrameSpec{}));
        if (checksum) app.checksumChunk(corruptChecksumBy);
        afterChecksum(app);
        if (end) app.end();
        return app.file();
    }
};

// Each call starts from a new Build, so changes never carry over from one case to another.
template <class F> std::vector<uint8_t> With(F change) {
    Build b;
    change(b);
    return b.bytes();
}

// Declares 256 entries but holds 100 bytes, where four bytes an entry would need 1024.
Bytes BadPalette() {
    return Bytes().u16(0x300).u16(256).zeros(100);
}

struct Case {
    const char* what;
    std::vector<uint8_t> file;
    // What the loader must report; 0 means the file loads and a record is returned.
    int code;
};

// The files are all built before the first one is loaded. Where two cases differ in one detail,
// such as a chunk of size 1 and of size 0, the pair marks the exact limit of a rule.
std::vector<Case> Cases() {
    std::vector<Case> c;
    c.push_back({"a valid application", Build().bytes(), 0});
    c.push_back({"wrong magic", With([](Build& b) { b.file.magic = "XAME"; }), kErrorNotAnApplication});
    c.push_back(
        {"wrong version", With([](Build& b) { b.file.version = 0x0301; }), kErrorIncompatibleVersion});
    c.push_back(
        {"main field not 3", With([](Build& b) { b.file.mainField = 2; }), kErrorIncompatibleVersion});
    // Six bytes: the right magic and two more. The read fails before the header is complete, so
    // the answer is a read error and not a complaint about the format.
    c.push_back(
        {"file shorter than its header", std::vector<uint8_t>{'P', 'A', 'M', 'E', 2, 3}, kZsFileErrorRead});
    // One byte of body is enough to refuse the file; the next case has the same chunk with no body
    // and loads.
    c.push_back({"incompatible chunk", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) { a.chunk(kIdIncompatible, Bytes().u8(1)); };
                 }),
                 kErrorIncompatibleVersion});
    c.push_back({"incompatible chunk of size 0 is skipped", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) { a.chunk(kIdIncompatible, Bytes()); };
                 }),
                 0});
    // The empty chunk does not count as a checksum. Folder B has asked for one, so the file ends
    // unverified and is refused, just as if the chunk were absent.
    c.push_back({"checksum chunk of size 0 is skipped (then unverified)", With([](Build& b) {
                     b.checksum = false;
                     b.beforeFrames = [](AppWriter& a) { a.chunk(kIdChecksum, Bytes()); };
                 }),
                 kErrorFile});
    // The rest of this file is whole, yet the result is a window error rather than a file error.
    c.push_back({"no frame window marker", With([](Build& b) { b.marker = false; }), kErrorWindowInit});
    c.push_back({"no end chunk", With([](Build& b) { b.end = false; }), kZsFileErrorRead});
    {
        std::vector<uint8_t> f = Build().bytes();
        // The last 20 bytes are the checksum chunk (8 of header and 4 of sum) and the end chunk
        // (8). Without them the loader runs out of file while looking for the next chunk.
        f.resize(f.size() - 20);
        c.push_back({"cut inside the last chunks", f, kZsFileErrorRead});
        std::vector<uint8_t> g = Build().bytes();
        // A chunk header with identifier 0x2223 and size 0xFFFFFFFF, then only three bytes. A
        // loader that walked on past the end chunk would fail on it, so code 0 shows that it
        // stopped.
        g.insert(g.end(), {0x23, 0x22, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});
        c.push_back({"data after the end chunk is never read", g, 0});
    }
    c.push_back(
        {"compressed header of 112 bytes", With([](Build& b) { b.headerOptions.compress = true; }), 0});
    c.push_back({"compressed header unpacking to 113 bytes", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) {
                         a.compressedChunk(kIdAppHeader, Bytes().zeros(113));
                     };
                 }),
                 kErrorFile});
    c.push_back({"wrong checksum", With([](Build& b) { b.corruptChecksumBy = 1; }), kErrorFile});
    // The stored sum is wrong on purpose: with a right one, a successful load would not show that
    // the comparison was left out.
    c.push_back({"folder A before folder B: no checksum test", With([](Build& b) {
                     b.folderAFirst = true;
                     b.corruptChecksumBy = 1;
                 }),
                 0});
    c.push_back(
        {"folder B without a checksum chunk", With([](Build& b) { b.checksum = false; }), kErrorFile});
    {
        // A checked range of several of the loader's read blocks, ending off a whole word, with
        // a chunk after the checksum that the sum must not reach.
        auto large = [](Build& b) {
            b.frameEntries = [](AppWriter& a) {
                a.chunk(kIdFrameEntry, FrameEntryBody(FrameSpec{}));
                Bytes filler;
                uint32_t x = 3;
                // A fixed start value and wrapping 32-bit arithmetic give the same bytes on every
                // call, so offsets worked out from one file built with `large` hold for the
                // others. The top byte of each step is the one kept.
                for (int i = 0; i < 700001; ++i) filler.u8(uint8_t((x = x * 1664525u + 1013904223u) >> 24));
                a.chunk(0x22FE, filler); // a chunk no reader looks at
            };
            b.afterChecksum = [](AppWriter& a) { a.chunk(0x22FE, Bytes().zeros(300000)); };
        };
        const std::vector<uint8_t> good = With(large);
        // Counted back from the end of the file: 8 bytes of end chunk, 300008 of trailing chunk
        // with its header, 12 of checksum chunk. The result is where the checksum chunk's header
        // starts, and so the first byte after the checked range.
        const size_t checksumAt = good.size() - 8 - 300008 - 12;
        c.push_back({"a large checked range", good, 0});
        // One byte near the start, one deep inside the filler, and the very last one the sum
        // covers. A sum that dropped its tail or a whole read block would miss one of them.
        for (size_t at : {size_t(30), size_t(300000), checksumAt - 1}) {
            std::vector<uint8_t> bad = good;
            bad[at] ^= 0x10;
            c.push_back({"a large checked range with a byte changed", bad, kErrorFile});
        }
        std::vector<uint8_t> after = good;
        // Skips the 12 bytes of the checksum chunk and the 8 of the next header, which lands on
        // the sixth byte of the trailing chunk's body.
        after[checksumAt + 12 + 8 + 5] ^= 0x10;
        c.push_back({"a byte changed after the checksum chunk", after, 0});
        std::vector<uint8_t> twice = With([&](Build& b) {
            // `large` must run first: it sets afterChecksum itself, and the line below replaces
            // that hook.
            large(b);
            b.afterChecksum = [](AppWriter& a) { a.checksumChunk(); }; // over the first one too
        });
        c.push_back({"a second checksum chunk over the first", twice, 0});
        std::vector<uint8_t> secondBad = With([&](Build& b) {
            large(b);
            b.afterChecksum = [](AppWriter& a) { a.checksumChunk(1); };
        });
        c.push_back({"a second checksum chunk that is wrong", secondBad, kErrorFile});
        // The second sum is taken over the wrong first chunk as well and is right for those bytes,
        // so the file loads.
        std::vector<uint8_t> firstBad = With([&](Build& b) {
            large(b);
            b.corruptChecksumBy = 1;
            b.afterChecksum = [](AppWriter& a) { a.checksumChunk(); };
        });
        c.push_back({"a wrong checksum chunk under a right one: the last one stands", firstBad, 0});
    }

    // The chunk really holds two bytes. Its declared size passes the end of the file itself, hence
    // a read error; sizes that only pass an enclosing chunk give kErrorFile in the cases below.
    c.push_back({"chunk size beyond the file", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) {
                         a.chunk(kIdHelpPath, Bytes().cstr("x"), DeclaredSize(0x7FFFFFF0u));
                     };
                 }),
                 kZsFileErrorRead});
    c.push_back({"fewer frame entries than frames", With([](Build& b) {
                     b.header.frameCount = 3;
                     b.frames = 2;
                 }),
                 kErrorFile});
    // The header still declares one frame, as the hook does not change the count.
    c.push_back({"more frame entries than frames", With([](Build& b) {
                     b.frameEntries = [](AppWriter& a) {
                         a.chunk(kIdFrameEntry, FrameEntryBody(FrameSpec{}));
                         a.chunk(kIdFrameEntry, FrameEntryBody(FrameSpec{}));
                     };
                 }),
                 kErrorFile});
    c.push_back({"a second application header", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) { a.chunk(kIdAppHeader, AppHeaderBody({})); };
                 }),
                 kErrorFile});
    // One more than 16 bits can hold. Build leaves the value alone because it is not 1.
    c.push_back({"frame count beyond any frame number", With([](Build& b) { b.header.frameCount = 0x10000; }),
                 kErrorFile});
    c.push_back({"frame entry without its end inside the entry", With([](Build& b) {
                     b.frameEntries = [](AppWriter& a) {
                         FrameSpec f;
                         f.flags = 0x40; // a password is looked for, so the walk goes on
                         Bytes body = FrameEntryBody(f);
                         body.vector().resize(body.size() - 8); // no 0x7F7F
                         a.chunk(kIdFrameEntry, body);
                     };
                 }),
                 kErrorFile});
    c.push_back({"frame sub-chunk running past its entry", With([](Build& b) {
                     b.frameEntries = [](AppWriter& a) {
                         Bytes body =
                             EncodeChunk(kIdFrameHeader, Bytes().zeros(16).view(), DeclaredSize(100));
                         a.chunk(kIdFrameEntry, body);
                     };
                 }),
                 kErrorFile});
    c.push_back(
        {"short frame palette", With([](Build& b) {
             b.frameEntries = [](AppWriter& a) {
                 ChunkList sub;
                 sub.chunk(kIdFrameHeader, Bytes().zeros(16)).chunk(kIdFramePalette, BadPalette()).end();
                 a.chunk(kIdFrameEntry, sub.bytes());
             };
         }),
         kErrorFile});
    c.push_back(
        {"frame palette of another count", With([](Build& b) {
             b.frameEntries = [](AppWriter& a) {
                 ChunkList sub;
                 // There is data enough for 256 entries here, so it is the count of 255 alone that
                 // has to be refused.
                 sub.chunk(kIdFrameHeader, Bytes().zeros(16))
                     .chunk(kIdFramePalette, Bytes().u16(0x300).u16(255).zeros(1024))
                     .end();
                 a.chunk(kIdFrameEntry, sub.bytes());
             };
         }),
         kErrorFile});
    c.push_back({"menu image count past its chunk", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) {
                         // Three images are announced and only two values follow.
                         a.chunk(kIdMenuImages, Bytes().u32(3).u32(1).u32(2));
                     };
                 }),
                 kErrorFile});
    c.push_back({"embedded file name of 300 bytes", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) {
                         a.chunk(kIdEmbeddedFiles, EmbeddedFilesBody({{std::string(300, 'n'), {1, 2}}}));
                     };
                 }),
                 kErrorFile});
    c.push_back({"embedded file data past its chunk", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) {
                         // One file with a name of one letter and 500 bytes of data, of which 10
                         // are present. The help path chunk after it makes the file long enough,
                         // so a check against the file's length alone would not notice.
                         Bytes body = Bytes().u32(1).u16(1).text("a").u32(500).zeros(10);
                         a.chunk(kIdEmbeddedFiles, body);
                         a.chunk(kIdHelpPath, Bytes().zeros(600)); // bytes the size reaches into
                     };
                 }),
                 kErrorFile});
    c.push_back({"embedded file count past its chunk", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) {
                         // An entry takes at least six bytes, two for the name's length and four
                         // for the data's size, so 20 bytes hold three entries at most, not 1000.
                         a.chunk(kIdEmbeddedFiles, Bytes().u32(1000).zeros(20));
                     };
                 }),
                 kErrorFile});
    c.push_back({"global values count past its block", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) {
                         // Three values of four bytes need 12 bytes, and only 9 follow the count.
                         a.chunk(kIdGlobalValues, Bytes().u16(3).u32(1).u32(2).u8(0));
                     };
                 }),
                 kErrorFile});
    c.push_back({"global string without its terminator", With([](Build& b) {
                     b.beforeFrames = [](AppWriter& a) {
                         // The second string ends with the chunk. Reading on for its zero byte
                         // would run into whatever lies behind.
                         a.chunk(kIdGlobalStrings, Bytes().u32(2).cstr("one").text("tw"));
                     };
                 }),
                 kErrorFile});
    c.push_back({"frame entry before the application header",
                 [] {
                     // Build puts the header ahead of the entries, so this order has to be written
                     // with an AppWriter directly.
                     AppWriter a;
                     a.chunk(kIdFrameEntry, FrameEntryBody(FrameSpec{}));
                     a.chunk(kIdAppHeader, AppHeaderBody({}));
                     a.chunk(kIdFrameWindowMarker, Bytes().u32(0)).end();
                     return a.file();
                 }(),
                 kErrorFile});
    c.push_back({"no application header",
                 [] {
                     AppWriter a;
                     a.chunk(kIdFrameWindowMarker, Bytes().u32(0)).end();
                     return a.file();
                 }(),
                 kErrorFile});
    return c;
}

TEST(Loader, MalformedFiles) {
    for (const Case& c : Cases()) {
        // A new session for each case: the checks below expect exactly one application or none,
        // which an application left from the case before would upset.
        PlayerSession session;
        // A start value that no case expects, so a loader that returns without setting the code is
        // noticed.
        int code = -99;
        AppRecord* app = session.loadMain(c.file, &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(app != nullptr, c.code == 0) << c.what;
        EXPECT_EQ(GetCurrentApp(), app) << c.what;
        EXPECT_EQ(g_player.apps.size(), app ? 1u : 0u) << c.what;
    }
}

TEST(Loader, SubApplicationIgnoresTheMainFieldAndTheMenu) {
    PlayerSession session;
    AppRecord* main = session.loadMain(Build().bytes());
    ASSERT_NE(main, nullptr);
    std::vector<uint8_t> child = With([](Build& b) {
        // A main application with any value but 3 here is refused; with a parent passed to
        // LoadApplication the field is not tested.
        b.file.mainField = 7;
        b.beforeFrames = [](AppWriter& a) { a.chunk(kIdMenuTemplate, Bytes().u32(1)); };
    });
    std::string path = session.write("child.pkd", child);
    uint32_t options = 0;
    int code = -99;
    AppRecord* sub = LoadApplication(path.c_str(), 0, main, &options, 0, 0, &code);
    ASSERT_NE(sub, nullptr) << code;
    EXPECT_TRUE(sub->menuTemplate.empty());
    EXPECT_TRUE(sub->frameWindowMade);
    FreeApplication(sub);
    EXPECT_EQ(GetCurrentApp(), nullptr); // the loader made it current; it was released
}

TEST(Loader, FillsTheRecord) {
    PlayerSession session;
    AppSpec spec;
    spec.header.flagsB = 0;
    spec.header.frameRate = 0; // clamped, never a division by zero
    spec.header.initialLives = 5;
    spec.name = "Demo";
    FrameSpec first, second, third;
    first.name = "One";
    second.password = "secret";
    second.palette = GreyPalette();
    Palette red{};
    red.fill({255, 0, 0, 0});
    third.palette = red; // only the first palette becomes the application's
    // The first frame has no palette, so the grey one of the second is the first to be found. That
    // is why entry 100 is expected to be 100 below and not the 255 of the red palette.
    spec.frames = {first, second, third};
    spec.frameHandles = {2, 0xFFFF, 0};
    spec.globalValues = {int32_t(-7), 2.5};
    spec.globalStrings = {"alpha", "", "gamma"};
    spec.embedded = {{"C:\\Build\\data\\level.txt", {'h', 'i'}}, {"other.bin", {}}};
    spec.header.flagsC = kAppFlagCFilesInTempFolder; // off while embedded names are remapped
    g_player.pluginFolder = "\\plugins";
    std::vector<uint8_t> bytes = WriteApp(spec).file();

    int code = -99;
    AppRecord* app = session.loadMain(bytes, &code);
    ASSERT_NE(app, nullptr) << code;
    EXPECT_EQ(app->name, "Demo");
    EXPECT_EQ(app->header.frameRate, 1u);
    // The flag must be back in the header once the names have been remapped.
    EXPECT_EQ(app->header.flagsC, kAppFlagCFilesInTempFolder);
    EXPECT_EQ(app->frameHandles, (std::vector<uint16_t>{2, 0xFFFF, 0}));

    // Each frame offset points at the frame's sub-chunks: its header comes first.
    ASSERT_EQ(app->frameOffsets.size(), 3u);
    for (int64_t offset : app->frameOffsets) {
        ASSERT_GT(offset, 16);
        // Read as a little-endian word these two bytes are 0x3334, the identifier of the first
        // sub-chunk. The offset thus points past the frame entry's own chunk header.
        EXPECT_EQ(bytes[size_t(offset)], 0x34);
        EXPECT_EQ(bytes[size_t(offset) + 1], 0x33);
    }
    ASSERT_EQ(app->framePasswords.size(), 3u);
    EXPECT_EQ(app->framePasswords[1], "secret");
    ASSERT_EQ(app->palette.size(), 256u);
    EXPECT_EQ(app->palette[100].red, 100);
    // The player palette passed the preparation: reserved entries, no-collapse flags.
    ASSERT_EQ(g_player.palette.size(), 256u);
    EXPECT_EQ(g_player.palette[255].red, 255);
    EXPECT_EQ(g_player.palette[100].flags, 4);
    EXPECT_EQ(ZsInstanceGetPalette(g_player.instance)[100].green, 100);

    // Embedded files: remapped onto the data file's folder, with their data's position.
    ASSERT_EQ(ZsListCount(&app->embeddedFiles), 2u);
    auto* level = static_cast<EmbeddedFile*>(ZsListAt(&app->embeddedFiles, 0));
    // The build folder in front of the name is replaced and the data folder below it kept. The
    // second name has no folder and stays as it was.
    EXPECT_EQ(level->name, session.scratch.player() + "\\data\\level.txt");
    EXPECT_EQ(level->size, 2u);
    // The offset leads to the data itself, not to the name or the size stored ahead of it.
    EXPECT_EQ(bytes[size_t(level->offset)], 'h');
    EXPECT_EQ(static_cast<EmbeddedFile*>(ZsListAt(&app->embeddedFiles, 1))->name, "other.bin");

    // Has to run before the getters below, which read the application's live values.
    InitAppGlobalData(app);
    EXPECT_EQ(GetGlobalValue(app, 0).integer, -7);
    EXPECT_EQ(GetGlobalValue(app, 1).type, ValueType::kDouble);
    EXPECT_EQ(GetGlobalValue(app, 1).number, 2.5);
    EXPECT_STREQ(GetGlobalString(app, 2), "gamma");
    // Lives are held as the bitwise complement of their number: 5 is stored as ~5, which is -6.
    EXPECT_EQ(app->lives[3], ~5);
    EXPECT_TRUE(app->verified);
    EXPECT_EQ(g_player.displayModeWord >> 16, 8u);
    EXPECT_EQ(app->surfaceDepth, 32);
}

TEST(Loader, PasswordsAreKeptOnlyWhenAFrameHasOne) {
    PlayerSession session;
    const AppSpec plain;
    AppRecord* app = session.loadMain(WriteApp(plain).file());
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->framePasswords.empty());
    EXPECT_FALSE(app->anyFramePassword);

    AppSpec oneFrame;
    oneFrame.header.flagsB = kAppFlagBOneFrame;
    oneFrame.frames[0].password = "pw";
    AppRecord* second = session.loadMain(WriteApp(oneFrame).file());
    ASSERT_NE(second, nullptr);
    // The flag still tells that a password exists, although the text itself is dropped.
    EXPECT_TRUE(second->anyFramePassword);
    EXPECT_TRUE(second->framePasswords.empty()); // not kept by applications of one frame
}

TEST(Loader, ReadsApplicationDataInsideTheProgram) {
    PlayerSession session;
    std::vector<uint8_t> program(5000, 0x90);
    const AppSpec plain;
    std::vector<uint8_t> app = WriteApp(plain).file();
    uint64_t offset = 0;
    std::vector<uint8_t> file = ProgramWithAppData(program, app, &offset);
    // With no file name given, the loader opens programPath and starts at dataOffset, so both must
    // be set before the call.
    g_player.programPath = session.write("player", file);
    g_player.dataOffset = int64_t(offset);
    int code = -99;
    AppRecord* loaded =
        LoadApplication(nullptr, 0, nullptr, nullptr, kMainFrameWindowStyle, kMainFrameWindowExtra, &code);
    ASSERT_NE(loaded, nullptr) << code;
    EXPECT_EQ(loaded->dataOffset, int64_t(offset));
    // Positions are positions in the program file.
    EXPECT_EQ(file[size_t(loaded->frameOffsets[0])], 0x34);

    g_player.dataOffset = 0; // no data inside the program and no file: silent failure
    EXPECT_EQ(LoadApplication(nullptr, 0, nullptr, nullptr, 0, 0, &code), nullptr);
    EXPECT_EQ(code, kErrorSilent);
}

TEST(Loader, MissingFileShowsItsName) {
    PlayerSession session;
    int code = 0;
    std::string path = session.scratch.playerFile("missing.pkd");
    EXPECT_EQ(LoadApplication(path.c_str(), 0, nullptr, nullptr, 0, 0, &code), nullptr);
    EXPECT_EQ(code, kErrorOpenFile);
    // The name is kept beside the error code so that the message can show which file was meant.
    EXPECT_EQ(g_player.errorFileName, path);
}

} // namespace

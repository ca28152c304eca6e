/*
 * Checks the path helpers on plain strings, then the moving of an application's build paths to the
 * folder it runs from. Most tests walk a table of inputs and expected results, and since the
 * helpers edit their string in place, each case starts from a fresh copy. The remap tests run on a
 * fixture that puts its own record into the global player state and restores that state
 * afterwards. The last test changes the real current folder and sets it back.
 */
#include "player/runtime/Paths.h"
#include "platform/Files.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/Scratch.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Edit {
    const char* in;
    const char* out;
};

TEST(Paths, TrailingBackslashes) {
    // An empty string stays empty and a path already ending in a backslash gets no second one.
    const Edit kAppend[] = {{"", ""}, {"C:\\", "C:\\"}, {"a", "a\\"}, {"a\\b", "a\\b\\"}};
    for (const Edit& e : kAppend) {
        std::string p = e.in;
        AppendBackslash(p);
        EXPECT_EQ(p, e.out) << e.in;
    }
    // Only paths longer than three characters lose the backslash, which keeps a drive root whole:
    // "ab\" has three and stays, "abc\" has four and becomes "abc".
    const Edit kStrip[] = {
        {"C:\\", "C:\\"}, {"ab\\", "ab\\"}, {"abc\\", "abc"}, {"C:\\x\\", "C:\\x"}, {"abcd", "abcd"}};
    for (const Edit& e : kStrip) {
        std::string p = e.in;
        StripTrailingBackslash(p);
        EXPECT_EQ(p, e.out) << e.in;
    }
}

TEST(Paths, SetFileExtension) {
    const Edit kCases[] = {
        {"game.gam", "game.zrs"},                     // a name with an extension gets it replaced
        {"C:\\dir.v2\\game", "C:\\dir.v2\\game.zrs"}, // the last dot lies in a folder name
        {"C:\\dir\\a.b.c", "C:\\dir\\a.b.zrs"},       // from the last dot
        {"noext", "noext.zrs"},
        {"", ".zrs"},
    };
    for (const Edit& e : kCases) {
        std::string p = e.in;
        SetFileExtension(p, ".zrs");
        EXPECT_EQ(p, e.out) << e.in;
    }
}

TEST(Paths, IsPathUnder) {
    struct Case {
        const char* file;
        const char* path;
        bool under;
        const char* rest;
    };
    const Case kCases[] = {
        {.file = "C:\\Build\\app.gam",
         .path = "c:\\build\\Sounds\\a.wav",
         .under = true,
         .rest = "Sounds\\a.wav"}, // case does not matter
        {"C:\\Build\\", "C:\\Build\\a.wav", true, "a.wav"},
        {.file = "C:\\Build\\app.gam",
         .path = "C:\\Build\\",
         .under = false,
         .rest = ""}, // the folder itself is not under it
        {"C:\\Build\\app.gam", "C:\\Other\\a.wav", false, ""},
        {.file = "C:\\Build\\app.gam", .path = "C:\\Buil", .under = false, .rest = ""},
        {.file = "app.gam", .path = "app.gam\\x", .under = false, .rest = ""}, // no folder in the file path
        {"", "C:\\a", false, ""},
        {.file = "C:\\Build\\app.gam", .path = "", .under = false, .rest = ""},
    };
    for (const Case& c : kCases) {
        // Made anew for each case, so a failed match must leave it empty and cannot pass on the
        // rest of the case before.
        std::string rest;
        EXPECT_EQ(IsPathUnder(c.file, c.path, &rest), c.under) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
    }
}

class RemapAppPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_.dataFilePath = "D:\\Games\\Demo\\demo.pkd";
        app_.buildFolderA = "C:\\Work\\";
        app_.buildFolderB = "C:\\Work\\Demo\\demo.src";
        // The global state will point at app_, a member of this fixture, so it is copied first and
        // put back in TearDown before app_ is destroyed.
        saved_ = g_player;
        g_player.currentApp = &app_;
        g_player.pluginFolder = "\\tmp\\Zrt12.tmp";
    }
    void TearDown() override { g_player = saved_; }
    std::string Remap(std::string p) {
        RemapAppPath(p);
        return p;
    }
    AppRecord app_;
    PlayerGlobals saved_;
};

TEST_F(RemapAppPathTest, MovesBuildPathsUnderTheBaseFolder) {
    // Folder B wins over folder A when both hold the path.
    EXPECT_EQ(Remap("C:\\Work\\Demo\\music\\a.mid"), "D:\\Games\\Demo\\music\\a.mid");
    // Only folder A holds this path: "C:\Work\" is cut off whatever the case, and "other\b.wav"
    // goes behind the data file's folder.
    EXPECT_EQ(Remap("c:\\work\\other\\b.wav"), "D:\\Games\\Demo\\other\\b.wav");
    EXPECT_EQ(Remap("E:\\Elsewhere\\c.wav"), "E:\\Elsewhere\\c.wav");
    // With this flag the base is the plug-in folder instead of the data file's. It is set without
    // a closing backslash, so the remap has to add one.
    app_.header.flagsC = kAppFlagCFilesInTempFolder;
    EXPECT_EQ(Remap("C:\\Work\\Demo\\a.mid"), "\\tmp\\Zrt12.tmp\\a.mid");
    g_player.currentApp = nullptr;
    EXPECT_EQ(Remap("C:\\Work\\Demo\\a.mid"), "C:\\Work\\Demo\\a.mid");
}

TEST_F(RemapAppPathTest, FixedBufferNeverOverflows) {
    char buffer[kPathBufferSize];
    std::strcpy(buffer, "C:\\Work\\Demo\\a.mid");
    // The routine returns 0 here and also below where nothing is changed, so only the buffer tells
    // whether the path was moved.
    EXPECT_EQ(RemapAppPathRoutine(0, buffer), 0);
    EXPECT_STREQ(buffer, "D:\\Games\\Demo\\a.mid");

    // A base folder so long that the result cannot fit: the buffer is left as it was.
    app_.dataFilePath = std::string(256, 'x') + "\\demo.pkd";
    // The first call rewrote the buffer, so the build path is put in again. Its result would now
    // take 256 + 6 characters and the closing zero.
    std::strcpy(buffer, "C:\\Work\\Demo\\a.mid");
    EXPECT_EQ(RemapAppPathRoutine(0, buffer), 0);
    EXPECT_STREQ(buffer, "C:\\Work\\Demo\\a.mid");
}

TEST(Paths, ChangeToFileFolder) {
    zrtest::ScratchFolder scratch;
    // The current folder belongs to the whole process, so it is kept here for the tests that run
    // later.
    std::string before = PlCurrentFolder();
    ASSERT_TRUE(ChangeToFileFolder(scratch.player() + "\\demo.pkd"));
    EXPECT_EQ(PlCurrentFolder(), scratch.player());
    EXPECT_FALSE(ChangeToFileFolder(scratch.player() + "\\missing\\demo.pkd"));
    EXPECT_TRUE(ChangeToFileFolder("demo.pkd")); // a bare name: already there
    EXPECT_EQ(PlCurrentFolder(), scratch.player());
    ASSERT_TRUE(PlSetCurrentFolder(before));
}

} // namespace

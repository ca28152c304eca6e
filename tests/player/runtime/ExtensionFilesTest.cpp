// Plug-in files stored in the player's program file: extracted into the player's own temporary
// folder, loaded from there, deleted at exit.
#include "player/app/AppRelease.h"
#include "player/runtime/ExtensionFiles.h"
#include "platform/Files.h"
#include "player/runtime/AppList.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/probe/ProbeApps.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// Length of the zero bytes that stand for the program's code, and so the offset at which the
// stored files begin.
constexpr uint32_t kProgramSize = 100;

class ExtensionFiles : public ::testing::Test {
protected:
    PlayerSession session{true};
    // The body runs before the session member is destroyed. Files go first, so that the folder is
    // empty when it is removed, and the folder goes only if the player owns it.
    ~ExtensionFiles() override {
        DeleteExtractedFiles();
        if (g_player.pluginFolderOwned) PlRemoveFolder(g_player.pluginFolder);
    }
    // A program file: code, then the stored files.
    std::string program(const Bytes& chunks) {
        Bytes file;
        file.zeros(kProgramSize).raw(chunks);
        return session.write("player", file.view());
    }
    std::vector<std::string> extractedNames() {
        std::vector<std::string> names;
        for (const PlFolderEntry& e : PlListFolder(g_player.pluginFolder, "*"))
            if (e.name != "." && e.name != "..") names.push_back(e.name);
        // Sorted so that the expected lists do not depend on the order of the folder listing.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Call it only after an extraction has set the plug-in folder: back() needs a text that is not
    // empty. The path is built with backslashes and turned into a native one for reading.
    std::vector<uint8_t> extracted(const std::string& name) {
        std::string folder = g_player.pluginFolder;
        if (folder.back() != '\\') folder += '\\';
        return ReadFileBytes(PlNativePath(folder + name));
    }
};

TEST_F(ExtensionFiles, ADescriptorWithoutFilesExtractsNothing) {
    EXPECT_EQ(ExtractEmbeddedFiles(PluginStore{kProgramSize, 0}, program(Bytes())), 1);
    // With a count of 0 the call succeeds without even choosing a folder.
    EXPECT_EQ(g_player.pluginFolder, "");
    EXPECT_EQ(ExtractEmbeddedFiles(), 1) << "the player's own descriptor has no files";
    // After the four letters and the bytes 2 and 1, the bytes 9 0 0 0 are the offset and 3 0 the
    // count, both with the low byte first.
    uint8_t bytes[kPluginStoreDescriptorSize] = {'w', 'w', 'D', 'E', 2, 1, 9, 0, 0, 0, 3, 0};
    PluginStore store;
    ASSERT_TRUE(ParsePluginStore(bytes, &store));
    EXPECT_EQ(store.offset, 9u);
    EXPECT_EQ(store.count, 3);
    bytes[4] = 3;
    EXPECT_FALSE(ParsePluginStore(bytes, &store)) << "another version";
}

TEST_F(ExtensionFiles, StoredFilesLandInThePlayersOwnFolderUnderTheirLastNameOnly) {
    const std::vector<uint8_t> a{1, 2, 3}, b(5000, 0x42), c{'c'};
    Bytes chunks = StoredPluginChunks({{"one.zrx", a},
                                       {"two.bin", b, true},
                                       {"", {}, false, true}, // an empty chunk: the next file follows it
                                       {"three.txt", c},
                                       {"..\\..\\evil.zrx", c},
                                       {"sub/inner.zrx", c},
                                       {"..", c}});
    // A body without a terminator for its name holds no file.
    chunks.raw(EncodeChunk(0x2240, Bytes().text("noend").view()));
    // Eight chunks are announced: the seven listed and the one without a terminator. Five files
    // result, as the empty chunk, the name ".." and the unterminated name yield none, and the
    // answer is still 1. Both kinds of slash end a folder part, so "sub/inner.zrx" becomes
    // "inner.zrx".
    EXPECT_EQ(ExtractEmbeddedFiles(PluginStore{kProgramSize, 8}, program(chunks)), 1);
    EXPECT_TRUE(g_player.pluginFolderOwned);
    EXPECT_EQ(extractedNames(),
              (std::vector<std::string>{"evil.zrx", "inner.zrx", "one.zrx", "three.txt", "two.bin"}));
    EXPECT_EQ(extracted("one.zrx"), a);
    EXPECT_EQ(extracted("two.bin"), b);
    EXPECT_EQ(ExtractedFileCount(), 5u);
    DeleteExtractedFiles();
    EXPECT_EQ(extractedNames(), std::vector<std::string>{});
    // Deleting the files leaves the folder itself, now empty, to be removed here.
    EXPECT_TRUE(PlRemoveFolder(g_player.pluginFolder));
    // Keeps the fixture's destructor from removing the folder a second time.
    g_player.pluginFolderOwned = false;
}

TEST_F(ExtensionFiles, AStoreRunningPastTheProgramFails) {
    Bytes chunks = StoredPluginChunks({{"one.zrx", {1, 2, 3}}});
    testing::internal::CaptureStderr();
    // Two files are announced but one is stored, so the second header would lie past the end of
    // the program.
    EXPECT_EQ(ExtractEmbeddedFiles(PluginStore{kProgramSize, 2}, program(chunks)), 0);
    Bytes lying;
    // The header declares 1000 bytes and a single one follows.
    lying.u16(0x2240).u16(0).u32(1000).text("x");
    EXPECT_EQ(ExtractEmbeddedFiles(PluginStore{kProgramSize, 1}, program(lying)), 0);
    EXPECT_EQ(ExtractEmbeddedFiles(PluginStore{kProgramSize, 1}, session.scratch.playerFile("missing")), 0);
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("File error!"), std::string::npos) << shown;
}

TEST_F(ExtensionFiles, AnExtractedPluginIsLoadedFromThePlayersFolder) {
    ProbeJournal journal(session.scratch.nativeFile("journal.txt"));
    Bytes chunks = StoredPluginChunks({{"probe.zrx", ReadFileBytes(BuiltPlugin("probe.zrx")), true}});
    ASSERT_EQ(ExtractEmbeddedFiles(PluginStore{kProgramSize, 1}, program(chunks)), 1);
    const std::string found = FindPluginFile("probe.zrx");
    // A result of 0 from rfind limited to position 0 means that the path begins with the plug-in
    // folder.
    EXPECT_EQ(found.rfind(g_player.pluginFolder, 0), 0u) << found << " is not the extracted copy";

    int error = 0;
    AppRecord* app = session.loadMain(AppListing({{0, "probe"}}, 1), &error);
    ASSERT_NE(app, nullptr) << error;
    EXPECT_FALSE(PluginLoaded("probe.zrx")) << "the copy of the build's folder stays unloaded";
    // Released before the journal is read, so that the plug-in's Free call is already in it.
    FreeApplication(app);
    EXPECT_EQ(journal.calls({"Initialize", "Free"}).size(), 2u);
}

} // namespace

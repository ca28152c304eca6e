// The extension host with real plug-ins of the build: the probe (which journals every call it
// receives), its copy without GetRunObjectInfos, and the stage-effects plug-in.
#include "player/runtime/ExtensionHost.h"
#include "player/app/AppRelease.h"
#include "player/app/PlayerServicesEvents.h"
#include "player/app/AppStateMachine.h"
#include "player/display/ObjectDisplay.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"
#include "tests/support/FrameSteps.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/probe/PluginHarness.h"
#include "tests/support/probe/ProbeApps.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
using Lines = std::vector<std::string>;

namespace {

const std::string kInitialize = "Initialize zero=0 version=0x20040FE";

class ExtensionHost : public ::testing::Test {
protected:
    PlayerSession session{true}; // error boxes on: the plug-in messages must show
    ProbeJournal journal{session.scratch.nativeFile("journal.txt")};

    // Loads the application; *shown gets what the message boxes said.
    AppRecord* load(const std::vector<uint8_t>& file, int* error, std::string* shown = nullptr) {
        testing::internal::CaptureStderr();
        AppRecord* app = session.loadMain(file, error);
        std::string text = testing::internal::GetCapturedStderr();
        if (shown) *shown = text;
        return app;
    }
};

TEST_F(ExtensionHost, ListedNamesBecomePluginFileNamesOrAreRefused) {
    struct Case {
        const char* listed;
        const char* file; // "" = refused
    };
    const Case kCases[] = {
        {"phys", "phys.zrx"},
        {"phys.dll", "phys.zrx"},
        {"Phys.ZRX", "Phys.zrx"},
        {"my.phys.dll", "my.phys.zrx"},
        {"..\\phys", ""},
        {"../phys", ""},
        {"sub\\phys", ""},
        {"/usr/lib/phys", ""},
        {"C:phys", ""},
        {"..", ""},
        {".dll", ""},
        {"", ""},
        {"a..b", ""},
    };
    for (const Case& c : kCases) EXPECT_EQ(PluginFileName(c.listed), c.file) << c.listed;
    EXPECT_EQ(PluginFileName(std::string(300, 'a')), "") << "too long for a path";
}

TEST_F(ExtensionHost, LoadsListedPluginsAndUnloadsThemWithTheApplication) {
    int error = -2;
    AppRecord* app = load(AppListing({{0, "probe.dll", "alpha"}, {2, "lumenkit"}}, 3), &error);
    ASSERT_NE(app, nullptr) << error;
    EXPECT_TRUE(PluginLoaded("probe.zrx"));
    EXPECT_TRUE(PluginLoaded("lumenkit.zrx"));

    ExtensionEntry* probe = GetExtensionEntry(app, 32);
    ASSERT_NE(probe, nullptr);
    EXPECT_STREQ(probe->fileName, "probe.zrx");
    EXPECT_STREQ(probe->subName, "alpha");
    EXPECT_NE(probe->StartApp, nullptr);
    EXPECT_EQ(probe->GetInfos, nullptr) << "a missing export stays null";
    EXPECT_EQ(GetExtensionEntry(app, 33), nullptr) << "an unlisted slot stays empty";
    ExtensionRunRecord* run = GetExtensionRunRecord(app, 32);
    EXPECT_NE(run->CreateRunObject, nullptr);
    EXPECT_EQ(run->GetRunObjectSurface, nullptr);
    EXPECT_EQ(run->info.identifier, probe::kIdentifier);
    EXPECT_EQ(GetExtensionRunRecord(app, 34)->info.actionCount, 56);
    EXPECT_EQ(GetExtensionEntry(app, 31), nullptr);
    EXPECT_EQ(GetExtensionEntry(app, 35), nullptr);

    // A slot with a sub-name fills its run information again at a frame start.
    EXPECT_TRUE(RefreshExtensionRunInfo(app, 32));
    EXPECT_TRUE(RefreshExtensionRunInfo(app, 34)); // no sub-name: nothing to do

    FreeApplication(app);
    EXPECT_FALSE(PluginLoaded("probe.zrx"));
    EXPECT_FALSE(PluginLoaded("lumenkit.zrx"));
    EXPECT_EQ(journal.lines(),
              (Lines{kInitialize, "GetRunObjectInfos sub=alpha", "GetRunObjectInfos sub=alpha", "Free"}));
}

TEST_F(ExtensionHost, EveryLoadingFailureUnloadsEveryPluginAndTheApplicationDoesNotOpen) {
    // A file that exists in the plug-in folder but is no loadable library.
    SaveBytes(session.scratch.nativeFile("broken.zrx"), std::vector<uint8_t>(64, 0x7F));
    g_player.pluginFolder = session.scratch.player();
    g_player.pluginFolderOwned = true;

    struct Case {
        const char* what;
        std::vector<ListedPlugin> plugins;
        const char* switches;
        int error;
        std::string message; // "" = no message
        Lines journal;
    };
    const Case kCases[] = {
        {.what = "a missing file",
         .plugins = {{0, "probe"}, {1, "lumenkit"}, {2, "nosuch"}},
         .switches = "",
         .error = kErrorSilent,
         .message = "Cannot find nosuch.zrx!",
         .journal = {kInitialize, "GetRunObjectInfos sub=", "Free"}},
        {.what = "a file that does not load",
         .plugins = {{0, "probe"}, {1, "broken.dll"}},
         .switches = "",
         .error = kErrorSilent,
         .message = "Cannot load broken.zrx. This object might need an external program or library not yet "
                    "installed.",
         .journal = {kInitialize, "GetRunObjectInfos sub=", "Free"}},
        {.what = "Initialize refuses",
         .plugins = {{0, "lumenkit"}, {1, "probe"}},
         .switches = probe::kRefuseInitialize,
         .error = kErrorSilent,
         .message = "Cannot load probe.zrx. This object might need an external program or library not yet "
                    "installed.",
         .journal = {kInitialize}}, // released without Free: it never started
        {"no GetRunObjectInfos",
         {{0, "probe"}, {1, "probe_noinfo"}},
         "",
         kErrorSilent,
         "",
         {kInitialize, "GetRunObjectInfos sub=", kInitialize, "Free", "Free"}},
        {.what = "GetRunObjectInfos answers 0 in its low 16 bits",
         .plugins = {{0, "lumenkit"}, {1, "probe"}},
         .switches = probe::kRefuseRunInfo,
         .error = kErrorSilent,
         .message = "",
         .journal = {kInitialize, "GetRunObjectInfos sub=", "Free"}},
        {.what = "a name with a folder in it",
         .plugins = {{0, "probe"}, {1, "..\\probe"}},
         .switches = "",
         .error = kErrorSilent,
         .message = "Cannot find probe!",
         .journal = {kInitialize, "GetRunObjectInfos sub=", "Free"}},
        {.what = "an absolute name",
         .plugins = {{0, "/tmp/probe"}},
         .switches = "",
         .error = kErrorSilent,
         .message = "Cannot find probe!",
         .journal = {}},
        {.what = "a slot beyond the slot count",
         .plugins = {{5, "probe"}},
         .switches = "",
         .error = kErrorFile,
         .message = "File error!",
         .journal = {}},
        {.what = "an entry that runs past the list",
         .plugins = {{0, "probe", "", int16_t(400)}},
         .switches = "",
         .error = kErrorFile,
         .message = "File error!",
         .journal = {}},
        {.what = "a name that runs past its entry",
         .plugins = {{0, "probe", "", int16_t(12)}},
         .switches = "",
         .error = kErrorFile,
         .message = "File error!",
         .journal = {}},
    };
    for (const Case& c : kCases) {
        std::remove(session.scratch.nativeFile("journal.txt").c_str());
        journal.setSwitches(c.switches);
        int error = 0;
        std::string shown;
        EXPECT_EQ(load(AppListing(c.plugins, 3), &error, &shown), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (c.message.empty())
            EXPECT_EQ(shown, "") << c.what;
        else
            EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << ": " << shown;
        EXPECT_EQ(journal.lines(), c.journal) << c.what;
        for (const char* file : {"probe.zrx", "probe_noinfo.zrx", "lumenkit.zrx"})
            EXPECT_FALSE(PluginLoaded(file)) << c.what << ": " << file << " stayed loaded";
        EXPECT_EQ(g_player.apps.size(), 0u) << c.what;
    }
}

TEST_F(ExtensionHost, ListEntriesThatLoadNothing) {
    struct Case {
        const char* what;
        std::vector<Bytes> lists;
        bool newFormat;
        std::vector<int> loadedKinds;
    };
    // A skipped entry: a negative size moves past it, and it is not loaded.
    Bytes skipped = ExtensionListBody({{1, "lumenkit"}, {0, "probe"}}, 2);
    const size_t firstLength = ExtensionListBody({{1, "lumenkit"}}, 2).size() - 4;
    skipped.patchU16(4, uint16_t(-int16_t(firstLength)));
    const Case kCases[] = {
        {.what = "the first listing of a slot wins",
         .lists = {ExtensionListBody({{0, "probe"}, {0, "lumenkit"}}, 2)},
         .newFormat = false,
         .loadedKinds = {32}},
        {.what = "an empty name leaves its slot empty",
         .lists = {ExtensionListBody({{0, ""}, {1, "probe"}}, 2)},
         .newFormat = false,
         .loadedKinds = {33}},
        {.what = "a negative size skips the entry",
         .lists = {skipped},
         .newFormat = false,
         .loadedKinds = {32}},
        {.what = "the longer entries of the newer list",
         .lists = {ExtensionListBody({{1, "probe"}}, 2, true)},
         .newFormat = true,
         .loadedKinds = {33}},
        {.what = "a second list adds slots to the first",
         .lists = {ExtensionListBody({{0, "probe"}}, 1), ExtensionListBody({{2, "lumenkit"}}, 3)},
         .newFormat = false,
         .loadedKinds = {32, 34}},
        {.what = "no slots at all",
         .lists = {ExtensionListBody({}, 0)},
         .newFormat = false,
         .loadedKinds = {}},
    };
    for (const Case& c : kCases) {
        int error = 0;
        AppRecord* app = load(AppListing(c.lists, c.newFormat), &error);
        ASSERT_NE(app, nullptr) << c.what << " " << error;
        std::vector<int> loaded;
        for (int kind = kFirstExtensionKind; kind <= kLastExtensionKind; ++kind)
            if (GetExtensionEntry(app, kind)) loaded.push_back(kind);
        EXPECT_EQ(loaded, c.loadedKinds) << c.what;
        FreeApplication(app);
    }
    EXPECT_FALSE(PluginLoaded("probe.zrx"));
    EXPECT_FALSE(PluginLoaded("lumenkit.zrx"));
}

TEST_F(ExtensionHost, AListCutAnywhereIsReadSafely) {
    int error = 0;
    AppRecord* app = load(AppListing(std::vector<Bytes>{}), &error);
    ASSERT_NE(app, nullptr) << error;
    const Bytes list = ExtensionListBody({{0, "probe", "sub"}, {1, "lumenkit"}}, 2, true);
    for (size_t n = 0; n <= list.size(); ++n) {
        std::vector<uint8_t> cut(list.view().begin(), list.view().begin() + ptrdiff_t(n));
        cut.shrink_to_fit(); // a read past the cut is caught
        testing::internal::CaptureStderr();
        const int rc = LoadExtensions(app, cut.data(), cut.size(), true);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, n == list.size() ? 0 : kErrorFile) << n << " bytes";
        UnloadExtensions(app);
    }
    FreeApplication(app);
}

TEST_F(ExtensionHost, PluginsHearOfTheApplicationAndItsFramesInOrder) {
    int error = 0;
    AppRecord* app = load(AppListing({{0, "probe"}}, 1, false, 2), &error);
    ASSERT_NE(app, nullptr) << error;
    // Each frame ends at the first loop of a step that finds it running.
    ASSERT_EQ(StartApplication(app), 1);
    while (StepAsking(app, kRequestNextFrame)) {
    }
    StopApplication(app);
    FreeApplication(app);
    EXPECT_EQ(journal.lines(),
              (Lines{kInitialize, "GetRunObjectInfos sub=", "StartApp previous=0 user=42", "StartFrame 0",
                     "EndFrame 0", "StartFrame 1", "EndFrame 1", "EndApp", "Free"}));
}

// Definitions and objects, as the definition loader and the frame's object list call the host.
class ExtensionObjects : public ExtensionHost {
protected:
    AppRecord* app = nullptr;
    void SetUp() override {
        int error = 0;
        app = load(AppListing({{0, "probe"}}, 1), &error);
        ASSERT_NE(app, nullptr) << error;
    }
    static Bytes Stored(uint32_t version, uint32_t switches) {
        return Bytes().u32(24).u32(0).u32(version).u32(0).u32(0).u32(switches);
    }
};

TEST_F(ExtensionObjects, AnUpgradedBlockIsTakenOnlyWhenItHoldsWhatItsHeaderSays) {
    struct Case {
        const char* what;
        uint32_t version, switches;
        int answer;
        uint32_t size; // 0: no block taken
        const char* message;
    };
    const Case kCases[] = {
        {.what = "an older version, an honest block",
         .version = 1,
         .switches = 0,
         .answer = 0,
         .size = probe::kEditDataSize,
         .message = ""},
        {.what = "the expected version", .version = 2, .switches = 0, .answer = 0, .size = 0, .message = ""},
        {.what = "a later version", .version = 3, .switches = 0, .answer = 0, .size = 0, .message = ""},
        {.what = "a version with bit 31 set is older",
         .version = 0x80000000u,
         .switches = 0,
         .answer = 0,
         .size = probe::kEditDataSize,
         .message = ""},
        {.what = "a size beyond the allocation",
         .version = 1,
         .switches = probe::Switch::kLyingUpgrade,
         .answer = kErrorSilent,
         .size = 0,
         .message = "Cannot load probe.zrx."},
        {.what = "a size below a header",
         .version = 1,
         .switches = probe::Switch::kShortUpgrade,
         .answer = kErrorSilent,
         .size = 0,
         .message = "Cannot load probe.zrx."},
    };
    for (const Case& c : kCases) {
        Bytes stored = Stored(c.version, c.switches);
        void* block = nullptr;
        uint32_t size = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(UpgradeExtensionEditData(app, 32, stored.vector().data(), &block, &size), c.answer)
            << c.what;
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(size, c.size) << c.what;
        EXPECT_EQ(block != nullptr, c.size != 0) << c.what;
        if (*c.message) {
            EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << ": " << shown;
        } else {
            EXPECT_EQ(shown, "") << c.what;
        }
        std::free(block); // the C runtime's, as the interface says
    }
    EXPECT_EQ(CheckedUpgradedEditDataSize(nullptr), 0u);
    void* block = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(UpgradeExtensionEditData(app, 33, Stored(1, 0).vector().data(), &block, &size), 0)
        << "no plug-in";
    EXPECT_EQ(block, nullptr);
}

TEST_F(ExtensionObjects, ObjectsAreSizedCreatedHandledAndDestroyedThroughThePlugin) {
    auto frame = ZeroedFrameRunState();
    frame->app = app;
    struct Case {
        const char* what;
        uint32_t switches;
        uint32_t flags;
        bool sized, created;
    };
    const Case kCases[] = {
        {.what = "a plain object", .switches = 0, .flags = 0, .sized = true, .created = true},
        {.what = "an object with every block",
         .switches = 0,
         .flags = kAllObjectBlocks,
         .sized = true,
         .created = true},
        {.what = "a size below the header and blocks",
         .switches = probe::Switch::kTinyObject,
         .flags = 0,
         .sized = false,
         .created = false},
        {.what = "no object",
         .switches = probe::Switch::kNoObject,
         .flags = 0,
         .sized = false,
         .created = false},
        {.what = "a creation that fails",
         .switches = probe::Switch::kCreateFails,
         .flags = 0,
         .sized = true,
         .created = false},
    };
    for (const Case& c : kCases) {
        std::remove(session.scratch.nativeFile("journal.txt").c_str());
        Bytes stored = Stored(2, c.switches);
        const uint8_t* edit = stored.vector().data();
        uint32_t size = ExtensionObjectAllocationSize(app, 32, frame.get(), edit, c.flags);
        EXPECT_EQ(size != 0, c.sized) << c.what;
        if (!size) continue;
        EXPECT_GE(size, PlaceObjectBlocks(c.flags, 8).totalSize) << c.what;
        PlacedObject object(size, c.flags, frame.get());
        object->kind = 32;
        object->number = 7;
        object->x = 10, object->y = 20;
        bool created = CreateExtensionObject(app, object.object(), edit, nullptr);
        EXPECT_EQ(created, c.created) << c.what;
        if (created) {
            // As the object's loop routine and display routine call it.
            EXPECT_EQ(GetExtensionRunRecord(app, 32)->HandleRunObject(object.object()) & 3, 0) << c.what;
            CallDisplayRoutine(object.object());
            PauseExtensionObject(app, object.object());
            ContinueExtensionObject(app, object.object());
            EXPECT_EQ(ExtensionObjectSurface(app, object.object()), nullptr);
        }
        DestroyExtensionObject(app, object.object(), !created);
        Lines expected{"GetRunObjectDataSize", "CreateRunObject object=7 x=10 y=20"};
        if (created)
            for (const char* line : {"HandleRunObject object=7 first", "DisplayRunObject object=7",
                                     "PauseRunObject object=7", "ContinueRunObject object=7"})
                expected.push_back(line);
        expected.push_back(created ? "DestroyRunObject object=7 fast=0" : "DestroyRunObject object=7 fast=1");
        EXPECT_EQ(journal.lines(), expected) << c.what;
    }
    // A kind without a plug-in makes no object, and calls on its objects do nothing.
    EXPECT_EQ(ExtensionObjectAllocationSize(app, 33, frame.get(), nullptr, 0), 0u);
    PlacedObject stray(sizeof(ObjectHeader) + 64, 0, frame.get());
    stray->kind = 40;
    const size_t heard = journal.lines().size();
    EXPECT_FALSE(CreateExtensionObject(app, stray.object(), nullptr, nullptr));
    CallDisplayRoutine(stray.object());
    DestroyExtensionObject(app, stray.object(), true);
    EXPECT_EQ(journal.lines().size(), heard) << "no plug-in hears of it";
}

TEST_F(ExtensionObjects, ThePluginsActionsReachTheFrameThroughItsServices) {
    auto frame = ZeroedFrameRunState();
    frame->app = app;
    frame->maxObjects = 64;
    std::vector<uint32_t> bitmap(2, 0);
    frame->destroyBitmap = bitmap.data();
    InstallFrameRunServices(frame.get());
    const ExtensionRunInfo& info = GetExtensionRunRecord(app, 32)->info;

    Bytes stored = Stored(2, 0);
    PlacedObject object(ExtensionObjectAllocationSize(app, 32, frame.get(), stored.vector().data(), 0), 0,
                        frame.get());
    object->kind = 32;
    object->number = 33;
    ASSERT_TRUE(CreateExtensionObject(app, object.object(), stored.vector().data(), nullptr));

    info.actions[probe::Action::kSetPosition](object.object(), 120, -4);
    EXPECT_EQ(object->x, 120);
    EXPECT_EQ(object->y, -4);
    info.actions[probe::Action::kRequestRedraw](object.object(), 0, 0);
    EXPECT_EQ(frame->redrawFlags & RedrawFlags::kFullRedraw, RedrawFlags::kFullRedraw);
    info.actions[probe::Action::kDestroy](object.object(), 0, 0);
    info.actions[probe::Action::kDestroy](object.object(), 0, 0);
    EXPECT_EQ(bitmap[1], 1u << 1) << "object 33 is marked";
    EXPECT_EQ(frame->destroyPending, 1) << "once";
    EXPECT_EQ(object->number, 33) << "the object stays valid until the loop's end";
    DestroyExtensionObject(app, object.object(), true);
}

} // namespace

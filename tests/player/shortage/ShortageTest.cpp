// The player running short of memory, under the allocator of Refusal.h. Each shortage must end
// in the player's answer for it (8 "Not enough memory!", or the item left absent), never in the
// end of the program.
#include "extension-interface/FrameRunState.h"
#include "platform/Files.h"
#include "player/app/AppLoader.h"
#include "player/app/AppRelease.h"
#include "player/app/AppStateMachine.h"
#include "player/app/FrameLoader.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "player/saves/PositionFile.h"
#include "player/shell/ErrorBox.h"
#include "player/shell/MainWindow.h"
#include "tests/player/shortage/Refusal.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/PositionApp.h"
#include "tests/support/RenderApp.h"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// A size no other block of these runs has: the copy of a text of 40000 characters with its end,
// or of a block of that many bytes.
constexpr size_t kCopied = 40001;
const std::string kLongText(kCopied - 1, 'x');

// Kept chunks, texts and embedded files of the application's data: a shortage while one of them
// is copied ends the load with 8.
TEST(Shortage, TheLoaderAnswersEightForWhatItKeeps) {
    struct Case {
        const char* what;
        AppSpec spec;
        size_t refused;
    };
    std::vector<Case> cases;
    {
        AppSpec spec;
        spec.extraChunks = {{0x2245, Bytes().zeros(kCopied)}}; // the full-screen block
        cases.push_back({"a kept block", spec, kCopied});
    }
    {
        AppSpec spec;
        spec.extraChunks = {{0x223A, Bytes().cstr(kLongText)}}; // a text of the About box
        cases.push_back({"a kept text", spec, kCopied});
    }
    {
        AppSpec spec;
        spec.embedded = {{"data.txt", {1, 2, 3}}};
        cases.push_back({"an embedded file's record", spec, sizeof(EmbeddedFile)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = WriteApp(c.spec).file();
        PlayerSession session;
        int error = 0;
        AppRecord* app = nullptr;
        int refused = 0;
        {
            Refuse refuse = Refuse::Exactly(c.refused);
            app = session.loadMain(file, &error);
            refused = refuse.refused();
        }
        EXPECT_GT(refused, 0) << "the copy was asked for";
        EXPECT_EQ(app, nullptr);
        EXPECT_EQ(error, kErrorNoMemory);
        // With memory again the same file loads.
        EXPECT_NE(session.loadMain(file, &error), nullptr) << error;
    }
}

// The table of an application's movement plug-ins is made with as many slots as its list
// names: with no room for them the load answers 8.
TEST(Shortage, AMovementPluginTableWithoutRoomEndsTheLoadWithEight) {
    // 65535 slots, every one empty: megabytes of table, and nothing to load into it.
    AppSpec spec;
    spec.extraChunks = {{0x223E, Bytes().u16(0xFFFF).u16(0)}};
    const std::vector<uint8_t> file = WriteApp(spec).file();
    PlayerSession session;
    int error = 0;
    AppRecord* app = nullptr;
    int refused = 0;
    {
        Refuse refuse = Refuse::AtLeast(1024 * 1024);
        app = session.loadMain(file, &error);
        refused = refuse.refused();
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(app, nullptr);
    EXPECT_EQ(error, kErrorNoMemory);
    EXPECT_NE(session.loadMain(file, &error), nullptr) << error;
}

// A load short of any block it asks for, from the first on, then from the second on, and so on
// until it runs whole, answers a shortage, never a damaged file: unpacking the packed header
// short of memory is no damage either. A window that cannot be made answers the window's own
// error, whatever the reason. With memory again the same file loads.
TEST(Shortage, ALoadShortOfAnyBlockAnswersAShortage) {
    AppSpec spec;
    spec.compressHeader = true;
    PlayerSession session;
    const std::string path = session.write("app.pkd", WriteApp(spec).file());
    auto load = [&](int* error) {
        return LoadApplication(path.c_str(), 0, nullptr, nullptr, kMainFrameWindowStyle,
                               kMainFrameWindowExtra, error);
    };
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 5000) << "the load never ran whole";
        int error = 0, asked = 0;
        AppRecord* app = nullptr;
        {
            Refuse refuse = Refuse::From(n);
            app = load(&error);
            asked = refuse.asked();
        }
        if (app) FreeApplication(app); // what was refused was not needed, or nothing was
        if (asked < n) {
            EXPECT_NE(app, nullptr) << "with every block it asked for: " << error;
            break;
        }
        if (app) continue;
        if (error != kErrorWindowInit) {
            EXPECT_EQ(ErrorBoxText(error), "Not enough memory!") << "refused from block " << n << ": " << error;
        }
        app = load(&error);
        ASSERT_NE(app, nullptr) << "with memory again: " << error;
        FreeApplication(app);
    }
}

// The first frame opened short of any block from the nth on, for every n until it opens whole:
// what cannot be made is absent, or the frame does not open and the box shows 8; nothing else
// is shown, and no exception ends the run.
TEST(Shortage, AFrameOpenedShortOfAnyBlockAnswersAShortage) {
    const std::vector<uint8_t> file = WriteApp(AppSpec{}).file();
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 20000) << "the frame never opened whole";
        PlayerSession session{true};
        AppRecord* app = session.loadMain(file);
        ASSERT_NE(app, nullptr);
        ASSERT_EQ(StartApplication(app), 1);
        int asked = 0;
        testing::internal::CaptureStderr();
        {
            Refuse refuse = Refuse::From(n);
            for (int i = 0; i < 5 && StepApplication(app, false); ++i) {
            }
            asked = refuse.asked();
        }
        const std::string shown = testing::internal::GetCapturedStderr();
        const bool opened = app->currentFrameNumber == 0 && app->state != kAppStateQuit;
        StopApplication(app);
        if (asked < n) {
            EXPECT_TRUE(opened) << "with every block it asked for";
            EXPECT_EQ(shown, "");
            break;
        }
        // Short of every block from the first, even the box may not be shown. A frame window that
        // cannot be made says so with the window's own error, whatever the reason.
        std::string others = shown;
        for (size_t at; (at = others.find(PlayerMessageText(kErrorWindowInit))) != std::string::npos;)
            others.erase(at, PlayerMessageText(kErrorWindowInit).size());
        for (const char* other : {"error", "Error", "Cannot"})
            EXPECT_EQ(others.find(other), std::string::npos) << "refused from block " << n << ": " << shown;
    }
}

// A frame whose name cannot be copied does not open: its load shows 8, and the application ends.
TEST(Shortage, AFrameWhoseTextsCannotBeKeptDoesNotOpen) {
    AppSpec spec;
    spec.frames[0].name = kLongText;
    PlayerSession session{true};
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(StartApplication(app), 1);
    int refused = 0;
    testing::internal::CaptureStderr();
    {
        Refuse refuse = Refuse::Exactly(kCopied);
        for (int i = 0; i < 10 && StepApplication(app, false); ++i) {
        }
        refused = refuse.refused();
    }
    const std::string shown = testing::internal::GetCapturedStderr();
    StopApplication(app);
    EXPECT_GT(refused, 0);
    EXPECT_NE(shown.find("Not enough memory!"), std::string::npos) << shown;
    EXPECT_EQ(app->state, kAppStateQuit);
    EXPECT_EQ(app->currentFrameNumber, -1);
}

// The global strings the application starts with that cannot be copied are absent: the
// application starts, and its strings read empty.
TEST(Shortage, GlobalStringsThatCannotBeCopiedAreAbsent) {
    AppSpec spec;
    spec.globalStrings = {"first", kLongText};
    PlayerSession session;
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    ASSERT_NE(app, nullptr);
    int started = 0, refused = 0;
    {
        Refuse refuse = Refuse::Exactly(kCopied);
        started = StartApplication(app) && StepApplication(app, true);
        refused = refuse.refused();
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(started, 1);
    EXPECT_STREQ(GetGlobalString(app, 0), "");
    EXPECT_STREQ(GetGlobalString(app, 1), "");
    StopApplication(app);
}

// A frame without a surface of its own (flag 0x0800) that cannot begin (its events' tables cannot
// be made) leaves the frame window the surface it had: the window alone deletes it, once, with
// itself (the sanitizer build aborts on a second delete, or on a draw into a deleted surface).
TEST(Shortage, AFrameWithoutASurfaceThatCannotBeginLeavesTheWindowItsSurface) {
    constexpr int16_t kStoryboard = -3, kNextFrame = 0;
    constexpr size_t kLarge = 256 * 1024;
    AppSpec spec;
    // A small window: no block of its drawing comes near the tables.
    spec.header.windowWidth = 64, spec.header.windowHeight = 48;
    FrameSpec first, second;
    first.width = second.width = 64, first.height = second.height = 48;
    EventProgramWriter next;
    next.group(Group().condition(std::move(Always().everyLoop())).action(Action(kStoryboard, kNextFrame)));
    first.events = Bytes().raw(next.bytes());
    // Tables of 65535 conditions of the storyboard: their counts are made with the events.
    EventProgramWriter large;
    large.conditionCount(kStoryboard, 0xFFFF);
    large.group(Group().condition(std::move(Always().everyLoop())));
    second.events = Bytes().raw(large.bytes());
    second.flags = FrameFlags::kNoSurface;
    spec.frames = {first, second};
    PlayerSession session;
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(StartApplication(app), 1);
    ASSERT_EQ(StepApplication(app, true), 1);
    ASSERT_EQ(OpenFrame(app), 0) << "the first frame began";
    // Memory runs short once the first frame has begun: its first loop asks for the second.
    int refused = 0;
    {
        Refuse refuse = Refuse::AtLeast(kLarge);
        for (int i = 0; i < 20 && StepApplication(app, false); ++i) {
        }
        refused = refuse.refused();
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(app->currentFrameNumber, -1) << "the second frame did not begin";
    EXPECT_EQ(app->endError, kErrorNoMemory);
    StopApplication(app);
}

// A saved position whose checked image cannot grow (a few hundred objects' worth of it) is
// refused as a file that cannot be read, and the frame plays on as it was; with memory again the
// same file loads.
TEST(Shortage, APositionWhoseImageCannotGrowIsRefusedAndLeavesTheFrame) {
    PositionAppOptions options;
    options.withProbe = false;
    options.saveLoop = options.secondSaveLoop = 1 << 20;
    options.extraBalls = 400;
    PlayedApp played(PositionApp(options));
    ASSERT_TRUE(played.playLoops(3));
    const std::string path = PlPlayerPath(played.session.scratch.nativeFile("short.zrp"));
    ZsInputFile out = ZsFileCreate(path);
    ASSERT_EQ(SavePosition(played.state(), out), 1);
    ZsFileClose(out);
    const int32_t objects = played.state()->objectCount;

    auto load = [&] {
        ZsInputFile in = ZsFileOpen(path, 0);
        const LoadOutcome outcome = LoadPositionFile(played.state(), in);
        ZsFileClose(in);
        return outcome;
    };
    LoadOutcome outcome = LoadOutcome::kLoaded;
    int refused = 0;
    testing::internal::CaptureStderr();
    {
        Refuse refuse = Refuse::AtLeast(64 * 1024);
        outcome = load();
        refused = refuse.refused();
    }
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_GT(refused, 0);
    EXPECT_EQ(outcome, LoadOutcome::kUnchanged);
    EXPECT_NE(shown.find("An error has occured while reading the file."), std::string::npos) << shown;
    EXPECT_EQ(played.state()->objectCount, objects);
    EXPECT_EQ(load(), LoadOutcome::kLoaded);
    EXPECT_EQ(played.state()->objectCount, objects);
}

// A bank item stored plainly that cannot be read into memory is absent when asked for (as a packed
// one is); with memory again it loads.
TEST(Shortage, ABankImageWithoutRoomIsAbsentUntilThereIsRoom) {
    ImageSpec picture;
    picture.width = 100, picture.height = 100; // an item of some 40 KB, a size no other block has
    picture.colours.assign(100 * 100, 0x00336699);
    const Bytes item = ImageItem(picture);
    AppSpec spec;
    AddBankChunks(spec, kBankImages, {std::nullopt, item}, /*compressed=*/false);
    PlayerSession session;
    int error = 0;
    AppRecord* app = session.loadMain(WriteApp(spec).file(), &error);
    ASSERT_NE(app, nullptr) << error;
    uint16_t handle = 1;
    int refused = 0;
    {
        Refuse refuse = Refuse::Exactly(item.size());
        handle = GetResourceHandle(app, kResourceImage, 1);
        refused = refuse.refused();
    }
    EXPECT_GT(refused, 0) << "the item's block was asked for";
    EXPECT_EQ(handle, 0);
    EXPECT_NE(GetResourceHandle(app, kResourceImage, 1), 0);
}

} // namespace

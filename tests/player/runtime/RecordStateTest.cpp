// State that belongs to an application record lives in the record: a record made where an
// earlier one was freed starts with none of the earlier one's banks, frame run state, plug-in
// slots, store of global objects or waiting position, whatever release routines ran before.
#include "extension-interface/FrameRunState.h"
#include "player/app/GlobalObjectStore.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/saves/PositionFile.h"
#include "tests/support/Bytes.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/probe/PluginHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <new>

using namespace zrtest;

namespace {

// Room for one record, so that the second is made at the first one's address.
struct RecordRoom {
    alignas(AppRecord) unsigned char bytes[sizeof(AppRecord)];
    AppRecord* Make() { return new (bytes) AppRecord(); }
};

TEST(RecordState, ARecordAtAFreedRecordsAddressStartsWithNoneOfItsState) {
    RecordRoom room;
    auto run = std::make_unique<FrameRunState>();

    AppRecord* first = room.Make();
    ResourceBanks* banks = ResourceBanksOf(first);
    ASSERT_NE(banks, nullptr);
    banks->lastMusic = "tune.mid";
    banks->banks[kResourceImage].count = 3;
    NoteFrameRunState(first, run.get());
    const uint8_t list[] = {0, 0, 3, 0}; // no entries, three slots
    ASSERT_EQ(LoadExtensions(first, list, sizeof list, true), 0);
    ASSERT_EQ(ExtensionSlotsOf(first).count, 3u);
    // Freed without its release routines for banks and frames: what it owned goes with it.
    UnloadExtensions(first);
    first->~AppRecord();

    AppRecord* second = room.Make();
    ASSERT_EQ(second, first);
    EXPECT_EQ(FrameRunStateOf(second), nullptr);
    EXPECT_EQ(ExtensionSlotsOf(second).count, 0u);
    ResourceBanks* fresh = ResourceBanksOf(second);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->lastMusic, "");
    EXPECT_EQ(fresh->banks[kResourceImage].count, 0u);
    second->~AppRecord();
}

TEST(RecordState, ReleasedBanksStayReleasedUntilTheRecordGoes) {
    RecordRoom room;
    AppRecord* app = room.Make();
    ASSERT_NE(ResourceBanksOf(app), nullptr);
    ReleaseAllResources(app);
    EXPECT_EQ(ResourceBanksOf(app), nullptr); // nothing is made again for an ended application
    app->~AppRecord();
    app = room.Make();
    EXPECT_NE(ResourceBanksOf(app), nullptr);
    app->~AppRecord();
}

// What an application keeps for later, its store of global objects and a saved position waiting
// for another frame, goes with it too.
TEST(RecordState, AStoreAndAWaitingPositionGoWithTheirApplication) {
    PlayerSession session;
    RecordRoom room;
    AppRecord* first = room.Make();
    first->name = "Keeper";
    first->header.frameCount = 2;
    first->dataFilePath = session.scratch.playerFile("keeper.pkd");

    // A store of one item, as a loaded position leaves it.
    std::vector<GlobalObjectItem> items(1);
    items[0].key = "Hero::2";
    items[0].kind = 2;
    ReplaceGlobalObjectStore(first, std::move(items));
    ASSERT_EQ(GlobalObjectItemCount(first), 1u);

    // A position of frame 1 chosen while frame 0 plays: remembered for frame 1's start.
    const Bytes header = Bytes().text("ZRV2Position:").u16(10).u16(7).text("Keeper").u8(0).u32(3).u16(1);
    const std::vector<uint8_t>& bytes = header.vector();
    std::ofstream(session.scratch.nativeFile("later.zrp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto s = ZeroedFrameRunState();
    s->app = first;
    s->positionIdentifier = 3;
    s->pendingPositionFile = strdup("later.zrp");
    ASSERT_EQ(AskPositionFile(s.get()), 1);
    ASSERT_TRUE(PositionWaiting(first));

    first->~AppRecord();
    AppRecord* second = room.Make();
    ASSERT_EQ(second, first);
    EXPECT_EQ(GlobalObjectItemCount(second), 0u) << "no store of its own yet";
    EXPECT_FALSE(PositionWaiting(second)) << "no position waits for it";
    second->~AppRecord();
}

} // namespace

// State that belongs to an application record lives in the record: a record made where an
// earlier one was freed starts with none of the earlier one's banks, frame run state or plug-in
// slots, whatever release routines ran before.
#include "extension-interface/FrameRunState.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/PlayerServicesHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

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

} // namespace

// What an application keeps for later lives in its own record and goes with it: a record made
// afterwards in the same memory (as the heap hands out a freed block again) starts without the
// store of global objects or the saved position its predecessor had waiting.
#include "extension-interface/FrameRunState.h"
#include "player/app/GlobalObjectStore.h"
#include "player/runtime/AppRecord.h"
#include "player/saves/PositionFile.h"
#include "tests/support/Bytes.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/probe/PluginHarness.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

TEST(AppRecordState, AStoreAndAWaitingPositionGoWithTheirApplication) {
    PlayerSession session;
    alignas(AppRecord) unsigned char memory[sizeof(AppRecord)];
    AppRecord* first = new (memory) AppRecord;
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
    AppRecord* second = new (memory) AppRecord;
    EXPECT_EQ(GlobalObjectItemCount(second), 0u) << "no store of its own yet";
    EXPECT_FALSE(PositionWaiting(second)) << "no position waits for it";
    second->~AppRecord();
}

} // namespace

// The run-time object list: slots and creation ids, the object pass with objects made during it,
// the per-definition chains, deferred destruction, loop routines by flags and handler answers,
// alterable values and strings read from properties, and objects of a plug-in's kind.
#include "player/runtime/ObjectList.h"

#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/CreateObject.h"
#include "player/display/ObjectDisplay.h"
#include "player/runtime/ObjectTable.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/RenderFrame.h"
#include "tests/support/probe/ProbeApps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace zrtest;

constexpr int16_t kActive = 2;

ObjectSpec Active(int image) {
    ObjectSpec p;
    p.images = {uint16_t(image)};
    return p;
}

// Every chain of the frame's entries reaches exactly the live objects of its definition, once.
void ExpectChainsWhole(RenderFrame& f) {
    // Walks each chain from its head in the entry. A negative number ends a chain, and the first
    // object points back to its entry instead of to an object: the index with the top bit set, so
    // 0x8001 for entry 1.
    FrameRunState* s = f.state();
    std::set<int16_t> seen;
    for (int32_t i = 0; i < s->objectInfoCount && s->objectInfos[i].number != -1; ++i) {
        const ObjectInfoEntry& e = s->objectInfos[i];
        int32_t count = 0;
        int16_t expectedPrevious = int16_t(0x8000 | i);
        for (int16_t n = e.firstObject; n >= 0; ++count) {
            ObjectHeader* o = f.Object(n);
            ASSERT_NE(o, nullptr) << "chain of " << e.number << " names a free number";
            EXPECT_EQ(o->definitionNumber, e.number);
            EXPECT_EQ(o->previousOfDefinition, expectedPrevious);
            EXPECT_TRUE(seen.insert(n).second) << "object " << n << " chained twice";
            expectedPrevious = n;
            n = o->nextOfDefinition;
            // Bounds the walk. A chain that led back into itself would otherwise never end, as the
            // check for repeats above only records a failure.
            ASSERT_LE(count, s->maxObjects);
        }
        EXPECT_EQ(count, e.objectCount) << "definition " << e.number;
    }
    // An object counts as live when its creation id is not 0. Equal totals show that no live
    // object is missing from the chains.
    int32_t live = 0;
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* o = f.Object(n); o && o->creationId) ++live;
    EXPECT_EQ(int32_t(seen.size()), live);
}

TEST(ObjectSlotsTest, FirstFreeNumberAndCreationIdsThatNeverReachZero) {
    RenderFrame f;
    f.AddDefinition(1, kActive, Active(f.AddImage("a\n")));
    EXPECT_EQ(f.Create(1, 0, 0), 0);
    EXPECT_EQ(f.Create(1, 0, 0), 1);
    EXPECT_EQ(f.Create(1, 0, 0), 2);
    DestroyFrameObject(f.state(), 1, false);
    EXPECT_EQ(f.Object(1), nullptr); // a library image sprite: freed at once
    EXPECT_EQ(f.Create(1, 0, 0), 1);
    EXPECT_EQ(f.state()->objectCount, 3);

    EXPECT_EQ(f.Create(1, 0, 0, 0, 0, 2), -1) << "an occupied slot is refused";
    EXPECT_EQ(f.Create(1, 0, 0, 0, 0, 9999), -1) << "a slot outside the table is refused";
    // The counter is 16 bits wide, so the next step would give 0, which marks an object that is
    // not live. The new object gets 1 instead. It lands in slot 3, and slot 2 before it still has
    // id 3 from the third creation.
    f.state()->creationCounter = 65535;
    const int32_t n = f.Create(1, 0, 0);
    EXPECT_EQ(f.Object(n)->creationId, 1);
    EXPECT_EQ(f.Object(n - 1)->creationId, 3);

    // Table full: nothing more, nothing changed.
    RenderFrame small(16, 16, 2);
    small.AddDefinition(1, kActive, Active(small.AddImage("a\n")));
    EXPECT_EQ(small.Create(1, 0, 0), 0);
    EXPECT_EQ(small.Create(1, 0, 0), 1);
    EXPECT_EQ(small.Create(1, 0, 0), -1);
    EXPECT_EQ(small.state()->objectCount, 2);
}

TEST(ObjectSlotsTest, ObjectsOutsideFrameItemsLandOnLayerZero) {
    RenderFrame f;
    f.AddDefinition(1, kActive, Active(f.AddImage("a\n")));
    // Layer 3 is asked for, but no frame item is named, and so the object goes to layer 0.
    EXPECT_EQ(f.Object(f.Create(1, 5, 6, 0, 3))->layer, 0);
    ObjectHeader* fromItem = f.Object(f.Create(1, 5, 6, 0, 0, -1, 7));
    EXPECT_EQ(fromItem->frameItem, 7);
    EXPECT_EQ(fromItem->x, 5);
    EXPECT_EQ(fromItem->y, 6);
}

// Loop routines that note which objects they ran for, and make objects on the way.
std::vector<int16_t> g_ran;
// A loop routine receives nothing but its object, so the frame in which to make new ones has to
// come through a global.
RenderFrame* g_frame = nullptr;
uint32_t NoteRun(ObjectHeader* object) {
    g_ran.push_back(object->number);
    return 0;
}
uint32_t MakeTwo(ObjectHeader* object) {
    g_ran.push_back(object->number);
    // Called from slot 3, this makes one object behind the pass and one ahead of it. The routine
    // chosen at creation is replaced at once, so that the pass notes the new objects.
    for (int32_t slot : {1, 9}) {
        const int32_t n = g_frame->Create(1, 0, 0, 0, 0, slot);
        g_frame->state()->objectTable[n].loopRoutine = NoteRun;
    }
    return 0;
}

TEST(ObjectPassTest, ObjectsMadeInLaterSlotsRunInTheSamePass) {
    RenderFrame f;
    g_frame = &f;
    g_ran.clear();
    f.AddDefinition(1, kActive, Active(f.AddImage("a\n")));
    // Leaves slot 1 free below the object that will make new ones, with slots 2 to 6 filled
    // without a gap.
    for (int i = 0; i < 6; ++i) f.Create(1, 0, 0, 0, 0, i == 0 ? 0 : i + 1); // 0, 2, 3, 4, 5, 6
    for (int n : {0, 2, 3, 4, 5, 6}) f.state()->objectTable[n].loopRoutine = NoteRun;
    f.state()->objectTable[3].loopRoutine = MakeTwo;
    // Six objects exist when the pass begins. It must still go on to slot 9, filled while slot 3
    // runs, and must not turn back for slot 1.
    f.RunObjects();
    EXPECT_EQ(g_ran, (std::vector<int16_t>{0, 2, 3, 4, 5, 6, 9})); // 1 waits for the next pass
    EXPECT_EQ(f.state()->createdDuringPass, 0);
    EXPECT_EQ(f.state()->passPosition, nullptr);
    g_ran.clear();
    // Slots 1 and 9 are taken by now, so running MakeTwo again would get -1 instead of object
    // numbers. Object 3 goes back to plain noting.
    f.state()->objectTable[3].loopRoutine = NoteRun;
    f.RunObjects();
    EXPECT_EQ(g_ran, (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 9}));
    g_frame = nullptr;
}

TEST(ObjectChainsTest, ChainsStayWholeThroughMakingAndDestroying) {
    RenderFrame f;
    const int image = f.AddImage("a\n");
    f.AddDefinition(1, kActive, Active(image));
    f.AddDefinition(2, kActive, Active(image));
    std::vector<int32_t> made;
    // Objects 0, 3 and 6 belong to definition 2, the other five to definition 1.
    for (int i = 0; i < 8; ++i) made.push_back(f.Create(i % 3 ? 1 : 2, 0, 0));
    ExpectChainsWhole(f);
    // In order of creation, 0 is at the end of one chain, 4 is inside the other, 7 is at that
    // one's end, and 2 then sits between 1 and 5. Unlinking is thus tried at the ends and in the
    // middle.
    for (int32_t n : {made[0], made[4], made[7], made[2]}) {
        DestroyFrameObject(f.state(), n, false);
        ExpectChainsWhole(f);
    }
    // Slot 0 is the first free one, so a low number joins a chain that already holds 3 and 6.
    made.push_back(f.Create(2, 0, 0));
    ExpectChainsWhole(f);
    f.DestroyAll();
    ExpectChainsWhole(f);
    EXPECT_EQ(f.state()->objectCount, 0);
}

TEST(ObjectDestructionTest, MarkedObjectsGoOnceAfterTheEvents) {
    RenderFrame f;
    f.AddDefinition(1, kActive, Active(f.AddImage("a\n")));
    const int32_t a = f.Create(1, 0, 0), b = f.Create(1, 0, 0);
    MarkObjectForDestroy(f.state(), a);
    // Marking twice must destroy once; otherwise the object count checked below would fall under
    // 1.
    MarkObjectForDestroy(f.state(), a);
    MarkObjectForDestroy(f.state(), 40);    // an empty slot
    MarkObjectForDestroy(f.state(), -1);    // outside the table
    MarkObjectForDestroy(f.state(), 99999); // outside the table
    EXPECT_NE(f.Object(a), nullptr) << "nothing happens before the loop's end";
    DestroyMarkedObjects(f.state());
    EXPECT_EQ(f.Object(a), nullptr);
    EXPECT_NE(f.Object(b), nullptr);
    EXPECT_EQ(f.state()->objectCount, 1);
    EXPECT_EQ(f.state()->destroyPending, 0);
    // The words are 32 bits wide, so these two cover numbers 0 to 63, including the empty slot 40
    // marked above.
    for (uint32_t word : std::vector<uint32_t>(f.state()->destroyBitmap, f.state()->destroyBitmap + 2))
        EXPECT_EQ(word, 0u);
}

TEST(AlterableDataTest, ValuesAndStringsFromThePropertiesWithinTheirBounds) {
    RenderFrame f;
    ObjectSpec p = Active(f.AddImage("a\n"));
    p.objectFlags |= ObjectFlags::kAlterableData;
    // Thirty values and twelve strings are given, more than the 26 and 10 that an object has room
    // for.
    for (int i = 0; i < 30; ++i) p.alterableValues.push_back(100 + i);
    p.alterableStrings = {"zero", "", "two", "3", "4", "5", "6", "7", "8", "nine", "ten", "eleven"};
    f.AddDefinition(1, kActive, p);
    ObjectHeader* o = f.Object(f.Create(1, 0, 0));
    AlterableData* data = AlterableDataOf(o);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->values, nullptr);
    EXPECT_EQ(data->values[0].integer, 100);
    EXPECT_EQ(data->values[25].integer, 125); // the 26th; the rest are not taken
    EXPECT_STREQ(GetAlterableString(o, 0), "zero");
    EXPECT_EQ(data->strings[1], nullptr); // an empty string leaves the slot empty
    EXPECT_STREQ(GetAlterableString(o, 9), "nine");
    EXPECT_STREQ(GetAlterableString(o, 10), "");
    EXPECT_STREQ(GetAlterableString(o, -1), "");
    SetAlterableString(o, 2, "");
    EXPECT_EQ(data->strings[2], nullptr);
    // The new text may be the slot's own, so the setter must not let go of the old string before
    // it has taken the new one.
    SetAlterableString(o, 3, GetAlterableString(o, 3)); // a slot set from itself
    EXPECT_STREQ(GetAlterableString(o, 3), "3");
    SetAlterableString(o, 10, "ignored");
    SetAlterableString(o, -5, "ignored");

    // Counts that run past the block take only what lies inside it.
    RenderFrame g;
    ObjectSpec q = Active(g.AddImage("a\n"));
    q.objectFlags |= ObjectFlags::kAlterableData;
    q.alterableStrings = {"last"};
    Bytes bytes = ObjectSpecBody(q);
    // Puts together the two-byte offset of the strings, low byte first. The string count stands at
    // that offset, which is where the next step writes.
    const uint16_t at = uint16_t(bytes.vector()[ObjectProperty::kAlterableStrings] |
                                 bytes.vector()[ObjectProperty::kAlterableStrings + 1] << 8);
    bytes.patchU16(at, 9);     // nine strings said, one there
    bytes.vector().pop_back(); // and that one cut before its end
    // The size at byte 0 is brought into line with the shortened block, so only the count and the
    // cut string are wrong.
    bytes.patchU32(0, uint32_t(bytes.size()));
    const uint32_t size = PlaceObjectBlocks(q.objectFlags, 0).totalSize;
    // The object is built by hand, without a frame. Zeroed memory gives it empty string slots, and
    // PlaceObjectBlocks supplies the size and the place of the alterable data.
    auto* object = static_cast<ObjectHeader*>(std::calloc(1, size));
    object->flags = q.objectFlags;
    object->size = int32_t(size);
    object->alterableDataOffset = int32_t(PlaceObjectBlocks(q.objectFlags, 0).alterableData);
    EXPECT_EQ(InitAlterableData(object, bytes.vector().data(), uint32_t(bytes.size())), 1);
    EXPECT_STREQ(GetAlterableString(object, 0), "");
    // What the object holds has to go before the object itself, since it is reached through the
    // object's memory.
    FreeAlterableData(object);
    std::free(object);
}

// Objects of a plug-in's kind (the probe, which journals every call).
class PluginObjects : public testing::Test {
protected:
    // The order of these members matters: the journal takes its path from the session, so the
    // session is built first. The frame comes last and is therefore destroyed first, while the
    // session still stands.
    PlayerSession session;
    ProbeJournal journal{session.scratch.nativeFile("journal.txt")};
    AppRecord* app = nullptr;
    RenderFrame f;

    void SetUp() override {
        int error = 0;
        app = session.loadMain(AppListing({ExtensionListBody({{0, "probe"}}, 1)}), &error);
        ASSERT_NE(app, nullptr) << error;
        f.state()->app = app;
    }
    void Define(int16_t number, uint32_t switches, uint32_t objectFlags = 0) {
        ObjectSpec p;
        p.objectFlags = objectFlags;
        // The stored data is six 32-bit words, 24 bytes, and the first states that size. The last
        // word carries the switches that tell the probe how to behave.
        p.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(switches).vector();
        f.AddDefinition(number, 32, p);
    }
    std::vector<std::string> Calls() {
        return journal.calls({"CreateRunObject", "DestroyRunObject", "HandleRunObject", "DisplayRunObject"});
    }
};

TEST_F(PluginObjects, AFailedCreationLeavesNoTrace) {
    Define(1, probe::Switch::kCreateFails);
    Define(2, probe::Switch::kTinyObject);
    Define(3, probe::Switch::kNoObject);
    EXPECT_EQ(f.Create(1, 0, 0), -1);
    EXPECT_EQ(f.Create(2, 0, 0), -1);
    EXPECT_EQ(f.Create(3, 0, 0), -1);
    EXPECT_EQ(f.state()->objectCount, 0);
    EXPECT_EQ(f.Object(0), nullptr);
    EXPECT_EQ(f.state()->objectInfos[0].objectCount, 0);
    EXPECT_EQ(f.state()->objectInfos[0].firstObject, int16_t(0x8000));
    const auto calls = Calls();
    // Three creations leave only two calls. The one refused by the plug-in is followed by its
    // destruction, and the other two end before the plug-in is asked to create anything.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].rfind("DestroyRunObject", 0), 0u);
    EXPECT_NE(calls[1].find("fast=1"), std::string::npos);
    // A definition without an entry in the frame's list makes nothing either.
    ObjectSource stray;
    stray.definitionNumber = 5;
    stray.kind = 2;
    const Bytes properties = ObjectSpecBody(ObjectSpec{});
    // The source only points at the properties, so the block has to outlive the call below.
    stray.properties = properties.vector().data();
    stray.propertiesSize = uint32_t(properties.size());
    EXPECT_EQ(CreateObjectFromSource(f.state(), stray, 0, 0, -1, 0, 0, -1), -1);
    EXPECT_EQ(f.state()->objectCount, 0);

    // An object that owns control windows counts from its creation to its destruction; one whose
    // creation failed never counted.
    constexpr uint32_t kControls = ObjectFlags::kControlWindows | ObjectFlags::kControlWindowsCounted;
    Define(4, probe::Switch::kCreateFails, kControls);
    // Definition 6 has the same flags but a creation that succeeds, so the difference in the count
    // comes from the outcome and not from the flags.
    Define(6, 0, kControls);
    EXPECT_EQ(f.Create(4, 0, 0), -1);
    EXPECT_EQ(f.state()->controlWindowObjects, 0);
    const int32_t owner = f.Create(6, 0, 0);
    ASSERT_GE(owner, 0);
    EXPECT_EQ(f.state()->controlWindowObjects, 1);
    DestroyFrameObject(f.state(), owner, false);
    EXPECT_EQ(f.state()->controlWindowObjects, 0);
}

TEST_F(PluginObjects, HandlerAnswersChooseWhatTheLoopDoes) {
    Define(1, 0);
    Define(2, probe::Switch::kStopHandling);
    const int32_t keeps = f.Create(1, 0, 0), stops = f.Create(2, 0, 0);
    ASSERT_GE(keeps, 0);
    ASSERT_GE(stops, 0);
    EXPECT_EQ(f.state()->objectTable[keeps].loopRoutine, RunPlainObject);
    // Both objects start with a routine. The stopped one loses its own after the handler's answer,
    // while the other keeps RunPlainObject through all three passes.
    for (int i = 0; i < 3; ++i) f.RunObjects();
    const auto calls = Calls();
    EXPECT_NE(
        std::find(calls.begin(), calls.end(), "HandleRunObject object=" + std::to_string(keeps) + " first"),
        calls.end());
    EXPECT_NE(
        std::find(calls.begin(), calls.end(), "HandleRunObject object=" + std::to_string(stops) + " first"),
        calls.end());
    EXPECT_EQ(f.state()->objectTable[keeps].loopRoutine, RunPlainObject);
    EXPECT_EQ(f.state()->objectTable[stops].loopRoutine, nullptr) << "answer bit 0: not called again";
    SelectLoopRoutine(f.Object(stops), 0, 0);
    EXPECT_NE(f.state()->objectTable[stops].loopRoutine, nullptr) << "called again once chosen anew";
}

TEST(LoopRoutineTest, ChosenByFlagsAndHandler) {
    struct Case {
        uint32_t flags;
        bool handler;
        ObjectLoopRoutine expected;
    };
    // The rows show which choice wins: a missing handler comes before any flag, then sprite before
    // movement, and movement before animation.
    const Case kCases[] = {
        {ObjectFlags::kSprite, false, RunObjectWithoutHandler},
        {ObjectFlags::kSprite | ObjectFlags::kMovement, true, RunSpriteObject},
        {ObjectFlags::kMovement, true, RunMovingObject},
        {ObjectFlags::kMovement | ObjectFlags::kAnimation, true, RunMovingObject},
        {ObjectFlags::kAnimation, true, RunAnimatedObject},
        {0, true, RunPlainObject},
    };
    RenderFrame f;
    f.AddDefinition(1, kActive, Active(f.AddImage("a\n")));
    ObjectHeader* o = f.Object(f.Create(1, 0, 0));
    // The loop gives the object flags that do not match how it was made. The real ones are put
    // back at the end, before the frame is torn down.
    const uint32_t saved = o->flags;
    for (const Case& c : kCases) {
        o->flags = c.flags;
        // Only the presence of a handler matters here, as no pass is run in this test.
        o->handleRoutine = c.handler
                               ? reinterpret_cast<ObjectRoutine>(+[](ObjectHeader*) -> intptr_t { return 0; })
                               : nullptr;
        SelectLoopRoutine(o, 0, 0);
        EXPECT_EQ(f.state()->objectTable[o->number].loopRoutine, c.expected) << std::hex << c.flags;
    }
    o->flags = saved;
    o->handleRoutine = nullptr;
}

} // namespace

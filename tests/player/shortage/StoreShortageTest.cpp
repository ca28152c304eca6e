// The global object store written at a frame's end while memory runs short, under the allocator of
// Refusal.h: refused every block from the nth on, the write's second try runs short as well.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectLayout.h"
#include "player/app/GlobalObjectStore.h"
#include "player/objects/TextObject.h"
#include "player/runtime/ObjectList.h"
#include "player/saves/PositionGlobalStore.h"
#include "tests/player/shortage/Refusal.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

constexpr uint16_t kNote = 1, kKeeper = 2;

// A global text object and two global objects with alterable values.
AppSpec StoreApp() {
    AppSpec spec;
    TextSpec note{.paragraphs = {{.text = "first"}}, .objectFlags = 0x0200 | kGlobalObjectFlag};
    PropertiesSpec keeper;
    keeper.objectFlags = ObjectFlags::kAlterableData | ObjectFlags::kSprite | kGlobalObjectFlag;
    spec.definitions = {
        DefinitionSpec{.number = kNote, .kind = kTextKind, .name = "Note", .properties = TextBody(note)},
        DefinitionSpec{
            .number = kKeeper, .kind = kActiveKind, .name = "Keeper", .properties = PropertiesBody(keeper)},
    };
    FrameSpec frame;
    frame.items = {{1, kNote, 10, 10, 0, 0}, {2, kKeeper, 10, 40, 0, 0}, {3, kKeeper, 40, 40, 0, 0}};
    spec.frames = {frame};
    return spec;
}

std::vector<ObjectHeader*> ObjectsOf(FrameRunState* s, int16_t definition) {
    std::vector<ObjectHeader*> objects;
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* o = s->objectTable[n].object;
            o && o->creationId && o->definitionNumber == definition)
            objects.push_back(o);
    return objects;
}

std::vector<GlobalObjectItem> ItemsOf(const AppRecord* app) {
    const std::vector<GlobalObjectItem>* items = GlobalObjectItems(app);
    return items ? *items : std::vector<GlobalObjectItem>{};
}

bool Same(const GlobalObjectRecord& a, const GlobalObjectRecord& b) {
    auto text = [](const GlobalTextRecord& t) {
        return std::tie(t.hasString, t.text, t.bufferSize, t.paragraph);
    };
    auto value = [](const ValueRecord& v) {
        return std::pair(v.type, v.type == ValueType::kDouble ? v.number : v.integer);
    };
    for (size_t v = 0; v < a.alterables.values.size(); ++v)
        if (value(a.alterables.values[v]) != value(b.alterables.values[v])) return false;
    return text(a.text) == text(b.text) && a.alterables.flags == b.alterables.flags &&
           a.alterables.strings == b.alterables.strings;
}

// The item of that key's record i, null when there is none.
const GlobalObjectRecord* RecordOf(const std::vector<GlobalObjectItem>& items, const std::string& key,
                                   size_t i) {
    for (const GlobalObjectItem& item : items)
        if (item.key == key) return i < item.records.size() ? &item.records[i] : nullptr;
    return nullptr;
}

// Every record the store holds is whole: the one its object had before the write, or the one it
// has now (a record half written, or made and never written, would come back into the next
// frame's object); and the saved position's section holds the store as it stands, which the
// position's reader takes back.
TEST(StoreShortage, AStoreWrittenShortOfMemoryHoldsOnlyWholeRecords) {
    PlayedApp played(StoreApp());
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(1));
    FrameRunState* s = played.state();
    ASSERT_NE(s, nullptr);
    const std::vector<ObjectHeader*> notes = ObjectsOf(s, kNote), keepers = ObjectsOf(s, kKeeper);
    ASSERT_EQ(notes.size(), 1u);
    ASSERT_EQ(keepers.size(), 2u);
    // Texts long enough to be blocks of their own.
    auto give = [&](const std::string& mark, int32_t value) {
        ASSERT_TRUE(SetTextString(notes[0], "the note's text as the frame " + mark + " left it"));
        for (ObjectHeader* keeper : keepers) {
            AlterableData* data = AlterableDataOf(keeper);
            ASSERT_TRUE(data && data->values);
            data->values[0].type = ValueType::kInteger;
            data->values[0].integer = value++;
            for (int n = 0; n < 3; ++n)
                SetAlterableString(
                    keeper, n,
                    ("string " + std::to_string(n) + " as the frame " + mark + " left it").c_str());
        }
    };
    give("before", 10);
    StoreGlobalObjects(s);
    const std::vector<GlobalObjectItem> earlier = ItemsOf(played.app());
    ASSERT_EQ(earlier.size(), 2u);
    give("that is ending now", 20); // longer texts: written over the earlier ones, they need new blocks

    // The write goes into no store, then over an earlier frame's.
    for (const std::vector<GlobalObjectItem>& before : {std::vector<GlobalObjectItem>{}, earlier}) {
        SCOPED_TRACE(before.empty() ? "no store yet" : "over an earlier frame's store");
        ReplaceGlobalObjectStore(played.app(), before);
        StoreGlobalObjects(s);
        const std::vector<GlobalObjectItem> after = ItemsOf(played.app());
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 1000) << "the write never ran whole";
            ReplaceGlobalObjectStore(played.app(), before);
            int asked = 0;
            {
                Refuse refuse = Refuse::From(n);
                StoreGlobalObjects(s);
                asked = refuse.asked();
            }
            const bool whole = asked < n; // the write had every block it asked for
            const std::vector<GlobalObjectItem> kept = ItemsOf(played.app());
            if (whole) {
                EXPECT_EQ(kept.size(), after.size());
            }
            for (const GlobalObjectItem& item : kept)
                for (size_t i = 0; i < item.records.size(); ++i) {
                    const GlobalObjectRecord* was = RecordOf(before, item.key, i);
                    const GlobalObjectRecord* now = RecordOf(after, item.key, i);
                    ASSERT_NE(now, nullptr);
                    EXPECT_TRUE(Same(item.records[i], *now) || (!whole && was && Same(item.records[i], *was)))
                        << item.key << " record " << i << ", refused from block " << n;
                }
            ZsByteVector bytes;
            PositionOut out(bytes);
            ASSERT_TRUE(WriteGlobalStore(out, &kept));
            out.finish();
            ByteReader in(bytes.data(), bytes.size());
            std::vector<GlobalObjectItem> read;
            EXPECT_TRUE(ReadGlobalStore(in, &read) && read.size() == kept.size())
                << "refused from block " << n;
            if (whole) break;
        }
    }
    played.finish();
}

} // namespace

#include "player/app/GlobalObjectStore.h"

#include "extension-interface/AlterableData.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectLayout.h"
#include "platform/Text.h"
#include "player/objects/CounterObject.h"
#include "player/objects/TextObject.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectList.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kReservedInfoNumber = 0x7FFF;
constexpr size_t kKeyBufferSize = 192;
constexpr uint32_t kAlterableRecordBase = kGlobalAlterableRecordBase;
constexpr uint32_t kTextRecordSize = kGlobalTextRecordSize, kCounterRecordSize = kGlobalCounterRecordSize;

} // namespace

struct GlobalObjectStore {
    std::vector<GlobalObjectItem> items;
};

void GlobalObjectStoreDeleter::operator()(GlobalObjectStore* store) const noexcept {
    DeleteRecord(store);
}

namespace {

// An application's store is made on first use (null when memory is short); it goes when the
// application restarts, when its run stops and with the record.
GlobalObjectStore* StoreOf(AppRecord* app, bool make) {
    if (!app) return nullptr;
    if (!app->globalObjects && make) app->globalObjects.reset(NewWithRetry<GlobalObjectStore>());
    return app->globalObjects.get();
}
const GlobalObjectStore* StoreOf(const AppRecord* app) {
    return app ? app->globalObjects.get() : nullptr;
}

bool StoresAlterables(const ObjectInfoEntry& e) {
    return e.kind != ObjectKind::kText && e.kind != ObjectKind::kCounter &&
           (e.definitionFlags & ObjectFlags::kAlterableData);
}
// The stored form's record size of the entry's kind; 0: its objects are not stored.
uint32_t RecordSizeOf(const ObjectInfoEntry& e, uint32_t alterableSize) {
    if (e.kind == ObjectKind::kText) return kTextRecordSize;
    if (e.kind == ObjectKind::kCounter) return kCounterRecordSize;
    return StoresAlterables(e) ? alterableSize : 0;
}

// The definition's live objects, newest first, bounded by the table.
std::vector<ObjectHeader*> ChainOf(FrameRunState* s, const ObjectInfoEntry& e) {
    std::vector<ObjectHeader*> chain;
    int16_t n = e.firstObject;
    for (int32_t guard = s->maxObjects; n >= 0 && guard > 0; --guard) {
        ObjectHeader* object = ObjectByNumber(s, n);
        if (!object) break;
        chain.push_back(object);
        n = object->nextOfDefinition;
    }
    return chain;
}

// Walks the entries of global definitions that have objects, in list order.
template <class Visit> void EachGlobalEntry(FrameRunState* s, Visit visit) {
    for (int32_t i = 0; i < s->objectInfoCount; ++i) {
        ObjectInfoEntry& e = s->objectInfos[i];
        if (e.number == -1) break;
        if (e.number == kReservedInfoNumber || !(e.definitionFlags & kGlobalObjectFlag)) continue;
        std::vector<ObjectHeader*> chain = ChainOf(s, e);
        if (!chain.empty()) visit(e, chain);
    }
}

GlobalObjectItem* FindItem(GlobalObjectStore* store, const std::string& key) {
    for (GlobalObjectItem& item : store->items)
        if (PlEqualsNoCase(item.key, key)) return &item;
    return nullptr;
}

uint32_t StoredSize(ObjectHeader* object) {
    uint32_t size = kAlterableRecordBase;
    if (AlterableData* data = AlterableDataOf(object))
        // Each string with its terminator, an absent one as its terminator alone.
        for (const char* text : data->strings) size += (text ? uint32_t(std::strlen(text)) : 0) + 1;
    return size;
}

// Each record is written whole or not at all: what needs memory is made before anything of the
// record changes, so a shortage leaves it as an earlier frame left it.
void StoreAlterables(ObjectHeader* object, GlobalAlterableRecord& record) {
    AlterableData* data = AlterableDataOf(object);
    if (!data) return;
    std::array<std::string, kAlterableStringCount> strings;
    for (int n = 0; n < kAlterableStringCount; ++n)
        if (data->strings[n]) strings[size_t(n)] = data->strings[n];
    for (int v = 0; v < kAlterableValueCount; ++v) {
        // A value holding a string points at text the object owns; it is not kept past the
        // object, so it comes back as 0.
        const ValueRecord value = data->values ? data->values[v] : ValueRecord{};
        record.values[size_t(v)] = value.type == ValueType::kString ? ValueRecord{} : value;
    }
    record.flags = data->alterableFlags;
    record.strings = std::move(strings);
}

void StoreText(ObjectHeader* object, GlobalTextRecord& record) {
    const TextObject* t = TextObjectOf(object);
    if (!t) return;
    // Without a run-time string the record keeps the one an earlier frame left.
    if (t->string) {
        record.text.assign(t->string, strnlen(t->string, t->stringSize));
        record.hasString = true;
        record.bufferSize = t->stringSize;
    }
    record.paragraph = t->current;
}

void RestoreText(const GlobalTextRecord& record, ObjectHeader* object) {
    TextObject* t = TextObjectOf(object);
    if (!t || !record.hasString) return;
    // A failed allocation leaves the object as it was made. Choice: the buffer is sized to the
    // string, never claimed larger than it was made.
    if (!SetTextString(object, record.text)) return;
    t->current = std::clamp(record.paragraph, -1, t->count - 1);
    RedrawObject(object);
}

void StoreCounter(ObjectHeader* object, GlobalCounterRecord& record) {
    const CounterObject* c = CounterOf(object);
    if (!c) return;
    record = {c->valueType, c->storedValue, c->doubleValue, c->minimum, c->maximum, c->minimumDouble,
              c->maximumDouble};
}

void RestoreCounter(const GlobalCounterRecord& record, ObjectHeader* object) {
    CounterObject* c = CounterOf(object);
    if (!c) return;
    c->minimum = record.minimum, c->maximum = record.maximum;
    c->minimumDouble = record.minimumDouble, c->maximumDouble = record.maximumDouble;
    c->valueType = record.valueType;
    c->storedValue = record.storedValue, c->doubleValue = record.doubleValue;
    RedrawObject(object);
}

void StoreRecord(const ObjectInfoEntry& e, ObjectHeader* object, GlobalObjectRecord& record) {
    if (e.kind == ObjectKind::kText)
        StoreText(object, record.text);
    else if (e.kind == ObjectKind::kCounter)
        StoreCounter(object, record.counter);
    else
        StoreAlterables(object, record.alterables);
}

void RestoreAlterables(const GlobalAlterableRecord& record, ObjectHeader* object);

void RestoreRecord(const ObjectInfoEntry& e, const GlobalObjectRecord& record, ObjectHeader* object) {
    if (e.kind == ObjectKind::kText)
        RestoreText(record.text, object);
    else if (e.kind == ObjectKind::kCounter)
        RestoreCounter(record.counter, object);
    else
        RestoreAlterables(record.alterables, object);
}

void RestoreAlterables(const GlobalAlterableRecord& record, ObjectHeader* object) {
    AlterableData* data = AlterableDataOf(object);
    if (!data || !data->values) return;
    std::copy(record.values.begin(), record.values.end(), data->values);
    data->alterableFlags = record.flags;
    // An empty string leaves the one the new object has.
    for (int n = 0; n < kAlterableStringCount; ++n)
        if (!record.strings[size_t(n)].empty()) SetAlterableString(object, n, record.strings[size_t(n)].c_str());
}

} // namespace

std::string MakeGlobalObjectKey(const ObjectInfoEntry& entry) {
    char name[kObjectInfoNameSize + 1] = {};
    std::memcpy(name, entry.name, kObjectInfoNameSize);
    char key[kKeyBufferSize];
    std::snprintf(key, sizeof key, "%s::%i", name, int(entry.kind));
    return key;
}

void StoreGlobalObjects(FrameRunState* s) {
    AppRecord* app = s ? s->app : nullptr;
    if (!app || !s->objectInfos) return;
    // One record size serves every definition of this store.
    // Storing again writes the same records, so a step that ran short is simply run again; a
    // second shortage leaves the store with the records it could write whole, the others as an
    // earlier frame left them (an item grows only by records written whole).
    TryWithRetry([&] {
        uint32_t recordSize = kAlterableRecordBase;
        EachGlobalEntry(s, [&](ObjectInfoEntry& e, const std::vector<ObjectHeader*>& chain) {
            if (StoresAlterables(e))
                for (ObjectHeader* object : chain) recordSize = std::max(recordSize, StoredSize(object));
        });
        EachGlobalEntry(s, [&](ObjectInfoEntry& e, const std::vector<ObjectHeader*>& chain) {
            const uint32_t size = RecordSizeOf(e, recordSize);
            if (size == 0) return;
            GlobalObjectStore* store = StoreOf(app, true);
            if (!store) return;
            std::string key = MakeGlobalObjectKey(e);
            GlobalObjectItem* item = FindItem(store, key);
            if (!item) {
                GlobalObjectItem fresh;
                fresh.key = std::move(key);
                fresh.kind = e.kind;
                item = &store->items.emplace_back(std::move(fresh));
            }
            item->recordSize = std::max(item->recordSize, size);
            item->records.reserve(chain.size());
            for (size_t i = 0; i < chain.size(); ++i) {
                if (i < item->records.size()) {
                    StoreRecord(e, chain[i], item->records[i]);
                } else {
                    GlobalObjectRecord record;
                    StoreRecord(e, chain[i], record);
                    item->records.push_back(std::move(record)); // room reserved: it cannot run short
                }
            }
        });
    });
}

void RestoreGlobalObjects(FrameRunState* s) {
    AppRecord* app = s ? s->app : nullptr;
    GlobalObjectStore* store = StoreOf(app, false);
    if (!store || !s->objectInfos) return;
    // Restoring again gives the same objects; a second shortage leaves the rest as they were made.
    TryWithRetry([&] {
        EachGlobalEntry(s, [&](ObjectInfoEntry& e, const std::vector<ObjectHeader*>& chain) {
            const GlobalObjectItem* item = FindItem(store, MakeGlobalObjectKey(e));
            if (!item || item->kind != e.kind || RecordSizeOf(e, kAlterableRecordBase) == 0) return;
            const size_t count = std::min(item->records.size(), chain.size());
            for (size_t i = 0; i < count; ++i) RestoreRecord(e, item->records[i], chain[i]);
        });
    });
}

void FreeGlobalObjectStore(AppRecord* app) {
    if (app) app->globalObjects.reset();
}

size_t GlobalObjectItemCount(const AppRecord* app) {
    const GlobalObjectStore* store = StoreOf(app);
    return store ? store->items.size() : 0;
}

const std::vector<GlobalObjectItem>* GlobalObjectItems(const AppRecord* app) {
    const GlobalObjectStore* store = StoreOf(app);
    return store ? &store->items : nullptr;
}

void ReplaceGlobalObjectStore(AppRecord* app, std::vector<GlobalObjectItem> items) {
    FreeGlobalObjectStore(app);
    if (items.empty()) return;
    if (GlobalObjectStore* store = StoreOf(app, true)) store->items = std::move(items);
}

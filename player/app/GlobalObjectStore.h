#pragma once
// The store of global objects: objects of a definition marked global carry their state from one
// frame to the next. At a frame's end the state of each such definition's objects is kept under
// a key of its name and kind ("%s::%i", letters compared without regard to case); at the start
// of a frame (and when a frame restarts in place) it goes into the new objects of a definition
// with the same key, newest object first, as far as both go. An application's store lives from
// its first use until the application restarts or its run stops.
#include "extension-interface/AlterableData.h"
#include "extension-interface/ValueRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AppRecord;
struct FrameRunState;
struct ObjectInfoEntry;

// The definition's global mark: a bit of its properties' object flags, next to the "no object
// at start" bit (the stored format names no other place for it).
inline constexpr uint32_t kGlobalObjectFlag = 0x00040000;

// The stored form's record sizes (saved positions carry it): text objects (string reference,
// buffer size, paragraph), counters (value record and limits), and the least of other objects
// (26 value records and the flags; the strings with their terminators follow).
inline constexpr uint32_t kGlobalTextRecordSize = 12, kGlobalCounterRecordSize = 40;
inline constexpr uint32_t kGlobalAlterableRecordBase = 420;

// The alterable values, flags and strings of one object.
struct GlobalAlterableRecord {
    std::array<ValueRecord, kAlterableValueCount> values{};
    uint32_t flags = 0;
    std::array<std::string, kAlterableStringCount> strings;
};

// A text object's run-time string (when it had one) and the paragraph it showed.
struct GlobalTextRecord {
    bool hasString = false;
    std::string text;
    uint32_t bufferSize = 0; // kept for the stored form
    int32_t paragraph = -1;
};

// A counter's value in the form it held it, and its limits.
struct GlobalCounterRecord {
    int32_t valueType = ValueType::kInteger;
    int32_t storedValue = 0;
    double doubleValue = 0;
    int32_t minimum = 0, maximum = 0;
    double minimumDouble = 0, maximumDouble = 0;
};

// One object's state; the item's kind says which part holds it.
struct GlobalObjectRecord {
    GlobalAlterableRecord alterables;
    GlobalTextRecord text;
    GlobalCounterRecord counter;
};

// One item per key. The kind is kept with it, so no record is ever taken for another kind's.
// Text (3) and counter (7) objects keep their kind's own state (the run-time string and shown
// paragraph; the value and its limits), other objects their alterable values, flags and strings.
struct GlobalObjectItem {
    std::string key;
    int16_t kind = 0;
    uint32_t recordSize = 0;                 // of the stored form: the largest this item was written with
    std::vector<GlobalObjectRecord> records; // never shrinks: objects that went keep their records
};

void StoreGlobalObjects(FrameRunState* frameRunState);
void RestoreGlobalObjects(FrameRunState* frameRunState);
// At a restart and when the application's run stops.
void FreeGlobalObjectStore(AppRecord* app);

// The key of an object-info entry, at most 191 characters.
std::string MakeGlobalObjectKey(const ObjectInfoEntry& entry);
// Items kept (one per key); 0 without a store.
size_t GlobalObjectItemCount(const AppRecord* app);
// The items as they stand, for saved positions; null without a store.
const std::vector<GlobalObjectItem>* GlobalObjectItems(const AppRecord* app);
// A loaded position's items take the place of the store; none, or no memory for the store: no store.
void ReplaceGlobalObjectStore(AppRecord* app, std::vector<GlobalObjectItem> items);

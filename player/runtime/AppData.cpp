/*
 * Builds an application's player data and global tables at its start, then serves reads and writes
 * of the global values and strings. Controls, names, lives and scores are reached through
 * pointers, set either to the record's own arrays or to whatever the parent's pointers hold, so a
 * parent that shares has to be initialised before its child. Values and strings have no such
 * pointers: each access climbs to the owning record and uses its table. The loaders do not check
 * the block layout again, so the two IsValid functions must have accepted the blocks before
 * InitAppGlobalData runs.
 */
#include "player/runtime/AppData.h"

#include "base/ByteStream.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerControls.h"
#include "zrvs2/ZsFormats.h"

#include <cstring>

namespace {

void LoadValuesFromBlock(AppRecord* app) {
    // The block was checked when it was loaded: a count, the slots, then one type byte each.
    ByteReader in(app->valuesBlock);
    uint32_t n = in.u16();
    // Slots and types lie in two separate runs, read side by side. With n = 3, bytes 2 to 13 are
    // the slots and bytes 14 to 16 the types.
    ByteReader slots = in.sub(4 * size_t(n)), types = in.sub(n);
    // Short of memory the values are absent: readers see none.
    if (!TryWithRetry([&] { app->values.assign(n, ValueRecord{}); })) return;
    for (ValueRecord& v : app->values) {
        uint32_t slot = slots.u32();
        if (types.u8() == 0) {
            v.type = ValueType::kInteger;
            v.integer = int32_t(slot);
        } else {
            v.type = ValueType::kDouble;
            v.number = zs_format::GlobalDoubleFromSlot(slot);
        }
    }
}

void LoadStringsFromBlock(AppRecord* app) {
    ByteReader in(app->stringsBlock);
    const uint32_t n = in.u32();
    // Short of memory the strings are absent: readers see empty texts.
    if (!TryWithRetry([&] {
            // Each run starts from a fresh copy of the reader and an empty list, because a first
            // run may have stopped halfway through the texts.
            ByteReader texts = in;
            app->strings.clear();
            app->strings.reserve(n);
            for (uint32_t i = 0; i < n; ++i) app->strings.emplace_back(texts.text());
        }))
        std::vector<std::string>().swap(app->strings);
}

bool Grow(std::vector<ValueRecord>& values, size_t count) {
    return TryWithRetry([&] { values.resize(count, ValueRecord{}); });
}

} // namespace

bool IsValidGlobalValuesBlock(const uint8_t* block, size_t size) {
    if (!block) return false;
    ByteReader in(block, size);
    size_t n = in.u16();
    // Each entry needs 4 slot bytes and 1 type byte, so a count of 3 needs 15 bytes after the
    // count. Bytes left over are accepted.
    return in.ok() && 5 * n <= in.remaining();
}

bool IsValidGlobalStringsBlock(const uint8_t* block, size_t size) {
    if (!block) return false;
    ByteReader in(block, size);
    uint32_t n = in.u32();
    // The count is bounded before the walk, which also bounds what LoadStringsFromBlock later
    // reserves.
    if (!in.ok() || n > uint32_t(kMaxGlobalEntries)) return false;
    for (uint32_t i = 0; i < n && in.ok(); ++i) in.text();
    return in.ok();
}

void InitJoystick(AppRecord* app, int player, int joystickId) {
    if (!app->controls || player < 0 || player >= kPlayerCount) return;
    if (!CalibrateJoystick(joystickId)) SetPlayerControlType(app, player, kControlKeyboard);
}

AppRecord* GlobalValuesOwner(AppRecord* app) {
    while (app && app->shareValues && app->parent) app = app->parent;
    return app;
}

AppRecord* GlobalStringsOwner(AppRecord* app) {
    while (app && app->shareStrings && app->parent) app = app->parent;
    return app;
}

void InitAppGlobalData(AppRecord* app) {
    // Passing false keeps the loaded blocks, from which the tables are rebuilt below.
    ReleaseGlobalData(app, false);
    AppRecord* parent = app->parent;
    if (app->shareControls && parent) {
        app->controls = parent->controls;
        app->playerNames = parent->playerNames;
    } else {
        std::memcpy(app->own.controls, app->header.controls, kPlayerControlsSize);
        std::memset(app->own.names, 0, kPlayerNamesSize);
        app->controls = app->own.controls;
        app->playerNames = app->own.names;
        ByteReader types(app->controls, kPlayerControlsSize);
        for (int player = 0; player < kPlayerCount; ++player) {
            uint16_t type = types.u16();
            // Types 1 to 4 stand for joysticks 0 to 3, so type 3 tests joystick 2. This must
            // follow the setting of app->controls, without which InitJoystick returns at once.
            if (type >= 1 && type <= 4) InitJoystick(app, player, type - 1);
        }
    }
    if (app->shareLives && parent) {
        app->lives = parent->lives;
    } else {
        // A start of 3 lives is held as -4, and that form is copied unchanged to each player.
        for (int32_t& v : app->own.lives) v = app->header.initialLives; // already ~value
        app->lives = app->own.lives;
    }
    if (app->shareScores && parent) {
        app->scores = parent->scores;
    } else {
        for (int32_t& v : app->own.scores) v = app->header.initialScore;
        app->scores = app->own.scores;
    }
    // The parent is tested as well as the flag, as in GlobalValuesOwner: an application marked as
    // sharing but without a parent uses its own table and so must load it.
    if (!(app->shareValues && parent) && !app->valuesBlock.empty()) LoadValuesFromBlock(app);
    if (!(app->shareStrings && parent) && !app->stringsBlock.empty()) LoadStringsFromBlock(app);
}

void ReleaseGlobalData(AppRecord* app, bool all) {
    if (!app) return;
    if (all) std::vector<uint8_t>().swap(app->stringsBlock);
    // Swapping with an empty vector gives the memory back, which clear() would not.
    if (!app->shareStrings) std::vector<std::string>().swap(app->strings);
    if (all) std::vector<uint8_t>().swap(app->valuesBlock);
    if (!app->shareValues) std::vector<ValueRecord>().swap(app->values);
    // Only the pointers are dropped: the arrays are part of this record or an ancestor's, so there
    // is nothing to free.
    app->scores = nullptr;
    app->lives = nullptr;
    app->controls = nullptr;
    app->playerNames = nullptr;
}

ValueRecord GetGlobalValue(AppRecord* app, int32_t index) {
    ValueRecord none{};
    AppRecord* owner = GlobalValuesOwner(app);
    if (!owner || index < 0 || index >= kMaxGlobalEntries) return none;
    // Reading index 9 of a table of 4 grows it to 10 entries. The result is returned as a copy, so
    // it outlives a later growth that moves the table.
    if (size_t(index) >= owner->values.size() && !Grow(owner->values, size_t(index) + 1)) return none;
    return owner->values[size_t(index)];
}

void SetGlobalValue(AppRecord* app, int32_t index, const ValueRecord& value) {
    AppRecord* owner = GlobalValuesOwner(app);
    if (!owner || index < 0 || index >= kMaxGlobalEntries) return;
    // A string is never kept here: it would be a borrowed pointer that dies with its loop.
    if (value.type != ValueType::kInteger && value.type != ValueType::kDouble) return;
    if (size_t(index) >= owner->values.size() && !Grow(owner->values, size_t(index) + 1)) return;
    ValueRecord& slot = owner->values[size_t(index)];
    slot.type = value.type;
    if (value.type == ValueType::kInteger)
        slot.integer = value.integer;
    else
        slot.number = value.number;
}

bool GrowGlobalValues(AppRecord* app, int32_t count) {
    AppRecord* owner = GlobalValuesOwner(app);
    // This takes a count, not an index, so kMaxGlobalEntries itself is allowed here. A smaller
    // count than the table has succeeds without shrinking it.
    if (!owner || count < 0 || count > kMaxGlobalEntries) return false;
    if (size_t(count) <= owner->values.size()) return true;
    return Grow(owner->values, size_t(count));
}

const char* GetGlobalString(AppRecord* app, int32_t index) {
    AppRecord* owner = GlobalStringsOwner(app);
    if (!owner || index < 0 || size_t(index) >= owner->strings.size()) return "";
    return owner->strings[size_t(index)].c_str();
}

void SetGlobalString(AppRecord* app, int32_t index, const char* text) {
    AppRecord* owner = GlobalStringsOwner(app);
    if (!owner || index < 0 || index >= kMaxGlobalEntries) return;
    // Short of memory, the old text stays.
    TryWithRetry([&] {
        std::string copy = text ? text : ""; // taken before the old text goes
        // The copy also has to precede this growth, since a resize may move the entry that text
        // points into. Whatever can throw comes before the final move, which is why a failure
        // leaves the old text.
        if (size_t(index) >= owner->strings.size()) owner->strings.resize(size_t(index) + 1);
        owner->strings[size_t(index)] = std::move(copy);
    });
}

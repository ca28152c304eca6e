#include "player/runtime/KindRoutineTable.h"

#include "extension-interface/ObjectLayout.h"
#include "player/runtime/PlayerHooks.h"

#include <iterator>

namespace {

// Rows by kind; the object kinds' own rows come through the player's hooks. Kinds whose own code
// is not in the player yet keep empty rows: their objects
// cannot be made (no data size), so no routine of theirs is ever called.
const ObjectKindRoutines kObjectKindRoutineTable[kBuiltInKindCount] = {
    {},                                                                  // 0 shape backdrop
    {},                                                                  // 1 image backdrop
    {ActiveObjectDataSize, nullptr, nullptr, nullptr, nullptr, nullptr}, // 2 active: sprites do the work
    {},                                                                  // 3 text
    {},                                                                  // 4 question
    {},                                                                  // 5 score
    {},                                                                  // 6 lives
    {},                                                                  // 7 counter
    {},                                                                  // 8 rich text
    {},                                                                  // 9 sub-application
};
static_assert(std::size(kObjectKindRoutineTable) == kBuiltInKindCount);

} // namespace

uint32_t ActiveObjectDataSize(const uint8_t*, uint32_t) {
    return PlaceObjectBlocks(kAllObjectBlocks, 0).totalSize;
}

const ObjectKindRoutines* ObjectKindRoutinesOf(int32_t kind) {
    if (kind < 0 || kind >= kBuiltInKindCount) return nullptr;
    static_assert(std::size(ObjectKindHooks{}.rows) == kBuiltInKindCount);
    if (const ObjectKindRoutines* row = g_playerHooks.objectKinds.rows[kind]) return row;
    return &kObjectKindRoutineTable[kind];
}

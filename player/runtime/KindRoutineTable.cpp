#include "player/runtime/KindRoutineTable.h"

#include "extension-interface/ObjectLayout.h"
#include "player/runtime/CodeRows.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/PlayerHooks.h"

#include <array>

namespace {

// Rows by kind. The backdrops have no routines. The active kind needs only its record's size: the
// sprites do the work. The other kinds' own rows are in player/objects and come through the
// player's hooks, which are asked first; their rows here stay empty, so that without the hooks no
// object of theirs can be made (no data size) and no routine of theirs is called.
constexpr ObjectKindRoutines kThroughHooks{};
constexpr CodeRow<ObjectKindRoutines> kKindRows[] = {
    {kShapeBackdropKind, {}},
    {kImageBackdropKind, {}},
    {ObjectKind::kActive, {ActiveObjectDataSize, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {ObjectKind::kText, kThroughHooks},
    {ObjectKind::kQuestion, kThroughHooks},
    {ObjectKind::kScore, kThroughHooks},
    {ObjectKind::kLives, kThroughHooks},
    {ObjectKind::kCounter, kThroughHooks},
    {ObjectKind::kRichText, kThroughHooks},
    {ObjectKind::kSubApplication, kThroughHooks},
};
constexpr std::array<ObjectKindRoutines, kBuiltInKindCount> kObjectKindRoutineTable =
    CellsFromRows<kBuiltInKindCount>(kKindRows, Ascending(kShapeBackdropKind));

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

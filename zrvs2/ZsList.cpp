/*
 * Grows an array of pointers by doubling and keeps it dense and in order of adding. Cursors and
 * indexes are plain positions, so a removal shifts those behind it.
 */
#include "zrvs2/ZsList.h"

#include <cstdlib>
#include <cstring>

void ZsListInit(ZsList* list) {
    if (list) *list = ZsList{};
}

int ZsListAdd(ZsList* list, void* item) {
    if (!list) return 0;
    if (list->count == list->capacity) {
        // Doubling past this would wrap the 32-bit capacity.
        if (list->capacity > UINT32_MAX / 2) return 0;
        uint32_t capacity = list->capacity ? list->capacity * 2 : 8;
        // Held apart from items, because a failed realloc leaves the old block valid and still
        // owned.
        void* grown = std::realloc(list->items, size_t(capacity) * sizeof(void*));
        if (!grown) return 0;
        list->items = static_cast<void**>(grown);
        list->capacity = capacity;
    }
    list->items[list->count++] = item;
    return 1;
}

// A stored null looks the same as the end here.
void* ZsListNext(const ZsList* list, uint32_t* cursor) {
    if (!list || !cursor || *cursor >= list->count) return nullptr;
    return list->items[(*cursor)++];
}

void* ZsListAt(const ZsList* list, uint32_t index) {
    return list && index < list->count ? list->items[index] : nullptr;
}

uint32_t ZsListCount(const ZsList* list) {
    return list ? list->count : 0;
}

int ZsListRemove(ZsList* list, void* item) {
    if (!list) return 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->items[i] != item) continue;
        // Removing index 1 of 5 moves 3 pointers down.
        std::memmove(list->items + i, list->items + i + 1, size_t(list->count - i - 1) * sizeof(void*));
        --list->count;
        return 1;
    }
    return 0;
}

void ZsListFree(ZsList* list) {
    if (!list) return;
    std::free(list->items);
    *list = ZsList{};
}

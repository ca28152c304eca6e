#pragma once
// Pointer lists of the services library. A list is a record in the caller's storage; a
// zero-filled record is an empty list. The list holds the pointers, never what they point to.
#include <cstdint>

struct ZsList {
    void** items;
    uint32_t count;
    uint32_t capacity;
};

void ZsListInit(ZsList* list);
// Appends the item; answers 1, or 0 when no memory could be had (the list is then unchanged).
int ZsListAdd(ZsList* list, void* item);
// Iteration: *cursor starts at 0; answers the next item, or null at the end.
void* ZsListNext(const ZsList* list, uint32_t* cursor);
// Null outside 0 .. count - 1.
void* ZsListAt(const ZsList* list, uint32_t index);
uint32_t ZsListCount(const ZsList* list);
// Removes the first occurrence, keeping the order of the others; answers 1 when found.
int ZsListRemove(ZsList* list, void* item);
// Frees the list's own storage and leaves an empty list.
void ZsListFree(ZsList* list);

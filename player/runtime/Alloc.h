#pragma once
// Allocation of the player's long-lived records: on failure the heap is compacted and the
// request tried once more. Blocks are released with FreeAndClear, which also clears the
// owner's pointer so a record is never freed twice.
#include <cstddef>

bool AllocWithRetry(size_t size, void** out);
bool AllocZeroedWithRetry(size_t size, void** out);
// On failure the old block is kept unchanged.
bool ReallocWithRetry(size_t size, void** inOut);
void FreeAndClear(void** pointer);

// Plain allocation and release, for code that is handed routine pointers for them.
void* Calloc1(size_t size);
void FreeBlock(void* block);

template <class T> bool AllocWithRetry(size_t size, T** out) {
    return AllocWithRetry(size, reinterpret_cast<void**>(out));
}
template <class T> bool AllocZeroedWithRetry(size_t size, T** out) {
    return AllocZeroedWithRetry(size, reinterpret_cast<void**>(out));
}
template <class T> bool ReallocWithRetry(size_t size, T** inOut) {
    return ReallocWithRetry(size, reinterpret_cast<void**>(inOut));
}
template <class T> void FreeAndClear(T** pointer) {
    FreeAndClear(reinterpret_cast<void**>(pointer));
}

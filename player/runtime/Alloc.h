#pragma once
// Allocation of the player's long-lived records: on failure the heap is compacted and the
// request tried once more. Blocks are released with FreeAndClear, which also clears the
// owner's pointer so a record is never freed twice.
//
// The player's one failure idiom for memory: these helpers, answering false (or null), which the
// caller turns into error 8; sizes a data file gives may reach hundreds of megabytes, so running
// short is ordinary input, never an exception. Plain malloc stays only for blocks a plug-in or
// the outside library frees with its own free. A standard container, whose allocator throws,
// grows inside TryWithRetry, which turns the exception into the same answer.
#include "base/Shortage.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

bool AllocWithRetry(size_t size, void** out);
bool AllocZeroedWithRetry(size_t size, void** out);
// On failure the old block is kept unchanged.
bool ReallocWithRetry(size_t size, void** inOut);
void FreeAndClear(void** pointer);
// Gives freed memory back before a second attempt.
void CompactHeap();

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

// A record with its constructor run, in a block from AllocWithRetry; null when memory is short.
// Released with DeleteRecord.
template <class T, class... Arguments> T* NewWithRetry(Arguments&&... arguments) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    void* block = nullptr;
    if (!AllocWithRetry(sizeof(T), &block)) return nullptr;
    return new (block) T(std::forward<Arguments>(arguments)...);
}
template <class T> void DeleteRecord(T* record) {
    if (!record) return;
    record->~T();
    FreeBlock(record);
}
// Owns a record from NewWithRetry.
struct RecordDeleter {
    template <class T> void operator()(T* record) const { DeleteRecord(record); }
};
template <class T> using RecordPtr = std::unique_ptr<T, RecordDeleter>;
// Owns a block from AllocWithRetry.
struct BlockDeleter {
    void operator()(void* block) const { FreeBlock(block); }
};

// A copy of a text and its zero, from AllocWithRetry (released with FreeAndClear); null when
// memory is short.
char* CopyTextWithRetry(const char* text);

// Runs a step that grows standard containers; when it runs short of memory the heap is compacted
// and the step run once more. False when the second run is short too. The step may run twice, so
// it must set afresh whatever its first run left half done.
template <class Step> bool TryWithRetry(Step&& step) {
    if (TryGrowing(step)) return true;
    CompactHeap();
    return TryGrowing(step);
}

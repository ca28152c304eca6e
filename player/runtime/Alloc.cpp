/*
 * Wraps the C heap so that a failed request trims the heap and is tried exactly once more before
 * the caller gets false or null. AllocWithRetry and AllocZeroedWithRetry write their result to the
 * caller's pointer even when it is null, while ReallocWithRetry writes only a block it obtained.
 * Calloc1 makes a single attempt.
 */
#include "player/runtime/Alloc.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void CompactHeap() {
    malloc_trim(0);
}

bool AllocWithRetry(size_t size, void** out) {
    void* block = std::malloc(size);
    if (!block) {
        CompactHeap();
        block = std::malloc(size);
    }
    *out = block;
    return block != nullptr;
}

bool AllocZeroedWithRetry(size_t size, void** out) {
    void* block = std::calloc(1, size);
    if (!block) {
        CompactHeap();
        block = std::calloc(1, size);
    }
    *out = block;
    return block != nullptr;
}

bool ReallocWithRetry(size_t size, void** inOut) {
    void* block = std::realloc(*inOut, size);
    if (!block) {
        CompactHeap();
        block = std::realloc(*inOut, size);
    }
    if (!block) return false;
    *inOut = block;
    return true;
}

void FreeAndClear(void** pointer) {
    if (*pointer) {
        std::free(*pointer);
        *pointer = nullptr;
    }
}

char* CopyTextWithRetry(const char* text) {
    // The size counts the closing zero: "abc" takes 4 bytes, so memcpy brings the zero along.
    const size_t size = std::strlen(text) + 1;
    char* copy = nullptr;
    if (!AllocWithRetry(size, &copy)) return nullptr;
    std::memcpy(copy, text, size);
    return copy;
}

void* Calloc1(size_t size) {
    return std::calloc(1, size);
}
void FreeBlock(void* block) {
    std::free(block);
}

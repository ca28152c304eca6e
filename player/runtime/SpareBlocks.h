#pragma once
// Blocks of freed object records and alterable values, kept for a short while to be handed out
// again: a saved position frees every object of the frame and makes as many again at once, and
// giving the new objects the old blocks spares the heap its work of freeing and allocating both.
// An application keeps them only while one is set (AppRecord::spareBlocks); the set frees what
// is left when it goes.
#include <cstddef>
#include <vector>

struct AppRecord;

class SpareBlocks {
public:
    SpareBlocks() = default;
    SpareBlocks(const SpareBlocks&) = delete;
    SpareBlocks& operator=(const SpareBlocks&) = delete;
    ~SpareBlocks();

    // Keeps a block of this size; false (the caller frees it) when there is no room for it.
    bool keep(void* block, size_t size);
    // A kept block of exactly this size, zeroed; null when there is none.
    void* take(size_t size);
    // Frees the blocks not handed out; true when there was one (memory short elsewhere wants it).
    bool release();

private:
    struct Bucket {
        size_t size = 0;
        std::vector<void*> blocks;
        size_t next = 0; // blocks before it are handed out
    };
    std::vector<Bucket> buckets_;
};

// A zeroed block of an object's, from the application's spare blocks when it keeps one of the
// size, else from AllocZeroedWithRetry (the spare blocks freed first when that fails); false
// when memory is short.
bool AllocObjectBlock(AppRecord* app, size_t size, void** out);
template <class T> bool AllocObjectBlock(AppRecord* app, size_t size, T** out) {
    return AllocObjectBlock(app, size, reinterpret_cast<void**>(out));
}
// Frees a block from AllocObjectBlock (null does nothing) and clears the pointer: into the
// application's spare blocks while it keeps them.
void FreeObjectBlock(AppRecord* app, size_t size, void** block);
template <class T> void FreeObjectBlock(AppRecord* app, size_t size, T** block) {
    FreeObjectBlock(app, size, reinterpret_cast<void**>(block));
}

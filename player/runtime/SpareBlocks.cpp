#include "player/runtime/SpareBlocks.h"

#include "player/runtime/Alloc.h"
#include "player/runtime/AppRecord.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sanitizer/asan_interface.h>

namespace {
// Object records come in a few sizes, one per kind of the frame; more are freed as before.
constexpr size_t kMaxBuckets = 16;
} // namespace

SpareBlocks::~SpareBlocks() { release(); }

bool SpareBlocks::release() {
    bool freed = false;
    for (Bucket& bucket : buckets_) {
        for (size_t i = bucket.next; i < bucket.blocks.size(); ++i) {
            void* block = bucket.blocks[i];
            ASAN_UNPOISON_MEMORY_REGION(block, bucket.size);
            std::free(block);
            freed = true;
        }
        bucket.blocks.resize(bucket.next);
    }
    return freed;
}

bool SpareBlocks::keep(void* block, size_t size) {
    // The size comes from the freed record's header, which a plug-in may have written: a block
    // is kept only for sizes it holds.
    if (size == 0 || malloc_usable_size(block) < size) return false;
    size_t i = 0;
    while (i < buckets_.size() && buckets_[i].size != size) ++i;
    if (i == buckets_.size() && i >= kMaxBuckets) return false;
    const bool kept = TryGrowing([&] {
        if (i == buckets_.size()) buckets_.emplace_back().size = size;
        buckets_[i].blocks.push_back(block);
    });
    if (!kept) return false;
    // A kept block is freed memory: the sanitizer still reports a read or a write through it.
    ASAN_POISON_MEMORY_REGION(block, size);
    return true;
}

void* SpareBlocks::take(size_t size) {
    for (Bucket& b : buckets_) {
        if (b.size != size || b.next == b.blocks.size()) continue;
        // In the order they were kept: the objects made again lie in memory as the freed ones
        // did, object by object.
        void* block = b.blocks[b.next++];
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        std::memset(block, 0, size);
        return block;
    }
    return nullptr;
}

bool AllocObjectBlock(AppRecord* app, size_t size, void** out) {
    if (app && app->spareBlocks) {
        if (void* block = app->spareBlocks->take(size)) {
            *out = block;
            return true;
        }
    }
    if (AllocZeroedWithRetry(size, out)) return true;
    return app && app->spareBlocks && app->spareBlocks->release() && AllocZeroedWithRetry(size, out);
}

void FreeObjectBlock(AppRecord* app, size_t size, void** block) {
    if (!*block) return;
    if (!app || !app->spareBlocks || !app->spareBlocks->keep(*block, size)) std::free(*block);
    *block = nullptr;
}

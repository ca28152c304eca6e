/*
 * Serves small requests from one free list per size class, carved out of kn_chunkSize chunks, and
 * larger ones straight from knAlloc behind a linking header. When a class's list is empty,
 * Allocate obtains a chunk, threads its blocks together and hands out the first. Free pushes a
 * block back on its class's list, so the size passed must lead to the same class as at allocation.
 * The destructor releases chunks and large blocks alike, ending the life of anything still handed
 * out. No locking guards the shared lists.
 */
#include "Common/knBlockAllocator.h"

#include "Common/knSettings.h"

#include <cstring>

static const char* const kn_unit = "Source\\Common\\knBlockAllocator";

static const std::int32_t s_blockSizes[kn_blockSizes] = {16,  32,  64,  96,  128, 160, 192,
                                                         224, 256, 320, 384, 448, 512, 640};

// The link lies in the first bytes of a free block itself, so the smallest class must hold a
// pointer; handing the block out gives those bytes to the caller.
struct knBlock {
    knBlock* next;
};

// Header of a block above the largest class; 16 bytes, so the block keeps its alignment.
struct knLargeBlock {
    knLargeBlock* prev;
    knLargeBlock* next;
};
static_assert(sizeof(knLargeBlock) == 16);

namespace {
// Class index for every request size 1 to 640.
struct SizeLookup {
    std::uint8_t index[kn_maxBlockSize + 1];
    SizeLookup() {
        std::int32_t j = 0;
        index[0] = 0;
        for (std::int32_t i = 1; i <= kn_maxBlockSize; ++i) {
            knAssert(j < kn_blockSizes);
            // One step per size is enough because sizes rise by 1 and the classes ascend: 16 stays
            // in class 0, 17 moves to class 1 (32 bytes).
            if (i > s_blockSizes[j]) ++j;
            index[i] = std::uint8_t(j);
        }
    }
};
const SizeLookup& Lookup() {
    static const SizeLookup lookup;
    return lookup;
}
} // namespace

std::int32_t knBlockAllocator::BlockSizeOf(std::int32_t size) {
    if (size <= 0) return 0;
    if (size > kn_maxBlockSize) return size;
    return s_blockSizes[Lookup().index[size]];
}

knBlockAllocator::knBlockAllocator() {
    m_chunkSpace = kn_chunkArrayIncrement;
    m_chunkCount = 0;
    m_chunks = static_cast<knChunk*>(knAlloc(std::int32_t(m_chunkSpace * sizeof(knChunk))));
    // If the array cannot be had, a space of 0 equals the count of 0, so the first small Allocate
    // that needs a chunk tries again through the growth path.
    if (m_chunks)
        std::memset(m_chunks, 0, m_chunkSpace * sizeof(knChunk));
    else
        m_chunkSpace = 0;
    std::memset(m_freeLists, 0, sizeof m_freeLists);
    m_largeBlocks = nullptr;
    Lookup();
}

knBlockAllocator::~knBlockAllocator() {
    for (std::int32_t i = 0; i < m_chunkCount; ++i) knFree(m_chunks[i].blocks);
    knFree(m_chunks);
    while (m_largeBlocks) {
        knLargeBlock* next = m_largeBlocks->next;
        knFree(m_largeBlocks);
        m_largeBlocks = next;
    }
}

void* knBlockAllocator::Allocate(std::int32_t size) {
    if (size == 0) return nullptr;
    // Larger requests go to the heap (below): only a size that is not positive fails the check.
    if (!knAssertText(0 < size, "0 < size && size <= kn_maxBlockSize")) return nullptr;
    if (size > kn_maxBlockSize) {
        // Leaves room to add the header without overflowing the 32-bit size.
        if (size > 0x7FFFFFFF - 64) return nullptr;
        auto* large = static_cast<knLargeBlock*>(knAlloc(size + std::int32_t(sizeof(knLargeBlock))));
        if (!large) return nullptr;
        large->prev = nullptr;
        large->next = m_largeBlocks;
        if (m_largeBlocks) m_largeBlocks->prev = large;
        m_largeBlocks = large;
        return large + 1;
    }

    std::int32_t index = Lookup().index[size];
    knAssert(0 <= index && index < kn_blockSizes);

    if (m_freeLists[index]) {
        knBlock* block = m_freeLists[index];
        m_freeLists[index] = block->next;
        return block;
    }

    // The larger array replaces the old one only once it exists, so a failure here leaves the
    // allocator as it was.
    if (m_chunkCount == m_chunkSpace) {
        std::int32_t space = m_chunkSpace + kn_chunkArrayIncrement;
        auto* chunks = static_cast<knChunk*>(knAlloc(std::int32_t(space * sizeof(knChunk))));
        if (!chunks) return nullptr;
        if (m_chunkCount) std::memcpy(chunks, m_chunks, m_chunkCount * sizeof(knChunk));
        std::memset(chunks + m_chunkCount, 0, (space - m_chunkCount) * sizeof(knChunk));
        knFree(m_chunks);
        m_chunks = chunks;
        m_chunkSpace = space;
    }

    knChunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<knBlock*>(knAlloc(kn_chunkSize));
    if (!chunk->blocks) return nullptr;
    chunk->blockSize = s_blockSizes[index];
    // Rounds down, leaving the tail unused: 640-byte blocks give 6 per chunk with 256 bytes over.
    std::int32_t blockCount = kn_chunkSize / chunk->blockSize;
    knAssertText(blockCount * chunk->blockSize <= kn_chunkSize, "blockCount * blockSize <= kn_chunkSize");
    auto* base = reinterpret_cast<unsigned char*>(chunk->blocks);
    for (std::int32_t i = 0; i < blockCount - 1; ++i) {
        auto* block = reinterpret_cast<knBlock*>(base + chunk->blockSize * i);
        block->next = reinterpret_cast<knBlock*>(base + chunk->blockSize * (i + 1));
    }
    reinterpret_cast<knBlock*>(base + chunk->blockSize * (blockCount - 1))->next = nullptr;
    m_freeLists[index] = chunk->blocks->next;
    // Counted only after the chunk was obtained; after a failed knAlloc the same slot is used by
    // the next attempt.
    ++m_chunkCount;
    return chunk->blocks;
}

void knBlockAllocator::Free(void* p, std::int32_t size) {
    if (size == 0 || !p) return;
    if (!knAssertText(0 < size, "0 < size && size <= kn_maxBlockSize")) return;
    if (size > kn_maxBlockSize) {
        // Steps back over the header that Allocate placed before the caller's bytes.
        knLargeBlock* large = static_cast<knLargeBlock*>(p) - 1;
        if (large->prev) large->prev->next = large->next;
        if (large->next) large->next->prev = large->prev;
        if (large == m_largeBlocks) m_largeBlocks = large->next;
        knFree(large);
        return;
    }
    // Sizes 33 to 64 share a class, so any of them returns a 64-byte block correctly. The last
    // block freed is the first reused.
    std::int32_t index = Lookup().index[size];
    knAssert(0 <= index && index < kn_blockSizes);
    auto* block = static_cast<knBlock*>(p);
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}

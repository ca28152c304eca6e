#pragma once
// Small-object allocator with size classes: every body, shape, contact, joint and controller
// of one world lives in it. Chunks are kept until the allocator is destroyed, so creating and
// destroying engine objects during a step never touches the heap once the chunks exist.
#include <cstdint>

constexpr std::int32_t kn_chunkSize = 4096;
constexpr std::int32_t kn_maxBlockSize = 640;
constexpr std::int32_t kn_blockSizes = 14;
constexpr std::int32_t kn_chunkArrayIncrement = 128;

struct knBlock;
struct knLargeBlock;
struct knChunk {
    std::int32_t blockSize;
    knBlock* blocks;
};

class knBlockAllocator {
public:
    knBlockAllocator();
    ~knBlockAllocator();
    knBlockAllocator(const knBlockAllocator&) = delete;
    knBlockAllocator& operator=(const knBlockAllocator&) = delete;

    // Requests above the largest class (large polygons) are served by the counted heap and
    // kept on a list, so they go with the allocator like every chunk. The caller passes the
    // same size to Free, which routes them back.
    void* Allocate(std::int32_t size);
    void Free(void* p, std::int32_t size);

    std::int32_t GetChunkCount() const { return m_chunkCount; }
    std::int32_t GetChunkSpace() const { return m_chunkSpace; }

    static std::int32_t BlockSizeOf(std::int32_t size); // class size serving a request

private:
    knChunk* m_chunks;
    std::int32_t m_chunkCount;
    std::int32_t m_chunkSpace;
    knBlock* m_freeLists[kn_blockSizes];
    knLargeBlock* m_largeBlocks;
};

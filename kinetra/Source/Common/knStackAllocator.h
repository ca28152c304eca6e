#pragma once
// Last-in-first-out scratch memory for the per-step arrays (islands, search stacks, contact
// constraints, query results). A normal step makes no heap calls: requests are served from the
// fixed area, and only what does not fit spills to the counted heap.
#include <cstdint>

constexpr std::int32_t kn_stackSize = 102400;
constexpr std::int32_t kn_maxStackEntries = 32;

struct knStackEntry {
    char* data;
    std::int32_t size;
    bool usedMalloc;
};

class knStackAllocator {
public:
    knStackAllocator();
    ~knStackAllocator();
    knStackAllocator(const knStackAllocator&) = delete;
    knStackAllocator& operator=(const knStackAllocator&) = delete;

    // Answers null (after a report) when every entry is in use; callers treat that as no room.
    void* Allocate(std::int32_t size);
    // Frees must come in the reverse order of the allocations.
    void Free(void* p);

    std::int32_t GetIndex() const { return m_index; }
    std::int32_t GetEntryCount() const { return m_entryCount; }

private:
    alignas(16) char m_data[kn_stackSize];
    std::int32_t m_index;
    knStackEntry m_entries[kn_maxStackEntries];
    std::int32_t m_entryCount;
};

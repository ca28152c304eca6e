#include "Common/knStackAllocator.h"

#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Common\\knStackAllocator";

knStackAllocator::knStackAllocator() : m_index(0), m_entryCount(0) {}

knStackAllocator::~knStackAllocator() {
    knAssert(m_index == 0);
    knAssert(m_entryCount == 0);
}

void* knStackAllocator::Allocate(std::int32_t size) {
    if (!knAssert(m_entryCount < kn_maxStackEntries)) return nullptr;
    if (!knAssertText(size >= 0, "size >= 0")) return nullptr;
    // Rounded to 16 bytes so that every block keeps the alignment of pointers and vectors.
    if (size > 0x7FFFFFF0) return nullptr;
    size = (size + 15) & ~15;

    knStackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    if (m_index + size > kn_stackSize) {
        entry->data = static_cast<char*>(knAlloc(size));
        if (!entry->data) return nullptr;
        entry->usedMalloc = true;
    } else {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += size;
    }
    ++m_entryCount;
    return entry->data;
}

void knStackAllocator::Free(void* p) {
    if (!knAssert(m_entryCount > 0)) return;
    knStackEntry* entry = m_entries + m_entryCount - 1;
    // A block freed out of order is refused: freeing the last entry in its place would hand its
    // memory out again while its owner still uses it.
    if (!knAssert(p == entry->data)) return;
    if (entry->usedMalloc)
        knFree(p);
    else
        m_index -= entry->size;
    --m_entryCount;
}

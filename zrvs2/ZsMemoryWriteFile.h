#pragma once
// A memory file that writes into the caller's vector, which it grows: a write at the position
// replaces what is there and goes on past the end (a gap before it reads as zeros); the vector's
// size is the file's. The bytes written can be read back through the handle, which closes with
// ZsMemoryFileClose. The vector must outlive the open file.
#include "zrvs2/ZsFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Grows its elements without clearing them: a writer that fills whatever it grows (a saved
// position of megabytes) would otherwise have every byte zeroed first, for nothing.
template <class T> class ZsGrowingAllocator : public std::allocator<T> {
public:
    template <class U> struct rebind { using other = ZsGrowingAllocator<U>; };
    ZsGrowingAllocator() = default;
    template <class U> ZsGrowingAllocator(const ZsGrowingAllocator<U>&) noexcept {}
    // A value given is copied as usual; none given leaves the element as the memory holds it.
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ZsByteVector = std::vector<uint8_t, ZsGrowingAllocator<uint8_t>>;

// Resizes without clearing what it adds. Storage too small is replaced by one of twice the room
// (or the size, if more) and the bytes held are copied at once: the vector's own growth would
// copy them through its allocator a byte at a time. Throws std::bad_alloc as resize does.
inline void ZsResizeBytes(ZsByteVector& bytes, size_t size) {
    if (size <= bytes.capacity()) {
        bytes.resize(size);
        return;
    }
    ZsByteVector bigger;
    bigger.reserve(std::max(size, std::min(bytes.capacity(), bigger.max_size() / 2) * 2));
    bigger.resize(size);
    if (!bytes.empty()) std::memcpy(bigger.data(), bytes.data(), bytes.size());
    bytes.swap(bigger);
}

ZsInputFile ZsMemoryFileCreate(ZsMemoryFile* file, ZsByteVector* bytes);

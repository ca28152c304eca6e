#pragma once
// Asks for the cache lines of an object ahead of its use, so that walks over bodies and contacts
// scattered through the block allocator wait less for memory. It changes no value.
#include <cstddef>

template <std::size_t Bytes> inline void knPrefetch(const void* object) {
    if (!object) return;
    const char* bytes = static_cast<const char*>(object);
    for (std::size_t offset = 0; offset < Bytes; offset += 64) __builtin_prefetch(bytes + offset);
}

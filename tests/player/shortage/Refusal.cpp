// The refusing allocator of Refusal.h: every form of new and delete of this program.
#include "tests/player/shortage/Refusal.h"

#include <cstdlib>
#include <new>

namespace {
// Replaces the global allocation functions for the whole program. Every new ends in TryAllocate,
// which checks the calling thread's refusal settings before turning to the C heap; the throwing
// forms go through Allocate, which makes a null into an exception. The settings start at zero, so
// nothing is refused until a test arms them.
thread_local zrtest::Refusal g_refusal;
} // namespace

// Handed out by reference, so that arming and clearing act on the very object TryAllocate reads.
zrtest::Refusal& zrtest::CurrentRefusal() {
    return g_refusal;
}

namespace {

// Null when refused or short.
void* TryAllocate(size_t size, size_t alignment = 0) {
    zrtest::Refusal& r = g_refusal;
    // The count moves only while a starting number is set. With 3, the first two requests pass
    // this test and the third and all later ones fail it.
    const bool counted = r.from && ++r.asked >= r.from;
    if (counted || (r.atLeast && size >= r.atLeast) || (r.exactly && size == r.exactly)) {
        ++r.refused;
        return nullptr;
    }
    // A request for no bytes still takes one, because malloc(0) may return null, which would look
    // like a refusal.
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size ? size : 1);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc wants: 40 bytes at
    // 32 become 64.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void* Allocate(size_t size, size_t alignment = 0) {
    if (void* block = TryAllocate(size, alignment)) return block;
    throw std::bad_alloc();
}

} // namespace

// Every form of new and delete, so that no block of one allocator goes back to the other.
void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
// Goes past Allocate: an exception leaving a noexcept function would end the program.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return TryAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return TryAllocate(size);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return Allocate(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return Allocate(size, size_t(alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TryAllocate(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TryAllocate(size, size_t(alignment));
}
// Both malloc and aligned_alloc blocks go back through free, so every form of delete has the same
// body and ignores size and alignment.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}

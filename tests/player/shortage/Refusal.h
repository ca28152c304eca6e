#pragma once
// The allocator of the shortage tests (Refusal.cpp): the C runtime's, refusing on request as a
// heap that has run short does: every block of at least a size, of exactly one size, or every
// block from the nth on, asked for on the calling thread while a refusal is armed. (A program of
// its own, so that the other tests keep the sanitizer's allocator and its checks.)
#include <cstddef>

namespace zrtest {

struct Refusal {
    size_t atLeast = 0; // 0: none
    size_t exactly = 0; // 0: none
    int from = 0;       // 0: none; else every block from the nth asked for (counted from 1)
    int asked = 0;      // blocks asked for while armed
    int refused = 0;
};
// The calling thread's.
Refusal& CurrentRefusal();

// Armed for the scope of one step of the player.
class Refuse {
public:
    static Refuse AtLeast(size_t size) { return Refuse({.atLeast = size}); }
    static Refuse Exactly(size_t size) { return Refuse({.exactly = size}); }
    static Refuse From(int nth) { return Refuse({.from = nth}); }
    ~Refuse() { CurrentRefusal() = {}; }
    Refuse(const Refuse&) = delete;
    Refuse& operator=(const Refuse&) = delete;
    int asked() const { return CurrentRefusal().asked; }
    int refused() const { return CurrentRefusal().refused; }

private:
    explicit Refuse(Refusal armed) { CurrentRefusal() = armed; }
};

} // namespace zrtest

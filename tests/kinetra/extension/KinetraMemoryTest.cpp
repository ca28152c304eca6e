// The physics object when memory runs out: the allocations of this test program (and of the
// plug-in it loads) fail while a test asks, as a system out of memory fails them. Nothing the
// plug-in does then throws through its entry points, and it acts again once memory is back.
#include "tests/kinetra/extension/KinetraFamilies.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_outOfMemory{false};

void* Allocate(std::size_t size) noexcept {
    return g_outOfMemory ? nullptr : std::malloc(size ? size : 1);
}
} // namespace

// The replacements hand out the C heap's blocks and give them back to it (GCC cannot see that
// the two sides are one pair).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using namespace kntest;

using Memory = Family;

// The routine of an action, called with no memory to be had.
void WithoutMemory(const Plugin& plugin, PhysicsObject& physics, Host& host, int code,
                   std::initializer_list<intptr_t> parameters = {}) {
    host.actionParameters.assign(parameters.begin(), parameters.end());
    g_outOfMemory = true;
    plugin.info.actions[code](physics.object(), 0, 0);
    g_outOfMemory = false;
}

// "Reset World" that finds no memory for the new world leaves the object without one: its
// actions do nothing then, but the next reset builds the world.
TEST_F(Memory, AResetThatFindsNoMemoryIsFollowedByOneThatBuildsTheWorld) {
    PhysicsObject physics(plugin, host);
    Body(physics, 100.0f, 100.0f);
    WithoutMemory(plugin, physics, host, 3);
    EXPECT_EQ(physics.integer(22), 0);
    physics.action(11, {F(100.0f), F(100.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(0), -2) << "no world to make a body in";
    physics.handle();
    physics.action(3);
    EXPECT_EQ(Body(physics, 100.0f, 100.0f), 0);
    EXPECT_EQ(physics.integer(22), 1);
}

// A body definition copied without memory is no copy: no body is made from it, nothing throws,
// and the definition is whole when memory is back.
TEST_F(Memory, ADefinitionThatCannotBeCopiedMakesNoBody) {
    PhysicsObject physics(plugin, host);
    const char* text = "(b s=c:(r=10 d=1) s=p:(v=(0,0,20,0,0,20) d=1))";
    physics.action(324, {T(text)});
    physics.action(325, {I(1), T(text)});
    WithoutMemory(plugin, physics, host, 23, {F(100.0f), F(60.0f), F(0.0f)});
    WithoutMemory(plugin, physics, host, 261, {I(1), F(100.0f), F(60.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(22), 0);
    physics.action(23, {F(100.0f), F(60.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(54, {I(-1)}), 2) << "the current definition kept both its shapes";
    physics.action(261, {I(1), F(100.0f), F(60.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(54, {I(-1)}), 2) << "so did the stored one";
    WithoutMemory(plugin, physics, host, 13, {I(1)});
    physics.action(23, {F(100.0f), F(60.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(22), 2) << "a definition loaded without memory is none";
}

} // namespace

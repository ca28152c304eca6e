#pragma once
// Memory running short is an answer, never an exception: no exception crosses a module boundary
// or a routine table. A step that grows standard containers (whose allocators throw) runs inside
// TryGrowing, which answers false when the step ran short; records come from new (std::nothrow)
// in the libraries and the plug-ins, and from the allocation helpers of player/runtime/Alloc.h in
// the player, which retry once after compacting the heap.
#include <new>

// Runs the step; false when it ran short of memory. What the step left half done stays so.
template <class Step> bool TryGrowing(Step&& step) {
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

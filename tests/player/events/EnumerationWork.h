#pragma once
// How many "on each body" events a loop runs when each one starts the enumeration of every body
// again, worked out from what the loop's work counts: depth first, each event costs its list, its
// one pair and its two actions (four units), and each list asked for below the depth bound, or
// once the budget is spent, costs one unit and runs nothing. The player charges an event's pair
// and actions once they are done, so it may run a few events more than this (at most the ones
// still open when the budget runs out).
#include "player/events/Evaluation.h"

#include <cstdint>

namespace zrtest {

// firstDepth: the lists already open when the first enumeration raises its events (the loop
// step's own list: 1).
inline int64_t EnumerationEventsWithinTheLoopsWork(int bodies, int firstDepth) {
    int64_t work = 0, events = 0;
    auto raise = [&](auto& self, int depth) -> void {
        if (depth >= kMaxEventDepth || work >= int64_t(kLoopWorkBudget)) {
            ++work;
            return;
        }
        work += 4;
        ++events;
        for (int b = 0; b < bodies; ++b) self(self, depth + 1);
    };
    for (int b = 0; b < bodies; ++b) raise(raise, firstDepth);
    return events;
}

} // namespace zrtest

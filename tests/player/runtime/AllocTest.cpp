#include "player/runtime/Alloc.h"

#include <new>

#include <gtest/gtest.h>

namespace {

// A step that runs short of memory a given number of times: one short run is retried, a second
// one is the answer.
TEST(TryWithRetry, RetriesOnceAfterAShortRun) {
    struct Case {
        int shortRuns;
        bool answer;
        int runs;
    };
    const Case cases[] = {{0, true, 1}, {1, true, 2}, {2, false, 2}, {5, false, 2}};
    for (const Case& c : cases) {
        int runs = 0;
        const bool answer = TryWithRetry([&] {
            if (runs++ < c.shortRuns) throw std::bad_alloc();
        });
        EXPECT_EQ(answer, c.answer) << c.shortRuns << " short runs";
        EXPECT_EQ(runs, c.runs) << c.shortRuns << " short runs";
    }
}

} // namespace

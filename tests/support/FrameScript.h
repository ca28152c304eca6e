#pragma once
// Stands in for a frame's event program while tests drive frames: a routine that runs where the
// loop's events are evaluated, at every loop of every frame, for as long as the script lives.
//
//   FrameScript script([](FrameRunState* s) { if (s->loopCount == 3) s->loopRequest = 1; });
#include <functional>

struct FrameRunState;

namespace zrtest {

class FrameScript {
public:
    using Step = std::function<void(FrameRunState*)>;
    explicit FrameScript(Step step);
    ~FrameScript();
    FrameScript(const FrameScript&) = delete;
    FrameScript& operator=(const FrameScript&) = delete;
};

} // namespace zrtest

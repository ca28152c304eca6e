#pragma once
// Drives frames in tests beside their event programs: a routine that runs right after each loop's
// events, at every loop of every frame, for as long as the script lives.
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

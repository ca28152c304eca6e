#pragma once
// Applications that save and load their frame through the storyboard's position actions, for
// the saved-position tests, their fuzz target and their benchmark.
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"

#include <cstdint>
#include <string>

namespace zrtest {

inline constexpr int16_t kSavePositionAction = 28, kLoadPositionAction = 29;
inline constexpr uint16_t kPositionBall = 1, kPositionWalker = 2, kPositionLabel = 3, kPositionTally = 4,
                          kPositionProbe = 5, kPositionRich = 6;
inline constexpr int32_t kPositionIdentifier = 7;

// The storyboard's save or load action at the loop where G0 reaches `loop`; both have one size,
// so the programs of a saving and a loading run have one layout.
Group PositionActionAt(int16_t action, int32_t loop, const std::string& name);

struct PositionAppOptions {
    bool load = false; // loop loadLoop loads the file instead of saving at saveLoop
    int32_t loadLoop = 1;
    bool withProbe = true;    // the probe plug-in's object, which keeps its own data
    int32_t saveLoop = 20;    // G0 counts the loops
    int32_t secondSaveLoop = 30;
    std::string fileName = "round.zrp";
    int32_t extraBalls = 0; // more ball objects, for large frames
    bool withRichText = false; // a rich-text object, scrolled, whose view the position keeps
    int32_t nextFrameLoop = 0;  // the loop that goes on to the next frame, unless just loaded (0: none)
};

// A frame with an object of every kind built: movers (balls that draw random numbers, a path
// walker, animated, with alterable data), a text, a counter and (with the probe) a plug-in
// object; events that change all of them every loop.
AppSpec PositionApp(const PositionAppOptions& options);

} // namespace zrtest

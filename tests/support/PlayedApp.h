#pragma once
// An application played in process the way the player plays it: written by the application
// writer, opened by the loader, started and stepped by the application state machine, its frame
// loops paced by the frame loop in virtual time. A run ends as the stop time ends one: the quit
// message, the frame's end, the application's end. Its global values and strings stay readable
// afterwards.
#include "extension-interface/ValueRecord.h"
#include "tests/support/AppParts.h"
#include "tests/support/PlayerSession.h"

#include <cstdint>
#include <string>

struct AppRecord;
struct FrameRunState;

namespace zrtest {

class PlayedApp {
public:
    explicit PlayedApp(const AppSpec& spec);
    explicit PlayedApp(std::span<const uint8_t> file);
    ~PlayedApp();
    PlayedApp(const PlayedApp&) = delete;
    PlayedApp& operator=(const PlayedApp&) = delete;

    // Whether the loader opened it and the state machine started it.
    bool started() const { return started_; }
    // Plays until the frame has run that many loops: the quit message, posted just before the
    // step that runs the last one, is taken by the wait after it and ends the frame and the
    // application before another loop runs. False when the application ended first (or never
    // started).
    bool play(int32_t loops);
    // The same, the last loop the first whose frame time (virtual, from the frame's start)
    // reaches that many milliseconds.
    bool playFor(uint32_t milliseconds);
    // Plays until the application ends by itself (its events end it); when it has not ended
    // after that many loops of all its frames, the quit message ends it and the answer is false.
    bool playToEnd(int32_t maxLoops);
    // Steps the state machine until the frame has run that many loops, and leaves it playing.
    bool playLoops(int32_t loops);
    // Posts the quit message and steps until the application has ended.
    void finish();
    bool ended() const { return ended_; }
    // The loop count and the frame time (ms) of the playing frame at the last loop; the loops
    // of all frames.
    int32_t loopsPlayed() const { return loops_; }
    int32_t allLoops() const { return allLoops_; }
    int32_t frameTime() const { return frameTime_; }

    AppRecord* app() const { return app_; }
    FrameRunState* state() const; // the playing frame's, null when none plays
    // The application's own global values and strings (the loaded ones until the start).
    ValueRecord global(int32_t index) const;
    int32_t globalInt(int32_t index) const;
    double globalDouble(int32_t index) const;
    std::string globalString(int32_t index) const;
    int loadError() const { return loadError_; }

    PlayerSession session;

private:
    // A frame's run state as a step began or ended: run states of frames that follow one
    // another may share an address, so the frame's number and its loops tell them apart.
    struct Seen {
        const FrameRunState* state = nullptr;
        int32_t frameNumber = -1;
        int32_t loops = 0;
        int32_t nextTime = 0; // the frame time its next loop would read now
        bool running = false;
        bool sameFrameAs(const Seen& other) const {
            return state && state == other.state && frameNumber == other.frameNumber && loops >= other.loops;
        }
    };
    bool step();
    bool playUntilEnd(int32_t loops, uint32_t milliseconds);
    FrameRunState* runningState() const;
    void postQuitBeforeGoal();
    Seen see(const FrameRunState* frameRunState) const;
    void noteLoops(const Seen& before);

    AppRecord* app_ = nullptr;
    int loadError_ = 0;
    bool started_ = false, ended_ = false, stopped_ = false;
    int32_t loops_ = 0, frameTime_ = 0, allLoops_ = 0;
    int32_t endAfterAllLoops_ = -1;
    int32_t endAtLoop_ = -1;
    int64_t endAtTime_ = -1;
    bool quitPosted_ = false;
};

} // namespace zrtest

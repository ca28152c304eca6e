#pragma once
// The message pump of the running application and the wait for its next frame time.
#include "platform/Window.h"

#include <cstdint>

// Stop-mask bits of PumpMessages.
enum : unsigned {
    kPumpStopOnCommand = 0x1,
    kPumpStopOnLeftDown = 0x2,
    kPumpStopOnLeftUp = 0x4,
};

// Takes and dispatches waiting messages. A quit message is not dispatched: it asks the running
// frame of the root application to end (request -2) and stays noted for frames that begin
// later (g_player.quitPosted). With a stop mask it
// returns after the first message that matches it, which is then left in *message; without
// one, when the queue is empty. A stopped application pumps nothing.
void PumpMessages(PlMsg* message, unsigned stopMask);

// The running frame of the root application ends and the application with it (request -2),
// as when its main window is closed; a frame that begins later ends at once.
void RequestRootFrameQuit();

// Waits until the frame loop's next tick is due: target = clock start + (tick + 1) x 1000 /
// frame rate + 1 ms. Messages that arrive meanwhile are pumped; the wait ends early once
// *loopRequest (the frame loop's request word, when given) is set.
void WaitForFrameTime(int64_t currentTick, const int16_t* loopRequest);

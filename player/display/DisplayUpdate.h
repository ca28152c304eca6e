#pragma once
// The display update of each frame loop, the moving of objects when the view scrolls, and the
// queue of drawing operations that actions ask for (drawn at the next update, under the sprites).
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

// Once per frame loop, after objects moved and events ran: the normal update (the library takes
// its sprites off, objects that draw themselves restore and draw, queued drawing runs, sprites go
// back), or a full, scrolled or partial redraw of the frame when one was asked for.
void UpdateDisplay(FrameRunState* frameRunState);

// The view's scroll position becomes (x, y): the activity area follows it, objects of layers with
// coefficients and objects fixed on the screen are moved, the display chain is emptied, and the
// update starts (its second half is FinishScrollDisplay).
void SetScrollPosition(FrameRunState* frameRunState, int32_t x, int32_t y);
void FinishScrollDisplay(FrameRunState* frameRunState);

// When the next UpdateDisplay redraws or scrolls, it updates the sprite of every object with a
// library image sprite (not drawn with the frame): then the routine it calls for them, which the
// loop's own update of changed objects can leave to it (RedisplayChangedObjects); else null.
ObjectRoutine SpritesLeftToDisplayUpdate(const FrameRunState* frameRunState);

// Hides (show false) or shows again the objects of a layer (-1: of every layer); flashing stops.
void ShowLayerObjects(FrameRunState* frameRunState, int32_t layer, bool show);
// The first object made from the frame item, or null.
ObjectHeader* FindObjectByFrameItem(FrameRunState* frameRunState, int32_t frameItem);

// ---- deferred drawing

using DeferredDrawRoutine = void (*)(FrameRunState* frameRunState, DeferredDraw* entry);
struct DeferredDraw {
    DeferredDraw* next;
    DeferredDrawRoutine routine;
    intptr_t arguments[6];
};
// Appends an operation to the queue; answers the entry, null without memory.
DeferredDraw* QueueDeferredDraw(FrameRunState* frameRunState, DeferredDrawRoutine routine, intptr_t a1 = 0,
                                intptr_t a2 = 0, intptr_t a3 = 0, intptr_t a4 = 0, intptr_t a5 = 0,
                                intptr_t a6 = 0);
// Runs the queue in order and frees it; what the operations queue meanwhile waits for the next run.
void RunDeferredDraws(FrameRunState* frameRunState);
// Frees the queue without running it.
void ClearDeferredDrawQueue(FrameRunState* frameRunState);

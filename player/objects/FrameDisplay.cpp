/*
 * Brings a frame's scroll position and sprites onto its window: RedrawFrame applies the scroll and
 * refreshes as its option bits ask, while ScrollFrame has done the scroll itself and so passes
 * kNoRefresh before it finishes.
 */
#include "player/objects/FrameDisplay.h"

#include "player/objects/DisplayUpdate.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

void RedrawFrame(FrameRunState* s, uint32_t options) {
    ZsWindow* window = s->frameWindowObject;
    // Without a surface, neither option has an effect.
    if (!ZsWindowGetSurface(window)) return;
    if (options & RedrawOption::kApplyScroll) {
        SetScrollPosition(s, s->scrollX, s->scrollY);
        ZsSpriteRedraw(window, nullptr, 1);
    }
    if (!(options & RedrawOption::kNoRefresh)) ZsWindowRefresh(window);
}

void ScrollFrame(FrameRunState* s) {
    ZsSpriteRedraw(s->frameWindowObject, nullptr, 1);
    SetScrollPosition(s, s->scrollX, s->scrollY);
    RedrawFrame(s, RedrawOption::kNoRefresh);
    FinishScrollDisplay(s);
}

void RememberScrollPosition(FrameRunState*) {}

intptr_t ShapeBackdropSpriteRoutine(ZsSprite*, int, intptr_t) {
    return 0;
}

intptr_t ObjectBackdropSpriteRoutine(ZsSprite*, int, intptr_t) {
    return 0;
}

#include "player/app/Fades.h"

#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/app/FrameRun.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameControl.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/MessagePump.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/SubAppFlags.h"
#include "player/transitions/TransitionPlugins.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr unsigned kQuitCommand = 1008, kQuitCommandOther = 1009, kRestartCommand = 1010;

// The running fade, kept in the frame's transition slot: the transition object and when its
// last step was due.
struct FrameFade {
    TransitionObject* transition = nullptr;
    uint32_t stepTime = 0;
};
FrameFade* FadeOf(const FrameDefinition* frame) {
    return static_cast<FrameFade*>(frame->transition);
}
TransitionObject* TransitionOf(const FrameDefinition* frame) {
    return frame->transition ? FadeOf(frame)->transition : nullptr;
}

ZsWindow* FrameWindowOf(AppRecord* app) {
    return Shell().frameWindowObject ? Shell().frameWindowObject(app) : nullptr;
}

// A new surface made like the model, holding a copy of its pixels; null when none could be made.
ZsSurface* CopyOf(const ZsSurface* model) {
    ZsSurface* copy = ZsSurfaceNew();
    if (!copy) return nullptr;
    if (ZsSurfaceCreateLike(copy, model, -1, -1) != kZsSurfaceOk) {
        ZsSurfaceDelete(copy);
        return nullptr;
    }
    ZsSurfaceBlitAll(model, copy);
    return copy;
}

void FreePictures(FrameDefinition* frame) {
    for (ZsSurface*& picture : frame->transitionSurfaces) {
        if (picture) ZsSurfaceDelete(picture);
        picture = nullptr;
    }
}

// The record's transition object and its two pictures, both copies of the frame surface. They
// are always real copies, whatever the plug-in's capabilities say: a picture only made after the
// model would hand the plug-in pixels nobody drew. False when any of it cannot be had.
bool PrepareFrameTransition(FrameDefinition* frame, const std::vector<uint8_t>& stored, TransitionRecord* record) {
    if (stored.empty() || !frame->surface || frame->transition) return false;
    if (!ReadTransitionRecord(stored.data(), stored.size(), record)) return false;
    TransitionObject* transition = CreateTransitionObject(*record);
    if (!transition) return false;
    frame->transitionSurfaces[0] = CopyOf(frame->surface);
    frame->transitionSurfaces[1] = CopyOf(frame->surface);
    auto* fade = NewWithRetry<FrameFade>();
    if (!fade || !frame->transitionSurfaces[0] || !frame->transitionSurfaces[1]) {
        DeleteRecord(fade);
        FreePictures(frame);
        DestroyTransition(transition);
        return false;
    }
    fade->transition = transition;
    frame->transition = fade;
    return true;
}

void BeginSteps(FrameDefinition* frame, const TransitionRecord& record) {
    ZsSurfaceBlitAll(frame->transitionSurfaces[0], frame->surface);
    StartTransition(TransitionOf(frame), record.duration);
    ZsSurfaceBlitAll(frame->transitionSurfaces[0], frame->surface);
    FadeOf(frame)->stepTime = PlTimeMs();
}

// Waits until the next step is due, one frame period after the last one, pumping messages.
// Answers the player command that came meanwhile (0 for none); the quit message of the thread
// counts as the quit command. A sub-application that does not wait for frames, or a step from
// a window message (paced by its own timer), steps at once.
unsigned WaitForStep(AppRecord* app, FrameDefinition* frame) {
    const bool waits =
        (!app->parent || (app->subAppOptions & SubAppFlags::kModal)) && !RootApp(app)->stepGuard;
    const uint32_t period = std::max(1u, 1000u / std::max(1u, RootApp(app)->header.frameRate));
    FrameFade* fade = FadeOf(frame);
    const uint32_t target = fade->stepTime + period;
    for (;;) {
        PlMsg message;
        PumpMessages(&message, kPumpStopOnCommand);
        if (message.message == kPlMsgCommand) return PlLowWord(message.wparam);
        if (g_player.quitPosted && !app->parent) return kQuitCommand;
        const int32_t left = int32_t(target - PlTimeMs()); // the clock wraps: compare by difference
        if (!waits || left <= 0) break;
        PlWaitMessage(uint32_t(left));
    }
    // A late step does not make the next ones hurry.
    const uint32_t now = PlTimeMs();
    fade->stepTime = (waits && int32_t(now - target) < int32_t(period)) ? target : now;
    return 0;
}

int StepFade(AppRecord* app, int32_t mode) {
    FrameDefinition* frame = app->currentFrame;
    if (!frame || !frame->transition) return 0;
    switch (WaitForStep(app, frame)) {
        case kQuitCommand:
        case kQuitCommandOther:
            // The frame's end code says so too: a fade-out would otherwise go on to the frame its
            // loop asked for.
            app->state = kAppStateQuit;
            frame->endRequest = kRequestQuit;
            return 0;
        case kRestartCommand:
            app->state = kAppStateStart;
            frame->endRequest = kRequestRestartApp;
            return 0;
        default: break;
    }
    if (app->currentFrame != frame || !frame->transition) return 0; // a window message's step ended it
    if (TransitionFinished(TransitionOf(frame))) return 0;
    const TransitionRect* changed = nullptr;
    StepTransition(TransitionOf(frame), frame->surface, frame->transitionSurfaces[0], frame->transitionSurfaces[1],
                   mode, &changed);
    ZsWindow* window = FrameWindowOf(app);
    const bool some = ForEachChangedRect(changed, frame->surface->width, frame->surface->height,
                                         [window](const TransitionRect& r) {
                                             const ZsRect rect{r.left, r.top, r.right, r.bottom};
                                             ZsWindowInvalidate(window, &rect);
                                         });
    if (!some) ZsWindowInvalidate(window, nullptr);
    ZsWindowRefresh(window);
    return 1;
}

// Ends and destroys the frame's transition and frees its pictures; true when there was one.
bool EndFrameTransition(FrameDefinition* frame) {
    const bool had = frame->transition != nullptr;
    if (had) {
        FrameFade* fade = FadeOf(frame);
        EndTransition(fade->transition);
        DestroyTransition(fade->transition);
        DeleteRecord(fade);
        frame->transition = nullptr;
    }
    FreePictures(frame);
    return had;
}

} // namespace

int StartFadeIn(AppRecord* app, ZsSurface* previous) {
    FrameDefinition* frame = app->currentFrame;
    TransitionRecord record;
    if (!frame || !PrepareFrameTransition(frame, frame->fadeIn, &record)) {
        if (frame && frame->runState) CreateDeferredObjects(frame->runState);
        EndFadeIn(app);
        return 0;
    }
    ZsSurface* start = frame->transitionSurfaces[0];
    if (record.flags & TransitionRecordFlags::kPlainColour) {
        ZsSurfaceFill(start, record.colour);
    } else {
        ZsSurfaceFill(start, app->header.borderColour);
        if (previous)
            ZsSurfaceBlit(previous, start, (start->width - previous->width) / 2,
                          (start->height - previous->height) / 2, 0, kZsInkCopy, 0, 0);
    }
    BeginSteps(frame, record);
    app->state = kAppStateFadeIn;
    return 1;
}

int StepFadeIn(AppRecord* app) {
    return StepFade(app, TransitionMode::kIn);
}

void EndFadeIn(AppRecord* app) {
    FrameDefinition* frame = app->currentFrame;
    if (!frame) return;
    if (EndFrameTransition(frame)) {
        if (app->state == kAppStateFadeIn) app->state = kAppStateRunning;
        if (frame->runState) CreateDeferredObjects(frame->runState);
    }
}

int StartFadeOut(AppRecord* app) {
    FrameDefinition* frame = app->currentFrame;
    TransitionRecord record;
    if (!frame || !PrepareFrameTransition(frame, frame->fadeOut, &record)) {
        EndFadeOut(app);
        return 0;
    }
    // The fade starts from what the window shows, objects included, and the objects' sprites go
    // so that the whole picture fades; the frame's end destroys the objects as usual.
    ZsWindow* window = FrameWindowOf(app);
    if (const ZsSurface* shown = ZsWindowGetDisplay(window);
        shown && shown->width == frame->surface->width && shown->height == frame->surface->height)
        ZsSurfaceBlitAll(shown, frame->transitionSurfaces[0]);
    if (frame->runState) RemoveAllSprites(frame->runState);
    ZsSurfaceFill(frame->transitionSurfaces[1],
                  (record.flags & TransitionRecordFlags::kPlainColour) ? record.colour : 0);
    BeginSteps(frame, record);
    app->state = kAppStateFadeOut;
    return 1;
}

int StepFadeOut(AppRecord* app) {
    return StepFade(app, TransitionMode::kOut);
}

void EndFadeOut(AppRecord* app) {
    FrameDefinition* frame = app->currentFrame;
    if (frame) EndFrameTransition(frame);
    if (app->state == kAppStateFadeOut) app->state = kAppStateFrameEnded;
}

void ReleaseFrameTransition(FrameDefinition* frame) {
    if (frame) EndFrameTransition(frame);
}

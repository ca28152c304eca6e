#include "player/app/FrameLoop.h"

#include "player/app/PlayerServicesEvents.h"
#include "player/events/EventServices.h"

#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectLayout.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "player/events/ObjectCollisions.h"
#include "player/events/Evaluation.h"
#include "player/movement/Movement.h"
#include "player/movement/Animation.h"
#include "player/display/DisplayUpdate.h"
#include "player/app/AppDisplay.h"
#include "player/app/AppStateMachine.h"
#include "player/app/FrameRun.h"
#include "player/app/InputRecorder.h"
#include "player/display/DisplayUpdate.h"
#include "player/events/Evaluation.h"
#include "player/events/ObjectCollisions.h"
#include "player/movement/Animation.h"
#include "player/movement/Movement.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameLimits.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerControls.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/sound/SoundPlayback.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kPlayAreaMarginX = 480, kPlayAreaMarginY = 300;
constexpr int32_t kInitialLoopDuration = 20; // ms: the history reads 50 loops per second at start
constexpr uint32_t kButtonBits = 0xF0F0F0F0;
constexpr uint8_t kPlayerButtons = 0xF0, kPlayerDirections = 0x0F;
constexpr uint8_t kMouseLeft = 0x10, kMouseRight = 0x20, kMouseButtonBits = 0x30;
constexpr uint32_t kFixedOne = 0x10000;

uint32_t PlayerCountMask(int players) {
    if (players <= 0) return 0;
    if (players >= kMaxPlayers) return 0xFFFFFFFF;
    return (1u << (8 * players)) - 1;
}

uint32_t Pack(const uint8_t (&bytes)[kMaxPlayers]) {
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}
void Unpack(uint32_t v, uint8_t (&bytes)[kMaxPlayers]) {
    std::memcpy(bytes, &v, 4);
}

// The requests a loop step answers with the end-of-frame event raised first (a restart of the
// application among them; the wait after the loop has a rule of its own, FrameRun.cpp).
bool LoopStepRaisesEndOfFrame(int16_t request) {
    switch (request) {
        case kRequestNextFrame:
        case kRequestPreviousFrame:
        case kRequestJumpToFrame:
        case kRequestRestartApp:
        case kRequestTerminate:
        case kRequestQuit: return true;
        default: return false;
    }
}

// What a loop step answers: the pending request, with the end-of-frame event for the requests
// that end the frame.
int16_t PendingResult(FrameRunState* s) {
    const int16_t request = s->loopRequest;
    if (LoopStepRaisesEndOfFrame(request)) TriggerSystemEvent(s, kEventEndOfFrame);
    return request;
}

// Ticks and counters run on 32 bits and wrap around: they are compared by difference.
int32_t Difference(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}
int32_t Add(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}

// Pacing: whether a loop is due now, and how many loops are to run back to back.
bool LoopIsDue(FrameRunState* s) {
    const bool subApplication = s->app && s->app->parent;
    if (!(s->loopFlags & FrameLoopFlags::kCatchUp)) {
        const int32_t t = int32_t(FrameClock());
        if (t == s->lastFrameTick && !subApplication) return false;
        s->lastFrameTick = t;
        s->loopsToRun = 1;
        return true;
    }
    if (s->loopsToRun > 0) return true;
    const int32_t t = int32_t(FrameClock());
    const int32_t d = Difference(t, s->lastFrameTick);
    if (d <= 0) {
        if (d < 0) s->lastFrameTick = t; // the clock went back: start counting again
        return false;
    }
    s->lastFrameTick = t;
    // Lost time beyond three loops is dropped.
    int32_t target = Add(s->targetLoopCount, d);
    if (d > kMaxCatchUpLoops || Difference(target, s->loopCount) > kMaxCatchUpLoops)
        target = Add(s->loopCount, kMaxCatchUpLoops);
    s->targetLoopCount = target;
    s->loopsToRun = Difference(target, s->loopCount);
    return s->loopsToRun > 0;
}

void AdvanceTimers(FrameRunState* s) {
    const int32_t elapsed = int32_t(PlTimeMs() - uint32_t(s->frameStartTime));
    const int32_t duration = Difference(elapsed, s->frameMilliseconds);
    s->frameMilliseconds = elapsed;
    s->lastLoopDuration = duration;
    s->loopDurationSum = Add(s->loopDurationSum, duration);
    s->idleCounter = Add(s->idleCounter, duration); // input sets it back to 0
    s->loopCount = Add(s->loopCount, 1);
    const uint32_t rate = s->app ? RootApp(s->app)->header.frameRate : kMaxFrameRate;
    s->movementFactor = MovementFactor(s->frame ? s->frame->movementRateBase : 0, duration, rate);
    s->loopDurations[s->loopDurationIndex] = duration;
    s->loopDurationIndex = (s->loopDurationIndex + 1) % kFrameRateHistorySize;
}

void ReadInput(FrameRunState* s) {
    std::memcpy(s->previousControls, s->playerControls, kMaxPlayers);
    switch (s->recorderMode) {
        case kInputRecording: RecordInputLoop(s->recorder); break; // reads the controls as it records them
        case kInputPlaying:
            PlayInputLoop(s->recorder);
            // A playback that ends here leaves this loop to the devices already.
            if (s->recorderMode == kInputPlaying)
                Unpack(GetRecordedControls(s->recorder), s->playerControls);
            else
                ReadPlayerControls(s);
            break;
        default: ReadPlayerControls(s); break;
    }
    const bool playing = s->recorderMode == kInputPlaying;
    if (s->mousePlayers) {
        if (playing) PlaceRecordedCursor(s->recorder);
        PlPoint cursor;
        PlGetCursorPos(&cursor);
        // The mouse movement reads the loop's motion relative to the centre.
        s->mouseX = cursor.x - s->mouseCentreX;
        s->mouseY = cursor.y - s->mouseCentreY;
        if (s->mouseX != 0 || s->mouseY != 0) PlSetCursorPos(s->mouseCentreX, s->mouseCentreY);
        auto down = [&](int key) {
            return playing ? IsRecordedKeyDown(s->recorder, key) < 0 : PlGetKeyState(key) < 0;
        };
        uint8_t buttons = 0;
        if (down(kPlKeyLButton)) buttons |= kMouseLeft;
        if (down(kPlKeyRButton)) buttons |= kMouseRight;
        s->mouseButtons = buttons;
        for (int p = 1; p <= s->playerCount && p <= kMaxPlayers; ++p)
            if (s->mousePlayers & (1u << (p - 1)))
                s->playerControls[p - 1] = uint8_t((s->playerControls[p - 1] & ~kMouseButtonBits) | buttons);
    } else {
        UpdateMousePosition(s);
    }
    const uint32_t controls = Pack(s->playerControls) & s->controlMask & s->playerCountMask;
    Unpack(controls, s->playerControls);
    Unpack(controls ^ Pack(s->previousControls), s->changedControls);
}

void RaiseControlEvents(FrameRunState* s) {
    const uint32_t changed = Pack(s->changedControls);
    if (changed == 0) return;
    if (Pack(s->playerControls) & changed & kButtonBits) {
        for (int p = 0; p < s->playerCount && p < kMaxPlayers; ++p) {
            const uint8_t byte = s->changedControls[p];
            s->currentPlayer = int16_t(p);
            if (byte & kPlayerButtons) {
                s->eventValue1 = byte;
                TriggerSystemEventOnce(s, kEventPlayerControls);
            }
            if (byte & kPlayerDirections) {
                s->eventValue1 = byte;
                TriggerSystemEvent(s, kEventPlayerControls);
            }
        }
    } else if (const uint32_t* list = SystemEventList(s, kEventPlayerControls)) {
        EvaluateEventList(s, list, 0);
    }
}

// An object with a motion part but no movement block (a sprite that actions move) has no static
// movement to run its collision pass: it runs here once, then remembers where it stood.
void RunPendingCollisionsWithoutMovement(FrameRunState* s, ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    if (!motion || (object->flags & ObjectFlags::kMovement) || !motion->collisionTestPending) return;
    motion->collisionTestPending = 0;
    HandleObjectCollisions(s, object);
    const int32_t left = object->x - object->hotSpotX, top = object->y - object->hotSpotY;
    motion->previousRect = {left, top, int32_t(int64_t(left) + object->width), int32_t(int64_t(top) + object->height)};
}

// Each object's loop routine; objects made during the walk are visited too.
void RunObjects(FrameRunState* s) {
    int32_t remaining = s->objectCount;
    s->createdDuringPass = 0;
    for (int32_t n = 0; n < s->maxObjects && remaining > 0; ++n) {
        ObjectTableEntry& entry = s->objectTable[n];
        if (!entry.object) continue;
        --remaining;
        entry.object->previousLoopList = entry.object->currentLoopList;
        entry.object->currentLoopList = nullptr;
        RunPendingCollisionsWithoutMovement(s, entry.object);
        if (!entry.object) continue; // an event of the pass destroyed it
        if (entry.loopRoutine) {
            s->passPosition = &entry;
            const uint32_t answer = entry.loopRoutine(entry.object);
            if (answer & 1) entry.loopRoutine = nullptr;
            if ((answer & 2) && entry.object && entry.object->updateRoutine)
                entry.object->updateRoutine(entry.object);
        }
        remaining += s->createdDuringPass;
        s->createdDuringPass = 0;
    }
    s->passPosition = nullptr;
}

intptr_t PauseFrameService(ObjectHeader* object, intptr_t, intptr_t) {
    if (object && object->frameRunState) PauseFrame(object->frameRunState);
    return 0;
}

intptr_t ResumeFrameService(ObjectHeader* object, intptr_t, intptr_t) {
    if (object && object->frameRunState) ResumeFrame(object->frameRunState);
    return 0;
}

} // namespace

double MovementFactor(uint32_t rateBase, int32_t durationMs, uint32_t frameRate) {
    const int32_t longest = int32_t(kMaxCatchUpLoops * 1000 / std::max(frameRate, 1u));
    const int32_t duration = std::clamp(durationMs, 0, std::max(longest, 1));
    return double(rateBase) * double(duration) * 0.001;
}

void InitFrameRunState(FrameRunState* s) {
    s->frameStartTime = int32_t(PlTimeMs());
    s->frameMilliseconds = 0;
    s->loopCount = 0;
    s->targetLoopCount = 0;
    s->pushedEvents = nullptr;
    s->lastFrameTick = Difference(int32_t(FrameClock()), 1); // the first loop is due at once
    s->loopsToRun = 0;
    s->loopRequest = 0;
    s->noRequest = 0;
    s->destroyPending = 0;
    std::memset(s->destroyBitmap, 0, (size_t(s->maxObjects) + 31) / 32 * sizeof(uint32_t));

    // The view is what the frame window shows (its surface, or its client area without one);
    // without a window, the frame's display size.
    const FrameDefinition* frame = s->frame;
    if (ZsRect view; ZsWindowGetRect(s->frameWindowObject, &view)) {
        s->viewRight = view.right;
        s->viewBottom = view.bottom;
    } else {
        s->viewRight = frame ? frame->displayWidth : 0;
        s->viewBottom = frame ? frame->displayHeight : 0;
    }
    s->playArea = {-kPlayAreaMarginX, -kPlayAreaMarginY, s->virtualRight + kPlayAreaMarginX,
                   s->virtualBottom + kPlayAreaMarginY};
    s->displayLeft = s->scrollX;
    s->displayTop = s->scrollY;
    SetActivityArea(s, s->scrollX, s->scrollY);

    s->redrawFlags = 0;
    s->displayCount = 0;
    s->loopDurationSum = 0;
    s->pauseCount = 0;
    std::memset(s->playerControls, 0, kMaxPlayers);
    std::memset(s->previousControls, 0, kMaxPlayers);
    s->controlMask = 0xFFFFFFFF;
    s->mouseButtons = 0;
    s->playerCountMask = PlayerCountMask(s->playerCount);
    s->buttonWord = 0xFFFF;
    if (s->mousePlayers) {
        // The centre of the frame window on the screen: the mouse's motion is read from there.
        if (PlRect screen; PlGetWindowRect(s->frameWindow, &screen)) {
            s->mouseCentreX = (screen.left + screen.right) / 2;
            s->mouseCentreY = (screen.top + screen.bottom) / 2;
        }
        PlSetCursorPos(s->mouseCentreX, s->mouseCentreY);
    }
    ResetEventEngineFrameWords(s);
    for (int32_t& d : s->loopDurations) d = kInitialLoopDuration;
    s->loopDurationIndex = 0;
    InstallFrameRunServices(s);
    s->services.PauseFrameService = PauseFrameService;
    s->services.ResumeFrameService = ResumeFrameService;
    s->services.HandleObjectCollisionsService = HandleObjectCollisionsService;
    InstallMovementServices(s);
    StartFrameRecording(s);
    ClearDeferredDrawQueue(s);
}

int16_t RunLoopStep(FrameRunState* s) {
    if (s->pauseCount > 0) return 0;
    if (!LoopIsDue(s)) return PendingResult(s);
    ResetLoopWork(s);
    SwapScratchBuffers(s);
    AdvanceTimers(s);
    ReadInput(s);
    PostMusicEnds();
    RaiseControlEvents(s);
    RunObjects(s);
    ++s->moveCounter;
    RunLoopEvents(s);
    // A loop that is drawn while the view scrolls updates each sprite once, in the display update.
    const bool drawn = s->loopsToRun <= 1 || s->loopRequest != 0;
    RedisplayChangedObjects(s, drawn ? SpritesLeftToDisplayUpdate(s) : nullptr);
    DestroyMarkedObjects(s);
    ClearLoopInputWords(s);
    s->droppedFilesFlag = 0;
    s->displayCount = Add(s->displayCount, 1);
    --s->loopsToRun;
    // Catch-up loops before the last are not drawn.
    if (s->loopsToRun <= 0 || s->loopRequest != 0) UpdateDisplay(s);
    return PendingResult(s);
}

void UpdateMousePosition(FrameRunState* s) {
    PlPoint client;
    if (s->recorderMode == kInputPlaying) {
        GetRecordedMousePosition(s->recorder, &client);
    } else {
        PlGetCursorPos(&client);
        // The frame window's client area: the main window's place on the screen, its client
        // origin and the frame window's place inside it.
        PlScreenToClient(s->frameWindow, &client);
    }
    s->mouseClientX = client.x;
    s->mouseClientY = client.y;
    const bool stretch = s->app && (s->app->header.flagsA & kAppFlagAStretch);
    if ((s->loopFlags & FrameLoopFlags::kScaleMouse) && stretch) {
        PlRect area;
        if (!PlGetClientRect(s->frameWindow, &area)) area = {};
        const int32_t clientWidth = area.Width(), clientHeight = area.Height();
        int64_t scaleX = kFixedOne, scaleY = kFixedOne;
        if (clientWidth != 0 && clientHeight != 0) {
            scaleX = int64_t(s->viewRight) * kFixedOne / clientWidth;
            scaleY = int64_t(s->viewBottom) * kFixedOne / clientHeight;
            if (scaleX == 0) scaleX = kFixedOne;
            if (scaleY == 0) scaleY = kFixedOne;
        }
        s->mouseX = s->scrollX + int32_t(scaleX * client.x / kFixedOne);
        s->mouseY = s->scrollY + int32_t(scaleY * client.y / kFixedOne);
    } else {
        s->mouseX = client.x + s->scrollX;
        s->mouseY = client.y + s->scrollY;
    }
}

void PauseFrame(FrameRunState* s) {
    if (++s->pauseCount != 1) return;
    s->pauseStartTime = int32_t(PlTimeMs());
    s->pauseStartTick = Difference(int32_t(FrameClock()), s->lastFrameTick);
    BroadcastToObjects(s, nullptr, kBroadcastPause, nullptr, 0);
    const int16_t kept = s->cursorShowCount;
    if (s->mousePlayers) {
        ForceCursorVisible(s);
        Shell().releaseMouseCapture(s);
        PlSetCursorPos(s->savedCursorX, s->savedCursorY);
    } else if (s->cursorShowCount < 0) {
        PlShowCursor(true);
    }
    s->cursorShowCount = kept;
}

void ResumeFrame(FrameRunState* s) {
    if (s->pauseCount <= 0) return;
    if (--s->pauseCount != 0) return;
    const int16_t kept = s->cursorShowCount;
    if (s->mousePlayers) {
        PlPoint cursor;
        PlGetCursorPos(&cursor);
        s->savedCursorX = cursor.x;
        s->savedCursorY = cursor.y;
        Shell().captureMouse(s);
        ForceCursorHidden(s);
        PlSetCursorPos(s->mouseCentreX, s->mouseCentreY);
    } else if (s->cursorShowCount < 0) {
        PlShowCursor(false);
    }
    s->cursorShowCount = kept;
    BroadcastToObjects(s, nullptr, kBroadcastContinue, nullptr, 0);
    const uint32_t now = PlTimeMs();
    const int32_t paused = int32_t(now - uint32_t(s->pauseStartTime));
    s->frameStartTime = Add(s->frameStartTime, paused); // the pause does not count as frame time
    s->pausedMilliseconds = Add(s->pausedMilliseconds, paused);
    s->lastFrameTick = Difference(int32_t(FrameClock()), s->pauseStartTick);
    s->pauseKey = s->resumeKey = 0;
}

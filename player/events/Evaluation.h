#pragma once
// Running a prepared event program: event lists group by group, the actions of the groups whose
// conditions hold (once for each selected object), the lists the loop step runs every loop,
// events triggered at once or pushed to the end of the loop, the events plug-ins raise, and the
// window input that becomes system events.
#include "extension-interface/FrameRunState.h"
#include "player/events/EventRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An event list: pairs {group offset, condition offset} from the groups' start, ended by a pair
// whose first word is kEndOfEventList.
inline constexpr uint32_t kEndOfEventList = 0xFFFFFFFF;

// trigger: 0 in loop evaluation, else handed to the first condition of each group (the object
// of an object event, kSystemTrigger for a system event).
inline constexpr intptr_t kSystemTrigger = 1;
// The object of an object event's trigger; null for loop evaluation and system events.
inline ObjectHeader* TriggeredObject(intptr_t trigger) {
    return trigger == 0 || trigger == kSystemTrigger ? nullptr : reinterpret_cast<ObjectHeader*>(trigger);
}
// Lists evaluated inside the actions or services of others nest at most kMaxEventDepth deep,
// the outermost one counted; a list that would go deeper is dropped, so an event that raises
// itself ends there instead of at the stack's end.
inline constexpr int32_t kMaxEventDepth = 16;
void EvaluateEventList(FrameRunState* frameRunState, const uint32_t* list, intptr_t trigger);

// Work is counted, not timed, so that what a hostile program loses is lost the same way in every
// run: one unit for each list evaluated or dropped for its depth, each of its pairs walked and each
// action called, each fast-loop pass, and each kTextBytesPerWorkUnit bytes of text made. Once a
// loop step has done kLoopWorkBudget units, lists nested in others are dropped and fast loops end;
// the lists the loop step and the window input evaluate themselves still run, so the step ends and
// the window stays answered. A unit costs about 50 ns of a release build (bench_loop_budget), so a
// loop that spends the whole budget takes about one frame period at 50 loops a second.
inline constexpr uint32_t kLoopWorkBudget = 250000;
// Making a text costs about this many bytes to the unit (the bytes are copied, and copied again
// when the text is kept).
inline constexpr uint32_t kTextBytesPerWorkUnit = 32;
// The loop step's counter starts again (at each loop step, and after it for the window input
// that comes before the next).
void ResetLoopWork(FrameRunState* frameRunState);
// Adds units (saturating); false once the budget is spent.
bool ChargeLoopWork(FrameRunState* frameRunState, uint32_t units);
inline bool LoopWorkSpent(const FrameRunState* frameRunState) {
    return frameRunState->loopWork >= kLoopWorkBudget;
}
void RunActions(FrameRunState* frameRunState, EventAction* firstAction);
void RunStopBounceActions(FrameRunState* frameRunState, EventAction* firstAction, ObjectHeader* object);

// The timer and start-of-frame lists, run by the loop step before the per-loop list.
void EvaluateLoopEvents(FrameRunState* frameRunState);
// The events of one loop step, as the loop step runs them: EvaluateLoopEvents, then the per-loop
// list through its plan unless the frame waits for a fade-in, then the pushed events.
void RunLoopEvents(FrameRunState* frameRunState);
// The event engine's per-frame words, as a frame starts.
void ResetEventEngineFrameWords(FrameRunState* frameRunState);
// The per-loop input words, as each loop ends.
void ClearLoopInputWords(FrameRunState* frameRunState);

// The list of a condition in a triggered table (entry 0 holds the table's length); null when
// the table has none for it.
const uint32_t* TriggeredList(const FrameRunState* frameRunState, const uint32_t* table,
                              int32_t conditionNumber);
const uint32_t* SystemEventList(const FrameRunState* frameRunState, EventCode code);

void TriggerSystemEvent(FrameRunState* frameRunState, EventCode code);
inline void RaiseSystemEvent(FrameRunState* frameRunState, EventCode code) {
    TriggerSystemEvent(frameRunState, code);
}
void TriggerSystemEventOnce(FrameRunState* frameRunState, EventCode code);
void TriggerClickEvent(FrameRunState* frameRunState, EventCode code);
void TriggerObjectEvent(FrameRunState* frameRunState, ObjectHeader* object, EventCode code);

// Pushed events: at most kPushedEventCapacity wait in one loop; a push beyond is dropped. The
// object is kept by number and creation id, and an event whose object is gone by the flush
// gets none.
inline constexpr int kPushedEventCapacity = 32;
// A flush that keeps being refilled by its own events stops after this many passes.
inline constexpr int kMaxFlushPasses = 64;
using PushedEventRoutine = void (*)(FrameRunState* frameRunState, ObjectHeader* object, EventCode code);
void PushEvent(FrameRunState* frameRunState, PushedEventRoutine routine, EventCode code, intptr_t value,
               ObjectHeader* object, uint16_t identifier);
void FlushPushedEvents(FrameRunState* frameRunState);
void PushObjectEvent(FrameRunState* frameRunState, ObjectHeader* object, EventCode code, intptr_t value);
void PushObjectEventWithId(FrameRunState* frameRunState, ObjectHeader* object, EventCode code,
                           intptr_t value);

// Service slots for plug-ins: (object, event number n, value); bit 15 of n means value addresses
// two 32-bit values. They answer 0.
intptr_t TriggerExtensionEventService(ObjectHeader* object, intptr_t n, intptr_t value);
intptr_t PushExtensionEventService(ObjectHeader* object, intptr_t n, intptr_t value);
intptr_t PushExtensionEventWithIdService(ObjectHeader* object, intptr_t n, intptr_t value);

// Window input. Nothing happens without a prepared program, nor (but for the resume key) while
// the frame is paused. The menu command and the close request answer whether the program
// handled them.
bool EventsPrepared(const FrameRunState* frameRunState);
int OnMenuCommand(FrameRunState* frameRunState, uint32_t command);
int OnCloseRequest(FrameRunState* frameRunState);
void OnMouseWheel(FrameRunState* frameRunState, int32_t delta);
void OnKeyDown(FrameRunState* frameRunState, int32_t virtualKey);
void OnDropFiles(FrameRunState* frameRunState, const std::vector<std::string>& names);
void OnMouseMove(FrameRunState* frameRunState);
// The objects whose sprites lie under the pointer, topmost first (from the display).
using SpritesUnderPointer = std::function<std::vector<ObjectHeader*>()>;
// button: 0 left, 1 middle, 2 right, + 0x100 for a double click; the pointer is at the frame
// run state's mouse position. The sprites are asked for once the button events have run.
void OnMouseButton(FrameRunState* frameRunState, uint16_t button,
                   const SpritesUnderPointer& spritesUnderPointer);

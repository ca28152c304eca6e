// Conditions, actions and expressions of the storyboard kind, in code order; a routine's place in
// its array is the code stored programs use, empty codes included.
#include "player/events/StoryboardKind.h"
#include "player/events/CommonObjectRoutines.h"

#include "extension-interface/ObjectHeader.h"
#include "platform/Clock.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/events/Selection.h"
#include "player/display/BackdropEdits.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/FrameLayers.h"
#include "player/display/LadderZones.h"
#include "player/display/ObstacleTests.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameControl.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "platform/Window.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr int32_t kPlayAreaMarginX = 480, kPlayAreaMarginY = 300;
constexpr int32_t kScrollMarginX = 64, kScrollMarginY = 16;
constexpr uint32_t kVerticalSyncBit = 0x08; // of the display window's option word B
constexpr int32_t kMaxJumpNumber = 4096;
constexpr int16_t kFrameHandleParameter = 26;

int32_t IntParam(FrameRunState* f, EventElement* element, int index) {
    return ReadIntParameter(f, ParameterOrEmpty(element, index));
}

// A colour: stored as a value (type 24), else an expression.
uint32_t ColourParam(FrameRunState* f, EventParameter* parameter) {
    if (parameter->type == ParameterType::kColour) return ParameterU32(parameter, 0);
    return uint32_t(ReadIntParameter(f, parameter));
}

// A file name: text stored in the event (types 40 and 63; a text that runs past its parameter
// reads as empty), else a string expression.
const char* FileNameParam(FrameRunState* f, EventParameter* parameter) {
    if (parameter->type == ParameterType::kFileName63 || parameter->type == ParameterType::kFileName) {
        const char* text = reinterpret_cast<const char*>(ParameterData(parameter));
        const uint32_t size = ParameterDataSize(parameter);
        return size && std::memchr(text, 0, size) ? text : kEmptyText;
    }
    return ReadStringParameter(f, parameter);
}

// The frame's virtual size as a number (a stored -1, no limit, is the largest one).
int32_t FrameVirtualWidth(const FrameDefinition* frame) {
    return frame->virtualRect.right == -1 ? kVirtualLimitNone : frame->virtualRect.right;
}
int32_t FrameVirtualHeight(const FrameDefinition* frame) {
    return frame->virtualRect.bottom == -1 ? kVirtualLimitNone : frame->virtualRect.bottom;
}

void SetVirtualWidth(FrameRunState* f, int32_t v) {
    f->frame->virtualRect.right = v;
    f->virtualRight = v;
    f->playArea.right = v + kPlayAreaMarginX;
}
void SetVirtualHeight(FrameRunState* f, int32_t v) {
    f->frame->virtualRect.bottom = v;
    f->virtualBottom = v;
    f->playArea.bottom = v + kPlayAreaMarginY;
}

// The display window of the top-level application, whose option word B holds vertical sync.
ZsWindow* TopDisplayWindow(FrameRunState* f) {
    return f->app ? Shell().frameWindowObject(RootApp(f->app)) : nullptr;
}
bool VerticalSyncOn(FrameRunState* f) {
    ZsWindow* window = TopDisplayWindow(f);
    return window && (uint32_t(ZsWindowOption(window, kZsOptionReadB)) & kVerticalSyncBit);
}
void SetVerticalSync(FrameRunState* f, bool on) {
    ZsWindow* window = TopDisplayWindow(f);
    if (!window) return;
    const uint32_t word = uint32_t(ZsWindowOption(window, kZsOptionReadB));
    if (bool(word & kVerticalSyncBit) == on) return;
    ZsWindowOption(window, kZsOptionWriteB,
                   intptr_t(on ? word | kVerticalSyncBit : word & ~kVerticalSyncBit));
}

// A loop counter recorded by an event, and the loop right after it.
bool IsLoopAfter(const FrameRunState* f, int32_t recorded) {
    return f->loopCount == int32_t(uint32_t(recorded) + 1);
}

// ---- Conditions

int StartOfFrame(FrameRunState* f, EventCondition*, intptr_t) {
    return f->loopCount <= 2; // plain: the first loops whatever the negation says
}
int ResumedLoop(FrameRunState* f, EventCondition*, intptr_t) {
    return IsLoopAfter(f, f->lastResumeLoop); // plain
}
int VerticalSyncIsOn(FrameRunState* f, EventCondition* c, intptr_t) {
    return VerticalSyncOn(f) ? ConditionTrue(c) : ConditionFalse(c);
}
int PositionLoaded(FrameRunState* f, EventCondition* c, intptr_t) {
    return IsLoopAfter(f, f->lastLoadLoop) ? ConditionTrue(c) : ConditionFalse(c);
}
int PositionSaved(FrameRunState* f, EventCondition* c, intptr_t) {
    return IsLoopAfter(f, f->minusThree) ? ConditionTrue(c) : ConditionFalse(c);
}
// Tests at a point of the frame, given in frame coordinates by two integer parameters.
int ObstacleAt(FrameRunState* f, EventCondition* c, intptr_t) {
    const FramePoint p{IntParam(f, c, 0), IntParam(f, c, 1)};
    return TestBackgroundPoint(f, ToView(f, p), kAllLayers, 0) ? ConditionTrue(c) : ConditionFalse(c);
}
int LadderAt(FrameRunState* f, EventCondition* c, intptr_t) {
    const int32_t x = IntParam(f, c, 0), y = IntParam(f, c, 1);
    return FindLadderZoneAtFramePoint(f, kAllLadderLayers, x, y) ? ConditionTrue(c) : ConditionFalse(c);
}

// The events the player raises itself (end of frame, end of application, resumed) answer true
// when raised; otherwise, like the empty code, never, whatever the negation says.
// Triggered and loop form of each condition.
constexpr CodeRow<ConditionRow> kConditionRows[] = {
    {StoryboardConditions::kStartOfFrame, {StartOfFrame, StartOfFrame}},
    {StoryboardConditions::kEndOfFrame, {ReturnOne, ReturnOne}}, // raised
    {StoryboardConditions::kNever3, {ReturnZero, ReturnZero}},
    {StoryboardConditions::kEndOfApplication, {ReturnOne, ReturnZero}}, // raised
    {StoryboardConditions::kObstacleAt, {ObstacleAt, ObstacleAt}},
    {StoryboardConditions::kLadderAt, {LadderAt, LadderAt}},
    {StoryboardConditions::kVerticalSyncOn, {VerticalSyncIsOn, VerticalSyncIsOn}},
    {StoryboardConditions::kApplicationResumed, {ReturnOne, ResumedLoop}}, // raised
    {StoryboardConditions::kPositionLoaded, {PositionLoaded, PositionLoaded}},
    {StoryboardConditions::kPositionSaved, {PositionSaved, PositionSaved}},
};
constexpr auto kConditions = CellsFromRows<kSystemKindCounts[2].conditions>(kConditionRows, Descending(-1));

// ---- Actions

void Request(FrameRunState* f, int16_t request) {
    f->loopRequest = request;
}
void NextFrame(FrameRunState* f, EventAction*) {
    Request(f, kRequestNextFrame);
}
void PreviousFrame(FrameRunState* f, EventAction*) {
    Request(f, kRequestPreviousFrame);
}
void PauseApplication(FrameRunState* f, EventAction*) {
    Request(f, kRequestPause);
}
void EndApplication(FrameRunState* f, EventAction*) {
    Request(f, kRequestQuit);
}
void RestartApplication(FrameRunState* f, EventAction*) {
    Request(f, kRequestRestartApp);
}
void RestartFrame(FrameRunState* f, EventAction*) {
    Request(f, kRequestRestartFrame);
}

// A frame handle known to the application, or a frame number 1 to 4096; anything else is ignored.
void JumpToFrame(FrameRunState* f, EventAction* a) {
    EventParameter* parameter = ParameterOrEmpty(a, 0);
    if (parameter->type == kFrameHandleParameter) {
        const uint16_t handle = ParameterU16(parameter, 0);
        if (FrameHandleToNumber(handle) < 0) return;
        f->requestArgument = handle;
    } else if (IsExpressionType(parameter->type)) {
        const int32_t n = ReadIntParameter(f, parameter);
        if (n < 1 || n > kMaxJumpNumber) return;
        f->requestArgument = (n - 1) | kJumpByNumber;
    } else {
        return;
    }
    Request(f, kRequestJumpToFrame);
}

void CentreView(FrameRunState* f, EventAction* a) {
    ReadPosition at;
    if (ReadPositionParameter(f, ParameterAt(a, 0), 0, &at)) ScrollFrameTo(f, at.x, at.y, at.layer, ScrollAxes::kBoth);
}
void ScrollHorizontally(FrameRunState* f, EventAction* a) {
    ScrollFrameTo(f, IntParam(f, a, 0), 0, -1, ScrollAxes::kX);
}
void ScrollVertically(FrameRunState* f, EventAction* a) {
    ScrollFrameTo(f, 0, IntParam(f, a, 0), -1, ScrollAxes::kY);
}

// Fills drawn at the display update, under the sprites.
void FillViewDraw(FrameRunState* f, DeferredDraw* entry) {
    ZsWindow* window = f->frameWindowObject;
    ZsRect view;
    if (!ZsWindowGetRect(window, &view)) return;
    ZsWindowFillRect(window, view.left, view.top, view.right - 1, view.bottom - 1,
                     uint32_t(entry->arguments[0]));
}
void FillZoneDraw(FrameRunState* f, DeferredDraw* entry) {
    const intptr_t* z = entry->arguments;
    ZsWindowFillRect(f->frameWindowObject, int(z[1]), int(z[2]), int(z[3]), int(z[4]), uint32_t(z[0]));
}
void FillView(FrameRunState* f, EventAction* a) {
    QueueDeferredDraw(f, FillViewDraw, intptr_t(ColourParam(f, ParameterOrEmpty(a, 0))));
}
// The zone is taken when the fill is queued: the event's stored zone does not change, and the
// fill then needs nothing of the program when it is drawn.
void FillZone(FrameRunState* f, EventAction* a) {
    EventParameter* zone = ParameterOrEmpty(a, 0);
    auto corner = [&](uint32_t offset) { return intptr_t(int16_t(ParameterU16(zone, offset))); };
    QueueDeferredDraw(f, FillZoneDraw, intptr_t(ColourParam(f, ParameterOrEmpty(a, 1))), corner(0), corner(2), corner(4),
                      corner(6));
}

// The new rate takes over from the frame's current tick; the system timer follows it.
void SetFrameRate(FrameRunState* f, EventAction* a) {
    const int32_t n = IntParam(f, a, 0);
    if (n < int32_t(kMinFrameRate) || n > int32_t(kMaxFrameRate) || !f->app) return;
    AppRecord* top = RootApp(f->app);
    const uint32_t now = PlTimeMs();
    const uint32_t elapsed = now - f->app->clockStart;
    const int64_t ticks = int64_t(double(elapsed) * double(top->header.frameRate) * 0.001);
    PlEndTimerPeriod(TimerPeriodForRate(top->header.frameRate));
    top->header.frameRate = uint32_t(n);
    f->app->clockStart = now - uint32_t(int64_t(double(ticks) * 1000.0 / n));
    PlBeginTimerPeriod(TimerPeriodForRate(uint32_t(n)));
}

// The key that resumes the paused frame: the stored key code, or any key (-1).
void PauseUntilKey(FrameRunState* f, EventAction* a) {
    f->resumeKey = ParameterU16(ParameterOrEmpty(a, 0), 0);
    Request(f, kRequestPause);
}
void PauseUntilAnyKey(FrameRunState* f, EventAction*) {
    f->resumeKey = -1;
    Request(f, kRequestPause);
}

void VerticalSyncOnAction(FrameRunState* f, EventAction*) {
    SetVerticalSync(f, true);
}
void VerticalSyncOffAction(FrameRunState* f, EventAction*) {
    SetVerticalSync(f, false);
}

// Read as unsigned and capped: a negative size means no limit.
int32_t VirtualSize(FrameRunState* f, EventAction* a) {
    return int32_t(std::min<uint32_t>(uint32_t(IntParam(f, a, 0)), uint32_t(kVirtualLimitNone)));
}
void SetVirtualWidthAction(FrameRunState* f, EventAction* a) {
    const int32_t v = VirtualSize(f, a);
    if (f->frame && v != FrameVirtualWidth(f->frame)) SetVirtualWidth(f, v);
}
void SetVirtualHeightAction(FrameRunState* f, EventAction* a) {
    const int32_t v = VirtualSize(f, a);
    if (f->frame && v != FrameVirtualHeight(f->frame)) SetVirtualHeight(f, v);
}

// Layers are numbered from 1; the point is taken relative to the view.
void RemoveBackdropsAt(FrameRunState* f, EventAction* a) {
    const int32_t layer = ReadIntParameter(f, ParameterOrEmpty(a, 0));
    const int64_t x = int64_t(ReadIntParameter(f, ParameterOrEmpty(a, 1))) - f->scrollX;
    const int64_t y = int64_t(ReadIntParameter(f, ParameterOrEmpty(a, 2))) - f->scrollY;
    const int32_t byMask = ReadIntParameter(f, ParameterOrEmpty(a, 3));
    if (layer < 1 || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return;
    RemoveBackdropsAtPoint(f, layer - 1, int32_t(x), int32_t(y), byMask != 0);
}
void ClearLayer(FrameRunState* f, EventAction* a) {
    const int32_t layer = ReadIntParameter(f, ParameterOrEmpty(a, 0));
    if (layer >= 1) DeleteLayerBackdrops(f, layer - 1);
}

void SetBackgroundColour(FrameRunState* f, EventAction* a) {
    const uint32_t colour = ColourParam(f, ParameterOrEmpty(a, 0));
    if (!f->frame) return;
    f->frame->header.background = colour;
    RequestRedraw(f, false);
    if (f->frame->header.flags & FrameFlags::kNoSurface) ZsWindowInvalidate(f->frameWindowObject, nullptr);
}

// The collision map of the frame window follows the frame's new size.
void ResetScrollArea(FrameRunState* f) {
    const FrameDefinition* frame = f->frame;
    if (!frame->scrollAreaValue || !f->app) return;
    ZsWindow* window = Shell().frameWindowObject(f->app);
    ZsWindowClearScrollArea(window);
    if (frame->header.flags & FrameFlags::kWholeFrame)
        ZsWindowSetScrollArea(window, -kScrollMarginX, -kScrollMarginY, frame->header.width + kScrollMarginX,
                              frame->header.height + kScrollMarginY, int(frame->scrollAreaValue));
    else
        ZsWindowSetScrollMargins(window, kScrollMarginX, kScrollMarginY, int(frame->scrollAreaValue));
}

// A frame side is kept to what a loaded frame may have: below 1 the display would divide by
// nothing and the view's limits would turn over.
int32_t FrameSide(FrameRunState* f, EventAction* a) {
    return std::clamp(IntParam(f, a, 0), 1, kMaxFrameSide);
}
void SetFrameWidth(FrameRunState* f, EventAction* a) {
    const int32_t w = FrameSide(f, a);
    FrameDefinition* frame = f->frame;
    if (!frame) return;
    const bool virtualFollows = frame->header.width == FrameVirtualWidth(frame);
    frame->header.width = w;
    if (virtualFollows) SetVirtualWidth(f, w);
    ResetScrollArea(f);
    RequestRedraw(f, true);
}
void SetFrameHeight(FrameRunState* f, EventAction* a) {
    const int32_t h = FrameSide(f, a);
    FrameDefinition* frame = f->frame;
    if (!frame) return;
    const bool virtualFollows = frame->header.height == FrameVirtualHeight(frame);
    frame->header.height = h;
    if (virtualFollows) SetVirtualHeight(f, h);
    ResetScrollArea(f);
    RequestRedraw(f, true);
}

// The file and identifier the saved-position code reads after the loop; an empty name keeps the
// previous one.
void SetPendingPosition(FrameRunState* f, const char* name, int32_t identifier) {
    if (name && *name) {
        std::free(f->pendingPositionFile);
        const size_t length = std::strlen(name);
        if (AllocWithRetry(length + 1, &f->pendingPositionFile))
            std::memcpy(f->pendingPositionFile, name, length + 1);
    }
    f->positionIdentifier = uint32_t(identifier);
}
void SavePosition(FrameRunState* f, EventAction* a) {
    const char* name = ReadStringParameter(f, ParameterOrEmpty(a, 0));
    SetPendingPosition(f, name, IntParam(f, a, 1));
    f->saveRequest = kRequestSavePosition;
}
void LoadPosition(FrameRunState* f, EventAction* a) {
    const char* name = FileNameParam(f, ParameterOrEmpty(a, 0));
    SetPendingPosition(f, name, IntParam(f, a, 1));
    Request(f, kRequestLoadPosition);
}
void LoadOtherFramePosition(FrameRunState* f, EventAction* a) {
    const char* name = FileNameParam(f, ParameterOrEmpty(a, 0));
    SetPendingPosition(f, name, IntParam(f, a, 1));
    Request(f, kRequestLoadOtherPosition);
}

// The recording plays only while the frame has no recorder (none recording, none played before).
void PlayInputRecording(FrameRunState* f, EventAction* a) {
    g_eventHost.playInputRecording(f, FileNameParam(f, ParameterOrEmpty(a, 0)));
}

// Full screen and back, for a top-level application outside DirectDraw mode (the shell decides).
void FullScreenAction(FrameRunState* f, EventAction*) {
    g_eventHost.requestFullScreen(f);
}
void WindowedAction(FrameRunState* f, EventAction*) {
    g_eventHost.requestWindowed(f);
}

constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {StoryboardActions::kNextFrame, NextFrame},
    {StoryboardActions::kPreviousFrame, PreviousFrame},
    {StoryboardActions::kJumpToFrame, JumpToFrame},
    {StoryboardActions::kPause, PauseApplication},
    {StoryboardActions::kEndApplication, EndApplication},
    {StoryboardActions::kRestartApplication, RestartApplication},
    {StoryboardActions::kRestartFrame, RestartFrame},
    {StoryboardActions::kCentreView, CentreView},
    {StoryboardActions::kScrollHorizontally, ScrollHorizontally},
    {StoryboardActions::kScrollVertically, ScrollVertically},
    {StoryboardActions::kEmpty10, DoNothing},
    {StoryboardActions::kEmpty11, DoNothing},
    {StoryboardActions::kFillView, FillView},
    {StoryboardActions::kFillZone, FillZone},
    {StoryboardActions::kFullScreen, FullScreenAction},
    {StoryboardActions::kWindowed, WindowedAction},
    {StoryboardActions::kSetFrameRate, SetFrameRate},
    {StoryboardActions::kPauseUntilKey, PauseUntilKey},
    {StoryboardActions::kPauseUntilAnyKey, PauseUntilAnyKey},
    {StoryboardActions::kVerticalSyncOn, VerticalSyncOnAction},
    {StoryboardActions::kVerticalSyncOff, VerticalSyncOffAction},
    {StoryboardActions::kSetVirtualWidth, SetVirtualWidthAction},
    {StoryboardActions::kSetVirtualHeight, SetVirtualHeightAction},
    {StoryboardActions::kSetBackgroundColour, SetBackgroundColour},
    {StoryboardActions::kRemoveBackdropsAtPoint, RemoveBackdropsAt},
    {StoryboardActions::kClearLayer, ClearLayer},
    {StoryboardActions::kSetFrameWidth, SetFrameWidth},
    {StoryboardActions::kSetFrameHeight, SetFrameHeight},
    {StoryboardActions::kSavePosition, SavePosition},
    {StoryboardActions::kLoadPosition, LoadPosition},
    {StoryboardActions::kLoadOtherFramePosition, LoadOtherFramePosition},
    {StoryboardActions::kPlayInputRecording, PlayInputRecording},
    {StoryboardActions::kEmpty32, DoNothing},
    {StoryboardActions::kEmpty33, DoNothing},
    {StoryboardActions::kEmpty34, DoNothing},
    {StoryboardActions::kEmpty35, DoNothing},
    {StoryboardActions::kEmpty36, DoNothing},
};
constexpr auto kActions = CellsFromRows<kSystemKindCounts[2].actions>(kActionRows, Ascending(0));

// ---- Expressions

void SetInt(FrameRunState* f, int32_t value) {
    *CurrentValue(f) = IntegerValue(value);
}
int32_t FrameIndex(const FrameRunState* f) {
    return f->app ? f->app->currentFrameNumber : 0;
}

void CurrentFrameIndex(FrameRunState* f) {
    SetInt(f, FrameIndex(f));
}
void PlayerCount(FrameRunState* f) {
    SetInt(f, f->playerCount);
}
void LeftOfView(FrameRunState* f) {
    SetInt(f, ViewLeft(f));
}
void RightOfView(FrameRunState* f) {
    SetInt(f, ViewRight(f));
}
void TopOfView(FrameRunState* f) {
    SetInt(f, ViewTop(f));
}
void BottomOfView(FrameRunState* f) {
    SetInt(f, ViewBottom(f));
}
void FrameWidthExpression(FrameRunState* f) {
    SetInt(f, f->frame ? f->frame->header.width : 0);
}
void FrameHeightExpression(FrameRunState* f) {
    SetInt(f, f->frame ? f->frame->header.height : 0);
}
void CurrentFrameNumber(FrameRunState* f) {
    SetInt(f, FrameIndex(f) + 1);
}
// 2 on a ladder, 1 on an obstacle, else 0, at a point in frame coordinates.
void BackgroundAtPosition(FrameRunState* f) {
    StepPastToken(f);
    const int32_t x = ReadNextInt(f);
    StepPastToken(f);
    const int32_t y = ReadNextInt(f);
    if (FindLadderZoneAtFramePoint(f, kAllLadderLayers, x, y))
        SetInt(f, 2);
    else
        SetInt(f, TestBackgroundPoint(f, ToView(f, {x, y}), kAllLayers, 0) ? 1 : 0);
}
void MeasuredFrameRate(FrameRunState* f) {
    SetInt(f, GetFrameRate(f));
}
void VirtualWidthExpression(FrameRunState* f) {
    SetInt(f, f->virtualRight);
}
void VirtualHeightExpression(FrameRunState* f) {
    SetInt(f, f->virtualBottom);
}
void BackgroundColour(FrameRunState* f) {
    SetInt(f, f->frame ? int32_t(f->frame->header.background) : 0);
}
void DisplayMode(FrameRunState* f) {
    SetInt(f, (g_player.displayModeWord & kZsModeDirect) ? 2 : 1);
}
void White(FrameRunState* f) {
    SetInt(f, 0xFFFFFF);
}

constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {StoryboardExpressions::kFrameIndex, CurrentFrameIndex},
    {StoryboardExpressions::kPlayerCount, PlayerCount},
    {StoryboardExpressions::kViewLeft, LeftOfView},
    {StoryboardExpressions::kViewRight, RightOfView},
    {StoryboardExpressions::kViewTop, TopOfView},
    {StoryboardExpressions::kViewBottom, BottomOfView},
    {StoryboardExpressions::kFrameWidth, FrameWidthExpression},
    {StoryboardExpressions::kFrameHeight, FrameHeightExpression},
    {StoryboardExpressions::kFrameNumber, CurrentFrameNumber},
    {StoryboardExpressions::kBackgroundAt, BackgroundAtPosition},
    {StoryboardExpressions::kFrameRate, MeasuredFrameRate},
    {StoryboardExpressions::kVirtualWidth, VirtualWidthExpression},
    {StoryboardExpressions::kVirtualHeight, VirtualHeightExpression},
    {StoryboardExpressions::kBackgroundColour, BackgroundColour},
    {StoryboardExpressions::kDisplayMode, DisplayMode},
    {StoryboardExpressions::kZero15, ExpressionZero},
    {StoryboardExpressions::kZero16, ExpressionZero},
    {StoryboardExpressions::kWhite, White},
    {StoryboardExpressions::kZero18, ExpressionZero},
};
constexpr auto kExpressions = CellsFromRows<kSystemKindCounts[2].expressions>(kExpressionRows, Ascending(0));


// One axis of the view: the pending position while a scroll is asked for, else the drawn one.
int64_t ViewStart(const FrameRunState* f, bool x) {
    const bool pending = f->redrawFlags & RedrawFlags::kScrollToPending;
    return x ? (pending ? f->scrollX : f->displayLeft) : (pending ? f->scrollY : f->displayTop);
}

// One axis of ScrollFrameTo: the view's start for a centre, scaled on a faster layer, kept inside
// the virtual area.
int32_t ViewStartFor(int32_t centre, int32_t window, int32_t current, float coefficient,
                     int32_t virtualSize) {
    int64_t start = int64_t(centre) - window / 2;
    if (coefficient > 1.0f) start = current + int64_t(double(start - current) / double(coefficient));
    if (start < 0) start = 0;
    if (start + window > virtualSize) start = std::max<int64_t>(int64_t(virtualSize) - window, 0);
    return int32_t(start);
}

} // namespace

const KindRoutines kStoryboardKindRoutines = {kConditions.data(), kActions.data(), kExpressions.data(),
                                              kSystemKindCounts[2]};

void ScrollFrameTo(FrameRunState* f, int32_t x, int32_t y, int32_t layer, int axes) {
    float kx = 1.0f, ky = 1.0f;
    // Only the layers of the frame: -1 is none, and any other number outside them is ignored too.
    if (layer >= 0 && layer < LayerCount(f)) {
        const LayerScroll scroll = LayerScrollOf(f, layer);
        kx = scroll.coefficientX;
        ky = scroll.coefficientY;
    }
    // A later scroll of the same loop replaces an earlier one, also when it goes back to where
    // the view is.
    if (axes & ScrollAxes::kX) {
        const int32_t left = ViewStartFor(x, f->viewRight, f->displayLeft, kx, f->virtualRight);
        if (left != f->displayLeft || left != f->scrollX) {
            f->scrollX = left;
            f->redrawFlags |= RedrawFlags::kScrollToPending;
        }
    }
    if (axes & ScrollAxes::kY) {
        const int32_t top = ViewStartFor(y, f->viewBottom, f->displayTop, ky, f->virtualBottom);
        if (top != f->displayTop || top != f->scrollY) {
            f->scrollY = top;
            f->redrawFlags |= RedrawFlags::kScrollToPending;
        }
    }
}

int32_t ViewLeft(const FrameRunState* f) {
    return int32_t(std::max<int64_t>(ViewStart(f, true), 0));
}
int32_t ViewTop(const FrameRunState* f) {
    return int32_t(std::max<int64_t>(ViewStart(f, false), 0));
}
int32_t ViewRight(const FrameRunState* f) {
    return int32_t(std::min<int64_t>(ViewStart(f, true) + f->viewRight, f->virtualRight));
}
int32_t ViewBottom(const FrameRunState* f) {
    return int32_t(std::min<int64_t>(ViewStart(f, false) + f->viewBottom, f->virtualBottom));
}

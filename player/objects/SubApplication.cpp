#include "player/objects/SubApplication.h"

#include "base/ByteStream.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/ParameterTypes.h"
#include "platform/DropFiles.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/objects/CounterObject.h"
#include "player/objects/DefinitionSize.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/CurrentAppScope.h"
#include "player/runtime/FrameControl.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/MessagePump.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectProperties.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/PlayerServicesHost.h"
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

using O = ObjectHeader;
using S = SubApplicationObject;
using namespace SubAppProperty;
namespace F = SubAppFlags;

namespace {

// Window styles of the child's frame window, and the loader's window options.
constexpr uint32_t kStyleChild = 0x42000000, kStylePopup = 0x82000000, kStyleCaption = 0x00C00000;
constexpr uint32_t kStyleSystemMenu = 0x00080000, kStyleBorder = 0x00800000, kStyleSizingBorder = 0x00040000;
constexpr uint32_t kStyleDialogFrame = 0x00400000, kStyleClipSiblings = 0x04000000;
constexpr uint32_t kOptionChild = 4, kOptionPopup = 0, kOptionCaption = 0x80;
// Frame numbers a jump may name.
constexpr int32_t kMaxJumpFrame = 4096;

const ChildAppHooks& Child() {
    return g_playerHooks.childApps;
}

// The object's stored data, inside its definition's properties (which the replacement action
// writes the flags into, for every object of the definition).
struct StoredData {
    ObjectDefinition* definition = nullptr;
    uint8_t* block = nullptr;
    uint32_t room = 0; // bytes from the block to the end of the properties

    uint32_t u32(uint32_t at) const { return at + 4 <= room ? PropertyU32(block, room, at) : 0; }
    int32_t i32(uint32_t at) const { return int32_t(u32(at)); }
    uint16_t u16(uint32_t at) const { return at + 2 <= room ? PropertyU16(block, room, at) : 0; }
    uint32_t flags() const { return u32(kFlags); }
    void setFlags(uint32_t flags) {
        if (kFlags + 4 > room) return;
        for (int i = 0; i < 4; ++i) block[kFlags + i] = uint8_t(flags >> (8 * i));
    }
};

AppRecord* ParentApp(const O* o) {
    return o && o->frameRunState ? o->frameRunState->app : nullptr;
}

StoredData StoredDataOf(O* o) {
    StoredData d;
    AppRecord* app = ParentApp(o);
    ObjectDefinition* definition = app ? GetDefinition(app, uint16_t(o->definitionNumber)) : nullptr;
    if (!definition || !definition->properties || definition->properties != o->properties) return d;
    const PropertiesView view(definition->properties, definition->propertiesSize);
    const uint32_t at = view.kindBlock();
    if (at == 0 || at >= view.size()) return d;
    d.definition = definition;
    d.block = definition->properties + at;
    d.room = view.size() - at;
    return d;
}

bool ShownAtStart(const O* o) {
    const uint32_t size = o->properties ? PropertiesSizeOf(o->properties) : 0;
    return PropertyU16(o->properties, size, PropertiesField::kDisplayFlags) & PropertiesDisplayFlags::kVisibleAtStart;
}

// A stored name is read within its 260 bytes whether or not it ends there.
std::string StoredFileName(const StoredData& d) {
    if (d.definition && !d.definition->subAppFileName.empty()) return d.definition->subAppFileName;
    if (kFileName >= d.room) return {};
    const char* name = reinterpret_cast<const char*>(d.block + kFileName);
    return std::string(name, strnlen(name, std::min(kFileNameRoom, d.room - kFileName)));
}

bool EndsWithPkd(std::string_view name) {
    return name.size() >= 4 && PlEqualsNoCase(name.substr(name.size() - 4), ".pkd");
}

uint32_t WindowStyle(uint32_t flags, uint32_t* option) {
    uint32_t style;
    if (flags & F::kPopup) {
        style = kStylePopup;
        *option = kOptionPopup;
        if (flags & F::kCaption) {
            style |= kStyleCaption;
            if (flags & F::kSystemMenu) style |= kStyleSystemMenu;
            if (flags & F::kCaptionOption) *option = kOptionCaption;
        }
        if (flags & F::kBorder) style |= kStyleBorder;
        if (flags & F::kSizingBorder) style |= kStyleSizingBorder;
        if (flags & F::kDialogFrame) style |= kStyleDialogFrame;
    } else {
        style = kStyleChild;
        *option = kOptionChild;
    }
    if (flags & F::kClipSiblings) style |= kStyleClipSiblings;
    return style;
}

// Sizes come from the stored data, the window system and actions alike.
void SetObjectSize(O* o, S* s, int32_t width, int32_t height) {
    s->width = o->width = DefinitionSide(width);
    s->height = o->height = DefinitionSide(height);
}

// The stored icon becomes the child's and its window's small icon, else the child's own, when it
// has one. The icon block lies inside the properties, at an offset from the stored data; anything
// that points outside them gives no icon.
void PlaceIcon(const StoredData& d, AppRecord* child, PlWindow* window) {
    const int32_t at = d.i32(kIcon);
    if (at > 0 && uint32_t(at) < d.room && Child().setIcon)
        Child().setIcon(child, d.block + at, d.room - uint32_t(at));
    if (window && child->icon)
        PlSendMessage(window, kPlMsgSetIcon, kPlIconSmall,
                      reinterpret_cast<PlLParam>(static_cast<const PlIcon*>(child->icon.get())));
}

// A child frame of a several-document window is placed by the window system, not by the object:
// the object takes the frame's client rectangle within the client (plus the scroll, while the
// parent's frame runs).
void TakeChildFramePlace(O* o, S* s, PlWindow* window) {
    PlRect client{};
    PlPoint origin{0, 0};
    if (!PlGetClientRect(window, &client) || !PlMapWindowPoints(window, PlGetParent(window), &origin, 1)) return;
    const FrameRunState* f = o->frameRunState;
    o->x = origin.x + (f ? f->scrollX : 0);
    o->y = origin.y + (f ? f->scrollY : 0);
    SetObjectSize(o, s, int16_t(client.right - client.left), int16_t(client.bottom - client.top));
}

void SetSubApplicationPlacement(O* o, S* s, AppRecord* child, const StoredData& d, int32_t width, int32_t height) {
    const uint32_t flags = d.flags();
    PlWindow* window = static_cast<PlWindow*>(child->frameWindow);
    if (window) PlDragAcceptFiles(window, true);
    if ((flags & F::kPopup) && window && !PlIsZoomed(window))
        PlSetWindowPos(window, nullptr, o->x, o->y, 0, 0, kPlPosNoSize | kPlPosNoZOrder | kPlPosNoActivate);
    if (flags & F::kOwnSize) {
        if (flags & F::kStretch) child->header.flagsA |= kAppFlagAStretch;
        if (width == 0 || height == 0) width = d.i32(kWidth), height = d.i32(kHeight);
        SetObjectSize(o, s, width, height);
        child->subAppWidth = s->width, child->subAppHeight = s->height;
        if (window && !PlIsZoomed(window))
            PlSetWindowPos(window, nullptr, 0, 0, s->width, s->height,
                           kPlPosNoMove | kPlPosNoZOrder | kPlPosNoActivate);
    } else if (flags & F::kDocked) {
        o->x = o->y = 0;
        SetObjectSize(o, s, d.i32(kWidth), d.i32(kHeight));
        child->subAppWidth = s->width, child->subAppHeight = s->height;
        if (F::DockedAcross(flags))
            child->subAppWidth = PlGetSystemMetric(kPlMetricScreenWidth);
        else
            child->subAppHeight = PlGetSystemMetric(kPlMetricScreenHeight);
        if (Shell().layoutDockedWindows) Shell().layoutDockedWindows();
    } else {
        SetObjectSize(o, s, child->header.windowWidth, child->header.windowHeight);
        child->subAppWidth = s->width, child->subAppHeight = s->height;
        if (window && (PlGetWindowExStyle(window) & kPlExStyleMdiChild)) TakeChildFramePlace(o, s, window);
    }
    PlaceIcon(d, child, window);
}

// Loads, starts and takes the first step of a child: steps 8 and 9 of creation. The parent is
// current again afterwards.
bool StartChild(O* o, S* s, const StoredData& d, const char* path, int32_t startFrame, uint32_t style,
                uint32_t option, int shown, int32_t width, int32_t height) {
    const ChildAppHooks& h = Child();
    if (!h.load || !h.start || !h.step || !h.stop || !h.release) return false;
    AppRecord* parent = ParentApp(o);
    CurrentAppScope current(parent);
    uint32_t options = d.flags();
    AppRecord* child = h.load(path, startFrame, parent, &options, style, option);
    if (!child) return false;
    child->subAppObject = o;
    if (!(options & F::kModal)) child->header.flagsA &= uint16_t(~kAppFlagACatchUp);
    child->subAppShown = shown < 0 ? ShownAtStart(o) : shown != 0;
    SetSubApplicationPlacement(o, s, child, d, width, height);
    if (!h.start(child)) {
        h.release(child);
        return false;
    }
    if (!h.step(child, true)) {
        h.stop(child);
        h.release(child);
        return false;
    }
    s->child = child;
    // None of its frames has opened yet (-1): its first opens at its next step, a change of frame
    // that the object sees once.
    s->previousFrame = s->currentFrame = child->currentFrameNumber;
    return true;
}

intptr_t HandleSubApplication(O* o);

// Request n of the child's frame when it runs and asks nothing yet; false otherwise.
bool RequestOfChild(S* s, int16_t request, int32_t argument = 0) {
    FrameRunState* f = s && s->child ? FrameRunStateOf(s->child) : nullptr;
    if (!f || f->loopRequest != kRequestNone) return false;
    f->loopRequest = request;
    f->requestArgument = argument;
    return true;
}

// ---- kind routines

uint32_t SubApplicationDataSize(const uint8_t* properties, uint32_t size) {
    return PlaceObjectBlocks(PropertyU32(properties, size, PropertiesField::kObjectFlags), sizeof(S)).totalSize;
}

intptr_t CreateSubApplicationObject(O* o, const uint8_t*, ObjectCreateInfo*) {
    S* s = SubApplicationOf(o);
    if (!s) return 1;
    *s = S{};
    s->steppedLoop = -1;
    // A saved position makes the child from what it saved, once the object stands again.
    if (const AppRecord* parent = ParentApp(o); parent && parent->restoringPosition) return 0;
    CreateSubApplication(o, true, -1);
    return 0;
}

void DestroySubApplicationObject(O* o, int) {
    DestroySubApplication(o);
}

intptr_t HandleSubApplication(O* o) {
    S* s = SubApplicationOf(o);
    if (!s || !s->child) return 0;
    if (FrameRunStateOf(s->child)) {
        s->previousFrame = s->currentFrame;
        s->currentFrame = s->child->currentFrameNumber;
    }
    return 2;
}

intptr_t UpdateSubApplicationSize(O* o) {
    o->hotSpotX = o->hotSpotY = 0;
    return 1;
}

// Keeps the child's window where the object is; true when it moved. Where the window is now
// decides, so that a child made again, in a window of its own, goes to the object too.
bool FollowObject(O* o, S* s, uint32_t flags) {
    if (flags & F::kNotMoved) return false;
    PlWindow* window = static_cast<PlWindow*>(s->child->frameWindow);
    PlRect now{};
    if (!window || PlIsZoomed(window) || !PlGetWindowRect(window, &now)) return false;
    const FrameRunState* f = o->frameRunState;
    int32_t x = o->x, y = o->y;
    PlWindow* parent = PlGetParent(window);
    if (!(flags & F::kPopup) && parent) {
        x -= f->scrollX, y -= f->scrollY;
        PlPoint corner{now.left, now.top};
        PlScreenToClient(parent, &corner);
        now = {corner.x, corner.y, corner.x + now.Width(), corner.y + now.Height()};
    }
    if (now.left == x && now.top == y) return false;
    if (!(flags & F::kPopup) && parent) PlInvalidateRect(parent, &now, false);
    PlSetWindowPos(window, nullptr, x, y, 0, 0, kPlPosNoSize | kPlPosNoZOrder | kPlPosNoActivate);
    return true;
}

// The player is closing (the quit message, the main window's close or its end): a modal child
// must not hold the parent's loop, which would never see it.
bool PlayerLeaving(AppRecord* parent) {
    const FrameRunState* f = FrameRunStateOf(parent);
    return g_player.quitPosted ||
           (f && (f->loopRequest == kRequestQuit || f->loopRequest == kRequestTerminate));
}

intptr_t StepSubApplication(O* o) {
    S* s = SubApplicationOf(o);
    if (!s || !s->child || !o->frameRunState) return 0;
    if (s->steppedLoop == o->frameRunState->loopCount) return 0;
    s->steppedLoop = o->frameRunState->loopCount;
    const ChildAppHooks& h = Child();
    AppRecord* child = s->child;
    AppRecord* parent = ParentApp(o);
    const uint32_t flags = StoredDataOf(o).flags();
    const bool moved = FollowObject(o, s, flags);

    const bool modal = child->subAppShown && (flags & F::kModal);
    bool pausedParent = false;
    if (modal) {
        ++g_player.modalSubApps;
        // Only a frame paused here is resumed below.
        if (FrameRunState* playing = FrameRunStateOf(parent) ? CurrentFrameRunState(parent) : nullptr) {
            g_eventHost.pauseFrame(playing);
            pausedParent = true;
        }
    }
    int r;
    {
        CurrentAppScope current(child);
        if (moved && Shell().frameWindowObject) ZsWindowInvalidate(Shell().frameWindowObject(child), nullptr);
        for (;;) {
            r = h.step(child, false);
            if (modal && r != 0) {
                const FrameRunState* f = FrameRunStateOf(child);
                if (f) WaitForFrameTime(f->lastFrameTick, &f->loopRequest);
                f = FrameRunStateOf(child);
                r = f && f->loopRequest == kRequestNone ? 1 : 0;
                // The player closing ends a modal child too, or its loop would outlive the window.
                if (PlayerLeaving(parent)) r = 0;
            }
            PlWindow* window = static_cast<PlWindow*>(child->frameWindow);
            PlWindow* parentWindow = window ? PlGetParent(window) : nullptr;
            if (child->subAppShown && window && !PlIsWindowVisible(window) && Shell().mainWindowVisible &&
                Shell().mainWindowVisible() && !PlIsIconic(static_cast<PlWindow*>(g_player.mainWindow)) &&
                (!parentWindow || PlIsWindowVisible(parentWindow)))
                child->subAppShown = false;
            if (!modal || r == 0 || !child->subAppShown) break;
        }
        if (modal && g_player.modalSubApps > 0) --g_player.modalSubApps;
        if (r == 0) {
            if (modal && child->currentFrame && h.endFrame) h.endFrame(child);
            h.stop(child);
            h.release(child);
            s->child = nullptr;
            if (PlWindow* main = static_cast<PlWindow*>(g_player.mainWindow))
                PlRedrawWindow(main, nullptr, kPlRedrawInvalidate | kPlRedrawAllChildren);
        }
    }
    if (FrameRunState* playing = pausedParent ? CurrentFrameRunState(parent) : nullptr)
        g_eventHost.resumeFrame(playing);
    if (r == 0 && o->frameRunState && o->frameRunState->frameWindow)
        PlInvalidateRect(o->frameRunState->frameWindow, nullptr, false);
    return 0;
}

// ---- conditions (-81 to -84)

FrameRunState* ChildFrame(O* o) {
    S* s = SubApplicationOf(o);
    return s && s->child ? FrameRunStateOf(s->child) : nullptr;
}

intptr_t FrameChanged(O* o, intptr_t, intptr_t) {
    S* s = SubApplicationOf(o);
    return s && s->child && s->currentFrame != s->previousFrame;
}
intptr_t Ended(O* o, intptr_t, intptr_t) {
    S* s = SubApplicationOf(o);
    return s && !s->child;
}
intptr_t Shown(O* o, intptr_t, intptr_t) {
    S* s = SubApplicationOf(o);
    return s && s->child && s->child->subAppShown;
}
intptr_t Paused(O* o, intptr_t, intptr_t) {
    FrameRunState* f = ChildFrame(o);
    return f && f->pauseCount != 0;
}

constexpr CodeRow<ConditionRoutine> kConditionRows[] = {
    {SubAppConditions::kFrameChanged, FrameChanged},
    {SubAppConditions::kEnded, Ended},
    {SubAppConditions::kShown, Shown},
    {SubAppConditions::kPaused, Paused},
};
constexpr auto kConditions = CellsFromRows<kBuiltInOwnCounts[ObjectKind::kSubApplication - 2].conditions>(
    kConditionRows, Descending(-81));

// ---- actions (80 to 92)

intptr_t Restart(O* o, intptr_t, intptr_t) {
    S* s = SubApplicationOf(o);
    if (!s || RequestOfChild(s, kRequestRestartApp)) return 0;
    DestroySubApplication(o);
    CreateSubApplication(o, false, -1);
    return 0;
}
template <int16_t Code> intptr_t Request(O* o, intptr_t, intptr_t) {
    RequestOfChild(SubApplicationOf(o), Code);
    return 0;
}

intptr_t Replace(O* o, intptr_t name, intptr_t) {
    S* s = SubApplicationOf(o);
    if (!s) return 0;
    int32_t width = 0, height = 0, shown = -1;
    if (s->child) {
        PlRect r{};
        if (PlWindow* window = static_cast<PlWindow*>(s->child->frameWindow); window && PlGetWindowRect(window, &r))
            width = r.Width(), height = r.Height();
        shown = s->child->subAppShown ? 1 : 0;
        DestroySubApplication(o);
    }
    const char* text = reinterpret_cast<const char*>(name);
    if (!text || !*text) return 0;
    StoredData d = StoredDataOf(o);
    if (!d.definition) return 0;
    uint32_t flags = d.flags() & ~F::kInternalFrames;
    if (flags & F::kStretch) flags |= F::kOwnSize;
    // At most 259 characters, as the stored field holds; kept beside the stored block, which may
    // be shorter than the field.
    std::string replaced(text, strnlen(text, kFileNameRoom - 1));
    RemapAppPath(replaced);
    d.definition->subAppFileName = replaced;
    const bool sized = width != 0 && height != 0;
    d.setFlags((flags & F::kPopup) && sized ? flags | F::kSizedReplacement : flags);
    uint32_t option = 0;
    const uint32_t style = WindowStyle(d.flags(), &option);
    if (MayOpenDataFile(replaced)) StartChild(o, s, d, replaced.c_str(), 0, style, option, shown, width, height);
    d.setFlags(flags);
    HandleSubApplication(o);
    return 0;
}

intptr_t Jump(O* o, intptr_t n, intptr_t) {
    if (n >= 0 && n < kMaxJumpFrame) RequestOfChild(SubApplicationOf(o), kRequestJumpToFrame, int32_t(n) | kJumpByNumber);
    return 0;
}

// The child whose globals the parent may reach: none without a child or once the child's data
// file stops the sharing of player data.
AppRecord* GlobalsChild(O* o) {
    S* s = SubApplicationOf(o);
    if (!s || !s->child || (s->child->header.flagsC & kAppFlagCStopSharing)) return nullptr;
    return s->child;
}

intptr_t SetChildValue(O* o, intptr_t n, intptr_t value) {
    AppRecord* child = GlobalsChild(o);
    if (!child || n <= 0 || n > INT32_MAX) return 0;
    // The second parameter's whole value (a double stays one) is in its comparison slot.
    FrameRunState* f = o->frameRunState;
    ValueRecord v = IntegerValue(int32_t(value));
    if (f && (f->comparisonSlots[1].type == ValueType::kDouble || f->comparisonSlots[1].type == ValueType::kInteger))
        v = f->comparisonSlots[1];
    SetGlobalValue(child, int32_t(n - 1), v);
    return 0;
}

intptr_t SetChildString(O* o, intptr_t n, intptr_t text) {
    AppRecord* child = GlobalsChild(o);
    if (!child || n <= 0 || n > INT32_MAX) return 0;
    SetGlobalString(child, int32_t(n - 1), reinterpret_cast<const char*>(text));
    return 0;
}

void Layout(const AppRecord* child) {
    if ((child->subAppOptions & F::kDocked) && Shell().layoutDockedWindows) Shell().layoutDockedWindows();
}

template <bool Show> intptr_t ShowOrHide(O* o, intptr_t, intptr_t) {
    S* s = SubApplicationOf(o);
    if (!s || !s->child) return 0;
    s->child->subAppShown = Show;
    if (PlWindow* window = static_cast<PlWindow*>(s->child->frameWindow); window && (!Show || FrameRunStateOf(s->child)))
        PlShowWindow(window, Show ? kPlShowNormal : kPlShowHide);
    Layout(s->child);
    return 0;
}

template <bool Pause> intptr_t PauseOrResume(O* o, intptr_t, intptr_t) {
    S* s = SubApplicationOf(o);
    if (!s || !s->child || !FrameRunStateOf(s->child)) return 0;
    CurrentAppScope current(s->child);
    auto routine = Pause ? g_eventHost.pauseFrame : g_eventHost.resumeFrame;
    if (FrameRunState* playing = CurrentFrameRunState(s->child)) routine(playing);
    return 0;
}

constexpr CodeRow<ActionRoutine> kActionRows[] = {
    {SubAppActions::kRestart, Restart},
    {SubAppActions::kRestartFrame, Request<kRequestRestartFrame>},
    {SubAppActions::kNextFrame, Request<kRequestNextFrame>},
    {SubAppActions::kPreviousFrame, Request<kRequestPreviousFrame>},
    {SubAppActions::kEnd, Request<kRequestQuit>},
    {SubAppActions::kReplace, Replace}, // file name
    {SubAppActions::kJump, Jump}, // frame from 0
    {SubAppActions::kSetValue, SetChildValue}, // n, value
    {SubAppActions::kShow, ShowOrHide<true>},
    {SubAppActions::kHide, ShowOrHide<false>},
    {SubAppActions::kSetString, SetChildString}, // n, text
    {SubAppActions::kPause, PauseOrResume<true>},
    {SubAppActions::kResume, PauseOrResume<false>},
};
constexpr auto kActions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kSubApplication - 2].actions>(kActionRows, Ascending(80));

// ---- expressions (80 to 82)

int32_t IntArgument(O* o, intptr_t passThrough) {
    FrameRunState* f = o->frameRunState;
    ServiceRoutine first = f ? f->services.FirstExpressionParameterService : nullptr;
    return first ? int32_t(first(o, WantedType::kInteger, passThrough)) : 0;
}

intptr_t FrameExpr(O* o, intptr_t) {
    S* s = SubApplicationOf(o);
    return s ? s->currentFrame + 1 : 1;
}

intptr_t ValueExpr(O* o, intptr_t pass) {
    const int32_t n = IntArgument(o, pass);
    AppRecord* child = GlobalsChild(o);
    if (!child || n <= 0) return 0;
    // Past the end of the table is 0 too: the read must not grow the child's table.
    const AppRecord* owner = GlobalValuesOwner(child);
    if (!owner || size_t(n) > owner->values.size()) return 0;
    const ValueRecord v = GetGlobalValue(child, n - 1);
    if (v.type != ValueType::kDouble) return v.type == ValueType::kInteger ? v.integer : 0;
    o->stateFlags |= ObjectStateFlags::kFloatResult;
    const float f = float(v.number);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return intptr_t(bits);
}

intptr_t StringExpr(O* o, intptr_t pass) {
    const int32_t n = IntArgument(o, pass);
    o->stateFlags |= ObjectStateFlags::kStringResult;
    AppRecord* child = GlobalsChild(o);
    if (!child || n <= 0) return reinterpret_cast<intptr_t>("");
    return reinterpret_cast<intptr_t>(GetGlobalString(child, n - 1));
}

constexpr CodeRow<ExpressionRoutine> kExpressionRows[] = {
    {SubAppExpressions::kFrame, FrameExpr},
    {SubAppExpressions::kValue, ValueExpr},
    {SubAppExpressions::kString, StringExpr},
};
constexpr auto kExpressions = CellsFromRows<kBuiltInOwnCounts[ObjectKind::kSubApplication - 2].expressions>(
    kExpressionRows, Ascending(80));

constexpr auto kCounts = kBuiltInOwnCounts[ObjectKind::kSubApplication - 2];

} // namespace

SubApplicationObject* SubApplicationOf(ObjectHeader* o) {
    if (!o || o->kind != ObjectKind::kSubApplication) return nullptr;
    return static_cast<S*>(KindDataOf(o, sizeof(S)));
}

ObjectHeader* SubApplicationObjectOf(const AppRecord* child) {
    O* o = child && child->parent ? static_cast<O*>(child->subAppObject) : nullptr;
    return SubApplicationOf(o) ? o : nullptr;
}

void SetSubApplicationSize(ObjectHeader* o, int32_t width, int32_t height) {
    if (S* s = SubApplicationOf(o)) SetObjectSize(o, s, width, height);
}

bool CreateSubApplication(ObjectHeader* o, bool initialising, int32_t startFrame) {
    S* s = SubApplicationOf(o);
    StoredData d = StoredDataOf(o);
    AppRecord* parent = ParentApp(o);
    if (!s || !d.definition || !parent) return false;
    if (initialising) {
        s->word = 0;
        SetObjectSize(o, s, d.i32(kWidth), d.i32(kHeight));
    }
    uint32_t flags = d.flags();
    if (flags & F::kStretch) d.setFlags(flags |= F::kOwnSize);
    if (initialising && (flags & F::kPopup) && o->frameRunState->frameWindow) {
        PlPoint origin{0, 0};
        PlClientToScreen(o->frameRunState->frameWindow, &origin);
        o->x += origin.x, o->y += origin.y;
    }
    const bool internal = flags & F::kInternalFrames;
    if (startFrame < 0) startFrame = internal ? d.u16(kStartFrame) : 0;
    const std::string name = StoredFileName(d);
    // The field holds 259 characters and the end: a longer name is not one the data file can mean.
    if (name.size() >= kFileNameRoom) return false;
    std::string path;
    const char* file = nullptr;
    if (name.empty()) {
        // Other frames of the running application: a frame it has, and not the one playing.
        if (!internal || startFrame >= int32_t(parent->header.frameCount) || startFrame == parent->currentFrameNumber)
            return false;
        if (parent->parent && EndsWithPkd(parent->dataFilePath))
            path = parent->dataFilePath;
        else if (g_player.dataOffset == 0)
            path = RootApp(parent)->dataFilePath;
        file = path.empty() ? nullptr : path.c_str();
    } else {
        // A name from the data file reaches only the files the application may open.
        CurrentAppScope current(parent);
        if (!MayOpenDataFile(name)) return false;
        path = name;
        file = path.c_str();
    }
    uint32_t option = 0;
    const uint32_t style = WindowStyle(flags, &option);
    const bool made = StartChild(o, s, d, file, startFrame, style, option, -1, 0, 0);
    HandleSubApplication(o);
    return made;
}

void DestroySubApplication(ObjectHeader* o) {
    S* s = SubApplicationOf(o);
    if (!s || !s->child) return;
    AppRecord* child = s->child;
    s->child = nullptr;
    // At shut-down the applications go last loaded first: a child may be gone before its object.
    const auto& apps = g_player.apps;
    if (std::find(apps.begin(), apps.end(), child) == apps.end() || child->subAppObject != o) return;
    const ChildAppHooks& h = Child();
    CurrentAppScope current(child);
    if (h.endState) h.endState(child);
    if (h.stop) h.stop(child);
    if (h.release) h.release(child);
}

int WriteSubApplicationState(ObjectHeader* o, int file) {
    S* s = SubApplicationOf(o);
    const uint8_t has = s && s->child ? 1 : 0;
    if (ZsFileWrite(file, &has, 1) != 0) return 0;
    if (!has) return 1;
    if (!g_playerHooks.positions.save) return 0;
    // A child whose first frame has not opened yet (made in this loop) saves that frame, and no
    // position: it opens afresh when loaded.
    FrameRunState* childFrame = FrameRunStateOf(s->child);
    const int32_t frame = childFrame ? s->child->currentFrameNumber : s->child->nextFrame;
    uint8_t head[8] = {};
    byte_order::StoreU32(head, uint32_t(frame));
    const int64_t countAt = ZsFileTell(file) + 4;
    if (countAt < 4 || ZsFileWrite(file, head, sizeof head) != 0) return 0;
    if (childFrame) {
        CurrentAppScope current(s->child);
        if (!g_playerHooks.positions.save(childFrame, file)) return 0;
    }
    const int64_t end = ZsFileTell(file);
    const int64_t size = end - countAt - 4;
    if (size < 0 || size > int64_t(UINT32_MAX)) return 0;
    uint8_t count[4];
    byte_order::StoreU32(count, uint32_t(size));
    return ZsFileSeek(file, countAt) == 0 && ZsFileWrite(file, count, 4) == 0 && ZsFileSeek(file, end) == 0;
}

int ReadSubApplicationState(ObjectHeader* o, int file) {
    S* s = SubApplicationOf(o);
    if (!s) return 0;
    // Loaded into a running object (not one a position rebuilt), the saved child replaces its own.
    DestroySubApplication(o);
    uint8_t has = 0;
    if (ZsFileRead(file, &has, 1) != 0 || has > 1) return 0;
    if (!has) return 1;
    uint8_t head[8];
    if (ZsFileRead(file, head, sizeof head) != 0) return 0;
    ByteReader fields(head, sizeof head);
    const int32_t frame = fields.i32();
    const uint32_t size = fields.u32();
    const int64_t start = ZsFileTell(file);
    if (start < 0 || frame < 0 || frame >= int32_t(kMaxFrames) || !g_playerHooks.positions.load) return 0;
    if (!CreateSubApplication(o, false, frame)) return 0;
    bool loaded;
    {
        CurrentAppScope current(s->child);
        // The saved frame is opened by one step, then the position goes into it.
        loaded = Child().step(s->child, false) && FrameRunStateOf(s->child) &&
                 (size == 0 || g_playerHooks.positions.load(FrameRunStateOf(s->child), file) == LoadOutcome::kLoaded);
    }
    if (!loaded) {
        DestroySubApplication(o);
        return 0;
    }
    HandleSubApplication(o);
    return ZsFileSeek(file, start + int64_t(size)) == 0;
}

extern const ObjectKindRoutines kSubApplicationKindRow = {SubApplicationDataSize,     CreateSubApplicationObject,
                                                          DestroySubApplicationObject, HandleSubApplication,
                                                          UpdateSubApplicationSize,   StepSubApplication};
extern const ExtensionRunInfo kSubApplicationRunInfo = {
    kConditions.data(), kActions.data(), kExpressions.data(), uint16_t(kConditions.size()), uint16_t(kActions.size()),
    uint16_t(kExpressions.size()), 0, 0, 0, 0, 0, 0, 0};

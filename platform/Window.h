#pragma once
// The window system: an in-process window manager of our own.
//
// Window classes are registered by name with a window procedure; windows are made from a class.
// A top-level window is a real window of the backend (an SDL window, or a headless one that only
// keeps its pixels); a child window (kPlStyleChild) is a region of its parent's client area,
// managed here, with its own procedure, messages, timers and properties. Top-level windows are
// placed in screen coordinates, children in their parent's client coordinates.
//
// Each thread has its own message queue; a window belongs to the thread that made it and its
// messages, timers and paints come through that thread's queue. Messages are retrieved in this
// order: posted messages, then input (keys and mouse), then the quit message, then paints, then
// timers that are due (earliest first, ties in the order the timers were set). Sending calls the
// procedure at once. Only posting may come from another thread.
//
// Handles are checked: a handle of a destroyed window (or any other value) is refused by every
// call (false, 0, or no effect), never followed.
//
// Texts are Windows-1252, as everywhere inside the system; the backend turns titles into UTF-8.
// Pixels are 32-bit 0xAARRGGBB (bytes B, G, R, A in memory); the alpha byte is not shown.
#include "platform/Messages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PlWindow; // a handle, never dereferenced

using PlWParam = uintptr_t;
using PlLParam = intptr_t;
using PlResult = intptr_t;
using PlWindowProc = PlResult (*)(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);
using PlTimerProc = void (*)(PlWindow* window, unsigned message, uintptr_t timerId, uint32_t timeMs);

struct PlPoint {
    int x = 0, y = 0;
};
struct PlRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(PlPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};
bool operator==(const PlRect& a, const PlRect& b);

// A window's icon (kPlMsgSetIcon): pixels 0xAARRGGBB, the top row first.
struct PlIcon {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

struct PlMsg {
    PlWindow* window = nullptr; // null for a message of the thread
    unsigned message = 0;
    PlWParam wparam = 0;
    PlLParam lparam = 0;
    uint32_t time = 0; // PlTimeMs when the message was made
    PlPoint cursor;    // cursor position on the screen then
};

// ---- classes

struct PlWindowClass {
    std::string_view name; // compared case-insensitively
    PlWindowProc procedure = nullptr;
    uint32_t style = 0;       // kPlClass*
    int windowExtraBytes = 0; // 0 to 256; read and written with PlGet/SetWindowExtra
    intptr_t icon = 0;        // kept for the backend
};
// False when the name is taken, empty or too long (255), or the procedure or sizes are bad.
bool PlRegisterClass(const PlWindowClass& windowClass);
// False while a window of the class exists or when there is no such class.
bool PlUnregisterClass(std::string_view name);

// ---- windows

constexpr int kPlUseDefault = int(0x80000000); // position or size chosen by the window system

struct PlCreateWindowInfo {
    std::string_view className;
    std::string_view title;
    uint32_t style = 0;                                                                      // kPlStyle*
    uint32_t exStyle = 0;                                                                    // kPlExStyle*
    int x = kPlUseDefault, y = kPlUseDefault, width = kPlUseDefault, height = kPlUseDefault; // outer
    PlWindow* parent = nullptr; // the parent of a child, the owner of a top-level window
    intptr_t id = 0;            // a child's id (a control id)
    void* createParam = nullptr;
};
// Sends kPlMsgNcCreate and kPlMsgCreate (lparam: the info), then kPlMsgSize and kPlMsgMove, then
// shows the window when its style has kPlStyleVisible. Null when the class is unknown, a child
// has no valid parent, the procedure refused, or memory ran short.
PlWindow* PlCreateWindow(const PlCreateWindowInfo& info);
// Sends kPlMsgDestroy to the window, destroys its children, then sends kPlMsgNcDestroy; drops
// its timers, properties and queued messages.
bool PlDestroyWindow(PlWindow* window);
bool PlIsWindow(PlWindow* window);

PlWindow* PlGetParent(PlWindow* window);   // the parent of a child, else null
PlWindow* PlGetOwner(PlWindow* window);    // the owner of a top-level window, else null
PlWindow* PlGetTopLevel(PlWindow* window); // the window itself when it is top-level
// Walking the windows front to back: the first top-level window (parent null) or the first child,
// then each next sibling. The newest window is in front.
PlWindow* PlGetTopWindow(PlWindow* parent);
PlWindow* PlGetNextWindow(PlWindow* window);
std::string PlGetClassName(PlWindow* window);
intptr_t PlGetWindowId(PlWindow* window);

PlWindowProc PlGetWindowProc(PlWindow* window);
PlWindowProc PlSetWindowProc(PlWindow* window, PlWindowProc procedure); // answers the old one
uint32_t PlGetWindowStyle(PlWindow* window);
uint32_t PlSetWindowStyle(PlWindow* window, uint32_t style); // answers the old style
uint32_t PlGetWindowExStyle(PlWindow* window);
uint32_t PlSetWindowExStyle(PlWindow* window, uint32_t exStyle); // answers the old one
intptr_t PlGetWindowUserData(PlWindow* window);
intptr_t PlSetWindowUserData(PlWindow* window, intptr_t value); // answers the old value
// The class's extra bytes, one pointer-sized value at a byte offset; 0 / no change outside them.
intptr_t PlGetWindowExtra(PlWindow* window, int offset);
intptr_t PlSetWindowExtra(PlWindow* window, int offset, intptr_t value); // answers the old value

bool PlSetWindowText(PlWindow* window, std::string_view text); // through kPlMsgSetText
std::string PlGetWindowText(PlWindow* window);                 // through kPlMsgGetText

// ---- placement

bool PlShowWindow(PlWindow* window, int command); // kPlShow*; answers whether it was visible
bool PlIsWindowVisible(PlWindow* window);         // it and all its ancestors
bool PlIsIconic(PlWindow* window);
bool PlIsZoomed(PlWindow* window);
bool PlEnableWindow(PlWindow* window, bool enable); // answers whether it was disabled
bool PlIsWindowEnabled(PlWindow* window);

// What kPlMsgWindowPosChanging and kPlMsgWindowPosChanged carry.
struct PlWindowPos {
    PlWindow* window = nullptr;
    PlWindow* insertAfter = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    unsigned flags = 0; // kPlPos*
};
// What kPlMsgGetMinMaxInfo carries; the procedure may change it before a window is maximised.
struct PlMinMaxInfo {
    PlPoint reserved;
    PlPoint maxSize;
    PlPoint maxPosition;
    PlPoint minTrackSize;
    PlPoint maxTrackSize;
};
// Outer position and size (in the parent's client coordinates for a child, else on the screen).
// The default procedure keeps a top-level window that has a sizing frame, or is no pop-up, within
// the tracking sizes that kPlMsgGetMinMaxInfo answers for it.
bool PlSetWindowPos(PlWindow* window, PlWindow* insertAfter, int x, int y, int width, int height,
                    unsigned flags);
bool PlMoveWindow(PlWindow* window, int x, int y, int width, int height, bool repaint);
bool PlGetWindowRect(PlWindow* window, PlRect* screenRect); // outer rectangle on the screen
// How a window is shown (kPlShowNormal, kPlShowMaximized or kPlShowMinimized) and the outer
// rectangle it has when shown normal, maximised or minimised as it may be now.
struct PlWindowPlacement {
    int showCommand = 0;
    PlRect normal;
};
bool PlGetWindowPlacement(PlWindow* window, PlWindowPlacement* placement);
// The window takes the normal rectangle, then the state.
bool PlSetWindowPlacement(PlWindow* window, const PlWindowPlacement& placement);
bool PlGetClientRect(PlWindow* window, PlRect* rect);       // 0, 0, client width, client height
bool PlClientToScreen(PlWindow* window, PlPoint* point);
bool PlScreenToClient(PlWindow* window, PlPoint* point);
// Converts points from one window's client coordinates to another's (null: the screen).
bool PlMapWindowPoints(PlWindow* from, PlWindow* to, PlPoint* points, int count);
// Grows a client rectangle into the outer rectangle of a window of that style.
bool PlAdjustWindowRect(PlRect* rect, uint32_t style, uint32_t exStyle, bool hasMenu);

// System metrics by their usual numbers. Headless they are fixed (screen 1024 x 768, caption 19,
// sizing frame 4, menu bar 19, scroll bars 16); with SDL2 the screen is the desktop, and the
// caption and frame of top-level windows belong to the desktop's window manager (0 here).
enum : int {
    kPlMetricScreenWidth = 0,
    kPlMetricScreenHeight = 1,
    kPlMetricVScrollWidth = 2,
    kPlMetricHScrollHeight = 3,
    kPlMetricCaptionHeight = 4,
    kPlMetricBorderWidth = 5,
    kPlMetricBorderHeight = 6,
    kPlMetricDialogFrameWidth = 7,
    kPlMetricDialogFrameHeight = 8,
    kPlMetricMenuHeight = 15,
    kPlMetricFrameWidth = 32,
    kPlMetricFrameHeight = 33,
    kPlMetricDoubleClickWidth = 36,
    kPlMetricDoubleClickHeight = 37,
};
int PlGetSystemMetric(int index); // 0 for an unknown index

// ---- painting and presenting

// The update region is kept as one rectangle in client coordinates. A visible window whose
// region is not empty gets kPlMsgPaint when its queue has nothing else but timers.
bool PlInvalidateRect(PlWindow* window, const PlRect* rect, bool erase); // null: the client area
bool PlValidateRect(PlWindow* window, const PlRect* rect);
bool PlGetUpdateRect(PlWindow* window, PlRect* rect); // false when nothing needs painting
struct PlPaint {
    PlRect area;        // what needs painting
    bool erase = false; // kPlMsgEraseBackground was sent and answered 0
};
// Takes the update region (sending kPlMsgEraseBackground first when it was invalidated with
// erase) and leaves the window validated.
bool PlBeginPaint(PlWindow* window, PlPaint* paint);
void PlEndPaint(PlWindow* window, const PlPaint* paint);
bool PlUpdateWindow(PlWindow* window); // sends kPlMsgPaint now when something needs painting
bool PlRedrawWindow(PlWindow* window, const PlRect* rect, unsigned flags); // kPlRedraw*

// Shows pixels in a window's client area with their top-left corner at client point (x, y),
// clipped to the window, its ancestors and (with kPlStyleClipChildren) its visible children.
// pitchBytes is at least width x 4. The backend shows the window's new pixels the next time the
// thread looks at its messages. False for a bad handle, bad sizes or a null buffer.
bool PlPresent(PlWindow* window, const uint32_t* pixels, int width, int height, int pitchBytes, int x = 0,
               int y = 0);
// As PlPresent, but a window that shows nothing (the headless backend) may put the copy off
// until somebody reads its pixels. The caller keeps those pixels, unchanged, until it calls
// PlSettlePresented over them (before it writes or frees them).
bool PlPresentKept(PlWindow* window, const uint32_t* pixels, int width, int height, int pitchBytes, int x = 0,
                   int y = 0);
// Whether a present put off still reads from the bytes.
bool PlPresentReads(const void* begin, size_t bytes);
// Makes the copies put off that read from the bytes (and those before them in their window).
void PlSettlePresented(const void* begin, size_t bytes);
// The pixels of a window's top-level window as last presented (black where nothing was).
bool PlReadPresented(PlWindow* window, std::vector<uint32_t>* pixels, int* width, int* height);

// ---- messages

bool PlPostMessage(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam); // null: this thread
PlResult PlSendMessage(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);
void PlPostQuitMessage(int exitCode);
// filter: only that window's messages (null: every message of the thread). first, last: an
// inclusive range of message numbers (0, 0: all).
// Answers 1, 0 for the quit message, -1 for a bad filter window. Waits as long as it takes.
int PlGetMessage(PlMsg* msg, PlWindow* filter, unsigned first, unsigned last);
bool PlPeekMessage(PlMsg* msg, PlWindow* filter, unsigned first, unsigned last, unsigned flags);
// Waits until a message can be retrieved or the time has passed; true when one can.
constexpr uint32_t kPlInfinite = 0xFFFFFFFF;
bool PlWaitMessage(uint32_t timeoutMs);
// Posts kPlMsgChar (kPlMsgSysChar) for a key-down message that stands for a character.
bool PlTranslateMessage(const PlMsg* msg);
PlResult PlDispatchMessage(const PlMsg* msg);
PlResult PlDefWindowProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);
PlResult PlCallWindowProc(PlWindowProc procedure, PlWindow* window, unsigned message, PlWParam wparam,
                          PlLParam lparam);
// True when keyboard or mouse messages wait in this thread's queue.
bool PlInputPending();

// ---- timers

// A window's timer with that id is replaced; without a window a new id is made. Periods below
// 10 ms become 10 ms. Each time the period has passed the timer is due and one kPlMsgTimer comes
// (a timer overdue by several periods still gives one). Answers the id, 0 on failure.
uintptr_t PlSetTimer(PlWindow* window, uintptr_t id, uint32_t periodMs, PlTimerProc procedure = nullptr);
bool PlKillTimer(PlWindow* window, uintptr_t id);

// ---- message hooks

// A call hook of a thread sees every message that a procedure of the thread's windows is called
// with (sent or dispatched), just before the procedure; it only watches. Hooks are called in the order
// they were added, each once.
using PlCallHook = void (*)(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);
bool PlAddCallHook(PlCallHook hook); // false for null or a hook already added
bool PlRemoveCallHook(PlCallHook hook);

// ---- properties and focus

// Properties by name (case-insensitive) or by the atom of that name (platform/Atoms.h).
bool PlSetProp(PlWindow* window, std::string_view name, intptr_t value);
intptr_t PlGetProp(PlWindow* window, std::string_view name);
intptr_t PlRemoveProp(PlWindow* window, std::string_view name);
bool PlSetPropByAtom(PlWindow* window, uint16_t atom, intptr_t value);
intptr_t PlGetPropByAtom(PlWindow* window, uint16_t atom);
intptr_t PlRemovePropByAtom(PlWindow* window, uint16_t atom);

// Key messages go to the focus window. Setting it sends kPlMsgKillFocus and kPlMsgSetFocus and
// makes its top-level window the active one. Answers the previous focus window.
PlWindow* PlSetFocus(PlWindow* window);
PlWindow* PlGetFocus();
PlWindow* PlGetActiveWindow();

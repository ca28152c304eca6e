#pragma once
// Inside the platform layer only: the backend interface and the window system's records.
#include "platform/Joystick.h"
#include "platform/Display.h"
#include "platform/Window.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct PlMenu;

namespace pl {

constexpr uint64_t kNever = UINT64_MAX;

// What a person did in a drawn dialog, carried out by the dialog loop as a script line would be.
struct DialogAction {
    enum Kind { kCommand, kDefault, kSetText, kClick } kind = kCommand; // kDefault: the default button
    int id = 0;       // the item (kCommand, kSetText)
    std::string text; // kSetText, Windows-1252
    PlPoint at;       // kClick: the dialog's client pixels
};

// Inner flags of PlWindowPos: what kPlMsgWindowPosChanged leaves unchanged.
constexpr unsigned kPosNoClientSize = 0x0800;
constexpr unsigned kPosNoClientMove = 0x1000;

// What differs between a real display and none. Every call comes from the user-interface
// thread except Wake.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Headless() const = 0;
    virtual uint64_t NowMs() = 0;
    // Turns pending events into messages; never blocks.
    virtual void PollEvents() = 0;
    // Waits until `until` (on NowMs; kNever: no limit) or until an event came in.
    virtual void WaitEvents(uint64_t until) = 0;
    // From any thread: a message was posted to the user-interface thread.
    virtual void Wake() {}
    virtual int Metric(int index) = 0;
    // The window manager places and sizes maximised windows itself (we learn the size later).
    virtual bool ManagesMaximize() const = 0;

    // Top-level windows; `client` is the client area on the screen.
    virtual void* CreateTopLevel(PlWindow* window, const PlRect& client, uint32_t style,
                                 const std::string& titleUtf8) = 0;
    virtual void DestroyTopLevel(void* native) = 0;
    virtual void SetTitle(void* native, const std::string& titleUtf8) = 0;
    virtual void SetStyle(void* native, uint32_t style) = 0;
    virtual void SetVisible(void* native, bool visible) = 0;
    virtual void SetState(void* native, unsigned sizeState) = 0; // kPlSize*
    virtual void SetClientRect(void* native, const PlRect& client) = 0;
    virtual void SetIcon(void*, const PlIcon*) {}
    // The window's whole picture; only `changed` differs from the one presented before (the
    // whole picture after a change of size).
    virtual void Present(void* native, const uint32_t* pixels, int width, int height,
                         const PlRect& changed) = 0;

    // Answers the button chosen, or 0 when no box can be shown.
    virtual int ShowMessageBox(PlWindow* owner, const std::string& textUtf8, const std::string& captionUtf8,
                               unsigned style, const int* answers, int count, int defaultIndex) = 0;

    // Desktop full screen for the window (its client shows the whole screen), or back.
    virtual void SetFullScreen(void*, bool) {}
    virtual void SetCursorVisible(bool) {}
    virtual void WarpCursor(int, int) {}
    virtual void SetMouseCapture(bool) {}
    // The clipboard's text in UTF-8; without a display it belongs to the process.
    virtual bool ClipboardHasText() { return !ownClipboard_.empty(); }
    virtual std::string ClipboardText() { return ownClipboard_; }
    virtual bool SetClipboardText(const std::string& textUtf8) {
        ownClipboard_ = textUtf8;
        return true;
    }
    // Ends the backend: windows, renderer, video.
    virtual void Close() {}

    // The backend's own drawing over a window (its menu bar, an open dialog) sees the input first;
    // true when it takes it. Coordinates are the screen's.
    virtual bool OverlayKey(int, bool) { return false; }
    virtual bool OverlayPointer(int, int) { return false; }
    virtual bool OverlayButton(int, bool) { return false; }
    virtual bool OverlayWheel(int) { return false; }
    // Typed text (UTF-8), as the desktop's text input gives it; it goes only to a drawn edit.
    virtual void OverlayText(const std::string&) {}
    // Dialogs the backend draws and a person answers; without it the dialog script answers.
    virtual bool DrawsDialogs() const { return false; }
    virtual void DialogShown(PlWindow*, bool) {}
    virtual std::vector<DialogAction> TakeDialogActions(PlWindow*) { return {}; }

private:
    std::string ownClipboard_;
};

std::unique_ptr<Backend> CreateHeadlessBackend();
std::unique_ptr<Backend> CreateSdlBackend(); // null when no display can be opened

// The backend, started on first use.
Backend& GetBackend();
bool OnUiThread();
std::thread::id UiThread();
uint64_t Now();       // the backend's clock
uint64_t RealNowMs(); // the system's monotonic clock
uint64_t VirtualNow();
void AdvanceVirtualTo(uint64_t t); // headless: the clock moves to t when t is later
void NotePoll();                   // a look at the clock or the queue that did not wait
void NoteWait();

// ZR_STOP_AFTER_MS: checked whenever the queue is looked at; the next moment it needs a look.
void CheckStopTime();
uint64_t NextStopWake();
// The input script (platform/InputScript.h): played whenever the queue is looked at; its next
// moment.
void CheckInputScript();
uint64_t NextInputScriptWake();
// The clock's moment the script's moments count from (entries added later are shifted by it).
void SetInputScriptOrigin(uint64_t origin);
// Every call of a window procedure shows its message to the call hooks first.
void CallHooks(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);
void RequestEnd(); // close every top-level window, then quit (a stop time, or a signal)
// Called by a backend once a window's pixels are on the screen: with ZR_PRESENTED_REPORT set,
// the file it names then holds "presented <count> <width> <height>", so that a test waits for
// the picture instead of waiting a fixed time.
void NotePresented(int width, int height);

// ---- records

struct ClassRecord {
    std::string name;
    PlWindowProc procedure = nullptr;
    uint32_t style = 0;
    int extraBytes = 0;
    intptr_t icon = 0;
    int windows = 0;
};

struct Queue;

struct WindowRecord {
    PlWindow* handle = nullptr;
    ClassRecord* windowClass = nullptr;
    PlWindowProc procedure = nullptr;
    std::string title;
    uint32_t style = 0, exStyle = 0;
    PlWindow* parent = nullptr;      // children only
    PlWindow* owner = nullptr;       // top-level windows only
    std::vector<PlWindow*> children; // front first
    PlRect rect;   // outer; parent's client coordinates, or the screen for a top-level window
    PlRect insets; // thickness of the frame on each side (caption included in top)
    PlRect restoreRect;
    bool minimized = false, maximized = false, maximizedBeforeMinimize = false;
    intptr_t id = 0, userData = 0;
    std::vector<uint8_t> extra;
    std::vector<std::pair<std::string, intptr_t>> properties; // lower-case names
    bool hasUpdate = false, updateErase = false;
    PlRect update; // client coordinates
    Queue* queue = nullptr;
    bool destroying = false;
    PlWindow* lastFocus = nullptr; // top-level: the window of it that last had the focus
    // Top-level windows: the backend's window and the pixels of the client area.
    void* native = nullptr;
    std::vector<uint32_t> pixels;
    int pixelsWidth = 0, pixelsHeight = 0;
    bool pixelsDirty = false;
    PlRect changed;         // of the pixels, since they were last presented
    PlMenu* menu = nullptr; // the menu bar of a top-level window
    bool acceptsFiles = false;
    // Its icons (kPlIconSmall, kPlIconBig), kept by whoever gave them while they are the window's.
    const PlIcon* icons[2] = {};

    bool TopLevel() const { return parent == nullptr; }
    bool Visible() const { return (style & kPlStyleVisible) != 0; }
};

struct InputEntry {
    PlMsg msg;
    std::array<uint8_t, 256> keys; // the key state once this message is taken
};

struct Timer {
    PlWindow* window = nullptr;
    uintptr_t id = 0;
    uint64_t period = 0;
    uint64_t due = 0;
    uint64_t order = 0;
    PlTimerProc procedure = nullptr;
};

struct Queue {
    std::thread::id thread;
    // Under the state mutex: other threads post.
    std::deque<PlMsg> posted;
    std::deque<InputEntry> input;
    std::condition_variable wake;
    bool quit = false;
    int quitCode = 0;
    // The owning thread only.
    std::vector<Timer> timers;
    uint64_t nextTimerOrder = 1;
    uintptr_t nextThreadTimerId = 1;
};

struct JoystickRecord {
    bool connected = false;
    PlJoystickPosition position;
    PlJoystickRange range;
    int32_t device = -1; // the backend's own number of the device in this place
};

// A present whose copy into its top-level window's pixels is put off (a window that shows
// nothing: nobody looks at the pixels until somebody reads them). The caller's pixels stay
// unchanged until the copy is made or dropped: PlSettlePresented before it writes them again.
struct KeptPresent {
    PlWindow* top = nullptr;
    const uint8_t* pixels = nullptr; // the picture's row 0
    size_t pitch = 0;                // bytes
    size_t bytes = 0;                // from pixels, what the copy reads
    int64_t ox = 0, oy = 0;          // the picture's corner in the top-level window's pixels
    PlRect drawn;                    // what it covers there
    std::vector<PlRect> holes;       // children and siblings in front, left as they are
};

struct State {
    std::mutex mutex; // the slot table and the queues' message lists
    std::vector<std::unique_ptr<WindowRecord>> slots;
    std::vector<uint16_t> generations;
    std::deque<uint32_t> freeSlots;
    // Windows still open at exit: no procedure runs then to free what a window owns, so their
    // records stay here, with it, as the program ends.
    std::vector<std::unique_ptr<WindowRecord>> openAtExit;
    std::vector<std::unique_ptr<ClassRecord>> classes;
    std::vector<PlWindow*> topLevels; // front first
    std::vector<std::unique_ptr<Queue>> queues;
    int windowsToPaint = 0;
    bool pixelsDirty = false;

    PlWindow* focus = nullptr;
    PlWindow* active = nullptr;
    PlWindow* capture = nullptr;

    // The main window for the screenshot: the first top-level window that presented.
    PlWindow* mainWindow = nullptr;
    bool mainChosen = false;
    std::vector<uint32_t> mainPixels; // kept when the main window goes
    int mainWidth = 0, mainHeight = 0;
    std::vector<KeptPresent> kept; // in the order they were presented

    // The display mode full screen asked for (width 0: the desktop's), and its window.
    PlDisplayMode displayMode;
    PlWindow* displayModeWindow = nullptr;

    // Input
    std::array<uint8_t, 256> keysNow{};   // as the devices are
    std::array<uint8_t, 256> keysTaken{}; // as of the last input message taken
    PlPoint cursor;
    int cursorCount = 0;
    struct Click {
        PlWindow* window = nullptr;
        unsigned message = 0;
        uint64_t time = 0;
        PlPoint at;
    } lastClick;
    std::array<JoystickRecord, kPlJoystickCount> joysticks;
};

State& S();
WindowRecord* Find(PlWindow* window);
WindowRecord* FindLocked(PlWindow* window); // with the state mutex held
WindowRecord* TopLevelOf(WindowRecord* record);
void ActivateWindow(PlWindow* topLevel); // focus to the window of it that had it last
Queue& ThisQueue();
PlResult CallProcedure(WindowRecord* record, unsigned message, PlWParam wparam, PlLParam lparam);

// Geometry, in the coordinates of the parent's client area (the screen for top-level windows).
PlRect ClientRectInParent(const WindowRecord& record);
PlPoint ClientOriginOnScreen(const WindowRecord& record);
PlRect ComputeInsets(uint32_t style, uint32_t exStyle);
// A metric of window frames: the backend's for top-level windows, the window system's for children.
int FrameMetric(int index, bool child);
// The frame's insets of a window, its menu bar included.
PlRect InsetsOf(const WindowRecord& record);

// Menus (Menu.cpp): a menu bar belongs to the one window that shows it.
bool SetMenuShownBy(PlMenu* menu, PlWindow* window); // null: no window shows it
void DestroyShownMenu(PlMenu* menu);

// From the backend, on the user-interface thread.
void BackendCloseRequested(PlWindow* window);
void BackendResized(PlWindow* window, int clientWidth, int clientHeight);
void BackendMoved(PlWindow* window, int clientScreenX, int clientScreenY);
void BackendStateChanged(PlWindow* window, unsigned sizeState);
void BackendExposed(PlWindow* window);
void BackendFocus(PlWindow* window, bool gained);
void InputKey(int virtualKey, bool down, int scanCode, bool extended);
void InputMouseMove(int screenX, int screenY);
// The button's state changes without a message (a press the window system keeps to itself, as
// on a caption).
void HoldMouseButton(int button, bool down);
void InputMouseButton(int button, bool down);
void InputMouseWheel(int delta);
// Names from the desktop (UTF-8 native paths) dropped on a top-level window at the cursor; ForgetDrop once
// their message has been dispatched.
void InputDropFiles(PlWindow* window, const std::vector<std::string>& utf8Names);
void ForgetDrop(uintptr_t drop);
// A joystick place as its device stands now; a device newly connected brings its range.
void SetJoystick(int joystick, bool connected, const PlJoystickPosition& position,
                 const PlJoystickRange& range);

// Message queue pieces used by the window code.
void QueueInput(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam, bool coalesce);
void DropQueuedMessages(WindowRecord& record);
void DropTimers(WindowRecord& record);
void FlushPresents();
bool ShowWindowInternal(WindowRecord* record, int command);

// Several-document windows (Mdi.cpp): what the window system tells an MDI client of a child of
// it, and a button pressed in a window (an MDI child around it becomes the active one).
enum class MdiEvent { kCreated, kShown, kShownActive, kHidden, kMinimized, kDestroying };
void MdiChildEvent(PlWindow* child, MdiEvent event);
void MdiChildClicked(PlWindow* target);

// The text with its ASCII capitals made small, the form PlEqualsNoCase compares in; other bytes
// stay as they are, whatever the C library's locale.
std::string LowerAscii(std::string_view text);

// The screenshot, written at the end.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height);
void ShutdownWindows();

} // namespace pl

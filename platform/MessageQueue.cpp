// The message queues: posting, sending, retrieving in order, waiting, timers, the default
// procedure, translation of keys into characters and dispatching.
#include "platform/Clock.h"

#include "base/Shortage.h"
#include "platform/Input.h"
#include "platform/Internal.h"
#include "platform/Keys.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace pl {
namespace {

constexpr uint32_t kMinTimerPeriod = 10;
constexpr int kMaxTrackSize = 16384; // a top-level window's largest side unless its procedure says less
// Bits of a key-state byte: the high one while the key is held, the low one while a lock key is
// on.
constexpr uint8_t kDown = 0x80, kToggled = 0x01;

// A null filter accepts every window and the range 0 to 0 every message; otherwise both ends of
// the range are included. Thread messages carry a null window, so a filter on a window leaves them
// out.
bool Matches(PlWindow* window, unsigned message, PlWindow* filter, unsigned first, unsigned last) {
    if (filter && window != filter) return false;
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

PlMsg MakeMsg(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    PlMsg m;
    m.window = window;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    m.time = uint32_t(Now());
    // Only the UI thread reads the shared cursor position; a message made on another thread keeps
    // the value PlMsg starts with.
    if (OnUiThread()) m.cursor = S().cursor;
    return m;
}

void WakeQueue(Queue& q) {
    // A thread that is running this call is not asleep. The UI thread waits inside the backend and
    // the others on their queue's condition variable, so each kind is woken in its own way.
    if (q.thread == std::this_thread::get_id()) return;
    if (q.thread == UiThread())
        GetBackend().Wake();
    else
        q.wake.notify_all();
}

// Finds the next message in retrieval order; removes it when asked.
bool Retrieve(Queue& q, PlMsg* out, PlWindow* filter, unsigned first, unsigned last, bool remove) {
    // The order is posted messages, input, quit, paint, then due timers. A later kind is reached
    // only when no earlier one passes the filter, so a steady stream of posted messages holds back
    // painting and timers.
    State& s = S();
    // These calls come before the lock, since QueueInput locks the same mutex, and before the
    // search, so that input they add can be found in this same pass.
    if (OnUiThread()) {
        FlushPresents();
        GetBackend().PollEvents();
        CheckStopTime();
        CheckInputScript();
    }
    {
        std::lock_guard lock(s.mutex);
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (!Matches(it->window, it->message, filter, first, last)) continue;
            *out = *it;
            if (remove) q.posted.erase(it);
            return true;
        }
        for (auto it = q.input.begin(); it != q.input.end(); ++it) {
            if (!Matches(it->msg.window, it->msg.message, filter, first, last)) continue;
            *out = it->msg;
            if (remove) {
                // The key states saved with the event become the ones PlTranslateMessage reads, so
                // a character is formed from the keys as they were at the press. A look without
                // removal leaves them alone.
                s.keysTaken = it->keys;
                q.input.erase(it);
            }
            return true;
        }
        // Quit is a flag and not an entry: asking twice yields one message, and it waits until no
        // posted message or input passes the filter.
        if (q.quit && Matches(nullptr, kPlMsgQuit, nullptr, first, last)) {
            *out = PlMsg{};
            out->message = kPlMsgQuit;
            out->wparam = PlWParam(q.quitCode);
            out->time = uint32_t(Now());
            if (remove) q.quit = false;
            return true;
        }
    }
    if (s.windowsToPaint > 0) {
        // Windows to paint in order of their slots, a few at a time on the stack: a wait needs
        // no memory.
        constexpr size_t kBatch = 16;
        PlWindow* candidates[kBatch];
        for (size_t from = 0;;) {
            size_t count = 0;
            {
                std::lock_guard lock(s.mutex);
                for (; from < s.slots.size() && count < kBatch; ++from) {
                    const auto& slot = s.slots[from];
                    if (slot && slot->queue == &q && slot->hasUpdate) candidates[count++] = slot->handle;
                }
            }
            // Visibility is checked with the lock released. The update mark stays set whatever
            // `remove` says, so the same window is reported again until it is validated, as
            // PlDispatchMessage does after the procedure returns.
            for (size_t i = 0; i < count; ++i) {
                PlWindow* w = candidates[i];
                if (!Matches(w, kPlMsgPaint, filter, first, last) || !PlIsWindowVisible(w)) continue;
                *out = MakeMsg(w, kPlMsgPaint, 0, 0);
                return true;
            }
            // A batch that is not full means the slots ran out. With 20 windows marked, the first
            // round holds 16 and the second 4, which ends the search.
            if (count < kBatch) break;
        }
    }
    uint64_t now = Now();
    Timer* best = nullptr;
    for (Timer& t : q.timers) {
        if (t.due > now || !Matches(t.window, kPlMsgTimer, filter, first, last)) continue;
        // The timer that has been due longest wins; among equal due times, the one set first.
        if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
    }
    if (!best) return false;
    *out = MakeMsg(best->window, kPlMsgTimer, best->id, reinterpret_cast<PlLParam>(best->procedure));
    if (remove) {
        // Periods missed while the program was busy are not made up for.
        uint64_t next = best->due + best->period;
        // With a period of 100 and a due time of 1000, a call at 1030 keeps the beat and sets
        // 1100. A call at 1250 finds 1100 already past and starts afresh at 1350, so one message
        // stands for all the missed ones.
        best->due = next > now ? next : now + best->period;
    }
    return true;
}

// The earliest time at which work can turn up without anything arriving: a timer or, on the UI
// thread, the stop time or the input script. A timer already overdue gives a time in the past,
// which makes the wait end at once.
uint64_t NextWake(const Queue& q) {
    uint64_t wake = kNever;
    for (const Timer& t : q.timers) wake = std::min(wake, t.due);
    if (OnUiThread()) wake = std::min({wake, NextStopWake(), NextInputScriptWake()});
    return wake;
}

// Waits for something to arrive until `deadline`. False when nothing ever can: headless, with
// no timer and no stop time, a wait would never end; the thread is told to quit instead.
bool WaitForWork(Queue& q, uint64_t deadline) {
    uint64_t wake = std::min(deadline, NextWake(q));
    if (OnUiThread()) {
        if (wake == kNever && GetBackend().Headless()) {
            std::fprintf(stderr, "headless: waiting for a message that nothing can send; quitting\n");
            PlPostQuitMessage(0);
            return false;
        }
        GetBackend().WaitEvents(wake);
        return true;
    }
    State& s = S();
    std::unique_lock lock(s.mutex);
    // Checked under the lock that wait_for gives up while sleeping, so a message posted since the
    // caller's last search is not slept through.
    if (!q.posted.empty() || !q.input.empty() || q.quit) return true;
    uint64_t now = Now();
    // The sleep is 50 ms at most, since the check above does not count windows to paint; the
    // caller then searches again. A timer due in 20 ms gives 20, an overdue one 0. True therefore
    // means "look again", not that a message is there.
    uint64_t ms = wake == kNever ? 50 : std::min<uint64_t>(wake > now ? wake - now : 0, 50);
    q.wake.wait_for(lock, std::chrono::milliseconds(ms));
    return true;
}

// Gives the character a key makes on a US keyboard with the given key states, or -1 when it makes
// none.
int CharacterOf(int vk, const std::array<uint8_t, 256>& keys) {
    bool shift = keys[kPlKeyShift] & kDown, caps = keys[kPlKeyCapsLock] & kToggled;
    bool ctrl = keys[kPlKeyControl] & kDown, alt = keys[kPlKeyAlt] & kDown;
    // Control alone makes control codes, A giving 1 and Z giving 26. With Alt held as well, the
    // key goes on to its ordinary character below.
    if (ctrl && !alt) {
        if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
        if (vk == kPlKeyLeftBracket) return 27;
        if (vk == kPlKeyBackslash) return 28;
        if (vk == kPlKeyRightBracket) return 29;
        if (vk == kPlKeyBackspace) return 127;
        if (vk == kPlKeyReturn) return 10;
        return -1;
    }
    // Shift and Caps Lock cancel each other out: with both on, key 'A' gives 65 - 65 + 97 = 97, a
    // small a. Caps Lock affects letters only.
    if (vk >= 'A' && vk <= 'Z') return shift != caps ? vk : vk - 'A' + 'a';
    // The string is indexed by the digit and starts at 0, so Shift with 2 gives '@'.
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= kPlKeyNumpad0 && vk <= kPlKeyNumpad0 + 9) return '0' + vk - kPlKeyNumpad0;
    struct Pair {
        int vk;
        char plain, shifted;
    };
    static const Pair kKeys[] = {
        {kPlKeySpace, ' ', ' '},      {kPlKeyReturn, 13, 13},
        {kPlKeyBackspace, 8, 8},      {kPlKeyTab, 9, 9},
        {kPlKeyEscape, 27, 27},       {kPlKeyMultiply, '*', '*'},
        {kPlKeyAdd, '+', '+'},        {kPlKeySubtract, '-', '-'},
        {kPlKeyDecimal, '.', '.'},    {kPlKeyDivide, '/', '/'},
        {kPlKeySemicolon, ';', ':'},  {kPlKeyEquals, '=', '+'},
        {kPlKeyComma, ',', '<'},      {kPlKeyMinus, '-', '_'},
        {kPlKeyPeriod, '.', '>'},     {kPlKeySlash, '/', '?'},
        {kPlKeyBackquote, '`', '~'},  {kPlKeyLeftBracket, '[', '{'},
        {kPlKeyBackslash, '\\', '|'}, {kPlKeyRightBracket, ']', '}'},
        {kPlKeyQuote, '\'', '"'},     {kPlKeyExtraBackslash, '\\', '|'},
    };
    for (const Pair& p : kKeys)
        if (p.vk == vk) return shift ? p.shifted : p.plain;
    return -1;
}

} // namespace

Queue& ThisQueue() {
    // The thread keeps a plain pointer while the shared state owns the queue, so the queue
    // outlives its thread and window records that point to it stay valid. A thread's queue is made
    // by its first call here, which takes the mutex: callers must not hold it.
    thread_local Queue* queue = nullptr;
    if (!queue) {
        auto q = std::make_unique<Queue>();
        q->thread = std::this_thread::get_id();
        queue = q.get();
        std::lock_guard lock(S().mutex);
        S().queues.push_back(std::move(q));
    }
    return *queue;
}

// With `coalesce`, only the newest entry may be replaced, and only by the same message for the
// same window. Move, click, move therefore stays three entries, and the click keeps its place
// between the moves.
void QueueInput(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam, bool coalesce) {
    WindowRecord* r = Find(window);
    if (!r) return;
    State& s = S();
    // The key states are copied with the event because the program may take it long after the keys
    // have changed.
    InputEntry e{MakeMsg(window, message, wparam, lparam), s.keysNow};
    Queue& q = *r->queue;
    {
        std::lock_guard lock(s.mutex);
        // Only the latest of consecutive moves matters, as a mouse that moved on shows.
        if (coalesce && !q.input.empty() && q.input.back().msg.message == message &&
            q.input.back().msg.window == window)
            q.input.back() = e;
        else
            q.input.push_back(e);
    }
    WakeQueue(q);
}

// Clears both lists of the window's own queue. Thread messages have a null window and stay.
void DropQueuedMessages(WindowRecord& record) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    Queue& q = *record.queue;
    PlWindow* h = record.handle;
    q.posted.erase(
        std::remove_if(q.posted.begin(), q.posted.end(), [h](const PlMsg& m) { return m.window == h; }),
        q.posted.end());
    q.input.erase(std::remove_if(q.input.begin(), q.input.end(),
                                 [h](const InputEntry& e) { return e.msg.window == h; }),
                  q.input.end());
}

// PlSetTimer accepts a window's timer only on the thread that owns the window, so this one queue
// holds them all.
void DropTimers(WindowRecord& record) {
    auto& timers = record.queue->timers;
    PlWindow* h = record.handle;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [h](const Timer& t) { return t.window == h; }),
                 timers.end());
}

} // namespace pl

using namespace pl;

bool PlPostMessage(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    GetBackend();
    State& s = S();
    PlMsg m = MakeMsg(window, message, wparam, lparam);
    Queue* q;
    {
        std::lock_guard lock(s.mutex);
        if (window) {
            // The mutex is held already, hence the lookup made for that case; the message is added
            // under the same hold.
            WindowRecord* r = FindLocked(window);
            if (!r) return false;
            q = r->queue;
        } else {
            q = nullptr;
        }
        if (q) q->posted.push_back(m);
    }
    // A null window means the calling thread's own queue. The mutex is released first because
    // ThisQueue may take it.
    if (!q) {
        q = &ThisQueue();
        std::lock_guard lock(s.mutex);
        q->posted.push_back(m);
    }
    WakeQueue(*q);
    return true;
}

// Goes past the queue, so it overtakes messages already posted. A handle that is not found gives
// 0, which the caller cannot tell from a procedure answering 0.
PlResult PlSendMessage(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    WindowRecord* r = Find(window);
    return r ? CallProcedure(r, message, wparam, lparam) : 0;
}

// Only marks the calling thread's queue; messages already waiting are still delivered first. A
// second call before the quit message is taken replaces the exit code.
void PlPostQuitMessage(int exitCode) {
    GetBackend();
    Queue& q = ThisQueue();
    std::lock_guard lock(S().mutex);
    q.quit = true;
    q.quitCode = exitCode;
}

// Answers 1 for a message, 0 for quit and -1 for a null `msg` or a bad filter. A loop that runs
// while the result is not zero must test for -1 itself.
int PlGetMessage(PlMsg* msg, PlWindow* filter, unsigned first, unsigned last) {
    if (!msg || (filter && !Find(filter))) return -1;
    GetBackend();
    Queue& q = ThisQueue();
    for (;;) {
        if (Retrieve(q, msg, filter, first, last, true)) return msg->message == kPlMsgQuit ? 0 : 1;
        if (WaitForWork(q, kNever)) continue;
        // A failed wait has just posted the quit message, so one more search finds it unless the
        // message range excludes it.
        if (Retrieve(q, msg, filter, first, last, true)) return msg->message == kPlMsgQuit ? 0 : 1;
        {
            // The filter leaves out the quit message that ends the wait: end it all the same.
            std::lock_guard lock(S().mutex);
            q.quit = false;
            *msg = PlMsg{};
            msg->message = kPlMsgQuit;
            return 0;
        }
    }
}

// Never waits. Quit is answered as true like other messages, unlike in PlGetMessage, so callers
// have to look for it, as RunSizeMoveLoop does.
bool PlPeekMessage(PlMsg* msg, PlWindow* filter, unsigned first, unsigned last, unsigned flags) {
    if (!msg || (filter && !Find(filter))) return false;
    GetBackend();
    if (Retrieve(ThisQueue(), msg, filter, first, last, (flags & kPlPeekRemove) != 0)) return true;
    NotePoll();
    return false;
}

bool PlWaitMessage(uint32_t timeoutMs) {
    GetBackend();
    Queue& q = ThisQueue();
    uint64_t deadline = timeoutMs == kPlInfinite ? kNever : Now() + timeoutMs;
    PlMsg m;
    // A wait may end early, so each round searches again before it looks at the deadline. A
    // timeout of 0 thus still gets one search. Nothing is removed: the message is left for the
    // caller to take.
    for (;;) {
        if (Retrieve(q, &m, nullptr, 0, 0, false)) return true;
        if (Now() >= deadline) return false;
        if (!WaitForWork(q, deadline)) return true; // the quit message waits now
    }
}

// Counts only input already queued; posted messages, paints and timers do not matter, and the
// backend is not polled here.
bool PlInputPending() {
    GetBackend();
    Queue& q = ThisQueue();
    std::lock_guard lock(S().mutex);
    return !q.input.empty();
}

bool PlTranslateMessage(const PlMsg* msg) {
    if (!msg || (msg->message != kPlMsgKeyDown && msg->message != kPlMsgSysKeyDown)) return false;
    if (msg->wparam > 0xFF) return false;
    // The states are those of the last input removed from a queue, so a key message has to be
    // translated before the next one is taken.
    int ch = CharacterOf(int(msg->wparam), S().keysTaken);
    if (ch < 0) return false;
    PlMsg c = *msg;
    c.message = msg->message == kPlMsgKeyDown ? kPlMsgChar : kPlMsgSysChar;
    c.wparam = PlWParam(ch);
    Queue* q = &ThisQueue();
    if (msg->window) {
        WindowRecord* r = Find(msg->window);
        if (!r) return false;
        q = r->queue;
    }
    std::lock_guard lock(S().mutex);
    q->posted.push_front(c); // the character is the next message taken
    return true;
}

PlResult PlDispatchMessage(const PlMsg* msg) {
    if (!msg) return 0;
    if (msg->message == kPlMsgTimer && msg->lparam) {
        // Only a live timer's own routine is called: a posted message cannot name code to run.
        Queue& q = ThisQueue();
        for (const Timer& t : q.timers) {
            if (t.window != msg->window || t.id != msg->wparam ||
                reinterpret_cast<PlLParam>(t.procedure) != msg->lparam)
                continue;
            // The routine may set or kill timers and so change the list being walked. It is copied
            // out first, and the function returns without touching the list again.
            PlTimerProc proc = t.procedure;
            proc(msg->window, kPlMsgTimer, msg->wparam, uint32_t(Now()));
            return 0;
        }
        return 0;
    }
    WindowRecord* r = Find(msg->window);
    if (!r) return 0;
    // The procedure may destroy the window, so what follows uses the handle from the message and
    // no longer `r`.
    PlResult result = CallProcedure(r, msg->message, msg->wparam, msg->lparam);
    // A procedure that did not paint is not asked again and again.
    if (msg->message == kPlMsgPaint) PlValidateRect(msg->window, nullptr);
    if (msg->message == kPlMsgDropFiles) ForgetDrop(msg->wparam);
    return result;
}

PlResult PlCallWindowProc(PlWindowProc procedure, PlWindow* window, unsigned message, PlWParam wparam,
                          PlLParam lparam) {
    if (!procedure) return 0;
    return procedure(window, message, wparam, lparam);
}

namespace {

// The modal loop of a move or a resize with the mouse: it lasts while the left button is held,
// between kPlMsgEnterSizeMove and kPlMsgExitSizeMove, and dispatches every message meanwhile (the
// window's timers go on). A quit message ends it and is left for the program's own loop.
void RunSizeMoveLoop(PlWindow* window) {
    // The state is negative while the button is held. If it is already up, neither the enter nor
    // the exit message is sent.
    if (PlGetAsyncKeyState(kPlKeyLButton) >= 0) return;
    PlSendMessage(window, kPlMsgEnterSizeMove, 0, 0);
    // A dispatched message may destroy the window, so the handle is tested each round and again
    // before the exit message.
    while (PlIsWindow(window) && PlGetAsyncKeyState(kPlKeyLButton) < 0) {
        PlMsg m;
        if (!PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove)) {
            PlWaitMessage(kPlInfinite);
            continue;
        }
        if (m.message == kPlMsgQuit) {
            // Taking the quit message cleared the queue's flag; this sets it again with the same
            // exit code for the outer loop.
            PlPostQuitMessage(int(m.wparam));
            break;
        }
        PlTranslateMessage(&m);
        PlDispatchMessage(&m);
    }
    if (PlIsWindow(window)) PlSendMessage(window, kPlMsgExitSizeMove, 0, 0);
}

} // namespace

PlResult PlDefWindowProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    WindowRecord* r = Find(window);
    if (!r) return 0;
    switch (message) {
        case kPlMsgNcCreate: return 1;
        case kPlMsgClose: PlDestroyWindow(window); return 0;
        case kPlMsgSetText: {
            const char* text = reinterpret_cast<const char*>(lparam);
            // Short of memory, the window keeps the text it has.
            std::string title, shown;
            if (!TryGrowing([&] {
                    // The scan stops after 1 << 20 = 1,048,576 bytes, even if no ending zero was
                    // met. A null text empties the title. Both forms are built in locals, so the
                    // record changes only once both exist.
                    if (text) title.assign(text, strnlen(text, 1 << 20));
                    if (r->native) shown = PlCp1252ToUtf8(title);
                }))
                return 0;
            r->title = std::move(title);
            if (r->native) GetBackend().SetTitle(r->native, shown);
            return 1;
        }
        case kPlMsgSetIcon: {
            // The comparison gives index 0 or 1, so an odd `wparam` cannot reach past the second
            // entry. The icon replaced is handed back to the caller.
            const PlIcon* previous = r->icons[wparam == kPlIconBig];
            r->icons[wparam == kPlIconBig] = reinterpret_cast<const PlIcon*>(lparam);
            // A top-level window shows one: its big icon, else its small one.
            if (r->native)
                GetBackend().SetIcon(r->native,
                                     r->icons[kPlIconBig] ? r->icons[kPlIconBig] : r->icons[kPlIconSmall]);
            return reinterpret_cast<PlResult>(previous);
        }
        case kPlMsgGetIcon: return reinterpret_cast<PlResult>(r->icons[wparam == kPlIconBig]);
        case kPlMsgGetText: {
            char* buffer = reinterpret_cast<char*>(lparam);
            if (!buffer || wparam == 0) return 0;
            // One byte is kept for the ending zero: with room for 5, the title "Untitled" is
            // copied as "Unti" and the answer is 4.
            size_t n = std::min<size_t>(r->title.size(), size_t(wparam) - 1);
            std::memcpy(buffer, r->title.data(), n);
            buffer[n] = '\0';
            return PlResult(n);
        }
        case kPlMsgGetTextLength: return PlResult(r->title.size());
        case kPlMsgPaint: {
            PlPaint paint;
            PlBeginPaint(window, &paint);
            PlEndPaint(window, &paint);
            return 0;
        }
        case kPlMsgWindowPosChanging: {
            // A top-level window that may be sized (a sizing frame, or no pop-up) keeps within
            // the tracking sizes its procedure answers.
            auto* pos = reinterpret_cast<PlWindowPos*>(lparam);
            if (!pos || !r->TopLevel() || (pos->flags & kPlPosNoSize)) return 0;
            if ((r->style & kPlStylePopup) && !(r->style & kPlStyleThickFrame)) return 0;
            PlMinMaxInfo info;
            info.maxSize = info.maxTrackSize = {kMaxTrackSize, kMaxTrackSize};
            // The procedure may change the limits set above; whatever it leaves alone stays in
            // force.
            PlSendMessage(window, kPlMsgGetMinMaxInfo, 0, reinterpret_cast<PlLParam>(&info));
            const int minWidth = std::max(info.minTrackSize.x, 0),
                      minHeight = std::max(info.minTrackSize.y, 0);
            // std::clamp needs its bounds in order, so the minimum wins over a smaller maximum:
            // 300 and 200 become 300 and 300.
            pos->width = std::clamp(pos->width, minWidth, std::max(info.maxTrackSize.x, minWidth));
            pos->height = std::clamp(pos->height, minHeight, std::max(info.maxTrackSize.y, minHeight));
            return 0;
        }
        case kPlMsgWindowPosChanged: {
            const auto* pos = reinterpret_cast<const PlWindowPos*>(lparam);
            if (!pos) return 0;
            PlRect client = ClientRectInParent(*r);
            unsigned state = r->minimized   ? kPlSizeMinimized
                             : r->maximized ? kPlSizeMaximized
                                            : kPlSizeRestored;
            unsigned flags = pos->flags;
            if (!(flags & kPosNoClientSize)) {
                // A minimized window reports a client size of 0 by 0, whatever its rectangle says.
                int w = r->minimized ? 0 : client.Width(), h = r->minimized ? 0 : client.Height();
                PlSendMessage(window, kPlMsgSize, state, PlMakeLParam(w, h));
            }
            if (!(flags & kPosNoClientMove))
                PlSendMessage(window, kPlMsgMove, 0, PlMakeLParam(client.left, client.top));
            return 0;
        }
        case kPlMsgSysCommand:
            // The low four bits are not part of the command, so 0xF012 counts as 0xF010.
            switch (wparam & 0xFFF0) {
                case kPlSysCommandMove:
                case kPlSysCommandSize:
                    if (!r->parent) RunSizeMoveLoop(window);
                    break;
                case kPlSysCommandClose: PlSendMessage(window, kPlMsgClose, 0, 0); break;
                case kPlSysCommandMinimize: PlShowWindow(window, kPlShowMinimize); break;
                case kPlSysCommandMaximize: PlShowWindow(window, kPlShowMaximized); break;
                case kPlSysCommandRestore: PlShowWindow(window, kPlShowRestore); break;
                default: break;
            }
            return 0;
        case kPlMsgSysKeyDown:
            // F1 + 3 is F4, as function key codes are consecutive. Alt with F4 in a child closes
            // its top-level window, and the command is posted, so that happens after this key has
            // been handled.
            if (wparam == PlWParam(kPlKeyF1 + 3) && (uint32_t(lparam) & kPlKeyDataAltDown))
                PlPostMessage(PlGetTopLevel(window), kPlMsgSysCommand, kPlSysCommandClose, 0);
            return 0;
        case kPlMsgMouseActivate: return kPlMouseActivate;
        default: return 0;
    }
}

// ---- timers

uintptr_t PlSetTimer(PlWindow* window, uintptr_t id, uint32_t periodMs, PlTimerProc procedure) {
    GetBackend();
    Queue& mine = ThisQueue();
    if (window) {
        WindowRecord* r = Find(window);
        if (!r || r->queue != &mine) return 0; // a window's timers run on its own thread
    } else {
        // A timer without a window gets a number of its own, whatever `id` was passed. Zero is
        // skipped when the counter wraps, since a result of 0 means failure.
        do id = mine.nextThreadTimerId++;
        while (id == 0);
    }
    // Shorter periods are raised to 10, so a period of 0 cannot make a timer that is due all the
    // time.
    uint64_t period = std::max(periodMs, kMinTimerPeriod);
    Timer t{window, id, period, Now() + period, mine.nextTimerOrder++, procedure};
    // The same window and id replace the old timer, and its period starts again from now.
    for (Timer& old : mine.timers)
        if (old.window == window && old.id == id) {
            old = t;
            return id ? id : 1;
        }
    mine.timers.push_back(t);
    // A window's timer may have id 0; the answer is then 1 so that it does not read as failure,
    // but the timer is still killed by id 0.
    return id ? id : 1;
}

// Timer messages are made from the list when they are retrieved, so none is left queued after the
// removal. One taken earlier and naming a routine is ignored by PlDispatchMessage, which no longer
// finds the timer.
bool PlKillTimer(PlWindow* window, uintptr_t id) {
    GetBackend();
    Queue* q = &ThisQueue();
    if (window) {
        WindowRecord* r = Find(window);
        if (!r) return false;
        q = r->queue;
    }
    auto& timers = q->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) return false;
    timers.erase(it);
    return true;
}

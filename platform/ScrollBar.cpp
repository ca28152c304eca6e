#include "platform/ScrollBar.h"

#include "platform/Input.h"
#include "platform/Internal.h"
#include "platform/Keys.h"
#include "platform/Messages.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Pixels, 0xAARRGGBB.
constexpr uint32_t kTrackColour = 0xFFE0E0E0, kButtonColour = 0xFFC0C0C0, kThumbColour = 0xFF808080;
constexpr uint32_t kFocusThumbColour = 0xFF404040, kArrowColour = 0xFF000000, kEdgeColour = 0xFF808080;
constexpr uint32_t kBlack = 0xFF000000;
// The high word of wparam carries the thumb: a longer range saturates there instead of wrapping.
constexpr int32_t kMaxThumbWord = 0xFFFF;
constexpr uintptr_t kRepeatTimer = 1;

enum class Pressed { kNone, kButton, kThumb };

struct Bar {
    bool vertical = false;
    int32_t min = 0, max = 0, position = 0;
    Pressed pressed = Pressed::kNone;
    int32_t grab = 0;                   // pointer less the thumb's start, along the bar, while dragging
    int32_t tracked = 0;                // the position the drag last sent
    int code = -1;                      // what a held arrow or page area repeats
    int32_t pointerX = 0, pointerY = 0; // where the held button last was, in the bar's client area
    bool repeating = false;             // the first delay has passed
};

PlResult ScrollBarProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);

// Only a window of our class holds a Bar in its extra bytes (from its creation to its last
// message).
Bar* BarOf(PlWindow* window) {
    pl::WindowRecord* r = pl::Find(window);
    if (!r || r->windowClass->procedure != ScrollBarProc) return nullptr;
    return reinterpret_cast<Bar*>(PlGetWindowExtra(window, 0));
}

PlRect ClientOf(PlWindow* window) {
    PlRect c;
    if (!PlGetClientRect(window, &c)) return {};
    return c;
}

bool Inside(const PlRect& r, int32_t x, int32_t y) {
    return r.Contains(PlPoint{x, y});
}

// Where a bar's parts lie in its client area. The thumb's length shows how much of the content
// the track stands for.
struct Parts {
    PlRect back, on, track, thumb;
};

Parts PartsOf(const PlRect& r, bool vertical, int32_t range, int32_t position) {
    Parts parts{r, r, r, r};
    const int32_t length = vertical ? r.bottom - r.top : r.right - r.left;
    const int32_t button = std::max(0, std::min(vertical ? r.right - r.left : r.bottom - r.top, length / 2));
    const int32_t track = std::max(0, length - 2 * button);
    const int64_t visible = std::max(1, track);
    const int32_t thumb = std::clamp<int32_t>(int32_t(visible * visible / (visible + std::max(0, range))),
                                              std::min(button, track), track);
    const int32_t at =
        range > 0 ? int32_t(int64_t(track - thumb) * std::clamp(position, 0, range) / range) : 0;
    if (!vertical) {
        parts.back.right = r.left + button;
        parts.on.left = r.right - button;
        parts.track = {r.left + button, r.top, r.right - button, r.bottom};
        parts.thumb = {parts.track.left + at, r.top, parts.track.left + at + thumb, r.bottom};
    } else {
        parts.back.bottom = r.top + button;
        parts.on.top = r.bottom - button;
        parts.track = {r.left, r.top + button, r.right, r.bottom - button};
        parts.thumb = {r.left, parts.track.top + at, r.right, parts.track.top + at + thumb};
    }
    return parts;
}

void Notify(PlWindow* window, const Bar& b, unsigned code, int32_t thumb = 0) {
    PlWindow* parent = PlGetParent(window);
    if (!parent) return;
    const unsigned message = b.vertical ? kPlMsgVScroll : kPlMsgHScroll;
    const uint32_t high = uint32_t(std::clamp(thumb, 0, kMaxThumbWord));
    PlSendMessage(parent, message, PlWParam(high << 16 | (code & 0xFFFF)),
                  reinterpret_cast<PlLParam>(window));
}

// The scroll code of a press at a point of the bar, or -1 on the thumb or off every part.
int CodeAt(const Parts& parts, bool vertical, int32_t x, int32_t y) {
    if (Inside(parts.back, x, y)) return kPlScrollLineBack;
    if (Inside(parts.on, x, y)) return kPlScrollLineOn;
    if (Inside(parts.thumb, x, y) || !Inside(parts.track, x, y)) return -1;
    const bool before = vertical ? y < parts.thumb.top : x < parts.thumb.left;
    return before ? kPlScrollPageBack : kPlScrollPageOn;
}

// The position the thumb stands for with its start at the given place of the track.
int32_t PositionOfThumb(const Bar& b, const Parts& parts, int32_t start) {
    const int32_t trackStart = b.vertical ? parts.track.top : parts.track.left;
    const int32_t trackLength =
        b.vertical ? parts.track.bottom - parts.track.top : parts.track.right - parts.track.left;
    const int32_t thumbLength =
        b.vertical ? parts.thumb.bottom - parts.thumb.top : parts.thumb.right - parts.thumb.left;
    const int64_t free = trackLength - thumbLength;
    if (free <= 0) return b.min;
    const int64_t along = std::clamp<int64_t>(start - trackStart, 0, free);
    return int32_t(b.min + (along * (int64_t(b.max) - b.min) + free / 2) / free);
}

// The bar paints itself again at the next paint, as its position, thumb or focus changed.
void Repaint(PlWindow* window) {
    PlInvalidateRect(window, nullptr, false);
}

void EndPress(PlWindow* window, Bar& b, bool sendPosition) {
    const Pressed was = b.pressed;
    if (was == Pressed::kNone) return;
    b.pressed = Pressed::kNone; // before the capture goes: losing it comes back here
    if (b.code >= 0) PlKillTimer(window, kRepeatTimer);
    b.code = -1;
    if (PlGetCapture() == window) PlReleaseCapture();
    if (was == Pressed::kThumb) Repaint(window);
    if (was == Pressed::kThumb && sendPosition) Notify(window, b, kPlScrollThumbPosition, b.tracked);
    Notify(window, b, kPlScrollEnd);
}

// The scroll code of a key for a bar of that direction, -1 for a key it leaves alone.
int CodeOfKey(PlWParam key, bool vertical) {
    const int back = vertical ? kPlKeyUp : kPlKeyLeft, on = vertical ? kPlKeyDown : kPlKeyRight;
    if (key == PlWParam(back)) return kPlScrollLineBack;
    if (key == PlWParam(on)) return kPlScrollLineOn;
    switch (key) {
        case kPlKeyPageUp: return kPlScrollPageBack;
        case kPlKeyPageDown: return kPlScrollPageOn;
        case kPlKeyHome: return kPlScrollTop;
        case kPlKeyEnd: return kPlScrollBottom;
        default: return -1;
    }
}

// The bar's own pixels, its client area's size.
struct Canvas {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;

    void Fill(const PlRect& r, uint32_t colour) {
        const int32_t left = std::max(r.left, 0), right = std::min(r.right, width);
        const int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, height);
        if (left >= right) return;
        for (int32_t y = top; y < bottom; ++y)
            std::fill(pixels.begin() + ptrdiff_t(y) * width + left,
                      pixels.begin() + ptrdiff_t(y) * width + right, colour);
    }
};

void DrawArrow(Canvas& c, const PlRect& box, bool vertical, bool forward) {
    const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const int32_t n = std::max(1, std::min(box.right - box.left, box.bottom - box.top) / 4);
    for (int32_t i = 0; i < n; ++i) {
        // A triangle pointing back or on along the bar: its tip, one pixel, at the end it points to.
        const int32_t at = forward ? n - 1 - i : i;
        if (!vertical)
            c.Fill({cx - n / 2 + at, cy - i, cx - n / 2 + at + 1, cy + i + 1}, kArrowColour);
        else
            c.Fill({cx - i, cy - n / 2 + at, cx + i + 1, cy - n / 2 + at + 1}, kArrowColour);
    }
}

void Draw(Canvas& c, PlWindow* window, const Bar& b) {
    const int32_t shown = b.pressed == Pressed::kThumb ? b.tracked : b.position;
    const Parts parts = PartsOf({0, 0, c.width, c.height}, b.vertical, b.max - b.min, shown - b.min);
    c.Fill(parts.track, kTrackColour);
    for (const PlRect& button : {parts.back, parts.on}) {
        // An edge sets the buttons apart from a background of their own grey.
        c.Fill(button, kEdgeColour);
        c.Fill({button.left + 1, button.top + 1, button.right - 1, button.bottom - 1}, kButtonColour);
    }
    c.Fill(parts.thumb, PlGetFocus() == window ? kFocusThumbColour : kThumbColour);
    DrawArrow(c, parts.back, b.vertical, false);
    DrawArrow(c, parts.on, b.vertical, true);
}

// The bar drawn into its own window: a parent that clips its children presents around it, so
// nothing else shows where a bar stands.
void Paint(PlWindow* window, const Bar& b) {
    const PlRect client = ClientOf(window);
    if (client.right <= 0 || client.bottom <= 0) return;
    Canvas c;
    try {
        c.pixels.assign(size_t(client.right) * size_t(client.bottom), kBlack);
    } catch (const std::bad_alloc&) {
        return; // not drawn this time; the next paint tries again
    }
    c.width = client.right, c.height = client.bottom;
    Draw(c, window, b);
    PlPresent(window, c.pixels.data(), c.width, c.height, c.width * int(sizeof(uint32_t)), 0, 0);
}

PlResult ScrollBarProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    Bar* b = reinterpret_cast<Bar*>(PlGetWindowExtra(window, 0));
    switch (message) {
        case kPlMsgCreate: {
            const auto* info = reinterpret_cast<const PlCreateWindowInfo*>(lparam);
            b = new (std::nothrow) Bar;
            if (!b) return -1;
            b->vertical = info && (info->style & kPlScrollBarVertical);
            delete reinterpret_cast<Bar*>(PlSetWindowExtra(window, 0, reinterpret_cast<intptr_t>(b)));
            return 0;
        }
        case kPlMsgNcDestroy: delete reinterpret_cast<Bar*>(PlSetWindowExtra(window, 0, 0)); return 0;
        case kPlMsgPaint: {
            PlPaint paint;
            if (!PlBeginPaint(window, &paint)) return 0;
            if (b) Paint(window, *b);
            PlEndPaint(window, &paint);
            return 0;
        }
        default: break;
    }
    if (!b) return PlDefWindowProc(window, message, wparam, lparam);
    const int32_t x = PlSignedLowWord(uintptr_t(lparam)), y = PlSignedHighWord(uintptr_t(lparam));
    switch (message) {
        case kPlMsgLButtonDown:
        case kPlMsgLButtonDoubleClick: {
            if (b->pressed != Pressed::kNone) return 0;
            PlSetFocus(window);
            const Parts parts = PartsOf(ClientOf(window), b->vertical, b->max - b->min, b->position - b->min);
            if (Inside(parts.thumb, x, y) && b->max > b->min) {
                b->pressed = Pressed::kThumb;
                b->grab = b->vertical ? y - parts.thumb.top : x - parts.thumb.left;
                b->tracked = b->position;
                PlSetCapture(window);
                Repaint(window);
                return 0;
            }
            const int code = CodeAt(parts, b->vertical, x, y);
            if (code < 0) return 0;
            b->pressed = Pressed::kButton;
            b->code = code;
            b->pointerX = x, b->pointerY = y;
            b->repeating = false;
            PlSetCapture(window);
            PlSetTimer(window, kRepeatTimer, kPlScrollRepeatDelayMs);
            Notify(window, *b, unsigned(code));
            return 0;
        }
        case kPlMsgTimer: {
            if (wparam != kRepeatTimer || b->pressed != Pressed::kButton || b->code < 0) return 0;
            if (!b->repeating) {
                b->repeating = true;
                PlSetTimer(window, kRepeatTimer, kPlScrollRepeatPeriodMs);
            }
            // Only while the pointer stays on the part pressed: a page area stops once the thumb
            // has come under the pointer.
            const Parts parts = PartsOf(ClientOf(window), b->vertical, b->max - b->min, b->position - b->min);
            if (CodeAt(parts, b->vertical, b->pointerX, b->pointerY) == b->code)
                Notify(window, *b, unsigned(b->code));
            return 0;
        }
        case kPlMsgMouseMove: {
            if (b->pressed == Pressed::kButton) b->pointerX = x, b->pointerY = y;
            if (b->pressed != Pressed::kThumb) return 0;
            const Parts parts = PartsOf(ClientOf(window), b->vertical, b->max - b->min, b->tracked - b->min);
            const int32_t p = PositionOfThumb(*b, parts, (b->vertical ? y : x) - b->grab);
            if (p != b->tracked) {
                b->tracked = p;
                Repaint(window);
                Notify(window, *b, kPlScrollThumbTrack, p);
            }
            return 0;
        }
        case kPlMsgLButtonUp: EndPress(window, *b, true); return 0;
        case kPlMsgCaptureChanged:
            if (reinterpret_cast<PlWindow*>(lparam) != window) EndPress(window, *b, true);
            return 0;
        case kPlMsgSetFocus: Repaint(window); return 0;
        case kPlMsgKillFocus:
            Repaint(window);
            EndPress(window, *b, true);
            return 0;
        case kPlMsgWindowPosChanged:
            // Moved, the bar's pixels stay where it was: the frame paints that place again.
            Repaint(window);
            return PlDefWindowProc(window, message, wparam, lparam);
        case kPlMsgKeyDown: {
            const int code = CodeOfKey(wparam, b->vertical);
            if (code >= 0) Notify(window, *b, unsigned(code));
            return 0;
        }
        case kPlMsgKeyUp:
            if (CodeOfKey(wparam, b->vertical) >= 0) Notify(window, *b, kPlScrollEnd);
            return 0;
        default: return PlDefWindowProc(window, message, wparam, lparam);
    }
}

} // namespace

PlWindow* PlCreateScrollBar(PlWindow* parent, bool vertical, int x, int y, int width, int height) {
    // Registered when first needed, and kept; while a class of that name is somebody else's, no
    // bar is made.
    static bool registered = false;
    if (!registered)
        registered = PlRegisterClass(PlWindowClass{
            .name = kPlScrollBarClass, .procedure = ScrollBarProc, .windowExtraBytes = int(sizeof(void*))});
    if (!registered) return nullptr;
    PlCreateWindowInfo info;
    info.className = kPlScrollBarClass;
    info.style = kPlStyleChild | (vertical ? kPlScrollBarVertical : 0);
    info.x = x, info.y = y, info.width = width, info.height = height;
    info.parent = parent;
    return PlCreateWindow(info);
}

void PlSetScrollBarRange(PlWindow* bar, int32_t min, int32_t max) {
    if (Bar* b = BarOf(bar)) {
        b->min = min;
        b->max = std::max(min, max);
        b->position = std::clamp(b->position, b->min, b->max);
        Repaint(bar);
    }
}

void PlSetScrollBarPosition(PlWindow* bar, int32_t position) {
    Bar* b = BarOf(bar);
    if (!b) return;
    const int32_t p = std::clamp(position, b->min, b->max);
    if (p == b->position) return;
    b->position = p;
    Repaint(bar);
}

PlScrollBarState PlGetScrollBarState(PlWindow* bar) {
    const Bar* b = BarOf(bar);
    if (!b) return {};
    return {true, b->vertical, b->min, b->max, b->position, b->pressed == Pressed::kThumb};
}

/*
 * Runs the rich text object kind, from creation to display, scrolling, actions, expressions and
 * saved state. Creation reads the stored properties and has BuildRichTextDocument load the text
 * into a RichDocument, which the actions then scroll, search, select, format or replace. Changes
 * are told to the frame's change service or gathered as bits in the redraw field; the per-loop
 * handler turns those bits into a redisplay answer, and the display routine places the bars, draws
 * the document and clears them. Scroll bars are separate windows that exist only while the stored
 * flags allow them and the content exceeds the object. Actions and expressions are reached through
 * tables whose wrappers first check that the object has a document.
 */
#include "player/objects/RichTextObject.h"

#include "base/ByteStream.h"
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/SpriteBlock.h"
#include "platform/Messages.h"
#include "platform/ScrollBar.h"
#include "platform/Window.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/Expression.h"
#include "player/objects/CounterObject.h"
#include "player/richtext/CodePages.h"
#include "player/richtext/RichDrawing.h"
#include "player/richtext/RichEditing.h"
#include "player/richtext/RichLayout.h"
#include "player/richtext/RichPositions.h"
#include "player/richtext/RichSurfaceDevice.h"
#include "player/richtext/RtfReader.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/PlayerServicesHost.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsShape.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

using namespace RichTextProperty;

namespace {

using O = ObjectHeader;
using R = RichTextObject;

// Loaded when an object has no text or its text will not load: one empty paragraph in Arial at 10
// points, as \fs counts half points.
constexpr char kDefaultTemplate[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
    "{\\*\\generator Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\f0\\fs20\\par}";
// The length is taken without the terminating zero, as BuildRichTextDocument passes it to the
// loader.
static_assert(sizeof kDefaultTemplate - 1 == 149);

// The view loses 12 pixels on each side that has a bar, whatever the bars' own sizes.
constexpr int32_t kBarAllowance = 12;
// Pixels moved by one step of a bar's arrow: 8 across, 12 down.
constexpr int32_t kLineX = 8, kLineY = 12;
// A file read whole into memory for loading or insertion; larger ones are refused.
constexpr uint32_t kMaxRichFileSize = 64u << 20;
constexpr int kWordTextSize = 64;
constexpr int32_t kSubstituteColour = 0x000008;
// The ink word holds the effect's code in its low 16 bits and flags such as the next constant
// above them, so the code must be masked before it is compared or passed on.
constexpr uint32_t kInkCodeMask = 0xFFFF;
constexpr uint32_t kInkNoSmoothing = 0x20000000;

ZsSurface* FrameSurface(const O* o) {
    ZsWindow* w = WindowOf(o);
    return w ? ZsWindowGetSurface(w) : nullptr;
}

// Does nothing for an object outside a frame or while the service is not set, so callers need not
// check either.
void Changed(O* o) {
    FrameRunState* f = o->frameRunState;
    if (f && f->services.ObjectChangedService) f->services.ObjectChangedService(o, 0, 0);
}

void Redraw(O* o, R* t) {
    Changed(o);
    t->redraw |= kRichContentChanged;
}

// An object without a sprite block counts as shown.
bool Hidden(O* o) {
    const SpriteBlock* sb = SpriteBlockOf(o);
    return sb && (sb->spriteState & SpriteState::kHidden);
}

// The stored data as the object sees it; every field read only where it lies inside the block.
struct RichDefinition {
    const uint8_t* p = nullptr;
    uint32_t size = 0;
    uint32_t data = 0; // 0: no stored data

    explicit RichDefinition(const O* o) : p(o->properties), size(o->properties ? PropertiesSizeOf(o->properties) : 0) {
        // The offset is accepted only if the fixed part up to the text fits in the block; the sum
        // is made in 64 bits so that it cannot wrap. When it is refused, data stays 0, the field
        // readers answer 0 and the text is null.
        const uint32_t d = PropertyU16(p, size, kData);
        if (d != 0 && uint64_t(d) + kText <= size) data = d;
    }
    uint32_t u32(uint32_t at) const { return data ? PropertyU32(p, size, data + at) : 0; }
    int16_t i16(uint32_t at) const { return data ? int16_t(PropertyU16(p, size, data + at)) : 0; }
    // The text, cut to the block when its stored length runs past it.
    const char* text(int64_t* length) const {
        *length = 0;
        // A null text makes BuildRichTextDocument fall back to the default template. Otherwise a
        // stored length of 500 with only 300 bytes left in the block gives 300.
        if (!data) return nullptr;
        *length = std::min<int64_t>(u32(kTextLength), int64_t(size) - (int64_t(data) + kText));
        return reinterpret_cast<const char*>(p + data + kText);
    }
};

// Both ranges of the current group's content beyond the object's size, 0 at least.
int32_t ScrollRange(const R* t, const O* o, int bar) {
    const RichDocument* d = t->document;
    if (!d || d->groups.empty()) return 0;
    const RichRect& g = d->groups[std::clamp<int>(d->currentGroup, 0, int(d->groups.size()) - 1)].rect;
    // The edges are subtracted in 64 bits because far apart 32-bit values could overflow. Content
    // from 0 to 500 in an object 200 high gives 300; content smaller than the object gives 0,
    // which UpdateRichTextScrollBars takes as no need for a bar.
    const int64_t range = bar == kHorizontalBar ? int64_t(g.right) - o->width - g.left
                                                : int64_t(g.bottom) - o->height - g.top;
    return int32_t(std::clamp<int64_t>(range, 0, INT32_MAX));
}

// Answers a reference, so callers change the document's scroll value by assigning to the result.
int32_t& ScrollOf(RichDocument* d, int bar) {
    return bar == kHorizontalBar ? d->scrollX : d->scrollY;
}

// A reference to the slot itself: creating and destroying a bar both write the window list through
// it.
PlWindow*& BarWindow(R* t, int bar) {
    return t->bars.windows[bar];
}

void SetBarPosition(R* t, O* o, int bar, int32_t p) {
    if (PlWindow* w = BarWindow(t, bar)) PlSetScrollBarPosition(w, std::clamp(p, 0, ScrollRange(t, o, bar)));
}

// ---- the frame's device

// The layout and measuring device of the frame: its display surface.
RichSurfaceDevice FrameDevice(const O* o) {
    return RichSurfaceDevice(FrameSurface(o));
}

// Measuring needs the document's device context, so the layout must stay between the begin and end
// calls. The device is a local, and the context is closed before it goes out of scope.
void Relayout(O* o, R* t) {
    RichSurfaceDevice device = FrameDevice(o);
    BeginDocumentDc(t->document, &device);
    LayoutGroups(t->document);
    EndDocumentDc(t->document);
}

RichDocument* NewDocument(const O* o, const R* t) {
    RichDocument* d = CreateDocument();
    if (!d) return nullptr;
    // The allowance goes by the stored flags, as it is not yet known whether a bar is needed: an
    // object 200 wide that may have a vertical bar starts with a view of 188. The display routine
    // later sets the size again, taking off the real thickness of the bars that exist. As used
    // here, parameter 0 is the view's position, 1 its size, 5 the zoom, 6 the background, 8 the
    // substitute colour and 10 the flags.
    SetDocumentParam(d, 1, o->width - ((t->storedFlags & kDocVerticalBar) ? kBarAllowance : 0),
                     o->height - ((t->storedFlags & kDocHorizontalBar) ? kBarAllowance : 0));
    SetDocumentParam(d, 10, int32_t(t->storedFlags), 0);
    SetDocumentParam(d, 6, int32_t(t->background), 0);
    return d;
}

int LoadInto(const O* o, RichDocument* d, const char* text, int64_t length) {
    RichSurfaceDevice device = FrameDevice(o);
    return LoadRtf(d, &device, text, length);
}

// ---- scroll bars

void DestroyBar(R* t, int bar) {
    if (PlWindow*& w = BarWindow(t, bar)) {
        PlWindow* gone = w;
        w = nullptr; // first: the window's last messages must not find it in the list
        PlDestroyWindow(gone);
    }
}

// An object without a document has nothing to scroll: its bars go with it. Answers 0.
int LoseBars(R* t) {
    DestroyBar(t, kHorizontalBar);
    DestroyBar(t, kVerticalBar);
    return 0;
}

void ShowBars(R* t, int command) {
    for (int bar : {kHorizontalBar, kVerticalBar})
        if (PlWindow* w = BarWindow(t, bar)) PlShowWindow(w, command);
}

// A rectangle of the frame's display in the frame window's client coordinates: the same unless
// the display is shown stretched, when it scales by the client area over the visible area (in
// 16.16 steps).
RichRect ToWindow(const O* o, const RichRect& r) {
    const FrameRunState* f = o->frameRunState;
    const bool stretched = f && f->app && (f->app->header.flagsA & kAppFlagAStretch) &&
                           (f->loopFlags & FrameLoopFlags::kScaleMouse);
    ZsWindow* w = WindowOf(o);
    PlRect client;
    ZsRect visible;
    // An empty client area or visible rectangle would scale everything to nothing or divide by
    // zero, so the rectangle is then left unscaled.
    if (!stretched || !w || !PlGetClientRect(ZsWindowGetHwnd(w), &client) || client.Width() == 0 ||
        client.Height() == 0 || !ZsWindowGetRect(w, &visible) || visible.right <= 0 || visible.bottom <= 0)
        return r;
    // A client 1280 wide over a visible width of 640 gives 131072, which is 2.0 in 16.16, so a
    // left edge of 100 becomes 200.
    const int64_t sx = int64_t(client.Width()) * 65536 / visible.right;
    const int64_t sy = int64_t(client.Height()) * 65536 / visible.bottom;
    auto scale = [](int32_t v, int64_t by) { return int32_t((int64_t(v) * by) >> 16); };
    return {scale(r.left, sx), scale(r.top, sy), scale(r.right, sx), scale(r.bottom, sy)};
}

// ---- kind routines

uint32_t RichTextDataSize(const uint8_t* properties, uint32_t size) {
    // Must reserve the same sizeof(R) that RichTextOf and the create routine pass to KindDataOf,
    // or they would look for the data outside what was allocated.
    return PlaceObjectBlocks(PropertyU32(properties, size, ObjectProperty::kObjectFlags), sizeof(R)).totalSize;
}

// The pointer is cleared so that a second call does nothing, and so that the routines which test
// for a document see that there is none.
void FreeDocument(R* t) {
    if (t->document) DestroyDocument(t->document);
    t->document = nullptr;
}

intptr_t CreateRichTextObject(O* o, const uint8_t*, ObjectCreateInfo*) {
    auto* t = static_cast<R*>(KindDataOf(o, sizeof(R)));
    if (!t) return -1;
    *t = R{};
    const RichDefinition def(o);
    // Size, flags and background must be set before the document is built: NewDocument takes its
    // view from them, and the scroll ranges are measured against the size.
    o->width = def.i16(kWidth);
    o->height = def.i16(kHeight);
    t->storedFlags = def.u32(kFlags);
    t->background = def.u32(kBackground);
    t->barWidth = PlGetSystemMetric(kPlMetricVScrollWidth);
    t->barHeight = PlGetSystemMetric(kPlMetricHScrollHeight);
    // A start value that ordinary positions do not equal, so the first comparison in the handler
    // finds the object moved.
    t->lastX = t->lastY = 0x7FFF;
    t->bars.count = 2;
    // The list is found by its distance in bytes from the start of the object, so it has to stay
    // inside the object's own block and cannot be moved to separate storage.
    o->controlWindowListOffset = int32_t(reinterpret_cast<uint8_t*>(&t->bars) - reinterpret_cast<uint8_t*>(o));
    int64_t length;
    const char* text = def.text(&length);
    // The answer is 0 too when the stored text was missing or unreadable and only the default
    // template could be loaded, so such an object is refused.
    if (BuildRichTextDocument(o, text, length)) return 0;
    // The object is not made: what the default template built goes with it.
    LoseBars(t);
    FreeDocument(t);
    return -1;
}

void DestroyRichTextObject(O* o, int) {
    if (R* t = RichTextOf(o)) {
        LoseBars(t);
        FreeDocument(t);
    }
}

// Answers the redisplay. The object's sprite keeps its place, so it is drawn again only when
// asked: without this a scroll or an edit after the first display would never show.
intptr_t Redisplay(O* o) {
    if (o->stateFlags & ObjectStateFlags::kOwnerDrawnSprite) RedrawOwnerDrawnSprite(o);
    return 2;
}

intptr_t HandleRichTextObject(O* o) {
    R* t = RichTextOf(o);
    if (!t) return 0;
    // The bars are windows of their own and do not vanish with the sprite, so they are hidden here
    // on each loop. A shown object gets its move, size and show bits set on each loop and so
    // always answers a redisplay.
    if (Hidden(o)) {
        ShowBars(t, kPlShowHide);
    } else {
        t->redraw |= kRichMoved | kRichResized | kRichShowBars;
    }
    if (t->redraw) return Redisplay(o);
    // Reached only while the object is hidden and no bit is pending. The positions are compared as
    // 16-bit values, the width in which the last ones are kept.
    if (int16_t(o->x) != t->lastX || int16_t(o->y) != t->lastY) {
        t->lastX = int16_t(o->x), t->lastY = int16_t(o->y);
        t->redraw |= kRichMoved;
        return Redisplay(o);
    }
    return 0;
}

// The colours both drawing paths use: the player's palette (none for an application without
// one) and the colour that stands in for its entry 0. Set for the frame's display too, so that a
// palette application shows the same colours with and without an ink effect.
void UsePlayerPalette(RichDocument* d) {
    std::array<RichPaletteEntry, kRichPaletteSize> entries;
    // Only a palette of exactly the full size counts; with any other the document gets a null
    // palette.
    const bool has = g_player.palette.size() == size_t(kRichPaletteSize);
    for (size_t i = 0; has && i < entries.size(); ++i) {
        const ZsPaletteEntry& e = g_player.palette[i];
        entries[i] = {e.red, e.green, e.blue, e.flags};
    }
    SetDocumentPalette(d, has ? entries.data() : nullptr);
    // Red 8, what the player's palette holds in place of black. The library grants no 256-colour
    // display, whose substitute would come from the palette.
    SetDocumentParam(d, 8, kSubstituteColour, 0);
}

// Used when an ink effect applies: the document is drawn on a surface of its own, which is then
// blitted to the frame with the effect. A view from (50, 80) to (250, 180) gives a surface of 200
// by 100, drawn at its origin and blitted to (50, 80).
void DrawThroughSurface(O* o, R* t, RichDocument* d, uint32_t flags) {
    ZsSurface* s = FrameSurface(o);
    if (!s) return;
    const int32_t w = d->view.right - d->view.left, h = d->view.bottom - d->view.top;
    ZsPrototype prototype;
    ZsSurfaceGetPrototype(&prototype, ZsSurfaceGetDepth(s), 2, 0);
    ZsSurface off;
    ZsSurfaceInit(&off);
    if (ZsSurfaceCreate(&off, w, h, &prototype) != kZsSurfaceOk) return;
    // The fill has to be the same colour that is then made transparent, so that the places the
    // text leaves bare let the frame show through.
    ZsSurfaceFill(&off, t->background);
    const bool transparent = t->storedFlags & kDocTransparent;
    if (transparent) ZsSurfaceSetTransparent(&off, t->background);
    // The view is copied before it moves to the origin: the blit and the way back both need the
    // old place.
    const RichRect view = d->view;
    SetDocumentParam(d, 0, 0, 0);
    {
        RichSurfaceDevice device(&off);
        DrawDocument(d, &device, nullptr, flags);
    }
    // Without this the document would stay at the origin, and later point lookups and direct
    // drawing would use the wrong place.
    SetDocumentParam(d, 0, view.left, view.top);
    const uint32_t ink = InkEffectOf(o);
    ZsSurfaceBlit(&off, s, view.left, view.top, transparent, int(ink & kInkCodeMask), InkParameterOf(o),
                  (ink & kInkNoSmoothing) ? 1 : 0);
    ZsSurfaceFree(&off);
}

intptr_t DisplayRichTextObject(O* o) {
    R* t = RichTextOf(o);
    RichDocument* d = t ? t->document : nullptr;
    if (!d) return 0;
    const RichRect r{o->rectangle.left, o->rectangle.top, o->rectangle.right, o->rectangle.bottom};
    PlWindow* hb = BarWindow(t, kHorizontalBar);
    PlWindow* vb = BarWindow(t, kVerticalBar);
    // Each bar runs along the whole edge; with both they overlap in the corner.
    if (t->redraw & (kRichMoved | kRichResized)) {
        // Worked out from the flags and not from the bar windows, in frame coordinates:
        // UpdateRichTextScrollBars creates a missing bar at this rectangle, so it must be known
        // before the window exists.
        if (t->storedFlags & kDocVerticalBar) t->barRects[kVerticalBar] = {r.right - t->barWidth, r.top, r.right, r.bottom};
        if (t->storedFlags & kDocHorizontalBar)
            t->barRects[kHorizontalBar] = {r.left, r.bottom - t->barHeight, r.right, r.bottom};
    }
    if (t->redraw & kRichResized) {
        // Only bars that exist take room. With a vertical bar 17 thick, an object 200 wide gives a
        // view of 183; without one it keeps all 200.
        SetDocumentParam(d, 1, r.right - r.left - (vb ? t->barWidth : 0), r.bottom - r.top - (hb ? t->barHeight : 0));
        for (int bar : {kHorizontalBar, kVerticalBar})
            if (PlWindow* w = BarWindow(t, bar)) {
                const RichRect at = ToWindow(o, t->barRects[bar]);
                PlSetWindowPos(w, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top, kPlPosNoZOrder);
            }
    }
    if (t->redraw & kRichMoved) {
        SetDocumentParam(d, 0, r.left, r.top);
        for (int bar : {kHorizontalBar, kVerticalBar})
            if (PlWindow* w = BarWindow(t, bar)) {
                const RichRect at = ToWindow(o, t->barRects[bar]);
                // The zero size is ignored because of the no-size flag; only the place changes.
                PlSetWindowPos(w, nullptr, at.left, at.top, 0, 0, kPlPosNoSize | kPlPosNoZOrder);
            }
    }
    if (t->redraw & kRichShowBars) ShowBars(t, kPlShow);
    // Content, clipping and background are added whatever the bits say, so each display draws the
    // document in full, not just the part that changed.
    const uint32_t flags = t->redraw | kDrawContent | kDrawClip | kDrawBackground;
    UsePlayerPalette(d);
    const uint32_t ink = InkEffectOf(o);
    // Direct drawing applies no ink, so it serves only effect 0 with the no-smoothing flag clear.
    if ((ink & kInkCodeMask) == 0 && !(ink & kInkNoSmoothing)) {
        if (ZsSurface* s = FrameSurface(o)) {
            RichSurfaceDevice device(s);
            DrawDocument(d, &device, nullptr, flags);
        }
    } else {
        DrawThroughSurface(o, t, d, flags);
    }
    if (ZsWindow* w = WindowOf(o)) {
        const ZsRect shown{r.left, r.top, r.right, r.bottom};
        ZsWindowInvalidate(w, &shown);
    }
    // Cleared last, since every step above reads the bits. An early return for lack of a document
    // leaves them pending.
    t->redraw = 0;
    return 0;
}

// ---- actions

template <intptr_t (*Body)(O*, R*, RichDocument*, intptr_t, intptr_t)>
intptr_t OnDocument(O* o, intptr_t a, intptr_t b) {
    // Gives each action body the plain signature the action table needs. Bodies can use the
    // object's data and document without testing them; without a document the action does nothing
    // and answers 0.
    R* t = RichTextOf(o);
    return t && t->document ? Body(o, t, t->document, a, b) : 0;
}

// The document scrolls as its bars and the bars' messages do: from 0 to the content beyond the
// object. A value past either end is held there, so that the places drawn and measured from it
// stay those of the document.
void SetScroll(O* o, R* t, RichDocument* d, int bar, intptr_t asked) {
    // Held before it is narrowed to 32 bits, so that a huge value cannot wrap round: with a range
    // of 300, asking for 1000 gives 300 and asking for -5 gives 0.
    const int32_t p = int32_t(std::clamp<intptr_t>(asked, 0, ScrollRange(t, o, bar)));
    if (ScrollOf(d, bar) == p) return;
    ScrollOf(d, bar) = p;
    Changed(o);
    SetBarPosition(t, o, bar, p);
}

intptr_t SetScrollX(O* o, R* t, RichDocument* d, intptr_t p, intptr_t) {
    SetScroll(o, t, d, kHorizontalBar, p);
    return 0;
}
intptr_t SetScrollY(O* o, R* t, RichDocument* d, intptr_t p, intptr_t) {
    SetScroll(o, t, d, kVerticalBar, p);
    return 0;
}
intptr_t SetZoom(O* o, R* t, RichDocument* d, intptr_t p, intptr_t) {
    // A zoom answered with 0 changes nothing further: no new layout and no redraw.
    if (!SetDocumentParam(d, 5, int32_t(std::clamp<intptr_t>(p, INT32_MIN, INT32_MAX)), 0)) return 0;
    // The layout must come before the loop below, because ScrollRange reads the group rectangles
    // it produces.
    Relayout(o, t);
    // The scroll values were rescaled with the content: they stay inside its new range.
    for (int bar : {kHorizontalBar, kVerticalBar}) {
        int32_t& scroll = ScrollOf(d, bar);
        scroll = std::clamp(scroll, 0, ScrollRange(t, o, bar));
        SetBarPosition(t, o, bar, scroll);
    }
    Redraw(o, t);
    return 0;
}
intptr_t ClearRangesAction(O*, R*, RichDocument* d, intptr_t, intptr_t) {
    ClearRanges(d);
    return 0;
}

// Starts a search afresh from the beginning of the document. Mode 0 is used to find the first
// match, 1 to go on to the next and 2 to find all.
void StartFind(RichDocument* d, const char* text, intptr_t wholeWord, int mode) {
    d->find.wholeWord = int32_t(wholeWord);
    d->find.mode = mode;
    // Clearing the buffer and copying one byte less than its size keeps it terminated even when
    // the text is too long and gets cut. A null text leaves it empty.
    std::memset(d->find.text, 0, sizeof d->find.text);
    if (text) std::strncpy(d->find.text, text, sizeof d->find.text - 1);
    d->find.cursor = TextPosition{};
    FindNext(d);
}
intptr_t FindFirst(O*, R*, RichDocument* d, intptr_t text, intptr_t whole) {
    StartFind(d, reinterpret_cast<const char*>(text), whole, 0);
    return 0;
}
intptr_t FindNextAction(O*, R*, RichDocument* d, intptr_t, intptr_t) {
    // Goes on from the cursor with the text and whole-word setting of the last search; an empty
    // text means there is nothing to continue.
    if (d->find.text[0]) {
        d->find.mode = 1;
        FindNext(d);
    }
    return 0;
}
intptr_t FindAll(O*, R*, RichDocument* d, intptr_t text, intptr_t whole) {
    StartFind(d, reinterpret_cast<const char*>(text), whole, 2);
    return 0;
}

// Word n (1-based) and its last character, trailing blanks included; false when none.
bool WordSpan(const RichDocument* d, int32_t n, TextPosition* start, TextPosition* end) {
    const TextWord* w = n >= 1 ? WordPosition(d, start, n - 1) : nullptr;
    if (!w) return false;
    *end = *start;
    // The end is the last character itself, not the one after: a word starting at 10 with length 6
    // ends at 15. The minimum of 1 keeps the end of an empty word from falling before its start.
    end->character = int16_t(w->start + std::max<int>(w->length, 1) - 1);
    return true;
}

intptr_t SelectWordsAction(O*, R*, RichDocument* d, intptr_t a, intptr_t b) {
    TextRange range, last;
    // The field last.start only takes the results that are not wanted: the end of the first word,
    // then the start of the last. For 3 and 5 the range runs from the start of word 3 to the end
    // of word 5. If either word is missing or the order is reversed, nothing is selected.
    if (a < 1 || a > b || !WordSpan(d, int32_t(a), &range.start, &last.start) ||
        !WordSpan(d, int32_t(std::min<intptr_t>(b, INT32_MAX)), &last.start, &range.end))
        return 0;
    AddRange(d, range);
    return 0;
}
intptr_t SelectWordAction(O* o, R* t, RichDocument* d, intptr_t a, intptr_t) {
    return SelectWordsAction(o, t, d, a, a);
}

intptr_t SelectLine(O*, R*, RichDocument* d, intptr_t n, intptr_t) {
    TextRange range;
    const TextLine* line = n >= 1 && n <= INT32_MAX ? LinePosition(d, &range.start, int32_t(n - 1)) : nullptr;
    const RichParagraph* p = line ? ParagraphAt(d, range.start) : nullptr;
    if (!p || line->wordCount <= 0) return 0;
    // The line's word indexes count within its paragraph: a first word of 4 and a count of 3 make
    // 6 the last. The paragraph is fetched for this, as the line does not hold the words.
    const int last = line->firstWord + line->wordCount - 1;
    if (last < 0 || last >= int(p->words.size())) return 0;
    range.end = range.start;
    range.end.word = int16_t(last);
    range.end.character = int16_t(p->words[last].start + std::max<int>(p->words[last].length, 1) - 1);
    AddRange(d, range);
    return 0;
}

// The paragraph without its mark. A paragraph that ends without one keeps its last character, and
// one with nothing but a mark selects nothing.
intptr_t SelectParagraph(O*, R*, RichDocument* d, intptr_t n, intptr_t) {
    TextRange range;
    const RichParagraph* p = n >= 1 && n <= INT32_MAX ? ParagraphPosition(d, &range.start, int32_t(n - 1)) : nullptr;
    if (!p) return 0;
    // For "abc" and a mark the length is 4, so the end goes from 3 to 2. A mark alone goes from 0
    // to -1 and is dropped by the test below.
    int end = p->TextLength() - 1;
    if (end >= 0 && p->text[end] == '\n') --end;
    if (end < 0) return 0;
    range.end = range.start;
    range.end.character = int16_t(end);
    // The end was copied from the start and still names the first line, so the line of the last
    // character has to be looked up.
    range.end.line = int16_t(LineOfCharacter(*p, end));
    AddRange(d, range);
    return 0;
}

intptr_t SelectGroup(O*, R*, RichDocument* d, intptr_t n, intptr_t) {
    TextRange range;
    const ParagraphGroup* g = n >= 1 && n <= INT32_MAX ? GroupPosition(d, &range.start, int32_t(n - 1)) : nullptr;
    if (!g || g->paragraphs.empty()) return 0;
    const RichParagraph& last = g->paragraphs.back();
    range.end = range.start;
    range.end.paragraph = int32_t(g->paragraphs.size()) - 1;
    // An empty last paragraph ends at character 0 instead of -1. Unlike SelectParagraph, a closing
    // mark stays in the range.
    range.end.character = int16_t(std::max(0, last.TextLength() - 1));
    range.end.line = int16_t(LineOfCharacter(last, range.end.character));
    AddRange(d, range);
    return 0;
}
intptr_t SelectAll(O* o, R* t, RichDocument* d, intptr_t, intptr_t) {
    return SelectGroup(o, t, d, 1, 0);
}

// The number is 1-based and the stored index 0-based. A word that does not exist leaves the
// present focus as it was.
intptr_t SetFocusWord(O* o, R* t, RichDocument* d, intptr_t n, intptr_t) {
    TextPosition at;
    if (n < 1 || n > INT32_MAX || !WordPosition(d, &at, int32_t(n - 1))) return 0;
    d->focusFlag = 1;
    d->focusIndex = int32_t(n - 1);
    d->focusPosition = at;
    Redraw(o, t);
    return 0;
}
intptr_t FocusPrevious(O* o, R* t, RichDocument* d, intptr_t, intptr_t) {
    // The stored 0-based index is already the 1-based number of the word before: with the focus on
    // word 5 the index is 4, so this asks for word 4 and FocusNext, adding 2, asks for word 6. On
    // the first word it passes 0, which is refused.
    return SetFocusWord(o, t, d, d->focusIndex, 0);
}
intptr_t FocusNext(O* o, R* t, RichDocument* d, intptr_t, intptr_t) {
    return SetFocusWord(o, t, d, intptr_t(d->focusIndex) + 2, 0);
}
intptr_t RemoveFocus(O* o, R* t, RichDocument* d, intptr_t, intptr_t) {
    d->focusFlag = 0;
    d->focusIndex = 0;
    Redraw(o, t);
    return 0;
}
intptr_t RedrawAction(O* o, R* t, RichDocument*, intptr_t, intptr_t) {
    Redraw(o, t);
    return 0;
}

// A range still inside the document: ranges outlive insertions, which move text under them.
bool RangeInDocument(const RichDocument* d, const TextRange& r) {
    for (const TextPosition* p : {&r.start, &r.end}) {
        const RichParagraph* paragraph = ParagraphAt(d, *p);
        // Character 0 is allowed in an empty paragraph, hence the minimum of 1.
        if (!paragraph || p->character < 0 || p->character >= std::max<int>(paragraph->TextLength(), 1)) return false;
    }
    return r.start.group == r.end.group;
}

// A change that turns on what its mask names.
FormatChange TurningOn(uint32_t mask) {
    // The mask names the properties to touch and effects their new state; a bit that is in the
    // mask but not in effects is turned off, as ResetFormat does.
    FormatChange change;
    change.mask = change.effects = mask;
    return change;
}

void FormatRanges(O* o, R* t, RichDocument* d, const FormatChange& change) {
    RichSurfaceDevice device = FrameDevice(o);
    // The loop runs over a copy because the document, which owns the ranges, is handed to the
    // formatting code for changing.
    const std::vector<TextRange> ranges = d->ranges;
    for (const TextRange& range : ranges) {
        if (!RangeInDocument(d, range)) continue;
        BeginDocumentDc(d, &device);
        ApplyFormatToRange(d, range, change);
        EndDocumentDc(d);
    }
    Redraw(o, t);
}

template <uint32_t Mask> intptr_t Format(O* o, R* t, RichDocument* d, intptr_t, intptr_t) {
    FormatRanges(o, t, d, TurningOn(Mask));
    return 0;
}
intptr_t ResetFormat(O* o, R* t, RichDocument* d, intptr_t, intptr_t) {
    FormatChange change;
    change.mask = 0x0FC6; // all but bold, strike-out and the face and size; effects 0 turn them off
    change.alignment = 0;
    FormatRanges(o, t, d, change);
    return 0;
}
intptr_t TextColour(O* o, R* t, RichDocument* d, intptr_t colour, intptr_t) {
    FormatChange change = TurningOn(kRunTextColour);
    change.textColour = uint32_t(colour);
    FormatRanges(o, t, d, change);
    return 0;
}
intptr_t Outline(O* o, R* t, RichDocument* d, intptr_t colour, intptr_t width) {
    FormatChange change = TurningOn(kRunOutline);
    change.outlineColour = uint32_t(colour);
    // A width of 0 or less becomes 1.
    change.outlineWidth = int32_t(std::clamp<intptr_t>(width, 1, INT32_MAX));
    FormatRanges(o, t, d, change);
    return 0;
}
intptr_t BackColour(O* o, R* t, RichDocument* d, intptr_t colour, intptr_t) {
    FormatChange change = TurningOn(kRunBackColour);
    change.backColour = uint32_t(colour);
    FormatRanges(o, t, d, change);
    return 0;
}
intptr_t Hatch(O* o, R* t, RichDocument* d, intptr_t colour, intptr_t) {
    FormatChange change = TurningOn(kRunHatch);
    change.hatchColour = uint32_t(colour);
    FormatRanges(o, t, d, change);
    return 0;
}

void InsertRtf(O* o, R* t, RichDocument* d, const char* bytes, int64_t length, const TextPosition& at) {
    RichDocument* temp;
    {
        RichSurfaceDevice device = FrameDevice(o);
        // The bytes are tried as RTF first and taken as plain text only when that fails, so either
        // kind can be inserted.
        temp = LoadRtfIntoTemp(d, &device, bytes, length);
        if (!temp) temp = LoadPlainIntoTemp(d, &device, bytes, length);
    }
    if (!temp) return;
    if (InsertDocument(d, at, temp)) {
        // This replaces the pending bits, so it must come before UpdateRichTextScrollBars, which
        // adds the show-bars bit; in the other order that bit would be lost.
        t->redraw = kRichContentChanged | kRichMoved | kRichResized;
        UpdateRichTextScrollBars(o);
    }
    // Destroyed whether or not the insertion succeeded.
    DestroyTempDocument(temp);
}

intptr_t InsertRtfText(O* o, R* t, RichDocument* d, intptr_t text, intptr_t) {
    const char* p = reinterpret_cast<const char*>(text);
    // The text goes in at the start of the first selected range, so without a selection nothing
    // happens. Nothing here removes the selected text.
    if (d->ranges.empty() || !p) return 0;
    InsertRtf(o, t, d, p, int64_t(std::strlen(p)), d->ranges.front().start);
    return 0;
}

// The file whole, found as the data-file service finds it (embedded files first); false when
// it cannot be opened, is empty, too large or reads short.
bool ReadWholeFile(const char* name, std::string* out) {
    uint32_t size = 0;
    const intptr_t handle = OpenDataFileService(name, &size, 0);
    if (handle == -1) return false;
    // Checked before the buffer is resized, so that the limit also bounds the memory taken.
    bool ok = size > 0 && size <= kMaxRichFileSize;
    if (ok) {
        out->resize(size);
        ok = ZsFileRead(ZsInputFile(handle), out->data(), size) == 0;
    }
    CloseDataFileService(handle);
    return ok;
}

intptr_t LoadRtfFile(O* o, R*, RichDocument*, intptr_t name, intptr_t) {
    // A file that cannot be read leaves the present document alone. Once it is read,
    // BuildRichTextDocument frees the document OnDocument passed in, so that pointer must not be
    // used after the call; if the bytes do not load, the default template takes its place.
    std::string bytes;
    if (ReadWholeFile(reinterpret_cast<const char*>(name), &bytes))
        BuildRichTextDocument(o, bytes.data(), int64_t(bytes.size()));
    return 0;
}

intptr_t InsertRtfFile(O* o, R* t, RichDocument* d, intptr_t name, intptr_t) {
    std::string bytes;
    if (d->ranges.empty() || !ReadWholeFile(reinterpret_cast<const char*>(name), &bytes)) return 0;
    InsertRtf(o, t, d, bytes.data(), int64_t(bytes.size()), d->ranges.front().start);
    return 0;
}

intptr_t Nothing(O*, intptr_t, intptr_t) {
    return 0;
}

// LoadRichTextState calls the first three cells by index, so horizontal scroll, vertical scroll
// and zoom must stay in that order.
constexpr CodeRow<ActionRoutine> kActionRows[] = {
    {RichTextActions::kScrollX, OnDocument<SetScrollX>},
    {RichTextActions::kScrollY, OnDocument<SetScrollY>},
    {RichTextActions::kZoom, OnDocument<SetZoom>},
    {RichTextActions::kClearRanges, OnDocument<ClearRangesAction>},
    {RichTextActions::kFind, OnDocument<FindFirst>}, // text, whole word
    {RichTextActions::kFindNext, OnDocument<FindNextAction>},
    {RichTextActions::kFindAll, OnDocument<FindAll>}, // text, whole word
    {RichTextActions::kSelectWord, OnDocument<SelectWordAction>},
    {RichTextActions::kSelectLine, OnDocument<SelectLine>},
    {RichTextActions::kSelectParagraph, OnDocument<SelectParagraph>},
    {RichTextActions::kSelectGroup, OnDocument<SelectGroup>},
    {RichTextActions::kSelectAll, OnDocument<SelectAll>},
    {RichTextActions::kSelectWords, OnDocument<SelectWordsAction>}, // first, last
    {RichTextActions::kEmpty93, Nothing},
    {RichTextActions::kFocusWord, OnDocument<SetFocusWord>},
    {RichTextActions::kResetFormat, OnDocument<ResetFormat>},
    {RichTextActions::kTextColour, OnDocument<TextColour>},
    {RichTextActions::kBold, OnDocument<Format<kRunBold>>},
    {RichTextActions::kItalic, OnDocument<Format<kRunItalic>>},
    {RichTextActions::kUnderline, OnDocument<Format<kRunUnderline>>},
    {RichTextActions::kOutline, OnDocument<Outline>}, // colour, width
    {RichTextActions::kBackColour, OnDocument<BackColour>},
    {RichTextActions::kBackColour102, OnDocument<BackColour>},
    {RichTextActions::kMarker, OnDocument<Format<kRunMarker>>},
    {RichTextActions::kHatch, OnDocument<Hatch>},
    {RichTextActions::kInverse, OnDocument<Format<kRunInverse>>},
    {RichTextActions::kRedraw, OnDocument<RedrawAction>},
    {RichTextActions::kFocusPrevious, OnDocument<FocusPrevious>},
    {RichTextActions::kFocusNext, OnDocument<FocusNext>},
    {RichTextActions::kRemoveFocus, OnDocument<RemoveFocus>},
    {RichTextActions::kEmpty110, Nothing},
    {RichTextActions::kEmpty111, Nothing},
    {RichTextActions::kInsertText, OnDocument<InsertRtfText>},
    {RichTextActions::kLoadFile, OnDocument<LoadRtfFile>},
    {RichTextActions::kInsertFile, OnDocument<InsertRtfFile>},
};
constexpr auto kActions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kRichText - 2].actions>(kActionRows, Ascending(80));

// ---- expressions

int32_t NextInt(O* o, intptr_t passThrough, bool first) {
    // The first parameter and the later ones come from different services, and each call takes the
    // next one, so calls must be made in the order the parameters are written. Without a frame or
    // service the value is 0.
    FrameRunState* f = o->frameRunState;
    ServiceRoutine s = f ? (first ? f->services.FirstExpressionParameterService : f->services.NextExpressionParameterService)
                         : nullptr;
    return s ? int32_t(s(o, WantedType::kInteger, passThrough)) : 0;
}

// N is 1-based; 0 and below name the second item.
int32_t ItemIndex(int32_t n) {
    // So 1 gives 0 and 5 gives 4, while 0 and -4 both give 1.
    return n - 1 < 0 ? 1 : n - 1;
}

template <intptr_t (*Body)(O*, RichDocument*, intptr_t)> intptr_t OnExpression(O* o, intptr_t passThrough) {
    R* t = RichTextOf(o);
    return t && t->document ? Body(o, t->document, passThrough) : 0;
}

const RichRect& GroupRect(const RichDocument* d) {
    // Static because a reference is returned; a document without groups then measures 0 by 0.
    static const RichRect kNone{};
    if (d->groups.empty()) return kNone;
    return d->groups[std::clamp<int>(d->currentGroup, 0, int(d->groups.size()) - 1)].rect;
}

intptr_t ScrollXExpr(O*, RichDocument* d, intptr_t) { return d->scrollX; }
intptr_t ScrollYExpr(O*, RichDocument* d, intptr_t) { return d->scrollY; }
intptr_t WidthExpr(O*, RichDocument* d, intptr_t) { return int64_t(GroupRect(d).right) - GroupRect(d).left; }
intptr_t HeightExpr(O*, RichDocument* d, intptr_t) { return int64_t(GroupRect(d).bottom) - GroupRect(d).top; }
intptr_t ZoomExpr(O*, RichDocument* d, intptr_t) { return d->zoom; }

// The item under a frame point, by number; 0 when nothing is there.
int32_t NumberAt(O* o, RichDocument* d, int32_t x, int32_t y, int type) {
    const FrameRunState* f = o->frameRunState;
    // A point from the events may lie anywhere: as far as it lies, it stays outside the text.
    auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // The frame's scroll is taken off to get from frame to view coordinates: x 700 in a frame
    // scrolled by 500 becomes 200. ViewToDocument then turns the view point into a document point.
    const RichPoint p =
        ViewToDocument(d, RichPoint{held(int64_t(x) - (f ? f->scrollX : 0)), held(int64_t(y) - (f ? f->scrollY : 0))});
    TextPosition at;
    if (!PositionFromPoint(d, &at, p.x, p.y, type)) return 0;
    return type == kItemWord ? WordNumber(d, at) : type == kItemLine ? LineNumber(d, at) : ParagraphNumber(d, at);
}
template <int Type> intptr_t UnderMouse(O* o, RichDocument* d, intptr_t) {
    const FrameRunState* f = o->frameRunState;
    return f ? NumberAt(o, d, f->mouseX, f->mouseY, Type) : 0;
}
template <int Type> intptr_t UnderPoint(O* o, RichDocument* d, intptr_t pass) {
    // Two statements, not two arguments of one call: the order in which arguments are evaluated is
    // not fixed, and x and y could be swapped.
    const int32_t x = NextInt(o, pass, true);
    const int32_t y = NextInt(o, pass, false);
    return NumberAt(o, d, x, y, Type);
}

bool ItemRect(const RichDocument* d, int type, int32_t index, RichRect* out) {
    TextPosition at;
    const bool found = type == kItemWord ? WordPosition(d, &at, index) != nullptr
                       : type == kItemLine ? LinePosition(d, &at, index) != nullptr
                                           : ParagraphPosition(d, &at, index) != nullptr;
    return found && RectFromPosition(d, out, at, type);
}

// These names hide the property offsets kWidth and kHeight from here on. The enum must stay below
// CreateRichTextObject, which would otherwise read the object's size at offsets 2 and 3.
enum Measure { kFrameX, kFrameY, kWidth, kHeight, kLeft, kTop };
template <int Type, Measure M> intptr_t ItemMeasure(O* o, RichDocument* d, intptr_t pass) {
    RichRect r;
    // An item that does not exist also answers 0, which cannot be told from a real measure of 0.
    if (!ItemRect(d, Type, ItemIndex(NextInt(o, pass, true)), &r)) return 0;
    switch (M) {
        // Follows the object and its scrolling: with x 100, a scroll of 30 and an item at 50 the
        // answer is 120. The left and top measures stay in document coordinates and do not change
        // with scrolling.
        case kFrameX: return int64_t(o->x) - d->scrollX + r.left;
        case kFrameY: return int64_t(o->y) - d->scrollY + r.top;
        case kWidth: return int64_t(r.right) - r.left;
        case kHeight: return int64_t(r.bottom) - r.top;
        case kLeft: return r.left;
        default: return r.top;
    }
}

intptr_t WordText(O* o, RichDocument* d, intptr_t pass) {
    const int32_t index = ItemIndex(NextInt(o, pass, true));
    char word[kWordTextSize] = {};
    // A failed copy may have left something in the buffer, so the text is emptied.
    if (!CopyWordText(d, word, sizeof word, index)) word[0] = 0;
    // Trailing blanks and punctuation belong to the stored word but not to the answer: "end, "
    // becomes "end". A word without any word character gives an empty string.
    size_t n = std::strlen(word);
    while (n > 0 && !IsCp1252WordCharacter(static_cast<uint8_t>(word[n - 1]))) --n;
    // Marks the answer as a string, so that it is not read as a number.
    o->stateFlags |= ObjectStateFlags::kStringResult;
    FrameRunState* f = o->frameRunState;
    return f ? reinterpret_cast<intptr_t>(TempStringCopy(f, word, n)) : 0;
}

intptr_t MemoryExpr(O*, RichDocument* d, intptr_t) {
    return intptr_t(std::min<int64_t>(DocumentMemoryUsed(d), INT32_MAX));
}
intptr_t FocusWordExpr(O*, RichDocument* d, intptr_t) {
    return WordNumber(d, d->focusPosition);
}

constexpr CodeRow<ExpressionRoutine> kExpressionRows[] = {
    {RichTextExpressions::kScrollX, OnExpression<ScrollXExpr>},
    {RichTextExpressions::kScrollY, OnExpression<ScrollYExpr>},
    {RichTextExpressions::kWidth, OnExpression<WidthExpr>},
    {RichTextExpressions::kHeight, OnExpression<HeightExpr>},
    {RichTextExpressions::kZoom, OnExpression<ZoomExpr>},
    {RichTextExpressions::kWordUnderMouse, OnExpression<UnderMouse<kItemWord>>},
    {RichTextExpressions::kWordAt, OnExpression<UnderPoint<kItemWord>>}, // x, y
    {RichTextExpressions::kWordText, OnExpression<WordText>}, // N (string)
    {RichTextExpressions::kWordX, OnExpression<ItemMeasure<kItemWord, kFrameX>>},
    {RichTextExpressions::kWordY, OnExpression<ItemMeasure<kItemWord, kFrameY>>},
    {RichTextExpressions::kWordWidth, OnExpression<ItemMeasure<kItemWord, kWidth>>},
    {RichTextExpressions::kWordHeight, OnExpression<ItemMeasure<kItemWord, kHeight>>},
    {RichTextExpressions::kLineUnderMouse, OnExpression<UnderMouse<kItemLine>>},
    {RichTextExpressions::kLineAt, OnExpression<UnderPoint<kItemLine>>},
    {RichTextExpressions::kLineX, OnExpression<ItemMeasure<kItemLine, kFrameX>>},
    {RichTextExpressions::kLineY, OnExpression<ItemMeasure<kItemLine, kFrameY>>},
    {RichTextExpressions::kLineWidth, OnExpression<ItemMeasure<kItemLine, kWidth>>},
    {RichTextExpressions::kLineHeight, OnExpression<ItemMeasure<kItemLine, kHeight>>},
    {RichTextExpressions::kParagraphUnderMouse, OnExpression<UnderMouse<kItemParagraph>>},
    {RichTextExpressions::kParagraphAt, OnExpression<UnderPoint<kItemParagraph>>},
    {RichTextExpressions::kParagraphX, OnExpression<ItemMeasure<kItemParagraph, kFrameX>>},
    {RichTextExpressions::kParagraphY, OnExpression<ItemMeasure<kItemParagraph, kFrameY>>},
    {RichTextExpressions::kParagraphWidth, OnExpression<ItemMeasure<kItemParagraph, kWidth>>},
    {RichTextExpressions::kParagraphHeight, OnExpression<ItemMeasure<kItemParagraph, kHeight>>},
    {RichTextExpressions::kWordLeft, OnExpression<ItemMeasure<kItemWord, kLeft>>},
    {RichTextExpressions::kWordTop, OnExpression<ItemMeasure<kItemWord, kTop>>},
    {RichTextExpressions::kLineLeft, OnExpression<ItemMeasure<kItemLine, kLeft>>},
    {RichTextExpressions::kLineTop, OnExpression<ItemMeasure<kItemLine, kTop>>},
    {RichTextExpressions::kParagraphLeft, OnExpression<ItemMeasure<kItemParagraph, kLeft>>},
    {RichTextExpressions::kParagraphTop, OnExpression<ItemMeasure<kItemParagraph, kTop>>},
    {RichTextExpressions::kMemory, OnExpression<MemoryExpr>},
    {RichTextExpressions::kFocusWord, OnExpression<FocusWordExpr>},
};
constexpr auto kExpressions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kRichText - 2].expressions>(kExpressionRows, Ascending(80));

constexpr auto kCounts = kBuiltInOwnCounts[ObjectKind::kRichText - 2];

} // namespace

// The kind is tested first because only objects of this kind hold this data; any other object, or
// a null one, answers null.
RichTextObject* RichTextOf(ObjectHeader* o) {
    if (!o || o->kind != ObjectKind::kRichText) return nullptr;
    return static_cast<R*>(KindDataOf(o, sizeof(R)));
}

int BuildRichTextDocument(ObjectHeader* o, const char* text, int64_t length) {
    R* t = RichTextOf(o);
    if (!t) return 0;
    // The old document goes before the new one is made, so a failure below does not bring it back.
    // That is why the bars are removed on the paths that return without a document.
    FreeDocument(t);
    RichDocument* d = NewDocument(o, t);
    if (!d) return LoseBars(t);
    int loaded = text ? LoadInto(o, d, text, length) : 0;
    if (!loaded) {
        // A failed load may have left content behind, so the template goes into a new document.
        DestroyDocument(d);
        d = NewDocument(o, t);
        if (!d) return LoseBars(t);
        // The result is not kept: loaded stays 0, which tells the caller that its own text was not
        // used although a document now exists.
        LoadInto(o, d, kDefaultTemplate, int64_t(sizeof kDefaultTemplate - 1));
    }
    t->document = d;
    t->redraw = kRichContentChanged | kRichMoved | kRichResized;
    UpdateRichTextScrollBars(o);
    if (t->storedFlags & kDocTransparent)
        o->flags |= ObjectFlags::kPlayerSavesBackground;
    else
        o->flags &= ~ObjectFlags::kPlayerSavesBackground;
    return loaded;
}

int UpdateRichTextScrollBars(ObjectHeader* o) {
    R* t = RichTextOf(o);
    if (!t || !t->document) return 0;
    FrameRunState* f = o->frameRunState;
    int result = 0;
    for (int bar : {kHorizontalBar, kVerticalBar}) {
        const uint32_t flag = bar == kHorizontalBar ? kDocHorizontalBar : kDocVerticalBar;
        if (!(t->storedFlags & flag)) continue;
        const int32_t range = ScrollRange(t, o, bar);
        if (range <= 0) {
            DestroyBar(t, bar);
            continue;
        }
        PlWindow*& w = BarWindow(t, bar);
        if (!w) {
            const RichRect& at = t->barRects[bar];
            // The size of 16 by 16 is provisional: the resize bit set below makes the next display
            // give the bar its real place and size, scaled to the window if needed.
            w = f ? PlCreateScrollBar(f->frameWindow, bar == kVerticalBar, at.left, at.top, 16, 16) : nullptr;
            if (!w) {
                // One bar's failure is reported in the answer, but the loop goes on so that the
                // other can still be made.
                result = 0xFFFF;
                continue;
            }
            if (f->services.HookObjectWindowsService) f->services.HookObjectWindowsService(o, bar, 0);
        }
        // An existing bar is kept and only given the new range, which must be set before the
        // position that has to fit in it.
        PlSetScrollBarRange(w, 0, range);
        SetBarPosition(t, o, bar, ScrollOf(t->document, bar));
    }
    // Bits, not sums: added, the redraw bits would carry into each other.
    t->redraw |= kRichResized | kRichShowBars;
    return result;
}

int ScrollRichText(ObjectHeader* o, int bar, int code, int thumb) {
    R* t = RichTextOf(o);
    if (!t || !t->document || (bar != kHorizontalBar && bar != kVerticalBar)) return 0;
    const bool h = bar == kHorizontalBar;
    // Held in 64 bits so that a step or page from a large value cannot overflow before it is
    // clamped.
    int64_t p = ScrollOf(t->document, bar);
    // The codes are those of the Windows scroll messages: 0 and 1 a line back and on, 2 and 3 a
    // page, 4 and 5 the thumb released or dragged. Others leave the position as it is. With height
    // 200, range 300 and scroll 150, a page down asks for 350 and stops at 300.
    switch (code) {
        case 0: p -= h ? kLineX : kLineY; break;
        case 1: p += h ? kLineX : kLineY; break;
        case 2: p -= h ? o->width : o->height; break;
        case 3: p += h ? o->width : o->height; break;
        case 4:
        // The message carries the thumb's position in 16 bits only, so it is read as unsigned,
        // from 0 to 65535.
        case 5: p = thumb & 0xFFFF; break;
        default: break;
    }
    const int32_t clamped = int32_t(std::clamp<int64_t>(p, 0, ScrollRange(t, o, bar)));
    if (clamped == ScrollOf(t->document, bar)) return 0;
    ScrollOf(t->document, bar) = clamped;
    SetBarPosition(t, o, bar, clamped);
    Changed(o);
    return 1;
}

intptr_t RichTextScrollHook(FrameRunState*, PlWindow*, uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (message != kPlMsgHScroll && message != kPlMsgVScroll) return 0;
    PlWindow* bar = reinterpret_cast<PlWindow*>(lParam);
    // A scroll message that comes from no bar control has a zero lParam and is left to others.
    if (!bar || !PlIsWindow(bar)) return 0;
    int16_t number;
    O* o = Shell().objectOfWindow ? Shell().objectOfWindow(bar, &number) : nullptr;
    R* t = o && o->definitionValue == kRichTextDefinitionValue ? RichTextOf(o) : nullptr;
    if (!t || !t->document) return 0;
    // The bar's own place in the object's list says which way it scrolls, not the message alone.
    const int which = message == kPlMsgHScroll ? kHorizontalBar : kVerticalBar;
    if (BarWindow(t, which) != bar) return 0;
    // The low word is the scroll code and the high word the thumb position: 0x00780005 is a drag
    // to 120.
    ScrollRichText(o, which, int(PlLowWord(uintptr_t(wParam))), int(PlHighWord(uintptr_t(wParam))));
    // Answered even when the position did not change, as the message was still for this bar; 0
    // above leaves messages that are not ours.
    return 4;
}

bool FrameUsesRichText(const FrameRunState* f) {
    if (!f || !f->frame) return false;
    // The frame's items are known before its object-info list is filled.
    for (const FrameItem& item : f->frame->items)
        if (item.kind == ObjectKind::kRichText) return true;
    return false;
}

void SaveRichTextState(ObjectHeader* o, std::vector<uint8_t>& out) {
    R* t = RichTextOf(o);
    if (!t || !t->document) return;
    // LoadRichTextState reads the values back in this same order. An object without a document
    // writes nothing.
    ByteWriter(out).i32(t->document->scrollX).i32(t->document->scrollY).i32(t->document->zoom);
}

int LoadRichTextState(ObjectHeader* o, const uint8_t* data, size_t size, size_t* used) {
    if (used) *used = 0;
    R* t = RichTextOf(o);
    // Matches the saving side, which wrote nothing for such an object: a success with no bytes
    // used. Too short a block, by contrast, is a failure and answers 0.
    if (!t || !t->document) return 1;
    if (!data || size < kRichTextStateSize) return 0;
    ByteReader in(data, size);
    int32_t v[3];
    for (int32_t& value : v) value = in.i32();
    if (used) *used = kRichTextStateSize;
    // Zoom first: a zoom rescales the scroll values, which would then not be those saved.
    kActions[2](o, v[2], 0);
    // Going through the actions holds the saved values to the range of the present content and
    // moves the bars along.
    kActions[0](o, v[0], 0);
    kActions[1](o, v[1], 0);
    return 1;
}

extern const ObjectKindRoutines kRichTextKindRow = {RichTextDataSize,      CreateRichTextObject,
                                                    DestroyRichTextObject, HandleRichTextObject,
                                                    nullptr,               DisplayRichTextObject};
extern const ExtensionRunInfo kRichTextRunInfo = {
    nullptr, kActions.data(), kExpressions.data(), 0, uint16_t(kActions.size()), uint16_t(kExpressions.size()),
    0,       0,               kRichTextHookPriority, 0, 0, uint32_t(kRichTextDefinitionValue), 0};

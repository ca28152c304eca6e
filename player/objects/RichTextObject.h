#pragma once
// The rich-text object (kind 8): a formatted text (RTF or plain) shown in a rectangle of the
// frame, with optional scroll bars. Its actions and expressions are of the plug-in form, reached
// through the event engine's adapters. Its scroll bars are control windows of the frame window
// (platform/ScrollBar.h), hooked as the player hooks every object's control windows; what they
// report reaches the frame window's hook list, whose first member is this kind's hook. They paint
// themselves.
#include "extension-interface/ExtensionRunInfo.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "platform/Window.h"
#include "player/events/RoutineTables.h"
#include "player/richtext/RichDocument.h"
#include "player/runtime/KindRoutineTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the definition keeps its stored data: the u16 at byte 12 of the properties gives its
// start; the fields below are offsets from there.
namespace RichTextProperty {
inline constexpr uint32_t kData = 12;
inline constexpr uint32_t kFlags = 8, kBackground = 12, kWidth = 16, kHeight = 20, kTextLength = 28;
inline constexpr uint32_t kText = 32;
} // namespace RichTextProperty

// The definition value every rich-text definition carries: "RTF ".
inline constexpr int32_t kRichTextDefinitionValue = 0x20465452;

// RichTextRedraw
enum : uint32_t {
    kRichContentChanged = 0x01,
    kRichMoved = 0x10,
    kRichResized = 0x20,
    kRichShowBars = 0x40,
};

// The object's control windows as the player's control-window walk reads them: a count, then
// the handles at pointer alignment; entry 0 the horizontal bar, entry 1 the vertical one, null
// when absent.
struct RichControlWindows {
    int32_t count;
    PlWindow* windows[2];
};

struct RichTextObject {
    uint32_t storedFlags; // also the document's DocumentFlags
    uint32_t background;
    RichDocument* document; // null before creation, after release, or when memory ran short
    uint32_t redraw;        // RichTextRedraw
    RichControlWindows bars;
    RichRect barRects[2]; // each bar's place on the frame's display
    int32_t barWidth;     // of the vertical bar
    int32_t barHeight;    // of the horizontal bar
    int16_t lastX, lastY;
};

inline constexpr int kHorizontalBar = 0, kVerticalBar = 1;

// Null unless the object is a rich-text object whose record holds a RichTextObject.
RichTextObject* RichTextOf(ObjectHeader* object);

// 1 when the text loaded, else 0 (the default template then stands in; no document at all when
// memory is short).
int BuildRichTextDocument(ObjectHeader* object, const char* text, int64_t length);
// Makes, sizes or removes the bars as the content asks; 0, or 0xFFFF when a bar cannot be made
// (the object lives on without it).
int UpdateRichTextScrollBars(ObjectHeader* object);
// A scroll code of a bar (0 line back, 1 line on, 2 page back, 3 page on, 4 and 5 thumb at
// thumb); 1 when the document scrolled.
int ScrollRichText(ObjectHeader* object, int bar, int code, int thumb);

// The frame window's hook: a scroll message from a rich-text object's bar scrolls its document
// (answers 4, handled); anything else is left to the rest of the chain (0).
intptr_t RichTextScrollHook(FrameRunState* frameRunState, PlWindow* window, uint32_t message, intptr_t wParam,
                            intptr_t lParam);
inline constexpr uint8_t kRichTextHookPriority = 100;
// Whether the frame has a rich-text definition (its hook then joins the frame's list).
bool FrameUsesRichText(const FrameRunState* frameRunState);

// The object's block in saved positions: scroll x, scroll y and zoom, 12 bytes little-endian;
// nothing for an object without a document.
inline constexpr size_t kRichTextStateSize = 12;
void SaveRichTextState(ObjectHeader* object, std::vector<uint8_t>& out);
// Reads the block from data (at most size bytes) and applies it as the scroll and zoom actions
// do; used receives the bytes taken. 1, or 0 when the block is short (nothing is applied).
int LoadRichTextState(ObjectHeader* object, const uint8_t* data, size_t size, size_t* used);

extern const ObjectKindRoutines kRichTextKindRow;
extern const ExtensionRunInfo kRichTextRunInfo;

#pragma once
// The rich-text object (kind 8): a formatted text (RTF or plain) shown in a rectangle of the
// frame, with optional scroll bars. Its actions and expressions are of the plug-in form, reached
// through the event engine's adapters. The bars are drawn and hit-tested by the object itself:
// a click on a bar reaches the frame window's hook list, whose first member is this kind's hook.
#include "extension-interface/ExtensionRunInfo.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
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

// One scroll bar: a region of the frame window the object draws and hit-tests.
struct RichScrollBar {
    int32_t exists = 0;
    int32_t shown = 0;
    int32_t range = 0;
    int32_t position = 0;
    RichRect rect; // window coordinates
};

struct RichTextObject {
    uint32_t storedFlags; // also the document's DocumentFlags
    uint32_t background;
    RichDocument* document; // null before creation, after release, or when memory ran short
    uint32_t redraw;        // RichTextRedraw
    RichScrollBar bars[2];  // 0 horizontal, 1 vertical
    int32_t barWidth;       // of the vertical bar
    int32_t barHeight;      // of the horizontal bar
    int16_t lastX, lastY;
};

inline constexpr int kHorizontalBar = 0, kVerticalBar = 1;

// Null unless the object is a rich-text object whose record holds a RichTextObject.
RichTextObject* RichTextOf(ObjectHeader* object);

// 1 when the text loaded, else 0 (the default template then stands in; no document at all when
// memory is short).
int BuildRichTextDocument(ObjectHeader* object, const char* text, int64_t length);
void UpdateRichTextScrollBars(ObjectHeader* object);
// A scroll code of a bar (0 line back, 1 line on, 2 page back, 3 page on, 4 and 5 thumb at
// thumb); 1 when the document scrolled.
int ScrollRichText(ObjectHeader* object, int bar, int code, int thumb);

// The frame window's hook: a left click on a rich-text object's bar scrolls it (answers 4,
// handled), anything else is left to the rest of the chain (0).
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

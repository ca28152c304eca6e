#pragma once
// The text object (kind 3): one of the definition's paragraphs, or a string set at run time,
// shown in a rectangle in one font and colour. Font, alignment flags and (at creation) colour
// always come from the first paragraph, whichever is shown. A text object made by the frame's
// start is parked (hidden) rather than destroyed, and shown again by the show-at-position
// actions when one is asked to show text where it stands.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectFontRecord.h"
#include "extension-interface/ObjectHeader.h"
#include "player/events/EventRecords.h"
#include "player/events/RoutineTables.h"
#include "player/runtime/KindRoutineTable.h"

#include <cstdint>
#include <string_view>

struct ZsTextFont;

// The height last measured and what it was measured for (the text, its font while the fonts'
// generation stays, the flags and the rectangle), so that sizing an unchanged text lays it out
// once. The text copy is owned; nothing of it is saved.
struct TextMeasure {
    char* text;
    uint32_t length, capacity;
    const ZsTextFont* font;
    uint64_t generation;
    uint32_t flags;
    int32_t left, top, right, bottom;
    int32_t height;
    bool valid, measured;
};

struct TextObject {
    int32_t current; // paragraph shown; -1: the run-time string
    int32_t count;   // paragraphs of the definition (those that lie inside it)
    int32_t fullWidth, fullHeight;
    uint8_t creationFlags; // low byte of the create info's flags
    char* string;          // run-time string, owned; null for none
    uint32_t stringSize;   // bytes of its buffer
    int32_t ownFont;       // 0: the first paragraph's
    uint32_t colour;
    uint16_t firstFont, firstFlags; // the first paragraph's, read once: every sizing and display asks
    TextMeasure measure;
};

// Where the definition keeps its text data and each paragraph's fields.
namespace TextProperty {
inline constexpr uint32_t kData = 12; // u16 offset of the text data in the properties
inline constexpr uint32_t kWidth = 4, kHeight = 8, kCount = 12, kOffsets = 16;
inline constexpr uint32_t kFont = 0, kFlags = 2, kColour = 4, kText = 8;
inline constexpr uint16_t kAlignmentMask = 0x2F;
} // namespace TextProperty

// Null unless the object is a text object whose record holds a TextObject.
TextObject* TextObjectOf(ObjectHeader* object);
// The destroy of text objects: one the frame's start made is parked, others are marked to go.
void DestroyTextObject(FrameRunState* frameRunState, ObjectHeader* object);
// The text shown now: the paragraph, the run-time string, or empty.
std::string_view ShownText(ObjectHeader* object);
// n is limited to -1 .. count - 1; 1 when the shown text changed and the object is not hidden.
int ShowParagraph(ObjectHeader* object, int32_t n);
// false when memory is short (the previous string stays).
bool SetTextString(ObjectHeader* object, std::string_view text);

void GetTextObjectFont(ObjectHeader* object, ObjectFontRecord* font);
void SetTextObjectFont(ObjectHeader* object, const ObjectFontRecord& font, const ObjectRect* newSize);
uint32_t GetTextColor(ObjectHeader* object);
void SetTextColor(ObjectHeader* object, uint32_t colour);

extern const ObjectKindRoutines kTextKindRow;
extern const BuiltInKindRoutines kTextObjectRoutines;

/*
 * Runs the text object: reads its paragraphs from the definition, keeps a run-time string beside
 * them, measures and draws whichever is shown, and answers the event engine's actions and
 * expressions. The field current decides what is shown: from 0 up a paragraph, below 0 the string.
 * Actions change it through ShowParagraph and SetTextString, then ask for a redraw; sizing and
 * display both fetch the text through ShownText, so they work on the same characters. The kind
 * routines and event tables are handed to the engine by the two rows at the end.
 */
#include "player/objects/TextObject.h"

#include "extension-interface/ObjectLayout.h"
#include "extension-interface/ParameterTypes.h"
#include "extension-interface/SpriteBlock.h"
#include "player/display/CreateObject.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Expression.h"
#include "player/events/NumberText.h"
#include "player/events/Selection.h"
#include "player/objects/CounterObject.h"
#include "player/objects/DefinitionSize.h"
#include "player/objects/FontCache.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectList.h"
#include "zrvs2/ZsText.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace TextProperty;

namespace {

using F = FrameRunState;
using O = ObjectHeader;

// The text is a view into the definition's properties, not a copy, and need not be followed by a
// zero byte: take its length from the view.
struct Paragraph {
    uint16_t font = 0, flags = 0;
    uint32_t colour = 0;
    std::string_view text;
};

// The definition's text data as the object sees it: the count limited to the offsets that lie
// inside the block, each paragraph read only where it lies inside, its text ended by its zero
// byte or by the block's end. Without any, the defaults: font 0, flags 0, colour 0, no text.
struct TextDefinition {
    const uint8_t* p;
    uint32_t size;
    uint32_t data = 0;
    int32_t count = 0;

    explicit TextDefinition(const O* o)
        : p(o->properties), size(o->properties ? PropertiesSizeOf(o->properties) : 0) {
        const uint32_t d = PropertyU16(p, size, kData);
        // With this check passed, the subtraction in the count's limit below cannot wrap below
        // zero.
        if (d == 0 || uint64_t(d) + kOffsets > size) return;
        data = d;
        const int32_t stored = int32_t(PropertyU32(p, size, d + kCount));
        // With 14 bytes left after the header, 14 / 4 gives room for 3 offsets: a stored count of
        // 10 becomes 3, and a negative one becomes 0.
        count = std::clamp<int64_t>(stored, 0, (size - d - kOffsets) / 4);
    }
    int32_t width() const { return data ? DefinitionSide(int32_t(PropertyU32(p, size, data + kWidth))) : 0; }
    int32_t height() const {
        return data ? DefinitionSide(int32_t(PropertyU32(p, size, data + kHeight))) : 0;
    }
    Paragraph paragraph(int32_t i) const {
        Paragraph paragraph;
        if (i < 0 || i >= count) return paragraph;
        // Added in 64 bits so that a huge stored offset cannot wrap back into the block: data 40
        // with offset 0xFFFFFFF0 gives 4294967320, which the next check refuses, where 32 bits
        // would give 24.
        const uint64_t at = uint64_t(data) + PropertyU32(p, size, data + kOffsets + 4 * uint32_t(i));
        // A paragraph whose header ends exactly at the block's end passes and has an empty text.
        if (at + kText > size) return paragraph;
        paragraph.font = PropertyU16(p, size, uint32_t(at + kFont));
        paragraph.flags = PropertyU16(p, size, uint32_t(at + kFlags));
        paragraph.colour = PropertyU32(p, size, uint32_t(at + kColour));
        const char* text = reinterpret_cast<const char*>(p + at + kText);
        paragraph.text = std::string_view(text, strnlen(text, size - (at + kText)));
        return paragraph;
    }
};

// An object without a sprite block counts as visible.
bool Hidden(O* o) {
    const SpriteBlock* sb = SpriteBlockOf(o);
    return sb && (sb->spriteState & SpriteState::kHidden);
}

// Font number 0 in ownFont means that no font was set at run time, and the first paragraph's font
// applies.
ZsTextFont* FontOf(O* o, const TextObject& t) {
    return GetObjectFont(t.ownFont ? t.ownFont : t.firstFont, InkEffectOf(o) & kInkNonAntialiasedText);
}

// The object's rectangle on the window at its full size.
ZsRect FullRect(const O* o, const TextObject& t) {
    // The sums are made in 64 bits and then narrowed, so a position near the 32-bit limit causes
    // no signed overflow.
    return {o->rectangle.left, o->rectangle.top, int32_t(int64_t(o->rectangle.left) + t.fullWidth),
            int32_t(int64_t(o->rectangle.top) + t.fullHeight)};
}

// Added to the alignment both when measuring and when drawing: the two must break lines alike, or
// the measured height would not fit the drawn text.
constexpr uint32_t kDrawnFlags = kZsTextNoPrefix | kZsTextExpandTabs | kZsTextWordBreak;
constexpr uint32_t kVerticalFlags = kZsTextVCentre | kZsTextBottom;

// The font's generation is compared as well as its pointer, so a kept measure does not outlive a
// change of generation. The rectangle counts with its position, so a moved object is measured
// again. The text comes last, being the costliest to compare.
bool SameMeasure(const TextMeasure& m, std::string_view text, const ZsTextFont* font, uint32_t flags,
                 const ZsRect& in) {
    return m.valid && m.font == font && m.generation == ZsTextFontGeneration() && m.flags == flags &&
           m.left == in.left && m.top == in.top && m.right == in.right && m.bottom == in.bottom &&
           m.length == text.size() && (text.empty() || std::memcmp(m.text, text.data(), text.size()) == 0);
}

// Keeps what was measured; a copy that cannot be made leaves nothing kept.
void KeepMeasure(TextMeasure& m, std::string_view text, const ZsTextFont* font, uint32_t flags,
                 const ZsRect& in, bool measured, int32_t height) {
    // Cleared first, so each early return below leaves a record that SameMeasure refuses.
    m.valid = false;
    if (text.size() >= UINT32_MAX) return;
    // The capacity is kept apart from the length, so a shorter text reuses the block. The extra
    // byte makes even an empty text ask for a block of one byte.
    if (!m.text || m.capacity < text.size() + 1) {
        char* grown = m.text;
        if (!(grown ? ReallocWithRetry(text.size() + 1, &grown) : AllocWithRetry(text.size() + 1, &grown)))
            return;
        m.text = grown;
        m.capacity = uint32_t(text.size() + 1);
    }
    if (!text.empty()) std::memcpy(m.text, text.data(), text.size());
    m.length = uint32_t(text.size());
    m.font = font, m.generation = ZsTextFontGeneration(), m.flags = flags;
    m.left = in.left, m.top = in.top, m.right = in.right, m.bottom = in.bottom;
    // A failed measurement is kept too: the same text in the same rectangle then fails at once
    // without another layout.
    m.measured = measured, m.height = height;
    m.valid = true;
}

// The height the shown text takes in the rectangle; false when it cannot be measured.
bool MeasuredHeight(O* o, TextObject& t, uint32_t flags, const ZsRect& in, int32_t* height) {
    const std::string_view text = ShownText(o);
    ZsTextFont* font = FontOf(o, t);
    if (!SameMeasure(t.measure, text, font, flags, in)) {
        // Measuring writes its result into the rectangle it is given, while the caller's rectangle
        // is still needed as the key of the kept measure.
        ZsRect r = in;
        const bool measured = ZsSurfaceDrawText(nullptr, text.data(), int(text.size()), &r,
                                                flags | kZsTextMeasure, 0, font, 0, 0);
        KeepMeasure(t.measure, text, font, flags, in, measured, r.bottom - r.top);
        if (!measured) return false;
        *height = r.bottom - r.top;
        return true;
    }
    if (!t.measure.measured) return false;
    *height = t.measure.height;
    return true;
}

// ---- kind routines

uint32_t TextDataSize(const uint8_t* properties, uint32_t size) {
    // The size depends on the object flags stored in the definition, so it is worked out from the
    // properties alone, without an object.
    return PlaceObjectBlocks(PropertyU32(properties, size, ObjectProperty::kObjectFlags), sizeof(TextObject))
        .totalSize;
}

intptr_t UpdateTextSize(O* o);

// Returns 1 when the record has no room for a TextObject, 0 when the object was made.
intptr_t CreateTextObject(O* o, const uint8_t*, ObjectCreateInfo* info) {
    auto* t = static_cast<TextObject*>(KindDataOf(o, sizeof(TextObject)));
    if (!t) return 1;
    *t = TextObject{};
    const TextDefinition d(o);
    t->count = d.count;
    // The full size is kept apart from the header's size: UpdateTextSize may replace the header's
    // height by that of the text, and starts again from the full one each time.
    t->fullWidth = o->width = d.width();
    t->fullHeight = o->height = d.height();
    // Colour, font and alignment come from paragraph 0 and stay when another paragraph is shown,
    // as ShowParagraph takes only the text.
    const Paragraph first = d.paragraph(0);
    t->colour = first.colour;
    t->firstFont = first.font, t->firstFlags = first.flags;
    // Kept for the destroy action, which parks or removes the object according to these flags.
    t->creationFlags = uint8_t(info ? info->flags : 0);
    if (t->creationFlags & ObjectCreateFlags::kTextFromFrameStart) SetTextString(o, first.text);
    // Comes last because it measures the shown text with the size, font and flags set above.
    UpdateTextSize(o);
    return 0;
}

// Frees what the object owns: the string, the kept measure's text and its own font. The overload
// taking the frame is the destroy action, which frees nothing itself.
void DestroyTextObject(O* o, int) {
    TextObject* t = TextObjectOf(o);
    if (!t) return;
    FreeAndClear(&t->string);
    t->stringSize = 0;
    // Freed before the record is reset, since the reset would lose the pointer.
    FreeAndClear(&t->measure.text);
    t->measure = TextMeasure{};
    ReleaseBankFont(BankOf(o), t->ownFont);
    t->ownFont = 0;
}

intptr_t UpdateTextSize(O* o) {
    TextObject* t = TextObjectOf(o);
    if (!t) return 1;
    // Back to the full size before measuring, so that heights do not shrink step by step: in a
    // full height of 100, a text of 32 gives 32, and a longer one later is again measured against
    // 100.
    o->width = t->fullWidth, o->height = t->fullHeight, o->hotSpotX = o->hotSpotY = 0;
    const uint32_t alignment = t->firstFlags & kAlignmentMask;
    // Multi-line blocks placed vertically keep their full height: the display places them.
    if ((alignment & kVerticalFlags) && !(alignment & kZsTextSingleLine)) return 1;
    // Without a surface the object keeps its full height.
    if (!ZsWindowGetSurface(WindowOf(o))) return 1;
    int32_t height;
    if (MeasuredHeight(o, *t, alignment | kDrawnFlags, FullRect(o, *t), &height)) o->height = height;
    return 1;
}

// Its sprite is marked as drawing only through the library's clipped drawing and changing no
// sprite (player/display/ObjectDisplay.cpp): what this draws must keep to that.
intptr_t DisplayTextObject(O* o) {
    TextObject* t = TextObjectOf(o);
    ZsWindow* window = WindowOf(o);
    if (!t || !window) return 0;
    uint32_t flags = (t->firstFlags & kAlignmentMask) | kDrawnFlags;
    ZsSurface* surface = ZsWindowGetSurface(window);
    ZsRect r{o->rectangle.left, o->rectangle.top, o->rectangle.right, o->rectangle.bottom};
    // Vertical placement applies to single lines only: a block of lines is placed here.
    if ((flags & kVerticalFlags) && !(flags & kZsTextSingleLine)) {
        // Starts as the whole height, so when nothing can be measured the text is placed as if it
        // filled the rectangle: the margin is 0 and the top does not move.
        int32_t g = r.bottom - r.top;
        if (surface) MeasuredHeight(o, *t, flags, r, &g);
        if (flags & kZsTextBottom) {
            // In a rectangle from 100 to 200, a text 40 high starts at 160. One 140 high starts at
            // 60, above the rectangle.
            r.top = r.bottom - g;
        } else {
            // In a rectangle from 100 to 200, a text 40 high gets a margin of 30 and runs from 130
            // to 170. A taller text gives a negative margin and sticks out equally above and
            // below.
            const int32_t margin = (r.bottom - r.top - g) / 2;
            r.top += margin, r.bottom -= margin;
        }
        // The block has been placed by now; the flags must not reach the drawing call and ask for
        // placement a second time.
        flags &= ~kVerticalFlags;
    }
    if (surface && r.bottom > r.top) {
        const std::string_view text = ShownText(o);
        const uint32_t ink = InkEffectOf(o);
        const int drawn = ZsSurfaceDrawText(surface, text.data(), int(text.size()), &r, flags, t->colour,
                                            FontOf(o, *t), int(ink & 0xFFFF), InkParameterOf(o));
        // The area invalidated below shrinks or grows to the lines drawn; when the call returns 0
        // the rectangle stays as it was.
        if (drawn) r.bottom = r.top + drawn;
    }
    ZsWindowInvalidate(window, &r);
    return 0;
}

// ---- event routines

template <void (*Body)(F*, EventAction*, O*, TextObject*)> void OnText(F* f, EventAction* a) {
    // Body runs only when the action's object exists and is a text object; otherwise the action
    // does nothing. Bodies can therefore use both pointers without a check.
    O* o = GetActionObject(f, a);
    if (TextObject* t = o ? TextObjectOf(o) : nullptr) Body(f, a, o, t);
}

// The frame argument selects the overload that parks the object or marks it for destruction, not
// the kind routine that frees its data.
void DestroyAction(F* f, EventAction*, O* o, TextObject*) {
    DestroyTextObject(f, o);
}

// The text object of that object-info standing at the action's position shows the paragraph,
// or a new one does; its number, or -1.
int32_t ShowTextAtPosition(F* f, EventAction* a, int16_t objectInfo, int32_t paragraph) {
    ReadPosition at;
    if (!ReadPositionParameter(f, ActionParameter(a, 0), 0, &at)) return -1;
    for (int32_t i = 0; f->objectTable && i < f->maxObjects; ++i) {
        O* o = f->objectTable[i].object;
        TextObject* t =
            o && o->creationId != 0 && o->definitionNumber == objectInfo ? TextObjectOf(o) : nullptr;
        // Both coordinates must match exactly, and the first match in table order is taken. Parked
        // objects are matched as well, which is how they come back into use.
        if (!t || o->x != at.x || o->y != at.y) continue;
        ShowObject(o);
        o->stateFlags &= ~ObjectStateFlags::kTextHidden;
        // ShowParagraph returns early when the number is already current, and it never sets one
        // below -1, so -2 cannot equal any request.
        t->current = -2; // whatever it showed, the paragraph is shown anew
        ShowParagraph(o, paragraph);
        RedrawObject(o);
        if (SpriteBlock* sb = SpriteBlockOf(o)) {
            sb->spriteState |= SpriteState::kShown;
            // Ends a flashing left from an earlier action; ShowAtPositionAndFlash sets its
            // interval only after this returns.
            sb->flashInterval = 0;
        }
        return i;
    }
    const int32_t made =
        CreateFrameObject(f, kNoFrameItemIndex, objectInfo, at.x, at.y, 0, 0, LastFrameLayer(f), -1);
    if (made >= 0) ShowParagraph(f->objectTable[made].object, paragraph);
    return made;
}

// The object-info numbers an action names: its own, or each member of its qualifier.
template <class Visit> void ForEachNamedInfo(F* f, EventAction* a, Visit&& visit) {
    if (!(a->reference & kQualifierReference)) {
        visit(int16_t(a->storedNumber));
        return;
    }
    size_t count = 0;
    const QualifierPair* pairs = QualifierMembersOf(f, a->reference, &count);
    for (size_t i = 0; i < count; ++i) visit(int16_t(pairs[i].number));
}

// Numbers stored in the action count from 0, and a missing parameter means the first paragraph.
int32_t StoredParagraph(EventAction* a, int index) {
    EventParameter* p = ActionParameter(a, index);
    return p ? int16_t(ParameterU16(p, 0)) : 0;
}

void ShowAtPosition(F* f, EventAction* a) {
    const int32_t paragraph = StoredParagraph(a, 1);
    ForEachNamedInfo(f, a, [&](int16_t info) { ShowTextAtPosition(f, a, info, paragraph); });
}

// As ShowAtPosition; an object shown through a single object-info flashes.
void ShowAtPositionAndFlash(F* f, EventAction* a) {
    const int32_t paragraph = StoredParagraph(a, 1);
    // Objects shown through a qualifier are shown without flashing.
    if (a->reference & kQualifierReference) {
        ShowAtPosition(f, a);
        return;
    }
    const int32_t shown = ShowTextAtPosition(f, a, int16_t(a->storedNumber), paragraph);
    EventParameter* interval = ActionParameter(a, 2);
    O* o = shown >= 0 ? f->objectTable[shown].object : nullptr;
    if (SpriteBlock* sb = o ? SpriteBlockOf(o) : nullptr) {
        // An interval past the 32-bit signed range is the longest one: the countdown never goes below it.
        sb->flashInterval = sb->flashCountdown =
            int32_t(std::min<uint32_t>(interval ? ParameterU32(interval, 0) : 0, INT32_MAX));
    }
}

void SetColourAction(F* f, EventAction* a, O* o, TextObject*) {
    SetTextColor(o, ColourParameter(f, ActionParameter(a, 0)));
    MarkObjectChanged(o);
}

// ShowParagraph answers 0 when nothing changed or the object is hidden, and then no redraw is
// asked for.
void ShowAndRedisplay(O* o, int32_t n) {
    if (ShowParagraph(o, n)) RedrawObject(o);
}

void ShowParagraphAction(F* f, EventAction* a, O* o, TextObject*) {
    EventParameter* p = ActionParameter(a, 0);
    // A stored paragraph counts from 0, a computed one from 1: the value 1 becomes 0, the first
    // paragraph, and 0 becomes -1, the string. The subtraction is unsigned so that the lowest
    // integer wraps instead of overflowing.
    const int32_t n = p && p->type == ParameterType::kParagraph
                          ? int16_t(ParameterU16(p, 0))
                          : int32_t(uint32_t(ReadIntParameter(f, p)) - 1u);
    ShowAndRedisplay(o, n);
}
void PreviousParagraph(F*, EventAction*, O* o, TextObject* t) {
    // From paragraph 0, or from the string at -1, this gives paragraph 0.
    ShowAndRedisplay(o, std::max(t->current - 1, 0));
}
void NextParagraph(F*, EventAction*, O* o, TextObject* t) {
    // From the string at -1 this gives paragraph 0. On the last paragraph ShowParagraph limits the
    // number back to the current one, so nothing is redrawn.
    ShowAndRedisplay(o, t->current == INT32_MAX ? t->current : t->current + 1);
}
void ShowString(F*, EventAction*, O* o, TextObject*) {
    ShowAndRedisplay(o, -1);
}
void SetStringAction(F* f, EventAction* a, O* o, TextObject* t) {
    const char* text = ReadStringParameter(f, ActionParameter(a, 0));
    // An equal string leaves everything as it is, the current paragraph number included.
    if (t->string && std::strcmp(text, t->string) == 0) return;
    if (!SetTextString(o, text)) return;
    ShowParagraph(o, -1);
    // Does not rely on ShowParagraph's answer, which is 0 when the string was already shown even
    // though its characters have just changed.
    if (!Hidden(o)) RedrawObject(o);
}

// The text object of the expression token, and the object itself when asked.
TextObject* TokenText(F* f, O** object = nullptr) {
    O* o = GetConditionObject(f, TokenReference(f->tokenPointer));
    if (object) *object = o;
    return o ? TextObjectOf(o) : nullptr;
}
std::string_view StringOf(const TextObject* t) {
    return t && t->string ? std::string_view(t->string) : std::string_view();
}
// An empty view may hold a null pointer, so a literal is passed in its place.
void AnswerText(F* f, std::string_view text) {
    *CurrentValue(f) = StringValue(TempStringCopy(f, text.empty() ? "" : text.data(), text.size()));
}

void ParagraphNumber(F* f) {
    const TextObject* t = TokenText(f);
    *CurrentValue(f) = IntegerValue(t && t->current >= 0 ? t->current + 1 : 0);
}
void StringExpression(F* f) {
    AnswerText(f, StringOf(TokenText(f)));
}
void ParagraphText(F* f) {
    O* o;
    // The object must be looked up before stepping on, because its reference is read from the
    // current token.
    const TextObject* t = TokenText(f, &o);
    StepPastToken(f);
    const int32_t n = ReadNextInt(f);
    // The argument counts from 0. With 5 paragraphs, 9 gives the last, index 4; a negative
    // argument, or a definition without paragraphs, gives the run-time string.
    const int32_t index = t ? std::min(n, t->count - 1) : -1;
    AnswerText(f, index < 0 ? StringOf(t) : TextDefinition(o).paragraph(index).text);
}
void StringAsNumber(F* f) {
    const TextObject* t = TokenText(f);
    *CurrentValue(f) = t && t->string ? StringToNumber(t->string) : IntegerValue(0);
}
void ParagraphCount(F* f) {
    const TextObject* t = TokenText(f);
    *CurrentValue(f) = IntegerValue(t ? t->count : 0);
}

constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {TextActions::kDestroy, OnText<DestroyAction>},         // or park
    {TextActions::kShowAt, ShowAtPosition},                 // show a paragraph at a position
    {TextActions::kShowAtAndFlash, ShowAtPositionAndFlash}, // the same, flashing
    {TextActions::kSetColour, OnText<SetColourAction>},
    {TextActions::kShowParagraph, OnText<ShowParagraphAction>}, // paragraph n
    {TextActions::kPrevious, OnText<PreviousParagraph>},
    {TextActions::kNext, OnText<NextParagraph>},
    {TextActions::kShowString, OnText<ShowString>}, // the run-time string
    {TextActions::kSetString, OnText<SetStringAction>},
};
// The table's size comes from the same counts entry that is handed to the engine as kCounts, so
// the two agree.
constexpr auto kActions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kText - 2].actions>(kActionRows, Ascending(80));
constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {TextExpressions::kParagraph, ParagraphNumber}, // from 1; 0 while the string shows
    {TextExpressions::kString, StringExpression},
    {TextExpressions::kParagraphText, ParagraphText}, // paragraph by index argument
    {TextExpressions::kNumber, StringAsNumber},
    {TextExpressions::kCount, ParagraphCount},
};
constexpr auto kExpressions =
    CellsFromRows<kBuiltInOwnCounts[ObjectKind::kText - 2].expressions>(kExpressionRows, Ascending(80));
constexpr auto kCounts = kBuiltInOwnCounts[ObjectKind::kText - 2];

} // namespace

// Objects the frame's start made are parked (hidden, kept for reuse); others go.
void DestroyTextObject(FrameRunState* f, ObjectHeader* o) {
    TextObject* t = TextObjectOf(o);
    if (!t) return;
    if (!(t->creationFlags & ObjectCreateFlags::kTextFromFrameStart)) {
        // Already marked for destruction: a second request must not mark it again.
        if (o->stateFlags & ObjectStateFlags::kBeingDestroyed) return;
        o->stateFlags |= ObjectStateFlags::kBeingDestroyed;
        MarkObjectForDestroy(f, o->number);
        return;
    }
    HideObject(o);
    if (SpriteBlock* sb = SpriteBlockOf(o)) sb->spriteState &= ~SpriteState::kShown;
    // ShowTextAtPosition clears this flag when it brings the parked object back.
    o->stateFlags |= ObjectStateFlags::kTextHidden;
}

// Null for any other kind of object, so the routines here can be called with one and do nothing.
TextObject* TextObjectOf(ObjectHeader* object) {
    if (!object || object->kind != ObjectKind::kText) return nullptr;
    return static_cast<TextObject*>(KindDataOf(object, sizeof(TextObject)));
}

// The view points into the definition or into the object's string: SetTextString can move or
// overwrite the latter, so do not hold the view across a call to it.
std::string_view ShownText(ObjectHeader* o) {
    TextObject* t = TextObjectOf(o);
    if (!t) return {};
    return t->current >= 0 ? TextDefinition(o).paragraph(t->current).text : StringOf(t);
}

// Returns 1 when the shown text changed and the object is visible, so that the caller should
// redraw; this routine does not redraw by itself.
int ShowParagraph(ObjectHeader* o, int32_t n) {
    TextObject* t = TextObjectOf(o);
    if (!t) return 0;
    // With 3 paragraphs, 7 becomes 2 and -5 becomes -1. Without paragraphs both limits are -1, and
    // the string is the only choice.
    n = std::clamp(n, -1, t->count - 1);
    if (n == t->current) return 0;
    t->current = n;
    // The string follows the paragraph shown, so the string and number expressions answer with its
    // text, and switching to -1 afterwards still shows it.
    if (n >= 0) SetTextString(o, TextDefinition(o).paragraph(n).text);
    return Hidden(o) ? 0 : 1;
}

bool SetTextString(ObjectHeader* o, std::string_view text) {
    TextObject* t = TextObjectOf(o);
    if (!t) return false;
    const size_t needed = text.size() + 1;
    if (needed > UINT32_MAX) return false;
    // stringSize is the size of the last text, not the largest: after texts of 10 and 3 characters
    // it is 4, and one of 8 reallocates. A view into the string itself always fits within
    // stringSize, so the block is not moved before the copy below.
    if (!t->string || t->stringSize < needed) {
        char* grown = t->string;
        if (!(grown ? ReallocWithRetry(needed, &grown) : AllocWithRetry(needed, &grown))) return false;
        t->string = grown;
    }
    if (!text.empty()) std::memmove(t->string, text.data(), text.size()); // it may be the string itself
    t->string[text.size()] = 0;
    t->stringSize = uint32_t(needed);
    return true;
}

void GetTextObjectFont(ObjectHeader* o, ObjectFontRecord* font) {
    TextObject* t = TextObjectOf(o);
    BankFontRecord(t ? (t->ownFont ? t->ownFont : t->firstFont) : 0, font);
}

// The object's own font and full size are passed by address for SetOwnFont to update; the first
// paragraph's font number is left alone.
void SetTextObjectFont(ObjectHeader* o, const ObjectFontRecord& font, const ObjectRect* newSize) {
    TextObject* t = TextObjectOf(o);
    if (!t) return;
    SetOwnFont(o, font, newSize, &t->ownFont, &t->fullWidth, &t->fullHeight);
}

uint32_t GetTextColor(ObjectHeader* o) {
    TextObject* t = TextObjectOf(o);
    return t ? t->colour : 0;
}

// Redraws even when the colour is the one already set.
void SetTextColor(ObjectHeader* o, uint32_t colour) {
    if (TextObject* t = TextObjectOf(o)) {
        t->colour = colour;
        RedrawObject(o);
    }
}

// The entries are matched by position, so they must keep the order of the fields in
// ObjectKindRoutines; the null entry is a routine this kind does not supply.
extern const ObjectKindRoutines kTextKindRow = {TextDataSize, CreateTextObject, DestroyTextObject,
                                                nullptr,      UpdateTextSize,   DisplayTextObject};
extern const BuiltInKindRoutines kTextObjectRoutines = {
    {nullptr, kActions.data(), kExpressions.data(), kCounts}, nullptr};

/*
 * Passes font and text colour requests on to whatever holds them for the object. The four public
 * functions test in the same order: text data, then counter data, then the run record of the
 * object's extension. The first match answers alone, and an object that matches nothing reads as
 * zero and ignores a set.
 */
#include "player/objects/ObjectFonts.h"

#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/FrameRunState.h"
#include "player/runtime/EventCodes.h"
#include "player/events/KindCounts.h"
#include "player/objects/CounterObject.h"
#include "player/objects/TextObject.h"
#include "player/runtime/ObjectList.h"

namespace {

// The run record of the extension that serves the object's kind; null for other kinds.
const ExtensionRunRecord* ExtensionOf(const ObjectHeader* object) {
    const FrameRunState* f = object->frameRunState;
    if (!f || !IsExtensionKind(object->kind) || !f->extensionRunRecords) return nullptr;
    // Records are indexed from the first extension kind, which is slot 0; a kind at or past the
    // slot count has no record.
    const int slot = object->kind - ObjectKind::kFirstExtension;
    return slot < f->extensionSlotCount ? &f->extensionRunRecords[slot] : nullptr;
}

} // namespace

ObjectFontRecord GetObjectLogFont(ObjectHeader* object) {
    // Zeroed before the lookups, so an object without a font returns an empty record.
    ObjectFontRecord font{};
    if (TextObjectOf(object)) {
        GetTextObjectFont(object, &font);
        return font;
    }
    if (CounterOf(object)) {
        GetCounterFont(object, &font);
        return font;
    }
    // The entry points are optional, so a record alone is not enough: the pointer is tested before
    // the call.
    if (const ExtensionRunRecord* e = ExtensionOf(object); e && e->GetRunObjectFont) {
        e->GetRunObjectFont(object, &font);
        font.faceName[kFontFaceNameSize - 1] = 0; // whatever the plug-in wrote, the name ends
    }
    return font;
}

void SetObjectLogFont(ObjectHeader* object, const ObjectFontRecord& font, const ObjectRect* newSize) {
    if (TextObjectOf(object)) return SetTextObjectFont(object, font, newSize);
    if (CounterOf(object)) return SetCounterFont(object, font, newSize);
    if (const ExtensionRunRecord* e = ExtensionOf(object); e && e->SetRunObjectFont)
        e->SetRunObjectFont(object, &font, newSize);
}

uint32_t GetObjectTextColor(ObjectHeader* object) {
    if (TextObjectOf(object)) return GetTextColor(object);
    if (CounterObject* counter = CounterOf(object)) return counter->colour1;
    const ExtensionRunRecord* e = ExtensionOf(object);
    return e && e->GetRunObjectTextColor ? uint32_t(e->GetRunObjectTextColor(object)) : 0;
}

void SetObjectTextColor(ObjectHeader* object, uint32_t colour) {
    if (TextObjectOf(object)) return SetTextColor(object, colour);
    if (CounterObject* counter = CounterOf(object)) {
        // The colour is written straight into the counter's data, so the redraw has to be asked
        // for here.
        counter->colour1 = colour;
        RedrawObject(object);
        return;
    }
    if (const ExtensionRunRecord* e = ExtensionOf(object); e && e->SetRunObjectTextColor)
        e->SetRunObjectTextColor(object, intptr_t(colour));
}

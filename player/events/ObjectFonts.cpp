#include "player/events/ObjectFonts.h"

#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/FrameRunState.h"
#include "player/events/EventCodes.h"
#include "player/events/KindCounts.h"

namespace {

// The run record of the extension that serves the object's kind; null for other kinds.
const ExtensionRunRecord* ExtensionOf(const ObjectHeader* object) {
    const FrameRunState* f = object->frameRunState;
    if (!f || !IsExtensionKind(object->kind) || !f->extensionRunRecords) return nullptr;
    const int slot = object->kind - ObjectKind::kFirstExtension;
    return slot < f->extensionSlotCount ? &f->extensionRunRecords[slot] : nullptr;
}

} // namespace

ObjectFontRecord GetObjectLogFont(ObjectHeader* object) {
    ObjectFontRecord font{};
    if (const ExtensionRunRecord* e = ExtensionOf(object); e && e->GetRunObjectFont) {
        e->GetRunObjectFont(object, &font);
        font.faceName[kFontFaceNameSize - 1] = 0; // whatever the plug-in wrote, the name ends
    }
    return font;
}

void SetObjectLogFont(ObjectHeader* object, const ObjectFontRecord& font, const ObjectRect* newSize) {
    if (const ExtensionRunRecord* e = ExtensionOf(object); e && e->SetRunObjectFont)
        e->SetRunObjectFont(object, &font, newSize);
}

uint32_t GetObjectTextColor(ObjectHeader* object) {
    const ExtensionRunRecord* e = ExtensionOf(object);
    return e && e->GetRunObjectTextColor ? uint32_t(e->GetRunObjectTextColor(object)) : 0;
}

void SetObjectTextColor(ObjectHeader* object, uint32_t colour) {
    if (const ExtensionRunRecord* e = ExtensionOf(object); e && e->SetRunObjectTextColor)
        e->SetRunObjectTextColor(object, intptr_t(colour));
}

int32_t ScreenPixelsPerInch() {
    // The headless and X displays report no physical resolution the player trusts.
    return 96;
}

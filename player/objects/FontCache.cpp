/*
 * Turns numbered bank fonts into text font handles and keeps them in two fixed-size tables held in
 * g_player, one as the bank describes them and one with smoothing off. A lookup returns a cached
 * handle or makes one, evicting an entry if the table is full. Objects change their own font by
 * adding the new one to the bank first, then releasing the old one, which can also drop its cached
 * handles. The rest converts between font records and the face form the bank uses.
 */
#include "player/objects/FontCache.h"

#include "extension-interface/ObjectFontRecord.h"
#include "extension-interface/ObjectHeader.h"
#include "player/objects/KindShared.h"
#include "player/runtime/PlayerGlobals.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsText.h"

#include <cstring>

namespace {

constexpr uint8_t kQualityWithoutSmoothing = 3;

ObjectFontCacheEntry* TableOf(bool nonAntialiased) {
    return g_player.objectFonts[nonAntialiased ? 1 : 0];
}

// Resetting the entry puts its number back to 0, which marks it free; otherwise a later search
// would return the deleted handle.
void Free(ObjectFontCacheEntry& entry) {
    ZsTextFontDelete(entry.handle);
    entry = ObjectFontCacheEntry{};
}

// The entry a new font goes to: the first free one; in a full table, from the last towards the
// first, one used only once at once, else the least used (ties: the one nearest the end).
ObjectFontCacheEntry& EntryForNewFont(ObjectFontCacheEntry* table) {
    for (int i = 0; i < kObjectFontCacheSize; ++i)
        if (table[i].number == 0) return table[i];
    ObjectFontCacheEntry* least = &table[kObjectFontCacheSize - 1];
    for (int i = kObjectFontCacheSize - 1; i >= 0; --i) {
        if (table[i].useCount == 1) return table[i];
        if (table[i].useCount < least->useCount) least = &table[i];
    }
    return *least;
}

template <class Visit> void ForEachEntry(Visit&& visit) {
    for (auto& table : g_player.objectFonts)
        for (ObjectFontCacheEntry& entry : table) visit(entry);
}

} // namespace

// The cache keeps ownership of the handle: a later miss in a full table, or a release, may delete
// it, so ask again rather than hold on to it.
ZsTextFont* GetObjectFont(int32_t number, bool nonAntialiased) {
    // Must come before the search, since 0 would match a free entry.
    if (number == 0) return ZsTextSystemFont();
    ObjectFontCacheEntry* table = TableOf(nonAntialiased);
    for (int i = 0; i < kObjectFontCacheSize; ++i)
        if (table[i].number == number) {
            ++table[i].useCount;
            return table[i].handle;
        }
    ZsFontInfo info;
    if (!g_player.bank || !ZsFontGetInfo(g_player.bank, number, &info)) return ZsTextSystemFont();
    // Only the local copy changes, so one number can be cached in both tables with different
    // quality.
    if (nonAntialiased) info.face.quality = kQualityWithoutSmoothing;
    ZsTextFont* made = ZsTextFontCreate(&info.face);
    // The system font is shared and never deleted: it takes no entry that could delete it later.
    if (!made) return ZsTextSystemFont();
    ObjectFontCacheEntry& entry = EntryForNewFont(table);
    Free(entry);
    // The count starts at 1, so a font never asked for again is among the first to be evicted.
    entry = {number, 1, made};
    return made;
}

void ReleaseObjectFont(int32_t number) {
    if (number == 0) return;
    // Visits both tables to the end, as the number may be in each.
    ForEachEntry([number](ObjectFontCacheEntry& entry) {
        if (entry.number == number) Free(entry);
    });
}

void ReleaseBankFont(ZsInstance* bank, int32_t number) {
    if (!bank || number == 0) return;
    if (ZsFontRelease(bank, number) == 0) ReleaseObjectFont(number);
}

void SetOwnFont(ObjectHeader* o, const ObjectFontRecord& font, const ObjectRect* newSize, int32_t* ownFont,
                int32_t* fullWidth, int32_t* fullHeight) {
    // A result of 0 keeps the old font, yet the size and redraw steps below still run.
    if (const int32_t added = AddBankFont(font)) {
        ReleaseBankFont(BankOf(o), *ownFont);
        *ownFont = added;
    }
    // Edges 10 and 110 give a width of 100; null keeps the present size.
    if (newSize) {
        *fullWidth = o->width = newSize->right - newSize->left;
        *fullHeight = o->height = newSize->bottom - newSize->top;
    }
    RedrawObject(o);
}

void FreeObjectFonts() {
    ForEachEntry(Free);
}

void FaceFromRecord(const ObjectFontRecord& r, ZsLogFont* f) {
    f->height = r.height, f->width = r.width, f->escapement = r.escapement, f->orientation = r.orientation;
    f->weight = r.weight, f->italic = r.italic, f->underline = r.underline, f->strikeOut = r.strikeOut;
    f->charSet = r.characterSet, f->outPrecision = r.outputPrecision, f->clipPrecision = r.clipPrecision;
    f->quality = r.quality, f->pitchAndFamily = r.pitchAndFamily;
    // The copy length is the destination's, here and in RecordFromFace, so both name arrays must
    // have the same size.
    std::memcpy(f->faceName, r.faceName, sizeof f->faceName);
    f->faceName[sizeof f->faceName - 1] = 0;
}

void RecordFromFace(const ZsLogFont& f, ObjectFontRecord* r) {
    r->height = f.height, r->width = f.width, r->escapement = f.escapement, r->orientation = f.orientation;
    r->weight = f.weight, r->italic = f.italic, r->underline = f.underline, r->strikeOut = f.strikeOut;
    r->characterSet = f.charSet, r->outputPrecision = f.outPrecision, r->clipPrecision = f.clipPrecision;
    r->quality = f.quality, r->pitchAndFamily = f.pitchAndFamily;
    std::memcpy(r->faceName, f.faceName, sizeof r->faceName);
    r->faceName[sizeof r->faceName - 1] = 0;
}

// On failure the record is left cleared, not untouched.
bool BankFontRecord(int32_t number, ObjectFontRecord* record) {
    *record = ObjectFontRecord{};
    ZsFontInfo info;
    if (number == 0 || !g_player.bank || !ZsFontGetInfo(g_player.bank, number, &info)) return false;
    RecordFromFace(info.face, record);
    return true;
}

int32_t AddBankFont(const ObjectFontRecord& record) {
    ZsLogFont face;
    FaceFromRecord(record, &face);
    return g_player.bank ? ZsFontAdd(g_player.bank, kZsFontBareFace, &face, 0, 0) : 0;
}

/*
 * Holds a formatted text and the fonts it is measured and drawn with. Building runs in order:
 * NewParagraph opens a paragraph in the current group, AddText appends text and starts a new run
 * where the format differs from currentFormat, and FinishParagraph hands the last paragraph to
 * layout. Fonts come from the device set between BeginDocumentDc and EndDocumentDc; SelectRunFont
 * turns a run's format into a face, finds or makes it in the font cache and notes the index in the
 * run. Building and font selection share currentFormat and currentFont, so either one moves the
 * state the other sees.
 */
#include "player/richtext/RichDocument.h"

#include "platform/Text.h"
#include "player/richtext/RichLayout.h"
#include "player/runtime/Alloc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

int32_t TwipsToPixels(int32_t twips, int32_t zoom) {
    // Widened to 64 bits so that neither the rounding nor the zoom can overflow on the way. 100
    // twips give 107 / 15 = 7 pixels, and at zoom 150 that becomes 1050 / 100 = 10.
    int32_t p = static_cast<int32_t>((static_cast<int64_t>(twips) + 7) / 15);
    if (zoom != 100) p = static_cast<int32_t>(static_cast<int64_t>(zoom) * p / 100);
    return p;
}

RichDocument* CreateDocument() {
    auto* document = NewWithRetry<RichDocument>();
    if (!document) return nullptr;
    SetDocumentParam(document, 1, 640, 480);
    SetDocumentParam(document, 6, static_cast<int32_t>(kSystemWindowColour), 0);
    return document;
}

void DestroyDocument(RichDocument* document) {
    if (!document) return;
    // The fonts go while the record still exists, because FreeFontCache first takes them out of a
    // device that may have one selected.
    FreeFontCache(document);
    DeleteRecord(document);
}

int32_t SetDocumentParam(RichDocument* d, int code, int32_t a, int32_t b) {
    RichRect& v = d->view;
    switch (code) {
        case 0:
            if (a == v.left && b == v.top) return 0;
            // Moving the view keeps its size: right and bottom shift by the distance moved, which
            // needs the old left and top, so those are overwritten last.
            v.right += a - v.left;
            v.bottom += b - v.top;
            v.left = a;
            v.top = b;
            return 1;
        case 1:
            if (v.right - v.left == a && v.bottom - v.top == b) return 0;
            v.right = v.left + a;
            v.bottom = v.top + b;
            return 1;
        case 2:
            if (d->scrollX == a) return 0;
            d->scrollX = a;
            return 1;
        case 3:
            if (d->scrollY == a) return 0;
            d->scrollY = a;
            return 1;
        case 4:
            if (d->scrollX == a && d->scrollY == b) return 0;
            d->scrollX = a;
            d->scrollY = b;
            return 1;
        case 5: {
            // Zoom stays within 1 to 1000 percent; other values are refused, which also keeps the
            // division by the old zoom away from zero.
            if (a == d->zoom || a <= 0 || a > 1000) return 0;
            const int32_t old = d->zoom;
            auto rescaled = [a, old](int32_t v) {
                // Scroll offsets go back to 100 % first and then to the new zoom, truncating at
                // both steps: 300 at zoom 150 is 200 at 100 %, and 400 at zoom 200.
                const int64_t r = static_cast<int64_t>(a) * (v * int64_t{100} / old) / 100;
                return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
            };
            d->scrollX = rescaled(d->scrollX);
            d->scrollY = rescaled(d->scrollY);
            d->zoom = a;
            // Faces are built for one zoom, so the fonts made so far have the wrong size now. The
            // runs give up their indexes as well, or they would point at whatever fonts fill the
            // cache next.
            ReleaseRunFonts(d);
            FreeFontCache(d);
            return 1;
        }
        case 6:
            if (d->backgroundColour == static_cast<uint32_t>(a)) return 0;
            d->backgroundColour = static_cast<uint32_t>(a);
            return 1;
        case 7: return 0; // a 32-bit value is no palette: SetDocumentPalette sets it
        case 8:
            if (d->substituteColour == static_cast<uint32_t>(a)) return 0;
            d->substituteColour = static_cast<uint32_t>(a);
            return 1;
        case 9: return static_cast<int32_t>(d->flags);
        case 10: d->flags = static_cast<uint32_t>(a); return 1;
        default: return 1;
    }
}

int32_t SetDocumentPalette(RichDocument* d, const RichPaletteEntry* entries) {
    if (!entries) {
        if (d->palette.empty()) return 0;
        d->palette.clear();
        return 1;
    }
    // An empty palette fails the size test, so std::equal only runs when there are 256 stored
    // entries to compare. The caller's array must hold 256 entries too.
    const bool same = d->palette.size() == size_t(kRichPaletteSize) &&
                      std::equal(d->palette.begin(), d->palette.end(), entries, [](const RichPaletteEntry& x, const RichPaletteEntry& y) {
                          return x.red == y.red && x.green == y.green && x.blue == y.blue && x.flags == y.flags;
                      });
    if (same) return 0;
    d->palette.assign(entries, entries + kRichPaletteSize);
    return 1;
}

int NearestPaletteIndex(const RichDocument* d, uint32_t colour) {
    if (d->palette.empty()) return -1;
    // Red is the low byte of a colour value, so 0x000000FF is pure red; the flag byte on top is
    // left out of the distance.
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    int best = 0, bestDistance = -1;
    for (int i = 0; i < int(d->palette.size()) && bestDistance != 0; ++i) {
        const RichPaletteEntry& e = d->palette[size_t(i)];
        const int dr = r - e.red, dg = g - e.green, db = b - e.blue;
        const int distance = dr * dr + dg * dg + db * db;
        // A best distance of -1 means nothing was compared yet. The strict comparison keeps the
        // earlier of two equally near entries, and an exact match ends the loop.
        if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
    return best;
}

uint32_t AdjustColour(const RichDocument* d, uint32_t colour) {
    // A colour the palette could only show as its entry 0 (the system's black) is drawn in the
    // substitute colour instead.
    if (d->substituteColour != 0 && NearestPaletteIndex(d, colour) == 0) colour = d->substituteColour;
    // Without a palette the nearest index is -1, never 0, so no substitution happens then. The
    // flag is or-ed in, so a colour that already carries it is not altered by it.
    return colour | kPaletteRelative;
}

void SaveDcState(RichDocument* d) {
    if (!d->device) return;
    // There is one slot for the saved state, so begin and end calls must not nest: a second save
    // would overwrite the caller's state with the one set below.
    d->savedState = d->device->GetState();
    RichDcState s;
    s.textAlign = 24; // baseline
    s.backgroundMode = 1; // transparent
    s.textColour = AdjustColour(d, d->defaultTextColour);
    s.backgroundColour = AdjustColour(d, d->backgroundColour);
    s.rasterOp = 13; // copy pen
    s.font = nullptr;
    d->device->SetState(s);
}

void RestoreDcState(RichDocument* d) {
    if (d->device) d->device->SetState(d->savedState);
}

void BeginDocumentDc(RichDocument* d, RichDevice* device) {
    d->device = device;
    SaveDcState(d);
}

void EndDocumentDc(RichDocument* d) {
    // The state is put back before the device is dropped, since RestoreDcState does nothing
    // without a device.
    RestoreDcState(d);
    d->device = nullptr;
}

ParagraphGroup& CurrentGroup(RichDocument* d) {
    if (d->groups.empty()) {
        d->groups.emplace_back();
        d->currentGroup = 0;
    }
    // An index outside the groups falls back to the first group. The reference returned lasts only
    // until the list of groups grows.
    if (d->currentGroup < 0 || d->currentGroup >= static_cast<int>(d->groups.size())) d->currentGroup = 0;
    return d->groups[d->currentGroup];
}

int64_t DocumentParagraphCount(const RichDocument* d) {
    int64_t n = 0;
    for (const ParagraphGroup& g : d->groups) n += static_cast<int64_t>(g.paragraphs.size());
    return n;
}

const RichParagraph* ParagraphAt(const RichDocument* d, const TextPosition& pos) {
    if (pos.group < 0 || pos.group >= static_cast<int>(d->groups.size())) return nullptr;
    const auto& paragraphs = d->groups[pos.group].paragraphs;
    if (pos.paragraph < 0 || pos.paragraph >= static_cast<int32_t>(paragraphs.size())) return nullptr;
    return &paragraphs[pos.paragraph];
}

RichParagraph* ParagraphAt(RichDocument* d, const TextPosition& pos) {
    // The document came in non-const, so dropping the const added for the shared lookup is
    // allowed.
    return const_cast<RichParagraph*>(ParagraphAt(static_cast<const RichDocument*>(d), pos));
}

// The pointer returned points into the group's vector, so adding another paragraph to that group
// can invalidate it.
RichParagraph* NewParagraph(RichDocument* d, const ParagraphFormat& format) {
    if (DocumentParagraphCount(d) >= kRichMaxParagraphs) return nullptr;
    ParagraphGroup& g = CurrentGroup(d);
    try {
        g.paragraphs.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    RichParagraph& p = g.paragraphs.back();
    p.format = format;
    // Forgets the font and the colours of the paragraph before. -1 is no index of either table, so
    // a format with real colour indexes counts as changed and the next font selection starts
    // afresh.
    d->currentFont = -1;
    d->currentFormat.textColour = -1;
    d->currentFormat.backColour = -1;
    return &p;
}

// Upper case in Windows-1252.
static uint8_t UpperCp1252(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
    // The accented small letters lie 32 above their capitals, as in 0xE9 to 0xC9. 0xF7 is the
    // division sign and stays; the letters outside this block are mapped one by one below.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 32);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}

uint32_t UpdateCurrentFormat(CharFormat& dst, const CharFormat& src) {
    // The exclusive or gives the flags that were switched on or off; the comparisons then add a
    // bit for each changed field. Going from bold to bold italic with another size gives 0x0002 |
    // 0x2000 = 0x2002.
    uint32_t diff = dst.flags ^ src.flags;
    if (dst.font != src.font) diff |= kRunFontSet;
    if (dst.size != src.size) diff |= kRunSizeSet;
    if (dst.outlineWidth != src.outlineWidth || dst.outlineColour != src.outlineColour) diff |= kRunOutline;
    if (dst.hatchColour != src.hatchColour) diff |= kRunHatch;
    if (dst.textColour != src.textColour) diff |= kRunTextColour;
    if (dst.backColour != src.backColour) diff |= kRunBackColour;
    dst = src;
    return diff;
}

int AddText(RichDocument* d, RichParagraph* p, const CharFormat* format, const char* text, int length) {
    if (!p || !text || length <= 0) return 1;
    // Cuts the text to the room left, which keeps run starts and lengths within 16 bits: with
    // 32760 bytes present, only 6 of 10 new ones are taken.
    length = std::min(length, kRichMaxTextLength - static_cast<int>(p->text.size()));
    if (length <= 0) return 1;
    const size_t at = p->text.size();
    p->text.append(text, static_cast<size_t>(length));
    uint32_t diff = 0;
    if (format) {
        // Capitals are written into the stored text itself, so the original case is gone
        // afterwards. Only the bytes just appended are touched.
        if (format->flags & (kRunSmallCaps | kRunCaps))
            for (size_t i = at; i < p->text.size(); ++i)
                p->text[i] = static_cast<char>(UpperCp1252(static_cast<uint8_t>(p->text[i])));
        diff = UpdateCurrentFormat(d->currentFormat, *format);
    }
    // Text without a format, or with an unchanged one, lengthens the last run. The first text of a
    // paragraph has no run to join and gets its own.
    if ((!format || diff == 0) && !p->runs.empty()) {
        p->runs.back().length = static_cast<int16_t>(p->runs.back().length + length);
        return 1;
    }
    TextRun run;
    run.format = d->currentFormat;
    run.start = static_cast<int16_t>(at);
    run.length = static_cast<int16_t>(length);
    run.fontIndex = -1;
    p->runs.push_back(run);
    return 1;
}

int FinishParagraph(RichDocument* d) {
    // Tested before CurrentGroup, which would otherwise create a group in an empty document.
    if (d->groups.empty()) return 0;
    ParagraphGroup& g = CurrentGroup(d);
    if (g.paragraphs.empty()) return 0;
    LayoutParagraph(d, g.paragraphs.back(), 0);
    return 1;
}

static void CopyName(char (&dst)[32], const char* name) {
    // The bytes after the name must be zero, not just the terminator: MakeLogFont copies the whole
    // array and SameFace compares all of it. Names are cut to 31 bytes.
    std::memset(dst, 0, sizeof dst);
    if (name) std::strncpy(dst, name, sizeof dst - 1);
}

int AddFontName(RichDocument* d, int rtfNumber, uint8_t family, const char* name) {
    // The limit keeps the index within the 16-bit font field of a format. Names already present
    // are not looked for here; AddFontByName does that.
    if (d->tables.fontNames.size() >= 32767) return -1;
    FontNameEntry e;
    CopyName(e.faceName, name);
    e.family = family;
    e.rtfNumber = static_cast<int16_t>(rtfNumber);
    d->tables.fontNames.push_back(e);
    return static_cast<int>(d->tables.fontNames.size()) - 1;
}

int FindFontByNumber(const RichDocument* d, int number) {
    const auto& t = d->tables.fontNames;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].rtfNumber == number) return static_cast<int>(i);
    // An unknown number gives the same answer as the first entry, even for an empty table, where
    // FontNameAt supplies its fallback.
    return 0;
}

int FindFontByName(const RichDocument* d, const char* name) {
    const auto& t = d->tables.fontNames;
    // Both sides are limited to 31 bytes, so a longer name still matches the shortened copy in the
    // table. The name must not be null.
    for (size_t i = 0; i < t.size(); ++i)
        if (PlEqualsNoCase(std::string_view(t[i].faceName, strnlen(t[i].faceName, 31)),
                           std::string_view(name, strnlen(name, 31))))
            return static_cast<int>(i);
    return -1;
}

int AddFontByName(RichDocument* d, int number, uint8_t family, const char* name) {
    const int i = FindFontByName(d, name);
    if (i >= 0) {
        // A known name keeps its index, so formats that refer to it stay valid; only its number
        // changes, and the family passed in is ignored.
        d->tables.fontNames[i].rtfNumber = static_cast<int16_t>(number);
        return i;
    }
    return AddFontName(d, number, family, name);
}

const FontNameEntry& FontNameAt(const RichDocument* d, int index) {
    // A text without a font table still needs a face to measure and draw with.
    static const FontNameEntry kFallback = [] {
        FontNameEntry e;
        CopyName(e.faceName, "Arial");
        e.family = 0x20;
        return e;
    }();
    const auto& t = d->tables.fontNames;
    if (t.empty()) return kFallback;
    if (index < 0) index = 0;
    return t[std::min(static_cast<size_t>(index), t.size() - 1)];
}

int AddColour(RichDocument* d, int rtfIndex, uint32_t colour) {
    auto& t = d->tables.colours;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].colour == colour) {
            // A colour is stored once and answers to the RTF index given last, while its position
            // in the table stays.
            t[i].rtfIndex = rtfIndex;
            return static_cast<int>(i);
        }
    if (t.size() >= 32767) return -1;
    t.push_back({colour, rtfIndex});
    return static_cast<int>(t.size()) - 1;
}

int FindColour(const RichDocument* d, uint32_t colour) {
    const auto& t = d->tables.colours;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].colour == colour) return static_cast<int>(i);
    return -1;
}

// The 64-bit result keeps -1 apart from every 32-bit colour value.
int64_t ColourAt(const RichDocument* d, int index) {
    const auto& t = d->tables.colours;
    if (index < 0 || index >= static_cast<int>(t.size())) return -1;
    return t[index].colour;
}

int FindColourByRtfIndex(const RichDocument* d, int rtfIndex) {
    if (rtfIndex == 0) return 0;
    const auto& t = d->tables.colours;
    // Only the low 16 bits of the indexes are compared. Index 0 and an index not found both lead
    // to entry 0.
    for (size_t i = 0; i < t.size(); ++i)
        if (static_cast<int16_t>(t[i].rtfIndex) == static_cast<int16_t>(rtfIndex)) return static_cast<int>(i);
    return 0;
}

RichLogFont MakeLogFont(const RichDocument* d, const CharFormat& f) {
    RichLogFont lf;
    const int32_t size = f.size == 0 ? 24 : f.size;
    // Integer arithmetic truncates at each step: size 24 gives 2400 / 144 = 16, and zoom 150 makes
    // it 24. The height is kept at 1 or more, since 0 would ask a LOGFONT for a default size.
    int32_t h = size * 100 / 144;
    if (d->zoom != 100) h = d->zoom * h / 100;
    if (h < 1) h = 1;
    // In a LOGFONT a negative height means the height of the characters rather than of the whole
    // cell.
    lf.height = -h;
    lf.weight = (f.flags & kRunBold) ? 700 : 400;
    lf.italic = static_cast<uint8_t>(f.flags & kRunItalic);
    lf.underline = static_cast<uint8_t>(f.flags & kRunUnderline);
    lf.strikeOut = static_cast<uint8_t>(f.flags & kRunStrike);
    lf.charSet = 1;
    lf.quality = 2;
    const FontNameEntry& name = FontNameAt(d, f.font);
    lf.pitchAndFamily = name.family;
    static_assert(sizeof lf.faceName == sizeof name.faceName);
    std::memcpy(lf.faceName, name.faceName, sizeof lf.faceName);
    lf.faceName[sizeof lf.faceName - 1] = 0;
    return lf;
}

int RunAt(const RichParagraph& p, int offset) {
    // Runs cover the text in order: the last run starting at or before the offset holds it.
    const auto after = std::upper_bound(p.runs.begin(), p.runs.end(), offset,
                                        [](int at, const TextRun& r) { return at < r.start; });
    // Walks back from the first run that starts after the offset, passing over empty runs. With
    // runs of 5 and 3 characters, offset 6 gives run 1, while offset 8, the end of the text, gives
    // 0.
    for (auto it = after; it != p.runs.begin();) {
        const TextRun& r = *--it;
        if (offset < r.start + r.length) return static_cast<int>(it - p.runs.begin());
        if (r.length > 0) break; // runs end before the offset: none holds it
    }
    return 0;
}

int CacheFont(RichDocument* d, const RichLogFont& face) {
    auto& cache = d->tables.fontCache;
    if (cache.size() >= static_cast<size_t>(kRichMaxFonts)) return -1;
    FontCacheEntry e;
    e.face = face;
    if (d->device) {
        e.font = d->device->CreateFont(face);
        RichFontMetrics m;
        if (e.font) {
            d->device->SelectFont(e.font.get());
            if (d->device->Metrics(e.font.get(), m)) {
                e.height = m.height;
                e.ascent = m.ascent;
                e.defaultWidth = m.defaultWidth;
                e.firstChar = m.firstChar;
                e.widths = std::move(m.widths);
                // Drops widths past character 255: with a first character of 32 at most 224
                // remain.
                e.widths.resize(std::min<size_t>(e.widths.size(), 256u - e.firstChar));
            }
        }
    }
    // The entry is kept even when no font could be made, so a later search by face finds it
    // instead of trying again.
    cache.push_back(std::move(e));
    return static_cast<int>(cache.size()) - 1;
}

// The font of a full cache closest to a face: of the same name when one is there, then of the
// nearest height, then the first.
static int NearestFont(const std::vector<FontCacheEntry>& cache, const RichLogFont& lf) {
    int best = 0;
    int64_t bestScore = -1;
    for (size_t i = 0; i < cache.size(); ++i) {
        const RichLogFont& f = cache[i].face;
        // A different name costs more than any height difference can. A pixel of height costs 4,
        // more than weight and italic together (3), so the same name 2 pixels off in another
        // weight scores 10.
        const int64_t score =
            (std::strncmp(f.faceName, lf.faceName, sizeof f.faceName) != 0 ? int64_t(1) << 40 : 0) +
            std::abs(int64_t(f.height) - lf.height) * 4 + (f.weight != lf.weight) * 2 +
            (f.italic != lf.italic);
        if (bestScore < 0 || score < bestScore) best = static_cast<int>(i), bestScore = score;
    }
    return best;
}

int SelectRunFont(RichDocument* d, RichParagraph& p, int offset) {
    if (p.runs.empty()) return d->currentFont;
    TextRun& r = p.runs[RunAt(p, offset)];
    // Written into the run, so that a size of 0 and one of 24 do not count as different formats.
    if (r.format.size == 0) r.format.size = 24; // the size the font is made with
    const uint32_t diff = UpdateCurrentFormat(d->currentFormat, r.format);
    auto& cache = d->tables.fontCache;
    // 0x300F covers bold, italic, underline, strike-out, font and size, the parts MakeLogFont
    // reads. A change of colour alone keeps the current font.
    if ((diff & 0x300F) || d->currentFont < 0 || d->currentFont >= static_cast<int>(cache.size())) {
        const RichLogFont lf = MakeLogFont(d, r.format);
        // Different formats can end in the same face: at zoom 100 sizes 26 and 27 both give height
        // 18, and the selected font stays.
        const bool keep = d->currentFont >= 0 && d->currentFont < static_cast<int>(cache.size()) &&
                          SameFace(cache[d->currentFont].face, lf);
        if (!keep) {
            int found = -1;
            for (size_t i = 0; i < cache.size(); ++i)
                if (SameFace(cache[i].face, lf)) {
                    found = static_cast<int>(i);
                    break;
                }
            if (found >= 0) {
                // A font found in the cache must be selected here; CacheFont selects a new one
                // itself in order to measure it.
                if (d->device) d->device->SelectFont(cache[found].font.get());
            } else {
                found = CacheFont(d, lf);
            }
            // A full cache makes no more fonts, so the nearest one stands in and has to be
            // selected too.
            if (found < 0 && !cache.empty()) {
                found = NearestFont(cache, lf);
                if (d->device) d->device->SelectFont(cache[found].font.get());
            }
            if (found >= 0) {
                cache[found].useCount++;
                d->currentFont = static_cast<int16_t>(found);
            }
        }
    }
    r.fontIndex = d->currentFont;
    return d->currentFont;
}

int32_t CachedCharWidth(const RichDocument* d, int fontIndex, uint8_t c) {
    const auto& cache = d->tables.fontCache;
    if (fontIndex < 0 || fontIndex >= static_cast<int>(cache.size())) return 0;
    const FontCacheEntry& e = cache[fontIndex];
    // Characters outside the measured range take the default width. An index outside the cache,
    // such as -1 for no font, measured 0 above.
    if (c < e.firstChar || c >= e.firstChar + e.widths.size()) return e.defaultWidth;
    return e.widths[c - e.firstChar];
}

void ReleaseRunFonts(RichDocument* d) {
    auto& cache = d->tables.fontCache;
    for (ParagraphGroup& g : d->groups)
        for (RichParagraph& p : g.paragraphs)
            for (TextRun& r : p.runs)
                if (r.fontIndex != -1) {
                    // The use counts live in the cache entries, so this has to run before
                    // FreeFontCache empties them.
                    if (r.fontIndex >= 0 && r.fontIndex < static_cast<int>(cache.size()))
                        cache[r.fontIndex].useCount--;
                    r.fontIndex = -1;
                }
}

void FreeFontCache(RichDocument* d) {
    // The device may still hold one of these fonts selected.
    if (d->device) d->device->SelectFont(nullptr);
    // Runs keep their indexes here, so a document that lives on needs ReleaseRunFonts first. On
    // destruction the runs disappear with the document.
    d->tables.fontCache.clear();
    d->currentFont = -1;
}

int64_t DocumentMemoryUsed(const RichDocument* d) {
    // An estimate from fixed record sizes; fonts and name tables are left out. One group with one
    // paragraph of 1 line, 2 words, 1 run and 11 characters gives 640 + 24 + 284 + 16 + 24 + 28 +
    // 11 = 1027.
    int64_t total = 640;
    for (const ParagraphGroup& g : d->groups) {
        total += 24;
        for (const RichParagraph& p : g.paragraphs)
            total += 284 + 16 * static_cast<int64_t>(p.lines.size()) + 12 * static_cast<int64_t>(p.words.size()) +
                     28 * static_cast<int64_t>(p.runs.size()) + static_cast<int64_t>(p.text.size());
    }
    return total;
}

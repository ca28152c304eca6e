#include "zrvs2/ZsText.h"

#include "platform/Text.h"
#include "zrvs2/ZsBlit.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZS_TEXT_AVX2 1
#endif

namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kMaxPixelSize = 2048; // larger asks are taken as this
constexpr uint8_t kNonAntialiasedQuality = 3;

// Windows face names and the installed faces drawn in their place: the Liberation fonts keep
// the metrics of the faces they stand for, so texts measure as their authors saw them.
struct FaceAlias {
    const char* name;
    const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial Narrow", "DejaVu Sans Condensed"}, // fonts-liberation2 has no narrow face
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Lucida Console", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},
    {"System", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"Georgia", "DejaVu Serif"},
};

// Windows-1252 characters 0x80 to 0x9F; the others are their own code points. Unassigned
// bytes show as themselves, as the system's own text routines do.
constexpr uint16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t CodePoint(uint8_t c) {
    return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c;
}

std::string Utf8(const char* text) {
    std::string out;
    for (; *text; ++text) {
        const uint32_t c = CodePoint(uint8_t(*text));
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The family asked of fontconfig: an alias, the name as given, or for an empty name the
// generic face its pitch and family bits ask for.
std::string FamilyFor(const ZsLogFont& face) {
    std::string name(face.faceName, strnlen(face.faceName, sizeof face.faceName));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (const FaceAlias& alias : kAliases)
        if (PlEqualsNoCase(name, alias.name)) return alias.family;
    if (!name.empty()) return Utf8(name.c_str());
    const unsigned family = face.pitchAndFamily & 0xF0, pitch = face.pitchAndFamily & 0x03;
    if (pitch == 1 || family == 0x30) return "Liberation Mono";
    if (family == 0x10) return "Liberation Serif";
    return "Liberation Sans";
}

// fontconfig's configuration is read once and given back at exit, so that a run leaves
// nothing behind.
bool StartFontconfig() {
    static const bool started = [] {
        if (!FcInit()) return false;
        std::atexit([] { FcFini(); });
        return true;
    }();
    return started;
}

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) made = nullptr;
        return made;
    }();
    return library;
}

struct Glyph {
    int32_t left = 0, top = 0; // of the bitmap, from the pen on the baseline (top upwards)
    int32_t width = 0, rows = 0;
    int32_t advance = 0;
    std::vector<uint8_t> coverage; // rows x width, 0..255, and kCoverageSlack zeros
};

} // namespace

struct ZsTextFont {
    ZsLogFont face{};
    FT_Face ft = nullptr;
    bool mono = false, embolden = false;
    ZsTextMetrics metrics;
    int32_t underlinePosition = 0, underlineThickness = 1; // below the baseline, pixels
    int32_t strikePosition = 0;                            // above the baseline
    std::unordered_map<uint32_t, Glyph> glyphs;
    // The glyphs of code points below 256 (most texts), found without hashing; the map's
    // elements never move.
    std::array<const Glyph*, 256> low{};

    ~ZsTextFont() {
        if (ft) FT_Done_Face(ft);
    }
    const Glyph& GlyphFor(uint32_t c) { return c < low.size() && low[c] ? *low[c] : FindGlyph(c); }
    const Glyph& FindGlyph(uint32_t c);
    int32_t AdvanceOf(uint32_t c);
};

// The advance alone, as FindGlyph finds it, without the bitmap: the glyph is loaded, not drawn.
int32_t ZsTextFont::AdvanceOf(uint32_t c) {
    if (c < low.size() && low[c]) return low[c]->advance;
    if (auto found = glyphs.find(c); found != glyphs.end()) return found->second.advance;
    const FT_Int32 load = FT_LOAD_DEFAULT | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(ft, c, load) != 0) return 0;
    if (embolden) FT_GlyphSlot_Embolden(ft->glyph);
    return int32_t((ft->glyph->advance.x + 32) >> 6);
}

const Glyph& ZsTextFont::FindGlyph(uint32_t c) {
    auto found = glyphs.find(c);
    if (found != glyphs.end()) return found->second;
    Glyph g;
    const FT_Int32 load = FT_LOAD_DEFAULT | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(ft, c, load) == 0) {
        FT_GlyphSlot slot = ft->glyph;
        if (embolden) FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = slot->bitmap;
            g.left = slot->bitmap_left, g.top = slot->bitmap_top;
            g.width = int32_t(b.width), g.rows = int32_t(b.rows);
            g.coverage.resize(size_t(g.width) * size_t(g.rows) + kZsCoverageSlack);
            for (int32_t y = 0; y < g.rows; ++y) {
                const uint8_t* row = b.buffer + ptrdiff_t(y) * b.pitch;
                for (int32_t x = 0; x < g.width; ++x)
                    g.coverage[size_t(y) * g.width + x] = b.pixel_mode == FT_PIXEL_MODE_MONO
                                                              ? (row[x >> 3] >> (7 - (x & 7)) & 1) * 255
                                                              : row[x];
            }
        }
        g.advance = int32_t((slot->advance.x + 32) >> 6);
    }
    const Glyph& made = glyphs.emplace(c, std::move(g)).first->second;
    if (c < low.size()) low[c] = &made;
    return made;
}

namespace {
uint64_t g_fontGeneration = 1;
} // namespace

uint64_t ZsTextFontGeneration() {
    return g_fontGeneration;
}

ZsTextFont* ZsTextFontCreate(const ZsLogFont* face) {
    if (!face || !Library() || !StartFontconfig()) return nullptr;
    ++g_fontGeneration;
    std::unique_ptr<ZsTextFont> font(new (std::nothrow) ZsTextFont);
    if (!font) return nullptr;
    font->face = *face;
    font->face.faceName[sizeof font->face.faceName - 1] = 0;
    font->mono = face->quality == kNonAntialiasedQuality;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    const std::string family = FamilyFor(font->face);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    const int weight = std::clamp(face->weight <= 0 ? 400 : face->weight, 1, 1000);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, face->italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    FcBool embolden = FcFalse;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    const int error =
        found ? FT_New_Face(Library(), reinterpret_cast<const char*>(file), index, &font->ft) : 1;
    FcPatternDestroy(match);
    if (error) {
        font->ft = nullptr;
        return nullptr;
    }
    font->embolden = embolden;

    // Sizes as Windows makes them: the cell is the face's Windows ascent plus descent.
    FT_Face ft = font->ft;
    const double units = ft->units_per_EM ? ft->units_per_EM : 2048;
    double winAscent = ft->ascender, winDescent = -ft->descender;
    double avgWidth = 0, strike = 0;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0)
            winAscent = os2->usWinAscent, winDescent = os2->usWinDescent;
        avgWidth = os2->xAvgCharWidth;
        strike = os2->yStrikeoutPosition;
    }
    if (winAscent + winDescent <= 0) winAscent = units * 0.9, winDescent = units * 0.2;
    const int64_t asked = face->height;
    double em;
    if (asked < 0)
        em = double(std::min<int64_t>(-asked, kMaxPixelSize));
    else
        em = std::min<double>(asked ? double(std::min<int64_t>(asked, kMaxPixelSize)) : kDefaultCellHeight,
                              kMaxPixelSize) *
             units / (winAscent + winDescent);
    const int ppem = std::max(1, int(std::lround(em)));
    ZsTextMetrics& m = font->metrics;
    m.ascent = int32_t(std::lround(winAscent * ppem / units));
    m.descent = int32_t(std::lround(winDescent * ppem / units));
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - ppem);
    m.averageWidth = int32_t(std::lround(avgWidth * ppem / units));
    int ppemX = 0;
    if (face->width > 0 && m.averageWidth > 0)
        ppemX =
            std::clamp(int(std::lround(double(ppem) * std::min(face->width, kMaxPixelSize) / m.averageWidth)),
                       1, kMaxPixelSize);
    if (FT_Set_Pixel_Sizes(ft, FT_UInt(ppemX), FT_UInt(ppem)) != 0) return nullptr;
    if (ppemX) m.averageWidth = std::min(face->width, kMaxPixelSize);
    if (m.averageWidth <= 0) m.averageWidth = std::max(1, font->GlyphFor('x').advance);
    m.maxWidth = int32_t((ft->size->metrics.max_advance + 63) >> 6);
    font->underlineThickness = std::max(1, int(std::lround(ft->underline_thickness * ppem / units)));
    font->underlinePosition = std::max(1, int(std::lround(-ft->underline_position * ppem / units)));
    font->strikePosition = strike > 0 ? int(std::lround(strike * ppem / units)) : m.ascent / 3;
    return font.release();
}

void ZsTextFontDelete(ZsTextFont* font) {
    if (!font || font == ZsTextSystemFont()) return;
    ++g_fontGeneration;
    delete font;
}

ZsTextFont* ZsTextSystemFont() {
    static ZsTextFont* font = [] {
        ZsLogFont face;
        face.height = kDefaultCellHeight;
        return ZsTextFontCreate(&face);
    }();
    return font;
}

int ZsTextFontGetMetrics(const ZsTextFont* font, ZsTextMetrics* metrics) {
    if (!font || !metrics) return 0;
    *metrics = font->metrics;
    return 1;
}

const ZsLogFont* ZsTextFontGetFace(const ZsTextFont* font) {
    return font ? &font->face : nullptr;
}

int32_t ZsTextFontAdvance(ZsTextFont* font, uint8_t character) {
    if (!font) font = ZsTextSystemFont();
    return font && font->ft ? font->AdvanceOf(CodePoint(character)) : 0;
}

namespace {

// Coverage rectangles: w x h pixels from d (rows dStride pixels apart) through coverage (rows
// cStride bytes apart), one call for a glyph's rows. Each row's first `room` pixels (at least w)
// may be read and written back as they are: a vector step may then take a whole vector where the
// glyph ends inside it, as pixels of no coverage come out unchanged.
void CoverRectPlain(ZsPixel* d, ptrdiff_t dStride, const uint8_t* coverage, ptrdiff_t cStride, int32_t w,
                    int32_t h, int32_t, ZsPixel colour) {
    colour &= kZsRgbMask;
    for (int32_t y = 0; y < h; ++y, d += dStride, coverage += cStride)
        for (int32_t i = 0; i < w; ++i)
            if (const uint32_t a = coverage[i]) d[i] = ZsOverPixel(colour | a << 24, d[i], a);
}

#if defined(ZS_TEXT_AVX2)
struct CoverConstants256 {
    __m256i rb, g, lowRb, byte, green, full, half, inverse, lanes, opaque;
};

// One step of eight pixels at `at`: the lanes `inside` the glyph's row (all of them when whole),
// the others read and written back as they are where the row has room (plain).
__attribute__((target("avx2"), always_inline)) inline void CoverStepAvx2(int* at, const uint8_t* coverage,
                                                                         __m256i inside, bool whole,
                                                                         bool plain,
                                                                         const CoverConstants256& k) {
    __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage)));
    if (!whole) a = _mm256_and_si256(a, inside);
    if (_mm256_testz_si256(a, a)) return;
    const __m256i dv =
        plain ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)) : _mm256_maskload_epi32(at, inside);
    const __m256i w = _mm256_add_epi32(a, _mm256_srli_epi32(a, 7)), v = _mm256_sub_epi32(k.full, w);
    const __m256i mixedRb = _mm256_and_si256(
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(k.rb, w),
                                           _mm256_mullo_epi32(_mm256_and_si256(dv, k.lowRb), v)),
                          8),
        k.lowRb);
    const __m256i mixedG = _mm256_and_si256(
        _mm256_add_epi32(_mm256_mullo_epi32(k.g, w),
                         _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(dv, 8), k.byte), v)),
        k.green);
    // Over an opaque destination the rule's alpha is 255 whatever the coverage.
    __m256i alpha;
    if (_mm256_testc_si256(dv, k.opaque)) {
        alpha = k.opaque;
    } else {
        const __m256i t = _mm256_add_epi32(
            _mm256_mullo_epi32(_mm256_srli_epi32(dv, 24), _mm256_sub_epi32(k.byte, a)), k.half);
        alpha = _mm256_slli_epi32(
            _mm256_add_epi32(a, _mm256_srli_epi32(_mm256_mullo_epi32(t, k.inverse), 23)), 24);
    }
    const __m256i out = _mm256_or_si256(_mm256_or_si256(mixedRb, mixedG), alpha);
    if (plain)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), out);
    else
        _mm256_maskstore_epi32(at, inside, out);
}

// Eight pixels a step with the arithmetic of ZsOverPixel: a coverage of 0 gives the destination
// back and 255 the colour, so no pixel needs a branch. t / 255 is (t * 0x8081) >> 23 for every
// t it meets (at most 255 * 255 + 127). Most glyphs are narrower than eight pixels: their rows
// take one step each, its lanes found once, and where the row has room that step is a plain
// load and store, far cheaper than the masked ones on some machines.
__attribute__((target("avx2"))) void CoverRectAvx2(ZsPixel* row, ptrdiff_t dStride,
                                                   const uint8_t* rowCoverage, ptrdiff_t cStride, int32_t n,
                                                   int32_t h, int32_t room, ZsPixel colour) {
    const CoverConstants256 k{_mm256_set1_epi32(int(colour & 0x00FF00FFu)),
                              _mm256_set1_epi32(int(colour >> 8 & 0xFF)),
                              _mm256_set1_epi32(0x00FF00FF),
                              _mm256_set1_epi32(0xFF),
                              _mm256_set1_epi32(0xFF00),
                              _mm256_set1_epi32(256),
                              _mm256_set1_epi32(127),
                              _mm256_set1_epi32(0x8081),
                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                              _mm256_set1_epi32(int(kZsAlphaMask))};
    if (n <= 8) {
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), k.lanes);
        const bool whole = n == 8, plain = room >= 8;
        for (int32_t y = 0; y < h; ++y, row += dStride, rowCoverage += cStride)
            CoverStepAvx2(reinterpret_cast<int*>(row), rowCoverage, inside, whole, plain, k);
        return;
    }
    for (int32_t y = 0; y < h; ++y, row += dStride, rowCoverage += cStride)
        for (int32_t i = 0; i < n; i += 8)
            CoverStepAvx2(reinterpret_cast<int*>(row + i), rowCoverage + i,
                          _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), k.lanes), n - i >= 8, room - i >= 8,
                          k);
}

// Sixteen pixels a step, as CoverRectAvx2 counts, with masks: a glyph's row (most are narrower
// than 16 pixels) is one step, and only the pixels it covers are read and written.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void
CoverRectAvx512(ZsPixel* row, ptrdiff_t dStride, const uint8_t* rowCoverage, ptrdiff_t cStride, int32_t n,
                int32_t h, int32_t, ZsPixel colour) {
    const __m512i rb = _mm512_set1_epi32(int(colour & 0x00FF00FFu)),
                  g = _mm512_set1_epi32(int(colour >> 8 & 0xFF));
    const __m512i lowRb = _mm512_set1_epi32(0x00FF00FF), byte = _mm512_set1_epi32(0xFF);
    const __m512i green = _mm512_set1_epi32(0xFF00), full = _mm512_set1_epi32(256);
    const __m512i half = _mm512_set1_epi32(127), inverse = _mm512_set1_epi32(0x8081);
    const __m512i opaque = _mm512_set1_epi32(int(kZsAlphaMask));
    const __mmask16 kAll = 0xFFFF; // the zero-masked shifts leave no lane undefined
    for (int32_t y = 0; y < h; ++y, row += dStride, rowCoverage += cStride) {
        for (int32_t i = 0; i < n; i += 16) {
            const __mmask16 inside = n - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - i)) - 1);
            const __m512i a =
                _mm512_maskz_cvtepu8_epi32(inside, _mm_maskz_loadu_epi8(inside, rowCoverage + i));
            const __mmask16 drawn = _mm512_test_epi32_mask(a, a);
            if (!drawn) continue;
            const __m512i dv = _mm512_maskz_loadu_epi32(drawn, row + i);
            const __m512i w = _mm512_add_epi32(a, _mm512_maskz_srli_epi32(kAll, a, 7)),
                          v = _mm512_sub_epi32(full, w);
            const __m512i mixedRb = _mm512_and_si512(
                _mm512_maskz_srli_epi32(kAll,
                                        _mm512_add_epi32(_mm512_mullo_epi32(rb, w),
                                                         _mm512_mullo_epi32(_mm512_and_si512(dv, lowRb), v)),
                                        8),
                lowRb);
            const __m512i mixedG = _mm512_and_si512(
                _mm512_add_epi32(
                    _mm512_mullo_epi32(g, w),
                    _mm512_mullo_epi32(_mm512_and_si512(_mm512_maskz_srli_epi32(kAll, dv, 8), byte), v)),
                green);
            __m512i alpha = opaque;
            if (_mm512_mask_cmpneq_epi32_mask(drawn, _mm512_and_si512(dv, opaque), opaque)) {
                const __m512i t = _mm512_add_epi32(
                    _mm512_mullo_epi32(_mm512_maskz_srli_epi32(kAll, dv, 24), _mm512_sub_epi32(byte, a)),
                    half);
                alpha = _mm512_maskz_slli_epi32(
                    kAll,
                    _mm512_add_epi32(a, _mm512_maskz_srli_epi32(kAll, _mm512_mullo_epi32(t, inverse), 23)),
                    24);
            }
            _mm512_mask_storeu_epi32(row + i, drawn,
                                     _mm512_or_si512(_mm512_or_si512(mixedRb, mixedG), alpha));
        }
    }
}
#endif

using CoverRect = void (*)(ZsPixel*, ptrdiff_t, const uint8_t*, ptrdiff_t, int32_t, int32_t, int32_t,
                           ZsPixel);
// The routine of each vector level, as far as the machine has it; the blits' level in force
// chooses among them.
struct CoverRects {
    CoverRect level[3] = {CoverRectPlain, CoverRectPlain, CoverRectPlain};
    CoverRects() {
#if defined(ZS_TEXT_AVX2)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) level[kZsVectorAvx2] = level[kZsVectorAvx512] = CoverRectAvx2;
        if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
            level[kZsVectorAvx512] = CoverRectAvx512;
#endif
    }
};
const CoverRects kCoverRects;

CoverRect CoverRectInForce() {
    return kCoverRects.level[std::clamp(ZsBlitVectorLevel(), int(kZsVectorSse2), int(kZsVectorAvx512))];
}

struct Char {
    uint32_t code;
    bool marked; // the character after a single '&'
};
struct Line {
    size_t begin = 0, end = 0; // characters
    int32_t width = 0;
};

// Pen advance of a character at pen position x from the line's start.
int32_t Advance(ZsTextFont& font, const Char& c, int32_t x, uint32_t flags) {
    if (c.code == '\t') {
        if (!(flags & kZsTextExpandTabs)) return font.GlyphFor(' ').advance;
        const int32_t stop = std::max(1, font.metrics.averageWidth * 8);
        return (x / stop + 1) * stop - x;
    }
    return font.GlyphFor(c.code).advance;
}

int32_t Width(ZsTextFont& font, const std::vector<Char>& chars, size_t begin, size_t end, uint32_t flags) {
    int32_t x = 0;
    for (size_t i = begin; i < end; ++i) x += Advance(font, chars[i], x, flags);
    return x;
}

bool IsBlank(uint32_t c) {
    return c == ' ' || c == '\t';
}

// Breaks the characters into lines at line ends and, with word breaks, between words.
void LayOut(ZsTextFont& font, const std::vector<Char>& chars, uint32_t flags, int32_t maxWidth,
            std::vector<Line>& lines) {
    lines.clear();
    const bool wrap = (flags & kZsTextWordBreak) && !(flags & kZsTextSingleLine);
    size_t i = 0;
    for (;;) {
        size_t end = i;
        while (end < chars.size() && chars[end].code != '\n') ++end;
        size_t lineEnd = end;
        if (lineEnd > i && chars[lineEnd - 1].code == '\r') --lineEnd; // CR LF ends a line once
        size_t start = i;
        int32_t fitted = -1; // the width of start..lineEnd when the words took all of it
        while (wrap && start < lineEnd) {
            // Take words while they fit; a word wider than the line stays whole on its own line.
            // The width from the line's start grows word by word, as a tab's stop depends on it.
            size_t cut = start, k = start;
            int32_t taken = 0; // of start..k
            while (k < lineEnd) {
                size_t wordEnd = k;
                int32_t x = taken;
                for (bool blank : {true, false})
                    for (; wordEnd < lineEnd && IsBlank(chars[wordEnd].code) == blank; ++wordEnd)
                        x += Advance(font, chars[wordEnd], x, flags);
                if (cut > start && x > maxWidth) break;
                cut = k = wordEnd;
                taken = x;
            }
            if (cut >= lineEnd) {
                fitted = taken;
                break;
            }
            size_t shownEnd = cut;
            while (shownEnd > start && IsBlank(chars[shownEnd - 1].code)) --shownEnd;
            lines.push_back({start, shownEnd, Width(font, chars, start, shownEnd, flags)});
            start = cut;
            while (start < lineEnd && IsBlank(chars[start].code)) ++start; // blanks at a break vanish
        }
        lines.push_back({start, lineEnd, fitted >= 0 ? fitted : Width(font, chars, start, lineEnd, flags)});
        if (end >= chars.size()) break;
        i = end + 1;
    }
}

struct Buffers {
    std::vector<Char> chars;
    std::vector<Line> lines;
    std::vector<ZsPixel> scratch;
};

// How the coverage reaches the surface: through the ink's row routine, or, for a plain copy
// (most text), blended straight in the same way without a row of pixels made first.
struct Pen {
    ZsPixel colour;
    CoverRect cover;
    ZsInkRow row;
    const ZsInk& ink;
    bool plain;
    std::vector<ZsPixel>& scratch;
};

// Draws coverage rows (none: full coverage) in the pen's colour, clipped. The coverage is
// readable kZsCoverageSlack bytes past its last row.
void Paint(ZsSurface* s, const ZsRect& clip, int32_t x, int32_t y, int32_t w, int32_t h,
           const uint8_t* coverage, int32_t coverageStride, const Pen& pen) {
    const int32_t l = std::max(x, clip.left), r = std::min(x + w, clip.right);
    const int32_t t = std::max(y, clip.top), b = std::min(y + h, clip.bottom);
    if (l >= r || t >= b) return;
    const ZsPixel colour = pen.colour & kZsRgbMask;
    if (pen.plain && coverage) {
        pen.cover(s->Row(t) + l, s->stride, coverage + ptrdiff_t(t - y) * coverageStride + (l - x),
                  coverageStride, r - l, b - t, s->width - l, colour);
        return;
    }
    if (pen.plain) {
        for (int32_t yy = t; yy < b; ++yy) std::fill_n(s->Row(yy) + l, r - l, colour | kZsAlphaMask);
        return;
    }
    std::vector<ZsPixel>& scratch = pen.scratch;
    scratch.resize(size_t(r - l));
    for (int32_t yy = t; yy < b; ++yy) {
        for (int32_t xx = l; xx < r; ++xx) {
            const uint32_t a = coverage ? coverage[ptrdiff_t(yy - y) * coverageStride + (xx - x)] : 255;
            scratch[size_t(xx - l)] = colour | a << 24;
        }
        pen.row(s->Row(yy) + l, scratch.data(), r - l, pen.ink);
    }
}

} // namespace

int ZsSurfaceDrawText(ZsSurface* surface, const char* text, int length, ZsRect* rect, uint32_t flags,
                      uint32_t colour, ZsTextFont* font, int effect, int parameter) {
    if (!text || !rect) return 0;
    if (!font) font = ZsTextSystemFont();
    if (!font) return 0;
    const bool measure = flags & kZsTextMeasure;
    if (!measure && (!surface || !surface->pixels)) return 0;
    // A count never reads past the text's end byte.
    const size_t n = length < 0 ? std::strlen(text) : strnlen(text, size_t(length));

    // Kept from call to call: no allocation for each text drawn.
    // The library is loaded with the program, so its few thread-local bytes are reached directly.
    thread_local Buffers buffers __attribute__((tls_model("initial-exec")));
    std::vector<Char>& chars = buffers.chars;
    std::vector<Line>& lines = buffers.lines;
    chars.clear();
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = uint8_t(text[i]);
        bool marked = false;
        if (c == '&' && !(flags & kZsTextNoPrefix)) {
            if (++i >= n) break;
            c = uint8_t(text[i]);
            marked = c != '&';
        }
        uint32_t code = CodePoint(c);
        if ((flags & kZsTextSingleLine) && (code == '\r' || code == '\n')) code = ' ';
        chars.push_back({code, marked});
    }

    const ZsTextMetrics& m = font->metrics;
    const int64_t rectWidth = int64_t(rect->right) - rect->left,
                  rectHeight = int64_t(rect->bottom) - rect->top;
    LayOut(*font, chars, flags, int32_t(std::clamp<int64_t>(rectWidth, 0, INT32_MAX)), lines);
    const int64_t height = int64_t(lines.size()) * m.height;
    int32_t widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);

    int64_t top = rect->top;
    if (flags & kZsTextSingleLine) {
        if (flags & kZsTextBottom)
            top = rect->bottom - height;
        else if (flags & kZsTextVCentre)
            top = rect->top + (rectHeight - height) / 2;
    }
    const bool placedVertically = (flags & kZsTextSingleLine) && (flags & (kZsTextBottom | kZsTextVCentre));
    const int64_t answer64 = placedVertically ? top - rect->top + height : height;
    const int answer = int(std::clamp<int64_t>(answer64, INT32_MIN, INT32_MAX));
    if (measure) {
        rect->right = int32_t(std::min<int64_t>(int64_t(rect->left) + widest, INT32_MAX));
        rect->bottom = int32_t(std::min<int64_t>(int64_t(rect->top) + height, INT32_MAX));
        return answer;
    }

    ZsRect clip = ZsSurfaceDrawableRect(surface);
    if (!(flags & kZsTextNoClip)) clip = ZsIntersectRect(clip, *rect);
    if (ZsRectIsEmpty(clip)) return answer;
    ZsInk ink = ZsMakeInk(nullptr, 0, effect, parameter);
    ink.transparency = 2; // coverage travels as alpha
    const ZsInkRow row = ZsSelectInkRow(ink);
    const ZsInk plainInk{kZsInkCopy, 0, ink.transparency, 0};
    const Pen pen{ZsColourToPixel(colour),         CoverRectInForce(), row, ink,
                  row == ZsSelectInkRow(plainInk), buffers.scratch};
    const int32_t lineThickness = font->underlineThickness;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const int64_t y = top + int64_t(li) * m.height;
        if (y >= clip.bottom || y + m.height <= clip.top) continue;
        int64_t x = rect->left;
        if (flags & kZsTextRight)
            x = rect->right - line.width;
        else if (flags & kZsTextCentre)
            x = rect->left + (rectWidth - line.width) / 2;
        if (x >= clip.right || x + line.width <= clip.left) continue;
        const int32_t baseline = int32_t(y + m.ascent), lineX = int32_t(x);
        int32_t at = 0; // the pen, from the line's start
        for (size_t i = line.begin; i < line.end; ++i) {
            const Char& c = chars[i];
            int32_t advance;
            if (c.code != '\t') {
                const Glyph& g = font->GlyphFor(c.code); // its advance with it: one look-up
                advance = g.advance;
                if (g.width > 0)
                    Paint(surface, clip, lineX + at + g.left, baseline - g.top, g.width, g.rows,
                          g.coverage.data(), g.width, pen);
            } else {
                advance = Advance(*font, c, at, flags);
            }
            if (c.marked || font->face.underline)
                Paint(surface, clip, lineX + at, baseline + font->underlinePosition, advance, lineThickness,
                      nullptr, 0, pen);
            if (font->face.strikeOut)
                Paint(surface, clip, lineX + at, baseline - font->strikePosition, advance, lineThickness,
                      nullptr, 0, pen);
            at += advance;
        }
    }
    return answer;
}

void ZsCoverRow(ZsPixel* row, const uint8_t* coverage, int32_t n, ZsPixel colour) {
    if (row && coverage && n > 0) CoverRectInForce()(row, 0, coverage, 0, n, 1, n, colour);
}

/*
 * Draws rich text on a ZsSurface and supplies the fonts and character widths that layout needs.
 * Without a surface the drawing calls do nothing, while creating and measuring fonts still works.
 * SelectFont keeps a plain pointer that later text drawing uses, so a font must outlive its
 * selection. Code that writes pixels directly tests them against the drawable rectangle itself.
 */
#include "player/richtext/RichSurfaceDevice.h"

#include "player/runtime/Alloc.h"
#include "zrvs2/ZsPixel.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsText.h"

#include <algorithm>
#include <vector>

namespace {

// Owns its ZsTextFont and deletes it on destruction. The static_casts in this device rely on each
// font passed to it being of this class.
class SurfaceFont : public RichFont {
public:
    explicit SurfaceFont(ZsTextFont* f) : font(f) {}
    ~SurfaceFont() override { ZsTextFontDelete(font); }
    ZsTextFont* font;
};

constexpr uint32_t kSingleLine = kZsTextSingleLine | kZsTextNoPrefix | kZsTextNoClip;
// Width tables begin at this character, so 'A' (65) is at index 65 - 32 = 33.
constexpr uint8_t kFirstMeasured = 32;

void Plot(ZsSurface* s, int x, int y, ZsPixel pixel) {
    const ZsRect r = ZsSurfaceDrawableRect(s);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) s->Row(y)[x] = pixel;
}

} // namespace

RichSurfaceDevice::RichSurfaceDevice(ZsSurface* surface) : surface_(surface) {}

RichSurfaceDevice::~RichSurfaceDevice() {
    // Gives the surface back the clip it had before, so the surface must still exist when the
    // device is destroyed.
    SetClip(nullptr);
}

ZsTextFont* RichSurfaceDevice::Selected() const {
    return state_.font ? static_cast<SurfaceFont*>(state_.font)->font : ZsTextSystemFont();
}

std::unique_ptr<RichFont> RichSurfaceDevice::CreateFont(const RichLogFont& face) {
    ZsTextFont* font = ZsTextFontCreate(&face);
    if (!font) return nullptr;
    std::unique_ptr<RichFont> made;
    // Until the wrapper exists nothing owns the font, so a failed allocation has to delete it
    // here. Afterwards the wrapper's destructor does so.
    if (!TryWithRetry([&] { made = std::make_unique<SurfaceFont>(font); })) ZsTextFontDelete(font);
    return made;
}

bool RichSurfaceDevice::Metrics(RichFont* font, RichFontMetrics& out) {
    // Null means the system font, as in Selected, so that text is measured with the font it is
    // drawn in.
    ZsTextFont* f = font ? static_cast<SurfaceFont*>(font)->font : ZsTextSystemFont();
    ZsTextMetrics m;
    if (!ZsTextFontGetMetrics(f, &m)) return false;
    out.height = m.height;
    out.ascent = m.ascent;
    // Control characters (the paragraph mark among them) take no room.
    out.defaultWidth = 0;
    out.firstChar = kFirstMeasured;
    out.widths.assign(256 - kFirstMeasured, 0);
    for (int c = kFirstMeasured; c < 256; ++c)
        out.widths[c - kFirstMeasured] = ZsTextFontAdvance(f, uint8_t(c));
    return true;
}

void RichSurfaceDevice::SelectFont(RichFont* font) {
    state_.font = font;
}

// Clips do not nest: the earlier one is undone before the new one is applied. On a surface clipped
// to 0..100, setting 10..50 and then 40..90 leaves 40..90, not 40..50. Null only restores.
void RichSurfaceDevice::SetClip(const RichRect* clip) {
    if (!surface_) return;
    if (clipped_) {
        const ZsRect saved{savedClip_[0], savedClip_[1], savedClip_[2], savedClip_[3]};
        ZsSurfaceSetClip(surface_, &saved);
        clipped_ = false;
    }
    if (!clip) return;
    ZsRect now;
    ZsSurfaceGetClip(surface_, &now);
    savedClip_[0] = now.left, savedClip_[1] = now.top, savedClip_[2] = now.right, savedClip_[3] = now.bottom;
    // Intersecting means a caller can narrow the surface's own clip but not widen it.
    const ZsRect within = ZsIntersectRect(now, ZsRect{clip->left, clip->top, clip->right, clip->bottom});
    ZsSurfaceSetClip(surface_, &within);
    clipped_ = true;
}

void RichSurfaceDevice::FillRect(const RichRect& r, uint32_t colour) {
    if (surface_ && r.right > r.left && r.bottom > r.top)
        ZsSurfaceFillRect(surface_, r.left, r.top, r.right - r.left, r.bottom - r.top, colour & kZsRgbMask);
}

void RichSurfaceDevice::HatchRect(const RichRect& r, uint32_t colour) {
    if (!surface_) return;
    const ZsPixel pixel = ZsColourToPixel(colour);
    // Rising lines every 8 pixels, fixed to the surface so that neighbouring boxes join up.
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            if (((x + y) & 7) == 0) Plot(surface_, x, y, pixel);
}

// Fills by the non-zero winding rule, row by row: edges crossing the row's centre line are sorted
// by x, and the spans between crossings are painted while the running winding is not 0.
void RichSurfaceDevice::FillPolygon(const RichDevicePoint* p, int count, uint32_t colour) {
    if (!surface_ || count < 3) return;
    const ZsPixel pixel = ZsColourToPixel(colour);
    int32_t top = p[0].y, bottom = p[0].y;
    for (int i = 1; i < count; ++i) top = std::min(top, p[i].y), bottom = std::max(bottom, p[i].y);
    const ZsRect drawable = ZsSurfaceDrawableRect(surface_);
    // Limiting the rows here keeps Row(y) valid below without a test for each pixel.
    top = std::max(top, drawable.top), bottom = std::min(bottom, drawable.bottom);
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Crossing> crossings;
    for (int32_t y = top; y < bottom; ++y) {
        const double cy = y + 0.5; // pixel centres
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const RichDevicePoint& a = p[i];
            const RichDevicePoint& b = p[(i + 1) % count];
            // Skips edges with both ends on the same side of the centre line. Horizontal edges are
            // among them, so the division below never has a zero divisor.
            if ((a.y <= cy) == (b.y <= cy)) continue;
            // An edge from (0,0) to (10,10) meets row 3, whose centre is 3.5, at x = 3.5. Its
            // winding is 1 because it runs downwards.
            crossings.push_back({a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y), b.y > a.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].winding;
            if (winding == 0) continue;
            // Both ends round the same way, so spans sharing a crossing neither overlap nor leave
            // a gap: 3.5 ends one at 4 and starts the next at 4.
            const int32_t from = std::max<int32_t>(drawable.left, int32_t(crossings[i].x + 0.5));
            const int32_t to = std::min<int32_t>(drawable.right, int32_t(crossings[i + 1].x + 0.5));
            for (int32_t x = from; x < to; ++x) surface_->Row(y)[x] = pixel;
        }
    }
}

void RichSurfaceDevice::TextOut(int32_t x, int32_t y, const char* text, int count, uint32_t colour) {
    if (!surface_ || count <= 0) return;
    ZsTextFont* font = Selected();
    ZsTextMetrics m;
    if (!ZsTextFontGetMetrics(font, &m)) return;
    // The given y is the baseline: with y 100, ascent 12 and height 15 the box runs from 88 to
    // 103. Its right edge is the largest surface side, so the box does not need the text's width.
    ZsRect r{x, y - m.ascent, kZsSurfaceMaxSide, y - m.ascent + m.height};
    ZsSurfaceDrawText(surface_, text, count, &r, kSingleLine, colour & kZsRgbMask, font, 0, 0);
}

void RichSurfaceDevice::DottedLine(int32_t x0, int32_t x1, int32_t y, uint32_t colour) {
    if (!surface_) return;
    const ZsPixel pixel = ZsColourToPixel(colour);
    for (int32_t x = x0; x < x1; x += 2) Plot(surface_, x, y, pixel);
}

// Inverts every other pixel along the border with XOR, so drawing the same rectangle again
// restores what was there.
void RichSurfaceDevice::FocusRect(const RichRect& r) {
    if (!surface_ || r.right <= r.left || r.bottom <= r.top) return;
    const ZsRect drawable = ZsSurfaceDrawableRect(surface_);
    auto invert = [&](int32_t x, int32_t y) {
        if (x >= drawable.left && x < drawable.right && y >= drawable.top && y < drawable.bottom)
            surface_->Row(y)[x] ^= kZsRgbMask;
    };
    for (int32_t x = r.left; x < r.right; x += 2) invert(x, r.top), invert(x, r.bottom - 1);
    // The sides start two pixels down and stop before the bottom row, because inverting a corner
    // pixel the rows already took would cancel it.
    for (int32_t y = r.top + 2; y < r.bottom - 1; y += 2) invert(r.left, y), invert(r.right - 1, y);
}

/*
 * Paints the part of a laid-out document that meets a given rectangle. DrawDocument lends the
 * device to the document for the length of the call, walks the current group's paragraphs from top
 * to bottom and gives DrawParagraph the band of each that is in view. DrawParagraph fills the gaps
 * between lines and sends every line in the band through DrawLine once per pass. DrawLine cuts
 * words where the run changes, and DrawSegment paints each piece from d->currentFormat, so the
 * run's font must be selected before each piece.
 */
#include "player/richtext/RichDrawing.h"

#include "player/richtext/RichLayout.h"
#include "player/richtext/RichPositions.h"

#include <algorithm>

namespace {

// Passes are compared for equality, one at a time, and are not combined into a mask.
constexpr uint32_t kPassBoxes = 0x100, kPassMarkers = 0x200, kPassText = 0x400;
constexpr char kMarkGlyph = static_cast<char>(0xB6);
constexpr int kMaxOutlineWidth = 16;

// Points 1 to 9 hang off the box's left edge, 10 to 17 off its right; units of 1/99 of its height.
constexpr int kMarker[kMarkerPoints][2] = {{0, 0},    {-50, 0},  {-15, 15}, {-60, 20}, {-20, 40}, {-80, 50},
                                           {-35, 70}, {-115, 99}, {0, 99},  {50, 99},  {15, 70},  {60, 50},
                                           {20, 40},  {80, 20},  {35, 15},  {115, 0},  {0, 0}};

bool Opaque(const RichDocument* d, uint32_t flags) {
    return !(d->flags & kDocTransparent) || (flags & kDrawGaps);
}

void Fill(RichDocument* d, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    if (left < right && top < bottom) d->device->FillRect({left, top, right, bottom}, colour);
}

// Overlap of two vertical spans, widened to both horizontal extents; false when they do not meet.
bool Band(const RichRect& a, const RichRect& b, RichRect* out) {
    // Spans that only touch do not meet: 0 to 20 and 20 to 40 give top 20 and bottom 20, hence
    // false.
    const int32_t top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
    if (top >= bottom) return false;
    *out = {std::min(a.left, b.left), top, std::max(a.right, b.right), bottom};
    return true;
}

// The 64-bit result keeps a negative "no such colour" apart from every 32-bit colour value.
uint32_t ColourOr(const RichDocument* d, int index, uint32_t otherwise) {
    const int64_t c = ColourAt(d, index);
    return c < 0 ? otherwise : static_cast<uint32_t>(c);
}

void DrawSegmentText(RichDocument* d, const CharFormat& f, int32_t x, int32_t y, const char* text, int count,
                     uint32_t colour) {
    RichDevice* dc = d->device;
    if (!(f.flags & kRunOutline)) {
        dc->TextOut(x, y, text, count, colour);
        return;
    }
    // Each pixel of width costs about 4n draws of the text, every loop: wider outlines (the width
    // comes from the file) are drawn at the cap.
    const int n = f.outlineWidth == 0 ? 1 : std::min<int>(f.outlineWidth, kMaxOutlineWidth);
    // The four straight arms come first, then the loops below add the diagonal offsets in a
    // diamond. For n = 2 that is 8 draws on the arms and 12 with |dx| + |dy| up to 3.
    for (int i = 1; i <= n; ++i) {
        dc->TextOut(x - i, y, text, count, colour);
        dc->TextOut(x + i, y, text, count, colour);
        dc->TextOut(x, y - i, text, count, colour);
        dc->TextOut(x, y + i, text, count, colour);
    }
    for (int dy = -n; dy <= n; ++dy)
        for (int dx = -n; dx <= n; ++dx)
            if (dx != 0 && dy != 0 && std::abs(dx) + std::abs(dy) <= n + 1) dc->TextOut(x + dx, y + dy, text, count, colour);
    // The outline colour fills the letters; the text colour made their border.
    const uint32_t inside = f.outlineColour > 0 ? ColourOr(d, f.outlineColour, d->backgroundColour) : d->backgroundColour;
    // Drawn last, so that it covers the middle of the smeared copies and leaves only their rim
    // visible.
    dc->TextOut(x, y, text, count, AdjustColour(d, inside));
}

// Paints what one pass needs of a single-run piece; count must be at least 1, because the last
// character is read at once.
void DrawSegment(RichDocument* d, int32_t x, int32_t y, const RichRect& box, const char* text, int count,
                 uint32_t pass) {
    const CharFormat& f = d->currentFormat;
    const char last = text[count - 1];
    const bool mark = last == '\n', tab = last == '\t';
    if (mark || tab) {
        if (!(d->flags & kDocShowHidden)) return;
        if (mark) text = &kMarkGlyph, count = 1;
    }
    uint32_t tc = (f.flags & kRunTextColour) ? ColourOr(d, f.textColour, d->defaultTextColour) : d->defaultTextColour;
    uint32_t bc = (f.flags & kRunBackColour) ? ColourOr(d, f.backColour, d->backgroundColour) : d->backgroundColour;
    // The swap comes before the passes are told apart, so box, marker and letters all see the
    // exchanged colours: red on white becomes a red box with white letters.
    if (f.flags & kRunInverse) std::swap(tc, bc);
    const bool hidden = f.flags & kRunHidden;
    if (pass == kPassBoxes && !mark) {
        // An inverse run with its own text colour needs a box even without a back colour, since bc
        // now holds that text colour.
        const bool inverseBox = (f.flags & kRunInverse) && (f.flags & kRunTextColour);
        if ((f.flags & kRunBackColour) || inverseBox) d->device->FillRect(box, AdjustColour(d, bc));
        // The hatch colour goes to the device as it is.
        if (f.flags & kRunHatch) d->device->HatchRect(box, ColourOr(d, f.hatchColour, 0));
    } else if (pass == kPassMarkers && (f.flags & kRunMarker) && (!hidden || (d->flags & kDocShowHidden))) {
        RichDevicePoint points[kMarkerPoints];
        MarkerPolygon(box, points);
        d->device->FillPolygon(points, kMarkerPoints, AdjustColour(d, bc));
    } else if (pass == kPassText) {
        const uint32_t colour = AdjustColour(d, mark ? d->defaultTextColour : tc);
        if (!hidden) {
            DrawSegmentText(d, f, x, y, text, count, colour);
        } else if (d->flags & kDocShowHidden) {
            DrawSegmentText(d, f, x, y, text, count, colour);
            d->device->DottedLine(x, box.right, box.bottom - 1, AdjustColour(d, tc));
        }
    }
}

// Draws one pass of a line, with l as the line's rectangle in view pixels. The word range and each
// word's characters are clamped to what the paragraph holds.
void DrawLine(RichDocument* d, RichParagraph& p, const TextLine& line, const RichRect& l, uint32_t pass) {
    if (p.runs.empty()) return; // no text to draw
    const int32_t z = d->zoom, height = l.bottom - l.top;
    const int last = std::min<int>(line.firstWord + line.wordCount, static_cast<int>(p.words.size()));
    for (int w = std::max<int>(line.firstWord, 0); w < last; ++w) {
        const TextWord& word = p.words[w];
        int32_t x = TwipsToPixels(word.x, z) + l.left;
        const int32_t baseline = TwipsToPixels(word.ascent, z) + l.top;
        RichRect box{x, l.top, l.left + TwipsToPixels(word.x + word.width, z), l.top + height};
        const int end = std::min<int>(word.start + word.length, p.TextLength());
        // A word from 10 to 17 over a run that starts at 8 with length 6 is cut at 14: the first
        // piece is 10 to 13, the second 14 to 17.
        for (int c = std::max<int>(word.start, 0); c < end;) {
            const int run = RunAt(p, c);
            const TextRun& r = p.runs[run];
            // The segment goes to the run's end (a character no run holds is one of its own).
            const int stop =
                r.start <= c && c < r.start + r.length ? std::min(end, r.start + r.length) : c + 1;
            SelectRunFont(d, p, c);
            const int32_t width = SegmentWidth(d, p, run, c, stop, word.x);
            // The next piece starts where this measured width ends, so neighbouring boxes join
            // without a gap or an overlap.
            box.right = box.left + width;
            DrawSegment(d, x, baseline, box, p.text.data() + c, stop - c, pass);
            x += width;
            box.left = box.right;
            c = stop;
        }
    }
}

void DrawParagraph(RichDocument* d, RichParagraph& p, const RichRect& band, uint32_t brush, uint32_t flags) {
    const bool opaque = Opaque(d, flags);
    int32_t previousBottom = band.top;
    for (const TextLine& line : p.lines) {
        const RichRect l = DocumentRectToView(d, LineRect(d, p, line));
        if (opaque && previousBottom < l.top) Fill(d, band.left, previousBottom, band.right, l.top, brush);
        // Updated before the band test, so that lines out of view still move the point from which
        // the next gap is measured.
        previousBottom = l.bottom;
        RichRect overlap;
        if (!Band(l, band, &overlap)) continue;
        if (opaque) Fill(d, overlap.left, overlap.top, overlap.right, overlap.bottom, brush);
        // The whole line finishes one pass before the next begins; markers reach beyond their own
        // box, and text painted word by word could be covered by a neighbour's marker.
        for (uint32_t pass : {kPassBoxes, kPassMarkers, kPassText}) DrawLine(d, p, line, l, pass);
    }
    if (opaque && previousBottom < band.bottom) Fill(d, band.left, previousBottom, band.right, band.bottom, brush);
}

void DrawFocusWord(RichDocument* d) {
    RichRect r;
    if (RectFromPosition(d, &r, d->focusPosition, kItemWord)) d->device->FocusRect(DocumentRectToView(d, r));
}

} // namespace

// Scales the marker table to the box height with integer division towards zero. With a height of
// 20, point 2 lies at left - 11 (20 * -50 / 99 = -10, less 1) and point 10 at right + 10 on the
// bottom edge.
void MarkerPolygon(const RichRect& box, RichDevicePoint* out) {
    const int32_t h = box.bottom - box.top;
    for (int i = 0; i < kMarkerPoints; ++i) {
        const int32_t dx = h * kMarker[i][0] / 99;
        out[i].x = i < 9 ? dx + box.left - 1 : box.right + dx;
        out[i].y = box.top + h * kMarker[i][1] / 99;
    }
}

void DrawDocument(RichDocument* d, RichDevice* device, const RichRect* rect, uint32_t flags) {
    if (!d || !device) return;
    const RichRect r = rect ? DocumentRectToView(d, *rect) : d->view;
    const uint32_t brush = AdjustColour(d, d->backgroundColour);
    // Goes straight to the device parameter, because d->device is not set until there is content
    // to draw.
    if ((flags & kDrawBackground) && !(d->flags & kDocTransparent)) device->FillRect(r, brush);
    if (!(flags & kDrawContent) || d->groups.empty()) return;
    // The helpers reach the device only through this pointer. It must stay set until
    // RestoreDcState has run and is cleared before returning.
    d->device = device;
    if (flags & kDrawClip) device->SetClip(&r);
    SaveDcState(d);
    // Font and colours noted during an earlier draw may belong to another device, so they are
    // reset before the first run is selected.
    d->currentFont = -1;
    d->currentFormat.textColour = -1;
    d->currentFormat.backColour = -1;
    const bool opaque = Opaque(d, flags);
    int32_t lowest = r.top;
    for (RichParagraph& p : CurrentGroup(d).paragraphs) {
        const RichRect pr = DocumentRectToView(d, p.rect);
        lowest = std::max(lowest, pr.bottom);
        RichRect band;
        if (!Band(pr, r, &band)) {
            // Relies on paragraphs being stored from top to bottom: once one starts below the
            // rectangle, the later ones do too.
            if (r.bottom < pr.top) break;
            continue;
        }
        DrawParagraph(d, p, band, brush, flags);
    }
    // Covers the area below the last paragraph. Paragraphs above the rectangle count towards
    // lowest as well, but it never falls below r.top.
    if (opaque && lowest < r.bottom) Fill(d, r.left, lowest, r.right, r.bottom, brush);
    if (d->focusFlag) DrawFocusWord(d);
    RestoreDcState(d);
    d->device = nullptr;
    if (flags & kDrawClip) device->SetClip(nullptr);
}

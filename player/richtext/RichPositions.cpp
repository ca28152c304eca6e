/*
 * Translates between places on screen, places in a laid-out document and the groups, paragraphs,
 * lines and words that hold them. Group and paragraph rectangles are document pixels, while lines
 * and words are kept in twips relative to their paragraph and line, so their rectangles are scaled
 * by the zoom on each request. The document is only read here, and it must have been laid out
 * first. The pointers handed back point into its own vectors, so an edit or a new layout can leave
 * them dangling.
 */
#include "player/richtext/RichPositions.h"

#include <algorithm>
#include <cstring>

namespace {
// A place beyond the 32-bit range is held at its end: it is off any surface and any text alike.
int32_t Held(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
} // namespace

RichPoint DocumentToView(const RichDocument* d, RichPoint p) {
    // The sum runs in 64 bits before Held cuts it: x = 2147483647 with view.left 10 and no scroll
    // would overflow int32_t, and comes out as 2147483647 instead.
    return {Held(int64_t{p.x} + d->view.left - d->scrollX), Held(int64_t{p.y} + d->view.top - d->scrollY)};
}

RichPoint ViewToDocument(const RichDocument* d, RichPoint p) {
    // Undoes DocumentToView unless a value was held at the range's end: with view.left 10 and
    // scrollX 100, view x 30 becomes document x 120, which maps back to 30.
    return {Held(int64_t{p.x} + d->scrollX - d->view.left), Held(int64_t{p.y} + d->scrollY - d->view.top)};
}

RichRect DocumentRectToView(const RichDocument* d, RichRect r) {
    const RichPoint a = DocumentToView(d, RichPoint{r.left, r.top}), b = DocumentToView(d, RichPoint{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

// Line positions count from the paragraph's left edge and from below its space before, hence
// yOffset in both vertical edges. Each edge is scaled as one sum, not as a scaled top plus a
// scaled height, so a line's bottom and the next line's top come from the same twips and meet on
// the same pixel.
RichRect LineRect(const RichDocument* d, const RichParagraph& p, const TextLine& l) {
    const int32_t z = d->zoom, yo = p.yOffset;
    return {p.rect.left + TwipsToPixels(l.x, z), p.rect.top + TwipsToPixels(l.y + yo, z),
            p.rect.left + TwipsToPixels(l.x + l.width, z), p.rect.top + TwipsToPixels(l.y + l.height + yo, z)};
}

int LineOfCharacter(const RichParagraph& p, int character) {
    // Words cover the text in order and lines take them in order.
    const auto word = std::upper_bound(p.words.begin(), p.words.end(), character,
                                       [](int at, const TextWord& w) { return at < w.start; });
    // An offset at the very end of the text is past the last word and gives 0 too, so a caller
    // cannot tell a miss from the first line.
    if (word == p.words.begin() || character >= (word - 1)->start + (word - 1)->length) return 0;
    const int w = static_cast<int>(word - p.words.begin()) - 1;
    const auto line = std::upper_bound(p.lines.begin(), p.lines.end(), w,
                                       [](int at, const TextLine& l) { return at < l.firstWord; });
    if (line == p.lines.begin() || w >= (line - 1)->firstWord + (line - 1)->wordCount) return 0;
    return static_cast<int>(line - p.lines.begin()) - 1;
}

static const ParagraphGroup* GroupAt(const RichDocument* d, int group) {
    if (group < 0 || group >= static_cast<int>(d->groups.size())) return nullptr;
    return &d->groups[group];
}

// The type decides which fields of the position are read and what the returned pointer really
// points to, so the caller must cast it to match. When null is returned, out has not been written.
const void* RectFromPosition(const RichDocument* d, RichRect* out, const TextPosition& pos, int type) {
    const ParagraphGroup* g = GroupAt(d, pos.group);
    if (!g) return nullptr;
    if (type == kItemGroup) {
        *out = g->rect;
        return g;
    }
    const RichParagraph* p = ParagraphAt(d, pos);
    if (!p) return nullptr;
    if (type == kItemParagraph) {
        *out = p->rect;
        return p;
    }
    if (type == kItemLine) {
        if (pos.line < 0 || pos.line >= static_cast<int>(p->lines.size())) return nullptr;
        *out = LineRect(d, *p, p->lines[pos.line]);
        return &p->lines[pos.line];
    }
    if (type != kItemWord) return nullptr;
    if (pos.character < 0 || pos.character >= static_cast<int>(p->text.size())) return nullptr;
    if (pos.word < 0 || pos.word >= static_cast<int>(p->words.size()) || p->lines.empty()) return nullptr;
    // The line comes from pos.character and not from pos.line. The word must then lie on that
    // line, so a position whose word and character are on different lines gives null.
    const TextLine& l = p->lines[LineOfCharacter(*p, pos.character)];
    if (pos.word < l.firstWord || pos.word >= l.firstWord + l.wordCount) return nullptr;
    const TextWord& w = p->words[pos.word];
    const RichRect lr = LineRect(d, *p, l);
    // The word's x counts from the start of its line, whose rectangle already includes indent and
    // alignment. The word's box takes the full height of the line.
    out->left = lr.left + TwipsToPixels(w.x, d->zoom);
    out->right = out->left + TwipsToPixels(w.width, d->zoom);
    out->top = lr.top;
    out->bottom = lr.bottom;
    return &w;
}

// Narrows down from group to paragraph, line and word, filling out at each level. A null result
// can therefore leave out partly changed.
const void* PositionFromPoint(const RichDocument* d, TextPosition* out, int32_t x, int32_t y, int type) {
    for (size_t gi = 0; gi < d->groups.size(); ++gi) {
        const ParagraphGroup& g = d->groups[gi];
        // LayoutGroups stacks the groups downwards, so once one starts below the point no later
        // group can hold it.
        if (g.rect.top > y) return nullptr;
        if (x < g.rect.left || x >= g.rect.right || y < g.rect.top || y >= g.rect.bottom) continue;
        out->group = static_cast<int16_t>(gi);
        if (type == kItemGroup) return &g;
        for (size_t pi = 0; pi < g.paragraphs.size(); ++pi) {
            const RichParagraph& p = g.paragraphs[pi];
            if (y < p.rect.top) break; // the search goes on with the next group
            if (y >= p.rect.bottom) continue;
            out->paragraph = static_cast<int32_t>(pi);
            if (type == kItemParagraph) return &p;
            for (size_t li = 0; li < p.lines.size(); ++li) {
                const TextLine& l = p.lines[li];
                const RichRect lr = LineRect(d, p, l);
                if (!(lr.top <= y && y < lr.bottom)) continue;
                out->line = static_cast<int16_t>(li);
                if (type == kItemLine) return &l;
                if (l.wordCount <= 0) continue;
                int found = -1;
                // A point beside the line but still inside the group picks the nearest end: the
                // first word on the left, the last one on the right.
                if (x < lr.left) found = l.firstWord;
                else if (x >= lr.right) found = l.firstWord + l.wordCount - 1;
                else
                    for (int w = l.firstWord; w < l.firstWord + l.wordCount; ++w) {
                        const int32_t left = lr.left + TwipsToPixels(p.words[w].x, d->zoom);
                        const int32_t width = TwipsToPixels(p.words[w].width, d->zoom);
                        if (left <= x && (width == 0 || x < left + width)) {
                            found = w;
                            break;
                        }
                    }
                if (found < 0) continue;
                out->word = static_cast<int16_t>(found);
                // This is the first character of the word, not the one under the point.
                out->character = p.words[found].start;
                return &p.words[found];
            }
        }
    }
    return nullptr;
}

GlobalCounts GlobalNumbers(const RichDocument* d, const TextPosition& pos) {
    GlobalCounts c{pos.paragraph, pos.line, pos.word};
    for (int gi = 0; gi < static_cast<int>(d->groups.size()) && gi <= pos.group; ++gi) {
        const auto& paragraphs = d->groups[gi].paragraphs;
        if (gi < pos.group) c.paragraph += static_cast<int32_t>(paragraphs.size());
        // Earlier groups count in full, the position's own group only up to its paragraph. The
        // minimum keeps a paragraph index beyond the end from reading past the vector.
        const int32_t end = gi < pos.group ? static_cast<int32_t>(paragraphs.size())
                                           : std::min<int32_t>(pos.paragraph, static_cast<int32_t>(paragraphs.size()));
        for (int32_t pi = 0; pi < end; ++pi) {
            c.line += static_cast<int32_t>(paragraphs[pi].lines.size());
            c.word += static_cast<int32_t>(paragraphs[pi].words.size());
        }
    }
    return c;
}

int32_t ParagraphNumber(const RichDocument* d, const TextPosition& p) { return GlobalNumbers(d, p).paragraph + 1; }
int32_t LineNumber(const RichDocument* d, const TextPosition& p) { return GlobalNumbers(d, p).line + 1; }
int32_t WordNumber(const RichDocument* d, const TextPosition& p) { return GlobalNumbers(d, p).word + 1; }

// Takes each paragraph's word count off n until n falls inside one: with paragraphs of 4 and 3
// words, n = 5 leaves 1, the second word of the second paragraph. This is the reverse of
// WordNumber, less its 1. On null, out is unchanged.
const TextWord* WordPosition(const RichDocument* d, TextPosition* out, int32_t n) {
    if (n < 0) return nullptr;
    for (size_t gi = 0; gi < d->groups.size(); ++gi)
        for (size_t pi = 0; pi < d->groups[gi].paragraphs.size(); ++pi) {
            const RichParagraph& p = d->groups[gi].paragraphs[pi];
            if (n < static_cast<int32_t>(p.words.size())) {
                out->group = static_cast<int16_t>(gi);
                out->paragraph = static_cast<int32_t>(pi);
                out->word = static_cast<int16_t>(n);
                out->character = p.words[n].start;
                // The line is the word's own, so that positions order by line correctly.
                out->line = static_cast<int16_t>(LineOfCharacter(p, out->character));
                return &p.words[n];
            }
            n -= static_cast<int32_t>(p.words.size());
        }
    return nullptr;
}

// Counts down like WordPosition, but over lines, and places the position at the first word of the
// line found.
const TextLine* LinePosition(const RichDocument* d, TextPosition* out, int32_t n) {
    if (n < 0) return nullptr;
    for (size_t gi = 0; gi < d->groups.size(); ++gi)
        for (size_t pi = 0; pi < d->groups[gi].paragraphs.size(); ++pi) {
            const RichParagraph& p = d->groups[gi].paragraphs[pi];
            if (n < static_cast<int32_t>(p.lines.size())) {
                const TextLine& l = p.lines[n];
                out->group = static_cast<int16_t>(gi);
                out->paragraph = static_cast<int32_t>(pi);
                out->line = static_cast<int16_t>(n);
                out->word = l.firstWord;
                out->character = l.firstWord < static_cast<int>(p.words.size()) ? p.words[l.firstWord].start : 0;
                return &l;
            }
            n -= static_cast<int32_t>(p.lines.size());
        }
    return nullptr;
}

// Whole groups are skipped by their paragraph count, and the position found is the start of the
// paragraph.
const RichParagraph* ParagraphPosition(const RichDocument* d, TextPosition* out, int32_t n) {
    if (n < 0) return nullptr;
    for (size_t gi = 0; gi < d->groups.size(); ++gi) {
        const auto& paragraphs = d->groups[gi].paragraphs;
        if (n < static_cast<int32_t>(paragraphs.size())) {
            *out = TextPosition{static_cast<int16_t>(gi), n, 0, 0, 0};
            return &paragraphs[n];
        }
        n -= static_cast<int32_t>(paragraphs.size());
    }
    return nullptr;
}

// Unlike the other lookups, this one stores the group number before checking it, so out changes
// even when null is returned.
const ParagraphGroup* GroupPosition(const RichDocument* d, TextPosition* out, int32_t n) {
    out->group = static_cast<int16_t>(n);
    if (n < 0 || n >= static_cast<int32_t>(d->groups.size())) return nullptr;
    out->paragraph = 0;
    out->line = out->word = out->character = 0;
    return &d->groups[n];
}

int CopyWordText(const RichDocument* d, char* buffer, size_t size, int32_t n) {
    TextPosition pos;
    const TextWord* w = WordPosition(d, &pos, n);
    // pos is filled in only when a word was found, so this test must precede its use. It also
    // keeps size - 1 below from wrapping round at size 0.
    if (!w || !buffer || size == 0) return 0;
    const RichParagraph& p = d->groups[pos.group].paragraphs[pos.paragraph];
    // One byte is kept for the closing zero: a size of 4 copies at most 3 characters, and a size
    // of 1 gives an empty string but still returns 1.
    const size_t count = std::min(size - 1, static_cast<size_t>(w->length));
    std::memcpy(buffer, p.text.data() + w->start, count);
    buffer[count] = 0;
    return 1;
}

#include "player/richtext/RichLayout.h"

#include "player/richtext/RtfReader.h"

#include <algorithm>
#include <new>

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

static bool Hidden(const RichDocument* d, const TextRun& r) {
    return (r.format.flags & kRunHidden) && !(d->flags & kDocShowHidden);
}

// The mark run of a paragraph takes the face and size of the text before it, so that the mark
// does not make the last line taller. Only a run that holds the mark alone is changed: the last
// run of a paragraph that ends without a mark is text and keeps its own format.
static void FixMarkRun(RichParagraph& p) {
    if (p.runs.size() < 2) return;
    TextRun& last = p.runs.back();
    if (last.length != 1 || p.text.empty() || p.text.back() != '\n') return;
    const TextRun& before = p.runs[p.runs.size() - 2];
    if (last.format.font != before.format.font || last.format.size != before.format.size) {
        last.format.font = before.format.font;
        last.format.size = before.format.size;
        last.fontIndex = -1;
    }
    last.format.flags |= kRunParagraphMark | kRunFontSet | kRunSizeSet;
}

void LayoutParagraph(RichDocument* d, RichParagraph& p, int keepWords) {
    d->currentFont = -1;
    d->currentFormat.textColour = -1;
    d->currentFormat.backColour = -1;
    FixMarkRun(p);
    p.xOffset = p.format.leftIndent;
    p.yOffset = p.format.spaceBefore;
    p.lines.clear();
    if (p.words.empty() || keepWords == 0) SplitWords(p);
    BreakLines(d, p);
}

void SplitWords(RichParagraph& p) {
    p.words.clear();
    const int n = static_cast<int>(p.text.size());
    int start = -1; // the word being built
    auto end = [&](int at) {
        if (start < 0) return;
        TextWord w;
        w.start = static_cast<int16_t>(start);
        w.length = static_cast<int16_t>(at - start);
        p.words.push_back(w);
        start = -1;
    };
    for (int i = 0; i < n; ++i) {
        const char c = p.text[i];
        if (!IsBlank(c) && c != '\n' && i > 0 && IsBlank(p.text[i - 1])) {
            end(i);
            start = i;
        } else if (c == '\t' || c == '\n') {
            end(i);
            start = i;
            end(i + 1);
        } else if (start < 0) {
            start = i;
        }
    }
    end(n);
}

int32_t NextTabStop(const RichParagraph& p, int32_t x) {
    if (x < p.format.leftIndent) return p.format.leftIndent;
    for (const TabStop& s : p.format.tabs.stops)
        if (s.position > x) return s.position;
    return x;
}

// The word holding an offset, 0 when none. Words cover the text in order.
static int WordAt(const RichParagraph& p, int offset) {
    const auto after = std::upper_bound(p.words.begin(), p.words.end(), offset,
                                        [](int at, const TextWord& w) { return at < w.start; });
    if (after == p.words.begin()) return 0;
    const auto it = after - 1;
    return offset < it->start + it->length ? static_cast<int>(it - p.words.begin()) : 0;
}

// Width in pixels of the character at an offset, in its run, in a word that starts at wordX.
static int32_t WidthIn(const RichDocument* d, const RichParagraph& p, const TextRun& r, int offset,
                       int32_t wordX) {
    if (Hidden(d, r)) return 0;
    const uint8_t c = static_cast<uint8_t>(p.text[offset]);
    if (c != '\t') return CachedCharWidth(d, r.fontIndex, c);
    // A tab reaches the next stop from where its word starts; not zoomed.
    const int32_t e = NextTabStop(p, wordX);
    int32_t w = (e - wordX + 7) / 15;
    if (w == 0 && e != wordX) w = 1;
    return w;
}

int32_t CharWidth(const RichDocument* d, const RichParagraph& p, int offset) {
    if (offset < 0 || offset >= static_cast<int>(p.text.size()) || p.runs.empty()) return 0;
    const int32_t x = p.words.empty() ? 0 : p.words[WordAt(p, offset)].x;
    return WidthIn(d, p, p.runs[RunAt(p, offset)], offset, x);
}

int32_t SegmentWidth(const RichDocument* d, const RichParagraph& p, int run, int from, int to,
                     int32_t wordX) {
    if (run < 0 || run >= static_cast<int>(p.runs.size())) return 0;
    int32_t width = 0;
    for (int i = std::max(from, 0); i < std::min<int>(to, p.TextLength()); ++i)
        width += WidthIn(d, p, p.runs[run], i, wordX);
    return width;
}

int32_t BreakLines(RichDocument* d, RichParagraph& p) {
    const int32_t W = (d->view.right - d->view.left) * 15 - p.format.rightIndent;
    const int32_t xo = p.xOffset;
    int32_t g = xo + p.format.firstIndent;
    int32_t y = 0, widest = 0;
    const int wordCount = static_cast<int>(p.words.size());
    const int textLength = static_cast<int>(p.text.size());
    int next = 0;
    bool first = true;
    while (next < wordCount) {
        TextLine line;
        line.y = y;
        line.firstWord = static_cast<int16_t>(next);
        int32_t o = g, m = 0, t = 0;
        while (next < wordCount) {
            TextWord& w = p.words[next];
            w.x = o - g;
            int64_t width = 0;
            int32_t ascent = 0, height = 0;
            // The run is followed along the word rather than looked up for each character.
            for (int i = w.start, run = -1, runEnd = 0; i < w.start + w.length; ++i) {
                if (run < 0 || i >= runEnd) {
                    run = RunAt(p, i);
                    runEnd = std::max(i + 1, p.runs[run].start + p.runs[run].length);
                }
                TextRun& r = p.runs[run];
                if (r.fontIndex == -1) SelectRunFont(d, p, i);
                if (Hidden(d, r)) continue;
                width += int64_t{WidthIn(d, p, r, i, w.x)} * 15;
                if (r.fontIndex >= 0 && r.fontIndex < static_cast<int>(d->tables.fontCache.size())) {
                    const FontCacheEntry& f = d->tables.fontCache[r.fontIndex];
                    ascent = std::max(ascent, f.ascent * 15);
                    height = std::max(height, f.height * 15);
                }
            }
            w.width = static_cast<int32_t>(std::min<int64_t>(width, 1 << 24));
            w.height = height;
            if (m != 0 && o + w.width > W) break;
            line.wordCount++;
            m = std::max(m, height);
            o += w.width;
            t = std::max(t, ascent);
            ++next;
            // A line feed inside the paragraph (a line break) ends its line.
            if (w.length == 1 && p.text[w.start] == '\n' && w.start + 1 < textLength) break;
        }
        const int32_t content = o - g;
        line.height = m;
        line.width = content;
        // Lines are placed from the paragraph's left edge: the first-line indent applies to the
        // first line only, and right and centred lines share the room between the indents.
        switch (p.format.alignment) {
            case 1: line.x = std::max(0, W - xo - content); break;
            case 2: line.x = std::max(0, (W - xo - content) / 2); break;
            default: line.x = first ? p.format.firstIndent : 0; break;
        }
        for (int i = line.firstWord; i < line.firstWord + line.wordCount; ++i) p.words[i].ascent = t;
        y += m;
        widest = std::max(widest, line.x + line.width);
        g = xo;
        first = false;
        p.lines.push_back(line);
    }
    p.width = widest + xo;
    p.height = p.format.spaceAfter + p.yOffset + y;
    return widest + p.format.leftIndent;
}

void LayoutGroups(RichDocument* d) {
    int32_t y = 0, widest = 0;
    for (ParagraphGroup& g : d->groups) {
        g.rect.left = widest;
        g.rect.top = y;
        for (RichParagraph& p : g.paragraphs) {
            p.rect.left = TwipsToPixels(p.xOffset, d->zoom);
            p.rect.top = y;
            p.rect.right = p.rect.left + TwipsToPixels(p.width, d->zoom);
            y += TwipsToPixels(p.height, d->zoom);
            p.rect.bottom = y;
            widest = std::max(widest, p.rect.right);
        }
        g.rect.right = widest;
        g.rect.bottom = y;
    }
    d->laidOutWidth = widest;
    d->laidOutHeight = y;
}

void RelayoutParagraph(RichDocument* d, RichParagraph& p) {
    p.words.clear();
    p.lines.clear();
    LayoutParagraph(d, p, 0);
}

static bool LineEnd(char c) { return c == 13 || c == 10 || c == 12; }

static int ReadPlain(RichDocument* d, const char* bytes, int64_t count) {
    RtfFormat f;
    InitRtfFormat(f, 720, 0);
    CharFormat mark = f.character;
    mark.flags |= kRunParagraphMark;
    int64_t i = 0;
    while (i < count) {
        RichParagraph* p = NewParagraph(d, f.paragraph);
        if (!p) return 1; // the document is full: the rest is not read
        const int64_t start = i;
        while (i < count && !LineEnd(bytes[i])) {
            const uint8_t c = static_cast<uint8_t>(bytes[i]);
            if (c < 32 && c != 9) {
                FinishParagraph(d);
                return 0;
            }
            ++i;
        }
        if (i > start) {
            AddText(d, p, &f.character, bytes + start, static_cast<int>(std::min<int64_t>(i - start, kRichMaxTextLength)));
            if (i < count) AddText(d, p, &mark, "\n", 1);
        }
        FinishParagraph(d);
        if (i < count && bytes[i] == 13 && i + 1 < count && bytes[i + 1] == 10) ++i;
        ++i;
    }
    return 1;
}

int LoadPlainText(RichDocument* d, RichDevice* device, const char* bytes, int64_t count) {
    BeginDocumentDc(d, device);
    int result = 0;
    try {
        result = ReadPlain(d, bytes, count);
    } catch (const std::bad_alloc&) {
        result = 1; // what was built stays
    }
    LayoutGroups(d);
    EndDocumentDc(d);
    return result;
}

using TempLoader = int (*)(RichDocument*, RichDevice*, const char*, int64_t);

static RichDocument* LoadIntoTemp(RichDocument* main, RichDevice* device, const char* text, int64_t length,
                                  TempLoader load) {
    RichDocument* t = CreateDocument();
    if (!t) return nullptr;
    t->tables = std::move(main->tables);
    const int ok = load(t, device, text, length);
    // The tables may have grown while the text was laid out: they go back whatever the outcome.
    main->tables = std::move(t->tables);
    t->tables = RichTables{};
    if (!ok) {
        DestroyDocument(t);
        return nullptr;
    }
    return t;
}

RichDocument* LoadRtfIntoTemp(RichDocument* main, RichDevice* device, const char* text, int64_t length) {
    return LoadIntoTemp(main, device, text, length, LoadRtf);
}

RichDocument* LoadPlainIntoTemp(RichDocument* main, RichDevice* device, const char* text, int64_t length) {
    return LoadIntoTemp(main, device, text, length, LoadPlainText);
}

void DestroyTempDocument(RichDocument* temp) { DestroyDocument(temp); }

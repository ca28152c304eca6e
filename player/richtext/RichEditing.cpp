/*
 * Changes a document's text and formatting and searches its words. Formatting splits runs at the
 * ends of a range, alters the runs between them and merges neighbours that became equal; insertion
 * cuts the target paragraph and joins the source's text and runs to the pieces. Both keep run
 * offsets in step with the paragraph text, relayout each touched paragraph and then call
 * LayoutGroups once. FindNext works from the cursor kept in d->find, which carries a search from
 * one call to the next, and adds its matches to d->ranges.
 */
#include "player/richtext/RichEditing.h"

#include "platform/Text.h"
#include "player/richtext/CodePages.h"
#include "player/richtext/RichLayout.h"
#include "player/richtext/RichPositions.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Gives 0 when both ends are the same paragraph and character, otherwise 1 with the earlier end in
// start. Paragraphs are compared first, so paragraph 2, character 5 comes after paragraph 1,
// character 9.
int OrderRange(const TextRange& range, TextPosition* start, TextPosition* end) {
    *start = range.start;
    *end = range.end;
    // The character decides within a paragraph: a line number may be stale, the offset is not.
    const auto key = [](const TextPosition& p) { return std::pair(p.paragraph, p.character); };
    if (key(*start) == key(*end)) return 0;
    if (key(*start) > key(*end)) std::swap(*start, *end);
    return 1;
}

// Tells whether the change would alter the run, and carries it out only when modify is nonzero.
// The mask names the attributes concerned and the effects give their new on or off state. With
// modify 0 neither the run nor the font and colour tables are touched, which lets
// ApplyFormatToRange ask before it splits a run.
int ApplyFormatToRun(RichDocument* d, TextRun& run, const FormatChange& c, int modify) {
    const uint32_t m = c.mask, e = c.effects;
    CharFormat& f = run.format;
    bool changed = (m & e) != (m & f.flags);
    // Fonts are compared by face name, without regard to case, not by their index in the table.
    if ((m & kRunFontSet) && !PlEqualsNoCase(c.faceName, FontNameAt(d, f.font).faceName)) {
        if (modify) {
            const int index = AddFontByName(d, -1, c.family, c.faceName);
            if (index >= 0) f.font = static_cast<int16_t>(index);
        }
        changed = true;
    }
    if ((m & kRunSizeSet) && c.size != f.size) {
        if (modify) f.size = static_cast<uint16_t>(std::clamp(c.size, 0, 2000));
        changed = true;
    }
    // A run stores an index into the colour table, with 0 as the value for no colour of its own.
    // Comparing the colours themselves means that the same colour under another index is no
    // change. If AddColour gives a negative index, 0 is stored instead.
    const auto colour = [&](uint32_t bit, int16_t& index, uint32_t value) {
        if (!(m & bit)) return;
        if (e & bit) {
            if (static_cast<int64_t>(value) != ColourAt(d, index)) {
                if (modify) index = static_cast<int16_t>(std::max(AddColour(d, -1, value), 0));
                changed = true;
            }
        } else if (index != 0) {
            if (modify) index = 0;
            changed = true;
        }
    };
    colour(kRunTextColour, f.textColour, c.textColour);
    colour(kRunBackColour, f.backColour, c.backColour);
    // An outline colour of -1 asks for index 0, for which drawing uses the background colour.
    // Widths are stored from 0 to 255, but drawing treats 0 as 1 and stops at its own cap.
    if (m & kRunOutline) {
        if (e & kRunOutline) {
            if (c.outlineWidth != f.outlineWidth) {
                if (modify) f.outlineWidth = static_cast<uint16_t>(std::clamp(c.outlineWidth, 0, 255));
                changed = true;
            }
            if (c.outlineColour != -1 && c.outlineColour != ColourAt(d, f.outlineColour)) {
                if (modify) f.outlineColour = static_cast<int16_t>(std::max(AddColour(d, -1, static_cast<uint32_t>(c.outlineColour)), 0));
                changed = true;
            } else if (c.outlineColour == -1 && f.outlineColour != 0) {
                if (modify) f.outlineColour = 0;
                changed = true;
            }
        } else {
            if (f.outlineWidth != 0 || f.outlineColour != 0) changed = true;
            if (modify) f.outlineWidth = 0, f.outlineColour = 0;
        }
    }
    if (m & kRunHatch) {
        // A hatch that is switched on without a colour (-1) is handled like one switched off: its
        // colour index returns to 0, while the flag itself still follows the effects.
        if ((e & kRunHatch) && c.hatchColour != -1) {
            if (c.hatchColour != ColourAt(d, f.hatchColour)) {
                if (modify) f.hatchColour = static_cast<int16_t>(std::max(AddColour(d, -1, static_cast<uint32_t>(c.hatchColour)), 0));
                changed = true;
            }
        } else if (f.hatchColour != 0) {
            if (modify) f.hatchColour = 0;
            changed = true;
        }
    }
    // Bits outside the mask survive and those inside come from the effects: flags 0101 with mask
    // 0110 and effects 0010 become 0011. The comparison at the top needs the old flags, so they
    // are replaced last.
    if (modify) f.flags = (f.flags & ~m) | (e & m);
    return changed ? 1 : 0;
}

// Cuts a run in two at a paragraph offset, both halves keeping the format. A run at 4 with length
// 6, cut at 7, becomes 4 with length 3 and 7 with length 3. An offset on either edge changes
// nothing and gives false, so no empty run arises.
bool SplitRun(RichParagraph& p, int index, int at) {
    if (index < 0 || index >= static_cast<int>(p.runs.size())) return false;
    // A copy, not a reference, because the insert below may move the vector's storage.
    const TextRun r = p.runs[index];
    if (at <= r.start || at >= r.start + r.length) return false;
    p.runs.insert(p.runs.begin() + index + 1, r);
    p.runs[index].length = static_cast<int16_t>(at - r.start);
    p.runs[index + 1].start = static_cast<int16_t>(at);
    p.runs[index + 1].length = static_cast<int16_t>(r.start + r.length - at);
    return true;
}

// The later run survives, with its own format, and takes over the start and length of the earlier
// one. Callers therefore check first that the two formats are equal.
void MergeRunWithNext(RichParagraph& p, int index) {
    if (index < 0 || index + 1 >= static_cast<int>(p.runs.size())) return;
    p.runs[index + 1].start = p.runs[index].start;
    p.runs[index + 1].length = static_cast<int16_t>(p.runs[index].length + p.runs[index + 1].length);
    p.runs.erase(p.runs.begin() + index);
}

// Gives up the cached font chosen for the run's former format. The index of -1 marks the run as
// having none, so a second release does not lower the count again.
static void ReleaseRunFont(RichDocument* d, TextRun& r) {
    auto& cache = d->tables.fontCache;
    if (r.fontIndex >= 0 && r.fontIndex < static_cast<int>(cache.size())) cache[r.fontIndex].useCount--;
    r.fontIndex = -1;
}

// Applies a change to a range whose end character is included, and returns 1 if any paragraph was
// altered. Only the start's group is used, and paragraph numbers are clamped to that group.
int ApplyFormatToRange(RichDocument* d, const TextRange& range, const FormatChange& change) {
    TextPosition s, e;
    if (!OrderRange(range, &s, &e)) return 0;
    if (s.group < 0 || s.group >= static_cast<int>(d->groups.size())) return 0;
    int relaid = 0;
    auto& paragraphs = d->groups[s.group].paragraphs;
    const int32_t last = std::min<int32_t>(e.paragraph, static_cast<int32_t>(paragraphs.size()) - 1);
    for (int32_t pi = std::max(s.paragraph, 0); pi <= last; ++pi) {
        RichParagraph& p = paragraphs[pi];
        bool any = false;
        const int first = pi == s.paragraph ? s.character : 0;
        if (!p.runs.empty() && first < static_cast<int>(p.text.size())) {
            int c = RunAt(p, first);
            // Splits only where the change would make a difference, to avoid needless pieces. For
            // a run 0 to 9 and a range 3 to 6, the cut at 3 makes c = 1, and the cut at 7 below
            // leaves exactly 3 to 6 to be formatted.
            if (p.runs[c].start != first && ApplyFormatToRun(d, p.runs[c], change, 0) && SplitRun(p, c, first)) ++c;
            int l = static_cast<int>(p.runs.size()) - 1;
            if (pi == e.paragraph) {
                // Looked up after the first split, which may have moved the run indices up by one.
                l = RunAt(p, e.character);
                const TextRun& r = p.runs[l];
                if (r.start + r.length - 1 > e.character && ApplyFormatToRun(d, p.runs[l], change, 0))
                    SplitRun(p, l, e.character + 1);
            }
            if (ApplyFormatToRun(d, p.runs[c], change, 1)) {
                any = true;
                ReleaseRunFont(d, p.runs[c]);
                // The first run may now match the one before the range. Merging removes an entry
                // ahead of the current one, so both indices step back.
                if (c > 0 && p.runs[c - 1].format == p.runs[c].format) {
                    MergeRunWithNext(p, c - 1);
                    --c;
                    --l;
                }
            }
            // Run c is already done at the top of each turn. After a merge c stays, because the
            // joined run has to be compared with its new neighbour, and l drops as the list is one
            // shorter.
            while (c < l) {
                if (ApplyFormatToRun(d, p.runs[c + 1], change, 1)) {
                    any = true;
                    ReleaseRunFont(d, p.runs[c + 1]);
                }
                if (p.runs[c].format == p.runs[c + 1].format) {
                    MergeRunWithNext(p, c);
                    --l;
                } else {
                    ++c;
                }
            }
            // The run after the range may now equal the range's last run.
            if (c + 1 < static_cast<int>(p.runs.size()) && p.runs[c].format == p.runs[c + 1].format)
                MergeRunWithNext(p, c);
        }
        // Alignment belongs to the whole paragraph, even if the range covers only part of it; -1
        // leaves it as it is.
        if (change.alignment != -1 && change.alignment != p.format.alignment) {
            p.format.alignment = change.alignment;
            any = true;
        }
        if (any) {
            RelayoutParagraph(d, p);
            relaid = 1;
        }
    }
    if (relaid) LayoutGroups(d);
    return relaid;
}

// The part of a paragraph before a character, cut off as a paragraph of its own that takes the
// paragraph's rectangle and format; the paragraph keeps the rest.
static RichParagraph CutBefore(RichParagraph& p, int character) {
    // Cutting "abcdef" at 2 returns "ab" and leaves "cdef", whose runs are moved back by 2. The
    // run across the cut is split first, so that each run goes wholly to one side.
    const int at = std::clamp<int>(character, 0, static_cast<int>(p.text.size()));
    const int r = RunAt(p, at);
    if (!p.runs.empty() && p.runs[r].start != at) SplitRun(p, r, at);
    RichParagraph n;
    n.rect = p.rect;
    n.format = p.format;
    n.text = p.text.substr(0, at);
    size_t moved = 0;
    while (moved < p.runs.size() && p.runs[moved].start < at) ++moved;
    n.runs.assign(p.runs.begin(), p.runs.begin() + moved);
    p.runs.erase(p.runs.begin(), p.runs.begin() + moved);
    for (TextRun& run : p.runs) run.start = static_cast<int16_t>(run.start - at);
    p.text.erase(0, at);
    return n;
}

// Runs of a source appended or inserted into a paragraph: their fonts are chosen again in the
// paragraph's document, at its zoom.
static std::vector<TextRun> MovedRuns(const RichParagraph& source, int room) {
    // Copies the runs that cover the first room characters and shortens the last one: with room 5,
    // runs 0 to 2 and 3 to 7 become 0 to 2 and 3 to 4. Stopping at the first run beyond the limit
    // relies on their being in order of start.
    std::vector<TextRun> runs;
    for (TextRun r : source.runs) {
        if (r.start >= room) break;
        r.length = static_cast<int16_t>(std::min<int>(r.length, room - r.start));
        r.fontIndex = -1;
        runs.push_back(r);
    }
    return runs;
}

// Adds as much of the source as fits within kRichMaxTextLength; the rest is dropped from text and
// runs alike. Offsets are stored as int16_t, so that limit must stay within its range.
static void AppendContent(RichParagraph& p, const RichParagraph& s) {
    const int base = static_cast<int>(p.text.size());
    const int room = std::min<int>(kRichMaxTextLength - base, static_cast<int>(s.text.size()));
    std::vector<TextRun> runs = MovedRuns(s, room);
    for (TextRun& r : runs) r.start = static_cast<int16_t>(r.start + base);
    // Decided before anything is added, while back() is still the paragraph's own last run.
    const bool merge = !p.runs.empty() && !runs.empty() && p.runs.back().format == runs.front().format;
    p.text.append(s.text, 0, static_cast<size_t>(std::max(room, 0)));
    size_t from = 0;
    if (merge) {
        p.runs.back().length = static_cast<int16_t>(p.runs.back().length + runs.front().length);
        from = 1;
    }
    p.runs.insert(p.runs.end(), runs.begin() + from, runs.end());
}

static void InsertInto(RichParagraph& p, int character, const RichParagraph& t) {
    const int at = std::clamp<int>(character, 0, static_cast<int>(p.text.size()));
    const int room =
        std::min<int>(kRichMaxTextLength - static_cast<int>(p.text.size()), static_cast<int>(t.text.size()));
    // Nothing to do when the paragraph is full or the source text is empty.
    if (room <= 0) return;
    // The run index where the inserted runs go: after every run that starts before the offset.
    int c = 0;
    if (!p.runs.empty()) {
        const int r = RunAt(p, at);
        if (at < static_cast<int>(p.text.size()) && p.runs[r].start != at) SplitRun(p, r, at);
        while (c < static_cast<int>(p.runs.size()) && p.runs[c].start < at) ++c;
    }
    std::vector<TextRun> runs = MovedRuns(t, room);
    for (TextRun& r : runs) r.start = static_cast<int16_t>(r.start + at);
    // Runs after the insertion point move along by the inserted length. This has to happen before
    // the new runs go in, as those already carry their final offsets.
    for (size_t i = c; i < p.runs.size(); ++i) p.runs[i].start = static_cast<int16_t>(p.runs[i].start + room);
    p.text.insert(static_cast<size_t>(at), t.text, 0, static_cast<size_t>(room));
    p.runs.insert(p.runs.begin() + c, runs.begin(), runs.end());
    const int lastInserted = c + static_cast<int>(runs.size()) - 1;
    // The far end is merged before the near end, because removing an entry there leaves index c
    // valid. Text put into the middle of a run of the same format thus ends up as one run again.
    if (!runs.empty() && lastInserted + 1 < static_cast<int>(p.runs.size()) &&
        p.runs[lastInserted].format == p.runs[lastInserted + 1].format)
        MergeRunWithNext(p, lastInserted);
    if (!runs.empty() && c > 0 && p.runs[c - 1].format == p.runs[c].format) MergeRunWithNext(p, c - 1);
}

// Inserts a whole document at a position. With "A\n" and "B" put at 6 into "Hello world\n", the
// result is "Hello A\n" and "Bworld\n". The return value tells whether the source has any
// paragraphs, not whether all of them fitted.
int InsertDocument(RichDocument* d, const TextPosition& position, const RichDocument* s) {
    const bool any = DocumentParagraphCount(s) > 0;
    RichParagraph* at = ParagraphAt(d, position);
    if (!at) return any ? 1 : 0;
    // Each source paragraph with a mark ends a paragraph made of what comes before the insertion
    // point and its own content; the last piece goes into the rest. The new paragraphs go into
    // the group at once and every touched paragraph is laid out once, so that the work is in
    // proportion to what is inserted, whatever the document's size.
    RichParagraph& rest = *at;
    int character = position.character;
    const int64_t room = std::max<int64_t>(kRichMaxParagraphs - DocumentParagraphCount(d), 0);
    std::vector<RichParagraph> made;
    made.reserve(static_cast<size_t>(std::min(DocumentParagraphCount(s), room)));
    bool full = false;
    for (const ParagraphGroup& g : s->groups)
        for (const RichParagraph& t : g.paragraphs) {
            // The break below leaves only the inner loop; this test stops the groups that follow.
            if (full) break;
            if (!t.text.empty() && t.text.back() == '\n') {
                // A document that holds as many paragraphs as it may ends the insertion here.
                if (static_cast<int64_t>(made.size()) >= room) {
                    full = true;
                    break;
                }
                RichParagraph n = CutBefore(rest, character);
                // The finished paragraph takes the source paragraph's format, while the rest keeps
                // that of the target.
                n.format = t.format;
                AppendContent(n, t);
                made.push_back(std::move(n));
            } else {
                InsertInto(rest, character, t);
            }
            // After a cut the rest begins at the insertion point, so the next piece goes in at its
            // start.
            character = 0;
        }
    // From here on rest must not be used: the insert may move the paragraphs it refers to.
    auto& paragraphs = d->groups[position.group].paragraphs;
    const auto first =
        paragraphs.insert(paragraphs.begin() + position.paragraph, std::make_move_iterator(made.begin()),
                          std::make_move_iterator(made.end()));
    // The extra step takes in the rest of the split paragraph, which now follows the new ones.
    for (auto it = first; it != first + static_cast<std::ptrdiff_t>(made.size()) + 1; ++it)
        RelayoutParagraph(d, *it);
    LayoutGroups(d);
    return any ? 1 : 0;
}

int AddRange(RichDocument* d, const TextRange& range) {
    try {
        d->ranges.push_back(range);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void ClearRanges(RichDocument* d) { d->ranges.clear(); }

// The same letters whatever their case, in Windows-1252.
static bool EqualNoCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (Cp1252Lower(static_cast<uint8_t>(a[i])) != Cp1252Lower(static_cast<uint8_t>(b[i]))) return false;
    return true;
}

// Gives the offset of the first match or -1. Adding to i, rather than subtracting from the size,
// avoids unsigned wraparound when the text is longer than s.
static int FindCaseless(const std::string& s, const char* text, size_t length) {
    for (size_t i = 0; i + length <= s.size(); ++i)
        if (EqualNoCase(s.data() + i, text, length)) return static_cast<int>(i);
    return -1;
}

// Looks at one word at a time from the cursor on, so a match has to lie within a single word. It
// normally stops at the first hit and returns 1; mode 2 goes on to the end and adds one range for
// each matching word.
int FindNext(RichDocument* d) {
    FindState& f = d->find;
    // Forces a terminator into the fixed buffer, so that strlen cannot run past it.
    f.text[sizeof f.text - 1] = 0;
    const size_t L = std::strlen(f.text);
    if (L == 0) return 0; // an empty text finds nothing: its range would end before it starts
    int result = 0;
    TextPosition& cur = f.cursor;
    // The loops set no starting values, as they resume at the stored cursor. Each step to a new
    // paragraph or group sets the next inner index back to 0.
    for (; cur.group >= 0 && cur.group < static_cast<int>(d->groups.size()); ++cur.group, cur.paragraph = 0) {
        const auto& paragraphs = d->groups[cur.group].paragraphs;
        for (; cur.paragraph >= 0 && cur.paragraph < static_cast<int32_t>(paragraphs.size());
             ++cur.paragraph, cur.word = 0) {
            const RichParagraph& p = paragraphs[cur.paragraph];
            for (; cur.word >= 0 && cur.word < static_cast<int>(p.words.size()); ++cur.word) {
                const TextWord& w = p.words[cur.word];
                if (L > static_cast<size_t>(w.length)) continue;
                const std::string s = p.text.substr(w.start, w.length);
                const int m = FindCaseless(s, f.text, L);
                if (m < 0) continue;
                if (f.wholeWord) {
                    // Counts the word characters at the front, since a word may carry other
                    // characters after them. For "cat, " that is 3: "cat" passes, "ca" is too
                    // short, and "at" does not start at 0.
                    size_t lead = 0;
                    while (lead < s.size() && IsCp1252WordCharacter(static_cast<uint8_t>(s[lead]))) ++lead;
                    if (m != 0 || L < lead || !EqualNoCase(s.data(), f.text, lead)) continue;
                }
                result = 1;
                // The range covers L characters from the start of the word that holds the match;
                // its line is the word's own (the cursor's is not kept up to date).
                TextRange r;
                const int16_t line = static_cast<int16_t>(LineOfCharacter(p, w.start));
                r.start =
                    TextPosition{cur.group, cur.paragraph, line, cur.word, static_cast<int16_t>(w.start)};
                r.end = r.start;
                // The end is inclusive: a word at 10 and a text of 3 characters give 10 to 12.
                r.end.character = static_cast<int16_t>(w.start + static_cast<int>(L) - 1);
                AddRange(d, r);
                if (f.mode == 2) continue;
                // The next search starts at the next word, in this paragraph or the group's next
                // one; after the group's last paragraph it starts at this word again.
                if (cur.word + 1 < static_cast<int>(p.words.size())) {
                    cur.word++;
                    cur.character = p.words[cur.word].start;
                } else if (cur.paragraph + 1 < static_cast<int32_t>(paragraphs.size())) {
                    cur.paragraph++;
                    cur.word = 0;
                    const RichParagraph& next = paragraphs[cur.paragraph];
                    cur.character = next.words.empty() ? 0 : next.words[0].start;
                }
                return 1;
            }
        }
    }
    // Reached when the groups run out, in mode 2 or without a hit. The cursor then stands past the
    // last group, so another call finds nothing until it is set again.
    return result;
}

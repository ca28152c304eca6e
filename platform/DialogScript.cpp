// The dialog script: lines of words, used in order.
#include "platform/DialogScript.h"

#include "platform/Internal.h"
#include "platform/Text.h"

#include <cstdio>
#include <mutex>

namespace {

// Parses a script into lines and hands them out in order through one process-wide list with a
// cursor. Loading parses the whole text first and takes the mutex only to swap the result in and
// rewind the cursor. Peeking copies the line at the cursor, and taking also moves past it, but
// only when the kind fits. A line nobody asks for therefore holds back all lines behind it until
// its kind is asked for or another text is loaded.
struct Script {
    std::mutex mutex;
    std::vector<PlScriptLine> lines;
    size_t next = 0;
    bool loaded = false;
};

// Created on first use and never deleted, so the mutex still exists for calls made while the
// program shuts down.
Script& TheScript() {
    static Script* script = new Script;
    return *script;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

bool PlScriptSplitWords(std::string_view line, std::vector<std::string>* words) {
    words->clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string word;
        // A quote opens a quoted word only at the word's start: ab"c stays one plain word, while
        // "" gives an empty word.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Other backslashes stay as they are, so "saves\game.zrp" needs no doubling. A
                // name ending in one does: in "saves\" the last quote counts as text and the word
                // never closes.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
                word += c;
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && !IsBlank(line[i])) word += line[i++];
        }
        words->push_back(PlUtf8ToCp1252(word));
    }
    return true;
}

void PlScriptLoadText(std::string_view text) {
    std::vector<PlScriptLine> lines;
    int number = 0;
    size_t pos = 0;
    // With <=, a text ending in a newline gives one more, empty line, which is skipped; pos then
    // passes size() and the loop ends.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        size_t first = 0;
        while (first < raw.size() && IsBlank(raw[first])) ++first;
        if (first == raw.size() || raw[first] == '#') continue;
        std::vector<std::string> words;
        if (!PlScriptSplitWords(raw, &words)) {
            std::fprintf(stderr, "dialog script: line %d: a quote is not closed; line skipped\n", number);
            continue;
        }
        PlScriptLine line;
        line.number = number;
        // front() is valid because the line has a non-blank character, so a successful split gave
        // at least one word.
        line.kind = pl::LowerAscii(words.front());
        line.words.assign(words.begin() + 1, words.end());
        lines.push_back(std::move(line));
    }
    Script& s = TheScript();
    std::lock_guard lock(s.mutex);
    s.lines = std::move(lines);
    s.next = 0;
    s.loaded = true;
}

bool PlScriptLoaded() {
    Script& s = TheScript();
    std::lock_guard lock(s.mutex);
    return s.loaded;
}

bool PlScriptPeek(PlScriptLine* line) {
    Script& s = TheScript();
    std::lock_guard lock(s.mutex);
    if (s.next >= s.lines.size()) return false;
    if (line) *line = s.lines[s.next];
    return true;
}

bool PlScriptTake(std::string_view kind, PlScriptLine* line) {
    Script& s = TheScript();
    std::lock_guard lock(s.mutex);
    // The comparison is exact and stored kinds are lower case, so kind must be passed in lower
    // case.
    if (s.next >= s.lines.size() || s.lines[s.next].kind != kind) return false;
    if (line) *line = s.lines[s.next];
    ++s.next;
    return true;
}

void PlScriptReport(const PlScriptLine& line, std::string_view problem) {
    std::string text = PlCp1252ToUtf8(problem);
    std::fprintf(stderr, "dialog script: line %d: %s\n", line.number, text.c_str());
}

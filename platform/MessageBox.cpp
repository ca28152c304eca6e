/*
 * Turns a message box request into one of the answer numbers. The caption and text are echoed to
 * standard error, then the answer comes from a loaded dialog script, from the backend's own box,
 * or from the default button. PlMessageBox first lays out the buttons for the style; that list
 * limits what a script may answer and supplies the fallback. Zero stands for "no answer" on the
 * way, so an unusable script line, a headless backend and a shortage of memory all end at the
 * default button.
 */
#include "platform/MessageBox.h"

#include "base/Shortage.h"

#include "platform/DialogScript.h"
#include "platform/Internal.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The answers of a box's buttons, in the order they appear.
int Buttons(unsigned style, int out[3]) {
    static const int kButtons[][3] = {
        {kPlAnswerOk, 0, 0},
        {kPlAnswerOk, kPlAnswerCancel, 0},
        {kPlAnswerAbort, kPlAnswerRetry, kPlAnswerIgnore},
        {kPlAnswerYes, kPlAnswerNo, kPlAnswerCancel},
        {kPlAnswerYes, kPlAnswerNo, 0},
        {kPlAnswerRetry, kPlAnswerCancel, 0},
    };
    // The low four bits pick the row, so style 0x104 gives row 4, Yes and No. Values 6 to 15 have
    // no row and fall back to a lone OK.
    unsigned set = style & kPlBoxButtonsMask;
    if (set >= std::size(kButtons)) set = 0;
    int n = 0;
    for (int a : kButtons[set])
        if (a) out[n++] = a;
    return n;
}

// A name's place plus one is its answer number: "retry" at index 3 gives 4. The digits 1 to 7 work
// too; "4x" or an unknown word gives 0, which matches no button.
int AnswerByName(const std::string& word) {
    static const char* const kNames[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
    for (int i = 0; i < 7; ++i)
        if (PlEqualsNoCase(word, kNames[i])) return i + 1;
    char* end = nullptr;
    long n = std::strtol(word.c_str(), &end, 10);
    return (!word.empty() && *end == '\0' && n >= 1 && n <= 7) ? int(n) : 0;
}

bool Contains(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (PlEqualsNoCase(text.substr(i, part.size()), part)) return true;
    return false;
}

// The script's answer for this box, or 0 for the default button.
int ScriptAnswer(std::string_view text, std::string_view caption, const int* buttons, int count) {
    PlScriptLine line;
    if (!PlScriptTake("box", &line)) {
        if (PlScriptPeek(&line)) PlScriptReport(line, "a message box came first; its default button answers");
        return 0;
    }
    if (line.words.empty() || PlEqualsNoCase(line.words[0], "default")) return 0;
    if (line.words.size() > 1 && !Contains(text, line.words[1]) && !Contains(caption, line.words[1])) {
        PlScriptReport(line,
                       "the message box does not say \"" + line.words[1] + "\"; its default button answers");
        return 0;
    }
    int answer = AnswerByName(line.words[0]);
    // A known answer still has to be on this box: "yes" gives 6, which an OK and Cancel box
    // holding 1 and 2 refuses.
    for (int i = 0; i < count; ++i)
        if (buttons[i] == answer) return answer;
    PlScriptReport(line,
                   "the message box has no button \"" + line.words[0] + "\"; its default button answers");
    return 0;
}

} // namespace

int PlMessageBox(PlWindow* owner, std::string_view text, std::string_view caption, unsigned style) {
    int buttons[3];
    int count = Buttons(style, buttons);
    int defaultIndex = (style & kPlBoxDefault3) ? 2 : (style & kPlBoxDefault2) ? 1 : 0;
    // A third-button default on a box of two would index past the filled entries, so the first
    // button takes over.
    if (defaultIndex >= count) defaultIndex = 0;
    // A box often tells that memory ran short: without room for its line, it says what it was
    // given, and its default button answers.
    std::string line;
    if (!TryGrowing([&] {
            line = PlCp1252ToUtf8(caption);
            if (!line.empty()) line += ": ";
            line += PlCp1252ToUtf8(text);
        })) {
        std::fprintf(stderr, "%.*s%s%.*s\n", int(caption.size()), caption.data(), caption.empty() ? "" : ": ",
                     int(text.size()), text.data());
        return buttons[defaultIndex];
    }
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());

    int answer = 0;
    const bool answered = TryGrowing([&] {
        if (PlScriptLoaded()) {
            answer = ScriptAnswer(text, caption, buttons, count);
            return;
        }
        pl::Backend& backend = pl::GetBackend();
        if (!backend.Headless())
            answer = backend.ShowMessageBox(owner, PlCp1252ToUtf8(text), PlCp1252ToUtf8(caption), style,
                                            buttons, count, defaultIndex);
    });
    return answered && answer > 0 ? answer : buttons[defaultIndex];
}

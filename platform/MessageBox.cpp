#include "platform/MessageBox.h"

#include "platform/Text.h"

#include <cstdio>
#include <string>

namespace {

// The answers of a box's buttons, in the order they appear.
int ButtonAnswer(unsigned style, int index) {
    static const int kButtons[][3] = {
        {kPlAnswerOk, 0, 0},
        {kPlAnswerOk, kPlAnswerCancel, 0},
        {kPlAnswerAbort, kPlAnswerRetry, kPlAnswerIgnore},
        {kPlAnswerYes, kPlAnswerNo, kPlAnswerCancel},
        {kPlAnswerYes, kPlAnswerNo, 0},
        {kPlAnswerRetry, kPlAnswerCancel, 0},
    };
    unsigned set = style & kPlBoxButtonsMask;
    if (set >= std::size(kButtons)) set = 0;
    int answer = kButtons[set][index];
    return answer ? answer : kButtons[set][0];
}

} // namespace

int PlMessageBox(PlWindow*, std::string_view text, std::string_view caption, unsigned style) {
    std::string line = PlCp1252ToUtf8(caption);
    if (!line.empty()) line += ": ";
    line += PlCp1252ToUtf8(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    int defaultIndex = (style & kPlBoxDefault3) ? 2 : (style & kPlBoxDefault2) ? 1 : 0;
    return ButtonAnswer(style, defaultIndex);
}

// Message boxes and dialogs answered by the dialog script, and the script's own reading.
#include "Recorder.h"

#include "platform/Dialog.h"
#include "platform/DialogScript.h"
#include "platform/MessageBox.h"

namespace {

TEST(DialogScript, WordsQuotesAndComments) {
    struct Case {
        const char* line;
        bool ok;
        std::vector<std::string> words;
    };
    const Case kCases[] = {
        {"box yes", true, {"box", "yes"}},
        {"  box\tno  \"Save changes?\" ", true, {"box", "no", "Save changes?"}},
        {R"(dialog 703 set 1000 "a \"quoted\" \\ word")",
         true,
         {"dialog", "703", "set", "1000", R"(a "quoted" \ word)"}},
        {"set \"caf\xC3\xA9\"", true, {"set", "caf\xE9"}}, // the file's UTF-8 becomes Windows-1252
        {"box \"unclosed", false, {}},
        {"", true, {}},
    };
    for (const Case& c : kCases) {
        std::vector<std::string> words;
        EXPECT_EQ(PlScriptSplitWords(c.line, &words), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(words, c.words) << c.line;
        }
    }

    testing::internal::CaptureStderr();
    PlScriptLoadText("# answers\n\nBOX yes\nbox \"broken\n  dialog 700 click 1\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("line 4"), std::string::npos);
    PlScriptLine line;
    ASSERT_TRUE(PlScriptPeek(&line));
    EXPECT_EQ(line.number, 3);
    EXPECT_EQ(line.kind, "box");                 // kinds are lower case
    EXPECT_FALSE(PlScriptTake("dialog", &line)); // not its turn
    ASSERT_TRUE(PlScriptTake("box", &line));
    ASSERT_TRUE(PlScriptTake("dialog", &line));
    EXPECT_EQ(line.number, 5);
    EXPECT_EQ(line.words, (std::vector<std::string>{"700", "click", "1"}));
    EXPECT_FALSE(PlScriptPeek(&line));
}

TEST(MessageBoxes, TheScriptAnswersInOrderAndTheDefaultButtonOtherwise) {
    PlScriptLoadText("box no\n"
                     "box 2\n"
                     "box default\n"
                     "box retry \"cannot find\"\n"
                     "box yes \"not in this box\"\n"
                     "box yes\n" // an OK box has no Yes
                     "dialog 703 click 1\n");
    struct Case {
        const char* what;
        unsigned style;
        int answer;
        const char* report; // on standard error besides the box's own line, or null
    };
    const Case kCases[] = {
        {.what = "a named button", .style = kPlBoxYesNoCancel, .answer = kPlAnswerNo, .report = nullptr},
        {.what = "a button by number", .style = kPlBoxOkCancel, .answer = kPlAnswerCancel, .report = nullptr},
        {.what = "the default button, by name",
         .style = kPlBoxYesNo | kPlBoxDefault2,
         .answer = kPlAnswerNo,
         .report = nullptr},
        {.what = "a box that says the words",
         .style = kPlBoxRetryCancel,
         .answer = kPlAnswerRetry,
         .report = nullptr},
        {.what = "a box that does not",
         .style = kPlBoxYesNo,
         .answer = kPlAnswerYes,
         .report = "does not say"},
        {.what = "a button the box lacks",
         .style = kPlBoxOk,
         .answer = kPlAnswerOk,
         .report = "has no button"},
        {.what = "a dialog line comes first",
         .style = kPlBoxAbortRetryIgnore | kPlBoxDefault3,
         .answer = kPlAnswerIgnore,
         .report = "came first"},
        {.what = "the default of a box with fewer buttons",
         .style = kPlBoxOk | kPlBoxDefault3,
         .answer = kPlAnswerOk,
         .report = "came first"},
    };
    for (const Case& c : kCases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlMessageBox(nullptr, "Cannot find\r\nkinetra.zrx!", "Player", c.style), c.answer)
            << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.substr(0, err.find('\n') + 1), "Player: Cannot find  kinetra.zrx!\n") << c.what;
        if (c.report) {
            EXPECT_NE(err.find(c.report), std::string::npos) << c.what << ": " << err;
        } else {
            EXPECT_EQ(err.find("dialog script"), std::string::npos) << c.what << ": " << err;
        }
    }
    EXPECT_TRUE(PlScriptTake("dialog", nullptr)); // still there for its dialog
    PlScriptLoadText("");
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlMessageBox(nullptr, "text only", "", kPlBoxYesNoCancel | kPlBoxDefault2), kPlAnswerNo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "text only\n");
}

} // namespace

namespace {

std::vector<std::string> g_edits; // the edit's text when the dialog began and at OK

intptr_t LimitedEditProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam) {
    if (message == kPlMsgInitDialog) {
        PlLimitDialogItemText(dialog, 101, 4);
        PlSetDialogItemText(dialog, 101, "set by the dialog");
        g_edits.push_back(PlGetDialogItemText(dialog, 101));
        return 1;
    }
    if (message == kPlMsgCommand && PlLowWord(wparam) == 1) {
        g_edits.push_back(PlGetDialogItemText(dialog, 101));
        PlEndDialog(dialog, 1);
        return 1;
    }
    return 0;
}

} // namespace

// Typing into an edit with a limit keeps that many characters; the dialog's own text is not cut.
TEST(Dialogs, TypingKeepsToTheEditsLimit) {
    PlDialogTemplate t;
    t.id = 9001;
    t.title = "Limited";
    t.width = 120, t.height = 60;
    t.items = {{101, PlDialogItemKind::kEdit, "", PlRect{4, 4, 100, 24}},
               {1, PlDialogItemKind::kDefaultButton, "OK", PlRect{4, 30, 60, 54}}};
    g_edits.clear();
    PlScriptLoadText("dialog 9001 set 101 \"abcdefg\"\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlDialogBox(t, nullptr, LimitedEditProc, 0), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_edits, (std::vector<std::string>{"set by the dialog", "abcd"}));
    PlScriptLoadText("");
}

namespace {

PlWindow* g_dialog = nullptr; // the dialog the procedure last saw

intptr_t DestroyingProc(PlWindow* dialog, unsigned message, PlWParam, PlLParam) {
    if (message == kPlMsgInitDialog) {
        g_dialog = dialog;
        PlDestroyWindow(dialog);
    }
    return 0;
}

intptr_t EndingProc(PlWindow* dialog, unsigned message, PlWParam, PlLParam) {
    if (message == kPlMsgInitDialog) g_dialog = dialog;
    if (message == kPlMsgCommand) {
        // While it runs the dialog knows its id; its item, a window of another class, knows none.
        PlEndDialog(dialog, PlDialogId(dialog) * 10 + PlDialogId(PlGetDialogItem(dialog, 1)));
        return 1;
    }
    return 0;
}

} // namespace

// A dialog keeps its state on its own window: a dialog destroyed by its procedure ends with 0,
// it and its items are gone, and the next dialog runs as any other.
TEST(Dialogs, ADialogDestroyedWhileItRunsEndsAndTheNextRuns) {
    PlDialogTemplate t;
    t.id = 9002;
    t.title = "Gone";
    t.width = 120, t.height = 60;
    t.items = {{1, PlDialogItemKind::kDefaultButton, "OK", PlRect{4, 30, 60, 54}}};
    PlScriptLoadText("");
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlDialogBox(t, nullptr, DestroyingProc, 0), 0);
    EXPECT_FALSE(PlIsWindow(g_dialog));
    EXPECT_FALSE(PlEndDialog(g_dialog, 5)) << "a dialog that is over takes no answer";
    t.id = 7;
    EXPECT_EQ(PlDialogBox(t, nullptr, EndingProc, 0), 70);
    EXPECT_FALSE(PlIsWindow(g_dialog));
    EXPECT_EQ(PlDialogId(g_dialog), 0);
    testing::internal::GetCapturedStderr();
}

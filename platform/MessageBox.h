#pragma once
// Message boxes. Style bits and answers keep the numbers that applications and plug-ins pass
// and compare (1 OK, 2 Cancel, ...), so a stored value means the same box everywhere.
#include <string_view>

struct PlWindow;

enum : unsigned {
    kPlBoxOk = 0x0,
    kPlBoxOkCancel = 0x1,
    kPlBoxAbortRetryIgnore = 0x2,
    kPlBoxYesNoCancel = 0x3,
    kPlBoxYesNo = 0x4,
    kPlBoxRetryCancel = 0x5,
    kPlBoxButtonsMask = 0xF,
    kPlBoxIconError = 0x10,
    kPlBoxIconQuestion = 0x20,
    kPlBoxIconWarning = 0x30,
    kPlBoxIconInformation = 0x40,
    kPlBoxDefault2 = 0x100,
    kPlBoxDefault3 = 0x200,
};

enum : int {
    kPlAnswerOk = 1,
    kPlAnswerCancel = 2,
    kPlAnswerAbort = 3,
    kPlAnswerRetry = 4,
    kPlAnswerIgnore = 5,
    kPlAnswerYes = 6,
    kPlAnswerNo = 7,
};

// Shows a modal box and answers the button chosen. Texts are Windows-1252. Headless, the
// caption and the text go to standard error on one line and the answer comes from the dialog
// script, else the default button.
int PlMessageBox(PlWindow* owner, std::string_view text, std::string_view caption, unsigned style);

#pragma once
// The engine's report box as the player shows it: the platform's message box with the engine's
// caption, OK to carry on and Cancel to halt.
#include "Common/knSettings.h"
#include "platform/MessageBox.h"

namespace kinetra {

inline knReportAnswer ShowReportBox(const char* text) {
    int answer = PlMessageBox(nullptr, text, kn_reportCaption, kPlBoxOkCancel | kPlBoxIconError);
    return answer == kPlAnswerCancel ? e_reportHalt : e_reportContinue;
}

} // namespace kinetra

#include "platform/FileDialog.h"

#include "platform/DialogScript.h"
#include "platform/Files.h"

#include <cstdio>

std::string PlWithDefaultExtension(std::string_view name, std::string_view extension) {
    std::string out(name);
    const size_t part = out.find_last_of("\\/");
    const size_t dot = out.find('.', part == std::string::npos ? 0 : part + 1);
    if (dot == std::string::npos && !extension.empty() && !out.empty()) out.append(".").append(extension);
    return out;
}

bool PlAskFileName(const PlFileDialogRequest& request, std::string* name) {
    name->clear();
    // The real window's drawing of this dialog joins later; until then the script answers there too.
    PlScriptLine line;
    bool chosen = false;
    if (PlScriptTake("file", &line)) {
        if (line.words.size() == 1 && line.words[0] != "cancel" && !line.words[0].empty()) {
            // A person on this system types native names.
            *name = PlWithDefaultExtension(PlPlayerPath(line.words[0]), request.defaultExtension);
            chosen = true;
        } else if (line.words.size() != 1) {
            PlScriptReport(line, "a file line takes one name or \"cancel\"");
        }
    }
    std::fprintf(stderr, "%s file dialog: %s\n", request.save ? "save" : "open", chosen ? "chosen" : "cancelled");
    return chosen;
}

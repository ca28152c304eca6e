#include "platform/FileDialog.h"

#include "platform/Dialog.h"
#include "platform/DialogScript.h"
#include "platform/Files.h"
#include "platform/Internal.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kIdOk = 1, kIdCancel = 2;
constexpr int kItemName = 100, kItemList = 101;
// A folder of more files shows its first ones, in name order.
constexpr size_t kMaxListed = 1000;

// The patterns of a filter "Description|*.a;*.b|...": every second part, split at ';'.
std::vector<std::string> FilterPatterns(std::string_view filter) {
    std::vector<std::string> patterns;
    size_t start = 0;
    for (int part = 0; start <= filter.size(); ++part) {
        size_t end = filter.find('|', start);
        if (end == std::string_view::npos) end = filter.size();
        if (part % 2 == 1)
            for (size_t p = start; p < end;) {
                size_t semi = filter.find(';', p);
                if (semi == std::string_view::npos || semi > end) semi = end;
                if (semi > p) patterns.emplace_back(filter.substr(p, semi - p));
                p = semi + 1;
            }
        start = end + 1;
    }
    if (patterns.empty()) patterns.emplace_back("*");
    return patterns;
}

// The current folder's files that match the filter, one a line.
std::string ListedFiles(std::string_view filter) {
    std::vector<std::string> names;
    const std::string folder = PlCurrentFolder();
    for (const std::string& pattern : FilterPatterns(filter))
        for (const PlFolderEntry& e : PlListFolder(folder, pattern))
            if (!e.isFolder && !e.isLink) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.size() > kMaxListed) names.resize(kMaxListed);
    std::string lines;
    for (const std::string& n : names) lines += n + "\n";
    return lines;
}

intptr_t FileDialogProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (message == kPlMsgInitDialog) {
        PlSetWindowUserData(dialog, lparam);
        return 1;
    }
    if (message != kPlMsgCommand) return 0;
    auto* name = reinterpret_cast<std::string*>(PlGetWindowUserData(dialog));
    const unsigned id = PlLowWord(wparam);
    if (id == kIdOk && name) {
        // An empty name chooses nothing: the dialog stays.
        *name = PlGetDialogItemText(dialog, kItemName);
        if (!name->empty()) PlEndDialog(dialog, kIdOk);
    } else if (id == kIdCancel) {
        PlEndDialog(dialog, kIdCancel);
    }
    return 1;
}

// The dialog drawn in the real window, answered by a person: the current folder's files that
// match the filter (a click takes one's name), a name field, OK (Return) and Cancel (Escape).
bool AskInWindow(const PlFileDialogRequest& request, std::string* typed) {
    PlDialogTemplate t;
    t.title = request.title.empty() ? (request.save ? "Save" : "Open") : std::string(request.title);
    // Sized to fit the smallest play area the player opens (320 x 240) with its caption.
    t.width = 300, t.height = 198;
    auto item = [](int id, PlDialogItemKind kind, std::string text, int x, int y, int w, int h) {
        PlDialogItem i;
        i.id = id, i.kind = kind, i.text = std::move(text), i.rect = {x, y, x + w, y + h};
        return i;
    };
    t.items = {item(kItemList, PlDialogItemKind::kList, ListedFiles(request.filter), 10, 8, 280, 110),
               item(103, PlDialogItemKind::kStatic, "Name:", 10, 130, 45, 16),
               item(kItemName, PlDialogItemKind::kEdit, "", 60, 126, 230, 22),
               item(kIdOk, PlDialogItemKind::kDefaultButton, request.save ? "Save" : "Open", 120, 164, 80, 24),
               item(kIdCancel, PlDialogItemKind::kButton, "Cancel", 210, 164, 80, 24)};
    t.items[0].target = kItemName;
    return PlDialogBox(t, request.owner, FileDialogProc, reinterpret_cast<PlLParam>(typed)) == kIdOk &&
           !typed->empty();
}

} // namespace

std::string PlWithDefaultExtension(std::string_view name, std::string_view extension) {
    std::string out(name);
    const size_t part = out.find_last_of("\\/");
    const size_t dot = out.find('.', part == std::string::npos ? 0 : part + 1);
    if (dot == std::string::npos && !extension.empty() && !out.empty()) out.append(".").append(extension);
    return out;
}

bool PlAskFileName(const PlFileDialogRequest& request, std::string* name) {
    name->clear();
    // The dialog script answers it headless and whenever a script is loaded; in the real window
    // without one a person does, in the drawn dialog.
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
    } else if (pl::GetBackend().DrawsDialogs() && !PlScriptLoaded()) {
        std::string typed;
        if (AskInWindow(request, &typed)) {
            *name = PlWithDefaultExtension(PlPlayerPath(PlCp1252ToUtf8(typed)), request.defaultExtension);
            chosen = true;
        }
    }
    std::fprintf(stderr, "%s file dialog: %s\n", request.save ? "save" : "open", chosen ? "chosen" : "cancelled");
    return chosen;
}

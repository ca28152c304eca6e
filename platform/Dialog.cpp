// Modal dialogs: the dialog window with its items, the procedure's messages and the answers of
// the dialog script.
#include "platform/Dialog.h"

#include "platform/Clock.h"
#include "platform/DialogScript.h"
#include "platform/Internal.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr std::string_view kDialogClass = "#PlDialog";
constexpr std::string_view kItemClass = "#PlDialogItem";
constexpr int kIdOk = 1, kIdCancel = 2;
// Script waits end at this, whatever the script asks: a run is never held up for long.
constexpr uint32_t kMaxWaitMs = 60000;

struct DialogRecord {
    PlDialogTemplate shown;
    PlDialogProc procedure = nullptr;
    bool ended = false;
    intptr_t result = 0;
    std::map<int, size_t> typingLimits; // item id -> the most characters typing puts in it
};

PlResult DialogWindowProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);

// The record of a running dialog, which PlDialogBox keeps and puts in its window's extra bytes
// while it runs; only a window of our class holds one there.
DialogRecord* FindDialog(PlWindow* window) {
    pl::WindowRecord* r = pl::Find(window);
    if (!r || r->windowClass->procedure != DialogWindowProc) return nullptr;
    return reinterpret_cast<DialogRecord*>(PlGetWindowExtra(window, 0));
}

PlResult DialogWindowProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    DialogRecord* d = FindDialog(window);
    if (d && d->procedure && d->procedure(window, message, wparam, lparam)) return 0;
    if (message == kPlMsgNcDestroy && d) {
        // Destroyed while it runs: the dialog ends with what it has.
        d->ended = true;
        PlSetWindowExtra(window, 0, 0);
    }
    if (message == kPlMsgClose) {
        if (d) PlSendMessage(window, kPlMsgCommand, kIdCancel, 0);
        return 0;
    }
    return PlDefWindowProc(window, message, wparam, lparam);
}

bool RegisterClasses() {
    static const bool registered = [] {
        PlRegisterClass(PlWindowClass{
            .name = kDialogClass, .procedure = DialogWindowProc, .windowExtraBytes = int(sizeof(void*))});
        PlRegisterClass(PlWindowClass{kItemClass, PlDefWindowProc, 0, 0});
        return true;
    }();
    return registered;
}

int DefaultButton(const PlDialogTemplate& t) {
    for (const PlDialogItem& item : t.items)
        if (item.kind == PlDialogItemKind::kDefaultButton) return item.id;
    for (const PlDialogItem& item : t.items)
        if (item.id == kIdOk && item.kind == PlDialogItemKind::kButton) return kIdOk;
    return kIdCancel;
}

// Runs the messages of the thread (the dialog's and everybody else's, as a modal loop does)
// until none waits; with a time, until that much time has passed.
void RunMessages(PlWindow* dialog, uint32_t waitMs) {
    const uint64_t until = PlTimeMs64() + waitMs;
    for (;;) {
        DialogRecord* d = FindDialog(dialog);
        if (!d || d->ended) return;
        PlMsg msg;
        if (PlPeekMessage(&msg, nullptr, 0, 0, kPlPeekRemove)) {
            if (msg.message == kPlMsgQuit) {
                // The quit belongs to the outer loop: it is put back and the dialog ends.
                PlPostQuitMessage(int(msg.wparam));
                PlEndDialog(dialog, 0);
                return;
            }
            PlTranslateMessage(&msg);
            PlDispatchMessage(&msg);
            continue;
        }
        const uint64_t now = PlTimeMs64();
        if (waitMs == 0 || now >= until) return;
        PlWaitMessage(uint32_t(until - now));
    }
}

// Text typed into an item, cut to the item's limit.
bool Type(PlWindow* dialog, int id, std::string_view text) {
    const DialogRecord* d = FindDialog(dialog);
    if (!d) return false;
    if (auto it = d->typingLimits.find(id); it != d->typingLimits.end()) text = text.substr(0, it->second);
    return PlSetDialogItemText(dialog, id, text);
}

int Number(const std::string& word, bool* ok) {
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    *ok = !word.empty() && end && *end == 0 && v >= -0x7FFFFFFF && v <= 0x7FFFFFFF;
    return int(v);
}

// One script line of this dialog; false when it could not be carried out.
bool CarryOut(PlWindow* dialog, const PlScriptLine& line) {
    const auto& w = line.words; // w[0] is the dialog's id
    if (w.size() < 2) return false;
    const std::string& action = w[1];
    bool ok = true, ok2 = true;
    if (action == "set" && w.size() == 4) {
        const int item = Number(w[2], &ok);
        return ok && Type(dialog, item, w[3]);
    }
    if (action == "click" && w.size() == 3) {
        const int item = Number(w[2], &ok);
        if (!ok || !PlGetDialogItem(dialog, item)) return false;
        PlSendMessage(dialog, kPlMsgCommand, PlWParam(unsigned(item) & 0xFFFF), 0);
        return true;
    }
    if (action == "key" && w.size() == 3) {
        const int key = Number(w[2], &ok);
        if (!ok || key <= 0 || key > 255) return false;
        PlSendMessage(dialog, kPlMsgKeyDown, PlWParam(key), 1);
        return true;
    }
    if (action == "lclick" && w.size() == 4) {
        const int x = Number(w[2], &ok), y = Number(w[3], &ok2);
        if (!ok || !ok2) return false;
        PlSendMessage(dialog, kPlMsgLButtonDown, kPlMouseFlagLeft, PlMakeLParam(x, y));
        return true;
    }
    if (action == "paint" && w.size() == 2) {
        PlSendMessage(dialog, kPlMsgPaint, 0, 0);
        return true;
    }
    if (action == "wait" && w.size() == 3) {
        const int ms = Number(w[2], &ok);
        if (!ok || ms < 0) return false;
        RunMessages(dialog, uint32_t(std::min<int>(ms, kMaxWaitMs)));
        return true;
    }
    return false;
}

// How often a dialog that a person answers looks at what they did.
constexpr uint32_t kPersonPollMs = 16;

// A drawn dialog answered by a person: what they do is carried out as a script line would be,
// until the procedure ends the dialog (or a quit ends it).
void AnswerByPerson(PlWindow* dialog, const DialogRecord& d, const PlDialogTemplate& t) {
    pl::Backend& backend = pl::GetBackend();
    backend.DialogShown(dialog, true);
    for (;;) {
        RunMessages(dialog, 0);
        if (d.ended) break;
        for (const pl::DialogAction& a : backend.TakeDialogActions(dialog)) {
            if (d.ended) break;
            switch (a.kind) {
                case pl::DialogAction::kCommand:
                case pl::DialogAction::kDefault: {
                    const int id = a.kind == pl::DialogAction::kDefault ? DefaultButton(t) : a.id;
                    PlSendMessage(dialog, kPlMsgCommand, PlWParam(unsigned(id) & 0xFFFF), 0);
                    break;
                }
                case pl::DialogAction::kSetText: Type(dialog, a.id, a.text); break;
                case pl::DialogAction::kClick:
                    PlSendMessage(dialog, kPlMsgLButtonDown, kPlMouseFlagLeft, PlMakeLParam(a.at.x, a.at.y));
                    break;
            }
            RunMessages(dialog, 0);
        }
        if (d.ended) break;
        PlWaitMessage(kPersonPollMs);
    }
    backend.DialogShown(dialog, false);
}

bool LineIsFor(const PlScriptLine& line, int id) {
    bool ok = false;
    return line.kind == "dialog" && !line.words.empty() && Number(line.words[0], &ok) == id && ok;
}

} // namespace

intptr_t PlDialogBox(const PlDialogTemplate& dialogTemplate, PlWindow* owner, PlDialogProc procedure,
                     PlLParam param) {
    if (!procedure || !RegisterClasses()) return -1;
    PlRect outer{0, 0, dialogTemplate.width, dialogTemplate.height};
    constexpr uint32_t kStyle = kPlStylePopup | kPlStyleCaption | kPlStyleSysMenu;
    PlAdjustWindowRect(&outer, kStyle, 0, false);
    PlCreateWindowInfo info;
    info.className = kDialogClass;
    info.title = dialogTemplate.title;
    info.style = kStyle;
    info.x = 0, info.y = 0, info.width = outer.Width(), info.height = outer.Height();
    info.parent = owner;
    PlWindow* dialog = PlCreateWindow(info);
    if (!dialog) return -1;
    DialogRecord d;
    d.shown = dialogTemplate;
    PlSetWindowExtra(dialog, 0, reinterpret_cast<intptr_t>(&d));
    for (const PlDialogItem& item : dialogTemplate.items) {
        PlCreateWindowInfo c;
        c.className = kItemClass;
        c.title = item.text;
        c.style = kPlStyleChild | (item.hidden ? 0u : uint32_t(kPlStyleVisible));
        c.x = item.rect.left, c.y = item.rect.top, c.width = item.rect.Width(), c.height = item.rect.Height();
        c.parent = dialog;
        c.id = item.id;
        PlCreateWindow(c);
    }
    const bool ownerWasEnabled = owner && PlIsWindowEnabled(owner);
    if (ownerWasEnabled) PlEnableWindow(owner, false);

    d.procedure = procedure;
    procedure(dialog, kPlMsgInitDialog, 0, param);
    // A person answers a dialog the backend draws; with a script, or with no display, nobody is
    // there: the script's lines for this dialog, then its default button, then Cancel.
    const int id = dialogTemplate.id;
    if (pl::GetBackend().DrawsDialogs() && !PlScriptLoaded() && !d.ended)
        AnswerByPerson(dialog, d, dialogTemplate);
    PlScriptLine line;
    while (!d.ended && PlScriptPeek(&line) && LineIsFor(line, id)) {
        PlScriptTake("dialog", &line);
        if (!CarryOut(dialog, line))
            PlScriptReport(line, "the dialog cannot do that; the line is passed over");
        RunMessages(dialog, 0);
    }
    for (int button : {DefaultButton(dialogTemplate), kIdCancel}) {
        if (d.ended) break;
        PlSendMessage(dialog, kPlMsgCommand, PlWParam(button), 0);
        RunMessages(dialog, 0);
    }
    if (!d.ended) PlEndDialog(dialog, 0);
    const intptr_t result = d.result;
    std::fprintf(stderr, "dialog %d \"%s\": %ld\n", id, PlCp1252ToUtf8(dialogTemplate.title).c_str(),
                 long(result));
    PlSetWindowExtra(dialog, 0, 0); // its last messages come after the dialog is over
    PlDestroyWindow(dialog);
    if (ownerWasEnabled) PlEnableWindow(owner, true);
    return result;
}

bool PlEndDialog(PlWindow* dialog, intptr_t result) {
    DialogRecord* d = FindDialog(dialog);
    if (!d || d->ended) return false;
    d->ended = true;
    d->result = result;
    return true;
}

PlWindow* PlGetDialogItem(PlWindow* dialog, int id) {
    if (!FindDialog(dialog)) return nullptr;
    for (PlWindow* w = PlGetTopWindow(dialog); w; w = PlGetNextWindow(w))
        if (PlGetWindowId(w) == id) return w;
    return nullptr;
}

bool PlSetDialogItemText(PlWindow* dialog, int id, std::string_view text) {
    PlWindow* item = PlGetDialogItem(dialog, id);
    return item && PlSetWindowText(item, text);
}

bool PlLimitDialogItemText(PlWindow* dialog, int id, size_t characters) {
    DialogRecord* d = FindDialog(dialog);
    if (!d || !PlGetDialogItem(dialog, id)) return false;
    d->typingLimits[id] = characters;
    return true;
}

std::string PlGetDialogItemText(PlWindow* dialog, int id) {
    PlWindow* item = PlGetDialogItem(dialog, id);
    return item ? PlGetWindowText(item) : std::string();
}

int PlDialogId(PlWindow* dialog) {
    DialogRecord* d = FindDialog(dialog);
    return d ? d->shown.id : 0;
}

bool PlSetDialogLines(PlWindow* dialog, std::vector<PlDialogLine> lines) {
    DialogRecord* d = FindDialog(dialog);
    if (!d) return false;
    d->shown.lines = std::move(lines);
    return true;
}

bool PlDialogShown(PlWindow* dialog, PlDialogTemplate* shown) {
    DialogRecord* d = FindDialog(dialog);
    if (!d) return false;
    if (shown) {
        *shown = d->shown;
        for (PlDialogItem& item : shown->items) {
            PlWindow* w = PlGetDialogItem(dialog, item.id);
            if (!w) continue;
            item.text = PlGetWindowText(w);
            item.hidden = !(PlGetWindowStyle(w) & kPlStyleVisible);
        }
    }
    return true;
}

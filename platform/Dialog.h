#pragma once
// Modal dialogs: a template of items (buttons, texts, edits, frames) made into a window whose
// messages go to a dialog procedure, and a modal loop until the procedure ends it.
//
// With a dialog script loaded (platform/DialogScript.h), or with no display, nobody is there to
// answer: the dialog's script lines ("dialog <id> ...") are carried out in order, then its
// default button is pressed. Script actions:
//   set <item> "<text>"     the item's text changes, as typing in it would
//   click <item>            the item is pressed (WM_COMMAND of its id)
//   key <virtual key>       a key-down in the dialog
//   lclick <x> <y>          a left-button press at that point of the dialog's client area
//   paint                   the dialog repaints
//   wait <ms>               the dialog's messages (its timers among them) run for that time
// Every dialog is reported on standard error with its result, never with an edit's text.
#include "platform/Window.h"

#include <string>
#include <string_view>
#include <vector>

// A list shows its text's lines; choosing one puts it into the item its target names.
enum class PlDialogItemKind {
    kButton,
    kDefaultButton,
    kStatic,
    kEdit,
    kPassword,
    kGroup,
    kFrame,
    kIcon,
    kList
};

struct PlDialogItem {
    int id = 0;
    PlDialogItemKind kind = PlDialogItemKind::kStatic;
    std::string text;
    PlRect rect; // client pixels
    bool hidden = false;
    bool centred = false;
    int target = 0; // a list's: the item its choice goes into
};

// A line the dialog's procedure draws over its items (a grid's marks), in client pixels.
struct PlDialogLine {
    PlPoint from, to;
    int width = 1;
};

struct PlDialogTemplate {
    int id = 0;
    std::string title;
    int width = 0, height = 0; // client pixels
    std::vector<PlDialogItem> items;
    std::vector<PlDialogLine> lines; // none in a template; what the procedure drew when shown
};

// The dialog procedure answers true when it handled the message.
using PlDialogProc = intptr_t (*)(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam);

// Sends kPlMsgInitDialog (lparam: param) and runs until PlEndDialog; answers its result, or -1
// when the dialog could not be made. The owner is disabled meanwhile.
intptr_t PlDialogBox(const PlDialogTemplate& dialogTemplate, PlWindow* owner, PlDialogProc procedure,
                     PlLParam param);
bool PlEndDialog(PlWindow* dialog, intptr_t result);
PlWindow* PlGetDialogItem(PlWindow* dialog, int id);
bool PlSetDialogItemText(PlWindow* dialog, int id, std::string_view text);
std::string PlGetDialogItemText(PlWindow* dialog, int id);
// Typing (a person's, or a script's "set") puts at most that many characters into the item from
// now on; what the dialog's own code sets is not cut.
bool PlLimitDialogItemText(PlWindow* dialog, int id, size_t characters);
// The dialog's template id (0 for a window that is no dialog).
int PlDialogId(PlWindow* dialog);
// The lines the dialog shows from now on, in place of those it showed; false for no dialog.
bool PlSetDialogLines(PlWindow* dialog, std::vector<PlDialogLine> lines);
// What an open dialog shows, for the backend's drawing: its template with the texts and
// visibility as they stand now; false for a window that is no dialog.
bool PlDialogShown(PlWindow* dialog, PlDialogTemplate* shown);

/*
 * Builds the player's modal dialogs from templates made in memory and runs them over the main
 * window. A pointer given to ShowPlayerDialog reaches the dialog procedure with the init message
 * and, where later messages need it, is kept as the window's user data. The key and controls
 * editors work on a local copy and write it back only after OK, so Cancel drops the changes. The
 * key editor is opened from the controls editor and writes into that one's copy, not into the
 * application's controls. Drawing and clicking in the controls grid use the same cell arithmetic
 * and must be changed together.
 */
#include "player/shell/PlayerDialogs.h"

#include "base/ByteStream.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerControls.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/ExternalProgram.h"
#include "player/shell/MainWindow.h"
#include "zrvs2/ZsKeyCapture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr int kIdOk = 1, kIdCancel = 2;
constexpr size_t kPasswordLength = 9;
constexpr uintptr_t kHelpTimer = 5;
constexpr uint32_t kHelpDelayMs = 100;
constexpr size_t kMaxPathLength = 259;
constexpr int kPlayers = 4, kControlRows = 5;
// The stored control type is the grid row plus one, so the keyboard, in row 4, is type 5 and the
// joysticks are 1 to 4.
constexpr int kKeyboardType = 5;
// The number 121 serves two different dialogs. Items are looked up within one dialog, so the two
// uses do not meet.
constexpr int kItemPrompt = 120, kItemPromptExtra = 121, kItemGrid = 121;
constexpr int kFirstKeyButton = 101, kFirstKeyName = 110;

using Kind = PlDialogItemKind;

// Takes a position and a size but stores edges: x 62, y 18, width 76, height 24 becomes the
// rectangle 62, 18, 138, 42.
PlDialogItem Item(int id, Kind kind, std::string text, int x, int y, int w, int h, bool hidden = false,
                  bool centred = false) {
    return {id, kind, std::move(text), PlRect{x, y, x + w, y + h}, hidden, centred};
}

// Keys that never become a player's key: they belong to the system or end the capture.
const unsigned kExcludedSetupKeys[] = {18, 44, 20, 27, 47, 19, 145, 144};

// The cast is unchecked, so T must be the type whose address was passed to ShowPlayerDialog.
// Callers test for null because messages can arrive before the init message has stored the
// pointer.
template <typename T> T* ParameterOf(PlWindow* dialog) {
    return reinterpret_cast<T*>(PlGetWindowUserData(dialog));
}

// ---- password

intptr_t PasswordDialogProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (message == kPlMsgInitDialog) {
        PlSetWindowUserData(dialog, lparam);
        PlLimitDialogItemText(dialog, 101, kPasswordLength);
        return 1;
    }
    if (message != kPlMsgCommand) return 0;
    const unsigned id = PlLowWord(wparam);
    if (id == kIdOk) {
        // The string belongs to AskFramePassword and outlives the modal dialog. The length is cut
        // here as well as limited in the edit field; Cancel leaves the string empty.
        if (auto* buffer = ParameterOf<std::string>(dialog))
            *buffer = PlGetDialogItemText(dialog, 101).substr(0, kPasswordLength);
        PlEndDialog(dialog, 1);
    } else if (id == kIdCancel) {
        PlEndDialog(dialog, 2);
    }
    return 1;
}

// ---- keyboard setup

void ShowKeyNames(PlWindow* dialog, const KeySetup& setup, bool shown) {
    // Names and prompt take turns: while the names show, the prompt is hidden, and the other way
    // round. The texts are read again from the setup each time, so a newly captured key appears as
    // soon as the capture ends.
    for (int i = 0; i < 8; ++i) {
        PlWindow* name = PlGetDialogItem(dialog, kFirstKeyName + i);
        PlSetWindowText(name, GetKeyName(setup.keys[size_t(i)]));
        PlShowWindow(name, shown ? kPlShowNormal : kPlShowHide);
    }
    for (int id : {kItemPrompt, kItemPromptExtra})
        PlShowWindow(PlGetDialogItem(dialog, id), shown ? kPlShowHide : kPlShowNormal);
}

// The capture ends whatever it brought; the names always come back, so the dialog never stays
// stuck on its prompt.
void EndCapture(PlWindow* dialog, KeySetup* setup) {
    ZsKeyCaptureEnd();
    setup->capturing = false;
    ShowKeyNames(dialog, *setup, true);
}

// The dialog has two states, told apart by setup->capturing. A key button starts a capture; the
// captured key, a mouse click or a command ends it through EndCapture, and only then do the
// buttons work as usual again.
intptr_t KeyboardSetupDialogProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam) {
    auto* setup = ParameterOf<KeySetup>(dialog);
    switch (message) {
        case kPlMsgInitDialog:
            PlSetWindowUserData(dialog, lparam);
            // The pointer read at the top was fetched before the user data was set, so it has to
            // be read again here.
            if ((setup = ParameterOf<KeySetup>(dialog))) ShowKeyNames(dialog, *setup, true);
            return 1;
        case kPlMsgLButtonDown:
        case kPlMsgRButtonDown:
            if (!setup || !setup->capturing) return 0;
            // Escape is refused as a key further down, so the click leaves the old key in place
            // and still ends the capture.
            wparam = kPlKeyEscape; // a click cancels the capture
            [[fallthrough]];
        case kZsMsgKeyCaptured: {
            if (!setup || !setup->capturing) return 1;
            const unsigned key = unsigned(wparam);
            const bool excluded = std::find(std::begin(kExcludedSetupKeys), std::end(kExcludedSetupKeys), key) !=
                                  std::end(kExcludedSetupKeys);
            // A refused key is no error: the old one stays and the capture ends all the same. The
            // bounds keep the key within 1 to 255 and the index within the eight entries.
            if (!excluded && key != kPlKeyEscape && key > 0 && key < 256 && setup->index < 8)
                setup->keys[setup->index] = uint16_t(key);
            EndCapture(dialog, setup);
            return 1;
        }
        case kPlMsgCommand: {
            if (!setup) return 0;
            // During a capture a command only ends the capture. OK pressed at that moment does not
            // close the dialog; it has to be pressed again.
            if (setup->capturing) {
                EndCapture(dialog, setup);
                return 1;
            }
            const unsigned id = PlLowWord(wparam);
            if (id >= kFirstKeyButton && id < kFirstKeyButton + 8) {
                setup->index = uint16_t(id - kFirstKeyButton);
                // The flag and the prompt change only once the capture has really started; if it
                // cannot, the dialog stays as it was.
                if (ZsKeyCaptureStart(dialog)) {
                    setup->capturing = true;
                    ShowKeyNames(dialog, *setup, false);
                }
            } else if (id == kIdOk || id == kIdCancel) {
                PlEndDialog(dialog, id);
            }
            return 1;
        }
        default: return 0;
    }
}

// ---- player controls

struct ControlsEdit {
    // Four 16-bit control types come first, one per player, then eight 16-bit keys for each
    // player. The keys of player index 2 therefore start at 8 + 16 * 2 = 40.
    uint8_t block[kPlayerControlsSize];
    const AppRecord* app;
};

// The grid item's client area in the dialog's coordinates, which is what both the lines and the
// mouse positions are measured in.
PlRect GridRect(PlWindow* dialog) {
    PlWindow* grid = PlGetDialogItem(dialog, kItemGrid);
    PlRect r;
    PlGetClientRect(grid, &r);
    PlPoint corner{0, 0};
    PlMapWindowPoints(grid, dialog, &corner, 1);
    return {corner.x, corner.y, corner.x + r.Width(), corner.y + r.Height()};
}

void DrawControlsGrid(PlWindow* dialog, const ControlsEdit* edit) {
    uint16_t types[kPlayers];
    for (int p = 0; p < kPlayers; ++p) types[p] = byte_order::LoadU16(edit->block + 2 * p);
    PlSetDialogLines(dialog, ControlsGridLines(GridRect(dialog), types));
}

// Changes the edited block only. A joystick that does not answer leaves the player's former choice
// untouched, since the check comes before the store.
void ChooseControl(PlWindow* dialog, ControlsEdit* edit, int player, int row) {
    // A joystick row takes the joystick's range as its calibration, once it answers.
    if (row < 4 && !CalibrateJoystick(row)) {
        const std::string caption = edit->app ? edit->app->name : std::string();
        PlMessageBox(dialog, "Joystick not connected or driver not installed.", caption, kPlBoxIconWarning);
        return;
    }
    byte_order::StoreU16(edit->block + 2 * player, uint16_t(row + 1));
    DrawControlsGrid(dialog, edit);
    PlInvalidateRect(dialog, nullptr, true);
    // The type is already stored when the key dialog opens, so cancelling that dialog keeps the
    // keyboard as the choice and the former keys with it.
    if (row + 1 == kKeyboardType) {
        uint8_t* keys = edit->block + 8 + 16 * player;
        uint16_t copy[8];
        for (int i = 0; i < 8; ++i) copy[i] = byte_order::LoadU16(keys + 2 * i);
        if (EditPlayerKeys(copy) == kIdOk)
            for (int i = 0; i < 8; ++i) byte_order::StoreU16(keys + 2 * i, copy[i]);
    }
}

intptr_t ControlsDialogProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam) {
    auto* edit = ParameterOf<ControlsEdit>(dialog);
    switch (message) {
        case kPlMsgInitDialog:
            PlSetWindowUserData(dialog, lparam);
            // Uses the message's own parameter, because edit was read before the user data was set
            // and cannot be relied on yet.
            if (auto* e = reinterpret_cast<ControlsEdit*>(lparam)) DrawControlsGrid(dialog, e);
            return 1;
        case kPlMsgPaint:
            if (edit) DrawControlsGrid(dialog, edit);
            return 0;
        case kPlMsgLButtonDown: {
            int column, row;
            // The coordinates are taken as signed words, so a low word of 0xFFFF is -1 and falls
            // outside the grid instead of far to its right. Column and row are read only when the
            // call returns true.
            if (edit && ControlsGridCell(GridRect(dialog), PlSignedLowWord(uintptr_t(lparam)),
                                         PlSignedHighWord(uintptr_t(lparam)), &column, &row))
                ChooseControl(dialog, edit, column, row);
            return 1;
        }
        case kPlMsgCommand: {
            const unsigned id = PlLowWord(wparam);
            if (id == kIdOk || id == kIdCancel) PlEndDialog(dialog, id);
            return 1;
        }
        default: return 0;
    }
}

} // namespace

// An id without a case gives a template with id 0 and no items. Item ids must agree with those the
// dialog procedures use.
PlDialogTemplate PlayerDialogTemplate(int id) {
    PlDialogTemplate t;
    t.id = id;
    switch (id) {
        case kDialogPaused:
            t.title = "Application paused";
            t.width = 200, t.height = 60;
            t.items = {Item(1, Kind::kDefaultButton, "Continue", 62, 18, 76, 24)};
            break;
        case kDialogKeyboardSetup: {
            t.title = "Keyboard setup";
            t.width = 260, t.height = 250;
            static const char* kButtons[] = {"Up", "Down", "Left", "Right", "Button 1", "Button 2", "Button 3",
                                             "Button 4"};
            // Each key has a button and a name field on one line, 24 units apart: index 7 gets ids
            // 108 and 117, with its button at y 178, clear of the OK row at 212.
            for (int i = 0; i < 8; ++i) {
                t.items.push_back(Item(kFirstKeyButton + i, Kind::kButton, kButtons[i], 10, 10 + 24 * i, 80, 20));
                t.items.push_back(Item(kFirstKeyName + i, Kind::kStatic, "...", 100, 12 + 24 * i, 150, 16));
            }
            t.items.push_back(Item(kIdOk, Kind::kButton, "OK", 50, 212, 70, 24));
            t.items.push_back(Item(kIdCancel, Kind::kButton, "Cancel", 140, 212, 70, 24));
            // Starts hidden; ShowKeyNames brings it up for the time of a capture.
            t.items.push_back(
                Item(kItemPrompt, Kind::kStatic, "Press a key ... (or ESC to cancel)", 10, 90, 240, 20, true, true));
            break;
        }
        case kDialogPassword:
            t.title = "Enter password";
            t.width = 220, t.height = 80;
            t.items = {Item(101, Kind::kPassword, "", 10, 10, 200, 22),
                       Item(kIdOk, Kind::kDefaultButton, "OK", 30, 44, 70, 24),
                       Item(kIdCancel, Kind::kButton, "Cancel", 120, 44, 70, 24)};
            break;
        case kDialogPlayerControls: {
            t.title = "Player controls";
            t.width = 300, t.height = 220;
            t.items = {Item(kIdOk, Kind::kDefaultButton, "OK", 60, 186, 80, 24),
                       Item(kIdCancel, Kind::kButton, "Cancel", 160, 186, 80, 24),
                       Item(701, Kind::kGroup, "Default Controls", 6, 4, 288, 176),
                       Item(kItemGrid, Kind::kFrame, "", 100, 40, 160, 125)};
            // The labels follow the grid's cells: 160 / 4 gives columns of 40 and 125 / 5 rows of
            // 25. A change to the grid's size needs the same change in these steps.
            for (int p = 0; p < kPlayers; ++p)
                t.items.push_back(Item(200 + p, Kind::kStatic, std::to_string(p + 1), 100 + 40 * p, 22, 40, 16,
                                       false, true));
            static const char* kRows[] = {"Joystick 1", "Joystick 2", "Joystick 3", "Joystick 4", "Keyboard"};
            for (int r = 0; r < kControlRows; ++r)
                t.items.push_back(Item(210 + r, Kind::kStatic, kRows[r], 14, 44 + 25 * r, 80, 16));
            break;
        }
        case kDialogAbout:
            t.title = "About";
            t.width = 260, t.height = 130;
            t.items = {Item(kIdOk, Kind::kDefaultButton, "OK", 95, 96, 70, 24),
                       Item(101, Kind::kIcon, "", 10, 10, 32, 32),
                       Item(102, Kind::kStatic, "...", 52, 12, 200, 18),
                       Item(104, Kind::kStatic, "", 52, 36, 200, 18),
                       Item(105, Kind::kStatic, "", 52, 58, 200, 18)};
            break;
        default: t.id = 0; break;
    }
    return t;
}

intptr_t ShowPlayerDialog(int id, PlDialogProc procedure, PlLParam parameter) {
    return PlDialogBox(PlayerDialogTemplate(id), MainWindowHandle(), procedure, parameter);
}

// Every command closes the dialog, whichever item it comes from.
intptr_t PauseDialogProc(PlWindow* dialog, unsigned message, PlWParam, PlLParam) {
    if (message != kPlMsgCommand) return 0;
    PlEndDialog(dialog, 1);
    return 1;
}

intptr_t HelpDialogProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (message == kPlMsgInitDialog) {
        PlSetWindowUserData(dialog, lparam);
        // The document is opened from a timer rather than here, so the init message can finish and
        // the dialog can come up first.
        PlSetTimer(dialog, kHelpTimer, kHelpDelayMs);
        return 1;
    }
    if (message == kPlMsgTimer && wparam == kHelpTimer) {
        // A timer repeats until it is killed; stopping it before the program is started keeps the
        // document from being opened twice.
        PlKillTimer(dialog, kHelpTimer);
        if (auto* app = ParameterOf<AppRecord>(dialog)) {
            // A name too long for a path is not opened at all rather than opened cut short.
            std::string path = app->helpPath;
            if (!path.empty() && path.size() <= kMaxPathLength) {
                // Works on a copy, so the application's helpPath keeps its unmapped form for the
                // next time.
                RemapAppPath(path);
                RunExternalProgram(MainWindowHandle(), path);
            }
        }
        return 1;
    }
    return PauseDialogProc(dialog, message, wparam, lparam);
}

intptr_t AboutDialogProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (message == kPlMsgInitDialog) {
        if (const auto* app = reinterpret_cast<const AppRecord*>(lparam)) {
            if (!app->name.empty()) PlSetDialogItemText(dialog, 102, app->name);
            PlSetDialogItemText(dialog, 104, app->aboutText104);
            PlSetDialogItemText(dialog, 105, app->aboutText105);
        }
        // Centres the dialog on the main window: with the main window at left 100 and 800 wide, a
        // dialog 260 wide goes to 100 + 540 / 2 = 370. The zero size is ignored because of
        // kPlPosNoSize.
        PlRect main, own;
        if (PlGetWindowRect(MainWindowHandle(), &main) && PlGetWindowRect(dialog, &own))
            PlSetWindowPos(dialog, nullptr, main.left + (main.Width() - own.Width()) / 2,
                           main.top + (main.Height() - own.Height()) / 2, 0, 0, kPlPosNoSize | kPlPosNoZOrder);
        return 1;
    }
    if (message == kPlMsgCommand && (PlLowWord(wparam) == kIdOk || PlLowWord(wparam) == kIdCancel)) {
        PlEndDialog(dialog, PlLowWord(wparam));
        return 1;
    }
    return 0;
}

// Gives the index of the frame whose password was typed, or -1. Frames without a password and the
// current frame never match, and case is ignored. When several frames share a password the lowest
// index wins: with "", "abc", "ABC" and frame 1 current, typing "abc" gives 2.
int AskFramePassword(AppRecord* app) {
    if (!app) return -1;
    std::string typed;
    if (ShowPlayerDialog(kDialogPassword, PasswordDialogProc, reinterpret_cast<PlLParam>(&typed)) != 1 ||
        typed.empty())
        return -1;
    const int current = app->currentFrameNumber;
    int found = -1;
    for (size_t i = 0; i < app->framePasswords.size() && found < 0; ++i)
        if (int(i) != current && !app->framePasswords[i].empty() && PlEqualsNoCase(app->framePasswords[i], typed))
            found = int(i);
    // The typed text goes at once: it is never kept, shown or written anywhere.
    std::fill(typed.begin(), typed.end(), '\0');
    return found;
}

intptr_t EditPlayerKeys(uint16_t* keys) {
    if (!keys) return -1;
    KeySetup setup;
    std::copy(keys, keys + 8, setup.keys.begin());
    const intptr_t result = ShowPlayerDialog(kDialogKeyboardSetup, KeyboardSetupDialogProc,
                                             reinterpret_cast<PlLParam>(&setup));
    // Ends a capture that was still running when the dialog went away; EndCapture has cleared the
    // flag in the other cases.
    if (setup.capturing) ZsKeyCaptureEnd();
    if (result == kIdOk) std::copy(setup.keys.begin(), setup.keys.end(), keys);
    return result;
}

intptr_t EditPlayerControls(AppRecord* app, uint8_t* controls) {
    if (!controls) return -1;
    ControlsEdit edit{};
    std::memcpy(edit.block, controls, kPlayerControlsSize);
    edit.app = app;
    const intptr_t result =
        ShowPlayerDialog(kDialogPlayerControls, ControlsDialogProc, reinterpret_cast<PlLParam>(&edit));
    // Cancel here also drops keys already accepted with OK in the key dialog, as those went into
    // edit.block only.
    if (result == kIdOk) std::memcpy(controls, edit.block, kPlayerControlsSize);
    return result;
}

// For a grid from 100, 40 to 260, 165 the cells are 40 by 25, so a click at 185, 150 gives column
// 85 / 40 = 2 and row 110 / 25 = 4, the third player's keyboard. On false the outputs are left
// unset.
bool ControlsGridCell(const PlRect& grid, int x, int y, int* column, int* row) {
    const int cellWidth = grid.Width() / kPlayers, cellHeight = grid.Height() / kControlRows;
    if (cellWidth <= 0 || cellHeight <= 0 || !grid.Contains({x, y})) return false;
    const int c = (x - grid.left) / cellWidth, r = (y - grid.top) / cellHeight;
    // The cell size is rounded down, so a grid 163 wide has 3 units left over; a click there would
    // give column 4 and is turned away.
    if (c >= kPlayers || r >= kControlRows) return false;
    *column = c;
    *row = r;
    return true;
}

// Four edges for each of the 20 cells, then two thick diagonals in the chosen ones. A grid too
// small for whole cells gives no lines.
std::vector<PlDialogLine> ControlsGridLines(const PlRect& grid, const uint16_t types[4]) {
    std::vector<PlDialogLine> lines;
    const int cellWidth = grid.Width() / kPlayers, cellHeight = grid.Height() / kControlRows;
    if (cellWidth <= 0 || cellHeight <= 0) return lines;
    constexpr int kInset = 4, kPen = 3;
    for (int r = 0; r < kControlRows; ++r)
        for (int c = 0; c < kPlayers; ++c) {
            const int left = grid.left + c * cellWidth, top = grid.top + r * cellHeight;
            const int right = left + cellWidth, bottom = top + cellHeight;
            for (const auto& [from, to] : {std::pair{PlPoint{left, top}, PlPoint{right, top}},
                                           std::pair{PlPoint{right, top}, PlPoint{right, bottom}},
                                           std::pair{PlPoint{right, bottom}, PlPoint{left, bottom}},
                                           std::pair{PlPoint{left, bottom}, PlPoint{left, top}}})
                lines.push_back({from, to, 1});
            // A type outside 1 to 5 matches no row, so that player's column has no cross. Type 5
            // in column 0 of a grid at 100, 40 with cells of 40 by 25 is crossed between 104, 144
            // and 136, 161.
            if (types[c] != r + 1) continue;
            lines.push_back({{left + kInset, top + kInset}, {right - kInset, bottom - kInset}, kPen});
            lines.push_back({{right - kInset, top + kInset}, {left + kInset, bottom - kInset}, kPen});
        }
    return lines;
}

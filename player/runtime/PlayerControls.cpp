#include "player/runtime/PlayerControls.h"

#include "base/ByteStream.h"
#include "extension-interface/FrameRunState.h"
#include "platform/Input.h"
#include "platform/Joystick.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"

namespace {

// Offsets of the controls table: four types, then eight keys a player.
uint32_t TypeOffset(int player) {
    return 2 * uint32_t(player);
}
uint32_t KeyOffset(int player, int index) {
    return 2 * (kPlayerCount + uint32_t(player) * kControlKeysPerPlayer + uint32_t(index));
}
bool ValidPlayer(const AppRecord* app, int player) {
    return app && app->controls && player >= 0 && player < kPlayerCount;
}
bool ValidKey(int index) {
    return index >= 0 && index < kControlKeysPerPlayer;
}
static_assert(2 * (kPlayerCount + kPlayerCount * kControlKeysPerPlayer) == kPlayerControlsSize);

uint8_t JoystickByte(int joystick) {
    PlJoystickPosition p;
    if (!PlJoystickGetPosition(joystick, &p)) return 0;
    const auto& range = g_player.joystickCalibration[joystick];
    uint8_t bits = 0;
    // Offsets and ranges are unsigned: a position below the minimum reads as the far side.
    const uint32_t dx = p.x - range.xMin, rx = range.xMax - range.xMin;
    if (dx <= rx / 4)
        bits |= ControlBits::kLeft;
    else if (dx >= uint32_t((uint64_t(rx) * 3) / 4))
        bits |= ControlBits::kRight;
    const uint32_t dy = p.y - range.yMin, ry = range.yMax - range.yMin;
    if (dy <= ry / 4)
        bits |= ControlBits::kUp;
    else if (dy >= uint32_t((uint64_t(ry) * 3) / 4))
        bits |= ControlBits::kDown;
    return uint8_t(bits | (p.buttons << 4)); // only buttons 1 to 4 fit
}

} // namespace

uint16_t PlayerControlType(const AppRecord* app, int player) {
    return ValidPlayer(app, player) ? byte_order::LoadU16(app->controls + TypeOffset(player)) : kControlNone;
}
void SetPlayerControlType(AppRecord* app, int player, uint16_t type) {
    if (ValidPlayer(app, player)) byte_order::StoreU16(app->controls + TypeOffset(player), type);
}
uint16_t PlayerControlKey(const AppRecord* app, int player, int index) {
    return ValidPlayer(app, player) && ValidKey(index)
               ? byte_order::LoadU16(app->controls + KeyOffset(player, index))
               : 0;
}
void SetPlayerControlKey(AppRecord* app, int player, int index, uint16_t key) {
    if (ValidPlayer(app, player) && ValidKey(index))
        byte_order::StoreU16(app->controls + KeyOffset(player, index), key);
}

int16_t GetPlayerKeyState(const FrameRunState* s, int virtualKey) {
    PlWindow* active = PlGetActiveWindow();
    if (!s || !active) return 0;
    if (active != s->topLevelWindow && active != s->frameWindow && active != s->mainWindow) return 0;
    return PlGetKeyState(virtualKey);
}

void ReadPlayerControls(FrameRunState* s) {
    for (uint8_t& byte : s->playerControls) byte = 0;
    PlWindow* active = PlGetActiveWindow();
    if (!active || (active != s->frameWindow && active != s->mainWindow)) return;
    for (int player = 0; player < kMaxPlayers; ++player) {
        const uint16_t type = PlayerControlType(s->app, player);
        uint8_t byte = 0;
        if (type >= 1 && type <= 4) {
            byte = JoystickByte(type - 1);
        } else if (type == kControlKeyboard) {
            for (int i = 0; i < kControlKeysPerPlayer; ++i) {
                const uint16_t key = PlayerControlKey(s->app, player, i);
                if (key && PlGetAsyncKeyState(key) < 0) byte |= uint8_t(1u << i);
            }
        }
        s->playerControls[player] = byte;
    }
}

bool CalibrateJoystick(int joystick) {
    if (joystick < 0 || joystick >= kPlJoystickCount) return false;
    auto& calibration = g_player.joystickCalibration[joystick];
    PlJoystickRange range;
    PlJoystickPosition position;
    const bool answers = PlJoystickGetPosition(joystick, &position);
    if (!answers || !PlJoystickGetRange(joystick, &range)) range = PlJoystickRange{};
    calibration = {range.xMin, range.xMax, range.yMin, range.yMax};
    return answers;
}

const char* GetKeyName(int vk) {
    static const char* const kLetters[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "",
                                           "",  "",  "",  "",  "",  "",  "A", "B", "C", "D", "E",
                                           "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
                                           "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* const kFunctions[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                             "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                             "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
    static const char* const kPad[] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                       "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
    if (vk >= '0' && vk <= 'Z') return kLetters[vk - '0'];
    if (vk >= kPlKeyF1 && vk <= kPlKeyF24) return kFunctions[vk - kPlKeyF1];
    if (vk >= kPlKeyNumpad0 && vk <= kPlKeyNumpad0 + 9) return kPad[vk - kPlKeyNumpad0];
    switch (vk) {
        case kPlKeyBackspace: return "Backspace";
        case kPlKeyTab: return "Tab";
        case kPlKeyReturn: return "Enter";
        case kPlKeyShift:
        case kPlKeyLeftShift: return "Shift";
        case kPlKeyRightShift: return "Right Shift";
        case kPlKeyControl:
        case kPlKeyLeftControl: return "Ctrl";
        case kPlKeyRightControl: return "Right Ctrl";
        case kPlKeyAlt:
        case kPlKeyLeftAlt: return "Alt";
        case kPlKeyRightAlt: return "Right Alt";
        case kPlKeyPause: return "Pause";
        case kPlKeyCapsLock: return "Caps Lock";
        case kPlKeyEscape: return "Esc";
        case kPlKeySpace: return "Space";
        case kPlKeyPageUp: return "Page Up";
        case kPlKeyPageDown: return "Page Down";
        case kPlKeyEnd: return "End";
        case kPlKeyHome: return "Home";
        case kPlKeyLeft: return "Left";
        case kPlKeyUp: return "Up";
        case kPlKeyRight: return "Right";
        case kPlKeyDown: return "Down";
        case kPlKeyInsert: return "Insert";
        case kPlKeyDelete: return "Delete";
        case kPlKeyMultiply: return "Num *";
        case kPlKeyAdd: return "Num +";
        case kPlKeySubtract: return "Num -";
        case kPlKeyDecimal: return "Num Del";
        case kPlKeyDivide: return "Num /";
        case kPlKeyNumLock: return "Num Lock";
        case kPlKeyScrollLock: return "Scroll Lock";
        default: return "";
    }
}

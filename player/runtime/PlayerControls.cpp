/*
 * Keeps each player's control type and keys in the application's controls table and turns the
 * devices they name into one byte per player. ReadPlayerControls looks up the type, then polls
 * either a joystick, through the ranges CalibrateJoystick stored in g_player, or the player's
 * eight keys. Both sources fill the same bit layout, so readers of playerControls need not know
 * the device. GetKeyName separately gives a key code its display text.
 */
#include "player/runtime/PlayerControls.h"

#include "base/ByteStream.h"
#include "extension-interface/FrameRunState.h"
#include "platform/Input.h"
#include "platform/Joystick.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"

#include <cstdio>
#include <iterator>
#include <utility>

namespace {

// Offsets of the controls table: four types, then eight keys a player.
uint32_t TypeOffset(int player) {
    return 2 * uint32_t(player);
}
// Player 1's key 2 is at 2 * (4 + 1 * 8 + 2) = 28, after the four type words and player 0's eight
// keys.
uint32_t KeyOffset(int player, int index) {
    return 2 * (kPlayerCount + uint32_t(player) * kControlKeysPerPlayer + uint32_t(index));
}
bool ValidPlayer(const AppRecord* app, int player) {
    return app && app->controls && player >= 0 && player < kPlayerCount;
}
bool ValidKey(int index) {
    return index >= 0 && index < kControlKeysPerPlayer;
}
// The offsets above must fill the table exactly; changing the player or key count without its size
// stops the build here.
static_assert(2 * (kPlayerCount + kPlayerCount * kControlKeysPerPlayer) == kPlayerControlsSize);

uint8_t JoystickByte(int joystick) {
    PlJoystickPosition p;
    if (!PlJoystickGetPosition(joystick, &p)) return 0;
    const auto& range = g_player.joystickCalibration[joystick];
    uint8_t bits = 0;
    // Offsets and ranges are unsigned: a position below the minimum reads as the far side.
    const uint32_t dx = p.x - range.xMin, rx = range.xMax - range.xMin;
    // The outer quarters of the range count as pressed and the middle half as centred: for a range
    // of 1000, left is up to 250 and right from 750. The product is taken in 64 bits because three
    // times a large range would overflow 32.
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

// Keys read as up while a window other than these three is active, so typing elsewhere does not
// reach the frame. ReadPlayerControls is stricter and does not accept the top-level window.
int16_t GetPlayerKeyState(const FrameRunState* s, int virtualKey) {
    PlWindow* active = PlGetActiveWindow();
    if (!s || !active) return 0;
    if (active != s->topLevelWindow && active != s->frameWindow && active != s->mainWindow) return 0;
    return PlGetKeyState(virtualKey);
}

void ReadPlayerControls(FrameRunState* s) {
    // Clearing comes before the window test, so a control held when the window loses activity does
    // not stay pressed.
    for (uint8_t& byte : s->playerControls) byte = 0;
    PlWindow* active = PlGetActiveWindow();
    if (!active || (active != s->frameWindow && active != s->mainWindow)) return;
    for (int player = 0; player < kMaxPlayers; ++player) {
        const uint16_t type = PlayerControlType(s->app, player);
        uint8_t byte = 0;
        // Types 1 to 4 stand for joysticks 0 to 3.
        if (type >= 1 && type <= 4) {
            byte = JoystickByte(type - 1);
        } else if (type == kControlKeyboard) {
            for (int i = 0; i < kControlKeysPerPlayer; ++i) {
                const uint16_t key = PlayerControlKey(s->app, player, i);
                // A key code of 0 is an unassigned slot and is not polled. A negative state means
                // the key is down now. Key 4 sets bit 0x10, the bit that button 1 sets for a
                // joystick.
                if (key && PlGetAsyncKeyState(key) < 0) byte |= uint8_t(1u << i);
            }
        }
        s->playerControls[player] = byte;
    }
}

// The index test guards the calibration array. A joystick whose position can be read but whose
// range cannot is still calibrated, with the default range.
bool CalibrateJoystick(int joystick) {
    if (joystick < 0 || joystick >= kPlJoystickCount) return false;
    PlJoystickPosition position;
    if (!PlJoystickGetPosition(joystick, &position)) return false; // the calibration stays
    PlJoystickRange range;
    if (!PlJoystickGetRange(joystick, &range)) range = PlJoystickRange{};
    g_player.joystickCalibration[joystick] = {range.xMin, range.xMax, range.yMin, range.yMax};
    return true;
}

namespace {

struct KeyName {
    unsigned key;
    const char* name;
};
// The list is searched from end to end, so its order does not matter.
const KeyName kKeyNames[] = {
    {8, "Backspace"}, {9, "Tab"},         {12, "Clear"},    {13, "Enter"},       {16, "Shift"},
    {17, "Control"},  {32, "Space bar"},  {33, "Page Up"},  {34, "Page Down"},   {35, "End"},
    {36, "Home"},     {37, "Left Arrow"}, {38, "Up Arrow"}, {39, "Right Arrow"}, {40, "Down Arrow"},
    {41, "Select"},   {43, "Execute"},    {45, "Ins"},      {46, "Del"},         {27, "Escape"},
};
static_assert(std::size(kKeyNames) == 20);

// The character a key types unshifted on a US keyboard, 0 for none.
char KeyCharacter(unsigned key) {
    // The codes of digits and letters equal their characters, so they need no table entry.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return char(key);
    static const std::pair<unsigned, char> kOthers[] = {
        {0x6A, '*'}, {0x6B, '+'},  {0x6D, '-'}, {0x6E, '.'},  {0x6F, '/'}, {0xBA, ';'},
        {0xBB, '='}, {0xBC, ','},  {0xBD, '-'}, {0xBE, '.'},  {0xBF, '/'}, {0xC0, '`'},
        {0xDB, '['}, {0xDC, '\\'}, {0xDD, ']'}, {0xDE, '\''},
    };
    for (const auto& [k, c] : kOthers)
        if (k == key) return c;
    return 0;
}

} // namespace

// Number-pad digits and function keys are built from their distance to the first of their group,
// so kPlKeyF1 + 4 gives "F5". Other keys try the name list and then their character.
std::string GetKeyName(unsigned key) {
    char buffer[64] = {};
    if (key >= kPlKeyNumpad0 && key <= kPlKeyNumpad0 + 9) {
        std::snprintf(buffer, sizeof buffer, "%d (Num. keypad)", int(key - kPlKeyNumpad0));
    } else if (key >= kPlKeyF1 && key <= kPlKeyF24) {
        std::snprintf(buffer, sizeof buffer, "F%d", int(key - kPlKeyF1 + 1));
    } else {
        for (const KeyName& k : kKeyNames)
            if (k.key == key) std::snprintf(buffer, sizeof buffer, "%s", k.name);
    }
    // The buffer starts zeroed, so a single character is already terminated, and a key without a
    // name gives an empty string.
    if (!buffer[0]) buffer[0] = KeyCharacter(key);
    return buffer;
}

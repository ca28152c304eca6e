#pragma once
// Player controls: each loop the keyboard and the joysticks become one control byte per player
// (four players side by side in the frame run state, where the movements, the player kind and
// plug-ins read them), and the key state the keyboard conditions test. Both report input only
// while one of the player's own windows is active, so that an application in the background
// does not react to keys pressed elsewhere.
#include <cstdint>
#include <string>

struct AppRecord;
struct FrameRunState;

namespace ControlBits {
inline constexpr uint8_t kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08;
inline constexpr uint8_t kButton1 = 0x10; // buttons 2 to 4 follow: 0x20, 0x40, 0x80
} // namespace ControlBits

// Control types of the controls table.
inline constexpr uint16_t kControlNone = 0, kControlKeyboard = 5; // 1 to 4: joystick 1 to 4
inline constexpr int kControlKeysPerPlayer = 8;                   // up, down, left, right, buttons 1 to 4

// The controls table of an application: the type of players 0 to 3, then their keys.
uint16_t PlayerControlType(const AppRecord* app, int player);
void SetPlayerControlType(AppRecord* app, int player, uint16_t type);
uint16_t PlayerControlKey(const AppRecord* app, int player, int index);
void SetPlayerControlKey(AppRecord* app, int player, int index, uint16_t key);

// The state of a key (bit 15 while down) as of the last input message taken; 0 unless the
// frame window, the main window or its top-level ancestor is the active window.
int16_t GetPlayerKeyState(const FrameRunState* frameRunState, int virtualKey);
// Recomputes the four control bytes: keys read as they are now (a press and release between two
// loops is not seen), joysticks by their position in their range.
void ReadPlayerControls(FrameRunState* frameRunState);
// Reads joystick j's (0 to 3) range into the calibration (0 to 0xFFFF when it gives none);
// false, the calibration unchanged, when the joystick does not answer.
bool CalibrateJoystick(int joystick);

// A key's name, as the keyboard setup and the player kind's key-name expression show it: keypad
// digits ("9 (Num. keypad)"), F keys, the named keys ("Space bar", "Escape"), else the character
// the key types; empty for a key without one.
std::string GetKeyName(unsigned virtualKey);

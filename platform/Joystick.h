#pragma once
// Joysticks 0 to 3, as the devices stand now. The SDL2 backend fills the four places as
// devices come and go (a new device takes the first free place, and keeps it until it is
// unplugged); the input script (platform/InputScript.h) moves scripted ones the same way.
#include <cstdint>

inline constexpr int kPlJoystickCount = 4;

struct PlJoystickPosition {
    uint32_t x = 0, y = 0; // 0 to 0xFFFF, the middle at 0x8000 (see PlJoystickRange)
    uint32_t buttons = 0;  // bit n: button n + 1 held
};

struct PlJoystickRange {
    uint32_t xMin = 0, xMax = 0xFFFF, yMin = 0, yMax = 0xFFFF;
};

// False for a place outside 0 to 3 or without a connected device.
bool PlJoystickGetPosition(int joystick, PlJoystickPosition* position);
bool PlJoystickGetRange(int joystick, PlJoystickRange* range);

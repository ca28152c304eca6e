#pragma once
// What every record shared by the player and its plug-ins relies on: the conventions of the
// binary interface and the names of the records that only one side looks into.
//
// - Records keep their field order with natural alignment; pointers are 8 bytes. Nobody writes an
//   offset or a size by hand: sizeof, offsetof and the helpers next to the records.
// - A value that may hold a pointer (service arguments and answers, parameter values, string
//   results) is an intptr_t. A float travels as its 32-bit pattern in the low half.
// - Entry points are extern "C", exported by name; there is no calling-convention keyword.
// - Stored data (an object's edit data, event parameters) is little-endian and read field by
//   field; no file bytes are copied over a record that holds pointers.
#include <bit>
#include <cstdint>

// Records of the player that plug-ins only pass back or reach through the player's services.
struct AppRecord;
struct FrameDefinition;
struct FrameItem;
struct ObjectDefinition;
struct InputRecorder;
struct FastLoop;
struct EventGroup;
struct ObjectTransition;
struct MovementInstance;
struct DeferredDraw;

// Records of the platform layer and of the outside services library.
struct PlModule;
struct PlWindow;
struct ZsInstance;
struct ZsWindow;
struct ZsSprite;
struct ZsSurface;

// Records shared by both sides, declared in this folder.
struct ObjectHeader;
struct FrameRunState;
struct PlayerServices;
struct ExtensionRunInfo;
struct EventParameter;

// A rectangle in pixels: left and top inside, right and bottom just outside.
struct ObjectRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Room of every path buffer that crosses the interface without a size (a full path and its end).
inline constexpr uint32_t kPathBufferSize = 260;

// A float as it travels through an intptr_t or a 32-bit field.
constexpr uint32_t FloatToBits(float value) {
    return std::bit_cast<uint32_t>(value);
}
constexpr float BitsToFloat(uint32_t bits) {
    return std::bit_cast<float>(bits);
}
inline intptr_t FloatToValue(float value) {
    return static_cast<intptr_t>(FloatToBits(value));
}
inline float ValueToFloat(intptr_t value) {
    return BitsToFloat(static_cast<uint32_t>(value));
}

// A four-character identifier whose most significant byte is the first letter ("LMKT").
constexpr uint32_t FourCharCode(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

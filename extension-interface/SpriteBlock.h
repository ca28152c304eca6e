#pragma once
// How an object with ObjectFlags::kSprite is shown: filled by the player when the object is
// created and kept by its display binding. Plug-ins that rotate player objects set the
// smooth-rotation bit of its sprite state. It holds no reference, so a saved position keeps it
// whole (written field by field).
#include <cstdint>

namespace SpriteFlags {
inline constexpr uint32_t kCollides = 0x00000001; // takes part in collision tests
inline constexpr uint32_t kStatic = 0x00000008;   // movement type 0, or owner-drawn
inline constexpr uint32_t kHidden = 0x00000080;
inline constexpr uint32_t kDisplayBit2 = 0x00000100;
inline constexpr uint32_t kLibraryBackground = 0x00000200;
inline constexpr uint32_t kInkParameter = 0x00000400;
inline constexpr uint32_t kOwnerDrawn = 0x00002000;
inline constexpr uint32_t kOwnBackground = 0x00004000;
inline constexpr uint32_t kOwnerDrawnPlain = 0x00800000;
} // namespace SpriteFlags

namespace SpriteState {
inline constexpr uint16_t kHidden = 0x01;
inline constexpr uint16_t kOwnerDrawnOrStatic = 0x02;
inline constexpr uint16_t kCulled = 0x04;
inline constexpr uint16_t kSmoothScaling = 0x08;
inline constexpr uint16_t kSmoothRotation = 0x10;
inline constexpr uint16_t kShown = 0x20;
} // namespace SpriteState

struct SpriteBlock {
    int32_t flashInterval;  // ms between visibility toggles, 0 = not flashing
    int32_t flashCountdown; // ms left until the next toggle
    int32_t layer;
    int32_t zOrder;       // refreshed from the library's sprite whenever the sprite is deleted
    uint32_t spriteFlags; // SpriteFlags, handed to the library when a sprite is made
    int32_t inkParameter;
    int32_t inkEffect; // effect code in the low 16 bits, option bits in the high 16 bits
    int32_t effectParameter;
    uint16_t spriteState;        // SpriteState
    uint16_t initialSpriteFlags; // low 16 bits of the sprite flags at creation, hidden bit kept
};

#pragma once
// The picture an animated object shows when it is made: the first image of the first direction of
// its definition's first animation (the stopped one), with the image's size and hot spot. Every
// offset and count of the animation block is checked against the properties block.
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

struct ZsInstance;

// Properties offsets of the animation block and its parts.
namespace AnimationLayout {
inline constexpr uint32_t kBlockAt = 6;      // u16 offset of the block in the properties, 0 = none
inline constexpr uint32_t kCountAt = 2;      // u16 animation count, in the block
inline constexpr uint32_t kOffsetsAt = 4;    // i16 offsets of the animations, from the block
inline constexpr int kDirections = 32;       // i16 offsets of the directions, from the animation
inline constexpr uint32_t kFrameCountAt = 6; // i16, in a direction
inline constexpr uint32_t kImagesAt = 8;     // u16 image numbers, in a direction
} // namespace AnimationLayout

// The image (a bank handle once the frame's resources are mapped), or 0 when the block gives none.
uint16_t FirstAnimationImage(const uint8_t* properties, uint32_t size);
// Sets the object's image, size and hot spot from that image; an object without one shows nothing.
void SetInitialImage(ObjectHeader* object, ZsInstance* bank);

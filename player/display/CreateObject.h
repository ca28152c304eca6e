#pragma once
// Making a run-time object: the record sized by its kind, the header filled, the blocks its flags
// ask for placed and set up (movement, animation, sprite, alterable data), the kind's create
// routine called, and its display made.
#include "extension-interface/FrameRunState.h"

#include <cstdint>

inline constexpr uint16_t kNoFrameItemIndex = 0xFFFF;
inline constexpr int32_t kPositionFromItem = int32_t(0x80000000);
// A creation flag of the player's own: the object is shown at once, without the appearing
// transition of its definition (a saved object that was not appearing when saved).
inline constexpr uint16_t kCreateWithoutAppearing = 0x0100;
// Another of the player's own: the object is made without its display (sprite or place on the
// display chain), which a loaded position makes once the object's saved state is back.
inline constexpr uint16_t kCreateWithoutDisplay = 0x0200;
// And another: the caller puts the whole animation state in next (a loaded position), so the
// animation's start skips the first step it would overwrite. Only for a kind without a create
// routine, made without a sprite: nothing between reads what that step would have set.
inline constexpr uint16_t kCreateWithSavedAnimation = 0x0400;

// What an object is made of: its definition and, when it comes from one, its frame item.
struct ObjectSource {
    int16_t definitionNumber = 0;
    int16_t kind = 0;
    const uint8_t* properties = nullptr; // the definition's properties block
    uint32_t propertiesSize = 0;
    uint16_t frameItemIndex = kNoFrameItemIndex;
    FrameItem* frameItem = nullptr; // null: made by an action
    int32_t itemX = 0, itemY = 0, itemLayer = 0;
};

// The bytes of a record of the kind; 0 when no object can be made. Built-in kinds ask their
// data-size routine, extension kinds their plug-in (an answer too small for the blocks the flags
// ask for counts as none).
uint32_t GetKindDataSize(FrameRunState* frameRunState, int32_t kind, const uint8_t* properties,
                         uint32_t propertiesSize);

// frameItem: kNoFrameItemIndex for none. x or y kPositionFromItem: the frame item's; layer -1:
// the frame item's (an object made without a frame item is always on layer 0); slot -1: the first
// free number, else that one. Answers the object number, or -1 when nothing was made (table
// full, no data size, no memory, an extension kind without CreateRunObject, a create routine that
// refused).
int32_t CreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definitionNumber,
                          int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                          int32_t slot);
// The same from a source the caller has looked up.
int32_t CreateObjectFromSource(FrameRunState* frameRunState, const ObjectSource& source, int32_t x, int32_t y,
                               int32_t direction, uint16_t flags, int32_t layer, int32_t slot);

// The definition and frame item of a creation, looked up in the playing frame; false when the
// definition is not loaded.
bool FindObjectSource(FrameRunState* frameRunState, uint16_t frameItem, int16_t definitionNumber,
                      ObjectSource* source);

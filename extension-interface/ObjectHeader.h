#pragma once
// The first bytes of every run-time object of a playing frame, and the motion part that follows
// them in objects that move, animate or have a sprite. The player builds both when it creates an
// object (CreateFrameObject); plug-ins read them for their own objects and for the objects they
// move, and write the few fields their conditions and attachments are allowed to.
#include "extension-interface/ExtensionBasics.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct ObjectInfoEntry;

// A kind's per-loop handler, update and display routines, and the movement and animation
// routines of the motion part. The handler's answer: bit 0 stop calling it, bit 1 redisplay.
using ObjectRoutine = intptr_t (*)(ObjectHeader* object);

namespace ObjectFlags {
inline constexpr uint32_t kDrawnWithFrame = 0x0002; // display routine asks for a full redraw
inline constexpr uint32_t kPlayerSavesBackground = 0x0004;
inline constexpr uint32_t kMovement = 0x0010;  // MovementBlock present
inline constexpr uint32_t kAnimation = 0x0020; // AnimationBlock present; the sprite shows a bank image
inline constexpr uint32_t kControlWindows = 0x0040;
inline constexpr uint32_t kControlWindowsCounted = 0x0080;
inline constexpr uint32_t kAlterableData = 0x0100;
inline constexpr uint32_t kSprite = 0x0200; // SpriteBlock present
inline constexpr uint32_t kOwnBackground = 0x0400;
inline constexpr uint32_t kDisplayChain = 0x1000;
inline constexpr uint32_t kNeverDestroyedOutside = 0x2000;
inline constexpr uint32_t kNeverCulled = 0x4000;
inline constexpr uint32_t kKeepNeverCulled = 0x8000;
// Any of these gives the object a MotionPart.
inline constexpr uint32_t kMotion = kMovement | kAnimation | kSprite;
} // namespace ObjectFlags

namespace ObjectStateFlags {
inline constexpr uint16_t kBeingDestroyed = 0x0001;
inline constexpr uint16_t kTriggeredCall = 0x0002; // an extension condition runs from a triggered event
inline constexpr uint16_t kLibrarySprite = 0x0004;
inline constexpr uint16_t kAppearing = 0x0008;
inline constexpr uint16_t kDisappearing = 0x0010;
inline constexpr uint16_t kOwnerDrawnSprite = 0x0020;
inline constexpr uint16_t kTextHidden = 0x2000;
inline constexpr uint16_t kFloatResult = 0x4000;  // set by an expression routine: its answer is float bits
inline constexpr uint16_t kStringResult = 0x8000; // set by an expression routine: its answer is a string
} // namespace ObjectStateFlags

// Room for the outside library's background save block (its record must fit here).
inline constexpr size_t kSavedBackgroundSize = 32;

// Chain values of the object numbers: 0x8000 ends a definition chain, -1 a selection chain.
inline constexpr int16_t kNoObject = int16_t(0x8000);
inline constexpr int16_t kEndOfSelection = -1;

struct ObjectHeader {
    int16_t number;       // index in the ObjectTable
    int16_t nextSelected; // next object of the current selection; negative ends it
    int32_t size;         // bytes allocated for the whole object
    FrameRunState* frameRunState;
    ObjectHeader* self;
    int16_t frameItem; // frame item it comes from; -1 when an action created it
    int16_t definitionNumber;
    int16_t previousOfDefinition; // for the first object: 0x8000 | index of its ObjectInfoEntry
    int16_t nextOfDefinition;     // 0x8000 ends the chain; readers stop at any negative number
    int16_t kind;                 // 2..9 built-in, 32..127 extension
    uint16_t creationId;          // 1..65535 while alive, 0 once destruction has begun
    ObjectInfoEntry* objectInfo;
    uint32_t* ownEventTable; // its TriggeredEventTable
    uint8_t orMark;          // marks the object during the evaluation of an OR group
    uint8_t reserved14[3];
    int32_t* previousLoopList; // zero-terminated 32-bit values met in the previous loop
    int32_t* currentLoopList;  // and in this loop; null when empty
    uint8_t reserved17[12];
    int32_t routineCode; // 0-based code of the extension condition, action or expression called
    uint8_t reserved19[4];
    const uint8_t* properties; // the definition's properties block
    int32_t xFraction;
    int32_t x; // hot spot, frame pixels
    int32_t yFraction;
    int32_t y;
    int32_t hotSpotX;
    int32_t hotSpotY;
    int32_t width;
    int32_t height;
    ObjectRect rectangle; // window coordinates: x - scroll x - hot spot x, plus the size
    uint32_t flags;       // ObjectFlags
    uint16_t stateFlags;  // ObjectStateFlags
    uint8_t reserved30[2];
    int32_t alterableDataOffset; // from the object's start, 0 = none
    int32_t layer;
    ObjectRoutine handleRoutine;
    ObjectRoutine updateRoutine;
    ObjectRoutine displayRoutine;
    uint16_t infoFlags;       // copy of the ObjectInfoEntry's event flags
    int16_t displayChainLink; // -3 last, -1 not chained, -2 skipped while hidden
    alignas(8) uint8_t savedBackground[kSavedBackgroundSize];
    EventParameter* currentParameter; // of the running condition or action
    int32_t controlWindowListOffset;  // from the object's start, 0 = none
    int32_t definitionValue;          // copied from the properties, kept in saved positions
};
static_assert(std::is_standard_layout_v<ObjectHeader>);

// Follows the header when the object's flags have any of ObjectFlags::kMotion.
struct MotionPart {
    int32_t animationBlockOffset; // from the object's start, 0 = none
    int32_t spriteBlockOffset;    // from the object's start, 0 = none
    ObjectRoutine movementRoutine;
    ObjectRoutine animationRoutine;
    int32_t controllingPlayer; // 0 = none; a controlled object is never culled
    int32_t movementType;      // -1 = none
    MovementInstance* movementInstance;
    ZsSprite* sprite;
    int32_t movingState;
    int32_t image;
    float scaleX;
    float scaleY;
    int32_t angle;     // degrees; a float's bits for objects whose angles are real
    int32_t direction; // 0..31
    int32_t speed;
    int32_t minimumSpeed;
    int32_t maximumSpeed;
    int32_t changed; // non-zero: moved or changed this loop, redisplay it
    int32_t collisionTestPending;
    int32_t previousX;
    int32_t previousY;
    int32_t previousImage;
    int32_t previousAngle;
    int32_t directionAtLoopStart;
    ObjectRect previousRect;
    ObjectTransition* appearingTransition;
    ObjectTransition* disappearingTransition;
};
static_assert(std::is_standard_layout_v<MotionPart>);

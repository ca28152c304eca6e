#pragma once
// How objects with a sprite block (ObjectFlags::kSprite) are shown: as an image sprite of the
// outside library (animated objects), as an owner-drawn sprite that the library orders among the
// others and calls back to draw (SpriteCallback), or on the DisplayChain, a chain of objects that
// the player erases and draws itself (ObjectFlags::kDisplayChain). Also the culling of objects
// that leave the activity area, flashing, hiding and showing, and the sprites of appearing and
// disappearing transitions.
//
// The window is always the frame's display window; sprite coordinates are window coordinates
// (frame position minus scroll).
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectCreateInfo.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/SpriteBlock.h"
#include "player/runtime/ObjectList.h"

#include <cstdint>

struct ZsSprite;

// Flags of the library's own sprite record set by the player.
inline constexpr uint32_t kSpriteRecordReplaced = 0x0004;   // its destruction must not free the object
inline constexpr uint32_t kSpriteRecordTransition = 0x8000; // a transition draws it

// Fills the sprite block at creation from the create info and the object-info entry; 1.
int InitSpriteBlock(ObjectHeader* object, const ObjectCreateInfo* createInfo);
// Right after creation: the appearing transition, else the sprite.
void CreateObjectDisplay(ObjectHeader* object);
// The object's sprite (placed where `before` is in the order, when given); 0 on failure; 1 for a
// DisplayChain object, which has no sprite.
intptr_t CreateObjectSprite(ObjectHeader* object, ZsSprite* before);

// Update and display routines installed by CreateObjectSprite; each answers 0.
intptr_t UpdateImageSprite(ObjectHeader* object);
intptr_t UpdateOwnerDrawnSprite(ObjectHeader* object);
intptr_t RedrawOwnerDrawnSprite(ObjectHeader* object);
intptr_t AddToDisplayChain(ObjectHeader* object);

// The routine of owner-drawn object sprites (codes kZsSprite*); the collision mask for code 4.
intptr_t SpriteCallback(ZsSprite* sprite, int code, intptr_t parameter);

// The kind's size routine, then the rectangle again from position, scroll, hot spot and size.
void UpdateObjectZone(ObjectHeader* object);
void SaveObjectBackground(ObjectHeader* object);
void RestoreObjectBackground(ObjectHeader* object);
void KillObjectBackground(ObjectHeader* object);

void RemoveFromDisplayChain(ObjectHeader* object);
// predecessor: the object before it on the chain, null when it is the head.
void UnlinkFromDisplayChain(ObjectHeader* object, ObjectHeader* predecessor);
// The three passes of the display update over the chain.
void RestoreChainedObjects(FrameRunState* frameRunState);
void UpdateChainedObjects(FrameRunState* frameRunState);
void DisplayChainedObjects(FrameRunState* frameRunState);

// The per-loop visibility, transition and area work of sprite objects; 0.
intptr_t CullObject(ObjectHeader* object);
void HideObject(ObjectHeader* object);
void ShowObject(ObjectHeader* object);

// which: 0 appearing, 1 disappearing. The transition sprite, or null when none started.
ZsSprite* StartObjectTransition(ObjectHeader* object, int which);
// 1 while an appearing transition is active (running, or ended just now), else 0.
int EndObjectTransition(ObjectHeader* object);
// 1 when a finished disappearing transition marked the object for destruction.
int CheckDisappearEnd(ObjectHeader* object);

// Flag routines for ObjectFlags::kSprite.
void DeleteObjectSprite(ObjectHeader* object, int fast);
void RemoveObjectSpriteNow(ObjectHeader* object, int mode);
void RecreateObjectSprite(ObjectHeader* object, int mode);

// The kind's display routine: the built-in kinds' table column, an extension's surface or its
// DisplayRunObject.
void CallDisplayRoutine(ObjectHeader* object);

// Where the properties name an object's transitions (u32 offsets, 0 for none).
inline constexpr uint32_t kAppearTransitionAt = 54;
inline constexpr uint32_t kDisappearTransitionAt = 58;
// Set while a sprite is taken off for a fade-in, so that it is made again after.
inline constexpr uint16_t kSpriteStateTakenOff = 0x40;
// The transitions of a destroyed object go with it.
void ReleaseObjectTransitions(ObjectHeader* object);

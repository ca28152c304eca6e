#pragma once
// Backdrops added to a frame's layers while it runs: an object pasted into the background or
// added as a backdrop, a plug-in's surface pasted into a layer, and backdrops removed at a point
// or all at once. The first layer's backdrops live in the window's background and collision map
// (painted by the deferred paste at the next display update); the layers above show them as
// sprites. Every position, size and layer handed in is checked.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "player/display/BackdropEntry.h"

#include <cstdint>

struct ZsSurface;

// Adds a run-time backdrop, or brings an equal one (same place, layer and image, no ink effect)
// to the top with the template's collision, obstacle type and effect. False when nothing was
// added: no such layer, the layer full, no memory.
bool AddBackdrop(FrameRunState* frameRunState, const BackdropEntry& entry);

// Obstacle type 0 none, 1 obstacle, 2 platform, 3 ladder; backdrop 0 pastes, 1 adds a backdrop.
void PasteObjectIntoBackground(ObjectHeader* object, int32_t obstacleType, int backdrop);

// A surface pasted into a layer at (x, y) (frame coordinates) as a new image: the plug-ins'
// service. Answers 1, or 0 when nothing was pasted.
intptr_t PasteImageIntoBackground(ZsSurface* surface, int32_t x, int32_t y, int32_t effect,
                                  int32_t effectParameter, int32_t obstacleType, int32_t layer);

// (x, y) relative to the visible area. byMask 1: a backdrop that collides by its image is
// removed only where its mask is set.
void RemoveBackdropsAtPoint(FrameRunState* frameRunState, int32_t layer, int32_t x, int32_t y, int byMask);
void DeleteLayerBackdrops(FrameRunState* frameRunState, int32_t layer);

// Pastes an image into the background at the display update: arguments image, x, y (frame
// coordinates of its hot spot), obstacle type (0 none, 1 obstacle, 2 platform, 3 ladder), effect,
// effect parameter. The routine of the deferred paste entries the paste actions queue.
struct DeferredDraw;
void RunDeferredPaste(FrameRunState* frameRunState, DeferredDraw* entry);

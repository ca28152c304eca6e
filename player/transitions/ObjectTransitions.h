#pragma once
// Appearing and disappearing transitions of objects: the object's sprite becomes an owner-drawn
// sprite whose routine steps the transition between the object's picture and a plain colour (or
// what lies under it) and draws the result in the object's place, until the transition reports
// that it has finished. The display binding (player/display/ObjectDisplay.h) swaps the sprites;
// the routines here make, step, draw and free the transitions it hands them (through the
// player's hooks).
#include "player/display/ObjectDisplay.h"

// which: 0 appearing, 1 disappearing; recordOffset: where its record lies in the properties.
// Null when no transition can be made (a damaged record, no plug-in, no picture of the object).
ObjectTransition* CreateObjectTransition(ObjectHeader* object, int which, uint32_t recordOffset);
// True once the transition has finished; its end routine then runs, once.
bool IsObjectTransitionFinished(ObjectTransition* transition);
// The sprite routine of a transition's sprite, by code (display, restore, save, destroyed).
intptr_t DrawObjectTransition(ObjectTransition* transition, ZsSprite* sprite, int code, intptr_t parameter);
void FreeObjectTransition(ObjectTransition* transition);
// The steps a transition has drawn. A saved position keeps the count; the plug-in's own drawing
// follows its clock from its start.
int32_t ObjectTransitionStep(const ObjectTransition* transition);
void SetObjectTransitionStep(ObjectTransition* transition, int32_t step);

// A shot: hidden and without collisions while its shooter plays its shooting animation, then
// straight on until it is well outside the play area.
#include "extension-interface/SpriteBlock.h"
#include "player/display/ObjectDisplay.h"
#include "player/movement/Animation.h"
#include "player/movement/MoveStep.h"
#include "player/movement/MovementInternal.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectList.h"
#include "zrvs2/ZsSprite.h"

using namespace movement;

namespace {

// A shot is freed as soon as its shooter's current animation is any other number.
constexpr int32_t kShootingAnimation = 6;
// Distance past a frame edge at which a shot still lives: with a width of 640 it stays at x = 704
// and goes at 705.
constexpr int32_t kOutsideMargin = 64;

// Collisions and visibility change together, so a held shot can neither hit anything nor be seen.
// The sprite option needs a sprite and the flag needs a sprite block; each is skipped when its
// part is absent.
void SetCollides(ObjectHeader* o, bool collides) {
    MotionPart* m = MotionPartOf(o);
    if (m && m->sprite) ZsSpriteSetOption(o->frameRunState->frameWindowObject, m->sprite, collides ? 1 : 0);
    if (SpriteBlock* s = SpriteBlockOf(o)) {
        if (collides)
            s->spriteFlags |= SpriteFlags::kCollides;
        else
            s->spriteFlags &= ~SpriteFlags::kCollides;
        collides ? ShowObject(o) : HideObject(o);
    }
}

void ReleaseShot(ObjectHeader* o) {
    SetCollides(o, true);
    Data<ShotData>(MovementBlockOf(o)).held = 0;
}

// The shooter by number and creation id: a slot reused by another object is not the shooter.
ObjectHeader* ShooterOf(ObjectHeader* o, const ShotData& d) {
    // An id of 0 is refused on both sides, so a shot made without a shooter (number -1, id 0)
    // finds none here.
    ObjectHeader* s = ObjectByNumber(o->frameRunState, d.shooterNumber);
    return s && s->creationId && s->creationId == d.shooterCreationId ? s : nullptr;
}

// Installed as the shot's movement routine by InitShotMovement. The run that ends the hold goes on
// to move the shot in the same pass.
intptr_t ShotMovementRoutine(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return 0;
    FrameRunState* f = o->frameRunState;
    ShotData& d = Data<ShotData>(b);
    const Guard guard(b);
    if (d.held) {
        ObjectHeader* shooter = ShooterOf(o, d);
        AnimationBlock* a = shooter ? AnimationBlockOf(shooter) : nullptr;
        // A shooter that is gone or has no animation block also ends the hold, so the shot cannot
        // stay hidden for good.
        if (a && a->currentAnimation == kShootingAnimation) return 0;
        ReleaseShot(o);
    }
    o->frameRunState->moveInterrupted = 1;
    Animate(o, MovingState::kMoving);
    MoveObjectStep(o, m->speed, m->direction);
    // The step can end the object or switch its movement; the bounds test is then left out.
    if (guard.switched() || !o->creationId) return 0;
    const int64_t width = f->frame ? f->frame->header.width : 0, height = f->frame ? f->frame->header.height : 0;
    if (o->x < -kOutsideMargin || o->x > width + kOutsideMargin || o->y < -kOutsideMargin ||
        o->y > height + kOutsideMargin) {
        // The loop routine is cleared first, so nothing is left to call through this entry once
        // the object is marked.
        if (ObjectTableEntry* e = f->objectTable ? &f->objectTable[o->number] : nullptr) e->loopRoutine = nullptr;
        MarkObjectForDestroy(f, o->number);
    }
    return 0;
}

} // namespace

// Set the speed before calling: both speed limits are copied from it.
void InitShotMovement(ObjectHeader* o, ObjectHeader* shooter) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return;
    ShotData& d = Data<ShotData>(b);
    m->movementType = MovementType::kShot;
    m->movementRoutine = ShotMovementRoutine;
    SetCollides(o, false);
    d.held = 1;
    d.shooterNumber = shooter ? shooter->number : -1;
    d.shooterCreationId = shooter ? shooter->creationId : 0;
    if (shooter) NoteHeldShot(o);
    m->minimumSpeed = m->maximumSpeed = m->speed;
    o->xFraction = o->yFraction = 0;
    if (o->flags & ObjectFlags::kAnimation) InitAnimationBlock(o, MovingState::kMoving);
    m->changed = 1;
}

// Lets ReleaseShotsOfObject skip its scan. Releasing a shot does not clear it, so it means that
// some shot was held, not that one still is.
void NoteHeldShot(ObjectHeader* shot) {
    if (shot && shot->frameRunState) shot->frameRunState->shotsHeld = 1;
}

// Needs the shooter's number and creation id intact, as both are compared with those the shot
// noted.
void ReleaseShotsOfObject(ObjectHeader* shooter) {
    FrameRunState* f = shooter ? shooter->frameRunState : nullptr;
    if (!f || !f->objectTable || !f->shotsHeld) return;
    for (int32_t n = 0; n < f->maxObjects; ++n) {
        ObjectHeader* o = f->objectTable[n].object;
        if (!o || o == shooter || !o->creationId) continue;
        auto [m, b] = PartsOf(o);
        if (!m || !b || m->movementType != MovementType::kShot) continue;
        const ShotData& d = Data<ShotData>(b);
        if (d.held && d.shooterNumber == shooter->number && d.shooterCreationId == shooter->creationId)
            ReleaseShot(o);
    }
}

/*
 * Runs the collision pass of one object and raises the events it leads to. The steps have a fixed
 * order: entering the play area, wrapping, leaving it, backdrop contact, then overlaps with other
 * objects, with the object's info flags choosing which groups run. Since an event can move or
 * destroy the object, its rectangle is computed afresh and its destruction tested between steps.
 * The service entry counts and stamps the move before starting the pass.
 */
#include "player/events/ObjectCollisions.h"

#include "extension-interface/MovementBlock.h"
#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Evaluation.h"
#include "player/runtime/EventCodes.h"
#include "player/events/ObjectOverlaps.h"
#include "player/events/Selection.h"
#include "player/movement/Movement.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectList.h"

#include <algorithm>

namespace {

constexpr int32_t kPlatformMovementType = 9;

// Turns the edges into a position and size, subtracting in 64 bits so that far-apart edges cannot
// overflow a signed 32-bit value.
int OutsideBorderCodeOf(const FrameRunState* f, const ObjectRect& r) {
    return OutsideBorderCode(f, r.left, r.top, int32_t(int64_t(r.right) - r.left),
                             int32_t(int64_t(r.bottom) - r.top));
}

// The object's events of this pass, after which the feet that its stop test kept may not hold.
void Trigger(FrameRunState* f, ObjectHeader* o, EventCode code) {
    TriggerObjectEvent(f, o, code);
    ForgetStopFeetRun();
}

// Forgets them however the overlap scan ends: it may ask owner-drawn objects for their shapes and
// run events.
struct ForgetsStopFeet {
    // As a destructor it also covers the early return when there is no scratch room.
    ~ForgetsStopFeet() { ForgetStopFeetRun(); }
};

} // namespace

// The movement and motion parts may both be absent; each use below tests for them or falls back to
// neutral values.
void HandleObjectCollisions(FrameRunState* f, ObjectHeader* o) {
    MovementBlock* movement = MovementBlockOf(o);
    MotionPart* motion = MotionPartOf(o);
    if (movement) movement->borderEventMask = 0; // the result word of this pass
    // A lambda rather than a stored rectangle, because events and wrapping change the position
    // during the pass.
    auto current = [o] {
        const int32_t left = o->x - o->hotSpotX, top = o->y - o->hotSpotY;
        return ObjectRect{left, top, int32_t(int64_t(left) + o->width), int32_t(int64_t(top) + o->height)};
    };
    const int16_t kind = o->kind;
    if (o->infoFlags & ObjectInfoEventFlags::kPlayAreaTests) {
        const ObjectRect previous = motion ? motion->previousRect : ObjectRect{};
        const int a = OutsideBorderCodeOf(f, previous);
        // Entering means outside before and fully free of outside codes now; the event value tells
        // which border the object came from.
        if (a != 0 && OutsideBorderCodeOf(f, current()) == 0) {
            if (movement) movement->borderEventMask |= 1;
            f->eventValue1 = a;
            Trigger(f, o, MakeEventCode(kind, CommonConditions::kEnteredPlayArea));
        }
        // Measured again, as the event above may have moved the object.
        const int c = OutsideBorderCodeOf(f, current());
        // Wrap borders are worked out for objects with a movement only; others never wrap.
        const int wrap = movement && o->objectInfo ? o->objectInfo->wrapBorders & 0x0F : 0;
        if (c & wrap) {
            // Without a frame both sizes are 0, so the position does not change and nothing is
            // set.
            const int64_t w = f->frame ? f->frame->header.width : 0,
                          h = f->frame ? f->frame->header.height : 0;
            // Worked in 64 bits and clamped when stored. In a frame 640 wide, code 1 at x = -20
            // moves the object to 620.
            int64_t x = o->x, y = o->y;
            if (c & 1)
                x += w;
            else if (c & 2)
                x -= w;
            if (c & 4)
                y += h;
            else if (c & 8)
                y -= h;
            if (x != o->x || y != o->y)
                SetObjectPosition(o, int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                                  int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
        }
        // Taken after wrapping, so the leaving test sees the wrapped position.
        const ObjectRect now = current();
        const int d = BorderDirectionCode(f, previous.left, previous.top, previous.right, previous.bottom);
        const int e = BorderDirectionCode(f, now.left, now.top, now.right, now.bottom);
        // Keeps only borders newly crossed since the previous rectangle: 1 before and 5 now leave
        // 4. An object that stays beyond a border does not raise the event again for it.
        if (const int crossed = e & ~d) {
            if (movement) movement->borderEventMask |= 2;
            f->eventValue1 = crossed;
            Trigger(f, o, MakeEventCode(kind, CommonConditions::kLeftPlayArea));
        }
    }
    if ((o->infoFlags & ObjectInfoEventFlags::kBackdropCollisions) && !ObjectBeingDestroyed(o)) {
        // Platform objects raise their own: ladders and the feet rows count there.
        if (motion && movement && motion->movementType == kPlatformMovementType)
            RaiseBackdropCollisionEvent(o);
        else if (const int32_t code = TestObjectBackdrop(f, o, o->x, o->y))
            Trigger(f, o, EventCode(code));
    }
    // Destruction is tested again because the backdrop event may have caused it.
    if (!(o->infoFlags & ObjectInfoEventFlags::kOverlapTests) || ObjectBeingDestroyed(o)) return;
    const ForgetsStopFeet forget;
    // One entry more than the object count, so the size is never zero; a negative count is taken
    // as 0.
    const size_t need = (size_t(f->objectCount > 0 ? f->objectCount : 0) + 1) * sizeof(OverlapEntry);
    uint8_t* room = TakeEventScratch(f, need);
    if (!room) return; // no room this loop: no scan
    auto* list = reinterpret_cast<OverlapEntry*>(room);
    // Without a motion part the object is tested with image 0, no rotation and its natural scale.
    const int32_t count = CollectOverlappingObjects(
        f, o, motion ? motion->image : 0, motion ? motion->angle : 0, motion ? motion->scaleX : 1.0f,
        motion ? motion->scaleY : 1.0f, o->x, o->y, list, int32_t(need / sizeof(OverlapEntry)));
    for (int32_t i = 0; i < count; ++i) {
        ObjectHeader* other = ObjectByNumber(f, list[i].object);
        // An event of this pass may have destroyed either object.
        if (!other || other == o || ObjectBeingDestroyed(other) || ObjectBeingDestroyed(o)) continue;
        // The object of the lower kind raises the event, whichever one is being handled; with
        // equal kinds it is the handled object. A kind 2 object meeting a kind 3 object is always
        // the raiser.
        ObjectHeader* raiser = other->kind < o->kind ? other : o;
        ObjectHeader* partner = raiser == o ? other : o;
        // The partner is handed to the event in two forms, its definition number and its object
        // number, and both must be set before the trigger.
        f->eventValue1 = partner->definitionNumber;
        f->otherObjectNumber = int16_t(partner->number);
        TriggerObjectEvent(f, raiser, MakeEventCode(raiser->kind, CommonConditions::kCollision));
    }
}

// Gives 0 in every case, also for a null object or one without a run state, where nothing is
// counted.
intptr_t HandleObjectCollisionsService(ObjectHeader* o) {
    FrameRunState* f = o ? o->frameRunState : nullptr;
    if (!f) return 0;
    ++f->moveCounter;
    // The stamp holds the low 16 bits of the counter just raised, so it is set before any event of
    // the pass runs.
    if (MovementBlock* movement = MovementBlockOf(o)) movement->moveStamp = int16_t(f->moveCounter);
    HandleObjectCollisions(f, o);
    return 0;
}

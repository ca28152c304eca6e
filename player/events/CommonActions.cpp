// Actions 0 to 67 of every object kind; 68 to 79 are empty cells. Each works on the action's
// current object, once per call; the engine repeats the call for every selected object.
#include "extension-interface/AlterableData.h"
#include "extension-interface/AnimationBlock.h"
#include "extension-interface/MovementBlock.h"
#include "player/movement/Movement.h"
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/ParameterTypes.h"
#include "extension-interface/SpriteBlock.h"
#include "player/display/CreateObject.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Expression.h"
#include "player/movement/Animation.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameRandom.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectTable.h"
#include "player/runtime/ObjectDefinition.h"
#include "zrvs2/ZsCollisionMap.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using F = FrameRunState;
using A = EventAction;
using O = ObjectHeader;

// A parameter that is either an expression of exprType or a stored number; -1 when missing.
int32_t StoredOrEvaluated(F* f, A* a, int index, int16_t exprType) {
    // The -1 for a missing parameter falls out at the range tests of AlterableValue and
    // SetAlterableStringAction, so no value is touched.
    return ReadNumberOrExpression(f, ParameterAt(a, index), ExpressionWhenType(exprType), -1);
}
// A direction: a stored mask picks one of its directions, else the expression modulo 32.
int32_t DirectionParameter(F* f, A* a) {
    EventParameter* p = ParameterAt(a, 0);
    // A mask with several directions is settled by chance, so the same action may give another
    // direction on its next call.
    if (p && p->type == ParameterType::kDirectionMask) return RandomDirectionFromMask(f, ParameterU32(p, 0));
    return IntParameterAt(f, a, 0) & 31; // Euclidean modulo 32
}
bool PositionAt(F* f, A* a, int index, int options, ReadPosition* out) {
    return ReadPositionParameter(f, ParameterAt(a, index), options, out);
}

void MarkChanged(O* o) {
    if (MotionPart* m = MotionPartOf(o)) m->changed = 1;
}
void SetDirection(O* o, int32_t direction) {
    MotionPart* m = MotionPartOf(o);
    // An unchanged direction stops here, so neither the changed mark nor the movement is
    // disturbed.
    if (!m || m->direction == (direction & 31)) return;
    m->direction = direction & 31;
    m->changed = 1;
    // The movement is told last, when the motion part already holds the new direction.
    MovementSetDirection(o, m->direction);
}
ZsWindow* WindowOf(const F* f) {
    return f->frameWindowObject;
}
// Null when the object has no motion part or lacks the sprite flag; the pointer is not read
// without that flag. Callers take null as nothing to do on the display.
ZsSprite* SpriteOf(O* o) {
    MotionPart* m = MotionPartOf(o);
    return m && (o->flags & ObjectFlags::kSprite) ? m->sprite : nullptr;
}

// ---- the routines: each finds its object first ----

// After a direction change of set position and set direction: actives bring their animation up
// to date, other objects run their animation routine.
void RefreshAnimation(O* o) {
    MotionPart* m = MotionPartOf(o);
    if (!m) return;
    if (o->kind == ObjectKind::kActive)
        UpdateAnimationNow(o);
    else if (m->animationRoutine)
        m->animationRoutine(o);
}
void SetPosition(F* f, A* a, O* o) {
    ReadPosition at;
    if (!PositionAt(f, a, 0, PositionOptions::kWantDirection, &at)) return;
    SetObjectPosition(o, at.x, at.y);
    MotionPart* m = MotionPartOf(o);
    // The test for -1 has to come before the masking: -1 means that the position gives no
    // direction, while -1 & 31 would be 31, a real one.
    if (at.direction == -1 || !m || m->direction == (at.direction & 31)) return;
    SetDirection(o, at.direction);
    RefreshAnimation(o);
}
// One axis: a path moves its whole path and a plug-in is told, whatever the value; other
// movements take a changed value; the collision pass runs after it in every case.
void SetAxis(O* o, int32_t value, bool isX) {
    MotionPart* m = MotionPartOf(o);
    // Without a movement block the stored type is ignored, and the object is placed like one with
    // no movement.
    const int32_t type = m && MovementBlockOf(o) ? m->movementType : MovementType::kNone;
    if (type == MovementType::kPath || type == MovementType::kPlugin) {
        // The other axis is passed as it stands, and the two flags tell which one is being set.
        SetMovingObjectPosition(o, isX ? value : o->x, isX ? o->y : value, isX, !isX);
        return;
    }
    if (value != (isX ? o->x : o->y)) SetObjectPosition(o, isX ? value : o->x, isX ? o->y : value);
    if (m) m->collisionTestPending = 1;
}
void SetX(F* f, A* a, O* o) {
    SetAxis(o, IntParameterAt(f, a, 0), true);
}
void SetY(F* f, A* a, O* o) {
    SetAxis(o, IntParameterAt(f, a, 0), false);
}
// Only leaves a mark in the movement block for the wrap action: bit 2 is added, the mask's other
// bits stay, and nothing moves here.
void MarkBorderBit2(F*, A*, O* o) {
    if (MovementBlock* m = MovementBlockOf(o)) m->borderEventMask |= 4;
}
void LookAt(F* f, A* a, O* o) {
    ReadPosition at;
    if (!PositionAt(f, a, 0, 0, &at)) return;
    // The vector runs from the object to the position: an object at x 140 looking at x 100 gives
    // -40.
    SetDirection(o, DirectionFromVector(int32_t(int64_t(at.x) - o->x), int32_t(int64_t(at.y) - o->y)));
}
// Only the hold mark is set. The animation's number and frame stay, and StartAnimation clears the
// same mark.
void StopAnimation(F*, A*, O* o) {
    if (AnimationBlock* b = AnimationBlockOf(o)) b->hold = 1;
}
void StartAnimation(F*, A*, O* o) {
    if (AnimationBlock* b = AnimationBlockOf(o)) b->hold = 0;
}
void SetDirectionAction(F* f, A* a, O* o) {
    // The parameter is read before any test, so its expression or random pick runs even for an
    // object that has no motion part.
    const int32_t direction = DirectionParameter(f, a);
    MotionPart* m = MotionPartOf(o);
    if (!m || m->direction == direction) return;
    SetDirection(o, direction);
    RefreshAnimation(o);
}
// ---- movement control, through the object's movement type
void StopMovement(F*, A*, O* o) {
    MovementStop(o);
}
void StartMovement(F*, A*, O* o) {
    MovementStart(o);
}
void SetSpeedAction(F* f, A* a, O* o) {
    MovementSetSpeed(o, IntParameterAt(f, a, 0));
}
void SetMaxSpeedAction(F* f, A* a, O* o) {
    MovementSetMaxSpeed(o, IntParameterAt(f, a, 0));
}
void BounceMovement(F*, A*, O* o) {
    MovementBounce(o);
}
void ReverseMovement(F*, A*, O* o) {
    MovementReverse(o);
}
void NextMovementAction(F*, A*, O* o) {
    NextMovement(o);
}
void PreviousMovementAction(F*, A*, O* o) {
    PreviousMovement(o);
}
void SelectMovementAction(F* f, A* a, O* o) {
    // A missing parameter is handed on as -1.
    SelectMovement(o, StoredOrEvaluated(f, a, 0, ParameterType::kExpression));
}
// Turns a movement setter into an action routine. The setter is a template argument because the
// table's wrapper needs a function with the fixed (frame, action, object) form; the setter's
// result is dropped.
template <int32_t (*Set)(O*, int32_t)> void MovementValueAction(F* f, A* a, O* o) {
    Set(o, IntParameterAt(f, a, 0));
}
void SetDirectionsAction(F*, A* a, O* o) {
    if (EventParameter* p = ParameterAt(a, 0)) SetMovementDirections(o, ParameterU32(p, 0));
}
template <void (*Path)(O*, const char*)> void PathNodeAction(F* f, A* a, O* o) {
    MotionPart* m = MotionPartOf(o);
    // The movement type is tested before the name is read, so for an object on another movement
    // the name's expression is not evaluated.
    if (!m || m->movementType != kPathMovementType) return;
    if (const char* name = ReadStringParameter(f, ParameterAt(a, 0))) Path(o, name);
}

// The animation number of action 17: stored (type 10) or evaluated.
void ForceAnimationAction(F* f, A* a, O* o) {
    EventParameter* p = ParameterAt(a, 0);
    // A missing parameter leaves the animation alone; it must not be taken for animation 0, the
    // fallback of the read below.
    if (!p) return;
    ForceAnimation(o, ReadNumberOrExpression(f, p, NumberWhenType(ParameterType::kAnimation), 0));
    MarkChanged(o);
}
void ForceDirectionAction(F* f, A* a, O* o) {
    ForceDirection(o, DirectionParameter(f, a));
    MarkChanged(o);
}
void ForceSpeedAction(F* f, A* a, O* o) {
    ForceAnimationSpeed(o, IntParameterAt(f, a, 0));
}
// Shared by the restores of animation, direction and frame, which mark the object changed just as
// the matching force actions do.
template <void (*Restore)(O*)> void RestoreAction(F*, A*, O* o) {
    Restore(o);
    MarkChanged(o);
}
// Kept out of RestoreAction because a change of speed, here as in ForceSpeedAction, does not mark
// the object changed.
void RestoreSpeedAction(F*, A*, O* o) {
    RestoreAnimationSpeed(o);
}
void ForceFrameAction(F* f, A* a, O* o) {
    ForceAnimationFrame(o, IntParameterAt(f, a, 0));
    MarkChanged(o);
}
// Text objects kept for reuse are parked; animated and sprite objects play their disappearing
// transition or animation first; others are marked once.
void Destroy(F* f, A*, O* o) {
    // Text objects leave before the destroy mark is tested or set; their hook decides what becomes
    // of them.
    if (o->kind == ObjectKind::kText) return g_playerHooks.objectKinds.destroyText(f, o);
    // The mark makes a second destroy do nothing. It is set before the disappearing animation
    // starts, so an object destroyed again while that plays does not start it over.
    if (o->stateFlags & ObjectStateFlags::kBeingDestroyed) return;
    o->stateFlags |= ObjectStateFlags::kBeingDestroyed;
    if (o->flags & (ObjectFlags::kAnimation | ObjectFlags::kSprite)) return DestroyObjectAnimated(o);
    // The object is only marked here, by its number, so its table entry loses its routine first
    // and offers none to call while the object waits.
    if (ObjectTableEntry* entry = ObjectEntryOf(f, o)) entry->loopRoutine = nullptr;
    MarkObjectForDestroy(f, o->number);
}

// The objects action 25 met in one run of a group's actions are listed in the group's object
// list of the frame run state (object numbers, 4 bytes each, room for every object) and
// exchanged once the group's actions are done.
int32_t ListedObject(const F* f, int32_t i) {
    // The list is raw bytes, with number i at byte 4 * i. No bound is tested here: i must be below
    // the group's count.
    return int32_t(LoadU32(f->groupObjects + size_t(i) * 4));
}
void SwapListedObjects(F* f) {
    // The list and the routine are reset before any return, so the next group starts empty
    // whatever happens below. The count is taken first, because the reset wipes it.
    f->groupEndRoutine = nullptr;
    const int32_t count = f->groupObjects ? f->groupObjectCount : 0;
    f->groupObjectCount = 0;
    f->groupObjectsWrite = f->groupObjects;
    // Fewer than two objects have nothing to exchange, and with one alone the draw below could
    // never find a second index and would not end.
    if (count < 2) return;
    const int32_t i = FrameRandom(f->randomSeed, count);
    // The second index is drawn again until it differs from the first. However long the list is,
    // one pair changes places: with five objects listed, three stay where they are.
    int32_t j = i;
    while (j == i) j = FrameRandom(f->randomSeed, count);
    O* a = ObjectByNumber(f, ListedObject(f, i));
    O* b = ObjectByNumber(f, ListedObject(f, j));
    // The list holds numbers, not pointers. If either object is gone by now, both places stay as
    // they are.
    if (!a || !b) return;
    // The first place is saved because the next call overwrites it: with a at (10, 20) and b at
    // (50, 60), b would otherwise be sent to (50, 60), its own place.
    const int32_t ax = a->x, ay = a->y;
    SetObjectPosition(a, b->x, b->y);
    SetObjectPosition(b, ax, ay);
    MarkChanged(a);
    MarkChanged(b);
}
void SwapPosition(F* f, A*, O* o) {
    // Without a list (no room for it this loop) the group swaps nothing.
    if (!f->groupObjects) return;
    for (int32_t i = 0; i < f->groupObjectCount; ++i)
        if (ListedObject(f, i) == o->number) return; // a repeat pass meets an object again
    // The list has room for maxObjects numbers; this keeps the store below inside it.
    if (f->groupObjectCount >= f->maxObjects) return;
    StoreU32(f->groupObjects + size_t(f->groupObjectCount) * 4, uint32_t(o->number));
    ++f->groupObjectCount;
    // The write pointer always follows from the count, so the two have to change together.
    f->groupObjectsWrite = f->groupObjects + size_t(f->groupObjectCount) * 4;
    // The exchange waits for the end of the group, because only then are all its objects listed.
    // Setting the routine again for each object changes nothing.
    f->groupEndRoutine = SwapListedObjects;
}

void MakeInvisible(F*, A*, O* o) {
    HideObject(o);
    if (SpriteBlock* s = SpriteBlockOf(o)) {
        // kShown records whether the object is meant to be seen, apart from whether it is hidden
        // now. SetLayer reads it, so an object made invisible here is not brought back by a move
        // to a visible layer.
        s->spriteState &= uint16_t(~SpriteState::kShown);
        // An interval of 0 ends a flash in progress, which would otherwise show the object again.
        s->flashInterval = 0;
    }
}
void MakeVisible(F*, A*, O* o) {
    SpriteBlock* s = SpriteBlockOf(o);
    // The mark is set before the call, so ShowObject already finds the object meant to be seen.
    if (s) s->spriteState |= SpriteState::kShown;
    ShowObject(o);
    if (s) s->flashInterval = 0;
}
void Flash(F*, A* a, O* o) {
    // A flash begins hidden, with the countdown at one whole interval. An object without a sprite
    // block is simply hidden.
    HideObject(o);
    if (SpriteBlock* s = SpriteBlockOf(o)) {
        s->spriteState &= uint16_t(~SpriteState::kShown);
        // An interval past the 32-bit signed range is the longest one: the countdown never goes below it.
        s->flashInterval = s->flashCountdown = int32_t(std::min<uint32_t>(ParameterU32(ParameterAt(a, 0), 0), INT32_MAX));
    }
}

ValueRecord* AlterableValue(F* f, A* a, O* o) {
    AlterableData* d = AlterableDataOf(o);
    // The index is read before the object's data is tested, so its expression runs in any case.
    // The result points into the object's own array; null covers both an object without values and
    // an index out of range.
    const int32_t n = StoredOrEvaluated(f, a, 0, ParameterType::kAlterableValueIndex);
    if (!d || !d->values || n < 0 || n >= kAlterableValueCount) return nullptr;
    return &d->values[n];
}
// Numbers only: a text read from the loop's temporary strings is never stored in a value.
void StoreValue(ValueRecord* target, const ValueRecord& value) {
    // The target takes the type of the new value: 2.5 stored over an integer makes it a double. A
    // string matches neither branch and leaves the target as it was.
    if (value.type == ValueType::kDouble)
        *target = DoubleValue(value.number);
    else if (value.type == ValueType::kInteger)
        *target = IntegerValue(value.integer);
}
void SetAlterableValue(F* f, A* a, O* o) {
    // The index is settled first; when it names no value, the second parameter is not evaluated.
    if (ValueRecord* v = AlterableValue(f, a, o)) StoreValue(v, *ReadValueParameter(f, ParameterAt(a, 1)));
}
template <int Sign> void AddToAlterableValue(F* f, A* a, O* o) {
    ValueRecord* v = AlterableValue(f, a, o);
    // A string on either side ends the action with the value unchanged.
    if (!v || v->type == ValueType::kString) return;
    const ValueRecord p = *ReadValueParameter(f, ParameterAt(a, 1));
    if (p.type == ValueType::kString) return;
    if (v->type == ValueType::kInteger && p.type == ValueType::kInteger) {
        // Unsigned arithmetic makes an overflow wrap instead of being undefined: 2147483647 plus 1
        // gives -2147483648.
        const uint32_t r = Sign > 0 ? uint32_t(v->integer) + uint32_t(p.integer)
                                    : uint32_t(v->integer) - uint32_t(p.integer);
        v->integer = int32_t(r);
        return;
    }
    // One double makes the result a double, and the value stays one afterwards: 3 plus 0.5 gives
    // 3.5, and adding another 0.5 gives the double 4.0.
    const double x = v->type == ValueType::kDouble ? v->number : double(v->integer);
    const double y = p.type == ValueType::kDouble ? p.number : double(p.integer);
    *v = DoubleValue(Sign > 0 ? x + y : x - y);
}
// The running value lives in the third parameter's data between the calls of one run.
void SpreadValue(F* f, A* a, O* o) {
    EventParameter* index = ParameterAt(a, 0);
    EventParameter* store = ParameterAt(a, 2);
    // The third parameter is scratch space and needs 4 bytes for the running value; without them
    // nothing is spread.
    if (!index || !store || ParameterDataSize(store) < 4) return;
    int32_t n = ReadNumberOrExpression(f, index, ExpressionWhenType(ParameterType::kAlterableValueIndex), -1);
    // An evaluated index past the last value spreads into the last; a stored one there into none.
    if (index->type == ParameterType::kAlterableValueIndex) n = std::min(n, kAlterableValueCount - 1);
    // The first pass of the run starts from the expression; each later pass is one object more.
    const int32_t value = f->repeatPass == 0 ? IntParameterAt(f, a, 1) : int32_t(LoadU32(ParameterData(store)) + 1u);
    // With an expression of 10, passes 0, 1 and 2 store 10, 11 and 12. The store comes before the
    // object's values are looked at, so an object without any still uses up its number.
    StoreU32(ParameterData(store), uint32_t(value));
    AlterableData* d = AlterableDataOf(o);
    if (d && d->values && n >= 0 && n < kAlterableValueCount) d->values[n] = IntegerValue(value);
}
// Op chooses the change to the one flag: 0 sets it, 1 clears it, 2 toggles it.
template <int Op> void FlagAction(F* f, A* a, O* o) {
    AlterableData* d = AlterableDataOf(o);
    if (!d) return;
    // Only the low five bits of the number count, so 33 means flag 1 and -1 means flag 31. A shift
    // by 32 or more would be undefined.
    const uint32_t bit = 1u << (uint32_t(IntParameterAt(f, a, 0)) & 31);
    if (Op == 0) d->alterableFlags |= bit;
    if (Op == 1) d->alterableFlags &= ~bit;
    if (Op == 2) d->alterableFlags ^= bit;
}
void SetAlterableStringAction(F* f, A* a, O* o) {
    const int32_t n = StoredOrEvaluated(f, a, 0, ParameterType::kAlterableStringIndex);
    // The index is tested before the text is read, so a missing or bad index leaves the text's
    // expression unevaluated.
    if (n < 0 || n >= kAlterableStringCount) return;
    SetAlterableString(o, n, ReadStringParameter(f, ParameterAt(a, 1)));
}

// Carries the sprite block's effect over to the live sprite, so callers must have written both the
// code and the parameter. An object without a sprite keeps the new values in its block and is only
// marked changed. The frame run state is tested because the window comes from it.
void ApplyInkEffect(O* o) {
    MarkChanged(o);
    SpriteBlock* s = SpriteBlockOf(o);
    ZsSprite* sprite = SpriteOf(o);
    if (s && sprite && o->frameRunState)
        ZsSpriteSetEffect(WindowOf(o->frameRunState), sprite, uint32_t(s->inkEffect), s->effectParameter);
}
void SetEffectCode(SpriteBlock* s, uint16_t code) {
    // The code replaces the low 16 bits and the upper half stays: 0x12340001 with code 5 becomes
    // 0x12340005.
    s->inkEffect = int32_t((uint32_t(s->inkEffect) & 0xFFFF0000u) | code);
}
void SetInkEffect(F*, A* a, O* o) {
    SpriteBlock* s = SpriteBlockOf(o);
    if (!s) return;
    EventParameter* p = ParameterAt(a, 0);
    const uint16_t code = ParameterU16(p, 0);
    SetEffectCode(s, code);
    // Code 1, semi-transparency, is the one that brings a parameter, stored at offset 2. Other
    // codes reset it to 0, so an earlier coefficient does not stay behind.
    s->effectParameter = code == 1 ? ParameterU16(p, 2) : 0;
    ApplyInkEffect(o);
}
void MakeSemiTransparent(SpriteBlock* s) {
    // Only the low 12 bits are compared, so an effect that is already semi-transparent keeps bits
    // 12 to 15: 0x1001 stays, while 0x1002 becomes 1.
    if ((s->inkEffect & 0xFFF) != 1) SetEffectCode(s, 1);
}
void SetSemiTransparency(F* f, A* a, O* o) {
    SpriteBlock* s = SpriteBlockOf(o);
    if (!s) return;
    // The coefficient lives on a scale from 0 to 128; values beyond it go to the nearer end.
    s->effectParameter = std::clamp(IntParameterAt(f, a, 0), 0, 128);
    MakeSemiTransparent(s);
    ApplyInkEffect(o);
}
void SetBlendCoefficient(F* f, A* a, O* o) {
    SpriteBlock* s = SpriteBlockOf(o);
    if (!s) return;
    const int32_t value = std::clamp(IntParameterAt(f, a, 0), 0, 255);
    MakeSemiTransparent(s);
    // Brings 0 to 255 onto the 0 to 128 scale of SetSemiTransparency: 100 gives 50 and 254 gives
    // 127. 255 is a case of its own, because halving it would also give 127 and 128 could not be
    // reached.
    s->effectParameter = value == 255 ? 128 : value / 2;
    ApplyInkEffect(o);
}

void SetEffectByName(F* f, A* a, O* o) {
    SpriteBlock* s = SpriteBlockOf(o);
    if (!s) return;
    int32_t effect, parameter;
    // A name that cannot be parsed leaves the object's effect as it was.
    if (!ParseEffectName(f->app, ReadStringParameter(f, ParameterAt(a, 0)), &effect, &parameter)) return;
    SetEffectCode(s, uint16_t(effect));
    ApplyInkEffect(o);
}

// ---- shooting ----

// The shoot parameter: a position record, then the frame item and object-info of the shot, and
// its speed at bytes 30-31.
constexpr uint32_t kShootFrameItemAt = 22, kShootObjectInfoAt = 24, kShootSpeedAt = 30;
// The speed is the last field read, two bytes at 30, so a parameter shorter than 32 bytes is
// refused before any of its fields are read.
constexpr uint32_t kShootParameterSize = 32;
constexpr uint16_t kCreateNoMovementHidden = 3;

bool LayerVisible(const LayerRecord& layer);

// Both shooting actions end here. The shot is created on the shooter's layer, aimed, given its
// movement and selected; after that the shooter may play its shooting animation.
void LaunchObject(F* f, A* a, O* shooter, int32_t x, int32_t y, int32_t direction) {
    EventParameter* p = ParameterAt(a, 0);
    if (!p || ParameterDataSize(p) < kShootParameterSize) return;
    const uint8_t* data = ParameterData(p);
    const int32_t layer = shooter ? shooter->layer : -1;
    const int32_t n = CreateFrameObject(f, LoadU16(data + kShootFrameItemAt), LoadI16(data + kShootObjectInfoAt), x,
                                        y, direction, kCreateNoMovementHidden, layer, -1);
    O* shot = n >= 0 ? ObjectByNumber(f, n) : nullptr;
    if (!shot) return; // the object list is full: no shot
    // Direction, speed and movement type have to be in the shot before InitShotMovement starts it.
    if (MotionPart* m = MotionPartOf(shot)) {
        m->direction = direction & 31;
        m->speed = LoadI16(data + kShootSpeedAt);
        m->movementType = MovementType::kShot;
    }
    // The shot shares its shooter's layer, so on a layer that is not visible it must be hidden
    // too. The layer number is checked against the frame's list before it is used as an index.
    if (shooter && SpriteOf(shot) && f->frame && shooter->layer >= 0 &&
        size_t(shooter->layer) < f->frame->layers.size() && !LayerVisible(f->frame->layers[size_t(shooter->layer)]))
        HideObject(shot);
    InitShotMovement(shot, shooter);
    SelectObject(f, shot);
    // A shooter without a shooting animation fires and keeps the animation it has. Where one
    // exists, forcing it also holds back ShootToward, which tests for it.
    if (shooter && (shooter->flags & ObjectFlags::kAnimation) && HasAnimation(shooter, AnimationNumber::kShooting)) {
        ForceAnimation(shooter, AnimationNumber::kShooting);
        RestartStoppedAnimation(shooter);
    }
}
void Shoot(F* f, A* a, O* o) {
    ReadPosition at;
    // The parameter's own direction is asked for here; ShootToward works its direction out from
    // two positions instead.
    if (!PositionAt(f, a, 0, PositionOptions::kWantDirection, &at)) return;
    // Choice: a position that gives no direction leaves the shot the shooter's, not -1.
    LaunchObject(f, a, o, at.x, at.y, at.direction < 0 ? ObjectDirection(o) : at.direction);
}
void ShootToward(F* f, A* a, O* o) {
    // An object still in its shooting animation does not fire again, so the animation's length
    // limits the rate. An object without an animation block is not held back, whatever number
    // ObjectAnimation gives for it.
    if (ObjectAnimation(o) == AnimationNumber::kShooting && AnimationBlockOf(o)) return;
    ReadPosition start, target;
    if (!PositionAt(f, a, 0, 0, &start) || !PositionAt(f, a, 1, 0, &target)) return;
    // The differences are taken in 64 bits and clamped, which keeps their sign: from -2000000000
    // to 2000000000 is 4000000000, held at 2147483647, where a wrapped value would point the other
    // way.
    const int32_t d = DirectionFromVector(int32_t(std::clamp<int64_t>(int64_t(target.x) - start.x, INT32_MIN, INT32_MAX)),
                                          int32_t(std::clamp<int64_t>(int64_t(target.y) - start.y, INT32_MIN, INT32_MAX)));
    LaunchObject(f, a, o, start.x, start.y, d);
}

// ---- fonts and colours ----

template <void (*Change)(F*, A*, ObjectFontRecord&)> void FontAction(F* f, A* a, O* o) {
    // The change is made on a copy of the whole font record, which is then set again, so the
    // attributes that Change leaves alone survive. No rectangle is passed, in contrast to the
    // resizing path of FontSize.
    ObjectFontRecord font = ObjectFont(o);
    Change(f, a, font);
    SetObjectFont(o, font, nullptr);
}
void FontName(F* f, A* a, ObjectFontRecord& font) {
    const char* name = ReadStringParameter(f, ParameterAt(a, 0));
    // A longer name is cut to leave room for the closing zero, which the next lines write after
    // the copied part.
    const size_t length = std::min(std::strlen(name), size_t(kFontFaceNameSize - 1));
    std::memcpy(font.faceName, name, length);
    font.faceName[length] = 0;
}
void FontBold(F* f, A* a, ObjectFontRecord& font) {
    // 400 and 700 are the usual font weights for normal and bold.
    font.weight = IntParameterAt(f, a, 0) ? 700 : 400;
}
void FontItalic(F* f, A* a, ObjectFontRecord& font) {
    font.italic = uint8_t(IntParameterAt(f, a, 0));
}
void FontUnderline(F* f, A* a, ObjectFontRecord& font) {
    font.underline = uint8_t(IntParameterAt(f, a, 0));
}
void FontStrikeOut(F* f, A* a, ObjectFontRecord& font) {
    font.strikeOut = uint8_t(IntParameterAt(f, a, 0));
}
void FontSize(F* f, A* a, O* o) {
    ObjectFontRecord font = ObjectFont(o);
    const int64_t size = IntParameterAt(f, a, 0);
    const bool resize = IntParameterAt(f, a, 1) != 0;
    // The height may carry either sign, so the old size is its absolute value, taken in 64 bits
    // where even INT32_MIN has one.
    const int64_t old = std::llabs(int64_t(font.height));
    // A negative size gives a positive height (a cell height); only the 32-bit range is kept.
    const int64_t height = std::clamp<int64_t>(size * ScreenPixelsPerInch() / 72, -INT32_MAX, INT32_MAX);
    // A point is 1/72 inch, so size 12 at 96 pixels per inch gives 16, stored as -16: a negative
    // height measures the characters, not the cell.
    font.height = int32_t(-height);
    if (!resize) return SetObjectFont(o, font, nullptr);
    // The object grows with its font: going from height 16 to 32 gives a ratio of 2, and 100 by 20
    // becomes 200 by 40. An old height of 0 would divide by zero and counts as no change of size.
    const double ratio = old == 0 ? 1.0 : double(height) / double(old);
    // The clamp keeps the products inside the 32-bit range, since converting a larger double to
    // int32_t is undefined.
    const ObjectRect size2{0, 0, int32_t(std::clamp(o->width * ratio, -2e9, 2e9)),
                           int32_t(std::clamp(o->height * ratio, -2e9, 2e9))};
    SetObjectFont(o, font, &size2);
}
void TextColour(F* f, A* a, O* o) {
    EventParameter* p = ParameterAt(a, 0);
    if (!p) return;
    // A stored colour is read as a full 32-bit word, as its three components do not fit in 16
    // bits.
    const auto form = ExpressionWhenType(ParameterType::kExpression, StoredNumber::kWord32);
    SetObjectTextColour(o, uint32_t(ReadNumberOrExpression(f, p, form, 0)));
}

// ---- display order and layer ----

void ToFront(F* f, A*, O* o) {
    if (ZsSprite* s = SpriteOf(o)) ZsSpriteToFront(WindowOf(f), s);
}
void ToBack(F* f, A*, O* o) {
    if (ZsSprite* s = SpriteOf(o)) ZsSpriteToBack(WindowOf(f), s);
}
template <bool Before> void MoveRelative(F* f, A* a, O* o) {
    O* other = GetActionParamObject(f, ParameterAt(a, 0), a);
    ZsSprite* mine = SpriteOf(o);
    ZsSprite* theirs = other ? SpriteOf(other) : nullptr;
    // Both objects need a sprite, and a sprite cannot be ordered against itself, as when the
    // parameter names the acting object.
    if (!mine || !theirs || mine == theirs) return;
    if (Before)
        ZsSpriteMoveBefore(WindowOf(f), mine, theirs);
    else
        ZsSpriteMoveBehind(WindowOf(f), mine, theirs);
}
bool LayerVisible(const LayerRecord& layer) {
    // Two bits are tested at once: 0x10 must be set and 0x20000 clear. Flags of 0x10 count as
    // visible, while 0x20010 and 0 do not.
    return (layer.current.flags & 0x20010u) == 0x10u;
}
void SetLayer(F* f, A* a, O* o) {
    if (!f->frame) return;
    const int64_t n = int64_t(IntParameterAt(f, a, 0)) - 1; // wide: the parameter may be INT32_MIN
    // Layers are numbered from 1 in the action and from 0 in the list. Naming the layer the object
    // is already on does nothing, so its place in the order stays too.
    if (n < 0 || n >= int64_t(f->frame->layers.size()) || n == o->layer) return;
    LayerRecord& layer = f->frame->layers[size_t(n)];
    o->layer = int32_t(n);
    // The layer's counter goes up with each arrival, so the newcomer gets the highest number so
    // far: at 7, the object receives 8.
    ++layer.zOrder;
    SpriteBlock* s = SpriteBlockOf(o);
    if (!s) return;
    s->layer = int32_t(n);
    s->zOrder = layer.zOrder;
    ZsSprite* sprite = SpriteOf(o);
    if (!sprite) return;
    ZsSpriteSetLayer(WindowOf(f), sprite, int32_t(n));
    // The order is kept twice, in the sprite block and in the sprite, and the two must agree.
    sprite->zOrder = layer.zOrder;
    if (LayerVisible(layer)) {
        // Only an object that is hidden now but meant to be seen comes back; one hidden by
        // MakeInvisible has lost kShown and stays hidden.
        if ((s->spriteState & SpriteState::kHidden) && (s->spriteState & SpriteState::kShown)) ShowObject(o);
    } else {
        ZsSpriteRedraw(WindowOf(f), sprite, 1);
        // kShown is not cleared here, unlike in MakeInvisible, so a later move to a visible layer
        // can show the object again.
        HideObject(o);
    }
}

// Stands in for cells without an action, so the engine can call any cell without testing for null.
constexpr EventActionRoutine kNothing = &DoNothing;

// Each row pairs an action code with its routine. OnActionObject adapts the routines above, which
// expect an object already found, to the form the engine calls.
constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {CommonActions::kEmpty0, kNothing},
    {CommonActions::kSetPosition, OnActionObject<SetPosition>},
    {CommonActions::kSetX, OnActionObject<SetX>},
    {CommonActions::kSetY, OnActionObject<SetY>},
    {CommonActions::kStop, OnActionObject<StopMovement>},
    {CommonActions::kStart, OnActionObject<StartMovement>},
    {CommonActions::kSetSpeed, OnActionObject<SetSpeedAction>},
    {CommonActions::kSetMaximumSpeed, OnActionObject<SetMaxSpeedAction>},
    {CommonActions::kWrap, OnActionObject<MarkBorderBit2>},
    {CommonActions::kBounce, OnActionObject<BounceMovement>},
    {CommonActions::kReverse, OnActionObject<ReverseMovement>},
    {CommonActions::kNextMovement, OnActionObject<NextMovementAction>},
    {CommonActions::kPreviousMovement, OnActionObject<PreviousMovementAction>},
    {CommonActions::kSelectMovement, OnActionObject<SelectMovementAction>},
    {CommonActions::kLookAt, OnActionObject<LookAt>},
    {CommonActions::kStopAnimation, OnActionObject<StopAnimation>},
    {CommonActions::kStartAnimation, OnActionObject<StartAnimation>},
    {CommonActions::kForceAnimation, OnActionObject<ForceAnimationAction>},
    {CommonActions::kForceAnimationDirection, OnActionObject<ForceDirectionAction>},
    {CommonActions::kForceAnimationSpeed, OnActionObject<ForceSpeedAction>},
    {CommonActions::kRestoreAnimation, OnActionObject<RestoreAction<RestoreAnimation>>},
    {CommonActions::kRestoreAnimationDirection, OnActionObject<RestoreAction<RestoreDirection>>},
    {CommonActions::kRestoreAnimationSpeed, OnActionObject<RestoreSpeedAction>},
    {CommonActions::kSetDirection, OnActionObject<SetDirectionAction>},
    {CommonActions::kDestroy, OnActionObject<Destroy>},
    {CommonActions::kSwapPosition, OnActionObject<SwapPosition>},
    {CommonActions::kMakeInvisible, OnActionObject<MakeInvisible>},
    {CommonActions::kMakeVisible, OnActionObject<MakeVisible>},
    {CommonActions::kFlash, OnActionObject<Flash>},
    {CommonActions::kShoot, OnActionObject<Shoot>},
    {CommonActions::kShootToward, OnActionObject<ShootToward>},
    {CommonActions::kSetAlterableValue, OnActionObject<SetAlterableValue>},
    {CommonActions::kAddToAlterableValue, OnActionObject<AddToAlterableValue<1>>},
    {CommonActions::kSubtractFromAlterableValue, OnActionObject<AddToAlterableValue<-1>>},
    {CommonActions::kSpreadValue, OnActionObject<SpreadValue>},
    {CommonActions::kFlagOn, OnActionObject<FlagAction<0>>},
    {CommonActions::kFlagOff, OnActionObject<FlagAction<1>>},
    {CommonActions::kToggleFlag, OnActionObject<FlagAction<2>>},
    {CommonActions::kSetInkEffect, OnActionObject<SetInkEffect>},
    {CommonActions::kSetSemiTransparency, OnActionObject<SetSemiTransparency>},
    {CommonActions::kForceAnimationFrame, OnActionObject<ForceFrameAction>},
    {CommonActions::kRestoreAnimationFrame, OnActionObject<RestoreAction<RestoreAnimationFrame>>},
    {CommonActions::kSetAcceleration, OnActionObject<MovementValueAction<SetMovementAcceleration>>},
    {CommonActions::kSetDeceleration, OnActionObject<MovementValueAction<SetMovementDeceleration>>},
    {CommonActions::kSetRotationSpeed, OnActionObject<MovementValueAction<SetMovementRotationSpeed>>},
    {CommonActions::kSetDirections, OnActionObject<SetDirectionsAction>},
    {CommonActions::kPathGoToNode, OnActionObject<PathNodeAction<PathGoToNode>>},
    {CommonActions::kSetGravity, OnActionObject<MovementValueAction<SetMovementGravity>>},
    {CommonActions::kPathStopAtNode, OnActionObject<PathNodeAction<PathStopAtNode>>},
    {CommonActions::kSetAlterableString, OnActionObject<SetAlterableStringAction>},
    {CommonActions::kSetFontName, OnActionObject<FontAction<FontName>>},
    {CommonActions::kSetFontSize, OnActionObject<FontSize>},
    {CommonActions::kSetBold, OnActionObject<FontAction<FontBold>>},
    {CommonActions::kSetItalic, OnActionObject<FontAction<FontItalic>>},
    {CommonActions::kSetUnderline, OnActionObject<FontAction<FontUnderline>>},
    {CommonActions::kSetStrikeOut, OnActionObject<FontAction<FontStrikeOut>>},
    {CommonActions::kSetTextColour, OnActionObject<TextColour>},
    {CommonActions::kBringToFront, OnActionObject<ToFront>},
    {CommonActions::kSendToBack, OnActionObject<ToBack>},
    {CommonActions::kMoveInFront, OnActionObject<MoveRelative<true>>},
    {CommonActions::kMoveBehind, OnActionObject<MoveRelative<false>>},
    {CommonActions::kSetLayer, OnActionObject<SetLayer>},
    {CommonActions::kEmpty62, kNothing},
    {CommonActions::kSetEffectByName, OnActionObject<SetEffectByName>},
    {CommonActions::kEmpty64, kNothing},
    {CommonActions::kSetBlendCoefficient, OnActionObject<SetBlendCoefficient>},
    {CommonActions::kEmpty66, kNothing},
    {CommonActions::kEmpty67, kNothing},
};
// Spreads the rows over one cell per code while compiling; codes that have no row, such as 68 to
// 79, get kNothing.
constexpr auto kActions =
    CellsFromRows<kCommonRange, kCommonActionCount>(kActionRows, Ascending(0), kNothing);

} // namespace

// A const object at namespace scope is private to its file by default; extern makes this one
// visible to the rest of the program.
extern const EventActionRoutine* const kCommonActions = kActions.data();


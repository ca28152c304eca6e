/*
 * Decodes position parameters, chooses directions, places objects and reads single values for the
 * conditions and expressions. A stored parameter goes from raw bytes through ReadPositionRecord
 * into a PositionRecord, which ReadPositionParameter turns into frame coordinates, a direction and
 * a layer. For a relative position it first looks up the parent object, then adds the action point
 * and the offset where the flags ask for them. Random directions draw on the frame's one seed, so
 * adding, dropping or reordering a draw changes those that follow.
 */
#include "player/events/CommonObjectRoutines.h"

#include "extension-interface/AnimationBlock.h"
#include "extension-interface/MovementBlock.h"
#include "player/events/ObjectCollisions.h"
#include "player/movement/Movement.h"
#include "extension-interface/ObjectLayout.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameRandom.h"
#include "player/runtime/PlayerServicesHost.h"
#include "zrvs2/ZsImageBank.h"

#include <algorithm>
#include <cstdlib>

// The movements' table, but for the null vector, which looks down.
int32_t DirectionFromVector(int32_t dx, int32_t dy) {
    return dx == 0 && dy == 0 ? 24 : MovementDirectionFromVector(dx, dy);
}

int32_t RandomDirectionFromMask(FrameRunState* f, uint32_t mask) {
    if (mask == 0 || mask == 0xFFFFFFFFu) return FrameRandom(f->randomSeed, 32);
    const int count = __builtin_popcount(mask);
    // A lone direction is returned without a draw, which leaves the seed as it was.
    if (count == 1) return __builtin_ctz(mask);
    int k = FrameRandom(f->randomSeed, count);
    // k counts down on allowed directions only. Mask 0x01000101 allows 0, 8 and 24; with k = 1,
    // direction 0 is passed over and 8 is returned.
    for (int direction = 0; direction < 32; ++direction)
        if (mask >> direction & 1 && k-- == 0) return direction;
    return 0;
}

bool ReadPositionRecord(const uint8_t* data, uint32_t size, PositionRecord* r) {
    // 20 bytes reach to the end of parentReference, so only the layer needs a size test of its
    // own.
    if (!data || size < kPositionRecordMinimum) return false;
    r->parent = LoadI16(data + 0);
    r->flags = LoadU16(data + 2);
    r->x = LoadI16(data + 4);
    r->y = LoadI16(data + 6);
    r->distance = LoadI16(data + 8);
    r->directionOffset = LoadI16(data + 10);
    r->directionMask = LoadU32(data + 12);
    r->parentReference = LoadU16(data + 18);
    r->layer = size >= kPositionRecordSize ? LoadI16(data + 20) : 0; // records of 20 bytes: layer 0
    return true;
}

int32_t LastFrameLayer(const FrameRunState* f) {
    // Without the test for empty, no layers would give -1, and ReadPositionParameter would lower a
    // record's layer to that.
    return f->frame && !f->frame->layers.empty() ? int32_t(f->frame->layers.size()) - 1 : 0;
}

bool ActionPointOffset(ObjectHeader* o, int32_t* dx, int32_t* dy) {
    *dx = *dy = 0;
    MotionPart* m = MotionPartOf(o);
    FrameRunState* f = o->frameRunState;
    if (!m || !(o->flags & ObjectFlags::kAnimation) || m->image == 0 || !f || !f->bank) return false;
    ZsTransformInfo info;
    // With the hot spot at 16, 16 and the action point at 30, 10 the offset is 14, -6.
    if (!ZsImageGetTransformedInfo(f->bank, m->image, m->angle, m->scaleX, m->scaleY, &info)) return false;
    *dx = info.actionX - info.hotX;
    *dy = info.actionY - info.hotY;
    return true;
}

bool ReadPositionParameter(FrameRunState* f, const PositionRecord& r, int options, ReadPosition* out) {
    *out = ReadPosition{};
    const bool wantDirection = options & PositionOptions::kWantDirection;
    // Wide, so that parent coordinates plus offsets cannot overflow and the limits test sees the
    // true sum.
    int64_t x, y;
    if (r.parent == -1) {
        if (wantDirection)
            out->direction = (r.flags & PositionFlags::kNoDirection) ? -1 : RandomDirectionFromMask(f, r.directionMask);
        x = r.x;
        y = r.y;
        // Negative layers pass through; others are held to the last one, so 5 in a frame of three
        // layers becomes 2.
        out->layer = r.layer < 0 ? r.layer : std::min<int32_t>(r.layer, LastFrameLayer(f));
    } else {
        ObjectHeader* parent = GetConditionObject(f, r.parentReference, &out->more);
        // The lookup is handed out->more before this return, and CreateObjectAction reads that
        // field even after a false.
        if (!parent) return false;
        x = parent->x;
        y = parent->y;
        out->layer = parent->layer;
        if (r.flags & PositionFlags::kFromActionPoint) {
            int32_t dx, dy;
            ActionPointOffset(parent, &dx, &dy);
            x += dx;
            y += dy;
        }
        MotionPart* motion = MotionPartOf(parent);
        const int32_t parentDirection = motion ? motion->direction & 31 : 0;
        if (r.flags & PositionFlags::kPolar) {
            int32_t dx, dy;
            // The sum wraps within 32 directions: offset 28 and parent direction 8 make 36, which
            // becomes 4.
            PolarToVector(r.distance, (r.directionOffset + parentDirection) & 31, &dx, &dy);
            x += dx;
            y += dy;
        } else {
            x += r.x;
            y += r.y;
        }
        // Draws only when a direction is asked for, so other calls leave the seed alone.
        // kNoDirection wins over kParentDirection when both are set.
        if (wantDirection) {
            if (r.flags & PositionFlags::kNoDirection)
                out->direction = -1;
            else if (r.flags & PositionFlags::kParentDirection)
                out->direction = parentDirection;
            else
                out->direction = RandomDirectionFromMask(f, r.directionMask);
        }
    }
    out->x = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    out->y = int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    if (options & PositionOptions::kTestLimits) {
        const ObjectRect& limits = f->playArea;
        // Positions on the edges count as inside. out is already filled in when this answers
        // false.
        if (x < limits.left || x > limits.right || y < limits.top || y > limits.bottom) return false;
    }
    return true;
}

bool ReadPositionParameter(FrameRunState* f, EventParameter* p, int options, ReadPosition* out) {
    PositionRecord record;
    if (!p || !ReadPositionRecord(ParameterData(p), ParameterDataSize(p), &record)) return false;
    return ReadPositionParameter(f, record, options, out);
}

// A place an action gives is held within the farthest place a frame item may have, as loaded
// positions and the extensions' service hold it: sizes are added to it.
void SetObjectPosition(ObjectHeader* object, int32_t x, int32_t y) {
    x = std::clamp(x, -kFarthestPosition, kFarthestPosition);
    y = std::clamp(y, -kFarthestPosition, kFarthestPosition);
    // An object with a movement is placed by SetMovingObjectPosition alone; the writes below are
    // for the rest.
    if (MovementBlockOf(object)) {
        SetMovingObjectPosition(object, x, y, true, true);
        return;
    }
    object->x = x;
    object->y = y;
    if (MotionPart* motion = MotionPartOf(object)) {
        // No movement takes part here, so the motion part is marked by hand as changed and due for
        // a collision test.
        motion->changed = 1;
        motion->collisionTestPending = 1;
    }
}

int32_t FrameWindowWidth(const FrameRunState* f) {
    return f->app ? f->app->header.windowWidth : 0;
}
int32_t FrameWindowHeight(const FrameRunState* f) {
    return f->app ? f->app->header.windowHeight : 0;
}

PathStamps PathStampsOf(ObjectHeader* object) {
    const PathProgress p = PathProgressOf(object);
    // Hands on the pointer to the node's name, not a copy of the text.
    return {p.nodeStamp, p.endStamp, p.nodeName};
}

// Through the movement's getters: a plug-in's instance answers for its own values.
int32_t ObjectSpeed(ObjectHeader* o) {
    return GetMovementSpeed(o);
}
int32_t ObjectDirection(ObjectHeader* o) {
    MotionPart* m = MotionPartOf(o);
    return m ? m->direction & 31 : 0;
}
int32_t ObjectAcceleration(ObjectHeader* o) {
    return GetMovementAcceleration(o);
}
int32_t ObjectDeceleration(ObjectHeader* o) {
    return GetMovementDeceleration(o);
}
int32_t ObjectFrameIndex(ObjectHeader* o) {
    AnimationBlock* a = AnimationBlockOf(o);
    return a ? a->frameIndex : 0;
}
int32_t ObjectAnimation(ObjectHeader* o) {
    AnimationBlock* a = AnimationBlockOf(o);
    return a ? a->currentAnimation : 0;
}

int32_t ReferenceObjectCount(FrameRunState* f, uint16_t reference) {
    int64_t total = 0; // wide: a qualifier sums many entries
    if (reference == kNoReference) return 0;
    if (reference & kQualifierReference) {
        size_t count;
        const QualifierPair* pairs = QualifierMembersOf(f, reference, &count);
        for (size_t i = 0; i < count; ++i)
            if (const ObjectInfoEntry* e = ObjectInfoAt(f, pairs[i].index)) total += e->objectCount;
    } else if (const ObjectInfoEntry* e = ObjectInfoAt(f, reference)) {
        total = e->objectCount;
    }
    // Held at INT32_MAX, as a plain cast of a larger sum could come out negative.
    return int32_t(total > INT32_MAX ? INT32_MAX : total);
}

#include "player/events/ObjectCollisions.h"

#include "extension-interface/MovementBlock.h"
#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Evaluation.h"
#include "player/events/EventCodes.h"
#include "player/events/ObjectOverlaps.h"
#include "player/events/Selection.h"
#include "player/movement/Movement.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectList.h"
#include "zrvs2/ZsSprite.h"

#include <algorithm>
#include <array>

namespace {

constexpr int32_t kPlatformMovementType = 9;

bool DrawnAsSprite(const ObjectHeader* o) {
    return o->stateFlags & (ObjectStateFlags::kLibrarySprite | ObjectStateFlags::kOwnerDrawnSprite);
}

// Edges touching count. Wide: positions of virtual frames reach far beyond 16 bits.
bool TouchesBox(const ObjectHeader* other, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const int64_t l = int64_t(other->x) - other->hotSpotX, t = int64_t(other->y) - other->hotSpotY;
    return l <= right && l + other->width >= left && t <= bottom && t + other->height >= top;
}

struct OverlapWriter {
    OverlapEntry* list;
    int32_t capacity, count = 0;
    void add(uint32_t type, int32_t object) {
        if (count < capacity) list[count++] = {type, object};
    }
};

// Every object the test accepts whose box touches the object's box at (x, y).
template <class Accept>
void ScanBoxes(FrameRunState* f, ObjectHeader* o, int32_t x, int32_t y, OverlapWriter& out, Accept&& accept) {
    const int64_t left = int64_t(x) - o->hotSpotX, top = int64_t(y) - o->hotSpotY;
    const int64_t right = left + o->width, bottom = top + o->height;
    const uint16_t saved = o->stateFlags;
    o->stateFlags |= kScanningForOverlaps;
    for (int32_t n = 0; n < f->maxObjects; ++n) {
        ObjectHeader* other = f->objectTable[n].object;
        if (!other || !accept(other)) continue;
        if (TouchesBox(other, left, top, right, bottom)) out.add(1, other->number);
    }
    o->stateFlags = saved;
}

int OutsideBorderCodeOf(const FrameRunState* f, const ObjectRect& r) {
    return OutsideBorderCode(f, r.left, r.top, int32_t(int64_t(r.right) - r.left),
                             int32_t(int64_t(r.bottom) - r.top));
}

} // namespace

int32_t CollectOverlappingObjects(FrameRunState* f, ObjectHeader* o, int32_t image, int32_t angle,
                                  float scaleX, float scaleY, int32_t x, int32_t y, OverlapEntry* list,
                                  int32_t capacity) {
    OverlapWriter out{list, capacity > 0 ? capacity - 1 : 0}; // room for the end entry
    if (!f->objectTable || capacity <= 0) return 0;
    if (DrawnAsSprite(o)) {
        MotionPart* motion = MotionPartOf(o);
        if (motion && motion->sprite) {
            std::array<ZsSprite*, 256> found;
            const int n =
                ZsSpriteCollisionList(f->frameWindowObject, motion->sprite, found.data(), int(found.size()),
                                      image, x - f->scrollX, y - f->scrollY, angle, scaleX, scaleY);
            for (int i = 0; i < n && i < int(found.size()); ++i)
                if (auto* other = static_cast<ObjectHeader*>(ZsSpriteGetUserData(found[size_t(i)])))
                    out.add(0, other->number);
        }
        if (o->infoFlags & ObjectInfoEventFlags::kNonSpriteOverlaps)
            ScanBoxes(f, o, x, y, out, [](ObjectHeader* other) {
                return !(other->stateFlags & (ObjectStateFlags::kLibrarySprite |
                                              ObjectStateFlags::kOwnerDrawnSprite | kScanningForOverlaps));
            });
    } else if (!(o->stateFlags & kScanningForOverlaps)) {
        ScanBoxes(f, o, x, y, out, [](ObjectHeader* other) {
            return !(other->stateFlags & kScanningForOverlaps) &&
                   (other->infoFlags & ObjectInfoEventFlags::kOverlapTests);
        });
    }
    list[out.count] = {0, 0};
    return out.count;
}

void HandleObjectCollisions(FrameRunState* f, ObjectHeader* o) {
    MovementBlock* movement = MovementBlockOf(o);
    MotionPart* motion = MotionPartOf(o);
    if (movement) movement->borderEventMask = 0; // the result word of this pass
    const ObjectRect previous = motion ? motion->previousRect : ObjectRect{};
    auto current = [o] {
        const int32_t left = o->x - o->hotSpotX, top = o->y - o->hotSpotY;
        return ObjectRect{left, top, int32_t(int64_t(left) + o->width), int32_t(int64_t(top) + o->height)};
    };
    const int16_t kind = o->kind;
    if (o->infoFlags & ObjectInfoEventFlags::kPlayAreaTests) {
        const int a = OutsideBorderCodeOf(f, previous);
        if (a != 0 && OutsideBorderCodeOf(f, current()) == 0) {
            if (movement) movement->borderEventMask |= 1;
            f->eventValue1 = a;
            TriggerObjectEvent(f, o, MakeEventCode(kind, CommonConditions::kEnteredPlayArea));
        }
        const int c = OutsideBorderCodeOf(f, current());
        // Wrap borders are worked out for objects with a movement only; others never wrap.
        const int wrap = movement && o->objectInfo ? o->objectInfo->wrapBorders & 0x0F : 0;
        if (c & wrap) {
            const int64_t w = f->frame ? f->frame->header.width : 0,
                          h = f->frame ? f->frame->header.height : 0;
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
        const ObjectRect now = current();
        const int d = BorderDirectionCode(f, previous.left, previous.top, previous.right, previous.bottom);
        const int e = BorderDirectionCode(f, now.left, now.top, now.right, now.bottom);
        if (const int crossed = e & ~d) {
            if (movement) movement->borderEventMask |= 2;
            f->eventValue1 = crossed;
            TriggerObjectEvent(f, o, MakeEventCode(kind, CommonConditions::kLeftPlayArea));
        }
    }
    if ((o->infoFlags & ObjectInfoEventFlags::kBackdropCollisions) && !ObjectBeingDestroyed(o)) {
        // Platform objects raise their own: ladders and the feet rows count there.
        if (motion && movement && motion->movementType == kPlatformMovementType)
            RaiseBackdropCollisionEvent(o);
        else if (const int32_t code = TestObjectBackdrop(f, o, o->x, o->y))
            TriggerObjectEvent(f, o, EventCode(code));
    }
    if (!(o->infoFlags & ObjectInfoEventFlags::kOverlapTests) || ObjectBeingDestroyed(o)) return;
    const size_t need = (size_t(f->objectCount > 0 ? f->objectCount : 0) + 1) * sizeof(OverlapEntry);
    uint8_t* room = TakeEventScratch(f, need);
    if (!room) return; // no room this loop: no scan
    auto* list = reinterpret_cast<OverlapEntry*>(room);
    const int32_t count = CollectOverlappingObjects(
        f, o, motion ? motion->image : 0, motion ? motion->angle : 0, motion ? motion->scaleX : 1.0f,
        motion ? motion->scaleY : 1.0f, o->x, o->y, list, int32_t(need / sizeof(OverlapEntry)));
    for (int32_t i = 0; i < count; ++i) {
        ObjectHeader* other = ObjectByNumber(f, list[i].object);
        // An event of this pass may have destroyed either object.
        if (!other || other == o || ObjectBeingDestroyed(other) || ObjectBeingDestroyed(o)) continue;
        ObjectHeader* raiser = other->kind < o->kind ? other : o;
        ObjectHeader* partner = raiser == o ? other : o;
        f->eventValue1 = partner->definitionNumber;
        f->otherObjectNumber = int16_t(partner->number);
        TriggerObjectEvent(f, raiser, MakeEventCode(raiser->kind, CommonConditions::kCollision));
    }
}

intptr_t HandleObjectCollisionsService(ObjectHeader* o) {
    FrameRunState* f = o ? o->frameRunState : nullptr;
    if (!f) return 0;
    ++f->moveCounter;
    if (MovementBlock* movement = MovementBlockOf(o)) movement->moveStamp = int16_t(f->moveCounter);
    HandleObjectCollisions(f, o);
    return 0;
}

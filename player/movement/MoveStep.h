#pragma once
// Moving an object in collision-tested sub-steps, the free-position test and search that
// movements and plug-ins use, and the two ways a stopped object is moved back out of what it hit.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectInfoEntry.h"

#include <algorithm>
#include <cstdint>

// The free-position test's answers at places straight down from a point, asked together before a
// run of probes there (a check below an object's feet and the search back up to them). They hold
// while nothing but those probes runs: only an object that the backdrops alone stop (no border,
// no obstacle object) has them, as its probes then call out to no one.
struct BackdropRun {
    const ObjectHeader* object = nullptr; // null: nothing kept
    int32_t x = 0, y = 0, count = 0, foot = 0, platform = 0;
    uint64_t hits = 0; // bit i: the backdrops meet at (x, y + i)
};
void AskBackdropRun(ObjectHeader* object, int32_t x, int32_t y, int32_t count, int32_t footHeight, int32_t platform,
                    BackdropRun* out);
// Obstacle objects of the object's obstacle list stop it.
inline bool StoppedByObstacleObjects(const ObjectHeader* o) {
    const ObjectInfoEntry* info = o->objectInfo;
    return info && info->obstacleList >= 0 && o->frameRunState->obstacleBuffer;
}
// The backdrops alone answer the object's free-position tests (no border, no obstacle object
// stops it): a run is worth asking. In line: every stop test of a walking object asks.
inline bool BackdropsAloneStop(const ObjectHeader* o) {
    const uint16_t flags = o && o->objectInfo ? o->objectInfo->eventFlags : 0;
    return o && o->frameRunState && (flags & ObjectInfoEventFlags::kBackdropObstacle) &&
           !(flags & ObjectInfoEventFlags::kBorderObstacles) && !StoppedByObstacleObjects(o);
}

// Moves by speed (eighths of a pixel per loop) in sub-steps of 8 pixels, running the object's
// collision handling after each; non-zero when an event changed the movement on the way.
int32_t MoveObjectStep(ObjectHeader* object, int32_t speed, int32_t direction);

// The run keeps the object's answers for these feet and plane.
inline bool Keeps(const BackdropRun* known, const ObjectHeader* o, int32_t foot, int32_t platform) {
    return known && o && known->object == o && foot == known->foot && platform == known->platform;
}
// The free-position answer the run keeps for (x, y): 1 free, 0 blocked, -1 none kept there.
inline int KnownFree(const BackdropRun* known, const ObjectHeader* o, int32_t x, int32_t y, int32_t foot,
                     int32_t platform) {
    if (!Keeps(known, o, foot, platform) || x != known->x || y < known->y || int64_t(y) - known->y >= known->count)
        return -1;
    return int(~known->hits >> (y - known->y) & 1);
}

// FindFreePosition's search from a to b (visible-area coordinates) where the run answers every
// place of it, straight up or down one column, and shows each blocked but b: the halving then
// ends at b, as it does for an object standing on the ground. False wherever that is not shown.
inline bool KnownSearchEndsAtFree(const BackdropRun* known, const ObjectHeader* o, int32_t ax, int32_t ay,
                                  int32_t bx, int32_t by, int32_t foot, int32_t platform) {
    if (!Keeps(known, o, foot, platform) || ax != bx || ay == by) return false;
    const FrameRunState* f = o->frameRunState;
    const int64_t top = int64_t(std::min(ay, by)) + f->scrollY, bottom = int64_t(std::max(ay, by)) + f->scrollY;
    if (int64_t(ax) + f->scrollX != known->x || top < known->y || bottom - known->y >= known->count) return false;
    const int first = int(top - known->y), places = int(bottom - top) + 1; // first + places <= count <= 64
    const uint64_t way = (places == 64 ? ~uint64_t(0) : (uint64_t(1) << places) - 1) << first;
    const uint64_t end = uint64_t(1) << (int64_t(by) + f->scrollY - known->y);
    return (known->hits & way) == (way & ~end);
}

// Frame coordinates. 1 free, 0 blocked (play-area borders, backdrops, obstacle objects), asked now.
int32_t AskPositionFree(ObjectHeader* object, int32_t x, int32_t y, int32_t footHeight, int32_t platform,
                        int32_t ignoreSameDefinition);
// The same, the backdrops' answer taken from `known` where it keeps one: in line, as a probe the
// run answers calls out to no one.
inline int32_t TestPositionFree(ObjectHeader* object, int32_t x, int32_t y, int32_t footHeight, int32_t platform,
                                int32_t ignoreSameDefinition, const BackdropRun* known = nullptr) {
    if (known)
        if (const int free = KnownFree(known, object, x, y, footHeight, platform); free >= 0) return free;
    return AskPositionFree(object, x, y, footHeight, platform, ignoreSameDefinition);
}
intptr_t TestPositionFreeService(ObjectHeader* object, int32_t x, int32_t y, int32_t footHeight,
                                 int32_t platform, int32_t ignoreSameDefinition);

// Binary search from a (to approach) toward b (free): 1 with the nearest free point found,
// 0 with the last point tried. Visible-area coordinates.
int32_t FindFreePosition(ObjectHeader* object, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t footHeight,
                         int32_t platform, int32_t* outX, int32_t* outY, const BackdropRun* known = nullptr);
// The same in frame coordinates, each test a plain one.
int32_t FindFreePositionSimple(ObjectHeader* object, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                               int32_t ignoreSameDefinition, int32_t* outX, int32_t* outY);
intptr_t FindFreePositionService(ObjectHeader* object, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                                 int32_t footHeight, int32_t platform, int32_t* outX, int32_t* outY);

// By the event being handled (-12 play area, -13 backdrop, -14 object).
void PushOutOfObstacle(ObjectHeader* object, int32_t searchMode);
void PushBackToFreePosition(ObjectHeader* object, int32_t ignoreSameDefinition);

// Movement along a stored path of straight segments (nodes), relative to where the object
// started; reaching a node or the end raises the object's path events.
#include "base/ByteStream.h"
#include "platform/Text.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/EventCodes.h"
#include "player/movement/MovementInternal.h"
#include "player/runtime/ObjectKinds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace movement;

namespace {

constexpr uint32_t kPathHeader = 12;   // in the movement record
constexpr uint32_t kFirstNode = 22;    // in the movement record
constexpr uint32_t kNodeFixedPart = 16; // the name follows
constexpr int32_t kStoppedBit = 0x8000;

// A node describes the segment that leaves it. Its unit vector is in 1/16384 of a pixel, and its
// name belongs to the point where the segment starts.
struct Node {
    uint8_t speed, direction;
    int16_t dx, dy, unitX, unitY, length, pause;
    uint32_t name; // offset in the properties
};

// Record offsets are kept, not pointers: the properties block outlives every object made from it.
const uint8_t* RecordOf(ObjectHeader* o, const PathData& d) {
    return o->properties + d.header;
}
int16_t I16(const uint8_t* p) {
    return int16_t(byte_order::LoadU16(p));
}

// The node's offset in the properties; nodes were checked to lie inside the record.
uint32_t NodeOffset(ObjectHeader* o, const PathData& d, uint32_t index) {
    const uint8_t* record = RecordOf(o, d);
    uint32_t at = kFirstNode;
    // The second byte of a node is its whole size, name included, so reaching a node means walking
    // over those before it.
    for (uint32_t i = 0; i < index; ++i) at += record[at + 1];
    return d.header + at;
}
Node NodeAt(ObjectHeader* o, const PathData& d, uint32_t index) {
    // An index past the end reads the last node. This needs nodeCount to be at least 1, which
    // ValidPathRecord demands: with 0 the subtraction would wrap.
    const uint32_t at = NodeOffset(o, d, std::min(index, d.nodeCount - 1));
    const uint8_t* p = o->properties + at;
    return {p[2], uint8_t(p[3] & 31), I16(p + 4), I16(p + 6), I16(p + 8), I16(p + 10), I16(p + 12), I16(p + 14),
            at + kNodeFixedPart};
}
// Offset 0 stands for no name.
const char* NameAt(ObjectHeader* o, uint32_t offset) {
    return offset ? reinterpret_cast<const char*>(o->properties + offset) : nullptr;
}
bool SameName(const char* a, const char* b) {
    return a && b && PlEqualsNoCase(a, b);
}

// Gives the segment its length and speed; the caller has set d.pause first. A pause becomes a stop
// that remembers the speed: speed 50 with pause 100 gives pause 2000, stopped 0x8032 and a path
// speed of 0, which PathMoveRoutine undoes when the time is over. An object that was already
// stopped stays so on the new segment.
void ApplySegmentSpeed(ObjectHeader* o, MotionPart* m, MovementBlock* b, PathData& d, const Node& n) {
    d.length = std::max<int32_t>(n.length, 0);
    int32_t s = n.speed;
    if (d.pause > 0) {
        d.pause *= 20;
        b->stopped = s | kStoppedBit;
    }
    if (b->stopped) s = 0;
    if (s != 0 || d.pathSpeed != 0) {
        d.pathSpeed = s, m->speed = s;
        b->interrupted = 1; // a node change does not cut the loop's movement
    } else {
        m->speed = 0;
    }
    (void)o;
}

// Starts the node's segment from where the object stands, not from a place stored in the path, so
// the path follows an object that was moved. The caller clears d.progress.
void StartSegment(ObjectHeader* o, uint32_t index) {
    auto [m, b] = PartsOf(o);
    PathData& d = Data<PathData>(b);
    const Node n = NodeAt(o, d, index);
    d.nodeIndex = int32_t(index), d.reversed = 0;
    d.pause = n.pause;
    d.unitX = n.unitX, d.unitY = n.unitY;
    d.segmentStartX = o->x, d.segmentStartY = o->y;
    // Added in 64 bits and then narrowed, since a signed 32-bit overflow would be undefined.
    d.targetX = int32_t(int64_t(o->x) + n.dx), d.targetY = int32_t(int64_t(o->y) + n.dy);
    m->direction = n.direction;
    ApplySegmentSpeed(o, m, b, d, n);
}

// Runs the node's segment from its end to its start: offsets and unit vector change sign and the
// direction makes a half turn, so 4 becomes 20 of 32. Unlike StartSegment it loads no pause; it
// uses what d.pause holds.
void StartSegmentBackward(ObjectHeader* o, uint32_t index) {
    auto [m, b] = PartsOf(o);
    PathData& d = Data<PathData>(b);
    const Node n = NodeAt(o, d, index);
    d.nodeIndex = int32_t(index), d.reversed = 1;
    d.unitX = -n.unitX, d.unitY = -n.unitY;
    d.segmentStartX = o->x, d.segmentStartY = o->y;
    d.targetX = int32_t(int64_t(o->x) - n.dx), d.targetY = int32_t(int64_t(o->y) - n.dy);
    m->direction = Wrap32(n.direction - 16);
    ApplySegmentSpeed(o, m, b, d, n);
}

// Raises the events whose stamp is this loop's count, so the stamps must be set before the call.
// The actions may replace the movement, after which d no longer holds path data; the generation is
// therefore compared after each event that is followed by another step.
void RaisePathEvents(ObjectHeader* o) {
    FrameRunState* f = o->frameRunState;
    PathData& d = Data<PathData>(MovementBlockOf(o));
    const int32_t generation = MovementBlockOf(o)->generation;
    if (d.nodeStamp == f->loopCount) {
        f->eventValue1 = 0;
        g_playerHooks.eventEngine.triggerObjectEvent(f, o, MakeEventCode(o->kind, CommonConditions::kPathNodeReached));
        if (MovementBlockOf(o)->generation != generation) return;
        g_playerHooks.eventEngine.triggerObjectEvent(f, o, MakeEventCode(o->kind, CommonConditions::kNamedNodeReached));
        if (MovementBlockOf(o)->generation != generation) return;
    }
    if (d.endStamp == f->loopCount) {
        f->eventValue1 = 0;
        g_playerHooks.eventEngine.triggerObjectEvent(f, o, MakeEventCode(o->kind, CommonConditions::kPathEndReached));
    }
}

int32_t PathEnd(MovementBlock* b) {
    PathData& d = Data<PathData>(b);
    // With stopped cleared, a later PathStart finds nothing to resume.
    d.pathSpeed = 0, b->stopped = 0, b->interrupted = -1;
    return -1;
}

void ReturnToOrigin(ObjectHeader* o, PathData& d) {
    if (!d.returnToStart) return;
    // The start moves along with the object in SetPathObjectPosition, so this is not always the
    // place where it was created.
    o->x = d.startX, o->y = d.startY;
    MotionPartOf(o)->changed = 1;
}

// Answers the interrupted flag, or -1 when the loop's movement ends here. remaining: the loop's
// time budget, which a segment's end gives its leftover back to.
int32_t PathAdvance(ObjectHeader* o, uint32_t distance, uint32_t& remaining) {
    auto [m, b] = PartsOf(o);
    FrameRunState* f = o->frameRunState;
    const Guard guard(b);
    PathData& d = Data<PathData>(b);
    d.progress += distance;
    const uint32_t p = d.progress >> 16;
    if (int64_t(p) < d.length) {
        // Worked out from the segment's start each time, so rounding does not add up: unit 11585
        // at 100 pixels gives 70.
        o->x = int32_t(d.segmentStartX + int64_t(d.unitX) * p / 16384);
        o->y = int32_t(d.segmentStartY + int64_t(d.unitY) * p / 16384);
        m->changed = 1;
        RunCollisions(o);
        return guard.switched() ? -1 : b->interrupted;
    }
    // The overshoot goes back as time, not distance, because the next segment may have another
    // speed. It reverses speed x time x 32: 2 pixels too far at speed 50 are 131072 / 50 / 32 = 81
    // units. The caller takes its chunk off the raised budget afterwards.
    const uint64_t overshoot = (uint64_t(p - uint32_t(d.length)) << 16) + (d.progress & 0xFFFF);
    const uint64_t leftover = (d.pathSpeed ? overshoot / uint32_t(d.pathSpeed) : overshoot) / 32;
    remaining = uint32_t(std::min<uint64_t>(uint64_t(remaining) + leftover, 0xFFFFFFFFu));
    // The exact target replaces the computed point, so the unit vector's rounding does not reach
    // the node.
    o->x = d.targetX, o->y = d.targetY;
    m->changed = 1;
    RunCollisions(o);
    if (guard.switched()) return -1;
    // A collision that interrupted the move here leaves the node unreached: no stamp and no event.
    if (b->interrupted) return -1;
    d.nodeStamp = f->loopCount;
    d.reachedName = 0;
    d.progress = 0;
    const uint32_t count = d.nodeCount;
    if (!d.reversed) {
        const uint32_t next = uint32_t(d.nodeIndex) + 1;
        if (next < count) {
            d.reachedName = NodeAt(o, d, next).name;
            // The stop comes before the next segment starts; nodeIndex is moved on first, so the
            // event's actions and a later start see the node where the object stands.
            if (d.stopName && SameName(NameAt(o, d.stopName), NameAt(o, d.reachedName))) {
                d.nodeIndex = int32_t(next);
                RaisePathEvents(o);
                if (guard.switched()) return -1;
                return PathEnd(b);
            }
            // Started before the events, so that their actions work on the new segment and are not
            // overwritten by it.
            StartSegment(o, next);
            RaisePathEvents(o);
        } else {
            // An index equal to the count marks the object as past the end; PathReverse and
            // PathStopAtNode rely on it.
            d.nodeIndex = int32_t(count);
            d.endStamp = f->loopCount;
            if (d.runBack) {
                d.reversed = 1;
                d.reachedName = NodeAt(o, d, count - 1).name;
                StartSegmentBackward(o, count - 1);
                RaisePathEvents(o);
            } else {
                ReturnToOrigin(o, d);
                if (d.loop) {
                    // Without a return to the start, the next round begins where this one ended
                    // and the path wanders on.
                    StartSegment(o, 0);
                    RaisePathEvents(o);
                } else {
                    // Ended before the events, so that a speed or node set by their actions
                    // survives.
                    PathEnd(b);
                    RaisePathEvents(o);
                    return guard.switched() ? -1 : -1;
                }
            }
        }
    } else {
        const uint32_t current = std::min<uint32_t>(uint32_t(d.nodeIndex), count - 1);
        // Running back, the segment just finished ends at its own node's point, so the name and
        // pause are those of the current node, not of the next one.
        const Node here = NodeAt(o, d, current);
        if (d.stopName && SameName(NameAt(o, d.stopName), NameAt(o, here.name))) {
            RaisePathEvents(o);
            if (guard.switched()) return -1;
            return PathEnd(b);
        }
        d.reachedName = here.name;
        d.pause = here.pause;
        if (current >= 1) {
            StartSegmentBackward(o, current - 1);
            RaisePathEvents(o);
        } else {
            ReturnToOrigin(o, d);
            // Back at the first node, a looping path turns forward again. Only the node stamp is
            // set on this side, not the end stamp.
            if (d.loop) {
                d.reversed = 0;
                StartSegment(o, 0);
                RaisePathEvents(o);
            } else {
                PathEnd(b);
                RaisePathEvents(o);
                return -1;
            }
        }
    }
    if (guard.switched()) return -1;
    return b->interrupted;
}

// One loop's movement: animates, waits out a stop or pause, then spends the loop's time budget in
// chunks through PathAdvance, which can return time left over at a node. Collisions are tested
// even when the object stands still.
intptr_t PathMoveRoutine(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return 0;
    FrameRunState* f = o->frameRunState;
    PathData& d = Data<PathData>(b);
    const Guard guard(b);
    d.nodeStamp = 0;
    Animate(o, MovingState::kMoving);
    if (guard.switched()) return 0;
    if (d.pathSpeed == 0) {
        if (d.pause <= 0) {
            m->speed = 0;
            RunCollisions(o);
            return 0;
        }
        // A negative loop duration counts as 0 and cannot lengthen the pause.
        d.pause -= std::max(f->lastLoopDuration, 0);
        if (d.pause > 0) {
            m->speed = 0;
            RunCollisions(o);
            return 0;
        }
        d.pause = 0;
        // The speed kept under the stopped bit comes back, and the object already moves in this
        // loop.
        m->speed = b->stopped & 0x7FFF;
        b->stopped = 0;
        d.pathSpeed = m->speed;
    }
    // The loop's time budget; 32 bits so that a long loop in a time-based frame cannot wrap it.
    uint32_t remaining = uint32_t(std::clamp<int64_t>(ScaleByFactor(f, 256), 0, 0xFFFF));
    // A segment of length 0 hands its whole chunk back: passes in a row that cover no distance,
    // one round of the nodes and more, end the loop's movement instead of turning forever.
    uint32_t idle = 0;
    const uint32_t maxIdle = d.nodeCount + 1;
    while (remaining > 0) {
        if (d.pathSpeed < 0) return 0; // only a damaged saved position holds one
        uint32_t chunk = remaining;
        uint64_t distance = uint64_t(d.pathSpeed) * chunk * 32;
        // A step covers at most 8 pixels (0x80000), so collisions are tested along the way. Speed
        // 100 with a budget of 256 would go 12.5 pixels: the chunk becomes 16384 / 100 = 163, and
        // the other 93 units go to the next pass.
        if (distance > 0x80000) distance = 0x80000, chunk = std::max<uint32_t>(16384 / uint32_t(d.pathSpeed), 1);
        const bool covers = d.length > 0 && distance > 0;
        if (PathAdvance(o, uint32_t(distance), remaining) < 0 || guard.switched()) return 0;
        idle = covers ? 0 : idle + 1;
        if (idle > maxIdle) return 0;
        if (remaining <= chunk) {
            if (remaining < chunk)
                PathAdvance(o, uint32_t(std::min<uint64_t>(uint64_t(remaining) * uint32_t(d.pathSpeed) * 32, 0x80000)),
                            remaining);
            return 0;
        }
        remaining -= chunk;
    }
    return 0;
}

} // namespace

namespace movement {

// The node readers check no bounds, so a record must pass here before it is used: at least one
// node, each wholly inside the record, with a name ended by a zero inside its own node.
bool ValidPathRecord(const MovementDefinition& r) {
    const uint32_t count = RecordU16(r, kPathHeader);
    if (count == 0) return false;
    uint32_t at = kFirstNode;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + kNodeFixedPart > r.size) return false;
        const uint32_t size = r.record[at + 1];
        // A node needs more than the fixed part, as even an empty name takes its zero; this also
        // keeps a size of 0 from stalling the walk.
        if (size <= kNodeFixedPart || at + size > r.size) return false;
        if (!std::memchr(r.record + at + kNodeFixedPart, 0, size - kNodeFixedPart)) return false;
        at += size;
    }
    return true;
}

// Checks a path's node count and stop name against the record. The name must be the exact start of
// a node's name: with the record at offset 100, the first is 100 + 22 + 16 = 138.
bool PathRecordHolds(const MovementDefinition& r, uint32_t recordOffset, uint32_t nodeCount, uint32_t name) {
    if (!ValidPathRecord(r) || nodeCount != RecordU16(r, kPathHeader)) return false;
    if (name == 0) return true;
    uint32_t at = kFirstNode;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        if (recordOffset + at + kNodeFixedPart == name) return true;
        at += r.record[at + 1];
    }
    return false;
}

void InitPathMovement(ObjectHeader* o, const MovementDefinition* r) {
    auto [m, b] = PartsOf(o);
    PathData& d = Data<PathData>(b);
    d.startX = o->x, d.startY = o->y;
    m->movementRoutine = PathMoveRoutine;
    // The stamps and the reached name share the type data with other movements: a value left by
    // one would read as a path event or as a name outside the path.
    d.reversed = 0, d.pause = 0, d.nodeStamp = 0, d.endStamp = 0, d.reachedName = 0;
    d.header = uint32_t(r->record - o->properties);
    // Set before StartSegment, whose node lookup is limited by the count.
    d.nodeCount = RecordU16(*r, kPathHeader);
    m->minimumSpeed = std::min<int32_t>(RecordU16(*r, 14), 250);
    m->maximumSpeed = std::min<int32_t>(RecordU16(*r, 16), 250);
    d.loop = RecordU8(*r, 18), d.returnToStart = RecordU8(*r, 19), d.runBack = RecordU8(*r, 20);
    d.progress = 0;
    d.stopName = 0;
    d.pathSpeed = 0;
    StartSegment(o, 0);
    StopIfNotMovingAtStart(o, *r);
    // Read again from the path speed, since the line before may have stopped the object.
    m->speed = d.pathSpeed;
    m->changed = 1;
}

void FreePathStopName(ObjectHeader* o) {
    PathData& d = Data<PathData>(MovementBlockOf(o));
    d.stopName = 0; // the type data outlives a switch
}

void PathStop(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    PathData& d = Data<PathData>(b);
    b->interrupted = -1;
    // The bit tells a stop at speed 0 from no stop: speed 50 is kept as 0x8032, speed 0 as 0x8000.
    // A second stop leaves the kept speed alone.
    if (b->stopped == 0) b->stopped = d.pathSpeed | kStoppedBit, d.pathSpeed = 0;
}

void PathStart(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !(b->stopped & kStoppedBit)) return;
    PathData& d = Data<PathData>(b);
    b->interrupted = -1;
    d.pathSpeed = b->stopped & 0x7FFF;
    // Starting also cuts short a pause that was running.
    d.pause = 0;
    b->stopped = 0;
}

void PathSetSpeed(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    // Holds for the current segment; the next one takes its own node's speed.
    Data<PathData>(b).pathSpeed = m->speed = std::clamp(v, 0, 250);
    b->interrupted = -1;
}

// Does nothing while the object is stopped or pausing, so a caller that wants both starts it
// first. At a node it starts the neighbouring segment; between nodes it turns the current one
// round.
void PathReverse(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || b->stopped) return;
    PathData& d = Data<PathData>(b);
    b->interrupted = -1;
    if (d.nodeIndex < 0 || uint32_t(d.nodeIndex) > d.nodeCount) return;
    if (d.progress == 0) {
        d.reversed = !d.reversed;
        // Past the end (index = count) the node before is the last one: the path runs back.
        if (d.reversed) {
            // Nothing lies before the first node, so the direction stays forward.
            if (d.nodeIndex == 0)
                d.reversed = 0;
            else
                StartSegmentBackward(o, uint32_t(d.nodeIndex) - 1);
        } else if (uint32_t(d.nodeIndex) < d.nodeCount) {
            StartSegment(o, uint32_t(d.nodeIndex));
        }
        return;
    }
    d.unitX = -d.unitX, d.unitY = -d.unitY;
    // Start and target change places, and the progress is mirrored to match: 30 of 100 pixels done
    // become 70, which leaves the object where it stands.
    std::swap(d.segmentStartX, d.targetX);
    std::swap(d.segmentStartY, d.targetY);
    m->direction = Wrap32(m->direction - 16);
    d.reversed = !d.reversed;
    const uint32_t whole = d.progress >> 16;
    const uint32_t mirrored = uint32_t(std::max<int64_t>(int64_t(d.length) - whole, 0));
    d.progress = mirrored << 16 | (d.progress & 0xFFFF);
}

void SetPathObjectPosition(ObjectHeader* o, int32_t x, int32_t y) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    PathData& d = Data<PathData>(b);
    b->interrupted = -1;
    // Taken before the position changes. Segment, target and path start all shift by the same
    // amount, so the rest of the path keeps its shape.
    const int32_t dx = int32_t(int64_t(x) - o->x), dy = int32_t(int64_t(y) - o->y);
    o->x = x, o->y = y;
    d.segmentStartX += dx, d.targetX += dx, d.startX += dx;
    d.segmentStartY += dy, d.targetY += dy, d.startY += dy;
    m->changed = 1;
}

bool IsPathNodeName(ObjectHeader* o, uint32_t offset) {
    MovementBlock* b = MovementBlockOf(o);
    // No name is accepted as valid, even without a movement block.
    if (!b || offset == 0) return offset == 0;
    const PathData& d = Data<PathData>(b);
    for (uint32_t i = 0; i < d.nodeCount; ++i)
        if (NodeAt(o, d, i).name == offset) return true;
    return false;
}

} // namespace movement

PathProgress PathProgressOf(ObjectHeader* o) {
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    MovementBlock* b = o ? MovementBlockOf(o) : nullptr;
    // Other movements use the same type data for their own values, so the type is checked before
    // any is read.
    if (!m || !b || m->movementType != MovementType::kPath) return {};
    const PathData& d = Data<PathData>(b);
    return {d.nodeStamp, d.endStamp, NameAt(o, d.reachedName)};
}

// Does not carry the object to the node: it takes up the path from there at the object's present
// place. With equal names the first node wins. Running back, it starts the segment before the
// node; at the first node there is none, so no event is raised.
void PathGoToNode(ObjectHeader* o, const char* name) {
    auto [m, b] = PartsOf(o);
    if (!m || m->movementType != MovementType::kPath || !name) return;
    PathData& d = Data<PathData>(b);
    uint32_t i = 0;
    for (; i < d.nodeCount; ++i)
        if (SameName(NameAt(o, NodeAt(o, d, i).name), name)) break;
    if (i == d.nodeCount) return;
    FrameRunState* f = o->frameRunState;
    const Guard guard(b);
    bool started = false;
    if (!d.reversed) {
        StartSegment(o, i);
        d.reachedName = NodeAt(o, d, i).name, started = true;
    } else if (i > 0) {
        StartSegmentBackward(o, i - 1);
        d.reachedName = NodeAt(o, d, i - 1).name, started = true;
    }
    // Progress is cleared before the node events run: their actions (a reverse, a stop at the
    // node) must not read the progress of the segment that was left.
    b->interrupted = -1;
    d.progress = 0;
    if (started) {
        d.nodeStamp = f->loopCount;
        // An end reached earlier in this loop would otherwise be raised again.
        d.endStamp = 0;
        RaisePathEvents(o);
    }
    (void)guard;
}

void PathStopAtNode(ObjectHeader* o, const char* name) {
    auto [m, b] = PartsOf(o);
    if (!m || m->movementType != MovementType::kPath || !name) return;
    PathData& d = Data<PathData>(b);
    uint32_t n = 0;
    for (; n < d.nodeCount; ++n)
        if (SameName(NameAt(o, NodeAt(o, d, n).name), name)) break;
    if (n == d.nodeCount) return;
    // Already standing on that node: there is nothing to travel to.
    if (int32_t(n) == d.nodeIndex && d.progress == 0) return;
    // The node's own name stands for the one asked: names compare without case, so a node stops
    // the path exactly when the asked name would; and an offset travels in saved positions.
    d.stopName = NodeAt(o, d, n).name;
    // The node at nodeIndex itself counts as behind, because the object has left it along its
    // segment.
    const bool ahead = int32_t(n) > d.nodeIndex;
    const bool stopped = (b->stopped & kStoppedBit) != 0;
    const bool moving = !stopped && d.pathSpeed != 0;
    const uint32_t index = uint32_t(d.nodeIndex);
    const bool pastEnd = index >= d.nodeCount;
    // Idle at the first node or past the end, the segment that a branch would start is not there.
    auto forwardIdle = [&] {
        if (!pastEnd) StartSegment(o, index);
    };
    auto backwardIdle = [&] {
        // Past the end of 4 nodes the index is 4, which gives segment 3, the last one.
        if (index >= 1) StartSegmentBackward(o, std::min(index, d.nodeCount) - 1);
    };
    if (ahead != bool(d.reversed)) { // the node lies the way the path runs
        if (moving) return;
        if (stopped)
            PathStart(o);
        else if (ahead)
            forwardIdle();
        else
            backwardIdle();
    } else {
        if (moving) {
            PathReverse(o);
        } else if (stopped) {
            // In this order, because PathReverse returns at once while the object is stopped.
            PathStart(o);
            PathReverse(o);
        } else if (!d.reversed) {
            backwardIdle();
        } else {
            forwardIdle();
        }
    }
}

// Conditions -1 to -40 of every object kind; -41 to -80 are empty cells. Each row names its
// per-object test (or a routine of its own) and its negation rule, so that the NOT bit is applied
// in one place.
#include "extension-interface/AlterableData.h"
#include "extension-interface/AnimationBlock.h"
#include "extension-interface/MovementBlock.h"
#include "extension-interface/ObjectLayout.h"
#include "extension-interface/ParameterTypes.h"
#include "extension-interface/SpriteBlock.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Expression.h"
#include "player/events/ObjectCollisions.h"
#include "player/events/ObjectOverlaps.h"
#include "player/runtime/FrameRandom.h"
#include "player/runtime/ObjectList.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using F = FrameRunState;
using C = EventCondition;
using O = ObjectHeader;

// A per-object test; value is the first parameter evaluated for that object when the row asks.
using ObjectTest = bool (*)(F* f, C* c, O* object, int32_t value);

struct CommonConditionRow {
    ObjectTest test;            // the filter's test; null when the row has routines of its own
    bool byValue;               // the first parameter is evaluated for every object
    Negation negation;          // how the NOT bit applies
    EventConditionRoutine loop;      // the filter built from test unless ownLoop
    EventConditionRoutine triggered; // the loop form unless ownTriggered
    bool ownLoop, ownTriggered;
};

// The walk of the selection survives the evaluation of a parameter, which may walk it too.
struct WalkSaver {
    explicit WalkSaver(F* f)
        : f(f), object(f->walkObject), link(f->walkLink), entry(f->walkEntry), qualifier(f->qualifierWalk) {}
    ~WalkSaver() {
        f->walkObject = object;
        f->walkLink = link;
        f->walkEntry = entry;
        f->qualifierWalk = qualifier;
    }
    F* f;
    O* object;
    int16_t* link;
    ObjectInfoEntry* entry;
    const QualifierPair* qualifier;
};

int32_t ReadFirstInt(F* f, C* c) {
    WalkSaver saved(f);
    return ReadIntParameter(f, ParameterAt(c, 0));
}

uint16_t ComparisonOf(const EventParameter* p) {
    return p ? ParameterU16(p, 0) : uint16_t(0xFFFF);
}

// A comparison of the object's value with the first parameter, which is evaluated per object.
bool CompareFirst(C* c, int32_t mine, int32_t value) {
    return CompareInts(mine, value, ComparisonOf(ParameterAt(c, 0)));
}

MovementBlock* Movement(O* o) {
    return MovementBlockOf(o);
}
MotionPart* Motion(O* o) {
    return MotionPartOf(o);
}
int32_t MovementTypeOf(O* o) {
    MotionPart* m = Motion(o);
    return m ? m->movementType : -1;
}
int32_t BorderFlagsOf(O* o) {
    MovementBlock* m = Movement(o);
    return m ? m->borderEventMask : 0;
}
bool Hidden(O* o) {
    SpriteBlock* s = SpriteBlockOf(o);
    return s && (s->spriteState & SpriteState::kHidden);
}

// ---- per-object tests ----

bool FrameIndexIs(F*, C* c, O* o, int32_t v) {
    return CompareFirst(c, ObjectFrameIndex(o), v);
}

// The animation number of conditions -2 and -3: stored (type 10) or evaluated.
int32_t AnimationNumber(F* f, C* c) {
    WalkSaver saved(f);
    return ReadNumberOrExpression(f, ParameterAt(c, 0), NumberWhenType(ParameterType::kAnimation), 0);
}
bool AnimationEnded(F* f, C* c, O* o, int32_t) {
    AnimationBlock* a = AnimationBlockOf(o);
    return a && a->currentAnimation == AnimationNumber(f, c) && a->frameCount == 0;
}
bool AnimationPlaying(F* f, C* c, O* o, int32_t) {
    AnimationBlock* a = AnimationBlockOf(o);
    return a && a->currentAnimation == AnimationNumber(f, c) && a->frameCount != 0;
}
bool Reversing(F*, C*, O* o, int32_t) {
    MovementBlock* m = Movement(o);
    return m && m->reversing;
}
bool Bounced(F*, C*, O* o, int32_t) {
    MovementBlock* m = Movement(o);
    return m && m->bounced;
}
bool Stopped(F*, C*, O* o, int32_t) {
    return ObjectSpeed(o) == 0;
}
bool Facing(F* f, C* c, O* o, int32_t) {
    EventParameter* p = ParameterAt(c, 0);
    const int32_t direction = ObjectDirection(o);
    if (p && p->type == ParameterType::kDirectionMask) return ParameterU32(p, 0) >> direction & 1;
    // Euclidean: a negative value names the direction it is congruent to.
    int32_t wanted = ReadFirstInt(f, c) % 32;
    if (wanted < 0) wanted += 32;
    return direction == wanted;
}
int OutsideCodeOf(F* f, O* o) {
    return OutsideBorderCode(f, o->x - o->hotSpotX, o->y - o->hotSpotY, o->width, o->height);
}
bool InPlayArea(F* f, C*, O* o, int32_t) {
    return OutsideCodeOf(f, o) == 0;
}
bool OutsidePlayArea(F* f, C*, O* o, int32_t) {
    return OutsideCodeOf(f, o) != 0;
}
bool EnteredPlayArea(F*, C*, O* o, int32_t) {
    return BorderFlagsOf(o) & 1;
}
bool LeftPlayArea(F*, C*, O* o, int32_t) {
    return BorderFlagsOf(o) & 2;
}
bool OverlapsBackdrop(F* f, C*, O* o, int32_t) {
    return TestObjectBackdrop(f, o, o->x, o->y) != 0;
}
bool SpeedIs(F*, C* c, O* o, int32_t v) {
    return CompareFirst(c, ObjectSpeed(o), v);
}
bool YIs(F*, C* c, O* o, int32_t v) {
    return CompareFirst(c, o->y, v);
}
bool XIs(F*, C* c, O* o, int32_t v) {
    return CompareFirst(c, o->x, v);
}
bool DecelerationIs(F*, C* c, O* o, int32_t v) {
    return CompareFirst(c, ObjectDeceleration(o), v);
}
bool AccelerationIs(F*, C* c, O* o, int32_t v) {
    return CompareFirst(c, ObjectAcceleration(o), v);
}
// Path stamps: the loop they were written in, or the one before; 0 never matches.
bool StampNow(const F* f, int32_t stamp) {
    return stamp != 0 && (stamp == f->loopCount || stamp == f->loopCount - 1);
}
bool PathNodeReached(F* f, C*, O* o, int32_t) {
    return MovementTypeOf(o) == kPathMovementType && StampNow(f, PathStampsOf(o).node);
}
bool PathEndReached(F* f, C*, O* o, int32_t) {
    return MovementTypeOf(o) == kPathMovementType && StampNow(f, PathStampsOf(o).end);
}
bool NamedNodeReached(F* f, C* c, O* o, int32_t) {
    if (MovementTypeOf(o) != kPathMovementType || !StampNow(f, PathStampsOf(o).node)) return false;
    const char* name = PathStampsOf(o).nodeName;
    return name && std::strcmp(name, ReadStringParameter(f, ParameterAt(c, 0))) == 0;
}
// Fails only when every edge lies further inside the window than the margin.
bool NearWindowBorder(F* f, C*, O* o, int32_t margin) {
    const int64_t left = int64_t(o->x) - o->hotSpotX, top = int64_t(o->y) - o->hotSpotY;
    const int64_t m = margin;
    const bool inside = left > f->scrollX + m && left + o->width < f->scrollX + FrameWindowWidth(f) - m &&
                        top > f->scrollY + m && top + o->height < f->scrollY + FrameWindowHeight(f) - m;
    return !inside;
}
bool FlagOff(F*, C*, O* o, int32_t n) {
    AlterableData* d = AlterableDataOf(o);
    return !d || !(d->alterableFlags >> (uint32_t(n) & 31) & 1);
}
bool FlagOn(F*, C*, O* o, int32_t n) {
    AlterableData* d = AlterableDataOf(o);
    return d && (d->alterableFlags >> (uint32_t(n) & 31) & 1);
}
bool FixedValueIs(F*, C* c, O* o, int32_t v) {
    return CompareFirst(c, FixedValueOf(o), v);
}
// The index of conditions -27 and -36: evaluated (exprType) or stored.
int32_t IndexParameter(F* f, C* c, int16_t exprType) {
    WalkSaver saved(f);
    return ReadNumberOrExpression(f, ParameterAt(c, 0), ExpressionWhenType(exprType), -1);
}
bool AlterableValueIs(F* f, C* c, O* o, int32_t) {
    AlterableData* d = AlterableDataOf(o);
    const int32_t n = IndexParameter(f, c, ParameterType::kAlterableValueIndex);
    if (!d || !d->values || n < 0 || n >= kAlterableValueCount) return false;
    const ValueRecord mine = d->values[n];
    WalkSaver saved(f);
    EventParameter* second = ParameterAt(c, 1);
    return CompareValueRecords(mine, *ReadValueParameter(f, second), ComparisonOf(second));
}
bool AlterableStringIs(F* f, C* c, O* o, int32_t) {
    AlterableData* d = AlterableDataOf(o);
    const int32_t n = IndexParameter(f, c, ParameterType::kAlterableStringIndex);
    if (!d || n < 0 || n >= kAlterableStringCount) return false;
    const ValueRecord mine = StringValue(GetAlterableString(o, n));
    WalkSaver saved(f);
    EventParameter* second = ParameterAt(c, 1);
    return CompareValueRecords(mine, *ReadValueParameter(f, second), ComparisonOf(second));
}
bool IsHidden(F*, C*, O* o, int32_t) {
    return Hidden(o);
}
bool IsShown(F*, C*, O* o, int32_t) {
    return !Hidden(o);
}
bool Bold(F*, C*, O* o, int32_t) {
    return ObjectFont(o).weight > 599;
}
bool Italic(F*, C*, O* o, int32_t) {
    return ObjectFont(o).italic != 0;
}
bool Underlined(F*, C*, O* o, int32_t) {
    return ObjectFont(o).underline != 0;
}
bool StruckOut(F*, C*, O* o, int32_t) {
    return ObjectFont(o).strikeOut != 0;
}

// ---- routines of their own ----

// Triggered: the event's animation must be the condition's.
int AnimationEndedEvent(F* f, C* c, intptr_t trigger) {
    O* o = TriggeredObject(trigger);
    if (!o || f->eventValue1 != AnimationNumber(f, c)) return 0;
    SelectObject(f, o);
    return 1;
}

// Selects the triggering object once its condition is new this loop; a repeated event passes
// only in a group with stop or bounce actions, which it then restricts to those.
int SelectIfNew(F* f, O* o, int32_t key, O* partner = nullptr, int32_t partnerKey = 0) {
    bool fresh = IsNewThisLoop(f, key, o) != 0;
    if (partner) fresh = (IsNewThisLoop(f, partnerKey, partner) != 0) && fresh;
    if (!fresh) {
        if (!f->currentGroup || !(f->currentGroup->flags & GroupFlags::kStopOrBounce)) return 0;
        f->restrictedActions = 1;
    }
    SelectObject(f, o);
    if (partner) SelectObject(f, partner);
    return 1;
}

int BorderEvent(F* f, C* c, intptr_t trigger) {
    O* o = TriggeredObject(trigger);
    if (!o) return 0;
    EventParameter* sides = ParameterAt(c, 0);
    if (!sides || !(ParameterU16(sides, 0) & uint16_t(f->eventValue1))) return 0;
    return SelectIfNew(f, o, int16_t(c->identifier));
}
int BackdropEvent(F* f, C* c, intptr_t trigger) {
    O* o = TriggeredObject(trigger);
    return o ? SelectIfNew(f, o, int16_t(c->identifier)) : 0;
}

// Whether an object-info number belongs to a reference: the entry itself or a member.
bool ReferenceHolds(F* f, uint16_t reference, int16_t number) {
    if (reference == kNoReference) return false;
    if (reference & kQualifierReference) {
        size_t count;
        const QualifierPair* pairs = QualifierMembersOf(f, reference, &count);
        for (size_t i = 0; i < count; ++i)
            if (int16_t(pairs[i].number) == number) return true;
        return false;
    }
    const ObjectInfoEntry* entry = ObjectInfoAt(f, reference);
    return entry && entry->number == number;
}

struct PartnerParameter {
    uint16_t reference = kNoReference;
    int16_t number = -1;
};
PartnerParameter PartnerOf(C* c) {
    EventParameter* p = ParameterAt(c, 0);
    if (!p || p->type != ParameterType::kObject) return {};
    return {ParameterU16(p, 0), int16_t(ParameterU16(p, 2))};
}

int CollisionEvent(F* f, C* c, intptr_t trigger) {
    O* o = TriggeredObject(trigger);
    O* partner = ObjectByNumber(f, f->otherObjectNumber);
    if (!o || !partner) return 0;
    const uint16_t mine = c->reference, theirs = PartnerOf(c).reference;
    if (ReferenceHolds(f, mine, o->definitionNumber) && ReferenceHolds(f, theirs, partner->definitionNumber)) {
    } else if (ReferenceHolds(f, mine, partner->definitionNumber) && ReferenceHolds(f, theirs, o->definitionNumber)) {
    } else {
        return 0;
    }
    const int32_t id = c->identifier;
    if (!SelectIfNew(f, o, int32_t(uint32_t(partner->creationId) << 16 | uint16_t(id)), partner,
                     int32_t(uint32_t(o->creationId) << 16 | uint16_t(id))))
        return 0;
    MovementBlock* a = Movement(o);
    MovementBlock* b = Movement(partner);
    if (a && b) {
        if (a->moveStamp == int16_t(f->moveCounter))
            b->moveStamp = a->moveStamp;
        else if (b->moveStamp == int16_t(f->moveCounter))
            a->moveStamp = b->moveStamp;
    }
    return 1;
}

// Whether an object-info number is one of the partner reference's: its own number, or a member.
bool PartnerNumber(F* f, const PartnerParameter& partner, int16_t number) {
    if (!(partner.reference & kQualifierReference)) return partner.number == number;
    size_t count;
    const QualifierPair* pairs = QualifierMembersOf(f, partner.reference, &count);
    for (size_t i = 0; i < count; ++i)
        if (int16_t(pairs[i].number) == number) return true;
    return false;
}

// Conditions -4 and -14 in a loop list. The overlaps of each selected object are collected as
// its collision event collects them (by its image, angle and scales): the overlap list, and a
// mark per object number for the partners met. Choice: they live in buffers of their own, kept
// from call to call, not in the per-loop scratch memory, which the collision passes of a loop
// with many objects use up, so the condition never fails for want of room.
int OverlapCondition(F* f, C* c, intptr_t) {
    const PartnerParameter partner = PartnerOf(c);
    // Choice: the no-selection flag is the failed flag of an OR part, the one flag under which
    // selections are built empty.
    if (f->failedFlag) {
        EmptySelectionOf(f, c->reference);
        EmptySelectionOf(f, partner.reference);
        return 0;
    }
    const bool negated = c->options & kElementNot;
    int32_t count = 0;
    O* object = FirstSelectedObject(f, c, &count);
    if (!object) return ConditionFalse(c);
    if (partner.reference == kNoReference || !f->objectTable || f->maxObjects <= 0) return 0;
    // Owner-drawn sprites run plug-in code during the collection, which may evaluate events:
    // each depth has its buffers.
    static thread_local std::vector<std::pair<std::vector<OverlapEntry>, std::vector<uint8_t>>> buffers;
    static thread_local size_t depth = 0;
    if (buffers.size() <= depth) buffers.resize(depth + 1);
    auto& [listBuffer, met] = buffers[depth];
    const int32_t capacity = std::max(f->objectCount, 0) + 1;
    listBuffer.resize(size_t(capacity));
    met.assign(size_t(f->maxObjects), 0);
    OverlapEntry* list = listBuffer.data();
    ++depth;
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{depth};
    int32_t removed = 0;
    for (; object; object = NextSelectedObject(f)) {
        MotionPart* m = MotionPartOf(object);
        const int32_t found = CollectOverlappingObjects(f, object, m ? m->image : 0, m ? m->angle : 0,
                                                        m ? m->scaleX : 1.0f, m ? m->scaleY : 1.0f, object->x,
                                                        object->y, list, capacity);
        bool partnerMet = false;
        for (int32_t i = 0; i < found; ++i) {
            O* other = ObjectByNumber(f, list[i].object);
            if (!other || other == object || ObjectBeingDestroyed(other) ||
                !PartnerNumber(f, partner, other->definitionNumber))
                continue;
            met[size_t(other->number)] = 1;
            partnerMet = true;
        }
        if (partnerMet == negated) {
            DeselectCurrentObject(f);
            ++removed;
        }
    }
    if (!negated && removed == count) return 0;
    if (negated && removed > 0) return 0;
    bool left = false;
    for (O* p = FirstSelectedOf(f, partner.reference); p; p = NextSelectedObject(f)) {
        if (bool(met[size_t(p->number)]) == negated)
            DeselectCurrentObject(f);
        else
            left = true;
    }
    return left ? 1 : 0;
}

int32_t ZoneCount(F* f, C* c) {
    EventParameter* zone = ParameterAt(c, 0);
    if (!zone) return 0;
    int32_t count = 0;
    // A target past every object: the walk counts them all.
    PickNthInZone(f, c->reference, ZoneFromParameter(zone), INT32_MAX, &count);
    return count;
}
int CompareZoneCount(F* f, C* c, intptr_t) {
    const int32_t n = ZoneCount(f, c);
    EventParameter* second = ParameterAt(c, 1);
    WalkSaver saved(f);
    return CompareInts(n, ReadIntParameter(f, second), ComparisonOf(second));
}
int NoObjectInZone(F* f, C* c, intptr_t) {
    return ZoneCount(f, c) == 0;
}
int CompareObjectCount(F* f, C* c, intptr_t) {
    return CompareWithIntParameter(f, c, ReferenceObjectCount(f, c->reference));
}
int NoObjectLeft(F* f, C* c, intptr_t) {
    if (c->reference == kNoReference) return 0;
    return ReferenceObjectCount(f, c->reference) == 0;
}
int LastObjectDestroyed(F* f, C* c, intptr_t trigger) {
    if (c->reference & kQualifierReference) return c->reference != kNoReference && ReferenceObjectCount(f, c->reference) == 1;
    O* o = TriggeredObject(trigger);
    return o && int16_t(c->storedNumber) == o->definitionNumber;
}

// One object at random among those that may be picked: the only one left selected.
int PickAtRandom(F* f, C* c, intptr_t) {
    int32_t count = 0;
    PickNthObject(f, c->reference, INT32_MAX, &count); // counts them all
    if (count <= 0) return 0;
    const int32_t k = FrameRandom(f->randomSeed, count);
    O* picked = PickNthObject(f, c->reference, k, nullptr);
    if (!picked) return 0;
    SelectOnlyObject(f, c->reference, picked);
    return 1;
}

int NamedNodeEvent(F* f, C* c, intptr_t trigger) {
    O* o = TriggeredObject(trigger);
    if (!o) return 0;
    const char* name = PathStampsOf(o).nodeName;
    return name && std::strcmp(name, ReadStringParameter(f, ParameterAt(c, 0))) == 0;
}

constexpr auto kIgnored = Negation::kIgnored;
constexpr auto kPerObject = Negation::kPerObject;

constexpr CommonConditionRow Filter(ObjectTest test, Negation negation) {
    return {test, false, negation, nullptr, nullptr, false, false};
}
constexpr CommonConditionRow Filter(ObjectTest test, Negation negation, EventConditionRoutine triggered) {
    return {test, false, negation, nullptr, triggered, false, true};
}
constexpr CommonConditionRow ByValue(ObjectTest test, Negation negation = kIgnored) {
    return {test, true, negation, nullptr, nullptr, false, false};
}
constexpr CommonConditionRow Own(EventConditionRoutine loop, Negation negation) {
    return {nullptr, false, negation, loop, nullptr, true, false};
}
constexpr CommonConditionRow Own(EventConditionRoutine loop, Negation negation, EventConditionRoutine triggered) {
    return {nullptr, false, negation, loop, triggered, true, true};
}

constexpr CodeRow<CommonConditionRow> kConditionRows[] = {
    {CommonConditions::kCompareFrameIndex, ByValue(FrameIndexIs)},
    {CommonConditions::kAnimationEnded, Filter(AnimationEnded, kIgnored, AnimationEndedEvent)},
    {CommonConditions::kAnimationPlaying, Filter(AnimationPlaying, kPerObject)},
    {CommonConditions::kOverlapping, Own(OverlapCondition, kPerObject)},
    {CommonConditions::kReversing, Filter(Reversing, kPerObject)},
    {CommonConditions::kBounced, Filter(Bounced, kPerObject)},
    {CommonConditions::kStopped, Filter(Stopped, kPerObject)},
    {CommonConditions::kFacing, Filter(Facing, kPerObject)},
    {CommonConditions::kInPlayArea, Filter(InPlayArea, kPerObject)},
    {CommonConditions::kOutsidePlayArea, Filter(OutsidePlayArea, kPerObject)},
    {CommonConditions::kEnteredPlayArea, Filter(EnteredPlayArea, kPerObject, BorderEvent)},
    {CommonConditions::kLeftPlayArea, Filter(LeftPlayArea, kPerObject, BorderEvent)},
    {CommonConditions::kOverlapsBackdrop, Filter(OverlapsBackdrop, kPerObject, BackdropEvent)},
    {CommonConditions::kCollision, Own(OverlapCondition, kPerObject, CollisionEvent)},
    {CommonConditions::kCompareSpeed, ByValue(SpeedIs)},
    {CommonConditions::kCompareY, ByValue(YIs)},
    {CommonConditions::kCompareX, ByValue(XIs)},
    {CommonConditions::kCompareDeceleration, ByValue(DecelerationIs)},
    {CommonConditions::kCompareAcceleration, ByValue(AccelerationIs)},
    {CommonConditions::kPathNodeReached, Filter(PathNodeReached, kIgnored, ReturnOne)},
    {CommonConditions::kPathEndReached, Filter(PathEndReached, kIgnored, ReturnOne)},
    {CommonConditions::kNearWindowBorder, ByValue(NearWindowBorder, kPerObject)},
    {CommonConditions::kOnBackdrop, Filter(OverlapsBackdrop, kPerObject)},
    {CommonConditions::kFlagOff, ByValue(FlagOff)},
    {CommonConditions::kFlagOn, ByValue(FlagOn)},
    {CommonConditions::kCompareFixedValue, ByValue(FixedValueIs)},
    {CommonConditions::kCompareAlterableValue, Filter(AlterableValueIs, kIgnored)},
    {CommonConditions::kHidden, Filter(IsHidden, kIgnored)},
    {CommonConditions::kShown, Filter(IsShown, kIgnored)},
    {CommonConditions::kCompareCountInZone, Own(CompareZoneCount, kIgnored)},
    {CommonConditions::kNoneInZone, Own(NoObjectInZone, kIgnored)},
    {CommonConditions::kCompareCount, Own(CompareObjectCount, kIgnored)},
    {CommonConditions::kNoneLeft, Own(NoObjectLeft, kIgnored, LastObjectDestroyed)},
    {CommonConditions::kPickAtRandom, Own(PickAtRandom, kIgnored)},
    {CommonConditions::kNamedNodeReached, Filter(NamedNodeReached, kIgnored, NamedNodeEvent)},
    {CommonConditions::kCompareAlterableString, Filter(AlterableStringIs, kIgnored)},
    {CommonConditions::kBold, Filter(Bold, kIgnored)},
    {CommonConditions::kItalic, Filter(Italic, kIgnored)},
    {CommonConditions::kUnderlined, Filter(Underlined, kIgnored)},
    {CommonConditions::kStruckOut, Filter(StruckOut, kIgnored)},
};
// Cell p holds condition -1 - p.
constexpr auto kRows = CellsFromRows<kCommonConditionCount>(kConditionRows, Descending(-1));

// The filter of row P, its test and negation rule read from the row.
template <size_t P> int FilterRow(F* f, C* c, intptr_t) {
    constexpr CommonConditionRow row = kRows[P];
    return FilterSelection(f, c, row.negation, [&](O* object) {
        const int32_t value = row.byValue ? ReadFirstInt(f, c) : 0;
        return row.test(f, c, object, value);
    });
}

template <size_t... P> constexpr std::array<ConditionRow, kCommonRange> MakeConditions(std::index_sequence<P...>) {
    std::array<ConditionRow, kCommonRange> cells{};
    for (auto& cell : cells) cell = {&ReturnZero, &ReturnZero};
    ((cells[P] = ConditionRow{nullptr, kRows[P].ownLoop ? kRows[P].loop : &FilterRow<P>}), ...);
    for (size_t p = 0; p < kRows.size(); ++p)
        cells[p].triggered = kRows[p].ownTriggered ? kRows[p].triggered : cells[p].loop;
    return cells;
}
constexpr auto kConditions = MakeConditions(std::make_index_sequence<kRows.size()>());

} // namespace

Negation CommonConditionNegation(int number) {
    const unsigned p = unsigned(-1 - number);
    return p < kRows.size() ? kRows[p].negation : Negation::kIgnored;
}

extern const EventActionRoutine* const kCommonActions;
extern const EventExpressionRoutine* const kCommonExpressions;

const KindRoutines kCommonObjectRoutines = {kConditions.data(), kCommonActions, kCommonExpressions,
                                            {kCommonRange, kCommonRange, kCommonRange}};

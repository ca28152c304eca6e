/*
 * Keeps, per object definition, the chain of objects that an event's conditions have picked, and
 * hands them one by one to conditions and actions. An entry's selection holds while its stamp
 * equals the frame's selectionStamp; otherwise it counts as not yet narrowed, so changing that one
 * number puts all selections out of date. Conditions walk and thin out a selection with a position
 * kept in the frame state, so one such walk runs at a time. Actions use a separate walk, kept in
 * the entry or the qualifier's list head and moved on by the run and pass numbers.
 */
#include "player/events/Selection.h"

#include "extension-interface/SelectionFilter.h"

#include <cmath>
#include <cstddef>

namespace {

using Entry = ObjectInfoEntry;

bool Current(const FrameRunState* f, const Entry& entry) {
    return entry.stamp == f->selectionStamp;
}

// Chains are walked at most this many steps, so a broken chain cannot loop.
int32_t StepLimit(const FrameRunState* f) {
    // With no objects allowed the limit is 0 and the chain walks visit nothing.
    return f->maxObjects > 0 ? f->maxObjects : 0;
}

Entry* EntryAt(FrameRunState* f, uint32_t index) {
    return ObjectInfoAt(f, index);
}

// Entries in list order, up to the first empty one.
template <class Visit> void ForEachEntry(FrameRunState* f, Visit&& visit) {
    for (int32_t i = 0; i < f->objectInfoCount; ++i) {
        Entry& entry = f->objectInfos[i];
        // An entry numbered -1 ends the list early, before objectInfoCount is reached.
        if (entry.number == -1) break;
        visit(entry);
    }
}

// Zero or a negative kind matches every entry.
bool KindMatches(const Entry& entry, int kind) {
    return kind <= 0 || entry.kind == kind;
}

// The entry of every member of a qualifier reference, in list order.
template <class Visit> void ForEachMember(FrameRunState* f, uint16_t reference, Visit&& visit) {
    size_t count;
    const QualifierPair* pairs = QualifierMembersOf(f, reference, &count);
    for (size_t i = 0; i < count; ++i)
        if (Entry* entry = EntryAt(f, pairs[i].index)) visit(*entry);
}

// Every entry a reference names: itself, or the members of its qualifier.
template <class Visit> void ForEachEntryOf(FrameRunState* f, uint16_t reference, Visit&& visit) {
    // Tested before the qualifier bit, so that the value for no reference is not taken for a
    // qualifier or an index.
    if (reference == kNoReference) return;
    if (reference & kQualifierReference)
        ForEachMember(f, reference, visit);
    else if (Entry* entry = EntryAt(f, reference))
        visit(*entry);
}

template <class Visit> void ForEachDefinitionObject(FrameRunState* f, const Entry& entry, Visit&& visit) {
    int32_t steps = StepLimit(f);
    for (int32_t n = entry.firstObject; n >= 0 && steps-- > 0;) {
        ObjectHeader* object = ObjectByNumber(f, n);
        if (!object) break;
        visit(object);
        // Read after the visit, so a visitor may change the object's nextSelected, as
        // ApplyOrSelection does, but must leave nextOfDefinition alone.
        n = object->nextOfDefinition;
    }
}

template <class Visit> void ForEachSelectedObject(FrameRunState* f, const Entry& entry, Visit&& visit) {
    int32_t steps = StepLimit(f);
    for (int32_t n = entry.firstSelected; n >= 0 && steps-- > 0;) {
        ObjectHeader* object = ObjectByNumber(f, n);
        if (!object) break;
        // Read before the visit, so a visitor may relink the object it is given.
        n = object->nextSelected;
        visit(object);
    }
}

// Stamping the entry is what makes it empty: a current entry with no first object means that
// nothing is selected, whereas an out-of-date one would be filled from its definition on the next
// use.
void MakeEmpty(FrameRunState* f, Entry& entry) {
    entry.stamp = f->selectionStamp;
    entry.firstSelected = kEndOfSelection;
    entry.selectedCount = 0;
}

// The selection of an entry out of date, or of one already current, narrowed to the objects that
// pass keep (all of them without a filter), as the plug-ins that filter selections narrow it.
template <class Keep> void Narrow(FrameRunState* f, Entry& entry, Keep&& keep) {
    NarrowSelection(f, entry, kEndOfSelection, keep);
}
// A current selection is left untouched, even when it is empty.
void EnsureBuilt(FrameRunState* f, Entry& entry) {
    if (!Current(f, entry)) Narrow(f, entry, [](ObjectHeader*) { return true; });
}

// Tells an entry's firstSelected from an object's nextSelected, as a chain link can be either. The
// addresses are compared as integers because the link may lie outside the array.
bool IsEntryLink(const FrameRunState* f, const int16_t* link) {
    auto at = reinterpret_cast<uintptr_t>(link);
    auto first = reinterpret_cast<uintptr_t>(f->objectInfos);
    return f->objectInfos && at >= first && at < first + size_t(f->objectInfoCount) * sizeof(Entry);
}

// Goes from a nextSelected field back to the object that contains it. The link must not be an
// entry's firstSelected; DeselectObject tests that first with IsEntryLink.
ObjectHeader* HolderOf(int16_t* link) {
    return reinterpret_cast<ObjectHeader*>(reinterpret_cast<uint8_t*>(link) -
                                           offsetof(ObjectHeader, nextSelected));
}

bool BeingDestroyed(const ObjectHeader* object) {
    return object->stateFlags & ObjectStateFlags::kBeingDestroyed;
}

} // namespace

ObjectInfoEntry* EntryOf(const FrameRunState* frameRunState, const ObjectHeader* object) {
    if (!object) return nullptr;
    Entry* entry = object->objectInfo;
    auto at = reinterpret_cast<uintptr_t>(entry);
    auto first = reinterpret_cast<uintptr_t>(frameRunState->objectInfos);
    // The object's pointer is accepted if it falls inside the entry array and on the start of an
    // entry; one that points into the middle of an entry leaves a remainder and gives null.
    if (!entry || !frameRunState->objectInfos || at < first ||
        at >= first + size_t(frameRunState->objectInfoCount) * sizeof(Entry) || (at - first) % sizeof(Entry))
        return nullptr;
    return entry;
}

// Hands out event scratch memory by moving a position forward; nothing is given back or cleared
// here. Null means there is no scratch area or too little room, and the position then stays where
// it was.
uint8_t* TakeEventScratch(FrameRunState* frameRunState, size_t bytes) {
    uint8_t* position = frameRunState->scratchPosition;
    uint8_t* end = frameRunState->scratchEnd;
    if (!position || !end) return nullptr;
    // Rounds up to a multiple of 8: position 0x1003 becomes 0x1008, and a request for 16 bytes
    // moves the position to 0x1018.
    auto aligned = (reinterpret_cast<uintptr_t>(position) + 7) & ~uintptr_t(7);
    // The size is compared with the room left instead of being added to the address, so a huge
    // request cannot wrap around and pass.
    if (aligned > reinterpret_cast<uintptr_t>(end) || bytes > reinterpret_cast<uintptr_t>(end) - aligned)
        return nullptr;
    frameRunState->scratchPosition = reinterpret_cast<uint8_t*>(aligned + bytes);
    return reinterpret_cast<uint8_t*>(aligned);
}

// Starts the condition walk that NextSelectedObject continues. Out-of-date entries are built
// first, so this changes their state. The count is written even when null is returned.
ObjectHeader* FirstSelectedOf(FrameRunState* frameRunState, uint16_t reference, int32_t* count) {
    FrameRunState* f = frameRunState;
    f->qualifierWalk = nullptr;
    f->walkObject = nullptr;
    f->walkLink = nullptr;
    if (count) *count = 0;
    if (reference == kNoReference) return nullptr;
    if (reference & kQualifierReference) {
        size_t members;
        const QualifierPair* pairs = QualifierMembersOf(f, reference, &members);
        int32_t total = 0;
        const QualifierPair* start = nullptr;
        // All members are built and counted before the walk begins. With 0, 3 and 2 selected
        // objects the count is 5 and the walk starts at the second member.
        for (size_t i = 0; i < members; ++i) {
            Entry* entry = EntryAt(f, pairs[i].index);
            if (!entry) continue;
            EnsureBuilt(f, *entry);
            total += entry->selectedCount;
            if (!start && entry->firstSelected >= 0) start = &pairs[i];
        }
        if (count) *count = total;
        if (!start) return nullptr;
        Entry* entry = EntryAt(f, start->index);
        f->qualifierWalk = start;
        // walkLink is the link that names walkObject. DeselectObject relies on this pairing to
        // unlink the walk's object without a search.
        f->walkLink = &entry->firstSelected;
        f->walkObject = ObjectByNumber(f, entry->firstSelected);
        return f->walkObject;
    }
    Entry* entry = EntryAt(f, reference);
    if (!entry) return nullptr;
    EnsureBuilt(f, *entry);
    if (count) *count = entry->selectedCount;
    f->walkLink = &entry->firstSelected;
    f->walkObject = ObjectByNumber(f, entry->firstSelected);
    return f->walkObject;
}

ObjectHeader* NextSelectedObject(FrameRunState* frameRunState) {
    FrameRunState* f = frameRunState;
    // After the first object of a chain has been deselected, walkObject is null and walkLink is
    // the entry's firstSelected, which already names the object that moved up. Reading that link
    // continues the walk without skipping it.
    int16_t* link = f->walkObject ? &f->walkObject->nextSelected : f->walkLink;
    if (!link) return nullptr;
    ObjectHeader* next = ObjectByNumber(f, *link);
    // Inside a qualifier walk the chain continues with the next member that has a selection.
    while (!next && f->qualifierWalk) {
        const QualifierPair* pair = f->qualifierWalk + 1;
        // The pairs are followed up to their end marker, not by a count, so the list must be
        // terminated.
        if (pair->number == kEndOfQualifierList) {
            f->qualifierWalk = nullptr;
            break;
        }
        f->qualifierWalk = pair;
        Entry* entry = EntryAt(f, pair->index);
        // The walk position has already moved to this pair, so a member without an entry is passed
        // over and the loop goes on.
        if (!entry) continue;
        EnsureBuilt(f, *entry);
        link = &entry->firstSelected;
        next = ObjectByNumber(f, *link);
    }
    f->walkObject = next;
    f->walkLink = next ? link : nullptr;
    return next;
}

// Unlinks an object from its current selection and leaves the walk just before the gap, so that
// NextSelectedObject gives the object behind it. With 4, 7, 9 selected and the walk at 7, object 4
// is linked to 9, the walk stands on 4 again, and the next step gives 9. An entry that is out of
// date is not touched.
void DeselectObject(FrameRunState* frameRunState, ObjectHeader* object) {
    FrameRunState* f = frameRunState;
    Entry* entry = EntryOf(f, object);
    if (!entry || !Current(f, *entry)) return;
    int16_t* link = f->walkLink;
    if (!link || *link != object->number) {
        // Not the walk's object: find the link that names it.
        link = &entry->firstSelected;
        int32_t steps = StepLimit(f);
        while (*link >= 0 && *link != object->number && steps-- > 0) {
            ObjectHeader* at = ObjectByNumber(f, *link);
            if (!at) return;
            link = &at->nextSelected;
        }
        // The search also stops at the chain's end or at the step limit, so the link must be
        // tested once more before it is rewritten.
        if (*link != object->number) return;
    }
    *link = object->nextSelected < 0 ? kEndOfSelection : object->nextSelected;
    if (entry->selectedCount > 0) --entry->selectedCount;
    f->walkLink = link;
    // A link inside an entry has no object before it, so walkObject becomes null and the walk
    // resumes from walkLink.
    f->walkObject = IsEntryLink(f, link) ? nullptr : HolderOf(link);
}

// Adds an object at the end of its entry's selection, once at most. An out-of-date entry does not
// stand for all objects here: it becomes a selection of this object alone.
void SelectObject(FrameRunState* frameRunState, ObjectHeader* object) {
    FrameRunState* f = frameRunState;
    Entry* entry = EntryOf(f, object);
    if (!entry) return;
    if (!Current(f, *entry) || entry->firstSelected < 0) {
        entry->stamp = f->selectionStamp;
        entry->firstSelected = object->number;
        object->nextSelected = kEndOfSelection;
        entry->selectedCount = 1;
        return;
    }
    int16_t* link = &entry->firstSelected;
    int32_t steps = StepLimit(f);
    while (*link >= 0 && steps-- > 0) {
        if (*link == object->number) return; // already selected
        ObjectHeader* at = ObjectByNumber(f, *link);
        // A link that names no object is where the chain breaks; the new object is written over
        // it.
        if (!at) break;
        link = &at->nextSelected;
    }
    *link = object->number;
    object->nextSelected = kEndOfSelection;
    ++entry->selectedCount;
}

// Clears every entry the reference names and then selects one object, which may belong to an entry
// outside the reference. With a null object the reference is left with nothing selected.
void SelectOnlyObject(FrameRunState* frameRunState, uint16_t reference, ObjectHeader* object) {
    if (reference == kNoReference) return;
    ForEachEntryOf(frameRunState, reference, [&](Entry& entry) { MakeEmpty(frameRunState, entry); });
    if (Entry* entry = EntryOf(frameRunState, object)) {
        // Needed when the object's entry is not among those just cleared; SelectObject would
        // otherwise append to what is selected there.
        MakeEmpty(frameRunState, *entry);
        SelectObject(frameRunState, object);
    }
}

void EmptySelection(FrameRunState* frameRunState, uint32_t index) {
    if (Entry* entry = EntryAt(frameRunState, index)) MakeEmpty(frameRunState, *entry);
}

// Unlike EmptySelection, this leaves members with a current selection as they are and empties just
// those that are out of date.
void EmptyQualifierSelection(FrameRunState* frameRunState, uint16_t reference) {
    ForEachMember(frameRunState, reference, [&](Entry& entry) {
        if (!Current(frameRunState, entry)) MakeEmpty(frameRunState, entry);
    });
}

// Sets the bit of a kind and tells whether it was set before. Kind 34 is bit 2 of word 1. A kind
// outside the range answers true, as if already dealt with, so callers do nothing more for it.
bool TestAndSetKindBit(FrameRunState* frameRunState, int kind) {
    if (kind < 0 || kind >= kObjectKindCount) return true;
    uint32_t& word = frameRunState->kindSet[kind >> 5];
    uint32_t bit = 1u << (kind & 31);
    bool was = word & bit;
    word |= bit;
    return was;
}

void EmptyKindSelection(FrameRunState* frameRunState, int kind) {
    // With the bit set, FirstObjectOfKind does not call ResetKindSelection for this kind.
    TestAndSetKindBit(frameRunState, kind);
    ForEachEntry(frameRunState, [&](Entry& entry) {
        if (entry.kind == kind) MakeEmpty(frameRunState, entry);
    });
}

void EmptyAllSelections(FrameRunState* frameRunState) {
    // Marks all kinds as dealt with, in step with the entries emptied below.
    for (auto& word : frameRunState->kindSet) word = ~0u;
    ForEachEntry(frameRunState, [&](Entry& entry) { MakeEmpty(frameRunState, entry); });
}

namespace {

// The first entry from position start (in list order) of the kind that has a selected object.
ObjectHeader* StartKindWalkAt(FrameRunState* f, int32_t start, int kind) {
    for (int32_t i = start; i < f->objectInfoCount; ++i) {
        Entry& entry = f->objectInfos[i];
        if (entry.number == -1) break;
        // Here a negative kind means all kinds and 0 is a kind of its own, unlike in KindMatches.
        if (kind >= 0 && entry.kind != kind) continue;
        EnsureBuilt(f, entry);
        if (ObjectHeader* object = ObjectByNumber(f, entry.firstSelected)) {
            f->walkEntry = &entry;
            f->walkLink = &entry.firstSelected;
            f->walkObject = object;
            return object;
        }
    }
    // The walk state is cleared at the end, so that a further NextObjectOfKind returns null.
    f->walkEntry = nullptr;
    f->walkLink = nullptr;
    f->walkObject = nullptr;
    return nullptr;
}

} // namespace

// Builds the out-of-date entries of one kind. Selections that are already current keep what they
// hold.
ObjectHeader* ResetKindSelection(FrameRunState* frameRunState, int kind, bool firstWanted) {
    ForEachEntry(frameRunState, [&](Entry& entry) {
        if (entry.kind == kind) EnsureBuilt(frameRunState, entry);
    });
    if (!firstWanted) return nullptr;
    return StartKindWalkAt(frameRunState, 0, kind);
}

ObjectHeader* FirstObjectOfKind(FrameRunState* frameRunState, int kind) {
    FrameRunState* f = frameRunState;
    // NextObjectOfKind needs the kind to find the following entries once the first chain is used
    // up.
    f->walkKind = kind;
    // Ends any qualifier walk, as NextSelectedObject would otherwise continue with that
    // qualifier's members.
    f->qualifierWalk = nullptr;
    // TestAndSetKindBit does not take -1, so for all kinds each bit is tested on its own.
    if (kind == -1) {
        for (int k = 0; k < kObjectKindCount; ++k)
            if (!TestAndSetKindBit(f, k)) ResetKindSelection(f, k, false);
    } else if (!TestAndSetKindBit(f, kind)) {
        ResetKindSelection(f, kind, false);
    }
    return StartKindWalkAt(f, 0, kind);
}

ObjectHeader* NextObjectOfKind(FrameRunState* frameRunState) {
    FrameRunState* f = frameRunState;
    if (!f->walkObject || !f->walkEntry) return nullptr;
    ObjectHeader* next = ObjectByNumber(f, f->walkObject->nextSelected);
    if (next) {
        f->walkLink = &f->walkObject->nextSelected;
        f->walkObject = next;
        return next;
    }
    // The chain is finished, so the search resumes at the entry after the present one; its
    // position comes from the pointer difference.
    return StartKindWalkAt(f, int32_t(f->walkEntry - f->objectInfos) + 1, f->walkKind);
}

// Adds the present selections to the marks collected for an OR event. Called once per alternative
// with the same orNumber, it builds a union: alternatives that select 2, 5 and 5, 8 leave 2, 5 and
// 8 marked.
void MarkOrSelection(FrameRunState* frameRunState) {
    FrameRunState* f = frameRunState;
    ForEachEntry(f, [&](Entry& entry) {
        if (!Current(f, entry)) return;
        // The first time an entry is met under an orNumber, the marks of all its objects are
        // cleared, as they may stem from another OR event. Later alternatives must not clear them,
        // or the union would be lost.
        if (entry.orStamp != f->orNumber) {
            entry.orStamp = f->orNumber;
            ForEachDefinitionObject(f, entry, [](ObjectHeader* object) { object->orMark = 0; });
        }
        ForEachSelectedObject(f, entry, [](ObjectHeader* object) { object->orMark = 1; });
    });
}

// Turns the marks back into selections. The chain is rebuilt in definition order, whatever order
// the alternatives selected in. Entries that no alternative marked under this orNumber are left
// alone.
void ApplyOrSelection(FrameRunState* frameRunState) {
    FrameRunState* f = frameRunState;
    ForEachEntry(f, [&](Entry& entry) {
        if (entry.orStamp != f->orNumber) return;
        entry.stamp = f->selectionStamp;
        int16_t* link = &entry.firstSelected;
        int32_t count = 0;
        ForEachDefinitionObject(f, entry, [&](ObjectHeader* object) {
            if (!object->orMark) return;
            *link = object->number;
            link = &object->nextSelected;
            ++count;
        });
        *link = kEndOfSelection;
        entry.selectedCount = count;
    });
}

// ---- Action walks ----

namespace {

// One step of a plain entry's walk along its selection or its definition chain: the object after
// current, or the chain's first one with more cleared when current was the last.
int32_t WalkStep(FrameRunState* f, Entry& entry, bool selection, int32_t current, bool& wrapped) {
    // With a chain of 3 and 6, a step from 3 gives 6, and a step from 6 gives 3 with wrapped set.
    // A current number without an object counts as the end of the chain.
    ObjectHeader* object = ObjectByNumber(f, current);
    int32_t next = object ? (selection ? object->nextSelected : object->nextOfDefinition) : -1;
    wrapped = next < 0;
    if (wrapped) next = selection ? entry.firstSelected : entry.firstObject;
    return next;
}

// Gives the object an action works on in this pass. The first request of a run picks the chain, a
// request in a new pass moves one object on, and a repeated request within the same pass gives the
// same object again. The choice of chain holds for the whole run, so later changes of
// explicitSelection do not alter it.
ObjectHeader* PlainActionObject(FrameRunState* f, Entry& entry, bool* more) {
    if (entry.walkRun != f->actionRunNumber) {
        entry.walkRun = f->actionRunNumber;
        entry.walkPass = f->repeatPass;
        bool selection;
        if (Current(f, entry) && entry.firstSelected >= 0) {
            selection = true;
        } else if (Current(f, entry) && f->explicitSelection) {
            entry.walkRoutine = WalkRoutine::kNone;
            entry.walkCurrent = -1;
            entry.walkMore = 0;
            *more = false;
            return nullptr;
        } else if (entry.firstObject >= 0) {
            selection = false;
        } else {
            entry.walkRoutine = WalkRoutine::kNone;
            entry.walkCurrent = -1;
            entry.walkMore = 0;
            *more = false;
            return nullptr;
        }
        entry.walkCurrent = selection ? entry.firstSelected : entry.firstObject;
        bool wrapped;
        // The following object is fetched before the action runs on the present one, so what the
        // action does to the present object's links does not change where the next pass goes.
        entry.walkNext = WalkStep(f, entry, selection, entry.walkCurrent, wrapped);
        entry.walkMore = wrapped ? 0 : 1;
        // With a single object there is nowhere to move, so later passes keep answering it.
        entry.walkRoutine = wrapped ? WalkRoutine::kRepeatLast
                                    : (selection ? WalkRoutine::kSelection : WalkRoutine::kDefinition);
    } else if (entry.walkPass != f->repeatPass) {
        entry.walkPass = f->repeatPass;
        switch (entry.walkRoutine) {
            case WalkRoutine::kSelection:
            case WalkRoutine::kDefinition: {
                bool selection = entry.walkRoutine == WalkRoutine::kSelection;
                entry.walkCurrent = entry.walkNext;
                bool wrapped;
                entry.walkNext = WalkStep(f, entry, selection, entry.walkCurrent, wrapped);
                // Cleared once and not set again during the run, although the walk itself goes
                // round. For objects 1, 2, 3 the passes give 1 and 2 with more, 3 without, then 1
                // again without more. A short list can thus accompany a longer one in the same
                // action.
                if (wrapped) entry.walkMore = 0;
                break;
            }
            case WalkRoutine::kRepeatLast: break;
            default: entry.walkCurrent = -1; break;
        }
    }
    *more = entry.walkMore != 0;
    return ObjectByNumber(f, entry.walkCurrent);
}

// The members of one qualifier seen as a single chain, either of their selections or of their
// definitions.
struct QualifierWalk {
    FrameRunState* f;
    QualifierListHead* head;
    const QualifierPair* pairs;
    size_t count;

    Entry* MemberEntry(size_t i) const { return i < count ? EntryAt(f, pairs[i].index) : nullptr; }
    bool SelectionMember(size_t i) const {
        Entry* entry = MemberEntry(i);
        return entry && Current(f, *entry) && entry->firstSelected >= 0;
    }
    bool DefinitionMember(size_t i) const {
        Entry* entry = MemberEntry(i);
        return entry && entry->firstObject >= 0;
    }
    // Does not test the entry, so the member must have passed Usable, or the matching member test,
    // before.
    int32_t FirstOf(size_t i, bool selection) const {
        Entry* entry = MemberEntry(i);
        return selection ? entry->firstSelected : entry->firstObject;
    }
    bool Usable(size_t i, bool selection) const {
        return selection ? SelectionMember(i) : DefinitionMember(i);
    }

    // The object after (member, object): along the member's chain, then the following members;
    // past the last member the walk wraps to the first and answers wrapped.
    int32_t Step(size_t& member, int32_t current, bool selection, bool& wrapped) const {
        // With member 0 holding 1 and 2, member 1 empty and member 2 holding 7, the step after 2
        // gives 7 and sets member to 2; the step after 7 gives 1, sets member to 0 and answers
        // wrapped.
        wrapped = false;
        ObjectHeader* object = ObjectByNumber(f, current);
        int32_t next = object ? (selection ? object->nextSelected : object->nextOfDefinition) : -1;
        if (next >= 0) return next;
        for (size_t i = member + 1; i < count; ++i)
            if (Usable(i, selection)) {
                member = i;
                return FirstOf(i, selection);
            }
        wrapped = true;
        for (size_t i = 0; i < count; ++i)
            if (Usable(i, selection)) {
                member = i;
                return FirstOf(i, selection);
            }
        return -1;
    }
};

// The counterpart of PlainActionObject for a qualifier. Its state is kept in the list head, so it
// does not disturb the walks of the member entries themselves.
ObjectHeader* QualifierActionObject(FrameRunState* f, uint16_t reference, bool* more) {
    *more = false;
    size_t offset = reference & ~kQualifierReference;
    // The reference without its qualifier bit is a byte offset into the lists. It must be aligned
    // and leave room for a whole head before it may be read as one.
    if (!f->qualifierLists || offset % alignof(QualifierListHead) ||
        offset + sizeof(QualifierListHead) > f->qualifierListsSize)
        return nullptr;
    QualifierWalk walk{f, reinterpret_cast<QualifierListHead*>(f->qualifierLists + offset), nullptr, 0};
    walk.pairs = QualifierMembersOf(f, reference, &walk.count);
    QualifierListHead* head = walk.head;
    if (head->walkRun != f->actionRunNumber) {
        head->walkRun = f->actionRunNumber;
        head->walkPass = f->repeatPass;
        // The member count stands for no member found.
        size_t member = walk.count;
        bool selection = false, someCurrent = false;
        for (size_t i = 0; i < walk.count; ++i) {
            Entry* entry = walk.MemberEntry(i);
            if (entry && Current(f, *entry)) someCurrent = true;
            // As soon as one member has selected objects, the walk is over selections, and members
            // without a current selection contribute nothing.
            if (member == walk.count && walk.SelectionMember(i)) member = i;
        }
        if (member < walk.count) {
            // Without any selected object the definitions are used, unless explicitSelection is
            // set and some member is current: then the conditions have ruled the objects out, and
            // the action gets none.
            selection = true;
        } else if (!(someCurrent && f->explicitSelection)) {
            for (size_t i = 0; i < walk.count && member == walk.count; ++i)
                if (walk.DefinitionMember(i)) member = i;
        }
        head->someMemberFiltered = someCurrent ? 1 : 0;
        if (member == walk.count) {
            head->walkRoutine = WalkRoutine::kNone;
            head->currentObject = -1;
            head->walkMore = 0;
            return nullptr;
        }
        head->currentObject = int16_t(walk.FirstOf(member, selection));
        bool wrapped;
        head->nextObject = int16_t(walk.Step(member, head->currentObject, selection, wrapped));
        // Step has moved member along, so this is the index of the member that holds nextObject,
        // not currentObject. The next pass needs it to go on from there.
        head->pairOffset = uint32_t(member);
        head->walkMore = wrapped ? 0 : 1;
        head->walkRoutine = wrapped ? WalkRoutine::kRepeatLast
                                    : (selection ? WalkRoutine::kSelection : WalkRoutine::kDefinition);
    } else if (head->walkPass != f->repeatPass) {
        head->walkPass = f->repeatPass;
        if (head->walkRoutine == WalkRoutine::kSelection || head->walkRoutine == WalkRoutine::kDefinition) {
            bool selection = head->walkRoutine == WalkRoutine::kSelection;
            size_t member = head->pairOffset;
            head->currentObject = head->nextObject;
            bool wrapped;
            head->nextObject = int16_t(walk.Step(member, head->currentObject, selection, wrapped));
            head->pairOffset = uint32_t(member);
            if (wrapped) head->walkMore = 0;
        } else if (head->walkRoutine != WalkRoutine::kRepeatLast) {
            head->currentObject = -1;
        }
    }
    *more = head->walkMore != 0;
    return ObjectByNumber(f, head->currentObject);
}

// Records the outcome of a request in the action's flags; moreObjects goes up by one for each
// request that still has objects to come.
void NoteActionObject(FrameRunState* f, EventAction* action, ObjectHeader* object, bool more) {
    if (object) {
        if (more) {
            action->flags |= ActionFlags::kMoreObjects;
            ++f->moreObjects;
        } else {
            action->flags &= ~ActionFlags::kMoreObjects;
        }
    } else {
        action->flags &= ~ActionFlags::kMoreObjects;
        action->flags |= ActionFlags::kNoObject;
    }
}

} // namespace

ObjectHeader* ActionObjectOf(FrameRunState* frameRunState, uint16_t reference, bool* more) {
    *more = false;
    if (reference == kNoReference) return nullptr;
    if (reference & kQualifierReference) return QualifierActionObject(frameRunState, reference, more);
    Entry* entry = EntryAt(frameRunState, reference);
    return entry ? PlainActionObject(frameRunState, *entry, more) : nullptr;
}

// Gives the object the action is about and moves its walk on when a new pass has begun.
ObjectHeader* GetActionObject(FrameRunState* frameRunState, EventAction* action) {
    // NoteActionObject sets this flag but does not clear it, so a miss in an earlier pass would
    // otherwise stick.
    action->flags &= ~ActionFlags::kNoObject;
    // For actions an emptied selection means no object, not all of the definition.
    frameRunState->explicitSelection = 0xFF;
    bool more;
    ObjectHeader* object = ActionObjectOf(frameRunState, action->reference, &more);
    NoteActionObject(frameRunState, action, object, more);
    return object;
}

ObjectHeader* GetActionParamObject(FrameRunState* frameRunState, EventParameter* parameter,
                                   EventAction* action) {
    action->flags &= ~ActionFlags::kNoObject;
    frameRunState->explicitSelection = 0xFF;
    bool more;
    // Here the reference is stored at the start of the parameter's data, not in the action.
    ObjectHeader* object = ActionObjectOf(frameRunState, ParameterU16(parameter, 0), &more);
    NoteActionObject(frameRunState, action, object, more);
    return object;
}

// Gives the object to read from, with or without a selection. Among actions it shares the action
// walk, so a value read there belongs to the pass under way. Outside actions it takes the first
// selected object, else the first of the definition, and builds or changes no selection.
ObjectHeader* GetConditionObject(FrameRunState* frameRunState, uint16_t reference, bool* more) {
    FrameRunState* f = frameRunState;
    bool found = false;
    if (!more) more = &found;
    *more = false;
    if (f->inActions) {
        // With this cleared, an emptied selection falls back to the definition, unless the walk
        // was already fixed earlier in the run.
        f->explicitSelection = 0;
        return ActionObjectOf(f, reference, more);
    }
    if (reference == kNoReference) return nullptr;
    if (reference & kQualifierReference) {
        size_t count;
        const QualifierPair* pairs = QualifierMembersOf(f, reference, &count);
        for (size_t i = 0; i < count; ++i) {
            Entry* entry = EntryAt(f, pairs[i].index);
            if (entry && Current(f, *entry) && entry->firstSelected >= 0)
                return ObjectByNumber(f, entry->firstSelected);
        }
        // When no member has a selection, the first member alone is tried, even if it has no
        // objects and a later one does.
        Entry* first = count ? EntryAt(f, pairs[0].index) : nullptr;
        return first ? ObjectByNumber(f, first->firstObject) : nullptr;
    }
    Entry* entry = EntryAt(f, reference);
    if (!entry) return nullptr;
    if (Current(f, *entry) && entry->firstSelected >= 0) return ObjectByNumber(f, entry->firstSelected);
    return ObjectByNumber(f, entry->firstObject);
}

// ---- Utilities ----

int OnceWhileTrueTest(FrameRunState* frameRunState) {
    // True when the test was not reached in this loop or the one before. Reached in loops 10, 11
    // and 12, it is true in 10; reached again in 20, it is true once more. The loop is stored on
    // each call, whatever the answer.
    EventGroup* group = frameRunState->currentGroup;
    if (!group) return 0;
    uint16_t loop = uint16_t(frameRunState->loopCount);
    uint16_t last = group->runWord1;
    group->runWord1 = loop;
    // Compared in 16 bits, so the wrap of the counter does no harm: loop 65536 is stored as 0, and
    // the loop before it is 65535.
    return last != loop && last != uint16_t(loop - 1);
}

// Tells whether a value is met for the first time for an object in this loop and was absent from
// the previous loop's list. It also answers 0 when the value cannot be recorded, because the list
// is full or no scratch memory is left.
int IsNewThisLoop(FrameRunState* frameRunState, int32_t value, ObjectHeader* object) {
    // 512 bytes hold 128 numbers: 127 values and the closing zero.
    constexpr int kListBytes = 512, kMaxValues = 127;
    if (value == 0) return 1; // cannot be recorded in a zero-terminated list, and never was
    int32_t* list = object->currentLoopList;
    int n = 0;
    if (list) {
        for (; n < kMaxValues && list[n] != 0; ++n)
            if (list[n] == value) return 0;
        if (n >= kMaxValues) return 0;
    } else {
        // The new block is not cleared, but n is still 0, so nothing is read from it before the
        // value and its terminator are written.
        list = reinterpret_cast<int32_t*>(TakeEventScratch(frameRunState, kListBytes));
        if (!list) return 0;
        object->currentLoopList = list;
    }
    // Recorded before the previous list is consulted, so the current list also holds values that
    // are not new.
    list[n] = value;
    list[n + 1] = 0;
    if (const int32_t* previous = object->previousLoopList)
        for (int i = 0; i < kMaxValues && previous[i] != 0; ++i)
            if (previous[i] == value) return 0;
    return 1;
}

bool HotSpotInZone(const EventZone& zone, const ObjectHeader* object) {
    // The left and top edges belong to the zone, the right and bottom ones do not: from 10 to 20,
    // an x of 10 is inside and 20 is outside. Adjoining zones therefore do not share an object.
    return zone.left <= object->x && object->x < zone.right && zone.top <= object->y &&
           object->y < zone.bottom;
}

bool SizedHotSpotInZone(const EventZone& zone, const ObjectHeader* object) {
    return object->width != 0 && object->height != 0 && HotSpotInZone(zone, object);
}

// The segment against the pixels the object covers (left to right - 1, top to bottom - 1),
// clipped exactly: every object the segment touches, and no other.
bool SegmentCrossesObject(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ObjectHeader* object) {
    // Worked out in double, so that far-off coordinates cannot overflow when subtracted.
    double left = double(object->x) - object->hotSpotX;
    double top = double(object->y) - object->hotSpotY;
    double right = left + object->width - 1;
    double bottom = top + object->height - 1;
    if (object->width <= 0 || object->height <= 0) return false;
    double dx = double(x2) - x1, dy = double(y2) - y1;
    // The part of the segment still inside, as fractions of its length. For an object covering x
    // 10 to 19 and a segment from x 0 to 20, the left edge raises t0 to 0.5 and the right edge
    // lowers t1 to 0.95.
    double t0 = 0.0, t1 = 1.0;
    auto clip = [&](double p, double q) {
        // The segment runs parallel to this edge, so it is either wholly on the inner side or
        // wholly outside. A segment of zero length takes this branch four times and becomes a
        // point test.
        if (p == 0.0) return q >= 0.0;
        double t = q / p;
        // A negative p means the segment enters across this edge, a positive one that it leaves.
        // Entering after t1 or leaving before t0 leaves nothing inside.
        if (p < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
        return true;
    };
    return clip(-dx, x1 - left) && clip(dx, right - x1) && clip(-dy, y1 - top) && clip(dy, bottom - y1);
}

namespace {

// Narrows the selection of each entry of the kind and returns how many objects remain selected in
// them. Objects being destroyed are dropped whatever keep says.
template <class Keep> int32_t SelectMatching(FrameRunState* f, int kind, Keep&& keep) {
    int32_t total = 0;
    auto pass = [&](ObjectHeader* object) { return !BeingDestroyed(object) && keep(object); };
    ForEachEntry(f, [&](Entry& entry) {
        if (!KindMatches(entry, kind)) return;
        Narrow(f, entry, pass);
        total += entry.selectedCount;
    });
    return total;
}

// Counts, without changing anything, the objects of one entry that pass keep: its current
// selection, or its whole definition when the selection is out of date (none under the failed
// flag). Answers the object at position n (from 0) when it is met.
template <class Keep>
ObjectHeader* CountIn(FrameRunState* f, Entry& entry, int32_t& n, int32_t& count, Keep&& keep) {
    ObjectHeader* found = nullptr;
    auto visit = [&](ObjectHeader* object) {
        // Counting stops at the object found, so the count is the full number of matches only when
        // position n is not reached.
        if (found || BeingDestroyed(object) || !keep(object)) return;
        if (n == 0)
            found = object;
        else
            --n;
        ++count;
    };
    if (Current(f, entry))
        ForEachSelectedObject(f, entry, visit);
    else if (!f->failedFlag)
        ForEachDefinitionObject(f, entry, visit);
    return found;
}

template <class Keep>
ObjectHeader* PickIn(FrameRunState* f, uint16_t reference, int32_t n, int32_t* count, Keep&& keep) {
    int32_t counted = 0;
    ObjectHeader* found = nullptr;
    // A negative position finds nothing and gives a count of 0.
    if (n >= 0)
        ForEachEntryOf(f, reference, [&](Entry& entry) {
            if (!found) found = CountIn(f, entry, n, counted, keep);
        });
    if (count) *count = counted;
    return found;
}

template <class Keep>
ObjectHeader* PickOfKind(FrameRunState* f, int kind, int32_t n, int32_t* count, Keep&& keep) {
    int32_t counted = 0;
    ObjectHeader* found = nullptr;
    if (n >= 0)
        ForEachEntry(f, [&](Entry& entry) {
            if (!found && KindMatches(entry, kind)) found = CountIn(f, entry, n, counted, keep);
        });
    if (count) *count = counted;
    return found;
}

} // namespace

int32_t SelectObjectsCrossingLine(FrameRunState* frameRunState, int32_t x1, int32_t y1, int32_t x2,
                                  int32_t y2) {
    // Kind 0 takes in the entries of all kinds.
    return SelectMatching(frameRunState, 0,
                          [&](ObjectHeader* object) { return SegmentCrossesObject(x1, y1, x2, y2, object); });
}

int32_t SelectObjectsInZone(FrameRunState* frameRunState, const EventZone& zone, int kind) {
    return SelectMatching(frameRunState, kind,
                          [&](ObjectHeader* object) { return HotSpotInZone(zone, object); });
}

ObjectHeader* PickNthObject(FrameRunState* frameRunState, uint16_t reference, int32_t n, int32_t* count) {
    return PickIn(frameRunState, reference, n, count, [](ObjectHeader*) { return true; });
}

ObjectHeader* PickNthOfKind(FrameRunState* frameRunState, int kind, int32_t n, int32_t* count) {
    return PickOfKind(frameRunState, kind, n, count, [](ObjectHeader*) { return true; });
}

ObjectHeader* PickNthInZone(FrameRunState* frameRunState, uint16_t reference, const EventZone& zone,
                            int32_t target, int32_t* count) {
    // target counts from 1 while PickIn counts from 0; a target of 0 becomes -1 and finds nothing.
    return PickIn(frameRunState, reference, target - 1, count,
                  [&](ObjectHeader* object) { return HotSpotInZone(zone, object); });
}

ObjectHeader* PickNthOfKindInZone(FrameRunState* frameRunState, const EventZone& zone, int32_t n, int kind,
                                  int32_t* count) {
    // Here n counts from 0 already, and objects without width or height are passed over, which
    // PickNthInZone does not do.
    return PickOfKind(frameRunState, kind, n, count,
                      [&](ObjectHeader* object) { return SizedHotSpotInZone(zone, object); });
}

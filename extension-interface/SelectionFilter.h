#pragma once
// How the selection of one object-info entry is narrowed to the objects that pass a test. The
// player's event engine and the physics plug-in (whose conditions on objects filter selections
// themselves) both write selections, so both follow this one rule.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectInfoEntry.h"

#include <cstdint>

// An entry whose stamp is out of date stands for every object of its definition: it is stamped,
// and its definition chain is walked, except under the failed flag of an OR part, where a
// selection built afresh is empty. An entry whose stamp is current has its selection chain
// walked. The walk takes no more objects than the entry counts (its object count or its
// selected count), nor than the frame's object table holds, and ends at a number the table
// does not hold. The objects keep passes become the selection, in walk order, each linked
// behind the one before and the last ending the chain; an entry that keeps none gets emptyMark
// as its first selected (the player writes -1, the physics plug-in 0x8000). Answers how many
// were kept.
template <class Keep>
int32_t NarrowSelection(FrameRunState* frameRunState, ObjectInfoEntry& entry, int16_t emptyMark,
                        Keep&& keep) {
    const bool stale = entry.stamp != frameRunState->selectionStamp;
    int32_t number = stale ? entry.firstObject : entry.firstSelected;
    int32_t limit = stale ? entry.objectCount : entry.selectedCount;
    if (stale) {
        entry.stamp = frameRunState->selectionStamp;
        if (frameRunState->failedFlag) limit = 0;
    }
    if (limit > frameRunState->maxObjects) limit = frameRunState->maxObjects;
    int16_t* link = &entry.firstSelected;
    int32_t kept = 0;
    for (int32_t walked = 0; walked < limit && number >= 0; ++walked) {
        ObjectHeader* object = ObjectByNumber(frameRunState, number);
        if (!object) break;
        // The next number is read first: keeping an object rewrites its link.
        const int32_t next = stale ? object->nextOfDefinition : object->nextSelected;
        if (keep(object)) {
            *link = object->number;
            link = &object->nextSelected;
            ++kept;
        }
        number = next;
    }
    *link = kept > 0 ? kEndOfSelection : emptyMark;
    entry.selectedCount = kept;
    return kept;
}

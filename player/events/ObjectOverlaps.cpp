#include "player/events/ObjectOverlaps.h"

#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/QualifierEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/BackgroundTests.h"
#include "player/events/EventCodes.h"
#include "player/events/Selection.h"

#include <algorithm>

ObjectBox BoxOf(const ObjectHeader* o) {
    const int32_t left = o->x - o->hotSpotX, top = o->y - o->hotSpotY;
    return {left, top, left + o->width, top + o->height};
}

namespace {

bool IsPartnerNumber(FrameRunState* f, uint16_t reference, int16_t number, int16_t definition) {
    if (!(reference & kQualifierReference)) return definition == number;
    size_t count;
    const QualifierPair* pairs = QualifierMembersOf(f, reference, &count);
    for (size_t i = 0; i < count; ++i)
        if (int16_t(pairs[i].number) == definition) return true;
    return false;
}

} // namespace

int32_t OverlapPartners::cellOf(int32_t v) const {
    // Floor division, so that cells do not fold around 0.
    return v >= 0 ? v / cellSize_ : -int32_t((int64_t(-int64_t(v)) + cellSize_ - 1) / cellSize_);
}

OverlapPartners::OverlapPartners(FrameRunState* f, uint16_t reference, int16_t number)
    : f_(f), reference_(reference) {
    if (reference == kNoReference || !f->objectTable || f->maxObjects <= 0) return;
    met_.assign(size_t(f->maxObjects), 0);
    int32_t largest = 16;
    for (int32_t n = 0; n < f->maxObjects; ++n) {
        ObjectHeader* o = f->objectTable[n].object;
        if (!o || ObjectBeingDestroyed(o) || !(o->infoFlags & ObjectInfoEventFlags::kOverlapTests)) continue;
        if (!IsPartnerNumber(f, reference, number, o->definitionNumber)) continue;
        partners_.push_back(o);
        largest = std::max({largest, o->width, o->height});
    }
    cellSize_ = std::min(largest, 4096);
    for (uint32_t i = 0; i < partners_.size(); ++i) {
        const ObjectBox b = BoxOf(partners_[i]);
        // A huge object goes in the cells of its corners' range, capped so it cannot fill memory.
        const int32_t x0 = cellOf(b.left), x1 = std::min(cellOf(b.right), x0 + 63);
        const int32_t y0 = cellOf(b.top), y1 = std::min(cellOf(b.bottom), y0 + 63);
        for (int32_t cy = y0; cy <= y1; ++cy)
            for (int32_t cx = x0; cx <= x1; ++cx) grid_[cellKey(cx, cy)].push_back(i);
    }
    ready_ = true;
}

bool OverlapPartners::collect(ObjectHeader* object) {
    const ObjectBox box = BoxOf(object);
    bool any = false;
    const int32_t x0 = cellOf(box.left), x1 = std::min(cellOf(box.right), x0 + 63);
    const int32_t y0 = cellOf(box.top), y1 = std::min(cellOf(box.bottom), y0 + 63);
    for (int32_t cy = y0; cy <= y1; ++cy)
        for (int32_t cx = x0; cx <= x1; ++cx) {
            auto cell = grid_.find(cellKey(cx, cy));
            if (cell == grid_.end()) continue;
            for (uint32_t i : cell->second) {
                ObjectHeader* other = partners_[i];
                if (other == object || !BoxesTouch(box, BoxOf(other))) continue;
                met_[size_t(other->number)] = 1;
                any = true;
            }
        }
    return any;
}

bool OverlapPartners::filterPartners(bool negated) {
    bool left = false;
    for (ObjectHeader* p = FirstSelectedOf(f_, reference_); p; p = NextSelectedObject(f_)) {
        const bool met = p->number >= 0 && size_t(p->number) < met_.size() && met_[size_t(p->number)];
        if (met == negated)
            DeselectCurrentObject(f_);
        else
            left = true;
    }
    return left;
}

void EmptySelectionOf(FrameRunState* f, uint16_t reference) {
    if (reference == kNoReference) return;
    if (reference & kQualifierReference)
        EmptyQualifierSelection(f, reference);
    else
        EmptySelection(f, reference);
}

int32_t TestObjectBackdrop(FrameRunState* f, ObjectHeader* o, int32_t x, int32_t y) {
    const MotionPart* m = MotionPartOf(o);
    const int hit = TestObjectBackground(f, o, m ? m->image : 0, m ? m->angle : 0, m ? m->scaleX : 1.0f,
                                         m ? m->scaleY : 1.0f, x, y, 0, 1);
    return hit ? int32_t(MakeEventCode(o->kind, CommonConditions::kOverlapsBackdrop)) : 0;
}

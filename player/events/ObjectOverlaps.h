#pragma once
// Object-to-object overlaps as the overlap conditions ask them: which objects of a partner
// reference overlap each tested object. Boxes are hot-spot boxes whose touching edges count.
// The partners are put in a grid once per condition, so a test looks at the partners near the
// object only, not at every object of the frame.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

struct ObjectBox {
    int32_t left, top, right, bottom;
};
ObjectBox BoxOf(const ObjectHeader* object);
inline bool BoxesTouch(const ObjectBox& a, const ObjectBox& b) {
    return b.left <= a.right && b.right >= a.left && b.top <= a.bottom && b.bottom >= a.top;
}
inline bool ObjectBeingDestroyed(const ObjectHeader* object) {
    return object->creationId == 0 || (object->stateFlags & ObjectStateFlags::kBeingDestroyed);
}

class OverlapPartners {
public:
    // The live objects of the partner reference (an object-info or a qualifier) that take part
    // in overlap tests.
    OverlapPartners(FrameRunState* frameRunState, uint16_t partnerReference, int16_t partnerNumber);
    bool ready() const { return ready_; }
    // Whether any partner (other than the object itself) overlaps the object; each one met is
    // remembered.
    bool collect(ObjectHeader* object);
    // Keeps in the partner selection those met (negated: those not met); whether any is left.
    bool filterPartners(bool negated);

private:
    int64_t cellKey(int32_t cx, int32_t cy) const { return int64_t(cx) << 32 | uint32_t(cy); }
    int32_t cellOf(int32_t v) const;

    FrameRunState* f_;
    uint16_t reference_;
    bool ready_ = false;
    int32_t cellSize_ = 64;
    std::vector<ObjectHeader*> partners_;
    std::vector<uint8_t> met_; // by object number
    std::unordered_map<int64_t, std::vector<uint32_t>> grid_;
};

// Empties the selection of an object-info or of every member of a qualifier.
void EmptySelectionOf(FrameRunState* frameRunState, uint16_t reference);

// The backdrop collision test of an object standing at (x, y), frame coordinates: the event code
// of its kind's condition -13 on a hit, else 0.
int32_t TestObjectBackdrop(FrameRunState* frameRunState, ObjectHeader* object, int32_t x, int32_t y);

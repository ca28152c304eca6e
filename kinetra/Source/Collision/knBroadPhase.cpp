/*
 * Finds boxes that may overlap by keeping their ends sorted along x and y in 16-bit coordinates
 * scaled to the world box. A proxy stores the indices of its ends in m_bounds and an end stores
 * its proxy's id, so moving an end means updating both. CreateProxy and DestroyProxy search both
 * axes, pass the partners found to the pair manager and commit at once; MoveProxy swaps ends one
 * step at a time and only buffers, leaving Commit to the caller. Searches share m_queryResults and
 * the time stamp, so the list must be emptied and the stamp advanced before the next search.
 */
#include "Collision/knBroadPhase.h"

#include "Common/knSettings.h"

#include <cstring>
#include <utility>

static const char* const kn_unit = "Source\\Collision\\knBroadPhase";

// Turns on a full check of both arrays after a proxy is created, destroyed or moved; its cost
// grows with the number of proxies.
bool knBroadPhase::s_validate = false;

// The integer part of a scaled coordinate, kept inside the 16-bit range; anything not a number
// lands at 0 rather than in an undefined conversion.
static std::int32_t Quantize(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 65535.0f) return 65535;
    return std::int32_t(v);
}

// Returns the index of an equal value, or else the place where the value would be inserted: 5 in
// {2, 4, 7} gives 2. Among equal values it may return any one of them, and an empty array gives 0.
static std::int32_t BinarySearch(const knBound* bounds, std::int32_t count, std::uint16_t value) {
    std::int32_t low = 0;
    std::int32_t high = count - 1;
    while (low <= high) {
        std::int32_t mid = (low + high) >> 1;
        if (bounds[mid].value > value)
            high = mid - 1;
        else if (bounds[mid].value < value)
            low = mid + 1;
        else
            return mid;
    }
    return low;
}

knBroadPhase::knBroadPhase(const knAABB& worldAABB, knPairCallback* callback, const knWorldSettings* settings)
    : m_settings(settings) {
    std::int32_t maxProxies = settings->kn_maxProxies;
    // The limit is held between 1 and kn_proxyLimit because proxy ids and bound indices are stored
    // in 16 bits.
    m_maxProxies = maxProxies < 1 ? 1 : maxProxies > kn_proxyLimit ? kn_proxyLimit : maxProxies;

    m_proxyPool = static_cast<knProxy*>(knAlloc(std::int32_t(m_maxProxies * sizeof(knProxy))));
    m_bounds[0] = static_cast<knBound*>(knAlloc(std::int32_t(2 * m_maxProxies * sizeof(knBound))));
    m_bounds[1] = static_cast<knBound*>(knAlloc(std::int32_t(2 * m_maxProxies * sizeof(knBound))));
    m_queryResults = static_cast<std::uint16_t*>(knAlloc(std::int32_t(m_maxProxies * sizeof(std::uint16_t))));
    m_querySortKeys = static_cast<float*>(knAlloc(std::int32_t(m_maxProxies * sizeof(float))));
    // If one array is missing the capacity becomes 0, so CreateProxy refuses all requests and no
    // array is written to.
    if (!m_proxyPool || !m_bounds[0] || !m_bounds[1] || !m_queryResults || !m_querySortKeys) m_maxProxies = 0;

    m_pairManager.Initialize(this, callback, settings);

    knAssert(worldAABB.IsValid());
    m_worldAABB = worldAABB;
    m_proxyCount = 0;

    // A world box without width or height would give infinite factors; such an axis maps every
    // coordinate to 0 instead.
    knVec2 d = worldAABB.upperBound - worldAABB.lowerBound;
    // Maps the world's extent on an axis to 0..65535. A world from -100 to 100 gives 327.675 per
    // unit, so coordinate 0 lies at 32767.5 and is quantised to 32767.
    m_quantizationFactor.x = d.x > 0.0f ? 65535.0f / d.x : 0.0f;
    m_quantizationFactor.y = d.y > 0.0f ? 65535.0f / d.y : 0.0f;
    if (!knIsValid(m_quantizationFactor.x)) m_quantizationFactor.x = 0.0f;
    if (!knIsValid(m_quantizationFactor.y)) m_quantizationFactor.y = 0.0f;

    // Unused proxies form a free list in index order, closed by kn_nullProxy. Their stamps of 0
    // are below the first query's stamp of 1, so none looks already visited.
    for (std::int32_t i = 0; i < m_maxProxies; ++i) {
        knProxy& proxy = m_proxyPool[i];
        proxy.SetNext(std::uint16_t(i + 1));
        proxy.upperBounds[0] = proxy.lowerBounds[1] = proxy.upperBounds[1] = kn_nullProxy;
        proxy.timeStamp = 0;
        proxy.overlapCount = knProxy::kn_invalidCount;
        proxy.userData = nullptr;
    }
    if (m_maxProxies > 0) m_proxyPool[m_maxProxies - 1].SetNext(kn_nullProxy);
    m_timeStamp = 1;
    m_freeProxy = m_maxProxies > 0 ? 0 : kn_nullProxy;
    m_queryResultCount = 0;
}

knBroadPhase::~knBroadPhase() {
    knFree(m_proxyPool);
    knFree(m_bounds[0]);
    knFree(m_bounds[1]);
    knFree(m_queryResults);
    knFree(m_querySortKeys);
}

// True when the box overlaps the world box, even partly; a box that only touches the border is
// out. With a world from -100 to 100, a box from 90 to 110 gives -10 and is in range, while one
// starting at 100 gives 0 and is not.
bool knBroadPhase::InRange(const knAABB& aabb) const {
    knVec2 d = knMax(aabb.lowerBound - m_worldAABB.upperBound, m_worldAABB.lowerBound - aabb.upperBound);
    return knMax(d.x, d.y) < 0.0f;
}

// Answers null for an id outside the pool as well as for a slot not in use.
knProxy* knBroadPhase::GetProxy(std::int32_t proxyId) {
    if (proxyId == kn_nullProxy || proxyId < 0 || proxyId >= m_maxProxies) return nullptr;
    if (m_proxyPool[proxyId].IsValid() == false) return nullptr;
    return m_proxyPool + proxyId;
}

// Turns a box into its four quantised ends. For a box from 0 to 1 in a world from -100 to 100, the
// lower end is 32767 made even, 32766, and the upper end is 33095. Rounding lower ends down and
// upper ends up keeps the lower value below the upper one, even for a box of no width.
void knBroadPhase::ComputeBounds(std::uint16_t* lowerValues, std::uint16_t* upperValues,
                                 const knAABB& aabb) const {
    knAssert(aabb.upperBound.x >= aabb.lowerBound.x);
    knAssert(aabb.upperBound.y >= aabb.lowerBound.y);

    // Parts of the box beyond the world are pulled to its border, so they sort with the outermost
    // ends.
    knVec2 minVertex = knMax(knMin(aabb.lowerBound, m_worldAABB.upperBound), m_worldAABB.lowerBound);
    knVec2 maxVertex = knMax(knMin(aabb.upperBound, m_worldAABB.upperBound), m_worldAABB.lowerBound);

    // Lower bounds are even and upper bounds odd, so at one coordinate a lower end sorts first.
    lowerValues[0] =
        std::uint16_t(Quantize(m_quantizationFactor.x * (minVertex.x - m_worldAABB.lowerBound.x)) & 0xFFFE);
    upperValues[0] =
        std::uint16_t(Quantize(m_quantizationFactor.x * (maxVertex.x - m_worldAABB.lowerBound.x)) | 1);
    lowerValues[1] =
        std::uint16_t(Quantize(m_quantizationFactor.y * (minVertex.y - m_worldAABB.lowerBound.y)) & 0xFFFE);
    upperValues[1] =
        std::uint16_t(Quantize(m_quantizationFactor.y * (maxVertex.y - m_worldAABB.lowerBound.y)) | 1);
}

// Compares quantised ends, so boxes that nearly touch can count as overlapping; narrower tests
// have to decide the rest. The asserts hold the indices to the 2 * m_proxyCount ends in use.
bool knBroadPhase::TestOverlap(const knProxy* p1, const knProxy* p2) const {
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const knBound* bounds = m_bounds[axis];
        if (!knAssert(p1->lowerBounds[axis] < 2 * m_proxyCount)) return false;
        if (!knAssert(p1->upperBounds[axis] < 2 * m_proxyCount)) return false;
        if (!knAssert(p2->lowerBounds[axis] < 2 * m_proxyCount)) return false;
        if (!knAssert(p2->upperBounds[axis] < 2 * m_proxyCount)) return false;
        if (bounds[p1->lowerBounds[axis]].value > bounds[p2->upperBounds[axis]].value) return false;
        if (bounds[p1->upperBounds[axis]].value < bounds[p2->lowerBounds[axis]].value) return false;
    }
    return true;
}

// Takes one box as plain values, because during a move the arrays hold a mixture of the moving
// proxy's old and new ends.
bool knBroadPhase::TestOverlap(const knBoundValues& b, const knProxy* p) const {
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const knBound* bounds = m_bounds[axis];
        if (!knAssert(p->lowerBounds[axis] < 2 * m_proxyCount)) return false;
        if (!knAssert(p->upperBounds[axis] < 2 * m_proxyCount)) return false;
        if (b.lowerValues[axis] > bounds[p->upperBounds[axis]].value) return false;
        if (b.upperValues[axis] < bounds[p->lowerBounds[axis]].value) return false;
    }
    return true;
}

// Lists a proxy once it has been found on both axes. The first hit in a query sets the current
// stamp and count 1; the second sees that stamp and adds the proxy to m_queryResults. This works
// only if an axis search reports a proxy no more than once.
void knBroadPhase::IncrementOverlapCount(std::int32_t proxyId) {
    knProxy* proxy = m_proxyPool + proxyId;
    if (proxy->timeStamp < m_timeStamp) {
        proxy->timeStamp = m_timeStamp;
        proxy->overlapCount = 1;
    } else {
        proxy->overlapCount = 2;
        // A proxy is listed at most once per query, so a full list means a broken stamp; the
        // extra entry is dropped rather than written past the list.
        if (!knAssertText(m_queryResultCount < m_maxProxies, "m_queryResultCount < settings->kn_maxProxies"))
            return;
        m_queryResults[m_queryResultCount] = std::uint16_t(proxyId);
        ++m_queryResultCount;
    }
}

// Starts a new query by making earlier hits out of date. At 0xFFFF the pool's stamps go back to 0
// and counting restarts at 1; otherwise a proxy stamped 40000 would look visited to the low stamps
// that follow and be listed after a hit on a single axis.
void knBroadPhase::IncrementTimeStamp() {
    if (m_timeStamp == 0xFFFF) {
        for (std::int32_t i = 0; i < m_maxProxies; ++i) m_proxyPool[i].timeStamp = 0;
        m_timeStamp = 1;
    } else {
        ++m_timeStamp;
    }
}

// Counts a hit for the proxies whose interval on this axis meets the given range, and returns
// where the range's ends would be inserted. It must run on both axes, because a single hit does
// not list a proxy. The proxies' indices for this axis must agree with the array, as the backward
// walk relies on them.
void knBroadPhase::QueryAxis(std::int32_t* lowerQueryOut, std::int32_t* upperQueryOut,
                             std::uint16_t lowerValue, std::uint16_t upperValue, const knBound* bounds,
                             std::int32_t boundCount, std::int32_t axis) {
    std::int32_t lowerQuery = BinarySearch(bounds, boundCount, lowerValue);
    std::int32_t upperQuery = BinarySearch(bounds, boundCount, upperValue);

    // Proxies that start inside the range.
    for (std::int32_t j = lowerQuery; j < upperQuery; ++j)
        if (bounds[j].IsLower()) IncrementOverlapCount(bounds[j].proxyId);

    // Proxies that started before the range and are still open there.
    if (lowerQuery > 0) {
        // The stabbing count of a bound is the number of intervals still open just after it, so it
        // tells how many proxies the walk must find. With bounds A-lower, B-lower, B-upper,
        // A-upper and a range falling between the last two, the count is 1; the walk passes over
        // B, whose upper end is at index 2 and below lowerQuery 3, and stops at A.
        std::int32_t i = lowerQuery - 1;
        std::int32_t s = bounds[i].stabbingCount;
        while (s) {
            if (!knAssert(i >= 0)) break;
            if (bounds[i].IsLower()) {
                const knProxy* proxy = m_proxyPool + bounds[i].proxyId;
                if (lowerQuery <= proxy->upperBounds[axis]) {
                    IncrementOverlapCount(bounds[i].proxyId);
                    --s;
                }
            }
            --i;
        }
    }
    *lowerQueryOut = lowerQuery;
    *upperQueryOut = upperQuery;
}

// Without a callback all pairs are accepted. The question is put when a pair is added, not when
// one is removed.
bool knBroadPhase::ShouldBuffer(std::int32_t movingId, std::int32_t otherId) {
    knPairCallback* callback = m_pairManager.m_callback;
    return !callback || callback->ShouldBuffer(m_proxyPool[movingId].userData, m_proxyPool[otherId].userData);
}

std::uint16_t knBroadPhase::CreateProxy(const knAABB& aabb, void* userData) {
    // A box that is not one (a bound not finite, or the lower above the upper) would sort its
    // upper bound below its lower one and move the arrays by a negative count: it gets no proxy.
    if (!knAssertText(aabb.IsValid(), "aabb.IsValid()")) return kn_nullProxy;
    // A full pool has no proxy to give: the shape stays outside the broad phase.
    if (!knAssertText(m_proxyCount < m_maxProxies, "m_proxyCount < settings->kn_maxProxies"))
        return kn_nullProxy;
    if (!knAssert(m_freeProxy != kn_nullProxy)) return kn_nullProxy;

    // Takes the head of the free list; overlapCount then gives up kn_invalidCount, the value that
    // unused slots hold.
    std::uint16_t proxyId = m_freeProxy;
    knProxy* proxy = m_proxyPool + proxyId;
    m_freeProxy = proxy->GetNext();
    proxy->overlapCount = 0;
    proxy->userData = userData;

    std::int32_t boundCount = 2 * m_proxyCount;
    std::uint16_t lowerValues[2], upperValues[2];
    ComputeBounds(lowerValues, upperValues, aabb);

    for (std::int32_t axis = 0; axis < 2; ++axis) {
        knBound* bounds = m_bounds[axis];
        std::int32_t lowerIndex, upperIndex;
        // The search comes before the insertion on this axis, so the new proxy cannot find itself.
        QueryAxis(&lowerIndex, &upperIndex, lowerValues[axis], upperValues[axis], bounds, boundCount, axis);

        // Opens two gaps, the tail first so that the middle part does not overwrite it. With four
        // ends, lowerIndex 1 and upperIndex 3, entry 3 goes to 5 and entries 1 and 2 go to 2 and
        // 3, leaving slots 1 and 4 for the new ends.
        std::memmove(bounds + upperIndex + 2, bounds + upperIndex,
                     (boundCount - upperIndex) * sizeof(knBound));
        std::memmove(bounds + lowerIndex + 1, bounds + lowerIndex,
                     (upperIndex - lowerIndex) * sizeof(knBound));
        ++upperIndex;

        bounds[lowerIndex].value = lowerValues[axis];
        bounds[lowerIndex].proxyId = proxyId;
        bounds[upperIndex].value = upperValues[axis];
        bounds[upperIndex].proxyId = proxyId;

        // Both new ends first copy the count of the bound before them; the loop below then adds
        // the new interval from its lower end up to, but not including, its upper end. In an empty
        // array this gives 1 for the lower end and 0 for the upper.
        bounds[lowerIndex].stabbingCount = lowerIndex == 0 ? 0 : bounds[lowerIndex - 1].stabbingCount;
        bounds[upperIndex].stabbingCount = bounds[upperIndex - 1].stabbingCount;

        for (std::int32_t index = lowerIndex; index < upperIndex; ++index) ++bounds[index].stabbingCount;

        // The bounds from lowerIndex on have shifted, so their proxies must be given the new
        // positions. This also fills in the new proxy's own indices.
        for (std::int32_t index = lowerIndex; index < boundCount + 2; ++index) {
            knProxy* p = m_proxyPool + bounds[index].proxyId;
            if (bounds[index].IsLower())
                p->lowerBounds[axis] = std::uint16_t(index);
            else
                p->upperBounds[axis] = std::uint16_t(index);
        }
    }

    // The count rises only after both axes hold the new ends, since TestOverlap and Validate take
    // 2 * m_proxyCount as the number of ends in use.
    ++m_proxyCount;
    knAssertText(m_queryResultCount < m_maxProxies, "m_queryResultCount < settings->kn_maxProxies");

    for (std::int32_t i = 0; i < m_queryResultCount; ++i) {
        std::uint16_t other = m_queryResults[i];
        if (!knAssertText(other < m_maxProxies, "m_queryResults[i] < settings->kn_maxProxies")) continue;
        if (!knAssert(m_proxyPool[m_queryResults[i]].IsValid())) continue;
        if (ShouldBuffer(proxyId, other)) m_pairManager.AddBufferedPair(proxyId, other);
    }

    m_pairManager.Commit();
    if (s_validate) Validate();

    // Emptying the list and advancing the stamp belong together: a leftover list would mix into
    // the next search, and an old stamp would turn its first hits into second ones.
    m_queryResultCount = 0;
    IncrementTimeStamp();
    return proxyId;
}

// Takes the proxy's ends out of both arrays and uses their old values to find the partners whose
// pairs must go. The slot returns to the free list only after the pair manager has committed.
void knBroadPhase::DestroyProxy(std::int32_t proxyId) {
    if (!knAssertText(0 < m_proxyCount && m_proxyCount <= m_maxProxies,
                      "0 < m_proxyCount && m_proxyCount <= settings->kn_maxProxies"))
        return;
    if (!knAssertText(proxyId >= 0 && proxyId < m_maxProxies, "proxy->IsValid()")) return;
    knProxy* proxy = m_proxyPool + proxyId;
    if (!knAssert(proxy->IsValid())) return;

    std::int32_t boundCount = 2 * m_proxyCount;

    for (std::int32_t axis = 0; axis < 2; ++axis) {
        knBound* bounds = m_bounds[axis];
        std::int32_t lowerIndex = proxy->lowerBounds[axis];
        std::int32_t upperIndex = proxy->upperBounds[axis];
        // The values are saved here because the moves below overwrite their slots, and the partner
        // search still needs them.
        std::uint16_t lowerValue = bounds[lowerIndex].value;
        std::uint16_t upperValue = bounds[upperIndex].value;

        // Closes both gaps, the middle part first. With six ends, lowerIndex 1 and upperIndex 4,
        // entries 2 and 3 go to 1 and 2, and entry 5 goes to 3.
        std::memmove(bounds + lowerIndex, bounds + lowerIndex + 1,
                     (upperIndex - lowerIndex - 1) * sizeof(knBound));
        std::memmove(bounds + upperIndex - 1, bounds + upperIndex + 1,
                     (boundCount - upperIndex - 1) * sizeof(knBound));

        // The indices must be corrected before QueryAxis runs, because it compares them with
        // positions in the shortened array.
        for (std::int32_t index = lowerIndex; index < boundCount - 2; ++index) {
            knProxy* p = m_proxyPool + bounds[index].proxyId;
            if (bounds[index].IsLower())
                p->lowerBounds[axis] = std::uint16_t(index);
            else
                p->upperBounds[axis] = std::uint16_t(index);
        }

        // The bounds that lay between the removed ends were inside the interval and lose one from
        // their count.
        for (std::int32_t index = lowerIndex; index < upperIndex - 1; ++index) --bounds[index].stabbingCount;

        std::int32_t ignored1, ignored2;
        // The returned positions are not needed; the call is made for the hits that fill
        // m_queryResults. The proxy's ends are already gone from this axis, so it does not list
        // itself.
        QueryAxis(&ignored1, &ignored2, lowerValue, upperValue, bounds, boundCount - 2, axis);
    }

    knAssertText(m_queryResultCount < m_maxProxies, "m_queryResultCount < settings->kn_maxProxies");
    for (std::int32_t i = 0; i < m_queryResultCount; ++i) {
        if (!knAssert(m_proxyPool[m_queryResults[i]].IsValid())) continue;
        m_pairManager.RemoveBufferedPair(proxyId, m_queryResults[i]);
    }

    m_pairManager.Commit();

    m_queryResultCount = 0;
    IncrementTimeStamp();

    // The record is cleared after Commit, so the user data and the valid state are still there
    // while the pair removals are processed.
    proxy->userData = nullptr;
    proxy->overlapCount = knProxy::kn_invalidCount;
    proxy->lowerBounds[0] = kn_nullProxy;
    proxy->lowerBounds[1] = kn_nullProxy;
    proxy->upperBounds[0] = kn_nullProxy;
    proxy->upperBounds[1] = kn_nullProxy;

    proxy->SetNext(m_freeProxy);
    m_freeProxy = std::uint16_t(proxyId);
    --m_proxyCount;

    if (s_validate) Validate();
}

// Carries the ends to their new places by swapping neighbours, which is cheap when a proxy moves a
// little. Overlaps can begin or end only where an end passes an opposite end of another proxy, so
// pairs are tested at those swaps alone. The changes stay buffered until Commit.
void knBroadPhase::MoveProxy(std::int32_t proxyId, const knAABB& aabb) {
    if (proxyId == kn_nullProxy || proxyId < 0 || proxyId >= m_maxProxies) {
        knAssert(false);
        return;
    }
    if (aabb.IsValid() == false) {
        knAssert(false);
        return;
    }
    knProxy* proxy = m_proxyPool + proxyId;
    if (!knAssert(proxy->IsValid())) return;

    std::int32_t boundCount = 2 * m_proxyCount;

    knBoundValues newValues;
    ComputeBounds(newValues.lowerValues, newValues.upperValues, aabb);

    // The old values are kept because the arrays are overwritten below, while the removal tests
    // must ask whether the boxes overlapped before the move.
    knBoundValues oldValues;
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        oldValues.lowerValues[axis] = m_bounds[axis][proxy->lowerBounds[axis]].value;
        oldValues.upperValues[axis] = m_bounds[axis][proxy->upperBounds[axis]].value;
    }
    // Unchanged quantised bounds move nothing and buffer nothing.
    if (std::memcmp(&newValues, &oldValues, sizeof newValues) == 0) return;

    for (std::int32_t axis = 0; axis < 2; ++axis) {
        knBound* bounds = m_bounds[axis];
        std::int32_t lowerIndex = proxy->lowerBounds[axis];
        std::int32_t upperIndex = proxy->upperBounds[axis];
        std::uint16_t lowerValue = newValues.lowerValues[axis];
        std::uint16_t upperValue = newValues.upperValues[axis];

        // Growing steps run before shrinking ones so that the proxy's own two ends do not cross.
        // Going from 10..21 to 30..41, the upper end first moves up to 41 and only then does the
        // lower end follow to 30.
        std::int32_t deltaLower = std::int32_t(lowerValue) - std::int32_t(bounds[lowerIndex].value);
        std::int32_t deltaUpper = std::int32_t(upperValue) - std::int32_t(bounds[upperIndex].value);

        bounds[lowerIndex].value = lowerValue;
        bounds[upperIndex].value = upperValue;

        // Growing: the lower bound moves down.
        if (deltaLower < 0) {
            std::int32_t index = lowerIndex;
            while (index > 0 && lowerValue < bounds[index - 1].value) {
                knBound* bound = bounds + index;
                knBound* prevBound = bound - 1;
                std::int32_t prevProxyId = prevBound->proxyId;
                knProxy* prevProxy = m_proxyPool + prevProxyId;
                // The bound being passed now lies inside the growing interval, so its count rises.
                // The moving end gains one on passing an upper end, as that interval is still open
                // there, and loses one on passing a lower end, as that interval has not begun yet.
                ++prevBound->stabbingCount;
                if (prevBound->IsUpper() == true) {
                    // The new values are tested on both axes, so a crossing on this axis alone
                    // adds no pair.
                    if (TestOverlap(newValues, prevProxy) && ShouldBuffer(proxyId, prevProxyId))
                        m_pairManager.AddBufferedPair(proxyId, prevProxyId);
                    ++prevProxy->upperBounds[axis];
                    ++bound->stabbingCount;
                } else {
                    ++prevProxy->lowerBounds[axis];
                    --bound->stabbingCount;
                }
                --proxy->lowerBounds[axis];
                std::swap(*bound, *prevBound);
                --index;
            }
        }

        // Growing: the upper bound moves up.
        if (deltaUpper > 0) {
            std::int32_t index = upperIndex;
            // Upward moves also pass equal values while downward moves stop at them; either way
            // the array stays sorted.
            while (index < boundCount - 1 && bounds[index + 1].value <= upperValue) {
                knBound* bound = bounds + index;
                knBound* nextBound = bound + 1;
                std::int32_t nextProxyId = nextBound->proxyId;
                knProxy* nextProxy = m_proxyPool + nextProxyId;
                ++nextBound->stabbingCount;
                if (nextBound->IsLower() == true) {
                    if (TestOverlap(newValues, nextProxy) && ShouldBuffer(proxyId, nextProxyId))
                        m_pairManager.AddBufferedPair(proxyId, nextProxyId);
                    // The neighbour slides one place down as the moving end goes up, so its stored
                    // index changes along with the swap.
                    --nextProxy->lowerBounds[axis];
                    ++bound->stabbingCount;
                } else {
                    --nextProxy->upperBounds[axis];
                    --bound->stabbingCount;
                }
                ++proxy->upperBounds[axis];
                std::swap(*bound, *nextBound);
                ++index;
            }
        }

        // Shrinking: the lower bound moves up.
        if (deltaLower > 0) {
            std::int32_t index = lowerIndex;
            // The lower end leaves behind the bounds it passes. They lose one from their count,
            // and passing another proxy's upper end means the two intervals have separated on this
            // axis.
            while (index < boundCount - 1 && bounds[index + 1].value <= lowerValue) {
                knBound* bound = bounds + index;
                knBound* nextBound = bound + 1;
                std::int32_t nextProxyId = nextBound->proxyId;
                knProxy* nextProxy = m_proxyPool + nextProxyId;
                --nextBound->stabbingCount;
                if (nextBound->IsUpper()) {
                    // Only a pair that overlapped before the move needs removing; a proxy
                    // separated on the other axis fails this test.
                    if (TestOverlap(oldValues, nextProxy))
                        m_pairManager.RemoveBufferedPair(proxyId, nextProxyId);
                    --nextProxy->upperBounds[axis];
                    --bound->stabbingCount;
                } else {
                    --nextProxy->lowerBounds[axis];
                    ++bound->stabbingCount;
                }
                ++proxy->lowerBounds[axis];
                std::swap(*bound, *nextBound);
                ++index;
            }
        }

        // Shrinking: the upper bound moves down.
        if (deltaUpper < 0) {
            std::int32_t index = upperIndex;
            // Mirrors the step above: passing another proxy's lower end on the way down ends the
            // overlap on this axis.
            while (index > 0 && upperValue < bounds[index - 1].value) {
                knBound* bound = bounds + index;
                knBound* prevBound = bound - 1;
                std::int32_t prevProxyId = prevBound->proxyId;
                knProxy* prevProxy = m_proxyPool + prevProxyId;
                --prevBound->stabbingCount;
                if (prevBound->IsLower() == true) {
                    if (TestOverlap(oldValues, prevProxy))
                        m_pairManager.RemoveBufferedPair(proxyId, prevProxyId);
                    ++prevProxy->lowerBounds[axis];
                    --bound->stabbingCount;
                } else {
                    ++prevProxy->upperBounds[axis];
                    ++bound->stabbingCount;
                }
                --proxy->upperBounds[axis];
                std::swap(*bound, *prevBound);
                --index;
            }
        }
    }

    if (s_validate) Validate();
}

// Has to be called after a batch of MoveProxy calls for the buffered changes to be processed.
// Buffering lets many proxies move before that happens.
void knBroadPhase::Commit() {
    m_pairManager.Commit();
}

// Hands out at most maxCount user pointers and drops the rest. It also closes the query by
// emptying the list and advancing the stamp, so a search that collects hits must end here.
std::int32_t knBroadPhase::CopyResults(void** userData, std::int32_t maxCount) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < m_queryResultCount && count < maxCount; ++i, ++count) {
        if (!knAssertText(m_queryResults[i] < m_maxProxies, "m_queryResults[i] < settings->kn_maxProxies"))
            break;
        knProxy* proxy = m_proxyPool + m_queryResults[i];
        knAssert(proxy->IsValid());
        userData[count] = proxy->userData;
    }
    m_queryResultCount = 0;
    IncrementTimeStamp();
    return count;
}

// Results come from quantised boxes and may include near misses. Their order is that in which the
// second axis search met them, so a small maxCount does not select the nearest.
std::int32_t knBroadPhase::Query(const knAABB& aabb, void** userData, std::int32_t maxCount) {
    if (!knAssertText(aabb.IsValid(), "aabb.IsValid()")) return 0;
    std::uint16_t lowerValues[2], upperValues[2];
    ComputeBounds(lowerValues, upperValues, aabb);

    std::int32_t lowerIndex, upperIndex;
    QueryAxis(&lowerIndex, &upperIndex, lowerValues[0], upperValues[0], m_bounds[0], 2 * m_proxyCount, 0);
    QueryAxis(&lowerIndex, &upperIndex, lowerValues[1], upperValues[1], m_bounds[1], 2 * m_proxyCount, 1);

    knAssertText(m_queryResultCount < m_maxProxies, "m_queryResultCount < settings->kn_maxProxies");
    return CopyResults(userData, maxCount);
}

// Inserts a proxy into the list sorted by ascending key and keeps no more than maxCount entries.
// With maxCount 3 and keys 1, 4, 6, a new key 5 replaces the 6, while a new key 7 is turned away.
void knBroadPhase::AddProxyResult(std::uint16_t proxyId, const knProxy* proxy, std::int32_t maxCount,
                                  SortKeyFunc sortKey, void* sortContext) {
    float key = sortKey(sortContext, proxy->userData);
    if (!(key >= 0.0f)) return; // negative keys are filtered out
    if (maxCount <= 0) return;

    std::int32_t i = 0;
    while (i < m_queryResultCount && m_querySortKeys[i] < key) ++i;

    // The result and key arrays have m_maxProxies entries, so a larger request must not let the
    // list grow past them.
    if (maxCount > m_maxProxies) maxCount = m_maxProxies;
    if (m_queryResultCount >= maxCount) {
        if (i >= m_queryResultCount) return;
        m_queryResultCount = maxCount - 1; // the largest kept key makes room
        if (i > m_queryResultCount) return;
    }

    for (std::int32_t j = m_queryResultCount; j > i; --j) {
        m_querySortKeys[j] = m_querySortKeys[j - 1];
        m_queryResults[j] = m_queryResults[j - 1];
    }
    m_querySortKeys[i] = key;
    m_queryResults[i] = proxyId;
    ++m_queryResultCount;
}

// Collects the proxies whose quantised boxes the segment meets. It starts with the boxes around
// p1, then walks the sorted ends of both axes in the order the segment reaches them, adding a box
// when it is entered. With a sortKey the list is kept in ascending key order and negative keys are
// left out.
std::int32_t knBroadPhase::QuerySegment(const knSegment& segment, void** userData, std::int32_t maxCount,
                                        SortKeyFunc sortKey, void* sortContext) {
    float dx = (segment.p2.x - segment.p1.x) * m_quantizationFactor.x;
    float dy = (segment.p2.y - segment.p1.y) * m_quantizationFactor.y;
    // The direction is taken in quantised units; a component within KN_FLT_EPSILON counts as no
    // movement, which also keeps it from being used as a divisor. A segment with no movement on
    // either axis returns 0.
    std::int32_t sx = dx < -KN_FLT_EPSILON ? -1 : (dx > KN_FLT_EPSILON ? 1 : 0);
    std::int32_t sy = dy < -KN_FLT_EPSILON ? -1 : (dy > KN_FLT_EPSILON ? 1 : 0);
    if (!knAssertText(sx != 0 || sy != 0, "sx!=0||sy!=0")) return 0;

    float p1x = (segment.p1.x - m_worldAABB.lowerBound.x) * m_quantizationFactor.x;
    float p1y = (segment.p1.y - m_worldAABB.lowerBound.y) * m_quantizationFactor.y;

    // A start outside the world box is brought to its border rather than converted out of range.
    std::int32_t vx = Quantize(p1x), vy = Quantize(p1y);
    // The start becomes a tiny box with an even lower and an odd upper value, as ComputeBounds
    // would make it, so QueryAxis can find the boxes that contain it.
    std::uint16_t startLower[2] = {std::uint16_t(vx & 0xFFFE), std::uint16_t(vy & 0xFFFE)};
    std::uint16_t startUpper[2] = {std::uint16_t(vx | 1), std::uint16_t(vy | 1)};

    std::int32_t boundCount = 2 * m_proxyCount;
    std::int32_t lowerIndex, upperIndex;
    QueryAxis(&lowerIndex, &upperIndex, startLower[0], startUpper[0], m_bounds[0], boundCount, 0);
    // Picks the last bound already behind the start in the direction of travel; the step before
    // the walk moves on to the first one ahead.
    std::int32_t xIndex = sx >= 0 ? upperIndex - 1 : lowerIndex;
    QueryAxis(&lowerIndex, &upperIndex, startLower[1], startUpper[1], m_bounds[1], boundCount, 1);
    std::int32_t yIndex = sy >= 0 ? upperIndex - 1 : lowerIndex;

    if (sortKey) {
        // The boxes around the start were gathered without keys, so they are given keys and sorted
        // here before AddProxyResult inserts among them.
        for (std::int32_t i = 0; i < m_queryResultCount; ++i)
            m_querySortKeys[i] = sortKey(sortContext, m_proxyPool[m_queryResults[i]].userData);

        // Negative keys go to the end, the others in ascending order.
        std::int32_t i = 0;
        while (i < m_queryResultCount - 1) {
            float a = m_querySortKeys[i];
            float b = m_querySortKeys[i + 1];
            if ((a < 0.0f && b >= 0.0f) || (a >= 0.0f && b >= 0.0f && b < a)) {
                std::swap(m_querySortKeys[i], m_querySortKeys[i + 1]);
                std::swap(m_queryResults[i], m_queryResults[i + 1]);
                // After a swap the preceding pair is checked again. At index 0 there is none, and
                // entries 0 and 1 are now in order, so the walk resumes at 1.
                --i;
                if (i == -1) i = 1;
            } else {
                ++i;
            }
        }
        while (m_queryResultCount > 0 && m_querySortKeys[m_queryResultCount - 1] < 0.0f) --m_queryResultCount;
    }

    auto inRange = [boundCount](std::int32_t index) { return index >= 0 && index < boundCount; };
    auto addCrossed = [&](std::uint16_t proxyId) {
        const knProxy* proxy = m_proxyPool + proxyId;
        if (sortKey)
            AddProxyResult(proxyId, proxy, maxCount, sortKey, sortContext);
        else if (m_queryResultCount < m_maxProxies)
            m_queryResults[m_queryResultCount++] = proxyId;
    };

    // Step both indices to the first bound ahead of the start before testing their range: a
    // start before the first bound of an axis still has every bound of that axis ahead, and the
    // crossing tests below count on the index of an axis the segment runs along being stepped.
    float xProgress = 0.0f, yProgress = 0.0f;
    xIndex += sx >= 0 ? 1 : -1;
    yIndex += sy >= 0 ? 1 : -1;
    // When an index falls outside its axis, no box spans the segment's position there and none can
    // be entered further on, so the walk is skipped or ended.
    bool walk = inRange(xIndex) && inRange(yIndex);
    // Progress is the fraction of the segment at which it reaches the bound: a start at 1000, a dx
    // of 500 and a bound at 1250 give 0.5. An axis without movement has no progress and is not
    // stepped.
    if (walk && sx != 0) xProgress = (float(m_bounds[0][xIndex].value) - p1x) / dx;
    if (walk && sy != 0) yProgress = (float(m_bounds[1][yIndex].value) - p1y) / dy;

    while (walk) {
        // Advances on the axis whose next bound is reached first, so the index on the other axis
        // still describes where the segment is at that moment.
        if (sy == 0 || (sx != 0 && xProgress < yProgress)) {
            if (xProgress > 1.0f) break;
            const knBound& bound = m_bounds[0][xIndex];
            // Moving up, a box is entered at its lower end; moving down, at its upper end. The
            // opposite ends are only stepped over.
            if (sx > 0 ? bound.IsLower() : bound.IsUpper()) {
                const knProxy* proxy = m_proxyPool + bound.proxyId;
                // The segment's y lies in the gap beside yIndex: below it when moving up or level,
                // above it when moving down. With yIndex 5 and sy = 1, a box with y ends at
                // indices 3 and 8 spans the gap between 4 and 5 and is hit; one starting at index
                // 5 has not been reached yet and is left to the y branch.
                bool crossed = sy >= 0
                                   ? proxy->lowerBounds[1] <= yIndex - 1 && proxy->upperBounds[1] >= yIndex
                                   : proxy->lowerBounds[1] <= yIndex && proxy->upperBounds[1] >= yIndex + 1;
                if (crossed) addCrossed(bound.proxyId);
            }
            // Once the list is full and its largest key lies before the current point, later boxes
            // are not looked at. This relies on sortKey giving positions on the same 0 to 1 scale
            // as the progress.
            if (sortKey && m_queryResultCount == maxCount && m_queryResultCount > 0 &&
                m_querySortKeys[m_queryResultCount - 1] < xProgress)
                break;
            xIndex += sx > 0 ? 1 : -1;
            if (!inRange(xIndex)) break;
            xProgress = (float(m_bounds[0][xIndex].value) - p1x) / dx;
        } else {
            if (yProgress > 1.0f) break;
            const knBound& bound = m_bounds[1][yIndex];
            if (sy > 0 ? bound.IsLower() : bound.IsUpper()) {
                const knProxy* proxy = m_proxyPool + bound.proxyId;
                // The same gap test with the axes exchanged. A box is listed when the second of
                // its two axes is entered, so the x and y branches do not both add it.
                bool crossed = sx >= 0
                                   ? proxy->lowerBounds[0] <= xIndex - 1 && proxy->upperBounds[0] >= xIndex
                                   : proxy->lowerBounds[0] <= xIndex && proxy->upperBounds[0] >= xIndex + 1;
                if (crossed) addCrossed(bound.proxyId);
            }
            if (sortKey && m_queryResultCount == maxCount && m_queryResultCount > 0 &&
                m_querySortKeys[m_queryResultCount - 1] < yProgress)
                break;
            yIndex += sy > 0 ? 1 : -1;
            if (!inRange(yIndex)) break;
            yProgress = (float(m_bounds[1][yIndex].value) - p1y) / dy;
        }
    }

    return CopyResults(userData, maxCount);
}

// Recomputes what the incremental updates maintain and asserts that it agrees: values in ascending
// order, bounds and proxies pointing at each other, and stabbing counts that match a fresh sweep.
// It changes nothing.
void knBroadPhase::Validate() const {
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const knBound* bounds = m_bounds[axis];
        std::int32_t boundCount = 2 * m_proxyCount;
        // The running number of open intervals, compared after the bound itself is counted; a lone
        // proxy gives 1 at its lower end and 0 at its upper.
        std::uint16_t stabbingCount = 0;
        for (std::int32_t i = 0; i < boundCount; ++i) {
            const knBound* bound = bounds + i;
            knAssertText(i == 0 || bounds[i - 1].value <= bound->value,
                         "i == 0 || bounds[i-1].value <= bound->value");
            if (!knAssert(bound->proxyId != kn_nullProxy) || !knAssert(bound->proxyId < m_maxProxies))
                continue;
            knAssert(m_proxyPool[bound->proxyId].IsValid());
            if (bound->IsLower() == true) {
                knAssert(m_proxyPool[bound->proxyId].lowerBounds[axis] == i);
                ++stabbingCount;
            } else {
                knAssert(m_proxyPool[bound->proxyId].upperBounds[axis] == i);
                --stabbingCount;
            }
            knAssert(bound->stabbingCount == stabbingCount);
        }
    }
}

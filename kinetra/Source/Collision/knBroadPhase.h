#pragma once
// Sort and sweep over quantised boxes. Each proxy keeps its two bounds on both axes in sorted
// arrays with stabbing counts; moving a proxy swaps its bounds past its neighbours and buffers
// the overlaps that begin or end, which the pair manager reports at Commit.
#include "Collision/knCollision.h"
#include "Collision/knPairManager.h"
#include "Common/knMath.h"

#include <cstdint>

struct knWorldSettings;

struct knBound {
    bool IsLower() const { return (value & 1) == 0; }
    bool IsUpper() const { return (value & 1) == 1; }

    std::uint16_t value;
    std::uint16_t proxyId;
    std::uint16_t stabbingCount;
};

struct knProxy {
    std::uint16_t GetNext() const { return lowerBounds[0]; }
    void SetNext(std::uint16_t next) { lowerBounds[0] = next; }
    bool IsValid() const { return overlapCount != kn_invalidCount; }

    static constexpr std::uint16_t kn_invalidCount = 0xFFFF;

    std::uint16_t lowerBounds[2], upperBounds[2];
    std::uint16_t overlapCount;
    std::uint16_t timeStamp;
    void* userData;
};

struct knBoundValues {
    std::uint16_t lowerValues[2];
    std::uint16_t upperValues[2];
};

// Keys a proxy's user data for a segment query; negative keys leave the proxy out.
using SortKeyFunc = float (*)(void* context, void* userData);

class knBroadPhase {
public:
    knBroadPhase(const knAABB& worldAABB, knPairCallback* callback, const knWorldSettings* settings);
    ~knBroadPhase();
    knBroadPhase(const knBroadPhase&) = delete;
    knBroadPhase& operator=(const knBroadPhase&) = delete;

    // True when the box overlaps the world box (touching its border only is out of range).
    bool InRange(const knAABB& aabb) const;

    // Answers kn_nullProxy (after a report) when the pool is full.
    std::uint16_t CreateProxy(const knAABB& aabb, void* userData);
    void DestroyProxy(std::int32_t proxyId);
    // Buffers the overlaps that begin or end; the caller commits.
    void MoveProxy(std::int32_t proxyId, const knAABB& aabb);
    void Commit();

    knProxy* GetProxy(std::int32_t proxyId);

    std::int32_t Query(const knAABB& aabb, void** userData, std::int32_t maxCount);
    std::int32_t QuerySegment(const knSegment& segment, void** userData, std::int32_t maxCount,
                              SortKeyFunc sortKey, void* sortContext = nullptr);

    bool TestOverlap(const knProxy* p1, const knProxy* p2) const;
    bool TestOverlap(const knBoundValues& b, const knProxy* p) const;

    // Checks every invariant of the bound arrays (reports what fails).
    void Validate() const;

    static bool s_validate;

    const knWorldSettings* m_settings;
    knPairManager m_pairManager;
    knProxy* m_proxyPool;
    std::uint16_t m_freeProxy;
    knBound* m_bounds[2];
    std::uint16_t* m_queryResults;
    float* m_querySortKeys;
    std::int32_t m_queryResultCount;
    knAABB m_worldAABB;
    knVec2 m_quantizationFactor;
    std::int32_t m_proxyCount;
    std::uint16_t m_timeStamp;
    // The pool size the arrays were built with (the live record is not read for it again).
    std::int32_t m_maxProxies;

private:
    void ComputeBounds(std::uint16_t* lowerValues, std::uint16_t* upperValues, const knAABB& aabb) const;
    void QueryAxis(std::int32_t* lowerQueryOut, std::int32_t* upperQueryOut, std::uint16_t lowerValue,
                   std::uint16_t upperValue, const knBound* bounds, std::int32_t boundCount,
                   std::int32_t axis);
    void IncrementOverlapCount(std::int32_t proxyId);
    void IncrementTimeStamp();
    void AddProxyResult(std::uint16_t proxyId, const knProxy* proxy, std::int32_t maxCount,
                        SortKeyFunc sortKey, void* sortContext);
    bool ShouldBuffer(std::int32_t movingId, std::int32_t otherId);
    std::int32_t CopyResults(void** userData, std::int32_t maxCount);
};

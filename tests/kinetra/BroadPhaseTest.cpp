/*
 * Drives the broad phase through proxy creation, moves, removal and queries, and compares the
 * pairs it reports with overlaps worked out independently. Boxes carry their table index as user
 * data, which the callback turns back into index pairs. Creating or destroying a proxy reports its
 * pairs at once, while moves are buffered until Commit, so tests that move boxes must commit
 * before they read the log. The remaining cases cover full pools, malformed boxes, odd world
 * bounds and the pair table's hashing and buffering.
 */
#include "Collision/knBroadPhase.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

using namespace kntest;

namespace {

// Records the live pairs the pair manager reports; user data are indices into a box table.
struct PairLog : knPairCallback {
    // Holds a pair from its add to its remove, so after a commit it should equal the set of
    // overlapping boxes.
    std::set<std::pair<int, int>> live;
    int adds = 0, removes = 0, badAdds = 0, badRemoves = 0;
    // Keeps one entry per add callback in arrival order, so repeats that the set would swallow
    // stay visible.
    std::vector<std::pair<int, int>> order;
    void* PairAdded(void* a, void* b) override {
        auto key = Key(a, b);
        // An insert that finds the pair already there means it was added twice without a remove
        // between.
        if (!live.insert(key).second) ++badAdds;
        ++adds;
        order.push_back(key);
        return nullptr;
    }
    void PairRemoved(void* a, void* b, void*) override {
        // erase returns 0 for a pair that is not live, which marks a remove without a matching
        // add.
        if (!live.erase(Key(a, b))) ++badRemoves;
        ++removes;
    }
    // Sorting the two indices makes (3, 1) and (1, 3) the same key, so the order of the callback's
    // arguments does not matter.
    static std::pair<int, int> Key(void* a, void* b) {
        int i = int(reinterpret_cast<std::intptr_t>(a)), j = int(reinterpret_cast<std::intptr_t>(b));
        return {std::min(i, j), std::max(i, j)};
    }
};

// The pointer is only a carrier for the index and must not be dereferenced. Index 0 travels as a
// null pointer, so these tests also rely on null user data being handed back like any other value.
void* Tag(int i) {
    return reinterpret_cast<void*>(std::intptr_t(i));
}

// A positive margin lets boxes that far apart still count as overlapping; a negative one demands
// at least that much penetration on both axes. Touching edges count at margin 0.
bool Overlap(const knAABB& a, const knAABB& b, float margin) {
    return a.lowerBound.x - margin <= b.upperBound.x && b.lowerBound.x - margin <= a.upperBound.x &&
           a.lowerBound.y - margin <= b.upperBound.y && b.lowerBound.y - margin <= a.upperBound.y;
}

// Picks the smallest power of two that is not below the pair count, so capacity - 1 works as a bit
// mask: 3 pairs give capacity 4 and mask 3, while 64 pairs give 64 and 63.
knWorldSettings SmallSettings(std::int32_t proxies, std::int32_t pairs) {
    knWorldSettings s = DefaultSettings();
    s.kn_maxProxies = proxies;
    s.kn_maxPairs = pairs;
    s.kn_tableCapacity = 1;
    while (s.kn_tableCapacity < pairs) s.kn_tableCapacity <<= 1;
    s.kn_tableMask = s.kn_tableCapacity - 1;
    return s;
}

} // namespace

TEST(BroadPhase, AgreesWithBruteForceOverRandomMovingBoxes) {
    ReportRecorder recorder;
    knWorldSettings settings = SmallSettings(256, 4096);
    PairLog log;
    knBroadPhase bp(Box(0, 0, 100, 100), &log, &settings);
    knBroadPhase::s_validate = true;

    // One quantisation step: the 100-unit world is spread over 65535 steps, about 0.0015 units
    // each. It sets the tolerance of the comparison below.
    const float cell = 100.0f / 65535.0f;
    // The fixed seed replays the same run, so a failing round can be reproduced.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-5.0f, 105.0f), size(0.5f, 8.0f), step(-2.0f, 2.0f);
    auto randomBox = [&] {
        float x = pos(rng), y = pos(rng);
        return Box(x, y, x + size(rng), y + size(rng));
    };

    std::vector<knAABB> boxes(120);
    std::vector<std::uint16_t> ids(boxes.size(), kn_nullProxy);
    for (int round = 0; round < 300; ++round) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // An empty slot tries to create a box on 0 to 5. A used slot is destroyed on 0, moved
            // on 1 to 6 and left alone on 7 to 9.
            int action = int(rng() % 10);
            if (ids[i] == kn_nullProxy) {
                if (action < 6) {
                    boxes[i] = randomBox();
                    // Positions run from -5 to 105, so a box may lie wholly outside the world. Its
                    // slot then stays empty and can try again in a later round.
                    if (bp.InRange(boxes[i])) ids[i] = bp.CreateProxy(boxes[i], Tag(int(i)));
                }
            } else if (action == 0) {
                bp.DestroyProxy(ids[i]);
                ids[i] = kn_nullProxy;
            } else if (action < 7) {
                knVec2 d(step(rng), step(rng));
                boxes[i].lowerBound += d;
                boxes[i].upperBound += d;
                // A box that wandered off the world is clamped to its border.
                knVec2 lo(0, 0), hi(100, 100);
                // The lower corner is held to -10..100 and the upper to 0..110, so a box may stick
                // out of the world but still reaches its border. For example, x from 103 to 105
                // becomes 100 to 105.
                boxes[i].lowerBound = knClamp(boxes[i].lowerBound, lo - knVec2(10, 10), hi);
                boxes[i].upperBound =
                    knMax(boxes[i].lowerBound, knClamp(boxes[i].upperBound, lo, hi + knVec2(10, 10)));
                bp.MoveProxy(ids[i], boxes[i]);
            }
        }
        // Moves only buffer their pair changes, so the log is out of date until this call.
        bp.Commit();

        // The expected overlaps are taken between boxes cut to the world, since parts outside it
        // collapse onto the border: 100 to 104 and 100 to 109 both become the single coordinate
        // 100 and meet there.
        auto clamped = [&](const knAABB& b) {
            knAABB c = b;
            c.lowerBound = knClamp(b.lowerBound, knVec2(0, 0), knVec2(100, 100));
            c.upperBound = knClamp(b.upperBound, knVec2(0, 0), knVec2(100, 100));
            return c;
        };
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (ids[i] == kn_nullProxy) continue;
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                if (ids[j] == kn_nullProxy) continue;
                bool reported = log.live.count({int(i), int(j)}) != 0;
                knAABB a = clamped(boxes[i]), b = clamped(boxes[j]);
                // Rounding to the grid shifts edges slightly, so only clear cases are judged.
                // Boxes that overlap by a full cell must be reported, boxes more than two cells
                // apart must not be, and anything between may go either way.
                if (Overlap(a, b, -cell)) {
                    ASSERT_TRUE(reported) << "round " << round << ": missed " << i << "-" << j;
                } else if (!Overlap(a, b, 2.0f * cell)) {
                    ASSERT_FALSE(reported) << "round " << round << ": stale " << i << "-" << j;
                }
            }
        }
    }
    // The flag is static and shared by all broad phases, so it is switched off again for the tests
    // that follow.
    knBroadPhase::s_validate = false;
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_EQ(log.badAdds + log.badRemoves, 0);
    // The manager's own count must match the log, which would expose a pair it holds without
    // having reported it.
    EXPECT_EQ(bp.m_pairManager.m_pairCount, int(log.live.size()));
}

TEST(BroadPhase, BoxesTouchingAtOneQuantisedCoordinateOverlap) {
    knWorldSettings settings = SmallSettings(16, 64);
    PairLog log;
    knBroadPhase bp(Box(0, 0, 65535, 65535), &log, &settings); // one unit per quantum
    bp.CreateProxy(Box(10, 10, 20, 20), Tag(0));
    bp.CreateProxy(Box(21, 10, 30, 20), Tag(1)); // upper 21 (odd), lower 20 (even): touching
    bp.CreateProxy(Box(40, 10, 50, 20), Tag(2));
    // Box 2 stays out because its lower x of 40 is well above the upper x of 30 of box 1, even
    // after rounding.
    EXPECT_EQ(log.live, (std::set<std::pair<int, int>>{{0, 1}}));
}

TEST(BroadPhase, FullPoolRefusesAProxy) {
    // A full pool used to take proxy 0xFFFF from the free list.
    ReportRecorder recorder;
    knWorldSettings settings = SmallSettings(4, 16);
    PairLog log;
    knBroadPhase bp(Box(0, 0, 10, 10), &log, &settings);
    for (int i = 0; i < 4; ++i) EXPECT_NE(bp.CreateProxy(Box(1, 1, 2, 2), Tag(i)), kn_nullProxy);
    EXPECT_EQ(bp.CreateProxy(Box(1, 1, 2, 2), Tag(4)), kn_nullProxy);
    // Saw is given the text of the failed condition, so rewording that condition in the library
    // means changing the string here too.
    EXPECT_TRUE(recorder.Saw("m_proxyCount < settings->kn_maxProxies"));
    EXPECT_EQ(bp.m_proxyCount, 4);
    // Four identical boxes all overlap each other: 4 * 3 / 2 = 6 pairs, none of them from the
    // refused fifth box.
    EXPECT_EQ(log.live.size(), 6u);
}

TEST(BroadPhase, FullPairPoolRefusesAPair) {
    ReportRecorder recorder;
    knWorldSettings settings = SmallSettings(16, 3);
    PairLog log;
    knBroadPhase bp(Box(0, 0, 10, 10), &log, &settings);
    // The first three boxes already make the pairs 0-1, 0-2 and 1-2, which fill the pool, so it is
    // the fourth box whose pairs are turned away.
    for (int i = 0; i < 4; ++i) bp.CreateProxy(Box(1, 1, 2, 2), Tag(i)); // six overlaps, room for three
    EXPECT_TRUE(recorder.Saw("m_pairCount < settings->kn_maxPairs && m_freePair != kn_nullPair"));
    EXPECT_EQ(bp.m_pairManager.m_pairCount, 3);
    EXPECT_EQ(log.live.size(), 3u);
}

TEST(BroadPhase, MoveProxyRefusesBadIdsAndBoxes) {
    ReportRecorder recorder;
    knWorldSettings settings = SmallSettings(8, 16);
    PairLog log;
    knBroadPhase bp(Box(0, 0, 10, 10), &log, &settings);
    std::uint16_t id = bp.CreateProxy(Box(1, 1, 2, 2), Tag(0));
    // A copy rather than the pointer, so that later changes to the proxy cannot alter the saved
    // state.
    knProxy before = *bp.GetProxy(id);
    std::uint16_t x0 = bp.m_bounds[0][before.lowerBounds[0]].value;
    bp.MoveProxy(kn_nullProxy, Box(3, 3, 4, 4));
    // Ids run from 0 to 7 with room for eight proxies, so 8 is the first one out of range.
    bp.MoveProxy(8, Box(3, 3, 4, 4));
    bp.MoveProxy(id, Box(4, 3, 3, 4));
    bp.MoveProxy(id, Box(std::nanf(""), 3, 4, 4));
    EXPECT_EQ(recorder.Count(), 4u);
    EXPECT_TRUE(recorder.Saw("false"));
    // The bound is looked up again through the proxy's current index, and its value must be
    // unchanged after all four refusals.
    EXPECT_EQ(bp.m_bounds[0][bp.GetProxy(id)->lowerBounds[0]].value, x0);
}

TEST(BroadPhase, CreateProxyAndQueryRefuseBoxesThatAreNotBoxes) {
    // An inverted box put its upper bound below its lower one and moved the bound arrays by a
    // negative count.
    ReportRecorder recorder;
    knWorldSettings settings = SmallSettings(8, 16);
    PairLog log;
    knBroadPhase bp(Box(0, 0, 10, 10), &log, &settings);
    const std::uint16_t kept = bp.CreateProxy(Box(1, 1, 2, 2), Tag(0));
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    // In turn: inverted in x, inverted in y, a NaN corner, one infinite corner, and infinite on
    // all sides. The last is correctly ordered, so an ordering check alone would let it through.
    const knAABB bad[] = {Box(4, 1, 3, 2), Box(1, 4, 2, 3), Box(nan, 1, 2, 2), Box(1, 1, 2, inf),
                          Box(-inf, -inf, inf, inf)};
    for (const knAABB& box : bad) {
        EXPECT_EQ(bp.CreateProxy(box, Tag(1)), kn_nullProxy);
        void* found[4];
        EXPECT_EQ(bp.Query(box, found, 4), 0);
    }
    // Each bad box is reported once by CreateProxy and once by Query, so five boxes give ten
    // reports.
    EXPECT_EQ(recorder.Count(), 2 * std::size(bad));
    EXPECT_TRUE(recorder.Saw("aabb.IsValid()"));
    EXPECT_EQ(bp.m_proxyCount, 1);
    ASSERT_NE(bp.GetProxy(kept), nullptr);
    // The arrays are as they were: a proper box still meets the kept one.
    EXPECT_NE(bp.CreateProxy(Box(1.5f, 1.5f, 3, 3), Tag(2)), kn_nullProxy);
    EXPECT_EQ(log.live, (std::set<std::pair<int, int>>{{0, 2}}));
    // With validation on, one more create has the broad phase check itself. The report count
    // staying at ten shows it found nothing wrong after the refusals.
    bp.s_validate = true;
    bp.CreateProxy(Box(5, 5, 6, 6), Tag(3));
    bp.s_validate = false;
    EXPECT_EQ(recorder.Count(), 2 * std::size(bad));
}

TEST(BroadPhase, DegenerateWorldBoxesStaySafe) {
    // A world box without width gave infinite quantisation factors.
    ReportRecorder recorder;
    knWorldSettings settings = SmallSettings(8, 16);
    PairLog log;
    knBroadPhase flat(Box(0, 0, 0, 10), &log, &settings);
    // The x axis has no extent to divide by, so its factor must be 0, and the two equal boxes
    // below must still pair up.
    EXPECT_EQ(flat.m_quantizationFactor.x, 0.0f);
    flat.CreateProxy(Box(-1, 1, 1, 2), Tag(0));
    flat.CreateProxy(Box(-1, 1, 1, 2), Tag(1));
    EXPECT_EQ(log.live.size(), 1u);

    knBroadPhase inverted(Box(10, 10, 0, 0), &log, &settings);
    EXPECT_TRUE(recorder.Saw("worldAABB.IsValid()"));
    // The box lies between the swapped corners, yet a world with its bounds inverted has to reject
    // it.
    EXPECT_FALSE(inverted.InRange(Box(1, 1, 2, 2)));
}

TEST(BroadPhase, QueriesStayCorrectAcrossTheStampWrap) {
    knWorldSettings settings = SmallSettings(8, 16);
    PairLog log;
    knBroadPhase bp(Box(0, 0, 100, 100), &log, &settings);
    bp.CreateProxy(Box(10, 10, 20, 20), Tag(0));
    bp.CreateProxy(Box(15, 15, 30, 30), Tag(1));
    bp.CreateProxy(Box(60, 60, 70, 70), Tag(2));
    void* found[8];
    // 70000 queries are more than the 65536 values a 16-bit stamp can hold. A mark left over from
    // before the wrap must not be taken for a current one, so the answer has to stay at boxes 0
    // and 1 throughout.
    for (int i = 0; i < 70000; ++i) {
        std::int32_t n = bp.Query(Box(12, 12, 18, 18), found, 8);
        ASSERT_EQ(n, 2) << "query " << i << " stamp " << bp.m_timeStamp;
    }
    EXPECT_EQ(bp.Query(Box(12, 12, 18, 18), found, 1), 1); // at most maxCount
    EXPECT_EQ(bp.Query(Box(40, 40, 50, 50), found, 8), 0);
}

TEST(BroadPhase, SegmentQueryFindsTheBoxesItCrosses) {
    ReportRecorder recorder;
    knWorldSettings settings = SmallSettings(64, 256);
    PairLog log;
    knBroadPhase bp(Box(0, 0, 100, 100), &log, &settings);
    std::vector<knAABB> boxes;
    for (int i = 0; i < 10; ++i) {
        // Box i spans x from 8i + 5 to 8i + 9, leaving gaps of 4: 5 to 9, 13 to 17, 21 to 25 and
        // so on up to 77 to 81. The line x = 22 therefore hits box 2 only, and x = 19 falls in a
        // gap.
        boxes.push_back(Box(8.0f * i + 5, 40, 8.0f * i + 9, 60));
        bp.CreateProxy(boxes.back(), Tag(i));
    }
    // Rays that start before every bound, along an axis and across it.
    knSegment seg{knVec2(1, 50), knVec2(95, 52)};
    void* found[16];
    std::int32_t n = bp.QuerySegment(seg, found, 16, nullptr);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(bp.QuerySegment(knSegment{knVec2(1, 41), knVec2(95, 41)}, found, 16, nullptr), 10);
    EXPECT_EQ(bp.QuerySegment(knSegment{knVec2(22, 95), knVec2(22, 1)}, found, 16, nullptr), 1);
    EXPECT_EQ(bp.QuerySegment(knSegment{knVec2(19, 95), knVec2(19, 1)}, found, 16, nullptr),
              0); // between boxes
    EXPECT_EQ(bp.QuerySegment(knSegment{knVec2(30, 50), knVec2(1, 50)}, found, 16, nullptr),
              4); // starts in one

    // With a sort key: negative keys drop out, the rest come nearest first, at most maxCount.
    static std::vector<float> keys;
    // Indexed by box number, so boxes 2 and 6 drop out and the four nearest are boxes 4, 1, 7 and
    // 0. The vector is static because the lambda below captures nothing.
    keys = {5, 3, -1, 8, 1, 9, -2, 4, 7, 6};
    auto key = [](void*, void* ud) { return keys[std::size_t(reinterpret_cast<std::intptr_t>(ud))]; };
    n = bp.QuerySegment(seg, found, 4, key);
    ASSERT_EQ(n, 4);
    float last = -1.0f;
    for (int i = 0; i < n; ++i) {
        float k = keys[std::size_t(reinterpret_cast<std::intptr_t>(found[i]))];
        // Strictly rising keys prove both the order and that no box is returned twice.
        EXPECT_GT(k, last);
        last = k;
    }
    EXPECT_EQ(last, 5.0f); // keys 1, 3, 4, 5 of 1, 3, 4, 5, 6, 7, 8, 9

    // A start far outside the world box is brought to its border, not converted out of range.
    EXPECT_GE(bp.QuerySegment(knSegment{knVec2(-1e30f, 50), knVec2(95, 50)}, found, 16, nullptr), 0);
    // A segment of zero length has no direction to follow, and this must be reported.
    bp.QuerySegment(knSegment{knVec2(5, 5), knVec2(5, 5)}, found, 16, nullptr);
    EXPECT_TRUE(recorder.Saw("sx!=0||sy!=0"));
}

TEST(PairManager, HashesToTheExpectedBuckets) {
    // A bucket is the low bits of the hash, so both masks check one value: 1364 - 1024 = 340. For
    // (2, 5) the result 765 is below 1024 and fits either mask unchanged.
    EXPECT_EQ(knPairManager::Hash(0, 1) & 1023, 340u);
    EXPECT_EQ(knPairManager::Hash(0, 1) & 4095, 1364u);
    EXPECT_EQ(knPairManager::Hash(2, 5) & 1023, 765u);
    EXPECT_EQ(knPairManager::Hash(2, 5) & 4095, 765u);
}

TEST(PairManager, BufferingReportsEachNetChangeOnce) {
    knWorldSettings settings = SmallSettings(8, 16);
    PairLog log;
    knBroadPhase bp(Box(0, 0, 100, 100), &log, &settings);
    std::uint16_t a = bp.CreateProxy(Box(10, 10, 20, 20), Tag(1));
    std::uint16_t b = bp.CreateProxy(Box(50, 10, 60, 20), Tag(0));
    knPairManager& pm = bp.m_pairManager;

    // Added and removed before a commit: nothing is reported.
    bp.MoveProxy(b, Box(15, 10, 25, 20));
    // Moving apart again before the commit cancels the new pair, and the manager must also give
    // its slot back, hence the count of 0.
    bp.MoveProxy(b, Box(50, 10, 60, 20));
    bp.Commit();
    EXPECT_EQ(log.adds, 0);
    EXPECT_EQ(pm.m_pairCount, 0);

    // The pair (1, 0) reaches the callback in proxy-id order.
    bp.MoveProxy(b, Box(15, 10, 25, 20));
    bp.Commit();
    EXPECT_EQ(log.order, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_TRUE(pm.Find(b, a) && pm.Find(b, a)->IsFinal());

    // A final pair removed and added back: still final, buffered once, nothing reported.
    bp.MoveProxy(b, Box(50, 10, 60, 20));
    bp.MoveProxy(b, Box(15, 10, 25, 20));
    // The pair changed twice but may sit in the buffer only once, or the commit would process it
    // twice.
    EXPECT_EQ(pm.m_pairBufferCount, 1);
    bp.Commit();
    EXPECT_EQ(log.adds, 1);
    EXPECT_EQ(log.removes, 0);

    // Destroying a proxy reports the lost pair straight away, with no separate Commit.
    bp.DestroyProxy(b);
    EXPECT_EQ(log.removes, 1);
    EXPECT_EQ(pm.m_pairCount, 0);
}

TEST(PairManager, BadTableCapacitiesAreReportedAndMadeSound) {
    struct Case {
        std::int32_t capacity;
        const char* text;
    };
    // 1000 is large enough but not a power of two; 8 is a power of two but smaller than the 64
    // pairs asked for.
    const Case kCases[] = {
        {1000, "knIsPowerOfTwo(set->kn_tableCapacity) == true"},
        {8, "set->kn_tableCapacity >= set->kn_maxPairs"},
    };
    for (const Case& c : kCases) {
        ReportRecorder recorder;
        knWorldSettings settings = SmallSettings(64, 64);
        settings.kn_tableCapacity = c.capacity;
        settings.kn_tableMask = 0xFFFF; // a mask that would index past any table
        PairLog log;
        knBroadPhase bp(Box(0, 0, 10, 10), &log, &settings);
        EXPECT_TRUE(recorder.Saw(c.text)) << c.capacity;
        EXPECT_TRUE(knIsPowerOfTwo(bp.m_pairManager.m_tableCapacity));
        EXPECT_GE(bp.m_pairManager.m_tableCapacity, 64);
        // The mask must come from the corrected capacity and not from the settings: a capacity of
        // 64 needs 63, and 0xFFFF would reach far outside the table.
        EXPECT_EQ(bp.m_pairManager.m_tableMask, bp.m_pairManager.m_tableCapacity - 1);
        for (int i = 0; i < 10; ++i) bp.CreateProxy(Box(1, 1, 2, 2), Tag(i));
        // Ten identical boxes give 10 * 9 / 2 = 45 pairs, which fit the pool of 64, so none may be
        // lost in the corrected table.
        EXPECT_EQ(log.live.size(), 45u);
    }
}

/*
 * Keeps a pool of proxy pairs, found through a hash table, and turns a run of overlap changes into
 * settled reports to a callback. AddBufferedPair and RemoveBufferedPair only flag a pair and queue
 * it once; Commit then reports the net result and frees the pairs that ended up removed. Pool,
 * hash chains and free list are linked by 16-bit indices, and a pair's next field serves whichever
 * list it is on. Initialize must run before pairs can be stored.
 */
#include "Collision/knPairManager.h"

#include "Collision/knBroadPhase.h"
#include "Common/knSettings.h"

#include <utility>

static const char* const kn_unit = "Source\\Collision\\knPairManager";

// Packs both ids into one key, which is distinct per pair only while ids fit in 16 bits, then
// mixes the bits so that the caller's mask can use the low ones. The order of the ids matters, so
// callers put the smaller first.
std::uint32_t knPairManager::Hash(std::uint32_t id1, std::uint32_t id2) {
    std::uint32_t key = (id2 << 16) | id1;
    key = ~key + (key << 15);
    key = key ^ (key >> 12);
    key = key + (key << 2);
    key = key ^ (key >> 4);
    key = key * 2057;
    key = key ^ (key >> 16);
    return key;
}

static bool Equals(const knPair& pair, std::int32_t id1, std::int32_t id2) {
    return pair.proxyId1 == id1 && pair.proxyId2 == id2;
}

knPairManager::knPairManager()
    : m_settings(nullptr), m_broadPhase(nullptr), m_callback(nullptr), m_pairs(nullptr),
      m_freePair(kn_nullPair), m_pairCount(0), m_pairBuffer(nullptr), m_pairBufferCount(0),
      m_hashTable(nullptr), m_maxPairs(0), m_tableCapacity(0), m_tableMask(0) {}

knPairManager::~knPairManager() {
    knFree(m_hashTable);
    knFree(m_pairs);
    knFree(m_pairBuffer);
}

void knPairManager::Initialize(knBroadPhase* broadPhase, knPairCallback* callback,
                               const knWorldSettings* set) {
    m_settings = set;
    knAssert(knIsPowerOfTwo(set->kn_tableCapacity) == true);
    knAssert(set->kn_tableCapacity >= set->kn_maxPairs);

    // A record that breaks the table invariants has been reported; the tables are still built
    // to a sound size: pairs within the 16-bit index range, and a power-of-two table at least
    // as large, whose mask is derived from its own size.
    m_maxPairs = set->kn_maxPairs < 1 ? 1 : set->kn_maxPairs > kn_pairLimit ? kn_pairLimit : set->kn_maxPairs;
    // Rounds up to a power of two, within the table limit: a wanted size of 1000 gives 1024 and a
    // mask of 1023. Masking a hash reaches every slot only with such a size.
    std::int32_t capacity = 1;
    std::int32_t wanted = set->kn_tableCapacity > m_maxPairs ? set->kn_tableCapacity : m_maxPairs;
    while (capacity < wanted && capacity < kn_tableLimit) capacity <<= 1;
    m_tableCapacity = capacity;
    m_tableMask = capacity - 1;

    m_pairBuffer = static_cast<knBufferedPair*>(knAlloc(std::int32_t(m_maxPairs * sizeof(knBufferedPair))));
    m_pairs = static_cast<knPair*>(knAlloc(std::int32_t(m_maxPairs * sizeof(knPair))));
    m_hashTable = static_cast<std::uint16_t*>(knAlloc(std::int32_t(m_tableCapacity * sizeof(std::uint16_t))));
    if (!m_pairBuffer || !m_pairs || !m_hashTable) {
        // No memory: every pair will be refused.
        m_maxPairs = 0;
        m_freePair = kn_nullPair;
    } else {
        for (std::int32_t i = 0; i < m_tableCapacity; ++i) m_hashTable[i] = kn_nullPair;
        m_freePair = 0;
        // Threads all pairs into the free list. With three pairs the links are 1, 2 and then the
        // null index set after the loop.
        for (std::int32_t i = 0; i < m_maxPairs; ++i) {
            m_pairs[i].proxyId1 = kn_nullProxy;
            m_pairs[i].proxyId2 = kn_nullProxy;
            m_pairs[i].userData = nullptr;
            m_pairs[i].status = 0;
            m_pairs[i].next = std::uint16_t(i + 1);
        }
        m_pairs[m_maxPairs - 1].next = kn_nullPair;
    }
    m_pairCount = 0;
    m_pairBufferCount = 0;
    m_broadPhase = broadPhase;
    m_callback = callback;
}

// Expects ids already in ascending order and a hash already masked to the table size; the overload
// below does both.
knPair* knPairManager::Find(std::int32_t id1, std::int32_t id2, std::uint32_t hash) {
    if (!m_hashTable) return nullptr;
    std::int32_t index = m_hashTable[hash];
    while (index != kn_nullPair && Equals(m_pairs[index], id1, id2) == false) index = m_pairs[index].next;
    if (index == kn_nullPair) return nullptr;
    knAssertText(index < m_maxPairs, "index < settings->kn_maxPairs");
    return m_pairs + index;
}

knPair* knPairManager::Find(std::int32_t id1, std::int32_t id2) {
    if (id1 > id2) std::swap(id1, id2);
    std::uint32_t hash = Hash(std::uint32_t(id1), std::uint32_t(id2)) & std::uint32_t(m_tableMask);
    return Find(id1, id2, hash);
}

// Returns the existing pair untouched when there is one, so adding twice is harmless; null means
// that the pool is full.
knPair* knPairManager::AddPair(std::int32_t id1, std::int32_t id2) {
    if (id1 > id2) std::swap(id1, id2);
    std::uint32_t hash = Hash(std::uint32_t(id1), std::uint32_t(id2)) & std::uint32_t(m_tableMask);
    if (knPair* pair = Find(id1, id2, hash)) return pair;

    // A full pool has no pair to give: the overlap is refused.
    if (!knAssertText(m_pairCount < m_maxPairs && m_freePair != kn_nullPair,
                      "m_pairCount < settings->kn_maxPairs && m_freePair != kn_nullPair"))
        return nullptr;

    std::uint16_t index = m_freePair;
    knPair* pair = m_pairs + index;
    // The free list must move on before next is overwritten with the hash chain link.
    m_freePair = pair->next;
    pair->proxyId1 = std::uint16_t(id1);
    pair->proxyId2 = std::uint16_t(id2);
    pair->status = 0;
    pair->userData = nullptr;
    pair->next = m_hashTable[hash];
    m_hashTable[hash] = index;
    ++m_pairCount;
    return pair;
}

// Returns the pair's user data, or null when the pair is not found.
void* knPairManager::RemovePair(std::int32_t id1, std::int32_t id2) {
    knAssert(m_pairCount > 0);
    if (id1 > id2) std::swap(id1, id2);
    std::uint32_t hash = Hash(std::uint32_t(id1), std::uint32_t(id2)) & std::uint32_t(m_tableMask);
    // Points at the link itself instead of the pair, so the head of a chain and a later entry are
    // unlinked by the same assignment.
    std::uint16_t* node = &m_hashTable[hash];
    while (*node != kn_nullPair) {
        if (Equals(m_pairs[*node], id1, id2)) {
            std::uint16_t index = *node;
            knPair* pair = m_pairs + index;
            *node = pair->next;
            void* userData = pair->userData;
            // The chain has already been closed around this pair, so next can now join it to the
            // free list. The slot becomes the first one AddPair hands out.
            pair->next = m_freePair;
            pair->proxyId1 = kn_nullProxy;
            pair->proxyId2 = kn_nullProxy;
            pair->userData = nullptr;
            pair->status = 0;
            m_freePair = index;
            --m_pairCount;
            return userData;
        }
        node = &m_pairs[*node].next;
    }
    knAssert(false);
    return nullptr;
}

// Clearing the removed flag at the end makes an add cancel a removal queued earlier in the same
// batch.
void knPairManager::AddBufferedPair(std::int32_t id1, std::int32_t id2) {
    knAssert(id1 != kn_nullProxy && id2 != kn_nullProxy);
    knAssertText(m_pairBufferCount < m_maxPairs, "m_pairBufferCount < settings->kn_maxPairs");

    knPair* pair = AddPair(id1, id2);
    if (!pair) return;

    // A pair found outside the buffer here is expected to be new; one that was already reported
    // should not be added again without a removal first.
    if (pair->IsBuffered() == false) {
        knAssert(pair->IsFinal() == false);
        // The buffer holds at most one entry per pair in use, so it has room for this one.
        if (m_pairBufferCount >= m_maxPairs) return;
        pair->SetBuffered();
        m_pairBuffer[m_pairBufferCount].proxyId1 = pair->proxyId1;
        m_pairBuffer[m_pairBufferCount].proxyId2 = pair->proxyId2;
        ++m_pairBufferCount;
        knAssert(m_pairBufferCount <= m_pairCount);
    }
    pair->ClearRemoved();
}

// Leaves the pair in the table, because Commit still needs its user data for the report.
void knPairManager::RemoveBufferedPair(std::int32_t id1, std::int32_t id2) {
    knAssert(id1 != kn_nullProxy && id2 != kn_nullProxy);
    knAssertText(m_pairBufferCount < m_maxPairs, "m_pairBufferCount < settings->kn_maxPairs");

    knPair* pair = Find(id1, id2);
    if (pair == nullptr) return; // never added

    if (pair->IsBuffered() == false) {
        // Outside the buffer, a pair has been through Commit, so its addition should already have
        // been reported.
        knAssert(pair->IsFinal() == true);
        if (m_pairBufferCount >= m_maxPairs) return;
        pair->SetBuffered();
        m_pairBuffer[m_pairBufferCount].proxyId1 = pair->proxyId1;
        m_pairBuffer[m_pairBufferCount].proxyId2 = pair->proxyId2;
        ++m_pairBufferCount;
        knAssert(m_pairBufferCount <= m_pairCount);
    }
    pair->SetRemoved();
}

// Reports in a first pass and frees in a second. A pair added and removed within one batch is
// freed without a report, and one removed and added again keeps its user data with no report
// either.
void knPairManager::Commit() {
    // Rises at most once per entry read, so writing the removal list over the buffer touches only
    // entries already handled. For remove, keep, remove, the third entry lands in slot 1.
    std::int32_t removeCount = 0;
    knProxy* proxies = m_broadPhase->m_proxyPool;
    std::int32_t maxProxies = m_broadPhase->m_maxProxies;

    for (std::int32_t i = 0; i < m_pairBufferCount; ++i) {
        knPair* pair = Find(m_pairBuffer[i].proxyId1, m_pairBuffer[i].proxyId2);
        if (!knAssertText(pair && pair->IsBuffered(), "pair->IsBuffered()")) continue;
        // Lets the pair be queued again in a later batch.
        pair->ClearBuffered();

        if (!knAssertText(
                pair->proxyId1 < maxProxies && pair->proxyId2 < maxProxies,
                "pair->proxyId1 < settings->kn_maxProxies && pair->proxyId2 < settings->kn_maxProxies"))
            continue;
        knProxy* proxy1 = proxies + pair->proxyId1;
        knProxy* proxy2 = proxies + pair->proxyId2;
        knAssert(proxy1->IsValid());
        knAssert(proxy2->IsValid());

        if (pair->IsRemoved()) {
            if (pair->IsFinal() == true)
                m_callback->PairRemoved(proxy1->userData, proxy2->userData, pair->userData);
            // The buffer is reused in place for the pairs to free once every report is made.
            m_pairBuffer[removeCount].proxyId1 = pair->proxyId1;
            m_pairBuffer[removeCount].proxyId2 = pair->proxyId2;
            ++removeCount;
        } else {
            knAssert(m_broadPhase->TestOverlap(proxy1, proxy2) == true);
            if (pair->IsFinal() == false) {
                // What the callback returns is kept on the pair and handed back to PairRemoved
                // later.
                pair->userData = m_callback->PairAdded(proxy1->userData, proxy2->userData);
                pair->SetFinal();
            }
        }
    }

    // The returned user data can be dropped, as PairRemoved has already received it for every pair
    // that was final.
    for (std::int32_t i = 0; i < removeCount; ++i)
        RemovePair(m_pairBuffer[i].proxyId1, m_pairBuffer[i].proxyId2);
    m_pairBufferCount = 0;
}

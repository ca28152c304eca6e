#pragma once
// The broad phase's record of which proxy pairs overlap. Additions and removals are buffered
// as proxies move and reported once per net change at Commit, through the pair callback.
#include <cstdint>

struct knWorldSettings;
class knBroadPhase;

constexpr std::uint16_t kn_nullPair = 0xFFFF;
constexpr std::uint16_t kn_nullProxy = 0xFFFF;

struct knPair {
    enum : std::uint16_t {
        e_pairBuffered = 0x0001,
        e_pairRemoved = 0x0002,
        e_pairFinal = 0x0004,
    };

    void SetBuffered() { status |= e_pairBuffered; }
    void ClearBuffered() { status &= ~e_pairBuffered; }
    bool IsBuffered() const { return (status & e_pairBuffered) != 0; }
    void SetRemoved() { status |= e_pairRemoved; }
    void ClearRemoved() { status &= ~e_pairRemoved; }
    bool IsRemoved() const { return (status & e_pairRemoved) != 0; }
    void SetFinal() { status |= e_pairFinal; }
    bool IsFinal() const { return (status & e_pairFinal) != 0; }

    void* userData;
    std::uint16_t proxyId1; // always <= proxyId2
    std::uint16_t proxyId2;
    std::uint16_t next;
    std::uint16_t status;
};

struct knBufferedPair {
    std::uint16_t proxyId1;
    std::uint16_t proxyId2;
};

class knPairCallback {
public:
    virtual ~knPairCallback() = default;
    // Answers the pair's user data; the arguments are the two proxies' user data.
    virtual void* PairAdded(void* proxyUserData1, void* proxyUserData2) = 0;
    virtual void PairRemoved(void* proxyUserData1, void* proxyUserData2, void* pairUserData) = 0;
    // Asked by the broad phase before it buffers a new overlap (the first proxy is the one being
    // created or moved): a pair refused here never exists as a pair.
    virtual bool ShouldBuffer(void* proxyUserData1, void* proxyUserData2) {
        (void)proxyUserData1, (void)proxyUserData2;
        return true;
    }
};

class knPairManager {
public:
    knPairManager();
    ~knPairManager();
    knPairManager(const knPairManager&) = delete;
    knPairManager& operator=(const knPairManager&) = delete;

    void Initialize(knBroadPhase* broadPhase, knPairCallback* callback, const knWorldSettings* settings);

    void AddBufferedPair(std::int32_t id1, std::int32_t id2);
    void RemoveBufferedPair(std::int32_t id1, std::int32_t id2);
    void Commit();

    knPair* Find(std::int32_t id1, std::int32_t id2);

    static std::uint32_t Hash(std::uint32_t id1, std::uint32_t id2);

    const knWorldSettings* m_settings;
    knBroadPhase* m_broadPhase;
    knPairCallback* m_callback;
    knPair* m_pairs;
    std::uint16_t m_freePair;
    std::int32_t m_pairCount;
    knBufferedPair* m_pairBuffer;
    std::int32_t m_pairBufferCount;
    std::uint16_t* m_hashTable;

    // Sizes the arrays were built with; the live record is never consulted for them again, so
    // a record changed between steps cannot make an index pass the end of a table.
    std::int32_t m_maxPairs;
    std::int32_t m_tableCapacity;
    std::int32_t m_tableMask;

private:
    knPair* Find(std::int32_t id1, std::int32_t id2, std::uint32_t hash);
    knPair* AddPair(std::int32_t id1, std::int32_t id2);
    void* RemovePair(std::int32_t id1, std::int32_t id2);
};

// Global atoms: a counted table of names and their numbers.
#include "platform/Atoms.h"

#include "platform/Text.h"

#include <mutex>
#include <vector>

namespace {

constexpr uint16_t kFirstAtom = 0xC000;
// 0xC000 + 0x4000 is 0x10000, so the last number is 0xFFFF and every atom fits 16 bits.
constexpr size_t kAtomCount = 0x4000;
constexpr size_t kMaxNameLength = 255;

struct AtomEntry {
    std::string name;
    unsigned count = 0; // 0: the number is free
};

struct AtomTable {
    std::mutex mutex;
    std::vector<AtomEntry> entries; // index = atom - 0xC000
};

AtomTable& Table() {
    // Never deleted, so atoms still work while other static objects are being destroyed.
    static AtomTable* table = new AtomTable;
    return *table;
}

// The caller holds the mutex. Free entries are passed over, so a deleted name is not found.
int IndexOf(const AtomTable& t, std::string_view name) {
    for (size_t i = 0; i < t.entries.size(); ++i)
        if (t.entries[i].count && PlEqualsNoCase(t.entries[i].name, name)) return int(i);
    return -1;
}

} // namespace

uint16_t PlAddAtom(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return 0;
    AtomTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (int i = IndexOf(t, name); i >= 0) {
        t.entries[size_t(i)].count++;
        return uint16_t(kFirstAtom + i);
    }
    // The lowest free number is reused: with 0xC001 free, the next new name gets it. Otherwise i
    // ends at the table's size and one entry is added.
    size_t i = 0;
    while (i < t.entries.size() && t.entries[i].count) ++i;
    // Reached only when all 16384 numbers are in use.
    if (i == kAtomCount) return 0;
    if (i == t.entries.size()) t.entries.emplace_back();
    t.entries[i] = {std::string(name), 1};
    return uint16_t(kFirstAtom + i);
}

uint16_t PlFindAtom(std::string_view name) {
    AtomTable& t = Table();
    std::lock_guard lock(t.mutex);
    int i = IndexOf(t, name);
    return i < 0 ? 0 : uint16_t(kFirstAtom + i);
}

bool PlDeleteAtom(uint16_t atom) {
    AtomTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (atom < kFirstAtom || size_t(atom - kFirstAtom) >= t.entries.size()) return false;
    AtomEntry& e = t.entries[atom - kFirstAtom];
    if (!e.count) return false;
    // The entry itself stays, because removing it would shift the numbers of the atoms after it.
    if (--e.count == 0) e.name.clear();
    return true;
}

std::string PlGetAtomName(uint16_t atom) {
    AtomTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (atom < kFirstAtom || size_t(atom - kFirstAtom) >= t.entries.size()) return {};
    const AtomEntry& e = t.entries[atom - kFirstAtom];
    return e.count ? e.name : std::string();
}

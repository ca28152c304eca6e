/*
 * Hands the counting, remapping and loading of bank items on to the resource banks, and notes
 * beside them which items were asked for. Counting marks each word in g_askedResources; the update
 * or add step then copies those marks to g_loadedResources, which the query reads.
 * TracedAllocResourceUses empties the asked marks, so it has to come before each round of
 * counting. The marks are shared by the whole program and say that an item was asked for, not that
 * its load succeeded.
 */
#include "player/display/TracedResources.h"

#include "player/display/ResourceBanks.h"
#include "player/runtime/AppList.h"

#include <array>

// The banks' own arrays are the uses of each type; the loaded flags are kept for who asks.
namespace {
// Which bank items are loaded, by type.
std::array<std::vector<bool>, 4> g_loadedResources;

intptr_t CountsOf(intptr_t arrays) {
    return arrays ? reinterpret_cast<intptr_t>(&reinterpret_cast<ResourceUseArrays*>(arrays)->uses) : 0;
}
// The words counted since the arrays were made, whether or not the banks hold such items.
std::array<std::vector<bool>, 4> g_askedResources;
void NoteAsked(const uint16_t* item, intptr_t type) {
    // 0xFFFF names no item; marking it would also grow the array to 65536 entries.
    if (!item || type < 0 || type >= 4 || *item == 0xFFFF) return;
    std::vector<bool>& asked = g_askedResources[size_t(type)];
    if (asked.size() <= *item) asked.resize(size_t(*item) + 1, false);
    asked[*item] = true;
}
// A frame change (keep false) starts the flags afresh; objects made later (keep true) add to them.
void NoteUsed(bool keep) {
    for (size_t t = 0; t < 4; ++t) {
        if (!keep) g_loadedResources[t].clear();
        // The array only grows, so kept flags of higher items survive a shorter round.
        if (g_loadedResources[t].size() < g_askedResources[t].size())
            g_loadedResources[t].resize(g_askedResources[t].size(), false);
        for (size_t i = 0; i < g_askedResources[t].size(); ++i)
            if (g_askedResources[t][i]) g_loadedResources[t][i] = true;
    }
}
} // namespace

bool TracedAllocResourceUses(ResourceUseArrays* arrays) {
    for (std::vector<bool>& asked : g_askedResources) asked.clear();
    return PrepareResourceUseCounts(GetCurrentApp(), &arrays->uses);
}

intptr_t TracedCountResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    NoteAsked(item, type);
    return CountResourceUse(item, type, CountsOf(arrays), b);
}

intptr_t TracedCountKeptResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    NoteAsked(item, type);
    return CountResourceHandleUse(item, type, CountsOf(arrays), b);
}

intptr_t TracedRemapResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    return RemapResourceHandle(item, type, CountsOf(arrays), b);
}

void TracedUpdateFrameResources(AppRecord* app, ResourceUseArrays* arrays) {
    NoteUsed(false);
    UpdateFrameResources(app, &arrays->uses);
}

void TracedAddResources(AppRecord* app, ResourceUseArrays* arrays) {
    NoteUsed(true);
    AddResources(app, &arrays->uses);
}

bool TracedResourceLoaded(int type, uint32_t item) {
    if (type < 0 || type >= 4) return false;
    const std::vector<bool>& loaded = g_loadedResources[size_t(type)];
    return item < loaded.size() && loaded[item];
}

// Reads the input as a transition record. A record that is read must name its plug-in and its
// parameter data inside the input; reading past it is a finding.
#include "player/transitions/TransitionPlugins.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TransitionRecord record;
    if (!ReadTransitionRecord(data, size, &record)) return 0;
    const auto* name = reinterpret_cast<const uint8_t*>(record.pluginName.data());
    if (record.pluginName.empty() || name < data || name + record.pluginName.size() >= data + size) std::abort();
    if (record.parameters && (record.parameters < data || record.parameterSize > size_t(data + size - record.parameters)))
        std::abort();
    volatile uint8_t sink = 0;
    for (char c : record.pluginName) sink = sink ^ uint8_t(c);
    for (uint32_t i = 0; i < record.parameterSize && record.parameters; ++i) sink = sink ^ record.parameters[i];
    return 0;
}

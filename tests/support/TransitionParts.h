#pragma once
// Transition records (frame chunks 0x333B and 0x333C, and the appear and disappear records of an
// object's properties) from readable descriptions. The test plug-in "zrfades" makes identifier
// 1, a cross-fade, and 2, a wipe.
#include "tests/support/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zrtest {

inline constexpr uint32_t kCrossFade = 1, kWipe = 2;
inline constexpr char kFadesPlugin[] = "zrfades";

struct TransitionSpec {
    std::string plugin = kFadesPlugin;
    uint32_t identifier = kCrossFade;
    int32_t duration = 200;
    bool plainColour = false;
    uint32_t colour = 0;
    Bytes parameters;
    // Offsets as they are written, in place of the true ones (damaged records).
    std::optional<uint32_t> nameOffset, parametersOffset, parameterSize;
};
// The 32-byte fixed part, the plug-in name, then the parameter data.
Bytes TransitionRecordBody(const TransitionSpec& spec);

// A properties block with appear and disappear records put after it, their offsets at 54 and
// 58 and the total size at 0 brought up to date.
Bytes WithObjectTransitions(const Bytes& properties, const std::optional<TransitionSpec>& appear,
                            const std::optional<TransitionSpec>& disappear = std::nullopt);

} // namespace zrtest

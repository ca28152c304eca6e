/*
 * Writes transition records and appends them to an object's properties. Offsets inside a record
 * count from the record's start, while those patched into the properties count from the block's
 * start.
 */
#include "tests/support/TransitionParts.h"

namespace zrtest {

Bytes TransitionRecordBody(const TransitionSpec& spec) {
    constexpr uint32_t kFixed = 32;
    const uint32_t nameAt = kFixed;
    // For "zrfades", 7 characters and the terminator, this is 32 + 8 = 40.
    const uint32_t parametersAt = nameAt + uint32_t(spec.plugin.size()) + 1;
    Bytes b;
    b.u32(0)
        .u32(spec.identifier)
        .i32(spec.duration)
        .u32(spec.plainColour ? 1 : 0)
        .u32(spec.colour)
        .u32(spec.nameOffset.value_or(nameAt))
        .u32(spec.parametersOffset.value_or(spec.parameters.size() ? parametersAt : 0))
        .u32(spec.parameterSize.value_or(uint32_t(spec.parameters.size())));
    b.cstr(spec.plugin).raw(spec.parameters);
    return b;
}

Bytes WithObjectTransitions(const Bytes& properties, const std::optional<TransitionSpec>& appear,
                            const std::optional<TransitionSpec>& disappear) {
    Bytes out = properties;
    auto place = [&out](size_t field, const std::optional<TransitionSpec>& spec) {
        // An absent record adds no bytes and leaves its offset field as it was.
        if (!spec) return;
        while (out.size() % 4) out.u8(0);
        out.patchU32(field, uint32_t(out.size()));
        out.raw(TransitionRecordBody(*spec));
    };
    place(54, appear);
    place(58, disappear);
    // Comes last, so that the size covers both records and their padding.
    out.patchU32(0, uint32_t(out.size()));
    return out;
}

} // namespace zrtest

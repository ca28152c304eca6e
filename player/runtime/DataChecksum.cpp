#include "player/runtime/DataChecksum.h"

#include "base/ByteStream.h"
#include "zrvs2/ZsFormats.h"

#include <bit>

namespace {
constexpr unsigned kRotation = zs_format::kChecksumRotation;
// The whole words are counted before the loops: the loads need no bounds test of their own.
using byte_order::LoadU32;
} // namespace

uint32_t DataChecksum(uint32_t sum, const void* block, size_t size) {
    const auto* p = static_cast<const uint8_t*>(block);
    size_t words = size / 4;
    // The value is one dependent chain (rotate, add); unrolling only trims the loop overhead.
    for (; words >= 4; words -= 4, p += 16) {
        sum = std::rotl(sum, kRotation) + LoadU32(p);
        sum = std::rotl(sum, kRotation) + LoadU32(p + 4);
        sum = std::rotl(sum, kRotation) + LoadU32(p + 8);
        sum = std::rotl(sum, kRotation) + LoadU32(p + 12);
    }
    for (; words > 0; --words, p += 4) sum = std::rotl(sum, kRotation) + LoadU32(p);
    for (size_t rest = size % 4; rest > 0; --rest, ++p) sum = std::rotl(sum, kRotation) + *p;
    return sum;
}

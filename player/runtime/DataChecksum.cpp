#include "player/runtime/DataChecksum.h"

#include "zrvs2/ZsFormats.h"

#include <bit>
#include <cstring>

namespace {
constexpr unsigned kRotation = zs_format::kChecksumRotation;

inline uint32_t LoadLittle32(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}
} // namespace

uint32_t DataChecksum(uint32_t sum, const void* block, size_t size) {
    const auto* p = static_cast<const uint8_t*>(block);
    size_t words = size / 4;
    // The value is one dependent chain (rotate, add); unrolling only trims the loop overhead.
    for (; words >= 4; words -= 4, p += 16) {
        sum = std::rotl(sum, kRotation) + LoadLittle32(p);
        sum = std::rotl(sum, kRotation) + LoadLittle32(p + 4);
        sum = std::rotl(sum, kRotation) + LoadLittle32(p + 8);
        sum = std::rotl(sum, kRotation) + LoadLittle32(p + 12);
    }
    for (; words > 0; --words, p += 4) sum = std::rotl(sum, kRotation) + LoadLittle32(p);
    for (size_t rest = size % 4; rest > 0; --rest, ++p) sum = std::rotl(sum, kRotation) + *p;
    return sum;
}

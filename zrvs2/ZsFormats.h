#pragma once
// Our choices for the stored formats that the player leaves open. The loader and the tool
// that writes application files (tests/support) both read them from here, so the two can
// never disagree.
#include <bit>
#include <cstdint>

namespace zs_format {

// Compressed chunk bodies are zlib streams (deflate with the zlib header and its Adler-32
// check), so a damaged body is detected rather than unpacked into garbage.
constexpr int kChunkCompressionLevel = 6;
// Deflate never unpacks more than 1032 bytes from one packed byte; a declared unpacked size
// beyond that ratio is a lie and is refused before any memory is reserved for it.
constexpr uint64_t kMaxUnpackRatio = 1032;
constexpr uint64_t kMinPackedSlack = 64; // room for the stream header and a tiny body

// The data checksum: rotate the running value left by kChecksumRotation bits, then add the
// next 32-bit word (then each trailing byte). The stored checksum has its low byte combined
// by exclusive or with kChecksumMask.
constexpr unsigned kChecksumRotation = 7;
constexpr uint32_t kChecksumStart = 0x5A2E3C71u;
constexpr uint8_t kChecksumMask = 0xA5;

// A double global value (type byte non-zero) in its 4-byte slot of the global values block:
// the value as a 32-bit float, the only number a 4-byte slot can hold whole.
constexpr double GlobalDoubleFromSlot(uint32_t slot) {
    return double(std::bit_cast<float>(slot));
}
constexpr uint32_t GlobalDoubleToSlot(double value) {
    return std::bit_cast<uint32_t>(float(value));
}

} // namespace zs_format

#pragma once
// Big-endian loads, for the few fields stored so: outside formats (a MIDI file's header and track
// sizes, a PNG's chunks, a JPEG's segment lengths) and, of our own, the mouse record of an input
// recording (each coordinate high byte first). Every other stored format of our own is
// little-endian and goes through ByteStream.h. Unchecked: the caller has checked the room.
#include <cstdint>

namespace byte_order {

inline uint16_t LoadBeU16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t LoadBeU32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace byte_order

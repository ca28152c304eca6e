#pragma once
// The first 20 bytes of every extension object's stored data (its edit data, inside the
// definition's properties in the application file). Written by the authoring tool and by a
// plug-in's UpdateEditStructure; read by the player (version, size) and by the plug-ins. Stored
// little-endian: always read and written through these helpers, never by copying the record.
// The player hands edit data to a plug-in only when its total size is at least the header's and
// lies inside the block the player holds, so a plug-in may trust totalSize.
#include <cstddef>
#include <cstdint>

inline constexpr size_t kExtensionEditHeaderSize = 20;

struct ExtensionEditHeader {
    uint32_t totalSize; // bytes of the whole edit data, header included
    uint32_t word4;     // not read by the player
    uint32_t version;
    uint32_t word12; // not read by the player
    uint32_t word16; // not read by the player
};
// Five 32-bit fields: nothing to pad, so the record mirrors the stored bytes field for field.
static_assert(sizeof(ExtensionEditHeader) == kExtensionEditHeaderSize);

namespace ExtensionEditDetail {
inline uint32_t ReadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
inline void WriteU32(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}
} // namespace ExtensionEditDetail

// False, and *header untouched, when fewer than 20 bytes are given.
inline bool ReadExtensionEditHeader(const uint8_t* data, size_t size, ExtensionEditHeader* header) {
    using ExtensionEditDetail::ReadU32;
    if (!data || size < kExtensionEditHeaderSize) return false;
    *header = {ReadU32(data), ReadU32(data + 4), ReadU32(data + 8), ReadU32(data + 12), ReadU32(data + 16)};
    return true;
}

// False, and nothing written, when the buffer has less than 20 bytes of room.
inline bool WriteExtensionEditHeader(const ExtensionEditHeader& header, uint8_t* out, size_t capacity) {
    using ExtensionEditDetail::WriteU32;
    if (!out || capacity < kExtensionEditHeaderSize) return false;
    WriteU32(out, header.totalSize);
    WriteU32(out + 4, header.word4);
    WriteU32(out + 8, header.version);
    WriteU32(out + 12, header.word12);
    WriteU32(out + 16, header.word16);
    return true;
}

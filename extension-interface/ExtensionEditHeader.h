#pragma once
// The first 20 bytes of every extension object's stored data (its edit data, inside the
// definition's properties in the application file). Written by the authoring tool and by a
// plug-in's UpdateEditStructure; read by the player (version, size) and by the plug-ins. Stored
// little-endian: always read and written field by field, never by copying the record.
// The player hands edit data to a plug-in only when its total size is at least the header's and
// lies inside the block the player holds, so a plug-in may trust totalSize.
#include "base/ByteStream.h"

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

// False, and *header untouched, when fewer than 20 bytes are given.
inline bool ReadExtensionEditHeader(const uint8_t* data, size_t size, ExtensionEditHeader* header) {
    ByteReader in(data, size);
    ExtensionEditHeader h;
    h.totalSize = in.u32();
    h.word4 = in.u32();
    h.version = in.u32();
    h.word12 = in.u32();
    h.word16 = in.u32();
    if (!in.ok()) return false;
    *header = h;
    return true;
}

// False, and nothing written, when the buffer has less than 20 bytes of room.
inline bool WriteExtensionEditHeader(const ExtensionEditHeader& header, uint8_t* out, size_t capacity) {
    if (!out || capacity < kExtensionEditHeaderSize) return false;
    const uint32_t fields[] = {header.totalSize, header.word4, header.version, header.word12, header.word16};
    for (uint32_t field : fields) {
        byte_order::StoreU32(out, field);
        out += 4;
    }
    return true;
}

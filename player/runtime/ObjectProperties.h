#pragma once
// The properties block of an object definition (the body of its chunk 0x4446), a stored format
// read field by field. The block is checked once when it is loaded (ValidateProperties): every
// offset and count inside it must lead to bytes inside it. The readers below never look past its
// end either way; a field beyond the end reads as 0.
#include "base/ByteStream.h"

#include <cstddef>
#include <cstdint>

// Offsets in the block.
namespace PropertiesField {
inline constexpr uint32_t kTotalSize = 0;         // u32
inline constexpr uint32_t kMovementBlock = 4;     // u16 offset; backdrops: u16 obstacle type
inline constexpr uint32_t kAnimationBlock = 6;    // u16 offset; backdrops: u16 collision switch
inline constexpr uint32_t kKindBlock = 12;        // u16 offset of the text, question, score, ... block
inline constexpr uint32_t kObjectFlags = 16;      // u32; image backdrops: u16 image number
inline constexpr uint32_t kQualifiers = 20;       // 8 x u16
inline constexpr uint32_t kShapeFillType = 24;    // u16, shape backdrops
inline constexpr uint32_t kShapeMotif = 26;       // u16 image of a motif fill
inline constexpr uint32_t kEditData = 36;         // u16 offset of an extension's stored data
inline constexpr uint32_t kDisplayFlags = 42;     // u16
inline constexpr uint32_t kInkParameter = 50;     // 4 bytes
inline constexpr uint32_t kAppearTransition = 54; // u32 offset, 0 = none
inline constexpr uint32_t kVanishTransition = 58; // u32 offset, 0 = none
inline constexpr uint32_t kSubAppFileName = 28;   // in the kind block
} // namespace PropertiesField

// Bits of the object flags at 16.
namespace PropertiesFlags {
inline constexpr uint32_t kDrawnWithFrame = 0x02;
inline constexpr uint32_t kCreatedBeforeFadeIn = 0x08; // an extension object need not wait for the fade-in
inline constexpr uint32_t kMovements = 0x10;
inline constexpr uint32_t kNoObjectAtStart = 0x20000;
} // namespace PropertiesFlags

// Bits of the display-flags word at 42.
namespace PropertiesDisplayFlags {
inline constexpr uint16_t kVisibleAtStart = 0x08;
inline constexpr uint16_t kObstacleShift = 4; // bits 4 and 5: obstacle type
} // namespace PropertiesDisplayFlags

inline constexpr uint16_t kMovementTypeMouse = 1;
inline constexpr uint16_t kMovementTypePlugin = 14;
inline constexpr uint32_t kMovementEntrySize = 16;
inline constexpr uint32_t kPluginMovementData = 26; // a plug-in movement's data in its record
inline constexpr int kAnimationDirections = 32;
inline constexpr uint16_t kShapeFillMotif = 3;

// Bytes every block of a kind must have: the fields the frame start and the display read.
uint32_t MinimumPropertiesSize(int16_t kind);

// 0 when the block is sound for its kind, else 9.
int ValidateProperties(int16_t kind, const uint8_t* block, uint32_t size);

// Little-endian reads; 0 past the end.
class PropertiesView {
public:
    PropertiesView(const uint8_t* block, uint32_t size) : block_(block), size_(block ? size : 0) {}
    uint32_t size() const { return size_; }
    const uint8_t* data() const { return block_; }
    uint8_t u8(uint64_t at) const { return at < size_ ? block_[at] : 0; }
    // A field wholly inside is one load; one reaching past the end takes its bytes that lie inside.
    uint16_t u16(uint64_t at) const {
        if (at < size_ && size_ - at >= 2) return byte_order::LoadU16(block_ + at);
        return uint16_t(u8(at) | u8(at + 1) << 8);
    }
    int16_t i16(uint64_t at) const { return int16_t(u16(at)); }
    uint32_t u32(uint64_t at) const {
        if (at < size_ && size_ - at >= 4) return byte_order::LoadU32(block_ + at);
        return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16;
    }
    bool has(uint64_t at, uint64_t bytes) const { return at <= size_ && bytes <= size_ - at; }

    uint32_t objectFlags() const { return u32(PropertiesField::kObjectFlags); }
    uint16_t displayFlags() const { return u16(PropertiesField::kDisplayFlags); }
    // Offsets of the blocks, 0 when the block has none.
    uint32_t movementBlock() const {
        return (objectFlags() & PropertiesFlags::kMovements) ? u16(PropertiesField::kMovementBlock) : 0;
    }
    uint32_t animationBlock() const { return u16(PropertiesField::kAnimationBlock); }
    uint32_t kindBlock() const { return u16(PropertiesField::kKindBlock); }
    uint32_t editData() const { return u16(PropertiesField::kEditData); }
    uint32_t editDataSize() const;

    // Movement entries of the movement block: count, and each entry's fields.
    uint32_t movementCount() const;
    struct Movement {
        const char* name; // inside the block, terminated
        uint32_t identifier;
        uint32_t record; // offset in the properties
        uint32_t recordSize;
        uint16_t player;
        uint16_t type;
    };
    Movement movement(uint32_t index) const;

private:
    const uint8_t* block_;
    uint32_t size_;
};

inline uint32_t PropertiesView::movementCount() const {
    const uint32_t block = movementBlock();
    return block ? u32(block) : 0;
}

inline PropertiesView::Movement PropertiesView::movement(uint32_t index) const {
    const uint64_t block = movementBlock();
    const uint64_t entry = block + 4 + uint64_t(index) * kMovementEntrySize;
    Movement m{};
    const uint64_t name = block + u32(entry);
    m.name = name < size_ ? reinterpret_cast<const char*>(block_ + name) : "";
    m.identifier = u32(entry + 4);
    m.record = uint32_t(block + u32(entry + 8));
    m.recordSize = u32(entry + 12);
    m.player = u16(m.record);
    m.type = u16(uint64_t(m.record) + 2);
    return m;
}

// Every resource number a block uses, in order: the offset of its u16 in the block and its type
// (0 image, 1 font). The block must have passed ValidateProperties.
using PropertiesResourceVisit = void (*)(uint32_t offset, int type, void* context);
void ForEachPropertiesResource(int16_t kind, const PropertiesView& properties, PropertiesResourceVisit visit,
                               void* context);

#pragma once
// Where the optional blocks of a run-time object lie. The one rule, shared by the player (which
// places the blocks when it creates an object and sizes its built-in kinds) and by plug-ins
// (which size their objects and find their own data): after the ObjectHeader come, each only with
// its flag and each right after the previous part, the MotionPart, the MovementBlock, the
// AnimationBlock, the SpriteBlock and the AlterableData; the kind's own data follows them.
#include "extension-interface/AlterableData.h"
#include "extension-interface/AnimationBlock.h"
#include "extension-interface/MovementBlock.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/SpriteBlock.h"

#include <cstddef>
#include <cstdint>

// Offsets from the object's start; 0 = the block is absent (no block can start at 0).
struct ObjectLayout {
    uint32_t motionPart;
    uint32_t movementBlock;
    uint32_t animationBlock;
    uint32_t spriteBlock;
    uint32_t alterableData;
    uint32_t kindData;  // where the kind's own data begins
    uint32_t totalSize; // kindData + the kind's data size
};

// The kind's data may hold anything, so it starts on the strictest alignment.
inline constexpr uint32_t kKindDataAlignment = alignof(std::max_align_t);

// Record sizes are answered in 16 bits (data-size routines, GetRunObjectDataSize).
inline constexpr uint32_t kMaxObjectSize = 0xFFFF;

constexpr uint32_t AlignObjectOffset(uint32_t offset, uint32_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

// Only the block bits of the flags count; a kind data size above kMaxObjectSize is treated as
// kMaxObjectSize, so the arithmetic cannot wrap.
constexpr ObjectLayout PlaceObjectBlocks(uint32_t objectFlags, uint32_t kindDataSize) {
    ObjectLayout layout{};
    uint32_t end = sizeof(ObjectHeader);
    auto place = [&end](uint32_t size, uint32_t alignment) {
        uint32_t at = AlignObjectOffset(end, alignment);
        end = at + size;
        return at;
    };
    if (objectFlags & ObjectFlags::kMotion)
        layout.motionPart = place(sizeof(MotionPart), alignof(MotionPart));
    if (objectFlags & ObjectFlags::kMovement)
        layout.movementBlock = place(sizeof(MovementBlock), alignof(MovementBlock));
    if (objectFlags & ObjectFlags::kAnimation)
        layout.animationBlock = place(sizeof(AnimationBlock), alignof(AnimationBlock));
    if (objectFlags & ObjectFlags::kSprite)
        layout.spriteBlock = place(sizeof(SpriteBlock), alignof(SpriteBlock));
    if (objectFlags & ObjectFlags::kAlterableData)
        layout.alterableData = place(sizeof(AlterableData), alignof(AlterableData));
    layout.kindData = AlignObjectOffset(end, kKindDataAlignment);
    layout.totalSize = layout.kindData + (kindDataSize < kMaxObjectSize ? kindDataSize : kMaxObjectSize);
    return layout;
}

inline constexpr uint32_t kAllObjectBlocks =
    ObjectFlags::kMovement | ObjectFlags::kAnimation | ObjectFlags::kSprite | ObjectFlags::kAlterableData;

// The answer of an extension's GetRunObjectDataSize for own data of dataSize bytes: it cannot
// know its object's flags there, so it asks room for every block; its data then sits at
// ObjectKindData of the object it is given.
constexpr uint32_t ExtensionObjectSize(uint32_t dataSize) {
    return PlaceObjectBlocks(kAllObjectBlocks, dataSize).totalSize;
}

// The kind's own data of an object, placed by its flags. Null when the record is too small to
// hold the blocks its flags ask for.
inline void* ObjectKindData(ObjectHeader* object) {
    uint32_t offset = PlaceObjectBlocks(object->flags, 0).kindData;
    if (object->size < 0 || uint32_t(object->size) < offset) return nullptr;
    return reinterpret_cast<uint8_t*>(object) + offset;
}

// The blocks of an object, found by the offsets the player stored in it; null when the object's
// flags do not give it that block or a stored offset falls outside its record.
namespace ObjectLayoutDetail {
template <class Block> Block* BlockAt(ObjectHeader* object, int64_t offset) {
    if (offset < int64_t(sizeof(ObjectHeader)) || offset % int64_t(alignof(Block)) != 0) return nullptr;
    if (object->size < 0 || offset + int64_t(sizeof(Block)) > object->size) return nullptr;
    return reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(object) + offset);
}
} // namespace ObjectLayoutDetail

inline MotionPart* MotionPartOf(ObjectHeader* object) {
    if (!(object->flags & ObjectFlags::kMotion)) return nullptr;
    return ObjectLayoutDetail::BlockAt<MotionPart>(object, PlaceObjectBlocks(object->flags, 0).motionPart);
}

// The movement block is the one block whose place is fixed: right after the MotionPart.
inline MovementBlock* MovementBlockOf(ObjectHeader* object) {
    if (!(object->flags & ObjectFlags::kMovement)) return nullptr;
    return ObjectLayoutDetail::BlockAt<MovementBlock>(object,
                                                      PlaceObjectBlocks(object->flags, 0).movementBlock);
}

inline AnimationBlock* AnimationBlockOf(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    if (!motion || !(object->flags & ObjectFlags::kAnimation)) return nullptr;
    return ObjectLayoutDetail::BlockAt<AnimationBlock>(object, motion->animationBlockOffset);
}

inline SpriteBlock* SpriteBlockOf(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    if (!motion || !(object->flags & ObjectFlags::kSprite)) return nullptr;
    return ObjectLayoutDetail::BlockAt<SpriteBlock>(object, motion->spriteBlockOffset);
}

inline AlterableData* AlterableDataOf(ObjectHeader* object) {
    if (!(object->flags & ObjectFlags::kAlterableData)) return nullptr;
    return ObjectLayoutDetail::BlockAt<AlterableData>(object, object->alterableDataOffset);
}

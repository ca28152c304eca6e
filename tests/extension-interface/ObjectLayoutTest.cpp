/*
 * Tests how an object's optional blocks are placed in one record and found again. The layout tests
 * run through the block flag combinations and check order, alignment, spacing and total size. The
 * accessor tests then build a zeroed record from such a layout, store its offsets as the player
 * does, and look the blocks up through the header. Offset 0 means an absent block throughout,
 * which works because the header itself occupies that place.
 */
#include "extension-interface/ObjectLayout.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One part of a record as the layout placed it, with the size and alignment needed to check it
// against its neighbours.
struct Placed {
    const char* what;
    uint32_t offset;
    uint32_t size;
    uint32_t alignment;
};

// Every flag combination that decides the blocks: the four block bits, plus the motion part
// alone through the sprite bit.
std::vector<uint32_t> AllBlockCombinations() {
    std::vector<uint32_t> all;
    // Each of the 16 values is one combination: 5, binary 0101, gives movement and sprite without
    // animation or alterable data.
    for (uint32_t bits = 0; bits < 16; ++bits) {
        uint32_t flags = 0;
        if (bits & 1) flags |= ObjectFlags::kMovement;
        if (bits & 2) flags |= ObjectFlags::kAnimation;
        if (bits & 4) flags |= ObjectFlags::kSprite;
        if (bits & 8) flags |= ObjectFlags::kAlterableData;
        all.push_back(flags);
    }
    return all;
}

// Lists the parts that the flags call for, in the fixed order in which they must lie, so the
// caller can compare each with the one before. For a part whose flag is missing it checks that the
// offset stayed 0.
std::vector<Placed> PlacedParts(uint32_t flags, const ObjectLayout& layout) {
    std::vector<Placed> parts{{"header", 0, sizeof(ObjectHeader), alignof(ObjectHeader)}};
    auto add = [&](bool present, const char* what, uint32_t offset, uint32_t size, uint32_t alignment) {
        if (present) {
            parts.push_back({what, offset, size, alignment});
        } else {
            EXPECT_EQ(offset, 0u) << what << " placed without its flag, flags " << flags;
        }
    };
    add(flags & ObjectFlags::kMotion, "motion", layout.motionPart, sizeof(MotionPart), alignof(MotionPart));
    add(flags & ObjectFlags::kMovement, "movement", layout.movementBlock, sizeof(MovementBlock),
        alignof(MovementBlock));
    add(flags & ObjectFlags::kAnimation, "animation", layout.animationBlock, sizeof(AnimationBlock),
        alignof(AnimationBlock));
    add(flags & ObjectFlags::kSprite, "sprite", layout.spriteBlock, sizeof(SpriteBlock),
        alignof(SpriteBlock));
    add(flags & ObjectFlags::kAlterableData, "alterable", layout.alterableData, sizeof(AlterableData),
        alignof(AlterableData));
    return parts;
}

} // namespace

TEST(ObjectLayout, BlocksAreAlignedInTheirOrderAndNeverOverlap) {
    for (uint32_t flags : AllBlockCombinations()) {
        // The 40 bytes stand for the kind's own data, which comes last and must show up unchanged
        // in the total.
        ObjectLayout layout = PlaceObjectBlocks(flags, 40);
        std::vector<Placed> parts = PlacedParts(flags, layout);
        for (size_t i = 0; i < parts.size(); ++i) {
            const Placed& p = parts[i];
            EXPECT_EQ(p.offset % p.alignment, 0u) << p.what << " misaligned, flags " << flags;
            // The fixed order: each part starts at or after the end of the one before it.
            if (i > 0) {
                EXPECT_GE(p.offset, parts[i - 1].offset + parts[i - 1].size) << p.what << ", flags " << flags;
            }
            EXPECT_LE(p.offset + p.size, layout.kindData) << p.what << " runs into the kind's data";
        }
        EXPECT_EQ(layout.kindData % kKindDataAlignment, 0u);
        EXPECT_EQ(layout.totalSize, layout.kindData + 40);
        // Nothing is wasted beyond alignment: the kind's data follows the last part closely.
        const Placed& last = parts.back();
        // The comparison is strict: if the alignment were 8, a gap of up to 7 bytes could be
        // padding, but 8 would be a wasted unit.
        EXPECT_LT(layout.kindData - (last.offset + last.size), kKindDataAlignment) << "flags " << flags;
    }
}

TEST(ObjectLayout, MovementBlockSitsRightAfterTheMotionPart) {
    for (uint32_t flags : AllBlockCombinations()) {
        if (!(flags & ObjectFlags::kMovement)) continue;
        ObjectLayout layout = PlaceObjectBlocks(flags, 0);
        EXPECT_EQ(layout.motionPart, sizeof(ObjectHeader));
        EXPECT_EQ(layout.movementBlock, layout.motionPart + sizeof(MotionPart));
    }
}

TEST(ObjectLayout, OffsetsDependOnlyOnTheBlockBits) {
    // Flags that add no block. They are set together with a different data size, so neither may
    // shift an offset.
    const uint32_t otherBits = ObjectFlags::kDrawnWithFrame | ObjectFlags::kPlayerSavesBackground |
                               ObjectFlags::kControlWindows | ObjectFlags::kDisplayChain |
                               ObjectFlags::kNeverCulled | 0x00020000;
    for (uint32_t flags : AllBlockCombinations()) {
        ObjectLayout small = PlaceObjectBlocks(flags, 0);
        ObjectLayout large = PlaceObjectBlocks(flags | otherBits, 5000);
        EXPECT_EQ(small.motionPart, large.motionPart);
        EXPECT_EQ(small.movementBlock, large.movementBlock);
        EXPECT_EQ(small.animationBlock, large.animationBlock);
        EXPECT_EQ(small.spriteBlock, large.spriteBlock);
        EXPECT_EQ(small.alterableData, large.alterableData);
        EXPECT_EQ(small.kindData, large.kindData) << "the kind's data moved, flags " << flags;
    }
}

TEST(ObjectLayout, ExtensionSizeHoldsEveryLayoutAndFitsSixteenBits) {
    for (uint32_t dataSize : {0u, 8u, 1500u, 3000u}) {
        uint32_t answer = ExtensionObjectSize(dataSize);
        EXPECT_LE(answer, kMaxObjectSize);
        // The size function is not told the flags, so its one answer must be enough for the
        // largest combination.
        for (uint32_t flags : AllBlockCombinations())
            EXPECT_GE(answer, PlaceObjectBlocks(flags, dataSize).totalSize) << "flags " << flags;
    }
    // A size beyond what a 16-bit answer can say is held at the limit instead of wrapping.
    EXPECT_EQ(PlaceObjectBlocks(0, 0xFFFFFFFFu).totalSize, PlaceObjectBlocks(0, 0).kindData + kMaxObjectSize);
}

namespace {

// An object built the way the player builds one: a zeroed record of the layout's size with the
// offsets stored in the header and the motion part.
struct BuiltObject {
    explicit BuiltObject(uint32_t flags, uint32_t dataSize = 16) {
        layout = PlaceObjectBlocks(flags, dataSize);
        // The element type gives the record the strictest ordinary alignment, and the extra
        // element covers the remainder: with 16-byte elements, 100 bytes take 6 + 1 = 7.
        storage.assign(layout.totalSize / sizeof(std::max_align_t) + 1, {});
        header()->size = int32_t(layout.totalSize);
        header()->flags = flags;
        header()->alterableDataOffset = int32_t(layout.alterableData);
        // Without a motion part its offset is 0, and writing through motion() would overwrite the
        // start of the header.
        if (layout.motionPart) {
            motion()->animationBlockOffset = int32_t(layout.animationBlock);
            motion()->spriteBlockOffset = int32_t(layout.spriteBlock);
        }
    }
    ObjectHeader* header() { return reinterpret_cast<ObjectHeader*>(storage.data()); }
    uint8_t* at(uint32_t offset) { return reinterpret_cast<uint8_t*>(storage.data()) + offset; }
    // Valid only when the layout has a motion part.
    MotionPart* motion() { return reinterpret_cast<MotionPart*>(at(layout.motionPart)); }
    ObjectLayout layout;
    std::vector<std::max_align_t> storage;
};

// Brings the differently typed block pointers to one type for comparison; null stays null.
template <class T> uint8_t* Address(T* p) {
    return reinterpret_cast<uint8_t*>(p);
}

} // namespace

TEST(ObjectLayout, AccessorsFindTheBlocksThePlayerPlaced) {
    for (uint32_t flags : AllBlockCombinations()) {
        BuiltObject o(flags);
        // An absent block, offset 0, must be reported as null and not as the header's address.
        auto expect = [&](uint8_t* found, uint32_t offset, const char* what) {
            EXPECT_EQ(found, offset ? o.at(offset) : nullptr) << what << ", flags " << flags;
        };
        expect(Address(MotionPartOf(o.header())), o.layout.motionPart, "motion");
        expect(Address(MovementBlockOf(o.header())), o.layout.movementBlock, "movement");
        expect(Address(AnimationBlockOf(o.header())), o.layout.animationBlock, "animation");
        expect(Address(SpriteBlockOf(o.header())), o.layout.spriteBlock, "sprite");
        expect(Address(AlterableDataOf(o.header())), o.layout.alterableData, "alterable");
        expect(Address(ObjectKindData(o.header())), o.layout.kindData, "kind data");
    }
}

TEST(ObjectLayout, AccessorsRefuseOffsetsOutsideTheRecord) {
    const uint32_t all = kAllObjectBlocks;
    // One way of damaging a sound record, and which of the two lookups must then give null. The
    // other lookup has to keep working, so a bad sprite offset may not hide the alterable data.
    struct Case {
        const char* what;
        void (*spoil)(BuiltObject&);
        bool spriteGone;
        bool alterableGone;
    };
    // The last case cuts the record where the sprite block begins. The alterable data lies after
    // that block, so both are lost. Cutting by 8 bytes tests the block's end, since its start is
    // still inside the record.
    const Case kCases[] = {
        {"sprite offset past the end",
         [](BuiltObject& o) { o.motion()->spriteBlockOffset = o.header()->size; }, true, false},
        {"sprite offset inside the header", [](BuiltObject& o) { o.motion()->spriteBlockOffset = 8; }, true,
         false},
        {"sprite offset misaligned",
         [](BuiltObject& o) { o.motion()->spriteBlockOffset = int32_t(o.layout.spriteBlock + 2); }, true,
         false},
        {"negative alterable offset", [](BuiltObject& o) { o.header()->alterableDataOffset = -64; }, false,
         true},
        {"alterable block cut by the end",
         [](BuiltObject& o) { o.header()->alterableDataOffset = o.header()->size - 8; }, false, true},
        {"record smaller than its blocks",
         [](BuiltObject& o) { o.header()->size = int32_t(o.layout.spriteBlock); }, true, true},
    };
    for (const Case& c : kCases) {
        // Built anew for each case, so that damage does not carry over to the next.
        BuiltObject o(all);
        c.spoil(o);
        EXPECT_EQ(SpriteBlockOf(o.header()) == nullptr, c.spriteGone) << c.what;
        EXPECT_EQ(AlterableDataOf(o.header()) == nullptr, c.alterableGone) << c.what;
    }
    BuiltObject small(all);
    // One byte short of where the kind's data starts, the nearest size at which that data must be
    // refused.
    small.header()->size = int32_t(small.layout.kindData - 1);
    EXPECT_EQ(ObjectKindData(small.header()), nullptr);
}

/*
 * Checks a definition's properties block once, then finds the image and font numbers stored in it.
 * ValidateProperties tests the minimum size and, for object kinds, passes one PropertiesView
 * through the movement, animation, kind-block and transition checks, adding the stored data of
 * extensions. ForEachPropertiesResource later follows the same offsets with no bound checks of its
 * own, so it depends on a block that was accepted. A layout change made in one of the two walks
 * has to be made in the other as well.
 */
#include "player/runtime/ObjectProperties.h"

#include "extension-interface/ExtensionEditHeader.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/ObjectDefinition.h"

#include <cstring>

namespace {

constexpr uint32_t kShapeRecordSize = 22; // from offset 16: border, colour, shape, fill, two values
constexpr uint32_t kAnimationHeader = 4;  // u16, u16 count; then the animation offsets
constexpr uint32_t kAnimationSize = kAnimationDirections * 2;
constexpr uint32_t kDirectionHeader = 8; // frame count at 6, images from 8
constexpr uint32_t kTextBlockHeader = 16;
constexpr uint32_t kCounterBlockHeader = 20;
constexpr uint16_t kCounterImages = 1, kCounterAnimation = 4, kCounterText = 5;

// The start is tested first, so the length given to memchr cannot wrap and the search stops at the
// end of the block.
bool Terminated(const PropertiesView& p, uint64_t at) {
    if (at >= p.size()) return false;
    return std::memchr(p.data() + at, 0, p.size() - at) != nullptr;
}

// The text and question kinds name their fonts in their first entries.
uint32_t FontEntries(int16_t kind) {
    return kind == ObjectKind::kText ? 1 : kind == ObjectKind::kQuestion ? 2 : 0;
}

// Name and record offsets count from the start of the movement block, not from their entry. The
// entry count is limited by division: in a block of 100 bytes with movements at 20, (100 - 20 - 4)
// / 16 allows 4 entries.
bool ValidMovements(const PropertiesView& p) {
    const uint32_t block = p.movementBlock();
    if (block == 0) return true;
    if (!p.has(block, 4)) return false;
    const uint64_t count = p.u32(block);
    if (count > (p.size() - block - 4) / kMovementEntrySize) return false;
    const uint64_t room = p.size() - block;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = block + 4 + uint64_t(i) * kMovementEntrySize;
        const uint64_t name = p.u32(entry), record = p.u32(entry + 8), size = p.u32(entry + 12);
        if (name >= room || !Terminated(p, block + name)) return false;
        // The first 4 bytes of a record hold its player and type words, so a shorter one is
        // refused before the type is read. Testing record against room first keeps room - record
        // from wrapping.
        if (size < 4 || record > room || size > room - record) return false;
        const uint16_t type = p.u16(block + record + 2);
        if (type == kMovementTypePlugin && size < kPluginMovementData) return false;
    }
    return true;
}

// Offsets nest, each counted from the structure that holds it. With the block at 100, an animation
// offset of 20 leads to 120 and a direction offset of 64 from there to 184; its frame count is
// then at 190 and its images start at 192.
bool ValidAnimations(const PropertiesView& p) {
    const uint32_t block = p.animationBlock();
    if (block == 0) return true;
    if (!p.has(block, kAnimationHeader)) return false;
    const uint32_t count = p.u16(block + 2);
    if (!p.has(block + kAnimationHeader, uint64_t(count) * 2)) return false;
    for (uint32_t a = 0; a < count; ++a) {
        const int16_t offset = p.i16(block + kAnimationHeader + 2 * a);
        if (offset <= 0) continue; // 0 or less: the definition has no such animation
        const uint64_t animation = uint64_t(block) + uint64_t(offset);
        if (!p.has(animation, kAnimationSize)) return false;
        for (int d = 0; d < kAnimationDirections; ++d) {
            const int16_t dirOffset = p.i16(animation + 2 * uint64_t(d));
            if (dirOffset <= 0) continue; // no such direction
            const uint64_t direction = animation + uint64_t(dirOffset);
            if (!p.has(direction, kDirectionHeader)) return false;
            const int16_t frames = p.i16(direction + 6);
            // A direction with 0 frames is accepted; it then needs only its 8-byte header.
            if (frames < 0 || !p.has(direction + kDirectionHeader, uint64_t(frames) * 2)) return false;
        }
    }
    return true;
}

// A kind-block offset of 0 means that the definition has none, which is accepted for each kind
// handled here. Kinds without a case have nothing to check.
bool ValidKindBlock(int16_t kind, const PropertiesView& p) {
    const uint32_t block = p.kindBlock();
    switch (kind) {
        case ObjectKind::kText:
        case ObjectKind::kQuestion: {
            if (block == 0) return true;
            if (!p.has(block, kTextBlockHeader)) return false;
            const uint64_t count = p.u32(block + 12);
            if (count > (p.size() - block - kTextBlockHeader) / 4) return false;
            // Only the entries whose font number is read later are followed. For a question with 5
            // entries, all 5 offsets must lie inside the block, but just the first 2 must lead to
            // a readable u16.
            for (uint64_t i = 0; i < count && i < FontEntries(kind); ++i)
                if (!p.has(uint64_t(block) + p.u32(block + kTextBlockHeader + 4 * i), 2)) return false;
            return true;
        }
        case ObjectKind::kScore:
        case ObjectKind::kLives:
        case ObjectKind::kCounter: {
            if (block == 0) return true;
            if (!p.has(block, kCounterBlockHeader)) return false;
            const uint16_t display = p.u16(block + 14);
            // Only these two display types carry an image list after the header. The font number
            // of a text counter sits at 18, inside the 20 header bytes checked above.
            if (display == kCounterImages || display == kCounterAnimation) {
                if (!p.has(block + kCounterBlockHeader, 2)) return false;
                const uint32_t images = p.u16(block + kCounterBlockHeader);
                if (!p.has(block + kCounterBlockHeader + 2, uint64_t(images) * 2)) return false;
            }
            return true;
        }
        case ObjectKind::kSubApplication:
            return block == 0 || Terminated(p, uint64_t(block) + PropertiesField::kSubAppFileName);
        default: return true;
    }
}

bool ValidEditData(const PropertiesView& p) {
    const uint32_t at = p.editData();
    if (at == 0) return false; // an extension object always has its stored data
    ExtensionEditHeader header;
    // The has() test comes first because it also keeps p.size() - at from wrapping, here and in
    // the return below.
    if (!p.has(at, kExtensionEditHeaderSize) ||
        !ReadExtensionEditHeader(p.data() + at, p.size() - at, &header))
        return false;
    return header.totalSize >= kExtensionEditHeaderSize && header.totalSize <= p.size() - at;
}

// A block of the minimum 54 bytes ends before both transition fields; they then read as 0, which
// means no transition, and the block passes.
bool ValidTransitions(const PropertiesView& p) {
    for (uint32_t field : {PropertiesField::kAppearTransition, PropertiesField::kVanishTransition}) {
        uint32_t at = p.u32(field);
        if (at != 0 && at >= p.size()) return false;
    }
    return true;
}

} // namespace

// The results are 38 bytes for shape backdrops, 18 for image backdrops and 54 for the rest. Fields
// below these limits can be read without asking whether they exist.
uint32_t MinimumPropertiesSize(int16_t kind) {
    if (kind == kShapeBackdropKind) return 16 + kShapeRecordSize;
    if (kind == kImageBackdropKind) return 18;
    return PropertiesField::kInkParameter + 4;
}

// Building the view before the null test does no harm, as a null block gets size 0. Kinds that are
// not object definitions need only the size test, because the offset fields have other meanings in
// backdrops.
int ValidateProperties(int16_t kind, const uint8_t* block, uint32_t size) {
    const PropertiesView p(block, size);
    if (!block || size < MinimumPropertiesSize(kind)) return kErrorFile;
    if (!IsObjectDefinitionKind(kind)) return 0;
    bool ok = ValidMovements(p) && ValidAnimations(p) && ValidKindBlock(kind, p) && ValidTransitions(p);
    if (ok && IsExtensionDefinitionKind(kind)) ok = ValidEditData(p);
    return ok ? 0 : kErrorFile;
}

// The stored data starts with its own total size, so the u32 at its offset is the answer.
uint32_t PropertiesView::editDataSize() const {
    const uint32_t at = editData();
    return at ? u32(at) : 0;
}

// The visitor gets the position of each number, not the number itself. Nothing filters repeats: if
// two directions share one image list, its positions are visited twice. The kinds with a case of
// their own return from it, so their animation block is not walked.
void ForEachPropertiesResource(int16_t kind, const PropertiesView& p, PropertiesResourceVisit visit,
                               void* context) {
    switch (kind) {
        case kShapeBackdropKind:
            if (p.u16(PropertiesField::kShapeFillType) == kShapeFillMotif)
                visit(PropertiesField::kShapeMotif, 0, context);
            return;
        case kImageBackdropKind: visit(PropertiesField::kObjectFlags, 0, context); return;
        case ObjectKind::kText:
        case ObjectKind::kQuestion: {
            const uint32_t block = p.kindBlock();
            if (block == 0) return;
            const uint32_t count = p.u32(block + 12);
            // The same double limit as in ValidKindBlock, so only offsets that were checked there
            // are followed.
            for (uint32_t i = 0; i < count && i < FontEntries(kind); ++i)
                visit(block + p.u32(block + kTextBlockHeader + 4 * i), 1, context);
            return;
        }
        case ObjectKind::kScore:
        case ObjectKind::kLives:
        case ObjectKind::kCounter: {
            const uint32_t block = p.kindBlock();
            if (block == 0) return;
            const uint16_t display = p.u16(block + 14);
            if (display == kCounterImages || display == kCounterAnimation) {
                const uint32_t images = p.u16(block + kCounterBlockHeader);
                // With the block at 60 and 3 images, the count is at 80 and the visited offsets
                // are 82, 84 and 86.
                for (uint32_t i = 0; i < images; ++i)
                    visit(block + kCounterBlockHeader + 2 + 2 * i, 0, context);
            } else if (display == kCounterText) {
                visit(block + 18, 1, context);
            }
            return;
        }
        default: break;
    }
    // Actives and every other kind: the images of every direction of every animation.
    const uint32_t block = p.animationBlock();
    if (block == 0) return;
    const uint32_t count = p.u16(block + 2);
    for (uint32_t a = 0; a < count; ++a) {
        const int16_t offset = p.i16(block + kAnimationHeader + 2 * a);
        if (offset <= 0) continue;
        const uint32_t animation = block + uint32_t(offset);
        for (int d = 0; d < kAnimationDirections; ++d) {
            const int16_t dirOffset = p.i16(animation + 2 * uint32_t(d));
            if (dirOffset <= 0) continue;
            const uint32_t direction = animation + uint32_t(dirOffset);
            const int16_t frames = p.i16(direction + 6);
            for (int16_t f = 0; f < frames; ++f)
                visit(direction + kDirectionHeader + 2 * uint32_t(f), 0, context);
        }
    }
}

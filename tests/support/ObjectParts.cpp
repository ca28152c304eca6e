/*
 * Assembles object definitions from specs, working from the inside out. MovementBlock and
 * AnimationBlock produce blocks whose offsets are relative to their own start; PropertiesBody
 * places them, the kind block and extension data behind a fixed header and records where each one
 * begins. DefinitionChunks wraps the properties in a chunk list with the header and name, and
 * DefinitionListBody joins such lists behind a count.
 */
#include "tests/support/ObjectParts.h"

namespace zrtest {

namespace {
constexpr size_t kPropertiesHeader = 62;

// Offsets count from the start of the block, including the leading count. One movement with an
// empty name and 8 data bytes has its name at 20, its record at 21 and a record size of 12.
Bytes MovementBlock(const std::vector<MovementSpec>& movements) {
    // Entries first, then the names, then the records.
    const uint32_t entries = 4 + 16 * uint32_t(movements.size());
    Bytes names, records;
    Bytes b;
    b.u32(uint32_t(movements.size()));
    uint32_t nameAt = entries;
    size_t namesSize = 0;
    // The records follow all the names, so the total length of the names must be known before the
    // first record offset can be written.
    for (const MovementSpec& m : movements) namesSize += m.name.size() + 1;
    uint32_t recordAt = entries + uint32_t(namesSize);
    for (const MovementSpec& m : movements) {
        const uint32_t recordSize = 4 + uint32_t(m.data.size());
        b.u32(nameAt).u32(m.identifier).u32(recordAt).u32(recordSize);
        names.cstr(m.name);
        records.u16(m.player).u16(m.type).raw(m.data);
        nameAt += uint32_t(m.name.size() + 1);
        recordAt += recordSize;
    }
    return b.raw(names).raw(records);
}

// Offsets are signed 16-bit values, so the block has to stay below 32 KB for them to hold. With
// one animation the header takes 6 bytes, and the animation starts at offset 6.
Bytes AnimationBlock(const std::vector<Animation>& animations) {
    const uint32_t header = 4 + 2 * uint32_t(animations.size());
    Bytes b;
    b.u16(0).u16(uint16_t(animations.size()));
    Bytes body;
    for (const Animation& a : animations) {
        b.i16(int16_t(header + body.size()));
        // 32 direction offsets, relative to the animation, then the directions.
        Bytes table, directions;
        for (int d = 0; d < 32; ++d) {
            // Offset 0 stands for a direction without images. It can't clash with a real one,
            // because the table itself takes 64 bytes and the first direction therefore starts at
            // 64.
            auto it = a.find(d);
            if (it == a.end() || it->second.empty()) {
                table.i16(0);
                continue;
            }
            table.i16(int16_t(64 + directions.size()));
            // Each direction has 8 bytes before its images, the last two being the image count;
            // images 3 and 4 make a record of 12 bytes.
            directions.zeros(6).i16(int16_t(it->second.size()));
            for (uint16_t image : it->second) directions.u16(image);
        }
        body.raw(table).raw(directions);
    }
    return b.raw(body);
}

// Keeps the next block at an even offset. The body stays even because the header is 62 bytes and
// the blocks before the extension data are padded.
void Pad(Bytes& b) {
    if (b.size() % 2) b.u8(0);
}
} // namespace

Bytes PropertiesBody(const PropertiesSpec& spec) {
    Bytes b;
    b.zeros(kPropertiesHeader);
    uint32_t flags = spec.objectFlags | (spec.movements.empty() ? 0u : 0x10u);
    b.patchU32(16, flags);
    for (size_t i = 0; i < 8; ++i) b.patchU16(20 + 2 * i, spec.qualifiers[i]);
    b.patchU16(42, spec.displayFlags);
    b.patchU32(50, spec.inkParameter);
    if (!spec.movements.empty()) {
        // The offset is the size before the block is appended, so the patch must come before
        // raw(); the same holds for the blocks below. A block that is left out keeps offset 0 from
        // the zeroed header.
        b.patchU16(4, uint16_t(b.size()));
        b.raw(MovementBlock(spec.movements));
        Pad(b);
    }
    if (!spec.animations.empty()) {
        b.patchU16(6, uint16_t(b.size()));
        b.raw(AnimationBlock(spec.animations));
        Pad(b);
    }
    if (spec.kindBlock.size()) {
        b.patchU16(12, uint16_t(b.size()));
        b.raw(spec.kindBlock);
        Pad(b);
    }
    if (spec.editData.size()) {
        b.patchU16(36, uint16_t(b.size()));
        b.raw(spec.editData);
    }
    // Patched last so that the size takes in every block and its padding.
    b.patchU32(0, uint32_t(b.size()));
    return b;
}

Bytes ImageBackdropProperties(uint16_t image, uint16_t obstacle) {
    Bytes b;
    // The leading 18 is the size of the whole record, itself included: 4 + 2 + 2 + 4 + 4 + 2. A
    // field added here must be added to it too.
    b.u32(18).u16(obstacle).u16(0).u32(32).u32(32).u16(image);
    return b;
}

Bytes ShapeBackdropProperties(uint16_t fillType, uint32_t fillValue, uint16_t obstacle) {
    Bytes b;
    // 38 is 16 bytes up to the shape record and 22 for the record itself.
    b.u32(38).u16(obstacle).u16(0).u32(32).u32(32);
    // Shape record: border size, border colour, shape (rectangle), fill type, value, second colour,
    // gradient direction.
    b.u16(0).u32(0).u16(2).u16(fillType).u32(fillValue).u32(0).u32(0);
    return b;
}

Bytes TextKindBlock(const std::vector<uint16_t>& fonts) {
    Bytes b;
    b.zeros(12).u32(uint32_t(fonts.size()));
    // Entries are 8 bytes each and start after the offset table, so two fonts give offsets 24 and
    // 32.
    const uint32_t entries = 16 + 4 * uint32_t(fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) b.u32(entries + 8 * uint32_t(i));
    for (uint16_t font : fonts) b.u16(font).zeros(6);
    return b;
}

Bytes CounterKindBlock(uint16_t displayType, const std::vector<uint16_t>& images, uint16_t font) {
    Bytes b;
    // The display type sits at offset 14 and the image count at 20, the same places as in
    // CounterBody.
    b.zeros(14).u16(displayType).u16(0).u16(font).u16(uint16_t(images.size()));
    for (uint16_t image : images) b.u16(image);
    return b;
}

Bytes SubAppKindBlock(const std::string& fileName) {
    Bytes b;
    b.zeros(28).cstr(fileName);
    return b;
}

Bytes ExtensionEditData(uint32_t version, const Bytes& payload) {
    Bytes b;
    // The stored size includes the 20-byte header, so a 4-byte payload gives 24.
    b.u32(20 + uint32_t(payload.size())).u32(0).u32(version).u32(0).u32(0).raw(payload);
    return b;
}

Bytes DefinitionChunks(const DefinitionSpec& d) {
    ChunkList list;
    list.chunk(kIdDefinitionHeader, Bytes()
                                        .u16(d.number)
                                        .i16(d.kind)
                                        .u16(d.headerWord)
                                        .u16(d.headerWord2)
                                        .u32(d.inkEffect)
                                        .u32(d.effectParameter));
    list.textChunk(kIdDefinitionName, d.name);
    Bytes properties = d.properties;
    // Empty properties select a default by kind: 2 and above get a blank properties body, lower
    // kinds an image backdrop showing image 1.
    if (properties.size() == 0)
        properties = d.kind >= 2 ? PropertiesBody(PropertiesSpec{}) : ImageBackdropProperties(1);
    ChunkOptions options;
    // Compression is requested for the properties chunk alone; the header and name chunks are
    // added without these options.
    options.compress = d.compressProperties;
    list.chunk(kIdDefinitionProperties, properties, options);
    list.end();
    return list.bytes();
}

Bytes DefinitionListBody(const std::vector<DefinitionSpec>& definitions) {
    Bytes b;
    b.u32(uint32_t(definitions.size()));
    // The lists are joined without sizes between them, so each depends on the end chunk that
    // DefinitionChunks adds.
    for (const DefinitionSpec& d : definitions) b.raw(DefinitionChunks(d));
    return b;
}

} // namespace zrtest

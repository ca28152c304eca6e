/*
 * Builds event parameters, image banks and object properties in their stored layouts, on top of
 * the event assembler and the bank writer. The position helpers take the record made by
 * PositionParam and patch fields at fixed byte offsets, and ShootFrom extends such a record.
 * AddImages appends a finished bank to the AppSpec it is given, and the slot numbers of that bank
 * are the image numbers the property helpers expect.
 */
#include "tests/support/CommonElements.h"

#include "base/ByteStream.h"
#include "extension-interface/ObjectHeader.h"

namespace zrtest {

namespace {
constexpr uint16_t kNoDirectionFlag = 0x08;

Parameter Position(int16_t type, uint16_t parent, int16_t parentKind, uint16_t flags, int16_t x, int16_t y,
                   uint32_t mask, int16_t layer) {
    Parameter p = PositionParam(type, parent, parentKind);
    std::vector<uint8_t> data = p.data();
    // Patching needs the bytes to exist already, so the offsets below must lie inside the record
    // that PositionParam sized.
    ByteWriter w(data);
    w.patchU16(2, flags);
    w.patchU16(4, uint16_t(x));
    w.patchU16(6, uint16_t(y));
    w.patchU32(12, mask);
    if (layer != 0) {
        // The layer word sits at offset 20, so the record must reach 22 bytes first; layer 0
        // leaves the size as it was.
        data.resize(22);
        ByteWriter(data).patchU16(20, uint16_t(layer));
    }
    return Parameter(type, data);
}
} // namespace

Parameter FramePosition(int16_t x, int16_t y, int16_t layer, uint32_t directionMask, int16_t type) {
    // Parent 0xFFFF stands for no parent object. A mask of 0 sets the no-direction flag, any other
    // mask clears it.
    return Position(type, 0xFFFF, 0, directionMask ? 0 : kNoDirectionFlag, x, y, directionMask, layer);
}
Parameter ParentPosition(uint16_t parentObjectInfo, int16_t parentKind, int16_t dx, int16_t dy, int16_t type) {
    return Position(type, parentObjectInfo, parentKind, kNoDirectionFlag, dx, dy, 0, 0);
}
Parameter ShootFrom(uint16_t parentObjectInfo, int16_t parentKind, int16_t dx, int16_t dy, uint16_t frameItem,
                    uint16_t shotObjectInfo, int16_t speed) {
    std::vector<uint8_t> data = ParentPosition(parentObjectInfo, parentKind, dx, dy, ParameterType::kShoot).data();
    // The added bytes are zero, so the fields not patched below stay 0.
    data.resize(32, 0);
    ByteWriter w(data);
    w.patchU16(22, frameItem);
    w.patchU16(24, shotObjectInfo);
    w.patchU16(30, uint16_t(speed));
    return Parameter(ParameterType::kShoot, data);
}
Parameter ValueIndex(uint16_t index) {
    return Short(int16_t(index));
}
Parameter ValueIndexExpr(std::string_view infix) {
    return Expr(infix, ParameterType::kAlterableValueIndex);
}
Parameter StringIndex(uint16_t index) {
    return Short(int16_t(index));
}
Parameter StringIndexExpr(std::string_view infix) {
    return Expr(infix, ParameterType::kAlterableStringIndex);
}

void AddImages(AppSpec& spec, const std::vector<ImageSpec>& images) {
    // The empty slot takes index 0, so images[0] becomes image 1.
    std::vector<std::optional<Bytes>> items = {std::nullopt}; // image 0 is none
    for (const ImageSpec& image : images) items.push_back(ImageItem(image));
    const BankChunks bank = BankBodies(kBankImages, items, false);
    spec.extraChunks.push_back({uint16_t(0x6666 + kBankImages), bank.bank});
    spec.extraChunks.push_back({uint16_t(0x5555 + kBankImages), bank.offsets});
}

ImageSpec Block(int16_t width, int16_t height, char letter, int16_t hotX, int16_t hotY) {
    std::string rows;
    for (int y = 0; y < height; ++y) rows += std::string(size_t(width), letter) + "\n";
    // Width or height 0 makes Picture throw std::invalid_argument.
    return Picture(rows, hotX, hotY);
}

PropertiesSpec ShowingImage(uint16_t image) {
    PropertiesSpec properties;
    properties.objectFlags = ObjectFlags::kAnimation | ObjectFlags::kSprite;
    properties.animations = {Animation{{0, {image}}}};
    return properties;
}

Bytes BackdropProperties(uint16_t image, uint32_t width, uint32_t height, uint16_t obstacle, bool byBox) {
    // The leading 18 counts itself: 4 + 2 + 2 + 4 + 4 + 2 bytes.
    return Bytes().u32(18).u16(obstacle).u16(byBox ? 1 : 0).u32(width).u32(height).u16(image);
}

MovementSpec NamedStaticMovement() {
    return {"Static", 1, 0, 0, Bytes().zeros(8)};
}

} // namespace zrtest

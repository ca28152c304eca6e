/*
 * Builds the properties of counter and text objects, and the event elements and expression strings
 * that refer to them. CounterBody and TextBody lay out a kind block and pass it through
 * WithKindBlock to PropertiesBody, which fills in the header and offsets; CounterBody may then
 * append a values block. The event helpers only combine a kind, a code and an object-info word.
 */
#include "tests/support/ObjectKindElements.h"

#include "tests/support/ObjectParts.h"

namespace zrtest {

namespace {

constexpr size_t kValuesAt = 10; // u16 offset of a counter's values in its properties

// The properties with the kind block, and for counters the values block after everything.
Bytes WithKindBlock(uint32_t objectFlags, const Bytes& kindBlock) {
    PropertiesSpec spec;
    spec.objectFlags = objectFlags;
    spec.kindBlock = kindBlock;
    return PropertiesBody(spec);
}

} // namespace

Bytes CounterBody(const CounterSpec& c) {
    Bytes block;
    // These fields take 20 bytes, which is where the fill record or the image count begins.
    block.u32(0).i32(c.width).i32(c.height).u16(c.player).u16(c.display).u16(c.format).u16(c.font);
    if (c.display == 2 || c.display == 3) {
        // The fill record, bytes 20 to 41: fill type, then the colours at 30 and 34, the direction at 38.
        block.u16(c.fill).zeros(8).u32(c.colour1).u32(c.colour2).u32(c.fillDirection);
    } else {
        block.u16(uint16_t(c.images.size()));
        for (uint16_t image : c.images) block.u16(image);
        if (c.display == 5) {
            while (block.size() < 34) block.u8(0);
            block.patchU32(30, c.colour1);
        }
    }
    Bytes body = WithKindBlock(c.objectFlags, block);
    if (c.values) {
        // PropertiesBody has already written the total size, so appending the values means
        // patching their offset first and the size again afterwards.
        body.patchU16(kValuesAt, uint16_t(body.size()));
        body.u16(0).i32(c.initial).i32(c.minimum).i32(c.maximum);
        body.patchU32(0, uint32_t(body.size()));
    }
    return body;
}

Bytes TextBody(const TextSpec& t) {
    Bytes block;
    block.u32(0).i32(t.width).i32(t.height).u32(uint32_t(t.paragraphs.size()));
    // Offsets count from the start of the kind block, past the 16 fixed bytes and the offset
    // table. Paragraphs "Hi" and "Yo" land at 24 and 35, as each takes 8 bytes, its text and a
    // terminator. This sum must stay in step with the loop that writes them.
    uint32_t at = 16 + 4 * uint32_t(t.paragraphs.size());
    for (const ParagraphSpec& p : t.paragraphs) {
        block.u32(at);
        at += 8 + uint32_t(p.text.size()) + 1;
    }
    for (const ParagraphSpec& p : t.paragraphs) block.u16(p.font).u16(p.flags).u32(p.colour).cstr(p.text);
    return WithKindBlock(t.objectFlags, block);
}

Element CounterDoes(uint16_t objectInfo, int16_t code, std::string_view infix) {
    return Action(kCounterKind, code, objectInfo).param(Expr(infix));
}

Element CounterIs(uint16_t objectInfo, CompareCode code, std::string_view infix) {
    return Condition(kCounterKind, -81, objectInfo).param(Compare(code, infix));
}

// Object info 4 with the default code gives "$7.80[4]".
std::string CounterExpr(uint16_t objectInfo, int16_t code) {
    return "$" + std::to_string(kCounterKind) + "." + std::to_string(code) + "[" +
           std::to_string(objectInfo) + "]";
}

Element TextDoes(uint16_t objectInfo, int16_t code) {
    return Action(kTextKind, code, objectInfo);
}

std::string TextExpr(uint16_t objectInfo, int16_t code) {
    return "$" + std::to_string(kTextKind) + "." + std::to_string(code) + "[" + std::to_string(objectInfo) +
           "]";
}

} // namespace zrtest

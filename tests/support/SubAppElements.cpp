/*
 * Builds sub-application objects, the events that address them, and the parent and child
 * applications around them. SubAppBody makes the object's properties, which SubAppParent puts in
 * definition 1 for the item its frame places. CountingApp makes a child whose global values and
 * strings record what ran in it. Both applications put their own counting groups ahead of the
 * caller's groups in each frame.
 */
#include "tests/support/SubAppElements.h"

#include "player/runtime/EventCodes.h"
#include "tests/support/ObjectParts.h"

#include <algorithm>

namespace zrtest {

namespace {
constexpr size_t kNameRoom = 260;

Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
} // namespace

Bytes SubAppBody(const SubAppSpec& s) {
    Bytes block;
    // A name longer than its field runs on, as a malformed file's would.
    const size_t nameBytes = std::max(kNameRoom, s.fileName.size() + 1);
    // The fixed fields take 28 bytes and the name comes next, so the icon of a "child.pkd" object
    // starts at 28 + 260 = 288, counted from the block's start. A given iconOffset wins even when
    // there is no icon.
    const int32_t iconAt = s.iconOffset ? *s.iconOffset : s.icon.size() == 0 ? 0 : int32_t(28 + nameBytes);
    block.zeros(4).i32(s.width).i32(s.height).zeros(2).u16(s.startFrame).u32(s.flags).i32(iconAt).zeros(4);
    for (char c : s.fileName) block.u8(uint8_t(c));
    block.zeros(nameBytes - s.fileName.size());
    block.raw(s.icon);
    PropertiesSpec spec;
    spec.displayFlags = s.displayFlags;
    spec.kindBlock = block;
    return PropertiesBody(spec);
}

Bytes TinyIconBitmap(size_t cut) {
    Bytes b;
    b.u32(40).i32(2).i32(4).u16(1).u16(4).zeros(24); // the height counts the mask rows too
    // Sixteen greys from black to 0x00FFFFFF, each index repeated in all six digits: entry 2 is
    // 0x00222222.
    for (uint32_t i = 0; i < 16; ++i) b.u32(i * 0x00111111);
    // At 4 bits a pixel, 0x12 holds pixels of colours 1 and 2; the zeros pad each row to the four
    // bytes that bitmap rows are aligned to.
    b.u8(0x12).zeros(3).u8(0x34).zeros(3); // colour rows, bottom up
    b.u8(0x40).zeros(3).u8(0x00).zeros(3); // mask rows: one pixel see-through
    std::vector<uint8_t> bytes = b.vector();
    // The whole is 40 + 64 + 8 + 8 = 120 bytes: a cut of 8 loses the mask rows, and one of 120 or
    // more leaves nothing instead of wrapping below zero.
    bytes.resize(bytes.size() - std::min(cut, bytes.size()));
    return Bytes().raw(bytes);
}

Element SubAppDoes(uint16_t objectInfo, int16_t code) {
    return Action(kSubAppKind, code, objectInfo);
}

Element SubAppIs(uint16_t objectInfo, int16_t code) {
    return Condition(kSubAppKind, code, objectInfo);
}

std::string SubAppExpr(uint16_t objectInfo, int16_t code, std::string_view arguments) {
    std::string e = "$" + std::to_string(kSubAppKind) + "." + std::to_string(code) + "[" + std::to_string(objectInfo) + "]";
    if (!arguments.empty()) e += "(" + std::string(arguments) + ")";
    return e;
}

AppSpec CountingApp(const CountingAppSpec& c) {
    AppSpec spec;
    spec.name = "Child";
    spec.header.windowWidth = c.width, spec.header.windowHeight = c.height;
    spec.header.frameRate = c.frameRate;
    spec.frames.clear();
    for (int i = 0; i < c.frames; ++i) {
        FrameSpec frame;
        frame.name = "Child frame " + std::to_string(i + 1);
        frame.width = c.width, frame.height = c.height;
        // Colours repeat when there are more frames than backgrounds: with three, the fourth frame
        // takes the first again. The list must not be empty, as its size is the divisor.
        frame.background = c.backgrounds[size_t(i) % c.backgrounds.size()];
        EventProgramWriter writer;
        writer.group(EveryLoop()
                         .action(AddToGlobal(c.counter, "1"))
                         .action(SetGlobal(2, "G#3 * 2"))
                         .action(SetGlobalString(1, "GS#0 + \"!\"")));
        // Frame 1 adds 100 and frame 2 adds 200, so from zero a total of 300 shows that both
        // started once.
        writer.group(EveryLoop()
                         .condition(SystemCondition(SystemConditions::kRunOnce))
                         .action(AddToGlobal(1, std::to_string(100 * (i + 1)))));
        // Placed after the count so that it tests the value just raised: with endAt 3 and a
        // counter starting at 0, the third loop ends the application.
        if (c.endAt > 0)
            writer.group(Group()
                             .condition(std::move(CompareGlobal(c.counter, kGreaterOrEqual, std::to_string(c.endAt)).everyLoop()))
                             .action(Action(ObjectKind::kStoryboard, StoryboardActions::kEndApplication)));
        for (const Group& g : c.groups) writer.group(g);
        frame.events.raw(writer.bytes());
        spec.frames.push_back(frame);
    }
    spec.globalValues = {0, 0, 0, 0, 0, 0};
    spec.globalStrings = {"", ""};
    return spec;
}

FrameSpec SubAppParentFrame(const std::vector<Group>& groups, int32_t x, int32_t y) {
    FrameSpec frame;
    frame.name = "Parent";
    frame.width = 320, frame.height = 240, frame.background = 0x00C0C0C0;
    // The item refers to definition 1, which SubAppParent supplies; an application built around
    // this frame alone must define it.
    frame.items = {{1, 1, x, y, 0, 0}};
    EventProgramWriter writer;
    writer.group(EveryLoop().action(AddToGlobal(0, "1")));
    for (const Group& g : groups) writer.group(g);
    frame.events.raw(writer.bytes());
    return frame;
}

AppSpec SubAppParent(const SubAppSpec& subApp, const std::vector<Group>& groups, int32_t x, int32_t y) {
    AppSpec spec;
    spec.name = "Parent";
    spec.definitions = {
        DefinitionSpec{.number = 1, .kind = kSubAppKind, .name = "Sub", .properties = SubAppBody(subApp)}};
    spec.frames = {SubAppParentFrame(groups, x, y)};
    spec.globalValues = {0, 0, 0, 0, 0, 0};
    spec.globalStrings = {"", "", ""};
    return spec;
}

} // namespace zrtest

/*
 * Turns readable movement settings into the byte records that the application writer stores, and
 * compares recorded traces with expected files. The movement builders put the shared settings from
 * Common first, append the fields of their type and wrap the result with Spec. The specs then go
 * to MovingActiveBody or MovingAnimatedBody, which place them in an object's properties. Trace
 * text made of TraceLine results goes to CompareTrace.
 */
#include "tests/support/MovementElements.h"

#include "tests/support/Bytes.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zrtest {

namespace {

// Writes 8 bytes, so the fields of a type start at offset 8 of the movement data.
Bytes Common(const MovementCommon& c) {
    Bytes b;
    b.u8(c.movingAtStart).u8(c.options).u16(0).u32(c.directionMask);
    return b;
}
MovementSpec Spec(uint16_t type, Bytes data) {
    MovementSpec m;
    m.player = 1;
    m.type = type;
    m.data = std::move(data);
    return m;
}

} // namespace

MovementSpec PluginMovement(const std::string& plugin, uint32_t identifier, const Bytes& data,
                            MovementCommon c) {
    // The plug-in's own data starts at offset 22: 8 common bytes, the 4-byte slot and 10 zero
    // bytes. The name and identifier are not part of these bytes; they travel in the spec and end
    // up in the movement block's entry.
    Bytes b = Common(c);
    b.u32(0); // the player's slot for the plug-in object
    for (int i = 0; i < 10; ++i) b.u8(0);
    b.raw(data);
    MovementSpec m = Spec(14, b);
    m.name = plugin, m.identifier = identifier;
    return m;
}

Bytes MovementPluginList(const std::vector<std::string>& names) {
    Bytes b;
    b.u16(uint16_t(names.size()));
    for (const std::string& name : names) {
        // The size covers the 6 fixed bytes, the name and its terminator, so "abc" gives 10 and an
        // empty name 7.
        b.u16(uint16_t(6 + name.size() + 1)).u16(6).u16(0); // size, name offset, a word not read
        b.text(name).u8(0);
    }
    return b;
}

MovementSpec StaticMovement(uint16_t type, MovementCommon c) {
    return Spec(type, Common(c));
}

MovementSpec MouseMovement(int16_t left, int16_t right, int16_t top, int16_t bottom, MovementCommon c) {
    Bytes b = Common(c);
    // The stored order is both horizontal limits, then both vertical ones, unlike the left, top,
    // right, bottom order of zones.
    b.i16(left).i16(right).i16(top).i16(bottom);
    return Spec(1, b);
}

MovementSpec EightDirectionMovement(uint16_t maxSpeed, uint16_t acceleration, uint16_t deceleration,
                                    uint32_t directions, MovementCommon c) {
    Bytes b = Common(c);
    b.u16(maxSpeed).u16(acceleration).u16(deceleration).u16(0).u32(directions);
    return Spec(3, b);
}

MovementSpec RaceCarMovement(uint16_t maxSpeed, uint16_t acceleration, uint16_t deceleration,
                             uint16_t rotation, uint16_t directionsCode, bool reverse, MovementCommon c) {
    Bytes b = Common(c);
    b.u16(maxSpeed)
        .u16(acceleration)
        .u16(deceleration)
        .u16(rotation)
        .u16(0)
        .u16(directionsCode)
        .u16(reverse ? 1 : 0);
    return Spec(2, b);
}

MovementSpec BallMovement(uint16_t speed, uint16_t randomizer, uint16_t anglesCode, uint16_t security,
                          uint16_t deceleration, MovementCommon c) {
    Bytes b = Common(c);
    b.u16(speed).u16(randomizer).u16(anglesCode).u16(security).u16(deceleration);
    return Spec(4, b);
}

MovementSpec PlatformMovement(uint16_t maxSpeed, uint16_t acceleration, uint16_t deceleration,
                              uint16_t jumpControl, uint16_t gravity, uint16_t jumpStrength,
                              MovementCommon c) {
    Bytes b = Common(c);
    b.u16(maxSpeed).u16(acceleration).u16(deceleration).u16(jumpControl).u16(gravity).u16(jumpStrength);
    return Spec(9, b);
}

MovementSpec PathMovement(const std::vector<PathNodeSpec>& nodes, bool loop, bool returnToStart, bool runBack,
                          MovementCommon c) {
    Bytes b = Common(c);
    // The minimum starts at 250, so it never exceeds that; an empty path stores 250 and 0.
    uint16_t minSpeed = 250, maxSpeed = 0;
    for (const PathNodeSpec& n : nodes)
        minSpeed = std::min<uint16_t>(minSpeed, n.speed), maxSpeed = std::max<uint16_t>(maxSpeed, n.speed);
    b.u16(uint16_t(nodes.size())).u16(minSpeed).u16(maxSpeed).u8(loop).u8(returnToStart).u8(runBack).u8(0);
    uint8_t previous = 0;
    for (const PathNodeSpec& n : nodes) {
        // 16 is the fixed part: four bytes, then six 16-bit values. The size has to fit in one
        // byte, which limits a name to 238 characters. It is also written into the following node
        // as its link back; the first node has 0 there.
        const uint8_t size = uint8_t(16 + n.name.size() + 1);
        const double length = std::sqrt(double(n.dx) * n.dx + double(n.dy) * n.dy);
        // The unit vector is scaled by 16384 and truncated: dx 3, dy 4 has length 5 and gives 9830
        // and 13107. A node that doesn't move has length 0 and gets a zero vector instead of a
        // division by zero.
        const int16_t ux = length > 0 ? int16_t(n.dx / length * 16384) : 0;
        const int16_t uy = length > 0 ? int16_t(n.dy / length * 16384) : 0;
        // The stored direction of the segment, as the authoring tool rounds it.
        const double angle = std::atan2(-double(n.dy), double(n.dx)) * 16 / M_PI;
        // There are 32 directions counter-clockwise from the right, and dy is negated because y
        // grows downwards. Straight down gives -8, which the mask wraps to 24; straight up gives
        // 8.
        const uint8_t direction = uint8_t(int(std::lround(angle)) & 31);
        b.u8(previous).u8(size).u8(n.speed).u8(direction).i16(n.dx).i16(n.dy).i16(ux).i16(uy);
        b.i16(int16_t(std::lround(length))).i16(n.pause).cstr(n.name);
        previous = size;
    }
    return Spec(5, b);
}

Bytes MovingActiveBody(uint16_t image, const std::vector<MovementSpec>& movements, uint32_t objectFlags) {
    PropertiesSpec p;
    p.objectFlags = objectFlags;
    p.animations = {Animation{{0, {image}}}};
    p.movements = movements;
    return PropertiesBody(p);
}

Bytes MovingAnimatedBody(const Bytes& animationHeader, const std::vector<MovementSpec>& movements) {
    PropertiesSpec p;
    p.objectFlags = 0x0220;
    p.movements = movements;
    // PropertiesSpec takes only lists of images, so a ready-made animation block is appended after
    // the body is built. Its offset must be taken after the padding and before the append, and the
    // total size at 0 must be patched last because PropertiesBody wrote it without this block.
    Bytes b = PropertiesBody(p);
    if (b.size() % 2) b.u8(0);
    b.patchU16(6, uint16_t(b.size())); // the animation block's offset
    b.raw(animationHeader);
    b.patchU32(0, uint32_t(b.size()));
    return b;
}

std::string TraceLine(const TracedObject& o) {
    std::ostringstream out;
    out << o.x << ' ' << o.y << ' ' << o.direction << ' ' << o.speed << '\n';
    return out.str();
}

std::string CompareTrace(const std::string& trace, const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name + ".trace";
    // Checked before the expected file is opened, so a trace that has no file yet can be created
    // this way. Only the first character counts.
    if (const char* update = std::getenv("ZR_UPDATE_EXPECTED"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << trace;
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return "no expected trace " + path;
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == trace) return "";
    std::istringstream a(trace), e(expected.str());
    std::string la, le;
    for (int line = 1;; ++line) {
        const bool ha = bool(std::getline(a, la)), he = bool(std::getline(e, le));
        // Reached when the lines agree but the bytes don't, for example when only one trace ends
        // with a newline.
        if (!ha && !he) return "traces differ";
        // Comparing ha and he as well catches a trace that ends where the other still has an empty
        // line.
        if (la != le || ha != he)
            return "loop " + std::to_string(line) + ": \"" + la + "\", expected \"" + le + "\"";
    }
}

} // namespace zrtest

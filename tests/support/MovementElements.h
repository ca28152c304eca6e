#pragma once
// Movement records for the application writer, from readable settings, and a played frame that
// records where each moving object stands after every loop.
#include "tests/support/AppParts.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

// What every stored movement record has after its player and type.
struct MovementCommon {
    uint8_t movingAtStart = 1;
    uint8_t options = 0;
    uint32_t directionMask = 0; // initial directions; 0 with direction 32+ gives 0
};

MovementSpec StaticMovement(uint16_t type = 0, MovementCommon c = {});
MovementSpec MouseMovement(int16_t left, int16_t right, int16_t top, int16_t bottom, MovementCommon c = {});
MovementSpec EightDirectionMovement(uint16_t maxSpeed, uint16_t acceleration, uint16_t deceleration,
                                    uint32_t directions, MovementCommon c = {});
MovementSpec RaceCarMovement(uint16_t maxSpeed, uint16_t acceleration, uint16_t deceleration,
                             uint16_t rotation, uint16_t directionsCode, bool reverse, MovementCommon c = {});
MovementSpec BallMovement(uint16_t speed, uint16_t randomizer, uint16_t anglesCode, uint16_t security,
                          uint16_t deceleration, MovementCommon c = {});
MovementSpec PlatformMovement(uint16_t maxSpeed, uint16_t acceleration, uint16_t deceleration,
                              uint16_t jumpControl, uint16_t gravity, uint16_t jumpStrength,
                              MovementCommon c = {});

struct PathNodeSpec {
    uint8_t speed;
    int16_t dx, dy;
    int16_t pause = 0; // 20 ms units
    std::string name;
};
MovementSpec PathMovement(const std::vector<PathNodeSpec>& nodes, bool loop, bool returnToStart, bool runBack,
                          MovementCommon c = {});

// Type 14: the movement `identifier` of the plug-in `plugin`, its own data after the record's
// fixed part.
MovementSpec PluginMovement(const std::string& plugin, uint32_t identifier, const Bytes& data,
                            MovementCommon c = {});
// The body of the movement plug-in list chunk (0x223E); an empty name leaves its slot empty.
Bytes MovementPluginList(const std::vector<std::string>& names);

// An active object of one image with these movements (the first one starts); by default animated
// and shown by a sprite.
Bytes MovingActiveBody(uint16_t image, const std::vector<MovementSpec>& movements,
                       uint32_t objectFlags = 0x0220);
// The same with an animation block of AnimationHeader (tests/support/AnimationElements.h).
Bytes MovingAnimatedBody(const Bytes& animationHeader, const std::vector<MovementSpec>& movements);

// "x y direction speed" of the object, one line per loop.
struct TracedObject {
    int32_t x, y, direction, speed;
    double exactY = 0;       // with its fraction; not in the trace
    int32_t movingState = 0; // not in the trace
};
std::string TraceLine(const TracedObject& o);
// Compares a trace with the committed one (<folder>/<name>.trace); with
// ZR_UPDATE_EXPECTED=1 it writes it instead. "" when they match, else where they part.
std::string CompareTrace(const std::string& trace, const std::string& folder, const std::string& name);

} // namespace zrtest

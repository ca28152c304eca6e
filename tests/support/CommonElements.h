#pragma once
// Readable elements of the routines every object kind shares, for the event assembler:
//
//   ObjectIs(kActive, 1, CommonConditions::kCompareX).param(Compare(kEqual, "10"))
//   ObjectDoes(kActive, 1, CommonActions::kSetPosition).param(FramePosition(10, 20))
//   "$2.11[1]" in an expression is the x of object-info 1 (CommonExpressions::kX)
#include "player/runtime/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ObjectParts.h"

#include <cstdint>
#include <string>

namespace zrtest {

inline constexpr int16_t kActiveKind = ObjectKind::kActive;

inline Element ObjectIs(int16_t kind, uint16_t objectInfo, int16_t code) {
    return Condition(kind, code, objectInfo);
}
inline Element ObjectDoes(int16_t kind, uint16_t objectInfo, int16_t code) {
    return Action(kind, code, objectInfo);
}
// An object expression in the infix form: $kind.code[objectInfo].
inline std::string ObjectExpr(int16_t kind, int16_t code, uint16_t objectInfo) {
    return "$" + std::to_string(kind) + "." + std::to_string(code) + "[" + std::to_string(objectInfo) + "]";
}

// Position records: frame coordinates (no direction unless a mask is given), or an offset from
// a parent object.
Parameter FramePosition(int16_t x, int16_t y, int16_t layer = 0, uint32_t directionMask = 0,
                        int16_t type = ParameterType::kPosition);
Parameter ParentPosition(uint16_t parentObjectInfo, int16_t parentKind, int16_t dx, int16_t dy,
                         int16_t type = ParameterType::kPosition);
// A shoot parameter: the shot (frame item and object-info) starts at an offset from a parent
// object, with that speed.
Parameter ShootFrom(uint16_t parentObjectInfo, int16_t parentKind, int16_t dx, int16_t dy, uint16_t frameItem,
                    uint16_t shotObjectInfo, int16_t speed);
// Alterable value and string indexes: stored, or as an expression.
Parameter ValueIndex(uint16_t index);
Parameter ValueIndexExpr(std::string_view infix);
Parameter StringIndex(uint16_t index);
Parameter StringIndexExpr(std::string_view infix);

// Objects with a size: an image bank (images numbered from 1), an image of one colour, the
// properties of an active showing an image, the static movement.
void AddImages(AppSpec& spec, const std::vector<ImageSpec>& images);
ImageSpec Block(int16_t width, int16_t height, char letter = 'a', int16_t hotX = 0, int16_t hotY = 0);
PropertiesSpec ShowingImage(uint16_t image);
MovementSpec NamedStaticMovement();
// The properties of an image backdrop (kind 1) of that size and obstacle type (0 none,
// 1 obstacle, 2 platform, 3 ladder), colliding by its box or by its image's shape.
Bytes BackdropProperties(uint16_t image, uint32_t width, uint32_t height, uint16_t obstacle, bool byBox);

} // namespace zrtest

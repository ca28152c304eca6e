/*
 * Builds event-assembler elements for keyboard and mouse, timer, object-creation and player
 * events. The functions start a Condition or an Action from a kind and a code, chain the
 * parameters on in stored order and return the element by value, so a test can go on adding to it.
 * They share no state and can be called in any order.
 */
#include "tests/support/InputElements.h"

namespace zrtest {
namespace {

constexpr int16_t kKeyboard = ObjectKind::kKeyboard, kTimer = ObjectKind::kTimer;

// The type is kShort14 here but kShort in Button, so the two helpers are not interchangeable even
// though both store one 16-bit value.
Parameter Key(int virtualKey) {
    return Short(int16_t(virtualKey), ParameterType::kShort14);
}
Parameter Button(uint16_t button) {
    return Short(int16_t(button), ParameterType::kShort);
}

} // namespace

Element KeyPressed(int virtualKey) {
    return Condition(kKeyboard, -1).param(Key(virtualKey));
}
Element KeyHeld(int virtualKey) {
    return Condition(kKeyboard, -2).param(Key(virtualKey));
}
Element PointerInZone(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    return Condition(kKeyboard, -3).param(ZoneParam(left, top, right, bottom));
}
Element PointerOver(uint16_t objectInfo, int16_t kind) {
    return Condition(kKeyboard, -4).param(ObjectParam(objectInfo, kind));
}
Element ButtonClicked(uint16_t button) {
    return Condition(kKeyboard, -5).param(Button(button));
}
Element ButtonClickedInZone(uint16_t button, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    return Condition(kKeyboard, -6).param(Button(button)).param(ZoneParam(left, top, right, bottom));
}
Element ButtonClickedOn(uint16_t button, uint16_t objectInfo, int16_t kind) {
    return Condition(kKeyboard, -7).param(Button(button)).param(ObjectParam(objectInfo, kind));
}
Element KeyboardCondition(int16_t code) {
    return Condition(kKeyboard, code);
}
Element KeyboardAction(int16_t code) {
    return Action(kKeyboard, code);
}

// The time is stored as a signed 32-bit value, so anything above 2147483647 ms comes out negative.
Element TimerCondition(int16_t code, uint32_t milliseconds) {
    return Condition(kTimer, code).param(Long(int32_t(milliseconds)));
}
Element TimerConditionExpr(int16_t code, std::string_view infix) {
    return Condition(kTimer, code).param(Expr(infix));
}
Element EveryTime(uint32_t milliseconds) {
    return Condition(kTimer, TimerConditions::kEvery).param(TimerParam(milliseconds));
}
Element SetTimer(std::string_view infix) {
    return Action(kTimer, TimerActions::kSetTimer).param(Expr(infix));
}

// PositionParam is given no coordinates, so x and y are patched into a copy of its bytes at
// offsets 4 and 6, and a new parameter is made from that copy. The casts keep the bit pattern: x =
// -1 is written as 0xFFFF.
Element CreateObject(uint16_t definition, int16_t x, int16_t y) {
    Parameter position = PositionParam(ParameterType::kCreateFromItem, kNoObjectInfo, 0);
    std::vector<uint8_t> data = position.data();
    ByteWriter(data).patchU16(4, uint16_t(x));
    ByteWriter(data).patchU16(6, uint16_t(y));
    return Action(ObjectKind::kCreate, 0, definition).param(Parameter(ParameterType::kCreateFromItem, data));
}
Element CreateCondition(int16_t code) {
    return Condition(ObjectKind::kCreate, code);
}

Element PlayerCondition(uint16_t player, int16_t code) {
    return Condition(ObjectKind::kPlayer, code, player);
}
Element PlayerAction(uint16_t player, int16_t code) {
    return Action(ObjectKind::kPlayer, code, player);
}

} // namespace zrtest

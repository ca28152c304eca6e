#pragma once
// Readable elements of the input kinds (keyboard and mouse, timer, object creation, player) for
// the event assembler (tests/support/InputApp.h plays them with an input script):
//
//   Group().condition(KeyHeld('A').everyLoop()).action(AddToGlobal(0, "1"))
#include "player/runtime/EventCodes.h"
#include "tests/support/EventAssembler.h"

#include <cstdint>
#include <string>

namespace zrtest {

// Keyboard and mouse kind (-6).
Element KeyPressed(int virtualKey);
Element KeyHeld(int virtualKey);
Element PointerInZone(int16_t left, int16_t top, int16_t right, int16_t bottom);
Element PointerOver(uint16_t objectInfo, int16_t kind = ObjectKind::kActive);
Element ButtonClicked(uint16_t button); // 0 left, 1 middle, 2 right, + 0x100 double
Element ButtonClickedInZone(uint16_t button, int16_t left, int16_t top, int16_t right, int16_t bottom);
Element ButtonClickedOn(uint16_t button, uint16_t objectInfo, int16_t kind = ObjectKind::kActive);
Element KeyboardCondition(int16_t code);
Element KeyboardAction(int16_t code);

// Timer kind (-4): a time stored, or an expression.
Element TimerCondition(int16_t code, uint32_t milliseconds);
Element TimerConditionExpr(int16_t code, std::string_view infix);
Element EveryTime(uint32_t milliseconds);
Element SetTimer(std::string_view infix);

// Object-creation kind (-5): the action creates an object of a definition (its object-info
// word) at a frame position.
Element CreateObject(uint16_t definition, int16_t x, int16_t y);
Element CreateCondition(int16_t code);

// Player kind (-7): the player (0 to 3) in the object-info word.
Element PlayerCondition(uint16_t player, int16_t code);
Element PlayerAction(uint16_t player, int16_t code);
inline std::string PlayerExpr(uint16_t player, int16_t code) {
    return "$-7." + std::to_string(code) + "[" + std::to_string(player) + "]";
}

} // namespace zrtest

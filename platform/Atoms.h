#pragma once
// Global atoms: numbers 0xC000 to 0xFFFF that stand for names (compared case-insensitively),
// counted so that each add needs a delete. Window properties can be named by atom.
#include <cstdint>
#include <string>
#include <string_view>

// Answers the atom (its count raised when the name is known), 0 for an empty name, a name
// longer than 255 characters, or when all numbers are in use.
uint16_t PlAddAtom(std::string_view name);
uint16_t PlFindAtom(std::string_view name); // 0 when unknown
// Lowers the count; the atom is gone at 0. Answers false for an unknown atom.
bool PlDeleteAtom(uint16_t atom);
std::string PlGetAtomName(uint16_t atom); // empty when unknown

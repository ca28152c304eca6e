#pragma once
// The input script: keyboard, mouse and joystick input at moments of the clock, for runs
// without a person. It is read when the layer starts, from the file named by ZR_INPUT_SCRIPT
// (one entry a line) and from ZR_TEST_INPUT (entries separated by ';'), and each entry is
// played once the clock reaches it, whenever the program looks at its queue: the input takes
// the same path as the real devices', into the same messages and key states. Headless, the
// virtual clock stops at each entry's moment, so a run gets exactly the loops it would get live.
//
//   # a comment; blank lines are skipped too
//   <ms> key <key> down          a key goes down (it repeats as held keys do: down again)
//   <ms> key <key> up
//   <ms> key <key> hold <d>      down now, up d ms later
//   <ms> pointer <x> <y>         the pointer moves to a point of the main window's client area
//   <ms> button <b> down|up      b is left, middle or right
//   <ms> button <b> click        down and up where the pointer is
//   <ms> button <b> double       two clicks, the second taken as a double click
//   <ms> click <x> <y>           the pointer moves there and the left button clicks
//   <ms> wheel <notches>         the wheel turns; away from the user is positive
//   <ms> joystick <n> <x> <y> [<buttons>]   joystick n (1 to 4) is plugged in, or moves: x and
//                                y from 0 to 65535 (the middle 32768), buttons as a bit mask
//   <ms> joystick <n> unplug
//   <ms> focus lost|gained       the main window loses or gets the focus (the application goes
//                                to the background, or comes back)
//   <ms> move <d>                the main window's caption is held for d ms (its move loop)
//   <ms> text <word>             the word is typed (UTF-8), as the desktop's text input gives
//                                it: only an edit drawn in the real window takes it
//   <ms> drop <name> ...         files are dropped on the main window where the pointer is (names
//                                as the desktop gives them, native and UTF-8, without blanks)
//   <ms> wait <file>             the script holds here until the file exists (a harness's mark
//                                that it has seen what it waited for); every later moment moves
//                                by the time it held
//
// A key is a virtual-key code (decimal, or hexadecimal after 0x), a letter or a digit, or one
// of the names left, right, up, down, space, return, escape, tab, backspace, shift, control,
// alt, insert, delete, home, end, pageup, pagedown, f1 to f12. An entry that cannot be read is
// reported on standard error with its source and line, and skipped.
#include <string_view>

// Replaces the script by the entries of a text; sep is the character between entries ('\n' for
// the file's form, ';' for ZR_TEST_INPUT's), source names it in reports.
void PlInputScriptLoadText(std::string_view text, char sep, std::string_view source);
// Adds the entries of a text to the script.
void PlInputScriptAddText(std::string_view text, char sep, std::string_view source);

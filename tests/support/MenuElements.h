#pragma once
// Application menus for the application writer: the menu chunk (0x2226) with its stored menu
// template and accelerator table, and the dialog script lines of the player's dialogs.
#include "tests/support/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

struct MenuItemSpec {
    std::string text;
    uint16_t id = 0;
    uint16_t flags = 0; // 0x01 greyed, 0x08 checked
    bool popup = false;
    std::vector<MenuItemSpec> items; // of a popup
};
inline MenuItemSpec MenuCommand(std::string text, uint16_t id, uint16_t flags = 0) {
    return {std::move(text), id, flags, false, {}};
}
inline MenuItemSpec MenuSeparator() {
    return {};
}
inline MenuItemSpec MenuPopup(std::string text, std::vector<MenuItemSpec> items) {
    return {std::move(text), 0, 0, true, std::move(items)};
}

// A stored menu template: a version-0 header, the items in UTF-16 with the last of each level
// flagged.
Bytes MenuTemplate(const std::vector<MenuItemSpec>& bar);

struct AcceleratorSpec {
    uint16_t flags = 0; // 0x04 Shift, 0x08 Control, 0x10 Alt, 0x40 inverted range
    uint16_t key = 0;
    uint16_t command = 0;
};
// 8-byte entries, the last flagged 0x80 unless unterminated.
Bytes AcceleratorTable(const std::vector<AcceleratorSpec>& entries, bool terminated = true);

// The menu chunk's body: a 20-byte record (offsets and sizes of the two parts), then the parts.
Bytes MenuChunkBody(const Bytes& menuTemplate, const Bytes& accelerators);

// A player menu of the usual shape: "File" (restart, password, separator, quit), "Options"
// (pause, controls, samples, music, menu bar, full screen, separator), "Help" (help, about).
std::vector<MenuItemSpec> PlayerMenu();

} // namespace zrtest

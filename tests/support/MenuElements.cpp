/*
 * Serialises menus and accelerator tables to bytes. A tree of item specs goes through
 * MenuTemplate, which writes a header and lets WriteLevel recurse through the popups;
 * MenuChunkBody then joins that result and an AcceleratorTable behind a record of offsets and
 * sizes.
 */
#include "tests/support/MenuElements.h"

namespace zrtest {
namespace {

constexpr uint16_t kPopupFlag = 0x10, kEndFlag = 0x80;

// Popups carry no id, and their children follow straight after their text. In a bar of two popups
// the first gets flags 0x10 and the second 0x90, since the end flag goes by position within the
// level. An empty level writes nothing, so nothing marks its end.
void WriteLevel(Bytes& out, const std::vector<MenuItemSpec>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItemSpec& item = items[i];
        uint16_t flags = item.flags;
        if (item.popup) flags |= kPopupFlag;
        if (i + 1 == items.size()) flags |= kEndFlag;
        out.u16(flags);
        if (!item.popup) out.u16(item.id);
        for (unsigned char c : item.text) out.u16(c); // ASCII texts in the tests
        out.u16(0);
        if (item.popup) WriteLevel(out, item.items);
    }
}

} // namespace

Bytes MenuTemplate(const std::vector<MenuItemSpec>& bar) {
    Bytes out;
    out.u16(0).u16(0);
    WriteLevel(out, bar);
    return out;
}

Bytes AcceleratorTable(const std::vector<AcceleratorSpec>& entries, bool terminated) {
    Bytes out;
    for (size_t i = 0; i < entries.size(); ++i) {
        uint16_t flags = entries[i].flags;
        if (terminated && i + 1 == entries.size()) flags |= 0x80;
        out.u16(flags).u16(entries[i].key).u16(entries[i].command).u16(0);
    }
    return out;
}

Bytes MenuChunkBody(const Bytes& menuTemplate, const Bytes& accelerators) {
    constexpr uint32_t kRecord = 20;
    const uint32_t templateSize = uint32_t(menuTemplate.size()), tableSize = uint32_t(accelerators.size());
    Bytes out;
    // Offsets count from the start of the body. A 100-byte template with a 16-byte table gives 0,
    // 20, 100, 120, 16.
    out.u32(0).u32(kRecord).u32(templateSize).u32(kRecord + templateSize).u32(tableSize);
    out.raw(menuTemplate).raw(accelerators);
    return out;
}

// The separator closing "Options" is the last item of its level, so it is the one that carries the
// end flag there.
std::vector<MenuItemSpec> PlayerMenu() {
    return {MenuPopup("&File", {MenuCommand("&Restart", 1010), MenuCommand("&Password", 1011), MenuSeparator(),
                                MenuCommand("&Quit", 1008)}),
            MenuPopup("&Options", {MenuCommand("&Pause", 1012), MenuCommand("Player &controls", 1013),
                                   MenuCommand("&Samples", 1020), MenuCommand("&Music", 1021),
                                   MenuCommand("Menu &bar", 1022), MenuCommand("&Full screen", 1025),
                                   MenuSeparator()}),
            MenuPopup("&Help", {MenuCommand("&Help", 1023), MenuCommand("&About", 1024)})};
}

} // namespace zrtest

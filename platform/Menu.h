#pragma once
// Menus: a tree of items (commands, separators and popups), made empty or from a stored menu
// template, shown as a top-level window's menu bar. Item flags keep their stored values, since
// templates carry them and applications test them (0x01 greyed, 0x08 checked, 0x800 separator).
//
// Handles are checked like window handles: a destroyed menu (or any other value) is refused by
// every call. A menu that a window shows is destroyed with the window.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PlMenu; // a handle, never dereferenced
struct PlWindow;

enum : unsigned {
    kPlMenuGrayed = 0x0001,
    kPlMenuDisabled = 0x0002,
    kPlMenuChecked = 0x0008,
    kPlMenuPopup = 0x0010,
    kPlMenuBarBreak = 0x0020,
    kPlMenuBreak = 0x0040,
    kPlMenuEnd = 0x0080, // templates only: the last item of a level
    kPlMenuOwnerDraw = 0x0100,
    kPlMenuByPosition = 0x0400, // an item named by its place, not its command
    kPlMenuSeparator = 0x0800,
    kPlMenuHilite = 0x0080, // state: the item is highlighted (shares the end bit's place)
};
// The state bits an item keeps.
constexpr unsigned kPlMenuStateBits =
    kPlMenuGrayed | kPlMenuDisabled | kPlMenuChecked | kPlMenuBarBreak | kPlMenuBreak | kPlMenuOwnerDraw |
    kPlMenuSeparator;

// Levels a template may nest; deeper ones are refused.
constexpr int kPlMenuMaxDepth = 16;

PlMenu* PlCreateMenu();
// A menu from a stored template (little-endian): u16 version 0, u16 header size (items start
// after it), then per item u16 flags, a u16 command unless it is a popup, and the text in UTF-16
// ending in a 0 character; a popup's items follow it, and the item flagged 0x80 ends each level.
// Null for any fault: an unknown version, a level without its last item, a text or item cut
// short, levels nested too deep.
PlMenu* PlLoadMenuTemplate(const uint8_t* data, size_t size);
// Destroys the menu and its popups; false for a bad handle or a menu a window shows.
bool PlDestroyMenu(PlMenu* menu);
bool PlIsMenu(PlMenu* menu);

int PlGetMenuItemCount(PlMenu* menu); // -1 for a bad handle
// The command of the item at that place: -1 for a popup or no such place; 0 for a separator.
int PlGetMenuItemId(PlMenu* menu, int position);
PlMenu* PlGetSubMenu(PlMenu* menu, int position);
// Items are named by command (searched through the popups, first match) or, with
// kPlMenuByPosition in flags, by their place in this menu.
// The item's flags (for a popup, its item count in the high byte as well), or -1 when absent.
int PlGetMenuState(PlMenu* menu, unsigned item, unsigned flags);
// The item's text; false when the item is absent or has none (a separator).
bool PlGetMenuString(PlMenu* menu, unsigned item, unsigned flags, std::string* text);
// The previous check (kPlMenuChecked) or greyed (kPlMenuGrayed | kPlMenuDisabled) bits, -1 when
// the item is absent.
int PlCheckMenuItem(PlMenu* menu, unsigned item, unsigned flags, bool checked);
int PlEnableMenuItem(PlMenu* menu, unsigned item, unsigned flags, unsigned greyed);
bool PlDeleteMenu(PlMenu* menu, unsigned item, unsigned flags); // a popup is destroyed with it
bool PlAppendMenu(PlMenu* menu, unsigned flags, uintptr_t commandOrPopup, std::string_view text);
// Gives the item at that place new flags, command (or popup, with kPlMenuPopup) and data; the
// text stays.
bool PlModifyMenu(PlMenu* menu, int position, unsigned flags, uintptr_t commandOrPopup, intptr_t data);
intptr_t PlGetMenuItemData(PlMenu* menu, int position);

// Pictures beside items: kPlMenuImageSize x kPlMenuImageSize pixels, 0xAARRGGBB, alpha 0 where
// nothing is drawn. An item's own picture (null takes it away), and the one a checked item of
// the menu tree shows in place of its own (set on the bar, found from any of its popups). The
// getters answer false when there is none.
constexpr int kPlMenuImageSize = 16;
bool PlSetMenuItemImage(PlMenu* menu, int position, const uint32_t* pixels);
bool PlGetMenuItemImage(PlMenu* menu, int position, std::vector<uint32_t>* pixels);
bool PlSetMenuCheckImage(PlMenu* menu, const uint32_t* pixels);
bool PlGetMenuCheckImage(PlMenu* menu, std::vector<uint32_t>* pixels);

// A top-level window's menu bar; null takes it away. The bar lies in the window's non-client area,
// so the client area shrinks by its height unless the window is moved to keep it.
bool PlSetMenu(PlWindow* window, PlMenu* menu);
PlMenu* PlGetMenu(PlWindow* window);
// Whether a menu of that handle is shown by any window.
bool PlMenuShown(PlMenu* menu);

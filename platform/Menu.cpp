// Menus: the item tree, the stored template reader and the items' states.
#include "platform/Menu.h"

#include "platform/Internal.h"
#include "platform/Text.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace pl {
namespace {

// Keeps menus as trees: a record holds its items, and a popup item owns the record below it.
// Callers see only opaque handles, which are looked up in one shared set of live records before
// use, so a handle to a freed menu yields a failure result. A tree is built item by item or read
// whole from a stored template. An item's popup pointer and that popup's parent pointer describe
// the same link and must change together. A window marks the topmost menu as shown, and that mark
// blocks ordinary destruction and attachment until it is released.
struct MenuRecord;

struct MenuItem {
    unsigned flags = 0; // kPlMenuStateBits, with kPlMenuPopup for a popup
    unsigned id = 0;
    std::string text; // Windows-1252
    // Kept apart from the text because an item appended with an empty string still counts as
    // having text, while a separator does not.
    bool hasText = false;
    intptr_t data = 0;
    MenuRecord* popup = nullptr; // owned
    std::vector<uint32_t> image; // kPlMenuImageSize squared pixels, or none
};

struct MenuRecord {
    std::vector<MenuItem> items;
    // Null for a topmost menu. A menu with a parent cannot be attached again or marked as shown.
    MenuRecord* parent = nullptr; // the menu holding it as a popup
    // Set only on a topmost menu: marking refuses one with a parent, and appending refuses one
    // that is marked.
    PlWindow* shownBy = nullptr;
    std::vector<uint32_t> checkImage; // what checked items of the tree show, or none
};

// The set is allocated once and never deleted, so lookups made while static objects are being
// destroyed still work.
std::set<MenuRecord*>& Live() {
    static auto* live = new std::set<MenuRecord*>;
    return *live;
}

// Compares the pointer by value only and never reads through it, so null or a stale handle simply
// gives null.
MenuRecord* FindMenu(PlMenu* menu) {
    auto* r = reinterpret_cast<MenuRecord*>(menu);
    return Live().count(r) ? r : nullptr;
}

PlMenu* HandleOf(MenuRecord* r) {
    return reinterpret_cast<PlMenu*>(r);
}

MenuRecord* NewMenu() {
    auto* r = new MenuRecord;
    Live().insert(r);
    return r;
}

// Frees the popups below first. The item in a parent that points here is left alone, so the caller
// must clear or remove it.
void FreeMenu(MenuRecord* r) {
    for (MenuItem& item : r->items)
        if (item.popup) FreeMenu(item.popup);
    Live().erase(r);
    delete r;
}

// The item named by place or by command (searched depth first through the popups).
MenuItem* FindItem(MenuRecord* r, unsigned item, unsigned flags, MenuRecord** holder = nullptr) {
    if (flags & kPlMenuByPosition) {
        if (item >= r->items.size()) return nullptr;
        if (holder) *holder = r;
        return &r->items[item];
    }
    // Popup items never match by command; they are only searched. When a command occurs twice, the
    // first in depth-first order wins. The pointer returned points into the holder's vector and is
    // good only until items are added or removed there.
    for (MenuItem& it : r->items) {
        if (!it.popup && it.id == item) {
            if (holder) *holder = r;
            return &it;
        }
        if (it.popup)
            if (MenuItem* found = FindItem(it.popup, item, flags, holder)) return found;
    }
    return nullptr;
}

// A UTF-16 code unit stream as Windows-1252.
std::string Utf16ToCp1252(const std::u16string& units) {
    std::string utf8;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        // A surrogate pair becomes one code point and uses up both units: D83D DE00 gives 0x10000
        // + 0xF400 + 0x200 = 0x1F600. An unpaired half becomes a question mark.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = '?';
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For example, 0x20AC becomes the bytes E2 82 AC.
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return PlUtf8ToCp1252(utf8);
}

// A forward cursor over bytes it does not own, which must outlive it. The position never passes
// the size, so the subtraction in the bounds checks cannot wrap, and a read that would run past
// the end fails instead.
class TemplateReader {
public:
    TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool u16(uint16_t* v) {
        if (size_ - pos_ < 2) return false;
        *v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    // Appends units up to a zero unit, which is consumed but not stored. Running out of data
    // before the zero is a failure.
    bool text(std::u16string* out) {
        for (;;) {
            uint16_t c;
            if (!u16(&c)) return false;
            if (c == 0) return true;
            out->push_back(char16_t(c));
        }
    }
    bool skip(size_t n) {
        if (size_ - pos_ < n) return false;
        pos_ += n;
        return true;
    }

    // One level, up to the item flagged as its last.
    bool level(MenuRecord* menu, int depth) {
        // Limits the recursion, since the nesting comes from the data. The topmost level is depth
        // 0.
        if (depth > kPlMenuMaxDepth) return false;
        for (;;) {
            uint16_t flags, id = 0;
            if (!u16(&flags)) return false;
            const bool popup = flags & kPlMenuPopup;
            // A popup entry has no command field; its text follows the flags directly, so reading
            // one here would swallow the first character.
            if (!popup && !u16(&id)) return false;
            std::u16string units;
            if (!text(&units)) return false;
            MenuItem item;
            item.flags = flags & (kPlMenuStateBits | kPlMenuPopup);
            item.id = id;
            item.text = Utf16ToCp1252(units);
            item.hasText = !units.empty();
            // An entry with no command and no text is a separator even if its flags do not say so.
            if (!popup && id == 0 && units.empty()) item.flags |= kPlMenuSeparator;
            if (popup) {
                // The popup is linked into the tree before its level is read, so a failure at any
                // depth leaves everything reachable from the topmost menu, and one FreeMenu there
                // releases it.
                item.popup = NewMenu();
                item.popup->parent = menu;
                menu->items.push_back(std::move(item));
                if (!level(menu->items.back().popup, depth + 1)) return false;
            } else {
                menu->items.push_back(std::move(item));
            }
            // Tested only after the nested level, because a popup's own items come in the stream
            // before the next item of this level.
            if (flags & kPlMenuEnd) return true;
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace

// A null window releases the menu. Marking again for the same window succeeds, but another window
// is refused until the release.
bool SetMenuShownBy(PlMenu* menu, PlWindow* window) {
    MenuRecord* r = FindMenu(menu);
    if (!r || r->parent || (window && r->shownBy && r->shownBy != window)) return false;
    r->shownBy = window;
    return true;
}

// Frees the tree without testing the shown mark, unlike PlDestroyMenu. An unknown handle is
// ignored.
void DestroyShownMenu(PlMenu* menu) {
    if (MenuRecord* r = FindMenu(menu)) FreeMenu(r);
}

} // namespace pl

using namespace pl;

PlMenu* PlCreateMenu() {
    return HandleOf(NewMenu());
}

PlMenu* PlLoadMenuTemplate(const uint8_t* data, size_t size) {
    if (!data) return nullptr;
    TemplateReader in(data, size);
    uint16_t version, headerSize;
    // The second word counts header bytes still to skip: with 4 there, the items start at offset
    // 8.
    if (!in.u16(&version) || !in.u16(&headerSize) || version != 0 || !in.skip(headerSize)) return nullptr;
    MenuRecord* menu = NewMenu();
    if (!in.level(menu, 0)) {
        FreeMenu(menu);
        return nullptr;
    }
    return HandleOf(menu);
}

bool PlDestroyMenu(PlMenu* menu) {
    MenuRecord* r = FindMenu(menu);
    if (!r || r->shownBy) return false;
    if (r->parent) {
        auto& items = r->parent->items;
        // The parent's item loses its pointer first and is then removed as a popup item without a
        // popup, so the parent keeps nothing that refers to the freed record.
        for (MenuItem& item : items)
            if (item.popup == r) item.popup = nullptr;
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [](const MenuItem& i) { return (i.flags & kPlMenuPopup) && !i.popup; }),
                    items.end());
    }
    FreeMenu(r);
    return true;
}

bool PlIsMenu(PlMenu* menu) {
    return FindMenu(menu) != nullptr;
}

// An unknown handle gives -1, which keeps it apart from an empty menu's 0.
int PlGetMenuItemCount(PlMenu* menu) {
    MenuRecord* r = FindMenu(menu);
    return r ? int(r->items.size()) : -1;
}

int PlGetMenuItemId(PlMenu* menu, int position) {
    MenuRecord* r = FindMenu(menu);
    if (!r || position < 0 || size_t(position) >= r->items.size()) return -1;
    const MenuItem& item = r->items[size_t(position)];
    return item.popup ? -1 : int(item.id);
}

PlMenu* PlGetSubMenu(PlMenu* menu, int position) {
    MenuRecord* r = FindMenu(menu);
    if (!r || position < 0 || size_t(position) >= r->items.size()) return nullptr;
    return HandleOf(r->items[size_t(position)].popup);
}

int PlGetMenuState(PlMenu* menu, unsigned item, unsigned flags) {
    MenuRecord* r = FindMenu(menu);
    MenuItem* it = r ? FindItem(r, item, flags) : nullptr;
    if (!it) return -1;
    unsigned state = it->flags;
    // For a popup, the item count goes above the low byte of flags: 3 items add 0x300. It is
    // capped at 255 to fit one byte.
    if (it->popup) state = (state & 0xFF) | (unsigned(std::min<size_t>(it->popup->items.size(), 0xFF)) << 8);
    return int(state);
}

// The text pointer may be null when only the presence of text matters.
bool PlGetMenuString(PlMenu* menu, unsigned item, unsigned flags, std::string* text) {
    MenuRecord* r = FindMenu(menu);
    MenuItem* it = r ? FindItem(r, item, flags) : nullptr;
    if (!it || !it->hasText) return false;
    if (text) *text = it->text;
    return true;
}

int PlCheckMenuItem(PlMenu* menu, unsigned item, unsigned flags, bool checked) {
    MenuRecord* r = FindMenu(menu);
    MenuItem* it = r ? FindItem(r, item, flags) : nullptr;
    if (!it) return -1;
    const int old = int(it->flags & kPlMenuChecked);
    it->flags = checked ? it->flags | kPlMenuChecked : it->flags & ~unsigned(kPlMenuChecked);
    return old;
}

int PlEnableMenuItem(PlMenu* menu, unsigned item, unsigned flags, unsigned greyed) {
    MenuRecord* r = FindMenu(menu);
    MenuItem* it = r ? FindItem(r, item, flags) : nullptr;
    if (!it) return -1;
    constexpr unsigned kBits = kPlMenuGrayed | kPlMenuDisabled;
    const int old = int(it->flags & kBits);
    // Replaces just these two bits, so passing 0 enables the item and its check mark survives.
    it->flags = (it->flags & ~kBits) | (greyed & kBits);
    return old;
}

bool PlDeleteMenu(PlMenu* menu, unsigned item, unsigned flags) {
    MenuRecord* r = FindMenu(menu);
    MenuRecord* holder = nullptr;
    MenuItem* it = r ? FindItem(r, item, flags, &holder) : nullptr;
    if (!it) return false;
    // Erasing an item does not free its popup, as the pointer is a plain one.
    if (it->popup) FreeMenu(it->popup);
    // The item may lie in a nested popup, so the index is taken within the holder's vector, not
    // the menu passed in.
    holder->items.erase(holder->items.begin() + (it - holder->items.data()));
    return true;
}

bool PlAppendMenu(PlMenu* menu, unsigned flags, uintptr_t commandOrPopup, std::string_view text) {
    MenuRecord* r = FindMenu(menu);
    if (!r) return false;
    MenuItem item;
    item.flags = flags & (kPlMenuStateBits | kPlMenuPopup);
    if (flags & kPlMenuPopup) {
        MenuRecord* popup = FindMenu(reinterpret_cast<PlMenu*>(commandOrPopup));
        // A popup has one owner, so one already attached or shown is refused. Once attached, it is
        // freed with this menu.
        if (!popup || popup->parent || popup->shownBy || popup == r) return false;
        popup->parent = r;
        item.popup = popup;
    } else {
        // Commands keep their low 16 bits: 0x1F001 is stored as 0xF001.
        item.id = unsigned(commandOrPopup & 0xFFFF);
    }
    item.text = std::string(text);
    item.hasText = !(flags & kPlMenuSeparator);
    r->items.push_back(std::move(item));
    return true;
}

bool PlModifyMenu(PlMenu* menu, int position, unsigned flags, uintptr_t commandOrPopup, intptr_t data) {
    MenuRecord* r = FindMenu(menu);
    if (!r || position < 0 || size_t(position) >= r->items.size()) return false;
    MenuItem& item = r->items[size_t(position)];
    if (flags & kPlMenuPopup) {
        // Only the popup the item holds may stay under it: a menu is never in two places.
        if (reinterpret_cast<MenuRecord*>(commandOrPopup) != item.popup) return false;
    } else if (item.popup) {
        // Turning a popup item into a command frees the whole popup tree, and its handles stop
        // being valid.
        FreeMenu(item.popup);
        item.popup = nullptr;
        item.id = unsigned(commandOrPopup & 0xFFFF);
    } else {
        item.id = unsigned(commandOrPopup & 0xFFFF);
    }
    // The flags are replaced, not merged, so a check mark missing from the new flags is lost. The
    // stored text stays.
    item.flags = flags & (kPlMenuStateBits | kPlMenuPopup);
    if (flags & kPlMenuSeparator) item.hasText = false;
    item.data = data;
    return true;
}

intptr_t PlGetMenuItemData(PlMenu* menu, int position) {
    MenuRecord* r = FindMenu(menu);
    if (!r || position < 0 || size_t(position) >= r->items.size()) return 0;
    return r->items[size_t(position)].data;
}

// Popups inside a shown menu answer false, since only the topmost record carries the mark.
bool PlMenuShown(PlMenu* menu) {
    MenuRecord* r = FindMenu(menu);
    return r && r->shownBy;
}

namespace {
// Copies the pixels, so the caller's buffer need not stay; null removes the image. A non-null
// pointer must give kPlMenuImageSize squared values.
bool TakeImage(const uint32_t* pixels, std::vector<uint32_t>* image) {
    if (!pixels) {
        image->clear();
        return true;
    }
    image->assign(pixels, pixels + kPlMenuImageSize * kPlMenuImageSize);
    return true;
}
} // namespace

bool PlSetMenuItemImage(PlMenu* menu, int position, const uint32_t* pixels) {
    MenuRecord* r = FindMenu(menu);
    if (!r || position < 0 || size_t(position) >= r->items.size()) return false;
    return TakeImage(pixels, &r->items[size_t(position)].image);
}

// An item without an image also gives false, and the output is then untouched.
bool PlGetMenuItemImage(PlMenu* menu, int position, std::vector<uint32_t>* pixels) {
    MenuRecord* r = FindMenu(menu);
    if (!r || position < 0 || size_t(position) >= r->items.size()) return false;
    const std::vector<uint32_t>& image = r->items[size_t(position)].image;
    if (image.empty()) return false;
    if (pixels) *pixels = image;
    return true;
}

// Stored on the menu given, while the getter reads the topmost one, so an image set on an attached
// popup is not found until that popup is topmost.
bool PlSetMenuCheckImage(PlMenu* menu, const uint32_t* pixels) {
    MenuRecord* r = FindMenu(menu);
    return r && TakeImage(pixels, &r->checkImage);
}

bool PlGetMenuCheckImage(PlMenu* menu, std::vector<uint32_t>* pixels) {
    MenuRecord* r = FindMenu(menu);
    while (r && r->parent) r = r->parent; // the bar's, whichever popup asks
    if (!r || r->checkImage.empty()) return false;
    if (pixels) *pixels = r->checkImage;
    return true;
}

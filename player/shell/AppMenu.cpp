#include "player/shell/AppMenu.h"

#include "base/ByteStream.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Mdi.h"
#include "platform/Menu.h"
#include "player/app/MenuImages.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/FullScreen.h"
#include "player/shell/MainWindow.h"
#include "player/sound/SoundPlayback.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsPixel.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>

namespace {

constexpr uint32_t kMenuLoadedBit = 0x0001;
constexpr unsigned kFirstCheckedRange = 2000; // commands from here up must be live menu items

// A part of the chunk named by offset and size, when it lies wholly inside.
std::span<const uint8_t> PartOf(const std::vector<uint8_t>& chunk, size_t field) {
    ByteReader in(chunk.data(), chunk.size());
    uint32_t offset = 0, size = 0;
    if (!in.skip(field) || !in.u32(offset) || !in.u32(size)) return {};
    if (size == 0 || offset > chunk.size() || size > chunk.size() - offset) return {};
    return {chunk.data() + offset, size};
}

bool KeyDown(int key) {
    return PlGetKeyState(key) < 0;
}

// Menu-bar geometry changes only a window that is neither maximised nor full screen.
bool MayMoveWindow(PlWindow* main) {
    return !InFullScreen() && !PlIsZoomed(main);
}

// The window's top and bottom moved apart (grow > 0) or together by half a menu height each;
// the bottom takes the odd pixel, so that the client area keeps its size exactly.
void MoveEdges(PlWindow* main, int grow) {
    PlRect r;
    if (!PlGetWindowRect(main, &r)) return;
    const int menu = PlGetSystemMetric(kPlMetricMenuHeight), half = menu / 2;
    PlSetWindowPos(main, nullptr, r.left, r.top - grow * half, r.Width(), r.Height() + grow * menu,
                   kPlPosNoZOrder | kPlPosNoActivate);
}

// A bank image as a menu picture: centred in the cell; one larger than the cell is scaled down
// to fit with its aspect kept (the longer side fills it, the other at least 1 pixel). What is
// not drawn stays see-through, so the picture lies on the menu's own background.
bool MenuPicture(const AppRecord* app, uint16_t image, std::vector<uint32_t>* cell) {
    if (!app->bank || image == 0) return false;
    ZsSurface pixels;
    ZsSurfaceInit(&pixels);
    if (!ZsImageLock(app->bank, image, &pixels, 0)) return false;
    constexpr int n = kPlMenuImageSize;
    const int w = pixels.width, h = pixels.height;
    int dw = w, dh = h;
    if (w > n || h > n) {
        dw = w >= h ? n : std::max(1, int(int64_t(w) * n / h));
        dh = w >= h ? std::max(1, int(int64_t(h) * n / w)) : n;
    }
    const bool drawn = w > 0 && h > 0 && pixels.pixels;
    if (drawn) {
        cell->assign(size_t(n) * n, 0);
        const int left = (n - dw) / 2, top = (n - dh) / 2;
        for (int y = 0; y < dh; ++y) {
            const ZsPixel* row = pixels.Row(int32_t(int64_t(y) * h / dh));
            for (int x = 0; x < dw; ++x) {
                ZsPixel p = row[int64_t(x) * w / dw];
                if (pixels.hasKey && (p & kZsRgbMask) == (pixels.key & kZsRgbMask)) continue;
                if (!pixels.hasAlpha) p |= kZsAlphaMask;
                (*cell)[size_t(top + y) * n + size_t(left + x)] = p;
            }
        }
    }
    ZsImageUnlock(app->bank, image, &pixels);
    return drawn;
}

// The picture of a command in the application's table, or none.
bool CommandPicture(const AppRecord* app, int command, std::vector<uint32_t>* cell) {
    MenuImageEntry entry;
    for (size_t i = 0; MenuImageAt(app, i, &entry); ++i)
        if (entry.command == command) return MenuPicture(app, entry.image, cell);
    return false;
}

// Items inside popups get their pictures; the bar's own items have none.
void PicturePopupItems(const AppRecord* app, PlMenu* popup) {
    for (int i = 0, n = PlGetMenuItemCount(popup); i < n; ++i) {
        if (PlMenu* sub = PlGetSubMenu(popup, i)) {
            PicturePopupItems(app, sub);
            continue;
        }
        std::vector<uint32_t> cell;
        const int id = PlGetMenuItemId(popup, i);
        PlSetMenuItemImage(popup, i, id > 0 && CommandPicture(app, id, &cell) ? cell.data() : nullptr);
    }
}

} // namespace

void ApplyMenuImages(AppRecord* app) {
    PlMenu* menu = AppMenuOf(app);
    // Until the first frame has counted them, the numbers are not the bank's yet.
    if (!menu || !(app->stateWord & kAppStateMenuImagesRemapped) || MenuImageCount(app) == 0) return;
    std::vector<uint32_t> cell;
    PlSetMenuCheckImage(menu, CommandPicture(app, kMenuImageCheckMark, &cell) ? cell.data() : nullptr);
    for (int i = 0, n = PlGetMenuItemCount(menu); i < n; ++i)
        if (PlMenu* popup = PlGetSubMenu(menu, i)) PicturePopupItems(app, popup);
}

PlMenu* AppMenuOf(const AppRecord* app) {
    return app ? static_cast<PlMenu*>(app->menu) : nullptr;
}

void LoadAppMenu(AppRecord* app) {
    if (!app) return;
    app->menu = nullptr;
    app->accelerators.clear();
    const std::vector<uint8_t>& chunk = app->menuTemplate;
    if (std::span<const uint8_t> t = PartOf(chunk, 4); !t.empty())
        app->menu = PlLoadMenuTemplate(t.data(), t.size());
    if (std::span<const uint8_t> a = PartOf(chunk, 12); !a.empty())
        app->accelerators.assign(a.begin(), a.begin() + (a.size() / kAcceleratorEntrySize) * kAcceleratorEntrySize);
}

void FreeAppMenu(AppRecord* app) {
    if (!app) return;
    if (PlMenu* menu = AppMenuOf(app)) {
        // The child frames' list is no longer kept in a popup about to go.
        if (PlWindow* mdi = MdiClientHandle()) PlSendMessage(mdi, kPlMsgMdiSetMenu, 0, 0);
        // A menu the window shows goes with the application rather than stay on the window.
        PlWindow* main = MainWindowHandle();
        if (main && PlGetMenu(main) == menu) PlSetMenu(main, nullptr);
        PlDestroyMenu(menu);
    }
    app->menu = nullptr;
    std::vector<uint8_t>().swap(app->accelerators);
}

void RemoveMenuCommand(AppRecord* app, unsigned command) {
    if (PlMenu* menu = AppMenuOf(app)) PlDeleteMenu(menu, command, 0);
}

void TrimMenuSeparators(PlMenu* menu) {
    for (int n = PlGetMenuItemCount(menu); n > 0; --n) {
        const int state = PlGetMenuState(menu, unsigned(n - 1), kPlMenuByPosition);
        if (state == -1 || !(state & kPlMenuSeparator)) break;
        PlDeleteMenu(menu, unsigned(n - 1), kPlMenuByPosition);
    }
}

int HandleAccelerator(PlWindow* mainWindow, bool altDown, unsigned key, std::span<const uint8_t> table) {
    // The window's own menu: with the bar hidden, the commands that must be items have none.
    PlMenu* menu = PlGetMenu(mainWindow);
    const bool control = KeyDown(kPlKeyControl), shift = KeyDown(kPlKeyShift);
    // The walk ends at the entry flagged last, or at the table's end when none is.
    for (size_t at = 0; at + kAcceleratorEntrySize <= table.size(); at += kAcceleratorEntrySize) {
        ByteReader in(table.data() + at, kAcceleratorEntrySize);
        uint16_t flags = 0, vkey = 0, command = 0;
        in.u16(flags), in.u16(vkey), in.u16(command);
        const bool matches = vkey == key && bool(flags & kAccelAlt) == altDown &&
                             bool(flags & kAccelControl) == control && bool(flags & kAccelShift) == shift;
        if (matches && command != 0) {
            const bool checked = (command >= kFirstCheckedRange) != bool(flags & kAccelInvertedRange);
            if (checked) {
                const int state = PlGetMenuState(menu, command, 0);
                if (state == -1 || (state & kPlMenuGrayed)) return 0;
            }
            PlPostMessage(mainWindow, kPlMsgCommand, PlWParam(command) | 0x10000, 0);
            return 1;
        }
        if (flags & kAccelLast) break;
    }
    return 0;
}

bool MenuBarShown(const AppRecord* app) {
    PlWindow* main = MainWindowHandle();
    return main && AppMenuOf(app) && PlGetMenu(main) == AppMenuOf(app);
}

void UpdateSoundChecks(AppRecord* app) {
    PlMenu* menu = AppMenuOf(app);
    PlCheckMenuItem(menu, kCommandSamples, 0, g_player.soundFlags & kSoundFlagSamples);
    PlCheckMenuItem(menu, kCommandMusic, 0, g_player.soundFlags & kSoundFlagMusic);
}

void PrepareMenu(AppRecord* app) {
    PlMenu* menu = AppMenuOf(app);
    if (!menu) return;
    UpdateSoundChecks(app);
    ApplyMenuImages(app);
    if (!app->anyFramePassword) PlEnableMenuItem(menu, kCommandPassword, 0, kPlMenuGrayed);
    if (app->helpPath.empty()) PlEnableMenuItem(menu, kCommandHelp, 0, kPlMenuGrayed);
}

void ShowMenuBar(AppRecord* app) {
    PlWindow* main = MainWindowHandle();
    PlMenu* menu = AppMenuOf(app);
    if (!main || !menu) return;
    const bool hadMenu = PlGetMenu(main) != nullptr;
    if (!hadMenu && MayMoveWindow(main)) MoveEdges(main, 1);
    PutMenuBarOnWindow(app);
}

void PutMenuBarOnWindow(AppRecord* app) {
    PlWindow* main = MainWindowHandle();
    PlMenu* menu = AppMenuOf(app);
    if (!main || !menu) return;
    UpdateSoundChecks(app);
    PlSetMenu(main, menu);
    // A several-document window lists its child frames in the popup the header names (1-based;
    // 0: none). A maximised child adds no item of its own to the bar: the position needs no shift.
    if (PlWindow* mdi = MdiClientHandle()) {
        const int position = app->header.menuBar;
        PlMenu* list = position > 0 ? PlGetSubMenu(menu, position - 1) : nullptr;
        PlSendMessage(mdi, kPlMsgMdiSetMenu, 0, reinterpret_cast<PlLParam>(list));
    }
    // The frame's display is made whole again under the new bar.
    if (app->currentFrame && app->currentFrame->surface)
        ZsWindowSetSurface(FrameWindowObject(app), app->currentFrame->surface);
}

void HideMenuBar(AppRecord*) {
    PlWindow* main = MainWindowHandle();
    if (!main || !PlGetMenu(main)) return;
    PlSetMenu(main, nullptr);
    if (MayMoveWindow(main)) MoveEdges(main, -1);
}

void ReloadAppMenu(AppRecord* app) {
    if (!app || app->parent) return;
    if (!(app->menuState & kMenuLoadedBit)) {
        app->menuState |= kMenuLoadedBit;
        return;
    }
    const bool shown = MenuBarShown(app);
    HideMenuBar(app);
    FreeAppMenu(app);
    LoadAppMenu(app);
    if (shown) ShowMenuBar(app);
}

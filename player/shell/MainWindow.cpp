#include "player/shell/MainWindow.h"

#include "platform/Mdi.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "player/objects/SubApplication.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/SubAppFlags.h"
#include "player/shell/AppMenu.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/FullScreen.h"
#include "player/shell/WindowClasses.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>

namespace {

// Header flag bits of the main window's style.
constexpr uint16_t kFlagBNoMinimiseBox = 0x0010;
constexpr uint16_t kFlagBNoMaximiseBox = 0x0020;
constexpr uint16_t kFlagBNotResizable = 0x0040;
constexpr uint32_t kStyleBits =
    kPlStyleCaption | kPlStyleSysMenu | kPlStyleThickFrame | kPlStyleMinimizeBox | kPlStyleMaximizeBox;
constexpr uint32_t kMainWindowStyle = kPlStyleOverlappedWindow | kPlStyleClipChildren;

namespace F = SubAppFlags;

struct MainWindowState {
    ZsWindow* window = nullptr;
    PlWindow* mdiClient = nullptr; // a several-document main window's, filling it between docked windows
    bool closing = false;
    PlayAreaMargins margins;
};
MainWindowState g_main;

bool IsDocked(const AppRecord* app) {
    return app->parent && (app->subAppOptions & F::kDocked);
}

// The window's own visible bit: a docked window that was never shown takes no room.
bool ShownByItself(PlWindow* window) {
    return window && (PlGetWindowStyle(window) & kPlStyleVisible);
}

// Whether another top-level application than the one loading shows in the main window.
bool MainWindowInUse() {
    const AppRecord* loading = GetCurrentApp();
    return std::any_of(g_player.apps.begin(), g_player.apps.end(), [&](const AppRecord* app) {
        return app != loading && !app->parent && app->frameWindow;
    });
}

} // namespace

int CreateMainWindow() {
    // One main window: a second top-level application loaded in one process while the first
    // lives shows in it too. Made anew, the first one's window would be unreachable, never
    // destroyed, and its children's records never freed. Left by applications already gone, it
    // is made anew for the new one's header.
    if (g_main.window) {
        if (MainWindowInUse()) return 0;
        DestroyMainWindow();
    }
    const int screenWidth = PlGetSystemMetric(kPlMetricScreenWidth);
    const int screenHeight = PlGetSystemMetric(kPlMetricScreenHeight);
    ZsWindowDescriptor d;
    d.programInstance = nullptr;
    d.height = screenHeight / 2, d.width = screenWidth / 2;
    d.y = screenHeight / 4, d.x = screenWidth / 4;
    d.style = kMainWindowStyle;
    d.title = "";
    d.className = kMainWindowClass;
    d.maxWidth = screenWidth + 16;
    d.maxHeight = screenHeight + PlGetSystemMetric(kPlMetricCaptionHeight) +
                  2 * PlGetSystemMetric(kPlMetricFrameHeight) + 16;
    d.value1 = 1;
    d.background = 0x000000; // black
    d.value2 = 2;
    const AppRecord* app = GetCurrentApp();
    if (app && (app->header.flagsB & kAppFlagBMdi)) d.flags = kZsWindowMainMdi;
    ZsWindow* window = ZsWindowCreate(g_player.instance, &d);
    if (ZsHandleFailed(window)) return kErrorWindowInit;
    g_main.window = window;
    g_main.closing = false;
    g_main.margins = {};
    g_main.mdiClient = nullptr;
    g_player.mainWindow = ZsWindowGetHwnd(window);
    if ((d.flags & kZsWindowMainMdi) && !CreateMdiClient()) {
        DestroyMainWindow();
        return kErrorWindowInit;
    }
    return 0;
}

bool CreateMdiClient() {
    PlWindow* main = MainWindowHandle();
    if (!main || !PlRegisterMdiClientClass()) return false;
    PlRect client{};
    PlGetClientRect(main, &client);
    PlCreateWindowInfo info;
    info.className = kPlMdiClientClass;
    info.style = kPlStyleChild | kPlStyleVisible | kPlStyleClipChildren | kPlStyleClipSiblings;
    info.x = 0, info.y = 0, info.width = client.Width(), info.height = client.Height();
    info.parent = main;
    g_main.mdiClient = PlCreateWindow(info);
    return g_main.mdiClient != nullptr;
}

PlWindow* MdiClientHandle() {
    return g_main.mdiClient && PlIsWindow(g_main.mdiClient) ? g_main.mdiClient : nullptr;
}

void DestroyMainWindow() {
    if (!g_main.window) return;
    ZsWindowDestroy(g_main.window);
    g_main.window = nullptr;
    g_main.mdiClient = nullptr;
    g_player.mainWindow = nullptr;
}

void CloseMainWindow() {
    g_main.closing = true;
    if (g_main.window) {
        DestroyMainWindow();
        // Whatever is still queued is dropped, up to the quit message.
        PlPostQuitMessage(0);
        PlMsg msg;
        while (PlGetMessage(&msg, nullptr, 0, 0) > 0) {
        }
    }
    if (g_player.instance) ZsInstanceFree(g_player.instance);
    g_player.instance = g_player.bank = nullptr;
    g_player.palette.clear();
}

bool MainWindowClosing() {
    return g_main.closing;
}

ZsWindow* MainWindowObject() {
    return g_main.window;
}

PlWindow* MainWindowHandle() {
    return g_main.window ? ZsWindowGetHwnd(g_main.window) : nullptr;
}

void UpdateMainWindowStyle(AppRecord* app) {
    PlWindow* hwnd = MainWindowHandle();
    if (!app || !hwnd) return;
    const uint32_t style = PlGetWindowStyle(hwnd);
    uint32_t bits = 0;
    if (!(app->header.flagsA & kAppFlagAWindowStyle)) {
        bits = kPlStyleCaption | kPlStyleSysMenu;
        if (!(app->header.flagsB & kFlagBNoMinimiseBox)) bits |= kPlStyleMinimizeBox;
        if (!(app->header.flagsB & kFlagBNoMaximiseBox)) bits |= kPlStyleMaximizeBox;
        if (!(app->header.flagsB & kFlagBNotResizable)) bits |= kPlStyleThickFrame;
    }
    if ((style & kStyleBits) == bits) return;
    PlSetWindowStyle(hwnd, (style & ~kStyleBits) | bits);
    PlUpdateWindow(hwnd);
}

void SizeMainWindow(AppRecord* app) {
    PlWindow* hwnd = MainWindowHandle();
    if (!app || !hwnd) return;
    PlRect rect{0, 0, app->header.windowWidth, app->header.windowHeight};
    PlAdjustWindowRect(&rect, PlGetWindowStyle(hwnd), PlGetWindowExStyle(hwnd), PlGetMenu(hwnd) != nullptr);
    const int screenWidth = PlGetSystemMetric(kPlMetricScreenWidth);
    const int screenHeight = PlGetSystemMetric(kPlMetricScreenHeight);
    const int width = std::min(rect.Width(), screenWidth), height = std::min(rect.Height(), screenHeight);
    const int x = std::max((screenWidth - width) / 2, 0), y = std::max((screenHeight - height) / 2, 0);
    PlSetWindowPos(hwnd, nullptr, x, y, width, height, kPlPosNoZOrder | kPlPosNoActivate);
}

bool MainWindowVisible() {
    PlWindow* hwnd = MainWindowHandle();
    return hwnd && PlIsWindowVisible(hwnd);
}

void ShowMainWindow(bool maximised) {
    PlWindow* hwnd = MainWindowHandle();
    if (!hwnd) return;
    // The menu bar comes with the first showing when the header asks for it; the window was sized
    // with room for it.
    AppRecord* app = RootApp(GetCurrentApp());
    if (!PlIsWindowVisible(hwnd) && app && (app->header.flagsA & kAppFlagAMenuShown) &&
        !(app->header.flagsA & kAppFlagAMenuHidden) && AppMenuOf(app) && !PlGetMenu(hwnd)) {
        PutMenuBarOnWindow(app);
        SizeMainWindow(app);
    }
    PlShowWindow(hwnd, maximised ? kPlShowMaximized : kPlShowNormal);
}

const PlayAreaMargins& GetPlayAreaMargins() {
    return g_main.margins;
}

void LayoutDockedWindows() {
    PlWindow* main = MainWindowHandle();
    PlRect client;
    if (!main || !PlGetClientRect(main, &client) || (client.Width() == 0 && client.Height() == 0)) return;
    const int width = client.Width(), height = client.Height();
    PlayAreaMargins& m = g_main.margins;
    m = {};

    // Each docked child's place, in its object when it has one (which reports it), else here.
    struct Placement {
        AppRecord* app;
        PlWindow* window;
        ObjectHeader* object;
        int x, y, width, height;
    };
    std::vector<Placement> placements;
    for (AppRecord* app : g_player.apps)
        if (IsDocked(app))
            placements.push_back({app, FrameWindowHandle(app), SubApplicationObjectOf(app), 0, 0, 0, 0});
    const auto place = [](Placement& p, int x, int y, int w, int h) {
        p.x = x, p.y = y, p.width = w, p.height = h;
        if (!p.object) return;
        p.object->x = x, p.object->y = y;
        SetSubApplicationSize(p.object, w, h);
    };

    // Top and bottom first: they take the whole width.
    for (Placement& p : placements) {
        const uint32_t side = p.app->subAppOptions & F::kDockSide;
        if (side != F::kDockTop && side != F::kDockBottom) continue;
        int32_t& margin = side == F::kDockTop ? m.top : m.bottom;
        if (ShownByItself(p.window)) margin = std::max(margin, p.app->subAppHeight);
        place(p, 0, side == F::kDockTop ? 0 : height - m.bottom, width, p.app->subAppHeight);
    }
    // Then left and right, between them.
    for (Placement& p : placements) {
        const uint32_t side = p.app->subAppOptions & F::kDockSide;
        if (side != F::kDockLeft && side != F::kDockRight) continue;
        int32_t& margin = side == F::kDockLeft ? m.left : m.right;
        if (ShownByItself(p.window)) margin = std::max(margin, p.app->subAppWidth);
        place(p, side == F::kDockLeft ? 0 : width - m.right, m.top, p.app->subAppWidth,
              std::max(height - m.top - m.bottom, 0));
    }
    for (const Placement& p : placements) {
        if (!ShownByItself(p.window) || PlIsZoomed(p.window)) continue;
        PlSetWindowPos(p.window, nullptr, p.x, p.y, p.width, p.height, kPlPosNoZOrder);
        PlInvalidateRect(p.window, nullptr, false);
    }
    if (PlWindow* mdi = MdiClientHandle())
        PlSetWindowPos(mdi, nullptr, m.left, m.top, std::max(width - m.left - m.right, 0),
                       std::max(height - m.top - m.bottom, 0), kPlPosNoZOrder | kPlPosNoActivate);
}

void RefreshWithWindowHidden(AppRecord* app) {
    PlWindow* main = MainWindowHandle();
    const bool visible = main && PlIsWindowVisible(main);
    if (visible) PlShowWindow(main, kPlShowHide);
    for (PlWindow* w = PlGetTopWindow(nullptr); w; w = PlGetNextWindow(w))
        PlRedrawWindow(w, nullptr, kPlRedrawUpdateNow);
    // Only paints are handled meanwhile: a frame is opening, and commands or closes that came
    // in wait for the loop that follows.
    PlMsg msg;
    while (PlPeekMessage(&msg, nullptr, kPlMsgPaint, kPlMsgPaint, kPlPeekRemove)) PlDispatchMessage(&msg);
    if (ZsWindow* frame = FrameWindowObject(app)) ZsWindowRedrawAll(frame);
    if (visible) PlShowWindow(main, kPlShowNA);
}

void RealizeMainPalette(PlWindow* window) {
    // Pixels are 32-bit here: a palette changes nothing on screen, but the message still goes to
    // the window, whose procedure may pass it on to plug-ins' windows; in full screen the screen's
    // palette stays as it is.
    if (window && !InFullScreen()) PlSendMessage(window, kPlMsgQueryNewPalette, 0, 0);
}

void UpdateScreenSize(PlLParam lparam) {
    int width = int(PlLowWord(uintptr_t(lparam))), height = int(PlHighWord(uintptr_t(lparam)));
    if (lparam == 0) {
        width = PlGetSystemMetric(kPlMetricScreenWidth);
        height = PlGetSystemMetric(kPlMetricScreenHeight);
    }
    PlWindow* main = MainWindowHandle();
    PlRect r;
    if (!main || PlIsZoomed(main) || !PlGetWindowRect(main, &r)) return;
    const int w = std::min(r.Width(), width), h = std::min(r.Height(), height);
    const int x = r.left + w > width ? width - w : r.left, y = r.top + h > height ? height - h : r.top;
    PlSetWindowPos(main, nullptr, x, y, w, h, kPlPosNoZOrder | kPlPosNoActivate);
}

void FlushInputMessages() {
    // Only keyboard and mouse messages go: posted commands, closes and quits stay queued.
    PlMsg msg;
    while (PlInputPending()) {
        const bool key = PlPeekMessage(&msg, nullptr, kPlMsgKeyFirst, kPlMsgKeyLast, kPlPeekRemove);
        const bool mouse = PlPeekMessage(&msg, nullptr, kPlMsgMouseFirst, kPlMsgMouseLast, kPlPeekRemove);
        if (!key && !mouse) break;
    }
}

/*
 * Switches the screen to a mode that fits the application and back again. EnterFullScreen saves
 * the main window's placement and size limits, makes a display surface, searches for a mode and
 * sets it; only then does the state count as on. LeaveFullScreen undoes this from the saved
 * values, so it depends on an entry that succeeded. Both work on the root application, and the two
 * request functions are guarded ways into them.
 */
#include "player/shell/FullScreen.h"

#include "base/ByteStream.h"
#include "platform/Display.h"
#include "platform/Menu.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/AppMenu.h"
#include "player/shell/DisplayModes.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/MainWindow.h"
#include "zrvs2/ZsScreen.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsWindow.h"

#include <cstdio>

namespace {

constexpr uint32_t kKeepAspectBit = 0x01; // of the full-screen options' flags
// Byte offset of the 16-bit tolerance factor in the options block, so the block needs 14 bytes to
// hold it.
constexpr size_t kToleranceOffset = 12;

struct FullScreenState {
    bool on = false;
    // Stays -1 until a mode has been set, and returns to -1 on leaving.
    int depth = -1;
    ZsSurface* display = nullptr;
    PlWindowPlacement placement;             // of the main window, as it was windowed
    int32_t limitWidth = 0, limitHeight = 0; // the main window object's size limits then
};
FullScreenState g_full;

bool DirectDrawMode() {
    return g_player.displayModeWord & kZsModeDirect;
}

// The display-mode code of a depth.
uint32_t ModeCodeOfDepth(int depth) {
    switch (depth) {
        case 8: return 3;
        case 15: return 6;
        case 16: return 7;
        case 24: return 4;
        case 32: return 8;
        // A depth not listed is treated like 16 bits.
        default: return 7;
    }
}

int AppDepth(const AppRecord* app) {
    // An application without a recorded surface depth is taken as 32 bits.
    return app->surfaceDepth > 0 ? app->surfaceDepth : 32;
}

// The frame window's flags carry the switching bit while the screen changes under it.
class SwitchingMark {
public:
    explicit SwitchingMark(AppRecord* app) : window_(FrameWindowObject(app)) {
        if (window_) ZsWindowSetFlags(window_, (flags_ = ZsWindowGetFlags(window_)) | kZsWindowSwitching);
    }
    ~SwitchingMark() { Restore(); }
    // Puts back the flags read at construction, so a change made to them in between is lost.
    // Clearing the pointer makes a second call, or the destructor after it, do nothing.
    void Restore() {
        if (window_) ZsWindowSetFlags(window_, flags_);
        window_ = nullptr;
    }
    SwitchingMark(const SwitchingMark&) = delete;
    SwitchingMark& operator=(const SwitchingMark&) = delete;

private:
    ZsWindow* window_;
    uint32_t flags_ = 0;
};

// A null screen unbinds the surface. Without a loaded frame or a frame window there is nothing to
// bind.
void BindFrameSurface(AppRecord* app, ZsSurface* screen) {
    if (!app->currentFrame) return;
    if (ZsWindow* frame = FrameWindowObject(app))
        if (ZsSurface* surface = ZsWindowGetSurface(frame)) ZsSurfaceSetScreen(surface, screen);
}

void InvalidateBoth(AppRecord* app) {
    if (PlWindow* frame = FrameWindowHandle(app)) PlInvalidateRect(frame, nullptr, true);
    if (PlWindow* main = MainWindowHandle()) PlInvalidateRect(main, nullptr, true);
}

void DropDisplaySurface() {
    if (g_full.display) ZsSurfaceDelete(g_full.display);
    g_full.display = nullptr;
}

} // namespace

bool InFullScreen() {
    return g_full.on;
}

int FullScreenDepth() {
    return g_full.depth;
}

ZsSurface* FullScreenSurface() {
    return g_full.on ? g_full.display : nullptr;
}

void EnterFullScreen(bool fromLoad) {
    AppRecord* app = RootApp(g_player.currentApp);
    PlWindow* main = MainWindowHandle();
    // A second entry keeps the depth in force: the screen stays switched.
    if (!app || !main || g_full.on || g_player.display.noFullScreen) return;
    g_full.depth = -1;
    // A main window not yet shown is sized and shown first, so that the placement saved below is a
    // proper windowed one to return to.
    if (!PlIsWindowVisible(main)) {
        SizeMainWindow(app);
        ShowMainWindow(app->header.flagsA & kAppFlagAMaximised);
        if ((app->header.flagsA & kAppFlagAMenuShown) && !(app->header.flagsA & kAppFlagAMenuHidden))
            ShowMenuBar(app);
    }
    if (fromLoad && DirectDrawMode()) {
        app->header.flagsA |= kAppFlagAWindowStyle;
        UpdateMainWindowStyle(app);
    }
    // Placement and limits have to be read before the mode changes, since LeaveFullScreen puts
    // back exactly these values.
    PlGetWindowPlacement(main, &g_full.placement);
    ZsWindowGetSizeLimits(MainWindowObject(), &g_full.limitWidth, &g_full.limitHeight);
    SwitchingMark mark(app);

    if (!g_full.display) {
        ZsPrototype prototype;
        g_full.display = ZsSurfaceNew();
        if (g_full.display) {
            const bool known = ZsSurfaceGetPrototype(&prototype, AppDepth(app), 2, 0) == 0;
            // The surface is made even when no prototype is found for the depth; it then gets a
            // null one.
            ZsSurfaceCreate(g_full.display, 32, 32, known ? &prototype : nullptr);
        }
    }

    // The screen's shape, within the options' tolerance, unless the command line lifts it.
    bool keepAspect = false;
    uint16_t factor = 0;
    ByteReader options(app->fullScreenBlock.data(), app->fullScreenBlock.size());
    uint32_t optionFlags = 0;
    if (options.u32(optionFlags) && (optionFlags & kKeepAspectBit) && !g_player.display.noAspectTest) {
        keepAspect = true;
        // A second reader starts at the front again, because the offset counts from the start of
        // the block. A block too short for the factor gives 0, and the search then uses its least
        // tolerance of 0.005.
        ByteReader tail(app->fullScreenBlock.data(), app->fullScreenBlock.size());
        if (!tail.skip(kToleranceOffset) || !tail.u16(factor)) factor = 0;
    }
    DisplayModeSearch search =
        DisplayModeSearchFor(app->header.windowWidth, app->header.windowHeight, AppDepth(app), keepAspect, factor);
    // Read before the switch: the size limits below are shifted by the difference between the old
    // and the new screen.
    const int oldWidth = PlGetSystemMetric(kPlMetricScreenWidth),
              oldHeight = PlGetSystemMetric(kPlMetricScreenHeight);
    // The order matters: the mode is set only when the search found one, as the best width and
    // height hold placeholders until then.
    if (g_full.display && ChooseDisplayMode(&search) &&
        ZsScreenSetMode(g_full.display, main, search.bestWidth, search.bestHeight, search.bestDepth)) {
        g_full.on = true;
        g_full.depth = search.bestDepth;
        BindFrameSurface(app, g_full.display);
        if (fromLoad) {
            uint32_t code = ModeCodeOfDepth(search.bestDepth);
            // Only the low 16 bits hold the code to compare; at 32 bits the code is 8, and the
            // library is asked only if the word differs from it.
            if (code != (g_player.displayModeWord & 0xFFFF))
                g_player.displayModeWord = ZsInstanceSetDisplayMode(g_player.instance, code) & 0xFFFF;
        }
        // The chosen mode, as the debug title and the scripts see it.
        std::fprintf(stderr, "full screen %dx%d at %d bits\n", search.bestWidth, search.bestHeight,
                     search.bestDepth);
        // The new size has come with the display change.
        const int width = PlGetSystemMetric(kPlMetricScreenWidth),
                  height = PlGetSystemMetric(kPlMetricScreenHeight);
        // Going from a 1920 to a 1280 wide screen turns a width limit of 1936 into 1296.
        ZsWindowSetSizeLimits(MainWindowObject(), g_full.limitWidth + (width - oldWidth),
                              g_full.limitHeight + (height - oldHeight));
        // Done by hand because the destructor would run only at the end of the function, after the
        // window calls below.
        mark.Restore();
        PlSetWindowPos(main, nullptr, 0, 0, width, height, kPlPosNoZOrder);
        if (!PlIsZoomed(main)) {
            PlShowWindow(main, kPlShowMaximized);
            PlShowWindow(main, kPlShowNormal);
        }
        PlCheckMenuItem(AppMenuOf(app), kCommandFullScreen, 0, true);
        InvalidateBoth(app);
        return;
    }
    // No mode was found or set. The surface goes, so the next attempt makes a new one, and the
    // style is brought back in line with the header.
    DropDisplaySurface();
    mark.Restore();
    UpdateMainWindowStyle(app);
    g_full.on = false;
}

void LeaveFullScreen() {
    if (!g_full.on) return;
    AppRecord* app = RootApp(g_player.currentApp);
    PlWindow* main = MainWindowHandle();
    {
        // The inner block ends the mark's life before the repaints below, so the frame window has
        // its normal flags by then. The mark accepts a null application.
        SwitchingMark mark(app);
        if (g_full.display) {
            ZsScreenRestore(g_full.display, main);
            // The frame shows on its own window again, not on the surface about to go.
            if (app) BindFrameSurface(app, nullptr);
            DropDisplaySurface();
        }
        // Cleared before RealizeMainPalette is called further down, which does nothing while
        // InFullScreen is true.
        g_full.on = false;
        g_full.depth = -1;
        ZsWindowSetSizeLimits(MainWindowObject(), g_full.limitWidth, g_full.limitHeight);
        if (app && main) {
            UpdateMainWindowStyle(app);
            SizeMainWindow(app);
            // Comes last, so that the saved placement overrides the default size and position
            // SizeMainWindow has just set.
            PlSetWindowPlacement(main, g_full.placement);
        }
    }
    if (app) {
        InvalidateBoth(app);
        RealizeMainPalette(main);
        PlCheckMenuItem(AppMenuOf(app), kCommandFullScreen, 0, false);
    }
}

void RequestFullScreen(AppRecord* app) {
    if (app && !app->parent && !DirectDrawMode() && !g_full.on) EnterFullScreen(false);
}

void RequestWindowed(AppRecord* app) {
    if (app && !app->parent && !DirectDrawMode() && g_full.on) LeaveFullScreen();
}

#include "platform/Window.h"
#include "player/app/AppDisplay.h"
#include "player/app/AppStateMachine.h"
#include "player/app/Fades.h"
#include "player/app/FrameLoader.h"
#include "player/app/FrameRun.h"
#include "player/events/EventProgram.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/SubAppFlags.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsBuild.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kScrollMarginX = 64, kScrollMarginY = 16;

const char* ModeText(uint32_t code) {
    switch (code) {
        case 3: return " - 256 colors";
        case 4: return " - 16M colors (24 bit)";
        case 6: return " - 32768 colors";
        case 7: return " - 65536 colors";
        case 8: return " - 16M colors (32 bit)";
        default: return "";
    }
}

// 2 x maximum objects, and one more for each backdrop shown as a sprite (above layer 0).
uint32_t SpriteCapacity(const FrameDefinition* frame) {
    uint32_t value = 2 * uint32_t(std::max(frame->maxObjects, 0));
    for (const FrameItem& item : frame->items)
        if (!IsObjectDefinitionKind(item.kind) && item.layer != 0) ++value;
    return value;
}

// The main window takes the size of the application on top before it shows.
void ShowMainWindowSized(bool maximised) {
    if (AppRecord* current = g_player.currentApp) Shell().sizeMainWindow(RootApp(current));
    Shell().showMainWindow(maximised);
}

// A sub-application's frame window takes the size its object gives it (a pop-up's grows by its
// frame, unless a replacement gave its outer size) and, when the child is stretched, shows its
// display stretched to it.
void ShowSubApplicationWindow(AppRecord* app) {
    namespace F = SubAppFlags;
    PlWindow* window = Shell().frameWindowHandle(app);
    if (!window) return;
    int32_t width = app->subAppWidth, height = app->subAppHeight;
    if (app->subAppOptions & F::kPopup) {
        if (app->subAppOptions & F::kSizedReplacement) {
            app->subAppOptions &= ~F::kSizedReplacement;
        } else {
            PlRect r{0, 0, width, height};
            PlAdjustWindowRect(&r, PlGetWindowStyle(window), PlGetWindowExStyle(window), false);
            width = r.Width(), height = r.Height();
        }
    }
    if (app->header.flagsA & kAppFlagAStretch) {
        ZsWindow* object = Shell().frameWindowObject(app);
        ZsWindowSetFlags(object, ZsWindowGetFlags(object) | kZsWindowStretch);
    }
    if (!PlIsZoomed(window))
        PlSetWindowPos(window, nullptr, 0, 0, width, height,
                       kPlPosNoMove | kPlPosNoZOrder | kPlPosNoActivate);
    if (app->subAppShown) Shell().showFrameWindow(app);
    // A docked child takes its room from the play area only once its window shows.
    if ((app->subAppOptions & F::kDocked) && g_playerHooks.shell.layoutDockedWindows)
        g_playerHooks.shell.layoutDockedWindows();
}

void ShowWindows(AppRecord* app) {
    if (app->parent) {
        ShowSubApplicationWindow(app);
        return;
    }
    if (!Shell().mainWindowVisible()) {
        Shell().showFrameWindow(app);
        if (!(app->header.flagsB & kAppFlagBHidden))
            ShowMainWindowSized((app->header.flagsA & kAppFlagAMaximised) != 0);
    } else if (Shell().frameWindowVisible(app)) {
        Shell().placeFrameWindow(app); // the new frame's display size
    } else {
        Shell().showFrameWindow(app);
    }
    // Asked in full screen too, unlike the palette realised after a switch.
    if (PlWindow* main = Shell().mainWindowHandle()) PlSendMessage(main, kPlMsgQueryNewPalette, 0, 0);
}

// A 256-colour display draws the frame surface with this frame's palette, or a sub-application's
// with the palette of the root application's current frame.
void GiveSurfacePalette(AppRecord* app, FrameDefinition* frame) {
    if (!Granted256Colours() || !frame->surface) return;
    const FrameDefinition* owner = app->parent ? RootApp(app)->currentFrame : frame;
    if (owner && !owner->palette.empty()) ZsWindowSurfaceOption(frame->surface, owner->palette.data(), 0);
}

void EnableRefresh(AppRecord* app, bool on) {
    ZsWindowEnableRefresh(Shell().frameWindowObject(app), on ? 1 : 0);
}

} // namespace

void ComputeDisplaySize(const AppRecord* app, FrameDefinition* frame) {
    int32_t width, height;
    if (app->parent && (app->subAppOptions & SubAppFlags::kDocked)) {
        width = app->subAppWidth;
        height = app->subAppHeight;
    } else if (frame->header.flags & FrameFlags::kScreenSize) {
        width = PlGetSystemMetric(kPlMetricScreenWidth);
        height = PlGetSystemMetric(kPlMetricScreenHeight);
    } else {
        width = std::min<int32_t>(app->header.windowWidth, frame->header.width);
        height = std::min<int32_t>(app->header.windowHeight, frame->header.height);
    }
    // A window size of 0 or less in the header still gives a surface to draw on.
    frame->displayWidth = std::clamp(width, 1, kZsSurfaceMaxSide);
    frame->displayHeight = std::clamp(height, 1, kZsSurfaceMaxSide);
}

std::string FrameWindowTitle(const AppRecord* app, const FrameDefinition* frame) {
    std::string title;
    if ((frame && (frame->header.flags & FrameFlags::kTitleWithName)) && !frame->name.empty())
        title = app->name + " - " + frame->name;
    else
        title = app->name.empty() ? std::string("Untitled") : app->name;
    if (g_player.debugTitle) {
        const uint32_t word = g_player.displayModeWord;
        if (word & kZsModeDirect) {
            title += " - Direct Draw Mode";
            if (word & kZsModeVideoMemory) title += " (VRAM)";
        }
        title += ModeText(word >> 16 & kZsModeCodeMask);
        title += " - DLL Build #" + std::to_string(ZsGetBuildNumber());
    }
    if (title.size() > kMaxWindowTitle) title.resize(kMaxWindowTitle);
    return title;
}

void SetWindowTitle(AppRecord* app) {
    const FrameDefinition* frame = app->currentFrame;
    if (app->parent) {
        if (frame && !frame->name.empty()) PlSetWindowText(Shell().frameWindowHandle(app), frame->name);
        return;
    }
    // Short of memory for the title, the window keeps the one it has.
    std::string title;
    if (TryWithRetry([&] { title = FrameWindowTitle(app, frame); }))
        PlSetWindowText(Shell().mainWindowHandle(), title);
}

int OpenFrame(AppRecord* app) {
    if (!app->currentFrame || app->currentFrameNumber != app->nextFrame) {
        if (app->currentFrame) FreeFrame(app, app->currentFrame);
        if (!LoadFrame(app, app->nextFrame)) {
            EnableRefresh(app, true);
            app->currentFrameNumber = -1;
            return kErrorSilent;
        }
    }
    app->currentFrameNumber = app->nextFrame;
    FrameDefinition* frame = app->currentFrame;
    // From a frame that says so on, a sub-application keeps lives, scores, values and strings of
    // its own, made afresh from its data file.
    if (app->parent && (frame->header.flags & FrameFlags::kStopSharing) &&
        (app->shareLives || app->shareScores || app->shareValues || app->shareStrings)) {
        app->shareLives = app->shareScores = app->shareValues = app->shareStrings = false;
        InitAppGlobalData(app);
    }

    SetWindowTitle(app);
    BroadcastStartFrame(app, app->currentFrameNumber);

    frame->scrollX = frame->scrollY = frame->layerScrollX = frame->layerScrollY = 0;
    frame->hasRunState = false;
    frame->endRequest = 0;
    frame->endArgument = 0;
    ComputeDisplaySize(app, frame);

    ZsWindow* window = Shell().frameWindowObject(app);
    ZsSurface* previous = ZsWindowGetSurface(window);
    ZsSurface* surface = nullptr;
    if (!(frame->header.flags & FrameFlags::kNoSurface)) {
        surface = ZsSurfaceNew();
        if (!surface || ZsSurfaceCreate(surface, frame->displayWidth, frame->displayHeight,
                                        &app->prototype) != kZsSurfaceOk) {
            if (surface) ZsSurfaceDelete(surface);
            app->state = kAppStateQuit;
            return kErrorNoMemory;
        }
        if (ZsSurface* screen = Shell().fullScreenSurface()) ZsSurfaceSetScreen(surface, screen);
        ZsWindowSetSurface(window, surface); // the window keeps it until the next, or its end
        if ((frame->header.flags & FrameFlags::kStartFromPrevious) && previous)
            ZsSurfaceBlitAll(previous, surface);
        else
            ZsSurfaceFill(surface, frame->header.background);
    }
    frame->surface = surface;

    ZsWindowOption(window, kZsOptionSpriteCapacity, 0, intptr_t(SpriteCapacity(frame)));
    Shell().flushInputMessages();
    EnableRefresh(app, false);
    if (!app->parent && !Shell().mainWindowVisible()) {
        Shell().updateMainWindowStyle(app);
        Shell().sizeMainWindow(app);
    }
    if (!Shell().frameWindowVisible(app)) Shell().placeFrameWindow(app);
    // A frame that re-places its window does so whether or not the main window shows yet, and
    // repaints what lay under it with the main window out of the way.
    if (frame->header.flags & FrameFlags::kReplaceWindow) {
        if (!Shell().mainWindowVisible() && !app->parent && (app->header.flagsA & kAppFlagAMaximised) &&
            !(app->header.flagsB & kAppFlagBHidden))
            ShowMainWindowSized(true);
        Shell().placeFrameWindow(app);
        Shell().refreshWithWindowHidden(app);
    }

    GiveSurfacePalette(app, frame);

    ScanEventFrameFlags(frame->events);
    frame->frameEventFlags = frame->events.frameEventFlags;
    frame->scrollAreaValue = ScrollAreaMask(app, frame) | frame->frameEventFlags;
    if (frame->header.flags & FrameFlags::kWholeFrame)
        ZsWindowSetScrollArea(window, -kScrollMarginX, -kScrollMarginY, frame->header.width + kScrollMarginX,
                              frame->header.height + kScrollMarginY, int(frame->scrollAreaValue));
    else
        ZsWindowSetScrollMargins(window, kScrollMarginX, kScrollMarginY, int(frame->scrollAreaValue));

    StartAppClock(app);
    const bool hasFadeIn = !frame->fadeIn.empty();
    if (int rc = BeginFrame(app, frame, hasFadeIn)) {
        EnableRefresh(app, true);
        FreeFrame(app, frame);
        ClearCurrentFrame(app);
        app->currentFrameNumber = -1;
        // Without a surface of its own (flag 0x0800) the frame left the window its surface: the
        // window still holds it and deletes it with itself.
        if (surface && previous && previous != surface) ZsSurfaceDelete(previous);
        app->state = kAppStateQuit;
        return rc;
    }

    if (!hasFadeIn) {
        app->state = kAppStateRunning;
    } else {
        StepFrame();
        if (frame->endRequest != 0)
            app->state = kAppStateFrameEnded;
        else if (!StartFadeIn(app, previous))
            app->state = kAppStateRunning;
    }

    ShowWindows(app);
    if (surface && previous && previous != surface) ZsSurfaceDelete(previous);
    // A full screen of 256 colours would take the player's palette here; the library grants no
    // 256-colour mode (ZsInstanceSetDisplayMode, ZsScreenEnumModes), so there is none to set.
    EnableRefresh(app, true);
    return 0;
}

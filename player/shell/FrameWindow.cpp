/*
 * Makes, finds, places and destroys the window in which an application's frames show.
 * CreateFrameWindow fills one descriptor, bends it for MDI and docked applications, and stores the
 * resulting handle in the application record. The other functions start from that handle and look
 * the library's window object up anew, so a record without a window makes them do nothing.
 * PlaceFrameWindow compares the wanted place with the current one and touches the window only
 * where they differ, then tells the sub-application's object its new size.
 */
#include "player/shell/FrameWindow.h"

#include "platform/Mdi.h"
#include "player/objects/SubApplication.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/SubAppFlags.h"
#include "player/shell/MainWindow.h"
#include "player/shell/WindowClasses.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>

namespace {

namespace F = SubAppFlags;
constexpr uint32_t kVerticalSyncBit = 0x08; // of the window's option word B

// The application whose header decides MDI: a sub-application's parent.
const AppRecord* MdiOwner(const AppRecord* app) {
    return app->parent ? app->parent : app;
}

bool IsMdiFrame(const AppRecord* app) {
    return app->header.flagsB & kAppFlagBMdi;
}

// Where the window is inside its parent's client area, and its client size.
bool CurrentPlace(PlWindow* window, PlRect* place) {
    PlRect client;
    // The size is that of the client area, without borders or caption, and the corner is mapped
    // into the parent's coordinates. PlaceFrameWindow compares against these values.
    if (!PlGetClientRect(window, &client)) return false;
    PlPoint corner{0, 0};
    PlMapWindowPoints(window, PlGetParent(window), &corner, 1);
    *place = {corner.x, corner.y, corner.x + client.Width(), corner.y + client.Height()};
    return true;
}

// The size the frame shows at: the current frame's display size once a frame is loaded, else the
// application's window size.
void DisplaySize(const AppRecord* app, int* width, int* height) {
    *width = app->header.windowWidth;
    *height = app->header.windowHeight;
    if (const FrameDefinition* frame = app->currentFrame) {
        *width = frame->displayWidth;
        *height = frame->displayHeight;
    }
}

// A sub-application shows at most its current frame.
void FrameSize(const AppRecord* app, int* width, int* height) {
    *width = *height = 0x7FFF;
    // Without a loaded frame the 0x7FFF stays, which as the larger side of a std::min sets no
    // practical limit.
    if (const FrameDefinition* frame = app->currentFrame) {
        *width = frame->header.width;
        *height = frame->header.height;
    }
}

} // namespace

// The style decides the child id, and the MDI and docked cases below may still change style and
// parent. A failure leaves the application without a usable frame window and answers
// kErrorWindowInit.
int CreateFrameWindow(AppRecord* app, PlWindow* parent, uint32_t style, uint32_t exStyle) {
    if (!app) return kErrorWindowInit;
    const int screenWidth = PlGetSystemMetric(kPlMetricScreenWidth);
    const int screenHeight = PlGetSystemMetric(kPlMetricScreenHeight);
    ZsWindowDescriptor d;
    d.menuOrId = (style & kPlStyleChild) ? kFrameWindowChildId : 0;
    d.parent = parent;
    d.height = screenHeight / 2, d.width = screenWidth / 2;
    d.y = 0, d.x = 0;
    d.title = "";
    d.className = kFrameWindowClass;
    d.exStyle = exStyle;
    d.maxWidth = -screenWidth, d.maxHeight = -screenHeight;
    d.value1 = 1;
    d.background = 0x808080;
    d.value2 = 1;
    if (app->header.flagsA & kAppFlagAStretch) d.flags |= kZsWindowStretch;

    bool maximiseLikeActive = false;
    PlWindow* mdiClient = IsMdiFrame(MdiOwner(app)) ? MdiClientHandle() : nullptr;
    // Null when the owner is no MDI application or its client window does not exist; the frame
    // window then keeps the parent that was passed in.
    if (mdiClient) {
        if (!app->parent) {
            // The play area of an MDI application is the MDI client's view, behind its children.
            d.value2 = 2;
            d.flags |= kZsWindowMdiFrame;
            d.mdiClient = ZsWindowGetMdiClient(MainWindowObject());
            d.background = 0x000000;
            d.parent = mdiClient;
        } else if (app->subAppOptions & F::kNotMoved) {
            // A child frame of the MDI client, with its caption; a new one is maximised when the
            // active one is.
            d.flags |= kZsWindowMdiChild;
            style |= kPlStyleCaption | kPlStyleSysMenu;
            d.exStyle |= kPlExStyleMdiChild;
            d.parent = mdiClient;
            // Asked before the new window exists, so that the answer tells of the child active
            // until now; the maximising itself has to wait until there is a handle.
            PlSendMessage(mdiClient, kPlMsgMdiGetActive, 0, reinterpret_cast<PlLParam>(&maximiseLikeActive));
        }
    }
    // Comes after the MDI cases, so docking wins over their choice of parent. The window starts
    // hidden, and LayoutDockedWindows gives a hidden one no room at the edge.
    if (app->parent && (app->subAppOptions & F::kDocked)) {
        d.parent = MainWindowHandle();
        style &= ~uint32_t(kPlStyleVisible);
    }
    // Copied only now because both cases above may have changed the style.
    d.style = style;

    // The frame directory's chunk tells where the frames lie; without it there is nothing to show.
    if (app->frameWindowMarker.position <= 0 || app->frameWindowMarker.size == 0) return kErrorWindowInit;
    ZsWindow* window = ZsWindowCreate(g_player.instance, &d);
    if (ZsHandleFailed(window)) {
        app->frameWindow = nullptr;
        app->frameWindowMade = false;
        return kErrorWindowInit;
    }
    PlWindow* hwnd = ZsWindowGetHwnd(window);
    app->frameWindow = hwnd;
    app->frameWindowMade = true;
    // The global handle follows the current application only; making a window for another one must
    // not redirect it.
    if (g_player.currentApp == app) g_player.frameWindow = hwnd;
    if (mdiClient && !app->parent) SubclassMdiClient(mdiClient);
    if (maximiseLikeActive) PlSendMessage(mdiClient, kPlMsgMdiMaximize, reinterpret_cast<PlWParam>(hwnd), 0);

    const bool topLevel = !app->parent;
    // The application's own header flag counts only at top level, while the global switch turns
    // the bit on for sub-applications as well. The option word is read first so that its other
    // bits survive.
    if ((topLevel && (app->header.flagsB & kAppFlagBVerticalSync)) || g_player.display.verticalSync)
        ZsWindowOption(window, kZsOptionWriteB, ZsWindowOption(window, kZsOptionReadB) | kVerticalSyncBit);
    if (topLevel) PlSetFocus(hwnd);
    return 0;
}

void DestroyFrameWindow(AppRecord* app) {
    if (!app) return;
    if (ZsWindow* window = FrameWindowObject(app)) {
        // The surface is taken out of the window before it is deleted, so the window does not hold
        // a deleted surface while it is being destroyed.
        if (ZsSurface* surface = ZsWindowSetSurface(window, nullptr)) ZsSurfaceDelete(surface);
        ZsWindowDestroy(window);
    }
    // This comparison needs the record's handle, so it must come before the handle is cleared.
    if (g_player.frameWindow == app->frameWindow) g_player.frameWindow = nullptr;
    app->frameWindow = nullptr;
    app->frameWindowMade = false;
}

ZsWindow* FrameWindowObject(const AppRecord* app) {
    return app && app->frameWindow ? ZsWindowFromHwnd(static_cast<PlWindow*>(app->frameWindow)) : nullptr;
}

// Answers the handle only while the library still finds a window object for it, which makes it a
// stricter test than reading the record's field.
PlWindow* FrameWindowHandle(const AppRecord* app) {
    return FrameWindowObject(app) ? static_cast<PlWindow*>(app->frameWindow) : nullptr;
}

bool FrameWindowVisible(const AppRecord* app) {
    PlWindow* window = FrameWindowHandle(app);
    return window && (PlGetWindowStyle(window) & kPlStyleVisible);
}

void ShowFrameWindow(AppRecord* app) {
    if (PlWindow* window = FrameWindowHandle(app)) PlShowWindow(window, kPlShowNormal);
}

void PlaceFrameWindow(AppRecord* app) {
    ZsWindow* object = FrameWindowObject(app);
    // An MDI application's own play area is not placed here.
    if (!object || (ZsWindowGetFlags(object) & kZsWindowMdiFrame)) return;
    PlWindow* window = FrameWindowHandle(app);
    PlRect place;
    if (!CurrentPlace(window, &place)) return;
    // Starting from the current place means that whatever the cases below leave alone counts as
    // unchanged.
    int x = place.left, y = place.top, width = place.Width(), height = place.Height();

    if (!app->parent) {
        PlRect mainClient{};
        PlGetClientRect(MainWindowHandle(), &mainClient);
        if (app->header.flagsB & kAppFlagBMdi) {
            // The size stays as it is.
        } else if (app->header.flagsA & kAppFlagAStretch) {
            // The play area follows the main window's client size; its corner is not moved.
            width = mainClient.Width(), height = mainClient.Height();
        } else {
            DisplaySize(app, &width, &height);
            if (!(app->header.flagsB & kAppFlagBPlacement)) {
                const int screenWidth = PlGetSystemMetric(kPlMetricScreenWidth);
                const int screenHeight = PlGetSystemMetric(kPlMetricScreenHeight);
                // A 640x480 display size in an 800x600 client area lands at 80, 60. A play area
                // larger than the client area gets a negative corner, so it is cut off evenly on
                // both sides.
                x = (std::min(mainClient.Width(), screenWidth) - width) / 2;
                y = (std::min(mainClient.Height(), screenHeight) - height) / 2;
            }
        }
    } else if (app->subAppOptions & F::kDocked) {
        // A docked window takes its recorded size in full, without the limit to the frame's size
        // that the next case sets.
        width = app->subAppWidth, height = app->subAppHeight;
    } else if (!(app->subAppOptions & F::kOwnSize)) {
        int frameWidth, frameHeight;
        FrameSize(app, &frameWidth, &frameHeight);
        // A sub-application recorded as 400 wide with a 320 wide frame becomes 320 wide. With
        // kOwnSize neither case applies and the window keeps its present size.
        width = std::min(app->subAppWidth, frameWidth);
        height = std::min(app->subAppHeight, frameHeight);
    }

    ObjectHeader* subApp = SubApplicationObjectOf(app);
    if (PlIsZoomed(window)) {
        // Nothing is done to a maximised window; its object takes the size it has.
        if (subApp) SetSubApplicationSize(subApp, place.Width(), place.Height());
        return;
    }
    const bool move = x != place.left || y != place.top;
    const bool resize = width != place.Width() || height != place.Height();
    constexpr unsigned kFlags = kPlPosNoZOrder | kPlPosNoActivate;
    if (move && resize) {
        PlSetWindowPos(window, nullptr, x, y, width, height, kFlags);
    } else if (move) {
        PlSetWindowPos(window, nullptr, x, y, 0, 0, kFlags | kPlPosNoSize);
        // A pure move leaves the size as it was, so neither the repaint nor the report to the
        // object is needed.
        return;
    } else if (resize) {
        PlSetWindowPos(window, nullptr, 0, 0, width, height, kFlags | kPlPosNoMove);
    } else {
        return;
    }
    PlInvalidateRect(window, nullptr, false);
    if (subApp) SetSubApplicationSize(subApp, width, height);
}

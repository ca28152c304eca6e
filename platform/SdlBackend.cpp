// The SDL2 backend: real top-level windows with a renderer and a streaming texture; SDL events
// become input and window messages.
#include "platform/Display.h"
#include "platform/DisplayBorders.h"
#include "platform/ImGuiLayer.h"
#include "platform/Internal.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <climits>

// The window's SDL surface holds the menu bar's strip above the client area; the menu and the
// dialogs over the picture are the ImGui layer's.

namespace pl {
namespace {

// Ties one physical key to the virtual key and the scan number reported for it. The extended flag
// separates keys that share a number: Return and the keypad's Enter are both 0x1C, and only the
// second is extended.
struct KeyCode {
    SDL_Scancode scancode;
    int vk;
    uint8_t scan; // the key's number in the PC keyboard's set 1
    bool extended;
};

// Keys by their place on the keyboard; letters and digits are taken from the layout instead.
const KeyCode kKeys[] = {
    {SDL_SCANCODE_RETURN, kPlKeyReturn, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, kPlKeyEscape, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, kPlKeyBackspace, 0x0E, false},
    {SDL_SCANCODE_TAB, kPlKeyTab, 0x0F, false},
    {SDL_SCANCODE_SPACE, kPlKeySpace, 0x39, false},
    {SDL_SCANCODE_MINUS, kPlKeyMinus, 0x0C, false},
    {SDL_SCANCODE_EQUALS, kPlKeyEquals, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, kPlKeyLeftBracket, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, kPlKeyRightBracket, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, kPlKeyBackslash, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, kPlKeyBackslash, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, kPlKeySemicolon, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, kPlKeyQuote, 0x28, false},
    {SDL_SCANCODE_GRAVE, kPlKeyBackquote, 0x29, false},
    {SDL_SCANCODE_COMMA, kPlKeyComma, 0x33, false},
    {SDL_SCANCODE_PERIOD, kPlKeyPeriod, 0x34, false},
    {SDL_SCANCODE_SLASH, kPlKeySlash, 0x35, false},
    {SDL_SCANCODE_CAPSLOCK, kPlKeyCapsLock, 0x3A, false},
    {SDL_SCANCODE_F1, kPlKeyF1, 0x3B, false},
    {SDL_SCANCODE_F2, kPlKeyF1 + 1, 0x3C, false},
    {SDL_SCANCODE_F3, kPlKeyF1 + 2, 0x3D, false},
    {SDL_SCANCODE_F4, kPlKeyF1 + 3, 0x3E, false},
    {SDL_SCANCODE_F5, kPlKeyF1 + 4, 0x3F, false},
    {SDL_SCANCODE_F6, kPlKeyF1 + 5, 0x40, false},
    {SDL_SCANCODE_F7, kPlKeyF1 + 6, 0x41, false},
    {SDL_SCANCODE_F8, kPlKeyF1 + 7, 0x42, false},
    {SDL_SCANCODE_F9, kPlKeyF1 + 8, 0x43, false},
    {SDL_SCANCODE_F10, kPlKeyF1 + 9, 0x44, false},
    {SDL_SCANCODE_F11, kPlKeyF1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, kPlKeyF1 + 11, 0x58, false},
    {SDL_SCANCODE_F13, kPlKeyF1 + 12, 0x64, false},
    {SDL_SCANCODE_F14, kPlKeyF1 + 13, 0x65, false},
    {SDL_SCANCODE_F15, kPlKeyF1 + 14, 0x66, false},
    {SDL_SCANCODE_F16, kPlKeyF1 + 15, 0x67, false},
    {SDL_SCANCODE_PRINTSCREEN, kPlKeyPrintScreen, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, kPlKeyScrollLock, 0x46, false},
    {SDL_SCANCODE_PAUSE, kPlKeyPause, 0x45, false},
    {SDL_SCANCODE_INSERT, kPlKeyInsert, 0x52, true},
    {SDL_SCANCODE_HOME, kPlKeyHome, 0x47, true},
    {SDL_SCANCODE_PAGEUP, kPlKeyPageUp, 0x49, true},
    {SDL_SCANCODE_DELETE, kPlKeyDelete, 0x53, true},
    {SDL_SCANCODE_END, kPlKeyEnd, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, kPlKeyPageDown, 0x51, true},
    {SDL_SCANCODE_RIGHT, kPlKeyRight, 0x4D, true},
    {SDL_SCANCODE_LEFT, kPlKeyLeft, 0x4B, true},
    {SDL_SCANCODE_DOWN, kPlKeyDown, 0x50, true},
    {SDL_SCANCODE_UP, kPlKeyUp, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, kPlKeyNumLock, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, kPlKeyDivide, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, kPlKeyMultiply, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, kPlKeySubtract, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, kPlKeyAdd, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, kPlKeyReturn, 0x1C, true},
    {SDL_SCANCODE_NONUSBACKSLASH, kPlKeyExtraBackslash, 0x56, false},
    {SDL_SCANCODE_APPLICATION, kPlKeyApplications, 0x5D, true},
    {SDL_SCANCODE_LCTRL, kPlKeyLeftControl, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, kPlKeyLeftShift, 0x2A, false},
    {SDL_SCANCODE_LALT, kPlKeyLeftAlt, 0x38, false},
    {SDL_SCANCODE_LGUI, kPlKeyLeftWindows, 0x5B, true},
    {SDL_SCANCODE_RCTRL, kPlKeyRightControl, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, kPlKeyRightShift, 0x36, false},
    {SDL_SCANCODE_RALT, kPlKeyRightAlt, 0x38, true},
    {SDL_SCANCODE_RGUI, kPlKeyRightWindows, 0x5C, true},
};

// Keypad keys 1 to 9, 0 and the point: digits with Num Lock on, moving keys with it off.
struct PadKey {
    // Several of these numbers also stand in kKeys, as 0x4F does for End. A keypad key keeps
    // extended false, which is how the two can still be told apart.
    SDL_Scancode scancode;
    int digitVk, moveVk;
    uint8_t scan;
};
// VirtualKeyOf searches this table before kKeys, because a keypad key needs the Num Lock state to
// choose between its two virtual keys.
const PadKey kPad[] = {
    {SDL_SCANCODE_KP_1, kPlKeyNumpad0 + 1, kPlKeyEnd, 0x4F},
    {SDL_SCANCODE_KP_2, kPlKeyNumpad0 + 2, kPlKeyDown, 0x50},
    {SDL_SCANCODE_KP_3, kPlKeyNumpad0 + 3, kPlKeyPageDown, 0x51},
    {SDL_SCANCODE_KP_4, kPlKeyNumpad0 + 4, kPlKeyLeft, 0x4B},
    {SDL_SCANCODE_KP_5, kPlKeyNumpad0 + 5, kPlKeyClear, 0x4C},
    {SDL_SCANCODE_KP_6, kPlKeyNumpad0 + 6, kPlKeyRight, 0x4D},
    {SDL_SCANCODE_KP_7, kPlKeyNumpad0 + 7, kPlKeyHome, 0x47},
    {SDL_SCANCODE_KP_8, kPlKeyNumpad0 + 8, kPlKeyUp, 0x48},
    {SDL_SCANCODE_KP_9, kPlKeyNumpad0 + 9, kPlKeyPageUp, 0x49},
    {SDL_SCANCODE_KP_0, kPlKeyNumpad0, kPlKeyInsert, 0x52},
    {SDL_SCANCODE_KP_PERIOD, kPlKeyDecimal, kPlKeyDelete, 0x53},
};

// Indexed by the SDL scancode's distance from SDL_SCANCODE_A, so the entries must stay in
// alphabetical order of the keys' places.
const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Turns an SDL key into a virtual key, its scan number and its extended flag. The lookups run in
// order and the first match wins: Latin letters by layout, digits by place, the keypad, the other
// keys, and last the letter places of a layout that gives no Latin letter. Both out parameters are
// set even when the result is 0.
int VirtualKeyOf(const SDL_Keysym& key, int* scan, bool* extended) {
    *scan = 0;
    *extended = false;
    // The symbol follows the user's layout while the scancode names the place. On a French layout
    // the key at the US Q place gives 'A' here, with the scan number of the Q place.
    SDL_Keycode code = key.sym;
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        *scan = kLetterScan[key.scancode - SDL_SCANCODE_A];
    // SDL numbers the row 1 to 9 and then 0, so 0 comes last: the key 1 gives 0x02 and the key 0
    // gives 0x02 + 9 = 0x0B.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_0)
        *scan = 0x02 + (key.scancode - SDL_SCANCODE_1);
    // SDL's letter symbols are lower case whatever Shift does; the virtual keys are the capital
    // letters.
    if (code >= 'a' && code <= 'z') return int(code - 'a' + 'A');
    // Digits go by place, not by symbol, so the top row still gives '1' to '9' on a layout where
    // its plain symbols are punctuation. The 0 needs its own line because it follows 9 in SDL's
    // order.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + (key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0) return '0';
    for (const PadKey& p : kPad)
        if (p.scancode == key.scancode) {
            *scan = p.scan;
            // The modifiers come with the event, so the choice follows Num Lock as it was when the
            // key moved. The keypad's 7 gives kPlKeyNumpad0 + 7 with it on and kPlKeyHome with it
            // off, both with scan 0x47.
            return (key.mod & KMOD_NUM) ? p.digitVk : p.moveVk;
        }
    for (const KeyCode& k : kKeys)
        if (k.scancode == key.scancode) {
            *scan = k.scan;
            *extended = k.extended;
            return k.vk;
        }
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 'A' + (key.scancode - SDL_SCANCODE_A); // a layout without Latin letters
    // No known key; Handle then drops the event.
    return 0;
}

// SDL's message box has no standard buttons, so each answer needs its own label. The strings are
// literals, and the button data can point at them without a copy.
const char* ButtonText(int answer) {
    switch (answer) {
        case kPlAnswerOk: return "OK";
        case kPlAnswerCancel: return "Cancel";
        case kPlAnswerAbort: return "Abort";
        case kPlAnswerRetry: return "Retry";
        case kPlAnswerIgnore: return "Ignore";
        case kPlAnswerYes: return "Yes";
        case kPlAnswerNo: return "No";
        default: return "?";
    }
}

// What the backend keeps for one top-level window. A picture reaches the output by one of three
// ways: straight into the window's surface, through the scaled texture, or through the plain
// texture stretched by the renderer. The flags tell which of these holds the last picture. The
// struct frees nothing itself: DestroyTopLevel releases the SDL objects.
struct Native {
    PlWindow* window = nullptr;
    SDL_Window* sdl = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The size the texture was made with, zero while there is none; a picture of another size
    // makes UploadPicture build a new one.
    int textureWidth = 0, textureHeight = 0;
    // Full screen at a whole factor: the picture scaled by rows into a texture of the output's
    // size, drawn without the renderer's stretching (much the cheaper on a software renderer).
    SDL_Texture* scaled = nullptr;
    // The factor is kept beside the size because different pictures can fill the same area:
    // 320x240 at 4 and 640x480 at 2 both give 1280x960.
    int scaledWidth = 0, scaledHeight = 0, scaledFactor = 0;
    bool scaledCurrent = false;              // the scaled texture holds the last picture
    bool textureCurrent = false;             // the picture's texture holds it
    // PictureOf checks the window system's buffer against this size before the picture is drawn
    // again from it.
    int pictureWidth = 0, pictureHeight = 0; // of the last picture presented
    bool fullScreen = false;
    bool borderedBefore = true; // the window's border when full screen began
    PlRect shown; // where the last picture landed in the output (full screen scales it)
    // Until the first picture arrives Redraw does nothing, so a new window shows no overlay
    // either.
    bool hasPicture = false;
    // A software renderer draws into the window's surface in memory, which keeps its pixels from
    // one frame to the next: in full screen the picture is scaled straight into it.
    bool software = false;
    // Belongs to the SDL window. It is kept only to be compared with the surface SDL hands out
    // next, and is never drawn through.
    SDL_Surface* directSurface = nullptr; // the surface the last picture went straight into
    int directFactor = 0;
    // PresentDirect may scale just the changed part while this equals the new fit. Anything else
    // that draws on the output or replaces the surface must empty it, or old pixels would stay
    // around the changed part.
    PlRect directShown; // where it lies there; empty when the surface may hold anything else
};

// The least time between two timed redraws, about 60 a second. Pictures given to Present are not
// held back by it.
constexpr uint64_t kOverlayFrameMs = 16;
// After a window changes size, place or visibility the X server may apply it after our next
// picture, clipping it: the pictures are drawn again for a while.
constexpr uint64_t kSettleMs = 400;

// Connects SDL with the window system. Calls from above act on a Native found by its handle, and
// SDL events go through Handle to the Backend and Input functions. PollEvents and WaitEvents drive
// it: they take the events and then redraw where the overlay or a recent window change needs it.
// Open must succeed first, and after Close the calls do nothing or return defaults.
class SdlBackend final : public Backend {
public:
    // Fails only when SDL's video part cannot start. The hints are set before SDL_Init so that
    // they hold from the beginning.
    bool Open() {
        // Otherwise SDL would send SDL_QUIT when its last window closes, and Handle answers that
        // by ending the program. Here a close request goes to the window that got it.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // SDL 2 keeps the screen saver off unless told otherwise.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // The click that brings a window to the front also arrives as a button press; without the
        // hint SDL swallows it.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        // Reserves an event type of our own for Wake, so that it cannot be mistaken for one of
        // SDL's.
        wakeEvent_ = SDL_RegisterEvents(1);
        // Without joysticks the rest still works; devices then come through hot plug.
        joysticksOpen_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        // Lets joystick changes arrive as events, which Handle uses to refresh the stored
        // positions; nothing here polls the devices.
        if (joysticksOpen_) SDL_JoystickEventState(SDL_ENABLE);
        open_ = true;
        return true;
    }

    bool Headless() const override { return false; }
    uint64_t NowMs() override { return RealNowMs(); }

    // Handles all waiting events and then makes at most one timed redraw. The redraw repeats the
    // stored picture, so menus and dialogs move on even when the program presents nothing new.
    void PollEvents() override {
        if (!open_) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
        const uint64_t now = NowMs();
        // With the last overlay frame at 1000, a call at 1010 stops here and one at 1016 goes on.
        if (now < lastOverlayMs_ + kOverlayFrameMs) return;
        // While a change settles every window is drawn, since the clipped one is not known.
        // Otherwise only the window that carries the overlay is drawn, and only when the overlay
        // asks for it.
        if (now < settleUntil_) {
            for (auto& n : natives_) Redraw(*n);
            lastOverlayMs_ = now;
        } else if (gui::WantsFrame()) {
            if (Native* n = OverlayNative()) Redraw(*n);
        }
    }

    // Sleeps until an event comes or the given time is reached, whichever is first, then does the
    // work of PollEvents. It may return before that time, so a caller must check the clock itself.
    void WaitEvents(uint64_t until) override {
        if (!open_) return;
        uint64_t now = NowMs();
        if (until != kNever && until <= now) return;
        // A running overlay or a settling window needs frames without any event, so the sleep is
        // cut to the next frame. At 1010 with the last frame at 1000 and no limit given, it ends
        // at 1016. The max with now keeps the subtraction below from going under zero when that
        // frame is already due.
        if (gui::WantsFrame() || now < settleUntil_)
            until = std::min(until, std::max(now, lastOverlayMs_ + kOverlayFrameMs));
        // A timeout of -1 makes SDL wait without limit. A finite wait is held to INT_MAX because
        // SDL takes an int, and a longer one simply returns early.
        int timeout = until == kNever ? -1 : int(std::min<uint64_t>(until - now, INT_MAX));
        SDL_Event e;
        // SDL hands over only the event that ended the wait. It must be handled here, and
        // PollEvents then takes those queued behind it.
        if (SDL_WaitEventTimeout(&e, timeout)) Handle(e);
        PollEvents();
    }

    // Ends a sleep in WaitEvents. Handle has no case for this event type, so the event has no
    // other effect.
    void Wake() override {
        if (!open_) return;
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    // Sizes in pixels of what this backend draws or leaves to the desktop. An index it does not
    // know gives 0.
    int Metric(int index) override {
        switch (index) {
            case kPlMetricScreenWidth:
            case kPlMetricScreenHeight: {
                SDL_DisplayMode mode;
                // Before Open, or when SDL cannot tell the desktop's size, the screen counts as
                // 1024 by 768. The first display stands for the screen.
                if (!open_ || SDL_GetDesktopDisplayMode(0, &mode) != 0)
                    return index == kPlMetricScreenWidth ? 1024 : 768;
                return index == kPlMetricScreenWidth ? mode.w : mode.h;
            }
            case kPlMetricVScrollWidth:
            case kPlMetricHScrollHeight: return 16;
            // The one source of the strip's height: window placement, pointer conversion and
            // drawing all take it from here, so they agree when it changes.
            case kPlMetricMenuHeight: return 19;
            case kPlMetricDoubleClickWidth:
            case kPlMetricDoubleClickHeight: return 4;
            default: return 0; // caption and frames: the window manager's
        }
    }

    bool ManagesMaximize() const override { return true; }

    // Makes the window, its renderer and its Native, and returns the Native's address as the
    // handle for later calls. natives_ owns it until DestroyTopLevel. Null means that nothing was
    // left behind.
    void* CreateTopLevel(PlWindow* window, const PlRect& client, uint32_t style,
                         const std::string& title) override {
        if (!open_) return nullptr;
        // The window stays hidden until SetVisible, so it does not flash up before its first
        // picture.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (style & kPlStyleThickFrame) flags |= SDL_WINDOW_RESIZABLE;
        // All bits of the caption style must be set, hence the comparison with the whole mask and
        // not a plain test for a nonzero result.
        if ((style & kPlStyleCaption) != kPlStyleCaption) flags |= SDL_WINDOW_BORDERLESS;
        auto n = std::make_unique<Native>();
        n->window = window;
        // SDL needs a size of at least 1 by 1, so an empty client area is raised to that.
        n->sdl = SDL_CreateWindow(title.c_str(), client.left, client.top, std::max(1, client.Width()),
                                  std::max(1, client.Height()), flags);
        if (!n->sdl) return nullptr;
        n->renderer = SDL_CreateRenderer(n->sdl, -1, 0);
        // When SDL finds no renderer by its own choice, the software one is asked for by name
        // before giving up.
        if (!n->renderer) n->renderer = SDL_CreateRenderer(n->sdl, -1, SDL_RENDERER_SOFTWARE);
        if (!n->renderer) {
            // The Native has no destructor that would close the window, so it is closed by hand on
            // this way out.
            SDL_DestroyWindow(n->sdl);
            return nullptr;
        }
        SDL_RendererInfo info;
        // Asks the renderer itself, because SDL's own choice above may be a software one too. Only
        // then may PresentDirect write into the window's surface.
        n->software = SDL_GetRendererInfo(n->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
        Native* raw = n.get();
        natives_.push_back(std::move(n));
        return raw;
    }

    // Releases in order of dependence: the overlay lets go of the renderer first, then the
    // textures go, then the renderer that made them, then the window. An unknown handle is
    // ignored, and after the erase the handle is dead.
    void DestroyTopLevel(void* native) override {
        auto it =
            std::find_if(natives_.begin(), natives_.end(), [native](auto& n) { return n.get() == native; });
        if (it == natives_.end()) return;
        Native& n = **it;
        gui::ForgetRenderer(n.renderer);
        if (n.texture) SDL_DestroyTexture(n.texture);
        if (n.scaled) SDL_DestroyTexture(n.scaled);
        if (n.renderer) SDL_DestroyRenderer(n.renderer);
        if (n.sdl) SDL_DestroyWindow(n.sdl);
        natives_.erase(it);
    }

    void SetTitle(void* native, const std::string& title) override {
        if (Native* n = Get(native)) SDL_SetWindowTitle(n->sdl, title.c_str());
    }

    void SetIcon(void* native, const PlIcon* icon) override {
        Native* n = Get(native);
        // The pixel count must match the size exactly, since SDL will read width times height
        // pixels from the buffer.
        if (!n || !icon || icon->width <= 0 || icon->height <= 0 ||
            icon->pixels.size() != size_t(icon->width) * size_t(icon->height))
            return;
        // SDL copies the pixels; the surface only borrows them meanwhile.
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon->pixels.data()), icon->width,
                                               icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return;
        SDL_SetWindowIcon(n->sdl, surface);
        SDL_FreeSurface(surface);
    }

    void SetStyle(void* native, uint32_t style) override {
        Native* n = Get(native);
        if (!n) return;
        SDL_SetWindowBordered(n->sdl, (style & kPlStyleCaption) == kPlStyleCaption ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(n->sdl, (style & kPlStyleThickFrame) ? SDL_TRUE : SDL_FALSE);
    }

    // The settle time starts before the change, so redraws follow even if the desktop shows the
    // window late.
    void SetVisible(void* native, bool visible) override {
        Native* n = Get(native);
        if (!n) return;
        Settle();
        if (visible)
            SDL_ShowWindow(n->sdl);
        else
            SDL_HideWindow(n->sdl);
    }

    // SDL is asked only when the window is not yet in the wanted state. Restoring applies to a
    // minimized or maximized window and leaves a normal one alone.
    void SetState(void* native, unsigned state) override {
        Native* n = Get(native);
        if (!n) return;
        Uint32 flags = SDL_GetWindowFlags(n->sdl);
        if (state == kPlSizeMinimized && !(flags & SDL_WINDOW_MINIMIZED))
            SDL_MinimizeWindow(n->sdl);
        else if (state == kPlSizeMaximized && !(flags & SDL_WINDOW_MAXIMIZED))
            SDL_MaximizeWindow(n->sdl);
        else if (state == kPlSizeRestored && (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
            SDL_RestoreWindow(n->sdl);
    }

    void SetClientRect(void* native, const PlRect& client) override {
        Native* n = Get(native);
        // In full screen the window covers the real screen whatever size the mode gives it.
        if (!n || n->fullScreen) return;
        // The window holds the menu's strip above the client area, so its top moves up and its
        // height grows by that much. With a 19 pixel menu, a client area at top 100 and 480 high
        // gives a window at 81 that is 499 high.
        const int bar = BarHeight(*n);
        Settle();
        SDL_SetWindowPosition(n->sdl, client.left, client.top - bar);
        SDL_SetWindowSize(n->sdl, std::max(1, client.Width()), std::max(1, client.Height() + bar));
    }

    void Present(void* native, const uint32_t* pixels, int width, int height,
                 const PlRect& changed) override {
        Native* n = Get(native);
        if (!n || width <= 0 || height <= 0) return;
        // Set before any of the ways is tried: UploadPicture takes the size from here, and Redraw
        // places the picture by it.
        n->pictureWidth = width;
        n->pictureHeight = height;
        // Only what changed goes to the output or the texture in use; the others are brought up to
        // date whole when they are used again.
        if (PresentDirect(*n, pixels, width, height, &changed)) {
            // Neither texture has this picture now. Redraw sees both flags false and fetches the
            // pixels from the window system again.
            n->textureCurrent = n->scaledCurrent = false;
            n->hasPicture = true;
            NotePresented(width, height);
            return;
        }
        if (PresentScaled(*n, pixels, width, height, changed)) {
            // PresentScaled has set its own flag; the plain texture missed this picture and must
            // be filled whole when next used.
            n->textureCurrent = false;
            n->hasPicture = true;
            Redraw(*n);
            NotePresented(width, height);
            return;
        }
        // The last way, for windows and for full screen without a whole factor. PresentScaled has
        // already cleared scaledCurrent, so Redraw takes this texture.
        if (!UploadPicture(*n, pixels, changed)) return;
        n->hasPicture = true;
        Redraw(*n);
        NotePresented(width, height);
    }

    // The picture (of the size last presented) into its texture: only the changed part when the
    // texture holds the one before. False when there is no texture.
    bool UploadPicture(Native& n, const uint32_t* pixels, const PlRect& changed = {}) {
        // The pixels must be of this size, because the row length in the source is taken from it.
        const int width = n.pictureWidth, height = n.pictureHeight;
        const PlRect whole{0, 0, width, height};
        // A streaming texture cannot change its size, so another picture size means a new one.
        if (!n.texture || n.textureWidth != width || n.textureHeight != height) {
            if (n.texture) SDL_DestroyTexture(n.texture);
            n.texture = SDL_CreateTexture(n.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          width, height);
            // The picture is opaque whatever its top byte holds.
            if (n.texture) SDL_SetTextureBlendMode(n.texture, SDL_BLENDMODE_NONE);
            // After a failure the zero size makes the next picture try again.
            n.textureWidth = n.texture ? width : 0;
            n.textureHeight = n.texture ? height : 0;
            n.textureCurrent = false;
            if (!n.texture) return false;
        }
        // Changes may be added only to a texture that holds the picture just before this one. In
        // the other case the whole picture is sent, which is why Redraw can leave out the changed
        // part.
        const PlRect part = n.textureCurrent ? Within(changed, whole) : whole;
        if (!part.Empty()) {
            const SDL_Rect rect{part.left, part.top, part.Width(), part.Height()};
            // Starts at the part's first pixel but keeps the full row length. In a 640 wide
            // picture a part at left 10, top 2 begins at pixel 2 * 640 + 10 = 1290.
            SDL_UpdateTexture(n.texture, &rect, pixels + size_t(part.top) * size_t(width) + size_t(part.left),
                              width * 4);
        }
        n.textureCurrent = true;
        return true;
    }

    // The common area of two rectangles. When they do not meet it gives the zero rectangle instead
    // of one with its edges crossed, so no negative width reaches the copying code.
    static PlRect Within(const PlRect& r, const PlRect& bounds) {
        const PlRect cut{std::max(r.left, bounds.left), std::max(r.top, bounds.top),
                         std::min(r.right, bounds.right), std::min(r.bottom, bounds.bottom)};
        return cut.Empty() ? PlRect{} : cut;
    }

    // In full screen at a whole factor of 2 or more the picture is scaled into its own texture;
    // false when it is not (the renderer then stretches the picture's texture).
    bool PresentScaled(Native& n, const uint32_t* pixels, int width, int height, const PlRect& changed) {
        // The flag is cleared at once and the old value kept, so each early return leaves the
        // scaled texture marked as out of date.
        const bool wasCurrent = n.scaledCurrent;
        n.scaledCurrent = false;
        int outputWidth = 0, outputHeight = 0;
        if (!n.fullScreen || SDL_GetRendererOutputSize(n.renderer, &outputWidth, &outputHeight) != 0) return false;
        const PlRect fit = PlFitScaled(width, height, outputWidth, outputHeight);
        // The division rounds down, so the next line multiplies back to check it. For a 640x480
        // picture, a fit of 1280x960 gives 2 and passes; a fit of 1440x1080 also gives 2, but 1280
        // is not 1440 and the renderer has to stretch it.
        const int factor = fit.Width() / width;
        if (factor < 2 || fit.Width() != width * factor || fit.Height() != height * factor) return false;
        // The old pixels can be kept only at the same factor. A 320x240 picture at 4 followed by a
        // 640x480 one at 2 needs the same texture size but a complete redraw.
        bool fresh = wasCurrent && n.scaledFactor == factor;
        if (!n.scaled || n.scaledWidth != fit.Width() || n.scaledHeight != fit.Height()) {
            if (n.scaled) SDL_DestroyTexture(n.scaled);
            n.scaled = SDL_CreateTexture(n.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         fit.Width(), fit.Height());
            n.scaledWidth = n.scaled ? fit.Width() : 0;
            n.scaledHeight = n.scaled ? fit.Height() : 0;
            if (!n.scaled) return false;
            SDL_SetTextureBlendMode(n.scaled, SDL_BLENDMODE_NONE);
            fresh = false;
        }
        n.scaledFactor = factor;
        const PlRect part = fresh ? Within(changed, {0, 0, width, height}) : PlRect{0, 0, width, height};
        // Nothing inside the picture changed and the texture already holds the rest, so it counts
        // as current without being locked.
        if (part.Empty()) return n.scaledCurrent = true;
        // A locked part is written whole: a renderer may hand out a buffer without the old pixels.
        const SDL_Rect rect{part.left * factor, part.top * factor, part.Width() * factor,
                            part.Height() * factor};
        // SDL returns the address of the locked part's own first pixel, so no offset is added on
        // this side. The pitch comes in bytes and is passed on in pixels of four bytes.
        void* target = nullptr;
        int pitch = 0;
        // The flag is still false here, so Present goes on to the plain texture.
        if (SDL_LockTexture(n.scaled, &rect, &target, &pitch) != 0) return false;
        const bool done =
            PlScaleWhole(pixels + size_t(part.top) * size_t(width) + size_t(part.left), part.Width(),
                         part.Height(), width, factor, static_cast<uint32_t*>(target), pitch / 4);
        SDL_UnlockTexture(n.scaled);
        // If the scaling fails, the buffer's content cannot be relied on and the texture is not
        // marked as current.
        n.scaledCurrent = done;
        return done;
    }

    // The picture at a whole factor of 2 or more straight into the window's surface, when the
    // renderer is a software one and no overlay is shown; once the surface holds the picture, only
    // the changed part (null: all of it) is scaled again and the output around it is left as it is.
    // Presents the output; false, with nothing drawn, when this does not apply.
    bool PresentDirect(Native& n, const uint32_t* pixels, int width, int height, const PlRect* changed) {
        // The old place is remembered and the field emptied first. Each way out before the end
        // then leaves it empty, and the next direct picture is drawn whole.
        const PlRect kept = n.directShown;
        n.directShown = {};
        // The overlay is drawn by the renderer over a picture it has copied. While it is shown,
        // the picture has to come from a texture.
        if (!n.software || !n.fullScreen || !pixels || OverlayShown(n)) return false;
        int outputWidth = 0, outputHeight = 0;
        if (SDL_GetRendererOutputSize(n.renderer, &outputWidth, &outputHeight) != 0) return false;
        const PlRect fit = PlFitScaled(width, height, outputWidth, outputHeight);
        const int factor = fit.Width() / width;
        if (factor < 2 || fit.Width() != width * factor || fit.Height() != height * factor) return false;
        // Asked for on each picture, because SDL replaces the surface when the window changes size
        // and the old pointer is then no longer valid.
        SDL_Surface* out = SDL_GetWindowSurface(n.sdl);
        // The pixels are written as they are, so the surface must be in plain memory, as large as
        // the output, and hold 32-bit pixels with red, green and blue in the same places as the
        // picture's. Any other surface is left to the textures.
        if (!out || !out->pixels || SDL_MUSTLOCK(out) || out->w != outputWidth || out->h != outputHeight ||
            (out->format->format != SDL_PIXELFORMAT_RGB888 && out->format->format != SDL_PIXELFORMAT_ARGB8888))
            return false;
        // Whatever the renderer still has queued goes to the surface first.
        SDL_RenderFlush(n.renderer);
        const PlRect whole{0, 0, width, height};
        // Only the changed part is enough when surface, factor and place are all those of the last
        // direct picture. A null changed, as Redraw passes it, asks for everything.
        const bool again = changed && out == n.directSurface && n.directFactor == factor && kept == fit;
        const PlRect part = again ? Within(*changed, whole) : whole;
        // The borders are blackened only along with a whole picture; later partial ones never
        // touch them.
        if (!again)
            for (const PlRect& r : PlUncoveredAround(fit, outputWidth, outputHeight))
                if (!r.Empty()) {
                    SDL_Rect rect{r.left, r.top, r.Width(), r.Height()};
                    SDL_FillRect(out, &rect, SDL_MapRGB(out->format, 0, 0, 0));
                }
        if (!part.Empty()) {
            const int pitch = out->pitch / 4;
            // The part's offset grows by the factor and is added to the picture's place. At factor
            // 2, with the picture at left 320, top 60, a part at left 10, top 5 starts in row 70,
            // column 340.
            uint32_t* target = static_cast<uint32_t*>(out->pixels) +
                               size_t(fit.top + part.top * factor) * size_t(pitch) +
                               size_t(fit.left + part.left * factor);
            PlScaleWhole(pixels + size_t(part.top) * size_t(width) + size_t(part.left), part.Width(),
                         part.Height(), width, factor, target, pitch);
        }
        // Recorded only after the drawing, so the next call compares with what the surface really
        // holds. The place also goes into shown, which the pointer conversions use.
        n.directSurface = out;
        n.directFactor = factor;
        n.directShown = fit;
        n.shown = fit;
        SDL_RenderPresent(n.renderer);
        return true;
    }

    // The overlay belongs to a single window, so this is false for the others whatever the overlay
    // has open.
    bool OverlayShown(Native& n) {
        WindowRecord* r = Find(n.window);
        return &n == OverlayNative() && gui::Shows(n.window, r ? r->menu : nullptr);
    }

    // The picture last presented, as the window system holds it; null when it holds another size.
    const uint32_t* PictureOf(const Native& n) {
        // Nothing is copied: the pointer leads into the window system's own buffer and is for
        // immediate use. That buffer may have been resized since the last Present, and reading it
        // at the old size would then run wrong, hence the checks.
        const WindowRecord* r = Find(n.window);
        if (!r || r->pixelsWidth != n.pictureWidth || r->pixelsHeight != n.pictureHeight ||
            r->pixels.size() < size_t(n.pictureWidth) * size_t(n.pictureHeight))
            return nullptr;
        return r->pixels.data();
    }

    // The last picture again, with the overlay over it.
    void Redraw(Native& n) {
        if (!n.hasPicture) return;
        if (!n.scaledCurrent && !n.textureCurrent) {
            // The picture went straight into the output: it goes there again whole, or (with an
            // overlay to draw over it now) into a texture first.
            const uint32_t* pixels = PictureOf(n);
            // The buffer no longer matches; the output stays as it is until the next Present.
            if (!pixels) return;
            const int width = n.pictureWidth, height = n.pictureHeight;
            if (PresentDirect(n, pixels, width, height, nullptr)) return;
            // When both ways fail there is nothing to draw from. On success one of the two flags
            // is set, and the common drawing below goes on with that texture.
            if (!PresentScaled(n, pixels, width, height, {0, 0, width, height}) && !UploadPicture(n, pixels)) return;
        }
        n.directShown = {}; // the renderer draws over the output now
        SDL_Texture* picture = n.scaledCurrent ? n.scaled : n.texture;
        // The plain texture is used only at the size of the last picture, since the target
        // rectangle below is worked out from that size.
        if (!picture || (!n.scaledCurrent && (n.textureWidth != n.pictureWidth || n.textureHeight != n.pictureHeight)))
            return;
        const int bar = n.fullScreen ? 0 : BarHeight(n);
        // In a window the picture is drawn one to one, just below the menu's strip.
        SDL_Rect dst{0, bar, n.pictureWidth, n.pictureHeight};
        int outputWidth = 0, outputHeight = 0;
        SDL_GetRendererOutputSize(n.renderer, &outputWidth, &outputHeight);
        // In full screen the fit replaces that rectangle: the picture is centred or stretched as
        // PlFitScaled decides, and the strip takes no room from it.
        if (n.fullScreen && outputWidth > 0 && outputHeight > 0) {
            const PlRect fit = PlFitScaled(n.pictureWidth, n.pictureHeight, outputWidth, outputHeight);
            dst = {fit.left, fit.top, fit.Width(), fit.Height()};
        }
        // ToScreen and ToOutput convert pointer positions by this rectangle, so it must follow
        // each change of the target.
        n.shown = {dst.x, dst.y, dst.x + dst.w, dst.y + dst.h};
        // The picture is opaque: only the output around it is cleared.
        SDL_SetRenderDrawColor(n.renderer, 0, 0, 0, 255);
        for (const PlRect& r : PlUncoveredAround(n.shown, outputWidth, outputHeight))
            if (!r.Empty()) {
                const SDL_Rect rect{r.left, r.top, r.Width(), r.Height()};
                SDL_RenderFillRect(n.renderer, &rect);
            }
        SDL_RenderCopy(n.renderer, picture, nullptr, &dst);
        WindowRecord* r = Find(n.window);
        PlMenu* menu = r ? r->menu : nullptr;
        if (OverlayShown(n)) {
            // Comes after the copy so that the overlay lies on top. Without a menu the strip's
            // height is passed as 0.
            gui::Draw({n.renderer, n.window, outputWidth, outputHeight, menu,
                       menu ? Metric(kPlMetricMenuHeight) : 0});
            // Starts the next frame interval; PollEvents counts from here.
            lastOverlayMs_ = NowMs();
        }
        SDL_RenderPresent(n.renderer);
    }

    // Shows SDL's own box and waits in it until it is answered. Returns the chosen answer, or 0
    // when the backend is not open or the box cannot be shown.
    int ShowMessageBox(PlWindow* owner, const std::string& text, const std::string& caption, unsigned style,
                       const int* answers, int count, int defaultIndex) override {
        if (!open_) return 0;
        SDL_MessageBoxButtonData buttons[3] = {};
        for (int i = 0; i < count && i < 3; ++i) {
            buttons[i].buttonid = answers[i];
            buttons[i].text = ButtonText(answers[i]);
            if (i == defaultIndex) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            // Escape picks Cancel where there is one, and also the only button of a box that has
            // just one.
            if (answers[i] == kPlAnswerCancel || (count == 1))
                buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        unsigned icon = style & 0xF0;
        SDL_MessageBoxData data{};
        data.flags = (icon == kPlBoxIconError     ? SDL_MESSAGEBOX_ERROR
                      : icon == kPlBoxIconWarning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION) |
                     SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        // The owner may be a child window, which has no SDL window, so the box is attached to the
        // top-level window around it. Without one the box stands alone.
        WindowRecord* top = TopLevelOf(Find(owner));
        Native* n = top ? Get(top->native) : nullptr;
        data.window = n ? n->sdl : nullptr;
        data.title = caption.c_str();
        data.message = text.c_str();
        data.numbuttons = count;
        data.buttons = buttons;
        int chosen = 0;
        if (SDL_ShowMessageBox(&data, &chosen) != 0) return 0;
        // SDL reports -1 when the box is closed without a button; the default answer then stands
        // in.
        return chosen > 0 ? chosen : answers[defaultIndex]; // closed without a button
    }

    // Desktop full screen is a borderless window over the whole display: it needs no window
    // manager to honour it (under one, the display is the window's alone all the same). Leaving,
    // the window's border comes back; its place comes from the window system's next placement.
    void SetFullScreen(void* native, bool on) override {
        Native* n = Get(native);
        // A repeated request must stop here: a second entry would record the borderless state as
        // the border to bring back.
        if (!n || n->fullScreen == on) return;
        // Set before the window grows. From now on SetClientRect leaves the window alone, and the
        // size event that follows is not reported as a new client size.
        n->fullScreen = on;
        n->directShown = {};
        Settle();
        if (on) {
            n->borderedBefore = !(SDL_GetWindowFlags(n->sdl) & SDL_WINDOW_BORDERLESS);
            SDL_Rect display{0, 0, 0, 0};
            // SDL gives a negative index when it cannot tell the display; the first one is used
            // then.
            const int index = SDL_GetWindowDisplayIndex(n->sdl);
            if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) return;
            SDL_SetWindowBordered(n->sdl, SDL_FALSE);
            SDL_SetWindowPosition(n->sdl, display.x, display.y);
            SDL_SetWindowSize(n->sdl, display.w, display.h);
            SDL_RaiseWindow(n->sdl);
        } else {
            // With fullScreen already false, the next SetClientRect is obeyed again and gives the
            // window its size and place.
            SDL_SetWindowBordered(n->sdl, n->borderedBefore ? SDL_TRUE : SDL_FALSE);
        }
    }

    void SetCursorVisible(bool visible) override {
        if (open_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    void WarpCursor(int x, int y) override {
        if (open_) SDL_WarpMouseGlobal(x, y);
    }
    void SetMouseCapture(bool on) override {
        if (open_) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
    }

    bool ClipboardHasText() override { return open_ && SDL_HasClipboardText(); }
    std::string ClipboardText() override {
        if (!open_) return {};
        char* text = SDL_GetClipboardText(); // "" (never null) when it holds none
        // The text is copied because SDL's buffer has to be returned to it with SDL_free.
        std::string copy = text ? text : "";
        SDL_free(text);
        return copy;
    }
    bool SetClipboardText(const std::string& text) override {
        return open_ && SDL_SetClipboardText(text.c_str()) == 0;
    }

    bool OverlayKey(int virtualKey, bool down) override { return open_ && gui::Key(virtualKey, down); }
    bool OverlayPointer(int screenX, int screenY) override {
        Native* n = OverlayNative();
        if (!n) return false;
        // The caller counts in screen positions and the overlay in output pixels, which differ by
        // the menu's strip or by the full screen scaling.
        const PlPoint p = ToOutput(*n, screenX, screenY);
        return gui::PointerMove(p.x, p.y);
    }
    bool OverlayButton(int button, bool down) override { return OverlayNative() && gui::Button(button, down); }
    bool OverlayWheel(int notches) override { return OverlayNative() && gui::Wheel(notches); }
    void OverlayText(const std::string& utf8) override {
        if (open_) gui::Text(utf8.c_str());
    }
    bool DrawsDialogs() const override { return open_; }
    void DialogShown(PlWindow* dialog, bool shown) override {
        if (shown)
            gui::DialogOpened(dialog);
        else
            gui::DialogClosed(dialog);
        // Drawn at once, so a dialog appears or goes without waiting for the next picture from the
        // program.
        if (Native* n = OverlayNative()) Redraw(*n);
    }
    std::vector<DialogAction> TakeDialogActions(PlWindow* dialog) override { return gui::TakeDialogActions(dialog); }

    // Shuts down in order: windows, joysticks, the overlay, and SDL last because all the others
    // still call it. A second call returns at once.
    void Close() override {
        if (!open_) return;
        while (!natives_.empty()) DestroyTopLevel(natives_.back().get());
        for (SDL_Joystick*& j : joysticks_)
            if (j) SDL_JoystickClose(j), j = nullptr;
        gui::Shutdown();
        SDL_Quit();
        open_ = false;
    }

private:
    // Looks the handle up instead of casting it. A null handle, or one already destroyed, is never
    // equal to a live entry and gives null.
    Native* Get(void* native) {
        for (auto& n : natives_)
            if (n.get() == native) return n.get();
        return nullptr;
    }
    // An event may still be queued for a window that is gone; it finds nothing here, and Handle
    // drops it.
    Native* BySdlId(Uint32 id) {
        for (auto& n : natives_)
            if (SDL_GetWindowID(n->sdl) == id) return n.get();
        return nullptr;
    }
    // Each new change starts the full time again, so a series of them is covered to the end.
    void Settle() { settleUntil_ = NowMs() + kSettleMs; }
    int BarHeight(const Native& n) {
        const WindowRecord* r = Find(n.window);
        return r && r->menu ? Metric(kPlMetricMenuHeight) : 0;
    }
    // The window the overlay draws over: the main window, or the first one.
    Native* OverlayNative() {
        if (natives_.empty()) return nullptr;
        // When the main window has no native window the first one made takes its part, so an early
        // dialog still has a place to be drawn.
        if (WindowRecord* main = Find(S().mainWindow))
            if (Native* n = Get(main->native)) return n;
        return natives_.front().get();
    }
    // A point of the screen in the window's output pixels (where the overlay draws).
    PlPoint ToOutput(const Native& n, int screenX, int screenY) {
        // First into the client area, which in full screen counts in picture pixels, then out to
        // where the picture lies. With a 640 wide picture shown 1280 wide at left 320, client x
        // 100 becomes 320 + 100 * 1280 / 640 = 520. The products are taken in 64 bits so that they
        // cannot overflow.
        PlPoint c{screenX, screenY};
        PlScreenToClient(n.window, &c);
        if (n.fullScreen && n.pictureWidth > 0 && n.pictureHeight > 0)
            return {n.shown.left + int(int64_t(c.x) * n.shown.Width() / n.pictureWidth),
                    n.shown.top + int(int64_t(c.y) * n.shown.Height() / n.pictureHeight)};
        return {c.x, c.y + BarHeight(n)};
    }
    PlPoint ToScreen(Native* n, int x, int y) {
        // The reverse of ToOutput, from SDL's window position to the screen. In full screen, x 520
        // with the same 640 wide picture at left 320 gives (520 - 320) * 640 / 1280 = 100. A
        // pointer on the left border gives a negative value: x 300 becomes -10, outside the client
        // area.
        PlWindow* window = n->window;
        // A scaled picture: the pointer counts in the picture's own pixels.
        if (n->fullScreen && n->shown.Width() > 0 && n->shown.Height() > 0 && n->pictureWidth > 0) {
            x = int(int64_t(x - n->shown.left) * n->pictureWidth / n->shown.Width());
            y = int(int64_t(y - n->shown.top) * n->pictureHeight / n->shown.Height());
        } else {
            y -= BarHeight(*n);
        }
        PlPoint p{x, y};
        PlClientToScreen(window, &p);
        return p;
    }

    // Sorts each SDL event to the window system. Window positions and sizes are corrected for the
    // menu's strip, and pointer positions go through ToScreen. Types without a case are ignored,
    // among them the one Wake sends.
    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT: {
                Native* n = BySdlId(e.window.windowID);
                if (!n) return;
                PlWindow* w = n->window;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: BackendCloseRequested(w); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        n->directShown = {}; // a new surface: the picture goes on it whole
                        // The mode's size stands for the screen's in full screen.
                        if (!n->fullScreen) BackendResized(w, e.window.data1, e.window.data2 - BarHeight(*n));
                        // The renderer's output was made anew: the picture goes on it again.
                        Settle();
                        break;
                    case SDL_WINDOWEVENT_MOVED: BackendMoved(w, e.window.data1, e.window.data2 + BarHeight(*n)); break;
                    case SDL_WINDOWEVENT_MINIMIZED: BackendStateChanged(w, kPlSizeMinimized); break;
                    case SDL_WINDOWEVENT_MAXIMIZED: BackendStateChanged(w, kPlSizeMaximized); break;
                    case SDL_WINDOWEVENT_RESTORED: BackendStateChanged(w, kPlSizeRestored); break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        // The desktop may have damaged the output, so a partial update is no
                        // longer enough.
                        n->directShown = {};
                        BackendExposed(w);
                        Settle();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: BackendFocus(w, true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: BackendFocus(w, false); break;
                    default: break;
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                int scan;
                bool extended;
                int vk = VirtualKeyOf(e.key.keysym, &scan, &extended);
                // Repeats of a held key arrive as further key-down events and are passed on like
                // the first.
                if (vk) InputKey(vk, e.type == SDL_KEYDOWN, scan, extended);
                break;
            }
            case SDL_MOUSEMOTION:
                if (Native* n = BySdlId(e.motion.windowID)) {
                    PlPoint p = ToScreen(n, e.motion.x, e.motion.y);
                    InputMouseMove(p.x, p.y);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                Native* n = BySdlId(e.button.windowID);
                if (!n) break;
                PlPoint p = ToScreen(n, e.button.x, e.button.y);
                // The move goes first, so the press is counted at the place it happened even when
                // no motion event came before it.
                InputMouseMove(p.x, p.y);
                int button = e.button.button == SDL_BUTTON_LEFT     ? kPlKeyLButton
                             : e.button.button == SDL_BUTTON_RIGHT  ? kPlKeyRButton
                             : e.button.button == SDL_BUTTON_MIDDLE ? kPlKeyMButton
                                                                    : 0;
                // The side buttons map to 0 and count only as a move.
                if (button) InputMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_TEXTINPUT: OverlayText(e.text.text); break;
            case SDL_MOUSEWHEEL: {
                // With natural scrolling SDL marks the event as flipped; the sign is turned back
                // so that the same direction always means the same thing above.
                int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                // One notch counts 120, as in Windows wheel messages: two notches down give -240.
                // A purely sideways turn has y 0 and sends nothing.
                if (notches) InputMouseWheel(notches * 120);
                break;
            }
            case SDL_DROPBEGIN:
                // The names of one drop arrive as separate events between begin and complete. They
                // are collected and delivered together.
                dropWindow_ = e.drop.windowID;
                dropping_ = true;
                droppedNames_.clear();
                break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    droppedNames_.push_back(e.drop.file);
                    // SDL 2 leaves the name's memory to the receiver, so it is freed once copied
                    // into the list.
                    SDL_free(e.drop.file);
                }
                if (!dropping_) DeliverDrop(e.drop.windowID); // a desktop that brackets no drops
                break;
            case SDL_DROPCOMPLETE:
                dropping_ = false;
                // The window noted at the beginning is preferred; an id of 0 means that none was
                // named there.
                DeliverDrop(dropWindow_ ? dropWindow_ : e.drop.windowID);
                break;
            case SDL_JOYDEVICEADDED: PlugJoystick(e.jdevice.which); break;
            case SDL_JOYDEVICEREMOVED: UnplugJoystick(e.jdevice.which); break;
            case SDL_JOYAXISMOTION:
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                ReadJoystick(e.type == SDL_JOYAXISMOTION ? e.jaxis.which : e.jbutton.which);
                break;
            case SDL_QUIT: RequestEnd(); break; // a signal from outside: end as after a stop time
            default: break;
        }
    }

    void DeliverDrop(Uint32 windowId) {
        Native* n = BySdlId(windowId);
        // A drop that names no known window goes to the one that carries the overlay.
        if (!n) n = OverlayNative();
        if (n && !droppedNames_.empty()) InputDropFiles(n->window, droppedNames_);
        // Emptied whether or not anyone received the names, so they cannot turn up in the next
        // drop.
        droppedNames_.clear();
        dropWindow_ = 0;
    }

    // Joysticks: a device newly added takes the first free place, and keeps it until removed.
    void PlugJoystick(int deviceIndex) {
        // When all places are taken the loop ends without opening the device, and it is ignored.
        if (!joysticksOpen_) return;
        for (int i = 0; i < kPlJoystickCount; ++i) {
            if (joysticks_[size_t(i)]) continue;
            SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
            if (!j) return;
            // SDL counts how often a device is opened. Opening it a second time gives the same
            // joystick, and closing it here only takes that count back.
            if (JoystickPlace(SDL_JoystickInstanceID(j)) >= 0) { // already in a place
                SDL_JoystickClose(j);
                return;
            }
            joysticks_[size_t(i)] = j;
            // The instance id stays with the device while it is connected; the device index in the
            // added event may change when others come or go.
            S().joysticks[size_t(i)].device = SDL_JoystickInstanceID(j);
            SetJoystick(i, true, PositionOf(j), PlJoystickRange{});
            return;
        }
    }
    // Frees the place for the next device. The others keep theirs, so a player's number does not
    // shift.
    void UnplugJoystick(SDL_JoystickID id) {
        const int place = JoystickPlace(id);
        if (place < 0) return;
        SDL_JoystickClose(joysticks_[size_t(place)]);
        joysticks_[size_t(place)] = nullptr;
        S().joysticks[size_t(place)].device = -1;
        SetJoystick(place, false, {}, {});
    }
    void ReadJoystick(SDL_JoystickID id) {
        const int place = JoystickPlace(id);
        // Only the position is refreshed, straight in the shared state; being plugged in or out
        // goes through SetJoystick.
        if (place >= 0) S().joysticks[size_t(place)].position = PositionOf(joysticks_[size_t(place)]);
    }
    // From SDL's instance id to our place, or -1 when no open device has it.
    int JoystickPlace(SDL_JoystickID id) const {
        for (int i = 0; i < kPlJoystickCount; ++i)
            if (joysticks_[size_t(i)] && SDL_JoystickInstanceID(joysticks_[size_t(i)]) == id) return i;
        return -1;
    }
    // Axes from -32768 to 32767 become 0 to 65535; the first 32 buttons are bits.
    static PlJoystickPosition PositionOf(SDL_Joystick* j) {
        PlJoystickPosition p;
        // SDL gives 0 for an axis the device lacks, which becomes 32768, the middle of the range.
        p.x = uint32_t(int32_t(SDL_JoystickGetAxis(j, 0)) + 32768);
        p.y = uint32_t(int32_t(SDL_JoystickGetAxis(j, 1)) + 32768);
        // At most 32, because a button number of 32 or more could not be shifted into the 32-bit
        // mask.
        const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
        for (int b = 0; b < buttons; ++b)
            if (SDL_JoystickGetButton(j, b)) p.buttons |= 1u << b;
        return p;
    }

    bool open_ = false;
    bool joysticksOpen_ = false;
    std::array<SDL_Joystick*, kPlJoystickCount> joysticks_{};
    Uint32 wakeEvent_ = 0;
    // Both on the clock of NowMs: the last overlay frame, and the moment when the redraws after a
    // window change stop.
    uint64_t lastOverlayMs_ = 0, settleUntil_ = 0;
    // Held by pointer so that a Native keeps its address when the list grows; those addresses are
    // the handles given out.
    std::vector<std::unique_ptr<Native>> natives_;
    // True between SDL's begin and complete events. While it is false, each dropped file is
    // delivered on its own.
    bool dropping_ = false;
    Uint32 dropWindow_ = 0;
    std::vector<std::string> droppedNames_;
};

} // namespace

// Null when SDL's video part cannot start, which leaves the caller free to use another backend.
std::unique_ptr<Backend> CreateSdlBackend() {
    auto b = std::make_unique<SdlBackend>();
    if (!b->Open()) return nullptr;
    return b;
}

} // namespace pl

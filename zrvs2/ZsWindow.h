#pragma once
// Window objects: a platform window with the surface the player draws the frame into, the
// sprites shown over it, the background collision map and the display update.
//
// A window keeps two pictures. Its surface (ZsWindowSetSurface, owned by the caller) is the
// background: what the frame display pastes and fills, and what objects that draw themselves
// draw into. The display is the window's own copy of the background with the sprites drawn
// over it, in order; it is made again only where something changed (the damage), and what was
// made is presented to the platform window by ZsWindowRefresh. While a sprite routine runs
// (zrvs2/ZsSprite.h), the window's surface is the display, clipped to the part being made, so
// owner-drawn sprites draw in their place among the others.
//
// Coordinates are window coordinates: the frame position minus the scroll position. Rectangles
// of ZsRect are right and bottom exclusive; the operations that take four corners say which.
#include "platform/Window.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsSurface.h"

#include <cstdint>

struct ZsWindow;
struct ZsSprite;

// How ZsWindowCreate makes the platform window.
struct ZsWindowDescriptor {
    int32_t size = sizeof(ZsWindowDescriptor);
    void* createParam = nullptr;
    void* programInstance = nullptr; // kept
    intptr_t menuOrId = 0;           // a child's id
    PlWindow* parent = nullptr;
    int32_t height = 0, width = 0, y = 0, x = 0; // outer size and place
    uint32_t style = 0;                          // kPlStyle* (the Windows values)
    const char* title = "";                      // Windows-1252
    const char* className = "";                  // a class registered with the platform layer
    uint32_t exStyle = 0;
    int32_t maxWidth = 0, maxHeight = 0; // size limits (ZsWindowGetSizeLimits)
    int32_t value1 = 0;                  // kept
    uint32_t background = 0;             // colour value shown where there is no surface
    int32_t value2 = 0;                  // kept
    uint32_t flags = 0;                  // kZsWindow*
    ZsWindow* mdiClient = nullptr;       // kept
};

// Window flags (ZsWindowGetFlags).
enum : uint32_t {
    kZsWindowStretch = 0x0002,   // the display is presented scaled to the client area
    kZsWindowSwitching = 0x0008, // a full-screen switch is under way
    kZsWindowMainMdi = 0x0200,
    kZsWindowMdiFrame = 0x0400,
    kZsWindowMdiChild = 0x0800,
};

// Commands of ZsWindowOption.
enum : int {
    kZsOptionSpriteCapacity = 1, // b: the number of sprites expected (kept); answers the old one
    kZsOptionWriteA = 2,         // a: option word A
    kZsOptionReadA = 4,
    kZsOptionReadB = 9,
    kZsOptionWriteB = 10, // a: option word B (bit 0x08: vertical sync)
};

// Answers the window, or a value of 32 or less on failure (ZsHandleFailed), memory running short
// among them.
ZsWindow* ZsWindowCreate(ZsInstance* instance, const ZsWindowDescriptor* descriptor);
// Deletes the sprites (their routines are not called), the collision map and the platform window.
void ZsWindowDestroy(ZsWindow* window);
PlWindow* ZsWindowGetHwnd(const ZsWindow* window);
ZsWindow* ZsWindowFromHwnd(const PlWindow* hwnd);
ZsWindow* ZsWindowGetMdiClient(const ZsWindow* window);
ZsInstance* ZsWindowGetInstance(const ZsWindow* window);
// The default procedure of windows made here: a paint presents the display again.
PlResult ZsWindowDefProc(PlWindow* hwnd, unsigned message, PlWParam wparam, PlLParam lparam);

uint32_t ZsWindowGetFlags(const ZsWindow* window);
void ZsWindowSetFlags(ZsWindow* window, uint32_t flags);
// The two size limits of a window: a top-level window is given no larger outer width and height
// than those that are positive (its default procedure answers them as its tracking maximum).
void ZsWindowGetSizeLimits(const ZsWindow* window, int32_t* maxWidth, int32_t* maxHeight);
void ZsWindowSetSizeLimits(ZsWindow* window, int32_t maxWidth, int32_t maxHeight);
// Read commands answer the word; write commands answer the previous word.
intptr_t ZsWindowOption(ZsWindow* window, int command, intptr_t a = 0, intptr_t b = 0);

// The visible area: (0, 0, surface width, surface height), or the client area without a surface.
int ZsWindowGetRect(const ZsWindow* window, ZsRect* rect);
// The background surface; inside a sprite routine, the display being made. which is 0.
ZsSurface* ZsWindowGetSurface(const ZsWindow* window, int which = 0);
// Makes the surface the background (not owned; it must outlive its use here) and answers the
// previous one. The whole window is made again at the next update.
ZsSurface* ZsWindowSetSurface(ZsWindow* window, ZsSurface* surface);
// Pixels are 32-bit: a palette changes nothing. Answers 0.
int ZsWindowSurfaceOption(ZsSurface* surface, const void* palette, int);
// The display as last made (for tests and screenshots); null before the first update.
const ZsSurface* ZsWindowGetDisplay(const ZsWindow* window);

// ---- the display update
// One loop: ZsWindowBeginUpdate; objects restore their backgrounds and draw into the surface;
// ZsWindowUpdateSprites (sprites deleted with ZsSpriteDelete go, their routines told);
// ZsWindowDrawSprites (the damage is made again: background, then sprites in order);
// ZsWindowRefresh (what was made is presented). Refresh alone makes what is pending first.
void ZsWindowBeginUpdate(ZsWindow* window);
void ZsWindowUpdateSprites(ZsWindow* window);
void ZsWindowDrawSprites(ZsWindow* window);
void ZsWindowRefresh(ZsWindow* window);
// While off, refreshes keep what they would present until it is on again.
void ZsWindowEnableRefresh(ZsWindow* window, int on);
// Everything made again and presented.
void ZsWindowRedrawAll(ZsWindow* window);
// Marks a part (null: all) to be made again and presented. Ignored inside sprite routines,
// which draw into the display already.
void ZsWindowInvalidate(ZsWindow* window, const ZsRect* rect);
// Presents a part of the display now.
void ZsWindowCopyRect(ZsWindow* window, const ZsRect* rect);
// Number of presents done (each rectangle counts).
uint64_t ZsWindowPresentCount(const ZsWindow* window);

// ---- drawing into the background (the display inside sprite routines)
// Corners inclusive, in any order; the colour's flag byte is ignored.
void ZsWindowFillRect(ZsWindow* window, int x1, int y1, int x2, int y2, uint32_t colour);
void ZsWindowSetPen(ZsWindow* window, uint32_t colour);
// A one-pixel outline in the pen's colour, corners inclusive.
void ZsWindowDrawRect(ZsWindow* window, int x1, int y1, int x2, int y2);
// A bank image with its top-left corner at (x, y), with its transparency (options bit 0:
// without) and an ink (code in the low bits, parameter). 0, or 1 for no such image.
int ZsWindowPasteImage(ZsWindow* window, int image, int x, int y, int options, uint32_t effect,
                       int parameter);
// Limits drawing into the background, and writes into a window-relative collision map, to a
// rectangle (right and bottom exclusive; (0, 0, 0x7FFF, 0x7FFF) lifts the limit), and to the
// update rectangle when one is set (null clears it). For the collision map, an edge of these
// rectangles on or beyond the view's edge reaches into the margins beyond it.
void ZsWindowSetClip(ZsWindow* window, int left, int top, int right, int bottom);
void ZsWindowSetUpdateRect(ZsWindow* window, const ZsRect* rect);

// ---- scrolling
// Moves the background and a window-relative collision map by (moveLeft - moveRight,
// moveUp - moveDown); what comes in keeps stale pixels until it is drawn. 0, or 1 when nothing
// of the view would stay.
int ZsWindowScroll(ZsWindow* window, int moveLeft, int moveUp, int moveRight, int moveDown, int overlapWidth,
                   int overlapHeight);
// The parts a move by (dx, dy) uncovers: a, the columns; b, the rows. 1 when any.
int ZsWindowScrollRects(ZsWindow* window, int dx, int dy, ZsRect* a, ZsRect* b);
// The collision map covers an area of the frame (frame coordinates, right and bottom exclusive)
// or the view with margins around it; value says which planes applications use (kept).
void ZsWindowSetScrollArea(ZsWindow* window, int left, int top, int right, int bottom, int value);
void ZsWindowSetScrollMargins(ZsWindow* window, int marginX, int marginY, int value);
void ZsWindowClearScrollArea(ZsWindow* window);
// What the last of the three set: 1 with the area, or 0 with the margins in its left and top
// (right and bottom 0); value the planes.
int ZsWindowGetScrollArea(const ZsWindow* window, ZsRect* rect, int* value);

// ---- saving the background under objects that draw themselves
// A block in the caller's storage; a zeroed first word means empty.
struct ZsBackgroundBlock {
    uint32_t id = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
static_assert(sizeof(ZsBackgroundBlock) == 20);
// Keeps the pixels of the rectangle (right and bottom exclusive) of the window's surface; 1, or
// 0 when nothing could be kept (the block is then empty).
int ZsBackgroundSave(ZsWindow* window, ZsBackgroundBlock* block, int x1, int y1, int x2, int y2);
// Puts them back (the block keeps them for another restore).
void ZsBackgroundRestore(ZsWindow* window, ZsBackgroundBlock* block);
void ZsBackgroundKill(ZsBackgroundBlock* block);

// ---- sprites of the window
// Deletes every sprite; silent 0 tells the sprite routines (code 3) first.
void ZsWindowResetSprites(ZsWindow* window, int silent);
void ZsWindowDeleteAllSprites(ZsWindow* window);
int ZsWindowSpriteCount(const ZsWindow* window);
// Walks the sprites back to front, skipping deleted ones: the first of a layer (-1: of all), then
// the next (flags 2: within the same layer). Null at the end.
ZsSprite* ZsWindowFirstSprite(ZsWindow* window, int layer, int flags);
ZsSprite* ZsWindowNextSprite(ZsWindow* window, ZsSprite* sprite, int flags);
// Modes of the two tests below: 0 any shown sprite; kZsFindObstacles only obstacle backdrops;
// kZsFindObstaclesPlatforms obstacles and platforms.
enum : int { kZsFindAny = 0, kZsFindObstacles = 9, kZsFindObstaclesPlatforms = 10 };
// The frontmost sprite after `after` (null: from the front) of the layer (-1: all) whose shape
// covers the point; null for none.
ZsSprite* ZsWindowSpriteAtPoint(ZsWindow* window, ZsSprite* after, int layer, int x, int y, int mode);
ZsSprite* ZsWindowTestRectBackground(ZsWindow* window, ZsSprite* after, int layer, int x, int y, int width,
                                     int height, int mode);

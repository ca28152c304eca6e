#pragma once
// Sprites: items shown over a window's background, in order of layer, then z-order, then age
// (newer in front). An image sprite shows a bank image, scaled and turned about its hot spot,
// with an ink; an owner-drawn sprite covers a rectangle and its routine draws it.
//
// The player reads and writes two fields of a sprite directly: its flags word and its z-order;
// the library notices a changed z-order at the next walk over the sprites.
//
// Deleting with ZsSpriteDelete is deferred: the sprite is no longer shown, but the record stays
// valid (it can still be placed against) until the next ZsWindowUpdateSprites, which removes it
// and calls its routine with code 3. Routines may create and delete sprites: a sprite deleted
// from inside a routine is freed after the walk that called it.
#include "zrvs2/ZsMask.h"
#include "zrvs2/ZsWindow.h"

#include <cstdint>
#include <memory>

struct ZsTransformedImage;
struct ZsImageItem;

// The sprite routine of owner-drawn sprites: (sprite, code, parameter).
using ZsSpriteRoutine = intptr_t (*)(ZsSprite* sprite, int code, intptr_t parameter);
enum : int {
    kZsSpriteDisplay = 0,   // draw into the window's surface (the display, clipped)
    kZsSpriteRestore = 1,   // put back the background (own background routines)
    kZsSpriteSave = 2,      // keep the background before drawing
    kZsSpriteDestroyed = 3, // the deferred delete is done; the record goes after the call
    kZsSpriteMask = 4,      // answer the collision mask (ZsMask*) or 0 for the rectangle
};

// Flags the library reads; the others are kept for the player.
enum : uint32_t {
    kZsSpriteCollides = 0x00000001, // takes part in collisions between objects
    kZsSpriteStatic = 0x00000008,
    kZsSpriteHidden = 0x00000080,
    kZsSpriteBox = 0x00000100, // collides by its rectangle, not its mask
    kZsSpriteLibraryBackground = 0x00000200,
    kZsSpriteColourBackground = 0x00000400, // with the above: its old place is filled with the ink parameter
    kZsSpriteOwnerDrawn = 0x00002000,
    kZsSpriteOwnBackground = 0x00004000, // without the library's background: told codes 1 and 2
    kZsSpriteObstacle = 0x00010000,
    kZsSpritePlatform = 0x00020000,
    kZsSpriteBackdrop = 0x00080000, // a backdrop, not an object: out of object collisions
    kZsSpriteTopLeft = 0x00400000,  // placed by the image's top-left corner, not its hot spot
};

// The collision shape of an image sprite apart from its place, kept from the last test that
// worked it out: the tests of one move and the probes of a free-position search ask about one
// sprite at many places, loop after loop. It holds while what it was asked with, the sprite's
// image and flags and every image stay as they were (the image generation).
struct ZsShapeMemo {
    bool kept = false;
    uint64_t generation = 0;
    int32_t image = 0, spriteImage = 0, angle = 0;
    float scaleX = 1, scaleY = 1;
    uint32_t flags = 0;
    bool smooth = false;
    int32_t width = 0, height = 0, hotX = 0, hotY = 0;
    const ZsMask* mask = nullptr;
    std::shared_ptr<ZsTransformedImage> keep;
};

struct ZsSprite {
    uint32_t flags; // read and written by the player
    int32_t zOrder; // read and written by the player
    // The library's own from here on.
    ZsWindow* window;
    int32_t layer;
    int64_t age; // order among equal layer and z-order
    void* userData;
    ZsSpriteRoutine routine;
    int32_t image; // 0: owner-drawn
    int32_t x, y;  // image sprites: where the hot spot (or top-left) goes
    float scaleX, scaleY;
    int32_t angle;
    bool smooth;
    bool collision;     // ZsSpriteSetOption
    bool deletePending; // ZsSpriteDelete done, removal at the next update
    bool inList;
    bool backgroundKept; // told code 2 since it was last told code 1
    bool clippedRoutine; // ZsSpriteSetClippedRoutine
    uint32_t effect;
    int32_t effectParameter, inkParameter;
    ZsRect rect;                                     // where it shows
    // What it draws, as last worked out, for the image generation and top-left flag then: read
    // with the rectangle by the display update.
    const ZsSurface* picture;
    ZsRect pictureRect;
    uint64_t pictureGeneration;
    bool pictureTopLeft;
    uint32_t imageVersion;
    std::shared_ptr<ZsTransformedImage> transformed; // of image, angle and scales
    // The bank item of image, as last looked up: it holds while no image has come or gone (the
    // image generation).
    ZsImageItem* item;
    const ZsInstance* itemBank;
    int32_t itemImage;
    uint64_t itemGeneration;
    // Its place in the window's grid of cells (ZsWindowState.h).
    bool inGrid, inLargeList, gridStale;
    int32_t cellLeft, cellTop, cellRight, cellBottom; // inclusive
    uint64_t queryStamp;
    uint64_t baseEpoch; // drawn in the window's kept base (ZsWindowState.h)
    // Last: what only collision tests read, apart from what every move and update reads.
    std::shared_ptr<ZsTransformedImage> asked; // the last shape asked of ZsSpriteCollisionFirst
    ZsShapeMemo shape;
};

// Null on failure (a bad window or image sprite arguments are kept: a missing image shows
// nothing). layer: its low 16 bits.
ZsSprite* ZsSpriteCreateImage(ZsWindow* window, int x, int y, int image, int layer, int zOrder,
                              int inkParameter, uint32_t flags, void* userData);
// Corners: (x1, y1) inclusive, (x2, y2) exclusive.
ZsSprite* ZsSpriteCreate(ZsWindow* window, int x1, int y1, int x2, int y2, int layer, int zOrder,
                         int inkParameter, uint32_t flags, void* userData, ZsSpriteRoutine routine);
void ZsSpriteDelete(ZsWindow* window, ZsSprite* sprite);
// At once, without telling the routine.
void ZsSpriteDeleteNow(ZsWindow* window, ZsSprite* sprite);

void ZsSpriteSetEffect(ZsWindow* window, ZsSprite* sprite, uint32_t effect, int parameter);
void ZsSpriteShow(ZsWindow* window, ZsSprite* sprite, int show);
void ZsSpriteSetRect(ZsWindow* window, ZsSprite* sprite, int x1, int y1, int x2, int y2);
int ZsSpriteGetRect(ZsWindow* window, ZsSprite* sprite, ZsRect* rect);
// Marks the sprite (null: every sprite) to be drawn again at the next update.
void ZsSpriteRedraw(ZsWindow* window, ZsSprite* sprite, int flags);
void ZsSpriteRedrawRect(ZsWindow* window, const ZsRect* rect, int flags);
void ZsSpriteUpdateImage(ZsWindow* window, ZsSprite* sprite, int x, int y, int image, float scaleX,
                         float scaleY, int smoothScale, int angle, int smoothRotation);
void ZsSpriteSetImage(ZsWindow* window, ZsSprite* sprite, int x, int y, int image);
void ZsSpriteSetLayer(ZsWindow* window, ZsSprite* sprite, int layer);
int ZsSpriteGetLayer(ZsWindow* window, ZsSprite* sprite);
uint32_t ZsSpriteGetFlags(ZsWindow* window, ZsSprite* sprite);
void* ZsSpriteGetUserData(const ZsSprite* sprite);
// Takes part in collisions (1) or not (0).
void ZsSpriteSetOption(ZsWindow* window, ZsSprite* sprite, int collides);
// The owner-drawn sprite's routine, told to draw, draws only through the library's drawing into
// the surface it is given, inside that surface's clip, and changes no sprite (1), or it may do
// anything (0, as made). The display update draws such sprites without keeping a copy of the
// sprite list, and a put-off present of the display need not be copied out before an update.
void ZsSpriteSetClippedRoutine(ZsWindow* window, ZsSprite* sprite, int on);

// Order: directly in front of, or behind, the other sprite (taking its layer and z-order);
// in front of or behind every sprite of its layer.
void ZsSpriteMoveBefore(ZsWindow* window, ZsSprite* sprite, ZsSprite* other);
void ZsSpriteMoveBehind(ZsWindow* window, ZsSprite* sprite, ZsSprite* other);
void ZsSpriteToFront(ZsWindow* window, ZsSprite* sprite);
void ZsSpriteToBack(ZsWindow* window, ZsSprite* sprite);

// ---- collisions
// Whether the sprite takes part in collisions between objects now (its window's, not going, its
// collision option on): ZsSpriteCollisionList finds nothing for one that does not.
int ZsSpriteCollides(ZsWindow* window, ZsSprite* sprite);
// The sprites that the sprite's shape, showing image (0: its own) at (x, y) turned and scaled,
// overlaps: objects that collide (flag kZsSpriteCollides, collision option on), shown or not,
// never backdrops. Answers how many were found; the first `capacity` go to out.
int ZsSpriteCollisionList(ZsWindow* window, ZsSprite* sprite, ZsSprite** out, int capacity, int image, int x,
                          int y, int angle, float scaleX, float scaleY);
// The shape against the background collision map (platform 1: platforms count too); foot > 0
// tests only its bottom foot rows.
int ZsSpriteTestBackground(ZsWindow* window, ZsSprite* sprite, int x, int y, int image, int angle,
                           float scaleX, float scaleY, int foot, int platform);
// One background test of a shape against the collision map: foot and platform as above.
struct ZsBackgroundAsk {
    int foot;
    int platform;
};
// The tests of ZsSpriteTestBackground for a sprite of the first layer, answered in turn, with
// the sprite looked up and an image sprite's shape worked out once for all of them: 1 at the
// first ask that meets, 0 when none does or the sprite is not the window's, -1 (nothing asked)
// when the sprite lies on another layer.
int ZsSpriteTestFirstLayerBackground(ZsWindow* window, ZsSprite* sprite, int x, int y, int image, int angle,
                                     float scaleX, float scaleY, const ZsBackgroundAsk* asks, int count);
// The ask of ZsSpriteTestFirstLayerBackground at (x, y), (x, y + 1) ... (x, y + count - 1), count
// 1 to 64, answered together: bit i of hits as that test answers it at (x, y + i), while the sprite,
// its shape and the map stay as they are. False, with nothing answered, where the run would not
// pay or hold (a sprite not the window's or not of the first layer, owner-drawn, by its box or wider
// than 64 pixels, places at the edge of the coordinates): the tests are then asked one at a time.
bool ZsSpriteTestFirstLayerBackgroundRun(ZsWindow* window, ZsSprite* sprite, int x, int y, int image, int angle,
                                         float scaleX, float scaleY, ZsBackgroundAsk ask, int count,
                                         uint64_t* hits);
// ZsSpriteTestFirstLayerBackground, with its last ask asked as the run of
// ZsSpriteTestFirstLayerBackgroundRun from (x, y) where the other asks do not meet: the sprite and
// its shape looked up once for the test and the run. *ran tells whether hits holds the run (bit 0
// the last ask's answer at (x, y)); where the run would not be answered, the asks are asked one at
// a time and hits is 0.
int ZsSpriteTestFirstLayerBackgroundRunLast(ZsWindow* window, ZsSprite* sprite, int x, int y, int image,
                                            int angle, float scaleX, float scaleY,
                                            const ZsBackgroundAsk* asks, int count, int runCount,
                                            uint64_t* hits, bool* ran);
// The shape against the obstacle backdrop sprites of its layer (mode as ZsWindowSpriteAtPoint).
int ZsSpriteTestBackgroundMask(ZsWindow* window, ZsSprite* sprite, int x, int y, int image, int angle,
                               float scaleX, float scaleY, int foot, int mode);
// The mask of an image (0: the sprite's own) as it is, or of the owner-drawn sprite (code 4).
const ZsMask* ZsSpriteGetMask(ZsWindow* window, ZsSprite* sprite, int image);
// The mask of the image turned and scaled, and its rectangle with the hot spot at (x, y); kept
// until the next call for this sprite.
const ZsMask* ZsSpriteCollisionFirst(ZsWindow* window, ZsSprite* sprite, int image, int x, int y, int angle,
                                     float scaleX, float scaleY, ZsRect* rect);
// The mask of the sprite as it shows now.
const ZsMask* ZsSpriteCollisionMask(ZsWindow* window, ZsSprite* sprite);

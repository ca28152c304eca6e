#pragma once
// Inside a window object: shared by the window, sprite, display and collision-map code of the
// library. Not for callers outside it.
#include "zrvs2/ZsMask.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <unordered_set>
#include <vector>

// Parts of the view to make again: a few rectangles, merged when they touch; past the limit,
// their bounding box.
struct ZsDamage {
    static constexpr size_t kMaxRects = 16;
    std::vector<ZsRect> rects;

    bool Empty() const { return rects.empty(); }
    void Clear() { rects.clear(); }
    void Add(ZsRect r);
    void AddAll(const ZsDamage& other) {
        for (const ZsRect& r : other.rects) Add(r);
    }
    bool Touches(const ZsRect& r) const;
    // Rectangles cut to the bounds; empty ones dropped.
    void CutTo(const ZsRect& bounds);
};

// Sprites by the 64 x 64 cells their rectangles cover, hashed into buckets, so that collision
// and background tests look at the sprites near a place, not at all of them. A sprite over
// more than kMaxCells cells goes to a list that every search reads.
struct ZsSpriteGrid {
    static constexpr int kCellShift = 6;
    static constexpr int kMaxCells = 16;
    static constexpr size_t kBuckets = 1024;
    std::vector<ZsSprite*> buckets[kBuckets];
    std::vector<ZsSprite*> large;
    uint64_t stamp = 0;
};

struct ZsCollisionPlanes {
    ZsMask planes[2] = {};
    bool made = false;
    int32_t left = 0, top = 0; // map coordinates of pixel (0, 0)
    int32_t originX = 0, originY = 0;
};

enum class ZsMapMode { kView, kArea };

struct ZsWindow {
    ZsInstance* instance = nullptr;
    PlWindow* hwnd = nullptr;
    uint32_t flags = 0;
    intptr_t optionA = 0, optionB = 0, capacity = 0;
    uint32_t background = 0;
    ZsWindow* mdiClient = nullptr;

    ZsSurface* surface = nullptr; // the caller's background
    ZsSurface display{};          // ours: background with the sprites over it
    ZsSurface* target = nullptr;  // where sprite routines and window drawing go now

    std::vector<ZsSprite*> sprites; // back to front
    std::unordered_set<ZsSprite*> owned;
    std::vector<ZsSprite*> dead; // deleted at once while a walk was calling routines
    uint64_t removals = 0;       // sprites that left `owned`: a walk's copy is stale when it moved
    int64_t nextAge = 0, lowAge = 0;
    int walking = 0;   // walks that call sprite routines
    int callbacks = 0; // routines running

    ZsSpriteGrid grid;
    ZsDamage damage;  // to make again
    ZsDamage present; // made, not yet presented
    ZsDamage later;   // damage raised while the display was being made
    bool composing = false;
    bool refreshOn = true;
    uint64_t presents = 0;

    ZsRect clip{0, 0, 0x7FFF, 0x7FFF};
    ZsRect updateRect{};
    bool hasUpdateRect = false;
    uint32_t pen = 0;

    ZsMapMode mapMode = ZsMapMode::kView;
    int32_t marginX = 0, marginY = 0;
    ZsRect area{};
    int scrollValue = 0;
    ZsCollisionPlanes map;
};

// The view's size: the surface's, else the client area's.
ZsRect ZsViewRect(const ZsWindow* window);
// Marks a part of the view to make again (damage raised while making goes to the next time).
void ZsDamageRect(ZsWindow* window, const ZsRect& rect);
// Where drawing into the background may go: the clip and the update rectangle.
ZsRect ZsWindowLimit(const ZsWindow* window);
void ZsApplyClip(ZsWindow* window);
// Sprites.
bool ZsOwnsSprite(const ZsWindow* window, const ZsSprite* sprite);
void ZsFreeSprite(ZsSprite* sprite);
void ZsSortSprites(ZsWindow* window); // after direct z-order writes
void ZsReapSprites(ZsWindow* window); // deferred deletes done, routines told
void ZsDrawSpriteInto(ZsWindow* window, ZsSprite* sprite, ZsSurface* display);
void ZsFreeWindowMap(ZsWindow* window);
void ZsScrollWindowMap(ZsWindow* window, int dx, int dy);
void ZsDropWindowBackgrounds(const ZsWindow* window);

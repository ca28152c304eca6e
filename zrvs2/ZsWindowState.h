#pragma once
// Inside a window object: shared by the window, sprite, display and collision-map code of the
// library. Not for callers outside it.
#include "base/Shortage.h"
#include "zrvs2/ZsMask.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Parts of the view to make again: a few rectangles that never overlap, merged when they do or
// when they share a whole side; past the limit, their bounding box.
struct ZsDamage {
    static constexpr size_t kMaxRects = 16;
    // What is made again holds more: many small sprites moving over a view would otherwise make
    // all of it every loop. What is presented keeps to a few copies.
    static constexpr size_t kMaxMadeRects = 64;
    explicit ZsDamage(size_t limit = kMaxRects) : maxRects(limit) {}
    size_t maxRects;
    std::vector<ZsRect> rects;

    // Room for the first rectangles, made with the window. Short of memory to grow past it the
    // list merges into its bounding box, so damage is never lost.
    bool Reserve() {
        return TryGrowing([&] { rects.reserve(Room(kMaxRects / 4)); });
    }
    bool Empty() const { return rects.empty(); }
    void Clear() { rects.clear(); }
    void Add(ZsRect r);
    void AddAll(const ZsDamage& other) {
        for (const ZsRect& r : other.rects) Add(r);
    }
    bool Touches(const ZsRect& r) const;
    // Rectangles cut to the bounds; empty ones dropped.
    void CutTo(const ZsRect& bounds);

private:
    // Add past its quick answer, apart so that Add, which runs for every sprite that moves,
    // stays small.
    void Join(ZsRect r);
    size_t Room(size_t wanted) const { return std::clamp<size_t>(wanted, 1, maxRects); }
};

// Sprites by address. The window's own are looked up for every handle a caller passes in, so a
// lookup is a probe or two into a table that stays in the cache, and never reads the record
// behind a stale handle. Open addressing, deletion by shifting back.
class ZsSpriteSet {
public:
    bool Contains(const ZsSprite* s) const {
        if (!s || m_slots.empty()) return false;
        for (size_t i = Home(s);; i = (i + 1) & Mask()) {
            if (m_slots[i] == s) return true;
            if (!m_slots[i]) return false;
        }
    }
    // Throws std::bad_alloc when the table cannot grow.
    void Insert(ZsSprite* s) {
        if (!s) return; // null marks an empty slot
        if ((m_count + 1) * 2 > m_slots.size()) Grow();
        size_t i = Home(s);
        for (; m_slots[i]; i = (i + 1) & Mask())
            if (m_slots[i] == s) return;
        m_slots[i] = s;
        ++m_count;
    }
    void Erase(const ZsSprite* s) {
        if (!s || m_slots.empty()) return;
        size_t i = Home(s);
        for (; m_slots[i] != s; i = (i + 1) & Mask())
            if (!m_slots[i]) return;
        // Later entries of the run move back into the gap when their home allows it.
        for (size_t j = (i + 1) & Mask(); m_slots[j]; j = (j + 1) & Mask()) {
            const size_t home = Home(m_slots[j]);
            if (((j - home) & Mask()) >= ((j - i) & Mask())) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = nullptr;
        --m_count;
    }
    size_t Size() const { return m_count; }
    // The sprites in no particular order; the table is empty after.
    template <class Step> void Drain(Step step) {
        if (m_count == 0) return;
        for (ZsSprite*& s : m_slots)
            if (s) step(std::exchange(s, nullptr));
        m_count = 0;
    }

private:
    size_t Mask() const { return m_slots.size() - 1; }
    size_t Home(const ZsSprite* s) const {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(s)) * 0x9E3779B97F4A7C15ull) >> 20) & Mask();
    }
    void Grow() {
        std::vector<ZsSprite*> old(m_slots.empty() ? 64 : m_slots.size() * 2, nullptr);
        old.swap(m_slots); // the larger table in place, the entries to file again in old
        m_count = 0;
        for (ZsSprite* s : old)
            if (s) Insert(s);
    }
    std::vector<ZsSprite*> m_slots; // a power of two in size, at most half full
    size_t m_count = 0;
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
    std::vector<ZsSprite*> stale; // moved since filed (gridStale): filed again before the next search
    uint64_t stamp = 0;
};

// The background with the window's bottom run of backdrop image sprites drawn over it, kept
// while none of them changes, so that a loop copies it in place of drawing them again. Drawing
// into the background must damage what it drew (the display shows nothing else either); damage
// other than a sprite's move is made again in it before it is next used.
struct ZsBase {
    struct Entry {
        const ZsSprite* sprite;
        uint32_t flags;
        const void* image; // the bank item it drew, and the item's version then
        uint32_t version;
    };
    ZsSurface pixels{};
    bool valid = false;
    uint64_t epoch = 1;         // a sprite whose baseEpoch matches is drawn in it
    std::vector<Entry> entries; // sprites[0, entries.size()), as they were drawn
    const ZsSurface* background = nullptr;
    const ZsPixel* backgroundPixels = nullptr;
    int32_t backgroundWidth = 0, backgroundHeight = 0;
    uint32_t colour = 0;
    ZsDamage stale; // to make again from the background before use
    int quiet = 0;  // updates since it was last dropped: it is made after a quiet one
};

struct ZsCollisionPlanes {
    // A mask's storage and sides, its words kept by word column: word k of row y is
    // words[k * height + y], so that a test reads down a column's consecutive words. No ZsMask
    // test or write is used on them (they are made and freed as masks).
    ZsMask planes[2] = {};
    // Per plane, a bit for each band of kBandRows rows in each word column, column by column
    // (bandWords words a column): clear when no bit of the plane is set there (tests of empty bands
    // skip the plane), set when a write may have set one. Where a scroll moved bits across a band
    // and no test has read it since, its bit in `unknown` is set and its bit in `bands` means nothing.
    static constexpr int32_t kBandShift = 3, kBandRows = 1 << kBandShift;
    std::vector<uint64_t> bands[2], unknown[2];
    int32_t bandWords[2] = {};
    bool bandsForgotten = false; // some bit of `unknown` may be set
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
    int32_t maxWidth = 0, maxHeight = 0; // the largest outer size of a top-level window (none: 0 or less)

    ZsSurface* surface = nullptr; // the caller's background
    ZsSurface display{};          // ours: background with the sprites over it
    ZsSurface spare{};            // drawn into in place of the display while a present reads it
    ZsSurface* target = nullptr;  // where sprite routines and window drawing go now
    ZsDamage spareStale{ZsDamage::kMaxMadeRects}; // where the spare may differ from the display
    // Nothing but making it has drawn into the display since its whole view was last made (no
    // sprite routine, no box over it): an update may then draw into the spare just the damage
    // and what the spare lacks.
    bool displayClean = false;

    std::vector<ZsSprite*> sprites; // back to front
    ZsSpriteSet owned;
    std::vector<ZsSprite*> dead; // deleted at once while a walk was calling routines
    size_t ownerDrawn = 0;       // owned sprites with a routine: without any, walks call out to no one
    bool deletesPending = false; // a deferred delete may wait in `sprites` for the next reaping
    uint64_t removals = 0;       // sprites that left `owned`: a walk's copy is stale when it moved
    int64_t nextAge = 0, lowAge = 0;
    int walking = 0;   // walks that call sprite routines
    int callbacks = 0; // routines running

    ZsSpriteGrid grid;
    // The sprite last asked about by a collision test: the window's while no sprite has left it.
    const ZsSprite* lastAsked = nullptr;
    uint64_t lastAskedRemovals = 0;
    ZsDamage damage{ZsDamage::kMaxMadeRects}; // to make again
    ZsDamage present;                         // made, not yet presented
    ZsDamage later{ZsDamage::kMaxMadeRects};  // damage raised while the display was being made
    ZsBase base;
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

// The view's size: the surface's, else the client area's. Asked for every sprite's damage.
ZsRect ZsClientViewRect(const ZsWindow* window);
inline ZsRect ZsViewRect(const ZsWindow* window) {
    const ZsSurface* s = window->surface;
    return s && s->pixels ? ZsRect{0, 0, s->width, s->height} : ZsClientViewRect(window);
}
// Sets *view and answers true when a sprite's damage is cut to the view (from (0, 0)) before it
// is kept: with no owner-drawn sprite, which damage beyond the view reaches where they cross into
// it, and a view that is not empty.
inline bool ZsSpriteDamageCutToView(const ZsWindow* window, ZsRect* view) {
    if (window->ownerDrawn != 0) return false;
    *view = ZsViewRect(window);
    return !ZsRectIsEmpty(*view);
}
// Marks a part of the view to make again (damage raised while making goes to the next time).
void ZsDamageRect(ZsWindow* window, const ZsRect& rect);
// The same for a sprite's old or new place: the background there has not changed.
void ZsDamageSpriteRect(ZsWindow* window, const ZsRect& rect);
// The kept base no longer holds (a sprite of it changed, or the order below its end).
void ZsDropBase(ZsWindow* window);
inline bool ZsInBase(const ZsWindow* window, const ZsSprite* sprite) {
    return window->base.valid && sprite->baseEpoch == window->base.epoch;
}
// The display may be drawn over (not by its update): no present put off reads it any more.
void ZsSettleDisplay(ZsWindow* window);
// The display and the spare freed, once no present reads them.
void ZsFreeDisplay(ZsWindow* window);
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

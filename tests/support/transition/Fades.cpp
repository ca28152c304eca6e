// A transition plug-in for the tests, the benchmarks and the demo: identifier 1 is a cross-fade
// from the start picture to the end picture, identifier 2 a wipe that uncovers the end picture
// from the left edge (parameter byte 0 set to 1: from the top edge). Both follow the clock the
// player runs on, so that a fade of d milliseconds reaches its end picture d ms after its start.
#include "extension-interface/TransitionInterface.h"
#include "platform/Clock.h"
#include "zrvs2/ZsPixel.h"
#include "zrvs2/ZsSurface.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

constexpr uint32_t kCrossFade = 1, kWipe = 2;
constexpr uint32_t kFull = 256;

struct Fade {
    TransitionObject base;
    uint32_t identifier = 0;
    bool vertical = false;
    int32_t duration = 0;
    uint32_t startTime = 0;
    uint32_t drawnLevel = 0; // of the last step, 0..256
    bool started = false;
    uint32_t wipeEdge = 0;  // columns or rows already showing the end picture
    TransitionRect changed[2]{};
};

Fade* FadeOf(TransitionObject* t) {
    return reinterpret_cast<Fade*>(t);
}

uint32_t LevelNow(const Fade* f) {
    if (f->duration <= 0) return kFull;
    const uint64_t elapsed = uint32_t(PlTimeMs() - f->startTime);
    return uint32_t(std::min<uint64_t>(kFull, elapsed * kFull / uint64_t(f->duration)));
}

void CrossFadeRows(ZsSurface* d, const ZsSurface* s, const ZsSurface* e, int32_t w, int32_t h, uint32_t level,
                   bool transparent) {
    const uint32_t keep = kFull - level;
    for (int32_t y = 0; y < h; ++y) {
        ZsPixel* out = d->Row(y);
        const ZsPixel* a = s->Row(y);
        const ZsPixel* b = e->Row(y);
        if (!transparent) {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t rb = ((a[x] & 0x00FF00FFu) * keep + (b[x] & 0x00FF00FFu) * level) >> 8 & 0x00FF00FFu;
                const uint32_t ag =
                    ((a[x] >> 8 & 0x00FF00FFu) * keep + (b[x] >> 8 & 0x00FF00FFu) * level) & 0xFF00FF00u;
                out[x] = rb | ag;
            }
            continue;
        }
        // The object's transparent pixels (0 in both pictures) stay transparent.
        for (int32_t x = 0; x < w; ++x)
            out[x] = ((a[x] | b[x]) & kZsRgbMask) ? ZsMixPixels(b[x], a[x], level) : 0;
    }
}

void WipeRows(Fade* f, ZsSurface* d, const ZsSurface* s, const ZsSurface* e, int32_t w, int32_t h, uint32_t level) {
    const int32_t extent = f->vertical ? h : w;
    const int32_t edge = int32_t(uint64_t(extent) * level / kFull);
    for (int32_t y = 0; y < h; ++y) {
        ZsPixel* out = d->Row(y);
        const ZsPixel* a = s->Row(y);
        const ZsPixel* b = e->Row(y);
        const int32_t split = f->vertical ? (y < edge ? w : 0) : edge;
        std::copy(b, b + split, out);
        std::copy(a + split, a + w, out + split);
    }
    const int32_t from = int32_t(std::min<uint32_t>(f->wipeEdge, uint32_t(edge)));
    f->changed[0] = f->vertical ? TransitionRect{0, from, w, edge} : TransitionRect{from, 0, edge, h};
    f->changed[1] = TransitionRect{};
    f->wipeEdge = uint32_t(edge);
}

void Destroy(TransitionObject* t) {
    delete FadeOf(t);
}
uint32_t Capabilities(TransitionObject*) {
    return TransitionCaps::kPictureCopies;
}
int32_t Start(TransitionObject* t, int32_t duration) {
    Fade* f = FadeOf(t);
    f->duration = duration;
    f->startTime = PlTimeMs();
    f->drawnLevel = 0;
    f->wipeEdge = 0;
    f->started = true;
    return 1;
}
int32_t Step(TransitionObject* t, ZsSurface* destination, ZsSurface* start, ZsSurface* end, int32_t mode,
             const TransitionRect** changed) {
    Fade* f = FadeOf(t);
    if (changed) *changed = nullptr;
    if (!f->started || !destination || !start || !end || !destination->pixels || !start->pixels || !end->pixels)
        return 0;
    const int32_t w = std::min({destination->width, start->width, end->width});
    const int32_t h = std::min({destination->height, start->height, end->height});
    const uint32_t level = LevelNow(f);
    if (f->identifier == kWipe) {
        WipeRows(f, destination, start, end, w, h, level);
        if (changed) *changed = f->changed;
    } else {
        CrossFadeRows(destination, start, end, w, h, level, (mode & TransitionMode::kTransparent) != 0);
    }
    f->drawnLevel = level;
    return 1;
}
int32_t End(TransitionObject* t) {
    FadeOf(t)->started = false;
    return 1;
}
int32_t Finished(TransitionObject* t) {
    return FadeOf(t)->drawnLevel >= kFull ? 1 : 0;
}

const TransitionRoutines kRoutines = {Destroy, {}, Capabilities, {}, Start, Step, End, Finished};

} // namespace

extern "C" __attribute__((visibility("default"))) TransitionObject*
CreateTransition(void*, uint32_t identifier, const uint8_t* parameters, uint32_t parameterSize) {
    if (identifier != kCrossFade && identifier != kWipe) return nullptr;
    Fade* f = new (std::nothrow) Fade;
    if (!f) return nullptr;
    f->base.routines = &kRoutines;
    f->identifier = identifier;
    f->vertical = parameters && parameterSize >= 1 && parameters[0] == 1;
    return &f->base;
}

// A transition plug-in for the tests, the benchmarks and the demo: identifier 1 is a cross-fade
// from the start picture to the end picture, identifier 2 a wipe that uncovers the end picture
// from the left edge (parameter byte 0 set to 1: from the top edge). Both follow the clock the
// player runs on, so that a fade of d milliseconds reaches its end picture d ms after its start.
#include "extension-interface/TransitionInterface.h"
#include "platform/Clock.h"
#include "zrvs2/ZsPixel.h"
#include "zrvs2/ZsSurface.h"

#include <algorithm>
#include <cstddef>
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

// Each byte of the start and end pictures weighed by keep and level (keep + level = 256): the
// same value per channel as mixing the pixels whole, in 16 bits, which the compiler turns into
// vector multiplies. Every byte is read before its output byte is written, so the output may
// be either picture. Built for the wider vector unit too, chosen when the plug-in loads.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void BlendBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n, uint32_t keep, uint32_t level) {
    const uint16_t k = uint16_t(keep), l = uint16_t(level);
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(uint16_t(a[i] * k + b[i] * l) >> 8);
}

// The object's transparent pixels (0 in both pictures) stay transparent: a chunk is blended,
// then masked, through scratch rows, so that the output may be either picture here too.
void BlendKeepingTransparent(ZsPixel* out, const ZsPixel* a, const ZsPixel* b, int32_t n, uint32_t keep,
                             uint32_t level) {
    constexpr int32_t kChunk = 256;
    ZsPixel mixed[kChunk], shown[kChunk];
    for (int32_t x = 0; x < n; x += kChunk) {
        const int32_t m = std::min(kChunk, n - x);
        for (int32_t i = 0; i < m; ++i) shown[i] = ((a[x + i] | b[x + i]) & kZsRgbMask) ? ~0u : 0u;
        BlendBytes(reinterpret_cast<uint8_t*>(mixed), reinterpret_cast<const uint8_t*>(a + x),
                   reinterpret_cast<const uint8_t*>(b + x), size_t(m) * sizeof(ZsPixel), keep, level);
        for (int32_t i = 0; i < m; ++i) out[x + i] = mixed[i] & shown[i];
    }
}

void CrossFadeRows(ZsSurface* d, const ZsSurface* s, const ZsSurface* e, int32_t w, int32_t h, uint32_t level,
                   bool transparent) {
    const uint32_t keep = kFull - level;
    // Three pictures of one packed size are one long row.
    const bool packed = d->stride == w && s->stride == w && e->stride == w;
    const int32_t rows = packed ? 1 : h;
    const size_t pixels = packed ? size_t(w) * size_t(h) : size_t(w);
    for (int32_t y = 0; y < rows; ++y) {
        ZsPixel* out = d->Row(y);
        const ZsPixel* a = s->Row(y);
        const ZsPixel* b = e->Row(y);
        if (transparent) {
            for (size_t x = 0; x < pixels; x += size_t(w))
                BlendKeepingTransparent(out + x, a + x, b + x, w, keep, level);
        } else {
            BlendBytes(reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(a),
                       reinterpret_cast<const uint8_t*>(b), pixels * sizeof(ZsPixel), keep, level);
        }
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

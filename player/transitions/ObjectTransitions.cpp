#include "player/transitions/ObjectTransitions.h"

#include "extension-interface/ObjectLayout.h"
#include "extension-interface/SpriteBlock.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/ObjectList.h"
#include "player/transitions/TransitionPlugins.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsBlitTransform.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <climits>
#include <new>

struct ObjectTransition {
    TransitionObject* transition = nullptr;
    ZsSurface* destination = nullptr;
    ZsSurface* savedBackground = nullptr;
    ZsSurface* startPicture = nullptr;
    ZsSurface* endPicture = nullptr;
    uint16_t disappearing = 0;
    bool startFromBackground = false, endFromBackground = false;
    bool backgroundSaved = false;
    ZsRect saved{};
    bool transparent = false; // bit 28 of the object's ink word
    uint32_t inkEffect = 0;
    int32_t inkParameter = 0;
    bool ended = false; // its end routine has run
    bool done = false;  // nothing left to draw into
    int32_t steps = 0;  // drawn so far; a saved position keeps it
    ObjectHeader* object = nullptr;
};

namespace {

ZsSurface* SurfaceLike(const ZsSurface* model) {
    ZsSurface* surface = ZsSurfaceNew();
    if (surface && ZsSurfaceCreateLike(surface, model, -1, -1) != kZsSurfaceOk) {
        ZsSurfaceDelete(surface);
        return nullptr;
    }
    if (surface) ZsSurfaceSetTransparent(surface, kZsNoColour);
    return surface;
}

// The colour where the object's picture has pixels, 0 elsewhere, so that it takes its shape.
void FillInShape(ZsSurface* surface, const ZsSurface* picture, uint32_t colour) {
    const ZsPixel pixel = ZsColourToPixel(colour);
    for (int32_t y = 0; y < surface->height && y < picture->height; ++y) {
        ZsPixel* out = surface->Row(y);
        const ZsPixel* in = picture->Row(y);
        for (int32_t x = 0; x < surface->width && x < picture->width; ++x) out[x] = (in[x] & kZsRgbMask) ? pixel : 0;
    }
}

// The plain picture: the record's colour (in the object's shape when it is drawn with
// transparency), or 0 and the mark that it is taken from what lies under the object.
void PlainPicture(ObjectTransition* t, ZsSurface* picture, const ZsSurface* shape, const TransitionRecord& record,
                  bool* fromBackground) {
    ZsSurfaceFill(picture, 0);
    if (!(record.flags & TransitionRecordFlags::kPlainColour)) {
        *fromBackground = true;
        return;
    }
    if (t->transparent)
        FillInShape(picture, shape, record.colour);
    else
        ZsSurfaceFill(picture, record.colour);
}

// The picture of the object: its current image for an animated object (as drawn when the object
// is turned or scaled, into transformed), else its extension's surface. picture and transformed
// are in the caller's storage; *lockedImage tells that an image is still attached to picture.
const ZsSurface* ObjectPicture(ObjectHeader* object, ZsSurface* picture, ZsSurface* transformed, int* lockedImage) {
    AppRecord* app = object->frameRunState ? object->frameRunState->app : nullptr;
    *lockedImage = -1;
    if (!app) return nullptr;
    if (object->flags & ObjectFlags::kAnimation) {
        MotionPart* motion = MotionPartOf(object);
        if (!motion || !ZsImageLock(app->bank, motion->image, picture, 0)) return nullptr;
        *lockedImage = motion->image;
        if (motion->angle == 0 && motion->scaleX == 1.0f && motion->scaleY == 1.0f) return picture;
        // Turned or scaled, the transition goes between the pictures as the sprite draws them.
        const ZsImageHeader* h = ZsImageGetHeader(app->bank, motion->image);
        const SpriteBlock* sb = SpriteBlockOf(object);
        const int smooth = sb && (sb->spriteState & (SpriteState::kSmoothScaling | SpriteState::kSmoothRotation));
        ZsSurface* drawn = transformed;
        ZsTransformInfo info;
        const bool made = h && ZsSurfaceCreateTransformed(drawn, picture, h->hotX, h->hotY, motion->angle,
                                                          motion->scaleX, motion->scaleY, smooth, &info) == 0;
        ZsImageUnlock(app->bank, motion->image, picture);
        *lockedImage = -1;
        return made ? drawn : nullptr;
    }
    return ExtensionObjectSurface(app, object);
}

// What lies under the sprite now, into the picture.
void TakeBackground(ZsSurface* picture, const ZsSurface* window, const ZsRect& r) {
    ZsSurfaceBlitEx(window, picture, 0, 0, r.left, r.top, picture->width, picture->height, 0, kZsInkCopy, 0, 0);
}

} // namespace

ObjectTransition* CreateObjectTransition(ObjectHeader* object, int which, uint32_t recordOffset) {
    if (!object || !object->properties) return nullptr;
    const uint32_t size = PropertiesSizeOf(object->properties);
    TransitionRecord record;
    if (recordOffset >= size ||
        !ReadTransitionRecord(object->properties + recordOffset, size - recordOffset, &record))
        return nullptr;
    ZsSurface image, transformed;
    ZsSurfaceInit(&image);
    ZsSurfaceInit(&transformed);
    int lockedImage = -1;
    const ZsSurface* picture = ObjectPicture(object, &image, &transformed, &lockedImage);
    AppRecord* app = object->frameRunState->app;
    auto* t = picture && picture->pixels ? NewWithRetry<ObjectTransition>() : nullptr;
    bool made = false;
    if (t) {
        const SpriteBlock* sb = SpriteBlockOf(object);
        t->inkEffect = sb ? uint32_t(sb->inkEffect) : 0;
        t->inkParameter = sb ? sb->effectParameter : 0;
        t->transparent = (t->inkEffect & kZsInkTransparentBit) != 0;
        t->disappearing = which == 1;
        t->object = object;
        t->transition = CreateTransitionObject(record);
        t->destination = SurfaceLike(picture);
        t->savedBackground = SurfaceLike(picture);
        t->startPicture = SurfaceLike(picture);
        t->endPicture = SurfaceLike(picture);
        made = t->transition && t->destination && t->savedBackground && t->startPicture && t->endPicture;
    }
    if (made) {
        if (t->disappearing) {
            ZsSurfaceBlitAll(picture, t->startPicture);
            ZsSurfaceBlitAll(picture, t->destination);
            PlainPicture(t, t->endPicture, picture, record, &t->endFromBackground);
        } else {
            ZsSurfaceBlitAll(picture, t->endPicture);
            PlainPicture(t, t->startPicture, picture, record, &t->startFromBackground);
        }
        StartTransition(t->transition, record.duration);
    }
    if (lockedImage >= 0) ZsImageUnlock(app->bank, lockedImage, &image);
    ZsSurfaceFree(&image);
    ZsSurfaceFree(&transformed);
    if (!made && t) {
        FreeObjectTransition(t);
        t = nullptr;
    }
    return t;
}

bool IsObjectTransitionFinished(ObjectTransition* t) {
    if (!t) return true;
    if (!t->done && !TransitionFinished(t->transition)) {
        // Asked once a loop: the sprite is drawn again for the next step, though the object
        // itself has not changed.
        MotionPart* motion = MotionPartOf(t->object);
        FrameRunState* s = t->object->frameRunState;
        if (motion && motion->sprite && s && s->frameWindowObject) ZsSpriteRedraw(s->frameWindowObject, motion->sprite, 1);
        return false;
    }
    if (!t->ended) {
        t->ended = true;
        EndTransition(t->transition);
    }
    return true;
}

intptr_t DrawObjectTransition(ObjectTransition* t, ZsSprite* sprite, int code, intptr_t) {
    if (!t || !sprite) return 0;
    auto* object = static_cast<ObjectHeader*>(ZsSpriteGetUserData(sprite));
    ZsWindow* window = object && object->frameRunState ? object->frameRunState->frameWindowObject : nullptr;
    ZsSurface* target = window ? ZsWindowGetSurface(window) : nullptr;
    ZsRect r{};
    if (window) ZsSpriteGetRect(window, sprite, &r);
    switch (code) {
        case kZsSpriteDisplay: {
            if (!target) {
                t->done = true; // nothing to draw into: the transition counts as done
                return 0;
            }
            if (t->ended) return 0;
            if (t->startFromBackground) TakeBackground(t->startPicture, target, r);
            if (t->endFromBackground) TakeBackground(t->endPicture, target, r);
            const TransitionRect* changed = nullptr;
            const int32_t mode = (t->disappearing ? TransitionMode::kOut : TransitionMode::kIn) |
                                 (t->transparent ? TransitionMode::kTransparent : 0);
            StepTransition(t->transition, t->destination, t->startPicture, t->endPicture, mode, &changed);
            if (t->steps < INT32_MAX - 1) ++t->steps;
            if (t->transparent) ZsSurfaceSetTransparent(t->destination, 0);
            ZsSurfaceBlit(t->destination, target, r.left, r.top, t->transparent ? 1 : 0,
                          int(t->inkEffect & kZsInkCodeMask), t->inkParameter, 0);
            // The display update presents what was made, this sprite's place among it.
            return 0;
        }
        case kZsSpriteRestore:
            if (t->backgroundSaved && target)
                ZsSurfaceBlitEx(t->savedBackground, target, t->saved.left, t->saved.top, 0, 0,
                                t->saved.right - t->saved.left, t->saved.bottom - t->saved.top, 0, kZsInkCopy, 0, 0);
            t->backgroundSaved = false;
            return 0;
        case kZsSpriteSave:
            if (!target) return 0;
            t->saved = ZsRect{r.left, r.top, r.left + t->savedBackground->width, r.top + t->savedBackground->height};
            TakeBackground(t->savedBackground, target, r);
            t->backgroundSaved = true;
            return 0;
        default: return 0; // destroyed: the display binding frees the record with the object
    }
}

void FreeObjectTransition(ObjectTransition* t) {
    if (!t) return;
    for (ZsSurface* s : {t->destination, t->savedBackground, t->startPicture, t->endPicture})
        if (s) ZsSurfaceDelete(s);
    DestroyTransition(t->transition);
    DeleteRecord(t);
}

int32_t ObjectTransitionStep(const ObjectTransition* t) {
    return t ? t->steps : 0;
}

void SetObjectTransitionStep(ObjectTransition* t, int32_t step) {
    if (t) t->steps = std::max(step, 0);
}

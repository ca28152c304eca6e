/*
 * Changes the images of an object's definition while the application runs, either by replacing one
 * colour throughout or by putting a picture file into one animation frame. Both write image
 * numbers into the definition's properties, so live objects sharing the definition change too, not
 * just the one passed in. A colour replacement collects the numbers in use, makes recoloured
 * copies, rewrites the numbers, moves the live objects over and only then releases the old images.
 * Both edits end by asking for the definition to be read again.
 */
#include "player/objects/ActiveEdits.h"

#include "base/ByteStream.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/ImageEdits.h"
#include "player/display/ResourceBanks.h"
#include "player/movement/Animation.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectDefinition.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSurface.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr intptr_t kImageType = 0;

// The definition's images through its resource enumeration: a = the context below.
struct ImageTable {
    uint32_t highest = 0;
    std::vector<uint16_t> map; // old number -> new number; marked images hold 0xFFFF until made
};
// A map cell has three states: 0 for not used or not made, this value for waiting, anything else
// for the new number.
constexpr uint16_t kMarked = 0xFFFF;

// First pass: finds the highest number, so that the map can be sized once.
intptr_t MaxImageCallback(uint16_t* item, intptr_t type, intptr_t a, intptr_t) {
    auto* t = reinterpret_cast<ImageTable*>(a);
    if (type == kImageType) t->highest = std::max<uint32_t>(t->highest, *item);
    return 0;
}
// Second pass: marking by number means that an image used by several frames is recoloured once.
intptr_t MarkImageCallback(uint16_t* item, intptr_t type, intptr_t a, intptr_t) {
    auto* t = reinterpret_cast<ImageTable*>(a);
    if (type == kImageType && *item != 0 && *item < t->map.size()) t->map[*item] = kMarked;
    return 0;
}
// Third pass: writes the new number through the item pointer. An image whose copy failed has a 0
// cell and keeps its stored number.
intptr_t RemapImageCallback(uint16_t* item, intptr_t type, intptr_t a, intptr_t) {
    auto* t = reinterpret_cast<ImageTable*>(a);
    if (type == kImageType && *item < t->map.size() && t->map[*item] != 0 && t->map[*item] != kMarked)
        *item = t->map[*item];
    return 0;
}

// Every object of the definition, by its place in the object table.
template <class Visit> void ForEachObjectOf(FrameRunState* s, int16_t definition, Visit visit) {
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* o = s->objectTable[n].object; o && o->creationId && o->definitionNumber == definition)
            if (MotionPart* m = MotionPartOf(o)) visit(o, m);
}

// The image shown after an edit, measured as drawn: the sprite takes it at the next display update.
void Show(ObjectHeader* o, MotionPart* m, int32_t image) {
    m->image = image;
    m->changed = 1;
    m->collisionTestPending = 1;
    ZsTransformInfo info;
    // Without a measurement the object keeps its former size and hot spot.
    if (!ZsImageGetTransformedInfo(o->frameRunState->bank, image, m->angle, m->scaleX, m->scaleY, &info)) return;
    o->width = info.width, o->height = info.height;
    o->hotSpotX = info.hotX, o->hotSpotY = info.hotY;
}

// Null unless the definition has properties and is loaded. The cast through uint16_t stops sign
// extension: a stored -1 asks for definition 65535.
ObjectDefinition* LoadedDefinition(ObjectHeader* o) {
    FrameRunState* s = o ? o->frameRunState : nullptr;
    ObjectDefinition* d = s ? GetDefinition(s->app, uint32_t(uint16_t(o->definitionNumber))) : nullptr;
    return d && d->properties && (d->flags & DefinitionFlags::kLoaded) ? d : nullptr;
}

// Stored image numbers now name run-time images: the next frame reads the definition again.
void UsesRunTimeImages(ObjectDefinition* d) {
    d->flags |= DefinitionFlags::kReload;
}

// A copy of the image with one colour replaced, as a new image; 0 when it cannot be made.
int RecolouredImage(AppRecord* app, ZsInstance* bank, uint16_t image, uint32_t from, uint32_t to) {
    const ZsImageHeader* h = ZsImageGetHeader(bank, image);
    if (!h) return 0;
    // Copied by value, so that the hot spot and action point do not depend on the bank's pointer
    // when the new image is added.
    const ZsImageHeader header = *h;
    ZsSurface locked, copy;
    ZsSurfaceInit(&locked);
    ZsSurfaceInit(&copy);
    if (!ZsImageLock(bank, image, &locked, 0)) return 0;
    int made = 0;
    // Here 0 is success, while for ZsImageLock and ImageFromSurface 0 is failure.
    if (ZsSurfaceCreateLike(&copy, &locked, -1, -1) == 0) {
        ZsSurfaceBlitAll(&locked, &copy);
        copy.hasAlpha = locked.hasAlpha;
        ZsSurfaceReplaceColor(&copy, to, from);
        made = 1;
    }
    // The lock ends on both paths, and before the copy is added to the same bank.
    ZsImageUnlock(bank, image, &locked);
    const int added =
        made ? ImageFromSurface(app, bank, &copy, header.hotX, header.hotY, header.actionX, header.actionY) : 0;
    ZsSurfaceFree(&copy);
    return added;
}

} // namespace

void ReplaceColorInObjectImages(ObjectHeader* o, uint32_t from, uint32_t to) {
    ObjectDefinition* d = LoadedDefinition(o);
    if (!d) return;
    FrameRunState* s = o->frameRunState;
    AppRecord* app = s->app;
    ImageTable table;
    EnumDefinitionResources(app, d, MaxImageCallback, reinterpret_cast<intptr_t>(&table), 0);
    // Live objects widen the table but mark nothing: one showing an image that the definition does
    // not list keeps it.
    ForEachObjectOf(s, o->definitionNumber, [&](ObjectHeader*, MotionPart* m) {
        table.highest = std::max<uint32_t>(table.highest, uint32_t(std::clamp(m->image, 0, 0xFFFF)));
        table.highest = std::max<uint32_t>(table.highest, uint32_t(std::clamp(m->previousImage, 0, 0xFFFF)));
    });
    try {
        table.map.assign(size_t(table.highest) + 1, 0);
    } catch (const std::bad_alloc&) {
        // Nothing has been changed yet, so giving up here leaves all images as they were.
        return;
    }
    EnumDefinitionResources(app, d, MarkImageCallback, reinterpret_cast<intptr_t>(&table), 0);
    // Short of memory midway, the images already made stay in use and the rest keep theirs.
    std::vector<uint16_t> replaced;
    // If images 3 and 7 are in use and their copies become 20 and 21, map[3] is 20, map[7] is 21
    // and the other cells stay 0.
    for (size_t i = 1; i < table.map.size(); ++i) {
        if (table.map[i] != kMarked) continue;
        const int made = RecolouredImage(app, s->bank, uint16_t(i), from, to);
        table.map[i] = uint16_t(made);
        if (made) replaced.push_back(uint16_t(i));
    }
    auto remapped = [&](int32_t image) {
        return image > 0 && size_t(image) < table.map.size() && table.map[size_t(image)] != 0 ? table.map[size_t(image)]
                                                                                             : image;
    };
    EnumDefinitionResources(app, d, RemapImageCallback, reinterpret_cast<intptr_t>(&table), 0);
    ForEachObjectOf(s, o->definitionNumber, [&](ObjectHeader* object, MotionPart* m) {
        m->previousImage = remapped(m->previousImage);
        Show(object, m, remapped(m->image));
    });
    // Released last, because until this point the definition or a live object could still name an
    // old image.
    for (uint16_t old : replaced) ReleaseReplacedImage(app, old);
    UsesRunTimeImages(d);
}

int LoadImageIntoAnimation(ObjectHeader* o, const AnimationImageLoad& load) {
    if (!o || !load.fileName || !*load.fileName || load.direction < 0 || load.direction > 31 || load.frame < 0)
        return 0;
    FrameRunState* s = o->frameRunState;
    ObjectDefinition* d = s ? GetDefinition(s->app, uint32_t(uint16_t(o->definitionNumber))) : nullptr;
    if (!d) return 0;
    // With loading on demand the resources may not be in memory yet, so they are asked for before
    // the loaded flag is tested.
    if (s->loopFlags & FrameLoopFlags::kLoadResourcesOnDemand) LoadObjectResources(s->app, d);
    if (!d->properties || !(d->flags & DefinitionFlags::kLoaded)) return 0;
    // Points at the frame's 16-bit image number inside the properties; storing there changes the
    // definition itself.
    uint8_t* word = OwnAnimationFrameImage(d->properties, d->propertiesSize, load.animation, load.direction,
                                           load.frame);
    if (!word) return 0;
    uint16_t image = byte_order::LoadU16(word);
    const uint16_t old = image;
    ImageFileOptions options;
    options.hotX = load.hotX, options.hotY = load.hotY;
    options.actionX = load.actionX, options.actionY = load.actionY;
    options.transparent = load.transparent;
    // The number goes in as the old image and comes back as the new one. The definition is written
    // only after the load has succeeded.
    if (!LoadImageFile(s->app, &image, load.fileName, options)) return 0;
    byte_order::StoreU16(word, image);
    ForEachObjectOf(s, o->definitionNumber, [&](ObjectHeader* object, MotionPart* m) {
        if (m->previousImage == old) m->previousImage = image;
        if (m->image == old) Show(object, m, image);
    });
    UsesRunTimeImages(d);
    return 1;
}

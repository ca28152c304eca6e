#include "player/display/ImageEdits.h"

#include "player/display/ResourceBanks.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerServicesHost.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsImageImport.h"
#include "zrvs2/ZsPixel.h"
#include "zrvs2/ZsSurface.h"

#include <algorithm>

namespace {

// Closes what it holds, in reverse order of opening.
struct OpenPicture {
    intptr_t file = -1;
    ZsSurface surface;
    OpenPicture() { ZsSurfaceInit(&surface); }
    ~OpenPicture() {
        ZsSurfaceFree(&surface);
        if (file != -1) CloseDataFileService(file);
    }
};

// A hot spot or action point an action gives is held within the largest frame's side (as a
// loaded position holds it), so that a place minus it stays inside 32 bits.
int32_t Place(int32_t value, int32_t size) {
    if (value == kImageCentre) return size / 2;
    if (value == kImageFarEdge) return size - 1;
    return std::clamp(value, -kMaxFrameSide, kMaxFrameSide);
}

} // namespace

int ImageFromSurface(AppRecord* app, ZsInstance* bank, const ZsSurface* surface, int32_t hotX, int32_t hotY,
                     int32_t actionX, int32_t actionY) {
    if (!bank || !surface || !surface->pixels || surface->width <= 0 || surface->height <= 0) return 0;
    uint32_t transparent = kZsNoColour;
    ZsSurfaceGetTransparent(surface, &transparent);
    uint32_t flags = uint32_t(app ? app->header.displayMode : 0) & zs_format::kImageColourCode;
    flags |= zs_format::kImageMadeAtRunTime;
    flags |= surface->hasAlpha ? zs_format::kImageAlpha : zs_format::kImageDrawHint;
    const int image = ZsImageAdd(bank, surface->width, surface->height, hotX, hotY, actionX, actionY, transparent,
                                 flags, nullptr, 0, nullptr);
    if (image <= 0) return 0;
    // Image words are 16 bits: a number past them could name another image.
    ZsSurface pixels;
    ZsSurfaceInit(&pixels);
    if (image > 0xFFFF || !ZsImageLock(bank, image, &pixels, 0)) {
        ZsImageRelease(bank, image);
        return 0;
    }
    ZsSurfaceBlitAll(surface, &pixels);
    ZsImageUnlock(bank, image, &pixels);
    if (app) MarkRunTimeImage(app, uint16_t(image));
    return image;
}

int LoadImageFile(AppRecord* app, uint16_t* image, const char* name, const ImageFileOptions& options) {
    if (!app || !image || !name || !*name) return 0;
    OpenPicture picture;
    // The data-file open routine: embedded files first, then only files the application may open.
    picture.file = OpenDataFileService(name, nullptr, 0);
    if (picture.file == -1) return 0;
    const ZsInputFile input = ZsInputFile(picture.file);
    ZsPictureInfo info;
    if (ZsPictureReadInfoFromFile(input, &info) != kZsPictureOk) return 0;
    if (info.width <= 0 || info.height <= 0 || info.width > zs_format::kImageMaxSide ||
        info.height > zs_format::kImageMaxSide)
        return 0;
    if (ZsSurfaceCreate(&picture.surface, info.width, info.height, nullptr) != 0) return 0;
    ZsSurfaceFill(&picture.surface, 0);
    if (ZsPictureDecodeFromFile(input, &picture.surface) != kZsPictureOk) return 0;
    uint32_t key;
    // A picture with alpha is drawn and masked by its alpha, never by a key: it takes none.
    if (!ZsSurfaceGetTransparent(&picture.surface, &key) && !picture.surface.hasAlpha)
        ZsSurfaceSetTransparent(&picture.surface, options.transparent == kZsNoColour
                                                      ? ZsSurfaceGetPixel(&picture.surface, 0, 0)
                                                      : options.transparent);
    const int32_t w = info.width, h = info.height;
    const int added = ImageFromSurface(app, app->bank, &picture.surface, Place(options.hotX, w),
                                       Place(options.hotY, h), Place(options.actionX, w), Place(options.actionY, h));
    if (!added) return 0;
    // Our bank never hands out a number twice, so the new image always differs from the old.
    const uint16_t old = *image;
    *image = uint16_t(added);
    ReleaseReplacedImage(app, old);
    return 1;
}

void ReleaseReplacedImage(AppRecord* app, uint16_t image) {
    if (!app || !app->bank || image == 0) return;
    // The reference its user held goes, whether the image came from a bank or was made here; the
    // frame's counting of the banks' images finds an item that lost its last one and forgets it.
    if (ZsImageRelease(app->bank, image) != 0) return;
    ResourceBanks* banks = ResourceBanksOf(app);
    if (banks && image < banks->runTimeImages.size()) banks->runTimeImages[image] = 0;
}

#pragma once
// Images the application makes while it runs: a surface turned into a bank image, and a picture
// file loaded in place of an image. Each such image is marked as made at run time (released at
// the next frame change).
#include <cstdint>

struct AppRecord;
struct ZsInstance;
struct ZsSurface;

// A new bank image holding the surface's pixels, its transparent colour and alpha, made for the
// application's display colour code. Its number, or 0 (a surface of no pixels, no memory, or a
// number past what the 16-bit image words hold).
int ImageFromSurface(AppRecord* app, ZsInstance* bank, const ZsSurface* surface, int32_t hotX, int32_t hotY,
                     int32_t actionX, int32_t actionY);

// Options of LoadImageFile, after a first word that is not read. A hot spot or action point of
// kImageCentre is the picture's centre, of kImageFarEdge its last pixel; transparent -1 takes the
// pixel at (0, 0) when the picture has no see-through colour of its own.
struct ImageFileOptions {
    int32_t unused = 0x18;
    int32_t hotX = 0, hotY = 0, actionX = 0, actionY = 0;
    uint32_t transparent = 0;
};
inline constexpr int32_t kImageCentre = 100000, kImageFarEdge = 110000;

// The picture file (embedded files first, then a file the application may open) becomes a new
// image in place of *image: the old one is released, *image takes the new number. 1, or 0 with
// *image unchanged: no name, no file, an unknown, broken or too large picture, no memory.
int LoadImageFile(AppRecord* app, uint16_t* image, const char* name, const ImageFileOptions& options);

// An image an edit replaced loses the reference its user held; one made at run time loses its
// mark with its last reference.
void ReleaseReplacedImage(AppRecord* app, uint16_t image);

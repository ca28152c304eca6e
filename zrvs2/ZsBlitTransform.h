#pragma once
// Scaled and rotated drawing around a hot spot.
//
// An angle is in degrees, counter-clockwise on screen (direction 8 of 32 points up); scales
// multiply the image's size, a negative scale mirrors it. The transform turns the image about
// its hot spot, taken as the corner point (hotX, hotY) between pixels, so a 32 x 32 image with
// hot spot (16, 16) turns about its centre. Pixels are sampled at their centres through one
// inverse mapping in fixed point: the same inputs give the same pixels on every run, and the
// sizes answered below are exactly those drawn.
#include "zrvs2/ZsBlit.h"

struct ZsTransformInfo {
    int32_t width = 0, height = 0; // of the drawn image
    int32_t hotX = 0, hotY = 0;    // the hot spot in the drawn image
    int32_t actionX = 0, actionY = 0;
};

// 1 and the drawn size, hot spot and action point; 0 when nothing would be drawn (an empty
// image, a scale too near 0) or the drawn image would pass the surface limits.
int ZsTransformGetInfo(int width, int height, int hotX, int hotY, int actionX, int actionY, int angle,
                       float scaleX, float scaleY, ZsTransformInfo* info);

// Makes destination the transformed source, sized as ZsTransformGetInfo says. What lies
// outside the turned image is transparent: a source with a transparent colour keeps it (so
// the copy blits as fast), any other source gives a copy with alpha. smooth mixes the four
// nearest pixels; which pixels show stays that of the plain sampling.
int ZsSurfaceCreateTransformed(ZsSurface* destination, const ZsSurface* source, int hotX, int hotY, int angle,
                               float scaleX, float scaleY, int smooth, ZsTransformInfo* info);

// Draws the transformed source with its hot spot at (x, y), with the ink and transparency of
// ZsSurfaceBlit. An angle of 0 with scales of 1 is a plain blit.
int ZsSurfaceBlitTransformed(const ZsSurface* source, ZsSurface* destination, int x, int y, int hotX,
                             int hotY, int angle, float scaleX, float scaleY, int smooth, int transparent,
                             int effect, int parameter);

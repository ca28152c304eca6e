#pragma once
// The background collision map of a window: two bit planes over the view and its margins, or
// over an area of the frame (ZsWindowSetScrollMargins, ZsWindowSetScrollArea). Plane 0 holds
// what stops movement; plane 1 also what can be stood on. A value written is two bits, one per
// plane: 3 an obstacle, 2 a platform, 0 free. Tests with the platform flag look at plane 1, else
// at plane 0; outside the map nothing is set.
//
// Coordinates are window coordinates plus the origin (ZsCollisionMapSetOrigin), so a map of the
// whole frame is written in frame coordinates (origin 0, 0) and tested in window coordinates
// (origin: the view's place in the frame).
#include "zrvs2/ZsMask.h"
#include "zrvs2/ZsWindow.h"

// Sized again to the area or the view with its margins, and cleared. The second value is 0.
void ZsCollisionMapReset(ZsWindow* window, int);
void ZsCollisionMapSetOrigin(ZsWindow* window, int x, int y);
// Corners inclusive.
void ZsCollisionMapSetRect(ZsWindow* window, int x1, int y1, int x2, int y2, int value);
// Where the mask is set, with its top-left corner at (x, y): the planes named by `planes`
// (bit 0 plane 0, bit 1 plane 1) get their bit of value.
void ZsCollisionMapAddMask(ZsWindow* window, const ZsMask* mask, int x, int y, int planes, int value);
// The same through a bank image's mask (both planes).
void ZsCollisionMapSetImage(ZsWindow* window, int image, int x, int y, int value);
// Value 2 on the pixels within 6 rows of the top of each run of the mask (or of the image's).
void ZsCollisionMapSetPlatformMask(ZsWindow* window, const ZsMask* mask, int x, int y);
void ZsCollisionMapSetPlatformImage(ZsWindow* window, int image, int x, int y);
int ZsCollisionMapTestPoint(ZsWindow* window, int x, int y, int platform);
int ZsCollisionMapTestRect(ZsWindow* window, int x, int y, int width, int height, int platform);
// The mask with its top-left corner at (x, y), from its row skipRows on.
int ZsCollisionMapTestMask(ZsWindow* window, const ZsMask* mask, int x, int y, int skipRows, int platform);
// The two bits at a point (0 to 3), for tests and dumps.
int ZsCollisionMapValue(ZsWindow* window, int x, int y);

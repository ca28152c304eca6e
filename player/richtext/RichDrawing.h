#pragma once
// Drawing a laid-out RichDocument through a device: the background, then paragraph by paragraph
// and line by line each word's run pieces in three passes (boxes, markers, text), and the focus
// rectangle.
#include "player/richtext/RichDocument.h"

// DrawDocument flags
enum : uint32_t {
    kDrawContent = 0x02,
    kDrawClip = 0x04,
    kDrawBackground = 0x08,
    kDrawGaps = 0x80, // the background between and around lines even for a transparent document
};

// rect is in document coordinates; null: the view rectangle.
void DrawDocument(RichDocument* document, RichDevice* device, const RichRect* rect, uint32_t flags);

// The marker polygon of a segment's box: 17 device points.
constexpr int kMarkerPoints = 17;
void MarkerPolygon(const RichRect& box, RichDevicePoint* out);

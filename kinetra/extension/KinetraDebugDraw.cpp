// Debug drawing of the world into the surface of an overlay object.
#include "base/Shortage.h"
#include "extension-interface/ExtensionEntry.h"
#include "kinetra/extension/KinetraListeners.h"
#include "zrvs2/ZsShape.h"
#include "zrvs2/ZsSurface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kinetra {

// The kind's run record when the object is of a plug-in kind that keeps a surface.
namespace {
constexpr int32_t kFirstExtensionKind = 32; // kind k is served by extension slot k - 32

const ExtensionRunRecord* SurfaceKind(const FrameRunState* frame, const ObjectHeader* object) {
    const int32_t slot = object->kind - kFirstExtensionKind;
    if (!frame || !frame->extensionRunRecords || slot < 0 || slot >= frame->extensionSlotCount)
        return nullptr;
    const ExtensionRunRecord* run = &frame->extensionRunRecords[slot];
    return run->GetRunObjectSurface ? run : nullptr;
}
} // namespace

bool KeepsSurface(const FrameRunState* frame, const ObjectHeader* object) {
    return SurfaceKind(frame, object) != nullptr;
}

// Checked at every use: the overlay may have been destroyed since drawing started, and its
// number taken by another object.
ZsSurface* OverlaySurface(RunObjectData* data) {
    if (!data->debugDrawOn) return nullptr;
    FrameRunState* frame = FrameOf(data);
    ObjectHeader* overlay = ObjectByNumber(frame, data->overlayObject);
    if (!overlay || overlay->creationId != data->overlayCreationId) return nullptr;
    const ExtensionRunRecord* run = SurfaceKind(frame, overlay);
    return run ? run->GetRunObjectSurface(overlay) : nullptr;
}

uint32_t ColourOf(const knColor& c) {
    const auto channel = [](float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFF; };
    return channel(c.b) << 16 | channel(c.g) << 8 | channel(c.r);
}

namespace {
// Far past any overlay: the library walks a line pixel by pixel, so a body far away must not
// make it walk billions.
constexpr double kFarPixel = 65536.0;

int Near(double pixels) {
    return ClampToInt(pixels < -kFarPixel ? -kFarPixel : pixels > kFarPixel ? kFarPixel : pixels);
}

int Pixel(float metres, float scale) {
    return Near(double(metres * scale));
}
} // namespace

namespace {
// Empty when there is no room for them: the shape is then not drawn.
std::vector<ZsPoint> Points(const knVec2* v, int32_t count, float k) {
    std::vector<ZsPoint> points;
    if (!TryGrowing([&] { points.resize(static_cast<size_t>(count)); })) return points;
    for (int32_t i = 0; i < count; ++i) points[size_t(i)] = {Pixel(v[i].x, k), Pixel(v[i].y, k)};
    return points;
}
} // namespace

void DebugDraw::DrawPolygon(const knVec2* v, int32_t count, const knColor& color) {
    ZsSurface* s = OverlaySurface(data_);
    if (!s || count <= 0) return;
    const std::vector<ZsPoint> points = Points(v, count, data_->unitScale);
    if (points.empty()) return;
    ZsSurfacePolygon(s, points.data(), count, ColourOf(color), 1, 0, 1);
}

// A half-transparent body, then an opaque outline drawn with the same fill.
void DebugDraw::DrawSolidPolygon(const knVec2* v, int32_t count, const knColor& color) {
    ZsSurface* s = OverlaySurface(data_);
    if (!s || count <= 0) return;
    const std::vector<ZsPoint> points = Points(v, count, data_->unitScale);
    if (points.empty()) return;
    ZsFill fill;
    ZsFillSolidInit(&fill, ColourOf(color));
    ZsSurfaceFilledPolygon(s, points.data(), count, &fill, 0, nullptr, 0, 0, 1, 64, 1);
    ZsSurfaceFilledPolygon(s, points.data(), count, nullptr, 1, &fill, 0, 0, 0, 0, 0);
    ZsFillFree(&fill);
}

void DebugDraw::DrawCircle(const knVec2& c, float r, const knColor& color) {
    ZsSurface* s = OverlaySurface(data_);
    if (!s) return;
    const float k = data_->unitScale;
    ZsSurfaceEllipse(s, Pixel(c.x - r, k), Pixel(c.y - r, k), Pixel(c.x + r, k), Pixel(c.y + r, k), 1,
                     ColourOf(color));
}

void DebugDraw::DrawSolidCircle(const knVec2& c, float r, const knVec2& axis, const knColor& color) {
    ZsSurface* s = OverlaySurface(data_);
    if (!s) return;
    const float k = data_->unitScale;
    ZsFill fill;
    ZsFillSolidInit(&fill, ColourOf(color));
    ZsRect box;
    box.left = Pixel(c.x - r, k), box.top = Pixel(c.y - r, k);
    box.right = Pixel(c.x + r, k), box.bottom = Pixel(c.y + r, k);
    ZsSurfaceFilledEllipseEx(s, &box, &fill, 0, nullptr, 0, 0, 1, 64, 1);
    ZsFillFree(&fill);
    ZsSurfaceEllipse(s, box.left, box.top, box.right, box.bottom, 1, ColourOf(color));
    ZsSurfaceLine(s, Pixel(c.x, k), Pixel(c.y, k), Pixel(c.x + r * (axis.x - 1.0f / k), k),
                  Pixel(c.y + r * (axis.y - 1.0f / k), k), 1, ColourOf(color));
}

void DebugDraw::DrawSegment(const knVec2& p1, const knVec2& p2, const knColor& color) {
    ZsSurface* s = OverlaySurface(data_);
    if (!s) return;
    const float k = data_->unitScale;
    ZsSurfaceLine(s, Pixel(p1.x, k), Pixel(p1.y, k), Pixel(p2.x, k), Pixel(p2.y, k), 1, ColourOf(color));
}

void DebugDraw::DrawXForm(const knXForm& xf) {
    ZsSurface* s = OverlaySurface(data_);
    if (!s) return;
    const double a = std::atan2(xf.R.col1.y, xf.R.col1.x);
    const double px = double(xf.position.x) * data_->unitScale;
    const double py = double(xf.position.y) * data_->unitScale;
    const int x = Near(px), y = Near(py);
    ZsSurfaceLine(s, x, y, Near(px + 8 * std::cos(a)), Near(py + 8 * std::sin(a)), 1, 0xFF);
    ZsSurfaceLine(s, x, y, Near(px + 8 * std::sin(a)), Near(py - 8 * std::cos(a)), 1, 0xFF00);
}

} // namespace kinetra

#include "zrvs2/ZsWindowOverlay.h"

#include "zrvs2/ZsWindowState.h"

ZsSurface* ZsWindowGetDc(ZsWindow* w) {
    if (!w || w->target || w->walking) return nullptr;
    ZsWindowRefresh(w); // what is pending is made and shown first: the box goes over the current picture
    if (!w->display.pixels) return nullptr;
    ZsSettleDisplay(w);
    ZsSurfaceSetClip(&w->display, nullptr);
    w->target = &w->display;
    return w->target;
}

void ZsWindowReleaseDc(ZsWindow* w) {
    if (w && w->target == &w->display && !w->walking) w->target = nullptr;
}

#pragma once
// A headless window with a background surface, and pictures drawn by letters, for the window
// and sprite tests.
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <string>

#include <gtest/gtest.h>

namespace zs_test {

// Letters stand for colours: 'a' + i is colour (i + 1) * 0x10; '.' is the see-through green.
constexpr uint32_t kSeeThrough = 0x00FF00;
inline uint32_t Colour(char c) {
    return c == '.' ? kSeeThrough : uint32_t(c - 'a' + 1) * 0x10;
}
inline char Letter(uint32_t colour) {
    if (colour == kSeeThrough) return '.';
    if (colour % 0x10 == 0 && colour / 0x10 >= 1 && colour / 0x10 <= 26) return char('a' + colour / 0x10 - 1);
    return '?';
}

inline std::string Text(const ZsSurface* s) {
    std::string out;
    for (int y = 0; s && y < s->height; ++y) {
        for (int x = 0; x < s->width; ++x) out += Letter(ZsSurfaceGetPixel(s, x, y));
        out += '\n';
    }
    return out;
}

// Adds "rows" (lines of letters ended by '\n') as a bank image with the given hot spot.
inline int AddImage(ZsInstance* bank, const std::string& rows, int hotX = 0, int hotY = 0) {
    const int w = int(rows.find('\n')), h = int(rows.size()) / (w + 1);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(ZsColourToPixel(Colour(rows[size_t(y) * (w + 1) + x])));
    return ZsImageAdd(bank, w, h, hotX, hotY, 0, 0, kSeeThrough, 0, pixels.data(), pixels.size() * 4,
                      nullptr);
}

struct Screen {
    ZsInstance* bank = ZsInstanceCreate(nullptr, 0);
    ZsWindow* window = nullptr;
    ZsSurface background;

    Screen(int width, int height, char paper = 'z') {
        static const bool registered = PlRegisterClass({"ZsTestWindow", ZsWindowDefProc, 0, 0, 0}) || true;
        (void)registered;
        ZsWindowDescriptor d;
        d.className = "ZsTestWindow";
        d.style = kPlStylePopup | kPlStyleVisible;
        d.width = width, d.height = height;
        window = ZsWindowCreate(bank, &d);
        EXPECT_FALSE(ZsHandleFailed(window));
        ZsSurfaceInit(&background);
        ZsSurfaceCreate(&background, width, height, nullptr);
        ZsSurfaceFill(&background, Colour(paper));
        ZsWindowSetSurface(window, &background);
    }
    ~Screen() {
        ZsWindowDestroy(window);
        ZsSurfaceFree(&background);
        ZsInstanceFree(bank);
    }
    // One display update without objects of their own, as a frame loop does it.
    void Update() {
        ZsWindowBeginUpdate(window);
        ZsWindowUpdateSprites(window);
        ZsWindowDrawSprites(window);
        ZsWindowRefresh(window);
    }
    std::string Shown() const { return Text(ZsWindowGetDisplay(window)); }
    // What a display made from nothing shows: the check that damage missed nothing.
    std::string Fresh() {
        ZsWindowRedrawAll(window);
        return Shown();
    }
};

} // namespace zs_test

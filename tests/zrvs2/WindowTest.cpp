#include "WindowTestSupport.h"

#include "zrvs2/ZsCollisionMap.h"
#include "zrvs2/ZsWindowOverlay.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace zs_test;

namespace {
// A sprite of size x size pixels at (x, y) that adds its colour to what lies under it: made twice
// over one pixel, it adds it twice.
ZsSprite* AddingSprite(Screen& screen, int size, int x, int y) {
    std::string rows;
    for (int row = 0; row < size; ++row) rows += std::string(size_t(size), 'a') + "\n";
    ZsSprite* s = ZsSpriteCreateImage(screen.window, x, y, AddImage(screen.bank, rows), 0, 0, 0, 0, nullptr);
    ZsSpriteSetEffect(screen.window, s, kZsInkAdd, 0);
    return s;
}
} // namespace

TEST(WindowDisplay, SpritesShowOverTheBackgroundAndOnlyTheDamageIsMadeAgain) {
    Screen screen(6, 4);
    const int red = AddImage(screen.bank, "bb\nbb\n"), ring = AddImage(screen.bank, "ccc\nc.c\nccc\n", 1, 1);
    ZsSprite* back = ZsSpriteCreateImage(screen.window, 0, 0, red, 1, 0, 0, 0, nullptr);
    ZsSprite* front = ZsSpriteCreateImage(screen.window, 2, 2, ring, 1, 5, 0, 0, nullptr);
    ASSERT_TRUE(back && front);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "bbzzzz\n"
                              "bccczz\n"
                              "zczczz\n"
                              "zccczz\n");

    // Moving the back sprite under the ring: its old place shows the background again, the
    // ring's hole shows it.
    ZsSpriteUpdateImage(screen.window, back, 2, 2, red, 1, 1, 0, 0, 0);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zzzzzz\n"
                              "zccczz\n"
                              "zcbczz\n"
                              "zccczz\n");
    EXPECT_EQ(screen.Shown(), screen.Fresh());

    // What was made is what the platform window shows.
    std::vector<uint32_t> presented;
    int w = 0, h = 0;
    ASSERT_TRUE(PlReadPresented(ZsWindowGetHwnd(screen.window), &presented, &w, &h));
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 4);
    EXPECT_EQ(presented[size_t(2 * 6 + 2)] & kZsRgbMask, ZsColourToPixel(Colour('b')) & kZsRgbMask);
}

// Parts of the view damaged over each other are made once: a sprite that adds its colour to
// what lies under it shows the same after any of them is made again.
TEST(WindowDisplay, OverlappingDamageDrawsEachPixelOnce) {
    Screen screen(12, 12);
    ZsWindow* w = screen.window;
    AddingSprite(screen, 10, 1, 1);
    auto pixels = [&] {
        // Read through the platform window, so that no present waits on the display.
        std::vector<uint32_t> shown;
        int width = 0, height = 0;
        EXPECT_TRUE(PlReadPresented(ZsWindowGetHwnd(w), &shown, &width, &height));
        std::vector<uint32_t> made;
        const ZsSurface* d = ZsWindowGetDisplay(w);
        for (int y = 0; y < d->height; ++y)
            for (int x = 0; x < d->width; ++x) made.push_back(ZsSurfaceGetPixel(d, x, y));
        return made;
    };
    screen.Update();
    const std::vector<uint32_t> once = pixels();
    ASSERT_NE(once[size_t(5 * 12 + 5)], once[0]) << "the sprite adds to the background";
    // An L of two rectangles whose union would make much that neither covers; and a cross.
    const std::vector<std::vector<ZsRect>> damages = {{{0, 0, 10, 3}, {2, 1, 5, 11}},
                                                      {{4, 0, 6, 12}, {0, 5, 12, 7}},
                                                      {{0, 0, 6, 6}, {6, 0, 12, 6}, {3, 3, 9, 9}}};
    for (const auto& damage : damages) {
        for (const ZsRect& r : damage) ZsSpriteRedrawRect(w, &r, 0);
        screen.Update();
        EXPECT_EQ(pixels(), once) << damage.size() << " rectangles from " << damage[0].left << "," << damage[0].top;
    }
}

// Damaged rectangles merge when they overlap or share a whole side, and only then: the update
// presents one rectangle for each that is left, and what it presents is what they cover, each
// pixel made once.
TEST(WindowDisplay, DamageMergesWhereTheUnionCostsNothingMore) {
    struct Case {
        const char* what;
        std::vector<ZsRect> damage; // in the order it is raised, on an 8 x 8 view
        int presents, area;
    };
    // More than the list holds before it takes their bounding box, were they kept.
    std::vector<ZsRect> outside{{0, 0, 2, 2}, {4, 4, 6, 6}};
    for (int k = 0; k < 70; ++k) outside.push_back({10 + 2 * k, 0, 11 + 2 * k, 1});
    const Case kCases[] = {
        {"apart", {{0, 0, 2, 2}, {4, 4, 6, 6}}, 2, 8},
        {"overlapping: their bounding box", {{0, 0, 3, 3}, {2, 2, 5, 5}}, 1, 25},
        {"one inside the other", {{0, 0, 4, 4}, {1, 1, 3, 3}}, 1, 16},
        {"sharing a side", {{0, 0, 2, 4}, {2, 0, 4, 4}}, 1, 16},
        {"sharing a side, one under the other", {{0, 0, 4, 2}, {0, 2, 4, 4}}, 1, 16},
        {"along part of a side", {{0, 0, 2, 2}, {2, 1, 4, 3}}, 2, 8},
        {"at a corner", {{0, 0, 2, 2}, {2, 2, 4, 4}}, 2, 8},
        {"in the second, beside the first", {{0, 0, 2, 2}, {2, 0, 4, 4}, {6, 6, 8, 8}, {2, 0, 4, 2}}, 3, 16},
        {"grown by a merge to a whole side of another", {{0, 0, 2, 2}, {2, 0, 4, 4}, {0, 2, 2, 4}}, 1, 16},
        {"a merge that reaches a third", {{0, 0, 2, 2}, {3, 0, 5, 2}, {1, 0, 4, 2}}, 1, 10},
        {"cut to the view before it merges", {{-2, -2, 2, 2}, {2, 0, 4, 2}}, 1, 8},
        {"outside the view", {{8, 0, 10, 4}}, 0, 0},
        {"many outside the view", outside, 2, 8},
    };
    for (const Case& c : kCases) {
        Screen screen(8, 8);
        ZsWindow* w = screen.window;
        AddingSprite(screen, 8, 0, 0); // over the whole view
        auto presented = [&] {
            std::vector<uint32_t> pixels;
            int width = 0, height = 0;
            EXPECT_TRUE(PlReadPresented(ZsWindowGetHwnd(w), &pixels, &width, &height));
            for (uint32_t& p : pixels) p &= kZsRgbMask;
            return pixels;
        };
        screen.Update();
        const uint32_t old = presented()[0];
        // The background changes behind the window's back: only what is made again shows it.
        ZsSurfaceFill(&screen.background, Colour('b'));
        for (const ZsRect& r : c.damage) ZsWindowInvalidate(w, &r);
        const uint64_t before = ZsWindowPresentCount(w);
        screen.Update();
        const std::vector<uint32_t> shown = presented();
        EXPECT_EQ(int(ZsWindowPresentCount(w) - before), c.presents) << c.what;
        ZsWindowRedrawAll(w);
        const uint32_t made = presented()[0];
        const auto remade = std::count(shown.begin(), shown.end(), made);
        EXPECT_EQ(remade, c.area) << c.what;
        EXPECT_EQ(remade + std::count(shown.begin(), shown.end(), old), 64)
            << c.what << ": a pixel made twice";
    }
}

TEST(WindowDisplay, RefreshPresentsOnlyWhatChangedAndWaitsWhileSwitchedOff) {
    Screen screen(8, 8);
    const int dot = AddImage(screen.bank, "a\n");
    ZsSprite* s = ZsSpriteCreateImage(screen.window, 1, 1, dot, 0, 0, 0, 0, nullptr);
    screen.Update();
    const uint64_t afterFirst = ZsWindowPresentCount(screen.window);
    EXPECT_GT(afterFirst, 0u);
    screen.Update();
    EXPECT_EQ(ZsWindowPresentCount(screen.window), afterFirst) << "nothing changed, nothing presented";

    ZsWindowEnableRefresh(screen.window, 0);
    ZsSpriteUpdateImage(screen.window, s, 5, 5, dot, 1, 1, 0, 0, 0);
    screen.Update();
    EXPECT_EQ(ZsWindowPresentCount(screen.window), afterFirst);
    EXPECT_EQ(screen.Shown()[5 * 9 + 5], 'a') << "the display is made even while refresh is off";
    ZsWindowEnableRefresh(screen.window, 1);
    ZsWindowRefresh(screen.window);
    EXPECT_GT(ZsWindowPresentCount(screen.window), afterFirst) << "kept until refresh is on again";
}

// Headless, the copy of a present waits until somebody reads it; a loop that makes the whole
// view again draws beside the picture still to be copied. What is read is what was presented.
TEST(WindowDisplay, WhatIsReadIsWhatWasPresented) {
    Screen screen(6, 4);
    const int dot = AddImage(screen.bank, "a\n");
    ZsSprite* s = ZsSpriteCreateImage(screen.window, 0, 0, dot, 0, 0, 0, 0, nullptr);
    auto presented = [&] {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(PlReadPresented(ZsWindowGetHwnd(screen.window), &pixels, &w, &h));
        ZsSurface view;
        ZsSurfaceInit(&view);
        ZsSurfaceAttach(&view, pixels.data(), w, h, ptrdiff_t(w) * 4);
        return Text(&view);
    };
    int x = 0;
    auto move = [&] {
        ++x;
        ZsSpriteUpdateImage(screen.window, s, x % 6, x % 4, dot, 1, 1, 0, 0, 0);
    };
    for (int loop = 0; loop < 6; ++loop) {
        // Two updates between reads: whole views, parts, and the one after the other.
        for (int update = 0; update < 2; ++update) {
            move();
            (loop + update) % 3 ? ZsWindowRedrawAll(screen.window) : screen.Update();
        }
        EXPECT_EQ(presented(), screen.Shown()) << "loop " << loop;
    }

    // With refresh off the display is made and the window keeps the last picture presented,
    // whose copy waits.
    move();
    ZsWindowRedrawAll(screen.window);
    const std::string shown = screen.Shown();
    ZsWindowEnableRefresh(screen.window, 0);
    move();
    screen.Update();
    move();
    ZsWindowRedrawAll(screen.window);
    EXPECT_EQ(presented(), shown);
    EXPECT_NE(screen.Shown(), shown);
    ZsWindowEnableRefresh(screen.window, 1);
    ZsWindowRefresh(screen.window);
    EXPECT_EQ(presented(), screen.Shown());
}

// Headless, an update of part of the view draws into the spare display beside the picture
// still to be presented, making there what the spare lacks too. Every picture made so, and
// what the window shows at the end, is the one an update in place makes: the same window read
// after each update is never drawn beside (nothing waits to be copied).
TEST(WindowDisplay, UpdatesBesideAWaitingPictureMakeWhatUpdatesInPlaceMake) {
    Screen inPlace(12, 8), beside(12, 8);
    struct Scene {
        Screen& screen;
        std::vector<ZsSprite*> sprites;
        int image = 0;
    };
    Scene scenes[] = {{inPlace, {}, 0}, {beside, {}, 0}};
    for (Scene& scene : scenes) {
        ZsWindow* w = scene.screen.window;
        const int tile = AddImage(scene.screen.bank, "dddd\ndeed\ndddd\n");
        const int ring = AddImage(scene.screen.bank, "ccc\nc.c\nccc\n", 1, 1);
        scene.image = AddImage(scene.screen.bank, "bb\nbb\n");
        // Backdrops at the bottom (kept drawn over the background), then objects.
        scene.sprites.push_back(ZsSpriteCreateImage(w, 1, 1, tile, 0, 0, 0, kZsSpriteBackdrop, nullptr));
        scene.sprites.push_back(ZsSpriteCreateImage(w, 6, 4, tile, 0, 1, 0, kZsSpriteBackdrop, nullptr));
        for (int i = 0; i < 4; ++i)
            scene.sprites.push_back(
                ZsSpriteCreateImage(w, 2 * i, i, i % 2 ? ring : scene.image, 1, i, 0, 0, nullptr));
        scene.screen.Update();
    }
    auto read = [](Screen& screen) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(PlReadPresented(ZsWindowGetHwnd(screen.window), &pixels, &w, &h));
        return pixels;
    };
    read(inPlace);
    int partsBeside = 0;
    uint32_t seed = 99;
    for (int step = 0; step < 60; ++step) {
        seed = seed * 1103515245u + 12345u;
        const int pick = 2 + int(seed >> 16) % 4, x = int(seed >> 8) % 13 - 1, y = int(seed >> 4) % 9 - 1;
        for (Scene& scene : scenes) {
            ZsWindow* w = scene.screen.window;
            ZsSprite* s = scene.sprites[size_t(pick)];
            if (step % 11 == 5) {
                ZsSpriteShow(w, s, step % 2); // hidden, then shown again
            } else if (step % 13 == 7) {
                ZsWindowFillRect(w, x, y, x + 2, y + 1, Colour('f')); // the background drawn over
            } else if (step == 9 || step == 40) {
                // A box drawn over the picture stays where no damage reaches.
                ZsSurface* dc = ZsWindowGetDc(w);
                ASSERT_TRUE(dc);
                const ZsRect box{x, y, x + 3, y + 3};
                ZsSurfaceFillRect(dc, box.left, box.top, 3, 3, Colour('g'));
                ZsWindowCopyRect(w, &box);
                ZsWindowReleaseDc(w);
            } else if (step % 19 == 0) {
                ZsWindowRedrawAll(w);
            } else {
                ZsSpriteUpdateImage(w, s, x, y, s->image, 1, 1, 0, 0, 0);
            }
        }
        const ZsPixel* shownBefore = ZsWindowGetDisplay(beside.window)->pixels;
        inPlace.Update();
        beside.Update();
        read(inPlace);
        partsBeside += ZsWindowGetDisplay(beside.window)->pixels != shownBefore;
        if (step % 5 == 2) read(beside); // now and then its next update is made in place too
        ASSERT_EQ(beside.Shown(), inPlace.Shown()) << "step " << step;
    }
    EXPECT_GT(partsBeside, 10) << "updates drawn beside the waiting picture";
    EXPECT_EQ(read(beside), read(inPlace));
    EXPECT_EQ(beside.Shown(), beside.Fresh());
}

// Owner-drawn sprites whose routines keep to the clip let an update draw beside the waiting
// picture as image sprites do. A routine that draws past its clip makes every update in place,
// or the two pictures would each hold only some of what it drew.
TEST(WindowDisplay, ClippedRoutinesDrawBesideAWaitingPictureAndOthersInPlace) {
    struct Owned {
        char letter;
        bool stray = false; // writes a pixel of its own past the clip, somewhere else each time
        int calls = 0;
    };
    constexpr ZsSpriteRoutine kRoutine = [](ZsSprite* sprite, int code, intptr_t) -> intptr_t {
        auto* owned = static_cast<Owned*>(ZsSpriteGetUserData(sprite));
        ZsSurface* target = ZsWindowGetSurface(sprite->window);
        if (code != kZsSpriteDisplay || !target) return 0;
        const ZsRect& r = sprite->rect;
        ZsSurfaceFillRect(target, r.left, r.top, r.right - r.left, r.bottom - r.top, Colour(owned->letter));
        if (owned->stray) {
            ++owned->calls;
            target->Row(target->height - 1)[owned->calls % target->width] =
                ZsColourToPixel(Colour(char('h' + owned->calls % 3)));
        }
        return 0;
    };
    struct Scene {
        Screen screen{12, 8};
        Owned owned[2] = {{'b'}, {'c'}};
        std::vector<ZsSprite*> sprites;
        Scene() {
            ZsWindow* w = screen.window;
            const int ring = AddImage(screen.bank, "ddd\nd.d\nddd\n", 1, 1);
            for (int i = 0; i < 2; ++i) {
                ZsSprite* s = ZsSpriteCreate(w, 2 * i, i, 2 * i + 3, i + 2, 0, i, 0, 0, &owned[i], kRoutine);
                ZsSpriteSetClippedRoutine(w, s, 1);
                sprites.push_back(s);
                sprites.push_back(ZsSpriteCreateImage(w, 4 + i, 3, ring, 0, i, 0, 0, nullptr));
            }
            screen.Update();
        }
    };
    Scene inPlace, beside;
    auto read = [](Screen& screen) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(PlReadPresented(ZsWindowGetHwnd(screen.window), &pixels, &w, &h));
        return pixels;
    };
    read(inPlace.screen);
    int partsBeside = 0;
    uint32_t seed = 7;
    for (int step = 0; step < 60; ++step) {
        const bool loose = step >= 30;
        seed = seed * 1103515245u + 12345u;
        const size_t pick = (seed >> 16) % 4;
        const int x = int(seed >> 8) % 12 - 1, y = int(seed >> 4) % 7;
        for (Scene* scene : {&inPlace, &beside}) {
            ZsWindow* w = scene->screen.window;
            ZsSprite* s = scene->sprites[pick];
            if (step == 30) {
                scene->owned[0].stray = true;
                ZsSpriteSetClippedRoutine(w, scene->sprites[0], 0);
            }
            if (s->image)
                ZsSpriteUpdateImage(w, s, x, y, s->image, 1, 1, 0, 0, 0);
            else
                ZsSpriteSetRect(w, s, x, y, x + 2 + int(pick), y + 2);
        }
        const ZsPixel* shownBefore = ZsWindowGetDisplay(beside.screen.window)->pixels;
        inPlace.screen.Update();
        beside.screen.Update();
        read(inPlace.screen);
        const bool drawnBeside = ZsWindowGetDisplay(beside.screen.window)->pixels != shownBefore;
        partsBeside += drawnBeside;
        EXPECT_FALSE(loose && drawnBeside) << "step " << step;
        ASSERT_EQ(beside.screen.Shown(), inPlace.screen.Shown()) << "step " << step;
    }
    EXPECT_GT(partsBeside, 10) << "updates drawn beside the waiting picture";
    EXPECT_EQ(read(beside.screen), read(inPlace.screen));
}

// A routine without that mark may move its sprite while it draws it: the sprite is drawn again
// in each damaged part it has moved into, within the same update.
TEST(WindowDisplay, ARoutineThatMovesItsSpriteWhileDrawnIsDrawnWhereItWent) {
    Screen screen(8, 1);
    constexpr ZsSpriteRoutine kRoutine = [](ZsSprite* sprite, int code, intptr_t) -> intptr_t {
        auto* moves = static_cast<int*>(ZsSpriteGetUserData(sprite));
        ZsSurface* target = ZsWindowGetSurface(sprite->window);
        if (code != kZsSpriteDisplay || !target) return 0;
        const ZsRect r = sprite->rect;
        ZsSurfaceFillRect(target, r.left, r.top, r.right - r.left, r.bottom - r.top, Colour('b'));
        if (*moves && (*moves)--) ZsSpriteSetRect(sprite->window, sprite, 5, 0, 7, 1);
        return 0;
    };
    int moves = 0;
    ZsSprite* s = ZsSpriteCreate(screen.window, 0, 0, 2, 1, 0, 0, 0, 0, &moves, kRoutine);
    ASSERT_TRUE(s);
    screen.Update();
    ASSERT_EQ(screen.Shown(), "bbzzzzzz\n");
    moves = 1;
    const ZsRect left{0, 0, 3, 1}, right{4, 0, 8, 1};
    ZsWindowInvalidate(screen.window, &left);
    ZsWindowInvalidate(screen.window, &right);
    ZsWindowBeginUpdate(screen.window);
    ZsWindowUpdateSprites(screen.window);
    ZsWindowDrawSprites(screen.window);
    EXPECT_EQ(screen.Shown(), "bbzzzbbz\n") << "drawn in the second part too, before the refresh";
    ZsWindowRefresh(screen.window);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zzzzzbbz\n");
}

TEST(WindowDisplay, FillsPastesAndTheClip) {
    Screen screen(6, 3);
    ZsWindowFillRect(screen.window, 3, 2, 1, 0, Colour('d') | 0x02000000); // corners in any order, inclusive
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zdddzz\nzdddzz\nzdddzz\n");

    const int picture = AddImage(screen.bank, "e.\n.e\n", 1, 1);
    ZsWindowPasteImage(screen.window, picture, 4, 0, 0, 0, 0); // top-left corner, see-through kept
    ZsWindowSetClip(screen.window, 0, 0, 2, 0x7FFF);
    ZsWindowPasteImage(screen.window, picture, 0, 1, 1, 0, 0); // opaque, cut by the clip
    ZsWindowSetClip(screen.window, 0, 0, 0x7FFF, 0x7FFF);
    const ZsRect update{5, 0, 6, 3};
    ZsWindowSetUpdateRect(screen.window, &update);
    ZsWindowFillRect(screen.window, 0, 0, 5, 2, Colour('f'));
    ZsWindowSetUpdateRect(screen.window, nullptr);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zdddef\ne.ddzf\n.eddzf\n");
    EXPECT_EQ(ZsWindowPasteImage(screen.window, 999, 0, 0, 0, 0, 0), 1) << "a missing image shows nothing";

    // A blend ink weighs the pasted picture against the background.
    Screen blend(1, 1, 'a');
    const int white = ZsImageAdd(blend.bank, 1, 1, 0, 0, 0, 0, kZsNoColour, 0,
                                 std::vector<uint32_t>{0xFFFFFFFF}.data(), 4, nullptr);
    ZsWindowPasteImage(blend.window, white, 0, 0, 0, 1, 64);
    blend.Update();
    EXPECT_NEAR(int(ZsSurfaceGetPixel(ZsWindowGetDisplay(blend.window), 0, 0) & 0xFF), (0x10 + 0xFF) / 2, 1);
}

TEST(WindowDisplay, SavedBackgroundsComeBackAndGoWithTheirBlocks) {
    Screen screen(4, 2);
    ZsBackgroundBlock block;
    ASSERT_EQ(ZsBackgroundSave(screen.window, &block, 1, 0, 3, 2), 1);
    EXPECT_NE(block.id, 0u);
    ZsWindowFillRect(screen.window, 0, 0, 3, 1, Colour('g'));
    ZsBackgroundRestore(screen.window, &block);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "gzzg\ngzzg\n");
    ZsBackgroundRestore(screen.window, &block); // kept for another restore
    ZsBackgroundKill(&block);
    EXPECT_EQ(block.id, 0u);
    ZsBackgroundRestore(screen.window, &block);
    ZsBackgroundKill(&block);

    ZsBackgroundBlock outside, forgotten;
    EXPECT_EQ(ZsBackgroundSave(screen.window, &outside, 10, 10, 20, 20), 0);
    EXPECT_EQ(outside.id, 0u);
    ASSERT_EQ(ZsBackgroundSave(screen.window, &forgotten, 0, 0, 4, 2), 1);
    forgotten.id = 0; // a cleared first word: the pixels go with the window, not with the block
}

TEST(WindowDisplay, ScrollingMovesTheBackgroundAndNamesTheUncoveredParts) {
    Screen screen(5, 3);
    ZsWindowFillRect(screen.window, 0, 0, 0, 2, Colour('a'));
    ZsWindowFillRect(screen.window, 0, 0, 4, 0, Colour('b'));
    ASSERT_EQ(ZsWindowScroll(screen.window, 2, 0, 0, 1, 3, 2), 0); // content right by 2, up by 1
    screen.Update();
    EXPECT_EQ(screen.Shown().substr(0, 12), "bbazz\nazazz\n")
        << "moved up and right; the uncovered columns keep stale pixels";
    ZsRect a, b;
    ASSERT_EQ(ZsWindowScrollRects(screen.window, 2, -1, &a, &b), 1);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.right, 2);
    EXPECT_EQ(b.top, 2);
    EXPECT_EQ(b.bottom, 3);
    EXPECT_EQ(ZsWindowScrollRects(screen.window, 0, 0, &a, &b), 0);
    EXPECT_EQ(ZsWindowScroll(screen.window, 5, 0, 0, 0, 0, 3), 1) << "nothing of the view would stay";
}

TEST(WindowObjects, DescriptorsOptionsAndFlags) {
    Screen screen(2, 2);
    ZsWindowDescriptor bad;
    bad.className = "ZsTestWindow";
    bad.size = 12;
    EXPECT_TRUE(ZsHandleFailed(ZsWindowCreate(screen.bank, &bad)));
    ZsWindowDescriptor unknown;
    unknown.className = "NoSuchClass";
    EXPECT_TRUE(ZsHandleFailed(ZsWindowCreate(screen.bank, &unknown)));

    EXPECT_EQ(ZsWindowOption(screen.window, kZsOptionReadB), 0);
    ZsWindowOption(screen.window, kZsOptionWriteB, ZsWindowOption(screen.window, kZsOptionReadB) | 8);
    EXPECT_EQ(ZsWindowOption(screen.window, kZsOptionReadB), 8);
    ZsWindowOption(screen.window, kZsOptionWriteA, 4);
    EXPECT_EQ(ZsWindowOption(screen.window, kZsOptionReadA), 4);
    ZsWindowOption(screen.window, kZsOptionSpriteCapacity, 0, 300);
    EXPECT_EQ(ZsWindowOption(screen.window, kZsOptionSpriteCapacity, 0, 301), 300);
    ZsWindowSetFlags(screen.window, ZsWindowGetFlags(screen.window) | kZsWindowSwitching);
    EXPECT_EQ(ZsWindowGetFlags(screen.window), uint32_t(kZsWindowSwitching));
    ZsRect view;
    ASSERT_EQ(ZsWindowGetRect(screen.window, &view), 1);
    EXPECT_EQ(view.right, 2);
    EXPECT_EQ(ZsWindowFromHwnd(ZsWindowGetHwnd(screen.window)), screen.window);
}

namespace {

std::string MapRow(ZsWindow* w, int y, int from, int to) {
    std::string row;
    for (int x = from; x < to; ++x) row += char('0' + ZsCollisionMapValue(w, x, y));
    return row;
}

} // namespace

TEST(WindowCollisionMap, RectanglesMasksAndPlatforms) {
    Screen screen(12, 8);
    ZsWindowSetScrollMargins(screen.window, 4, 2, 3);
    ZsCollisionMapReset(screen.window, 0);
    ZsCollisionMapSetRect(screen.window, -3, 0, 3, 1, 3); // into the left margin, corners inclusive
    EXPECT_EQ(MapRow(screen.window, 0, -4, 6), "0333333300");
    ZsCollisionMapSetRect(screen.window, 1, 0, 2, 0, 0); // a later backdrop that is no obstacle clears it
    EXPECT_EQ(MapRow(screen.window, 0, -4, 6), "0333300300");
    EXPECT_EQ(ZsCollisionMapTestPoint(screen.window, 0, 1, 0), 1);
    EXPECT_EQ(ZsCollisionMapTestPoint(screen.window, 1, 0, 0), 0);
    EXPECT_EQ(ZsCollisionMapTestPoint(screen.window, -100, 0, 0), 0) << "outside the map is free";

    // A platform of height 4 written by rectangle: value 2 on its rows only.
    ZsCollisionMapSetRect(screen.window, 6, 2, 9, 5, 2);
    EXPECT_EQ(MapRow(screen.window, 2, 5, 11), "022220");
    EXPECT_EQ(MapRow(screen.window, 6, 5, 11), "000000");
    EXPECT_EQ(ZsCollisionMapTestRect(screen.window, 6, 2, 4, 4, 0), 0) << "platforms need the flag";
    EXPECT_EQ(ZsCollisionMapTestRect(screen.window, 6, 2, 4, 4, 1), 1);

    // By image: the picture's shape, and its platform part (6 rows from the top of each run).
    const int tall = AddImage(screen.bank, "a.\na.\na.\na.\na.\na.\na.\naa\n");
    ZsCollisionMapReset(screen.window, 0);
    ZsCollisionMapSetImage(screen.window, tall, 0, 0, 3);
    EXPECT_EQ(MapRow(screen.window, 0, 0, 3), "300");
    EXPECT_EQ(MapRow(screen.window, 7, 0, 3), "330");
    ZsCollisionMapSetImage(screen.window, tall, 0, 0, 0);
    ZsCollisionMapSetPlatformImage(screen.window, tall, 0, 0);
    EXPECT_EQ(MapRow(screen.window, 5, 0, 2), "20");
    EXPECT_EQ(MapRow(screen.window, 6, 0, 2), "00");
    EXPECT_EQ(MapRow(screen.window, 7, 0, 2), "02");
}

TEST(WindowCollisionMap, TheClipLimitsWritesAndScrollingMovesTheMap) {
    Screen screen(10, 4);
    ZsWindowSetScrollMargins(screen.window, 4, 0, 3);
    ZsCollisionMapReset(screen.window, 0);
    ZsWindowSetClip(screen.window, 0, 0, 3, 0x7FFF); // a strip on the left: reaches into the margin
    ZsCollisionMapSetRect(screen.window, -4, 0, 13, 0, 3);
    ZsWindowSetClip(screen.window, 0, 0, 0x7FFF, 0x7FFF);
    EXPECT_EQ(MapRow(screen.window, 0, -4, 14), "333333300000000000");
    ASSERT_EQ(ZsWindowScroll(screen.window, 0, 0, 2, 0, 8, 4), 0);
    EXPECT_EQ(MapRow(screen.window, 0, -4, 14), "333330000000000000");

    // A map of the whole frame is written in frame coordinates and tested through the origin.
    ZsWindowSetScrollArea(screen.window, -64, -16, 200, 100, 1);
    ZsCollisionMapReset(screen.window, 0);
    ZsCollisionMapSetOrigin(screen.window, 0, 0);
    ZsCollisionMapSetRect(screen.window, 150, 50, 150, 50, 3);
    ZsCollisionMapSetOrigin(screen.window, 145, 48);
    EXPECT_EQ(ZsCollisionMapTestPoint(screen.window, 5, 2, 0), 1);
    EXPECT_EQ(ZsCollisionMapTestPoint(screen.window, 4, 2, 0), 0);
    ZsWindowSetScrollArea(screen.window, 0, 0, 100000, 100000, 1);
    ZsCollisionMapReset(screen.window, 0);
    EXPECT_EQ(ZsCollisionMapTestPoint(screen.window, 5, 2, 0), 0) << "a map too large is refused, all free";
    ZsCollisionMapSetRect(screen.window, 0, 0, 10, 10, 3);
}

namespace {

// The two planes of a view map kept as plain pixels, in window coordinates over the view and
// its margins: what the map's answers must be.
struct PixelMap {
    int left, top, width, height;
    std::vector<uint8_t> bits[2];
    PixelMap(int l, int t, int w, int h) : left(l), top(t), width(w), height(h) {
        for (auto& plane : bits) plane.assign(size_t(w) * size_t(h), 0);
    }
    bool inside(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
    uint8_t& at(int p, int x, int y) { return bits[p][size_t(y - top) * size_t(width) + size_t(x - left)]; }
    void rect(int x1, int y1, int x2, int y2, int value) { // corners inclusive, both planes
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (inside(x, y))
                    for (int p = 0; p < 2; ++p) at(p, x, y) = uint8_t(value >> p & 1);
    }
    void picture(const std::vector<std::string>& rows, int x0, int y0, int value) { // its set pixels
        for (int y = 0; y < int(rows.size()); ++y)
            for (int x = 0; x < int(rows[size_t(y)].size()); ++x)
                if (rows[size_t(y)][size_t(x)] != '.' && inside(x0 + x, y0 + y))
                    for (int p = 0; p < 2; ++p) at(p, x0 + x, y0 + y) = uint8_t(value >> p & 1);
    }
    void scroll(int dx, int dy) {
        PixelMap moved(left, top, width, height);
        for (int p = 0; p < 2; ++p)
            for (int y = top; y < top + height; ++y)
                for (int x = left; x < left + width; ++x)
                    if (inside(x - dx, y - dy)) moved.at(p, x, y) = at(p, x - dx, y - dy);
        for (int p = 0; p < 2; ++p) bits[p] = moved.bits[p];
    }
    // The probe's rows from `skip` on, its top-left corner at (x0, y0).
    bool meets(const std::vector<std::string>& rows, int x0, int y0, int skip, int p) {
        for (int y = skip; y < int(rows.size()); ++y)
            for (int x = 0; x < int(rows[size_t(y)].size()); ++x)
                if (rows[size_t(y)][size_t(x)] != '.' && inside(x0 + x, y0 + y) && at(p, x0 + x, y0 + y))
                    return true;
        return false;
    }
    bool meetsRect(int x0, int y0, int w, int h, int p) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (inside(x, y) && at(p, x, y)) return true;
        return false;
    }
};

std::string Joined(const std::vector<std::string>& rows) {
    std::string all;
    for (const std::string& row : rows) all += row + "\n";
    return all;
}

} // namespace

// Tests of a wide, tall map answer from where bits are, whatever wrote, cleared or scrolled them:
// rectangles across word columns and runs of rows, a clear beside set bits of the same rows, a
// picture, and scrolls both ways.
TEST(WindowCollisionMap, TestsAnswerWhereverWritesClearsAndScrollsLeftBits) {
    constexpr int kMarginX = 30, kMarginY = 12, kWidth = 150, kHeight = 40;
    Screen screen(kWidth, kHeight);
    ZsWindow* w = screen.window;
    ZsWindowSetScrollMargins(w, kMarginX, kMarginY, 3);
    ZsCollisionMapReset(w, 0);
    PixelMap model(-kMarginX, -kMarginY, kWidth + 2 * kMarginX, kHeight + 2 * kMarginY);
    const std::vector<std::string> probe = {"x.........", ".x........", "..x.......", "...x......",
                                            "....x.....", ".....x....", "xxxxxxxxxx", "x........x",
                                            "x........x", "x........x", "x........x", "xxxxxxxxxx"};
    const int probeImage = AddImage(screen.bank, Joined(probe));
    const ZsMask* probeMask = ZsImageGetMask(screen.bank, probeImage, 0);
    ASSERT_NE(probeMask, nullptr);
    // Wider than a word: its bits reach the plane through two or three of its word columns.
    const std::vector<std::string> wide = {"x" + std::string(62, '.') + "xx" + std::string(4, '.') + "x",
                                           std::string(69, '.') + "x",
                                           std::string(30, '.') + "x" + std::string(39, '.')};
    const int wideImage = AddImage(screen.bank, Joined(wide));
    const ZsMask* wideMask = ZsImageGetMask(screen.bank, wideImage, 0);
    ASSERT_NE(wideMask, nullptr);
    const std::vector<std::string> ring = {"..aaaa..", ".a....a.", "a......a", "a......a", ".a....a.", "..aaaa.."};
    const int ringImage = AddImage(screen.bank, Joined(ring));

    auto check = [&](const char* after) {
        for (int y = -kMarginY - 14; y < kHeight + kMarginY + 2; y += 3)
            for (int x = -kMarginX - 12; x < kWidth + kMarginX + 2; x += 5)
                for (int p = 0; p < 2; ++p) {
                    for (int skip : {0, 7}) {
                        const bool expected = model.meets(probe, x, y, skip, p);
                        if (ZsCollisionMapTestMask(w, probeMask, x, y, skip, p) != int(expected)) {
                            ADD_FAILURE() << after << ": probe at " << x << "," << y << " from row " << skip
                                          << " on plane " << p << " should answer " << expected;
                            return;
                        }
                    }
                    if (ZsCollisionMapTestMask(w, wideMask, x - 40, y, 0, p) !=
                        int(model.meets(wide, x - 40, y, 0, p))) {
                        ADD_FAILURE() << after << ": wide probe at " << x - 40 << "," << y << " on plane " << p;
                        return;
                    }
                    if (ZsCollisionMapTestRect(w, x, y, 7, 5, p) != int(model.meetsRect(x, y, 7, 5, p))) {
                        ADD_FAILURE() << after << ": rectangle at " << x << "," << y << " on plane " << p;
                        return;
                    }
                }
    };
    check("an empty map");
    // Across the word column at plane x 64 and 128, and across runs of eight plane rows.
    ZsCollisionMapSetRect(w, 30, -3, 36, 6, 3);
    ZsCollisionMapSetRect(w, 95, 20, 100, 20, 3);
    ZsCollisionMapSetRect(w, -30, 50, 179, 51, 2); // a platform along the bottom margin
    model.rect(30, -3, 36, 6, 3), model.rect(95, 20, 100, 20, 3), model.rect(-30, 50, 179, 51, 2);
    check("rectangles");
    // Rows of one run written apart, then the upper ones cleared: the lower ones still count.
    ZsCollisionMapSetRect(w, 10, 12, 20, 13, 3);
    ZsCollisionMapSetRect(w, 10, 17, 20, 18, 3);
    ZsCollisionMapSetRect(w, 8, 11, 22, 14, 0);
    model.rect(10, 12, 20, 13, 3), model.rect(10, 17, 20, 18, 3), model.rect(8, 11, 22, 14, 0);
    check("a clear beside set rows");
    ZsCollisionMapSetImage(w, ringImage, 60, 28, 3);
    ZsCollisionMapSetImage(w, ringImage, 120, -12, 3);
    model.picture(ring, 60, 28, 3), model.picture(ring, 120, -12, 3);
    check("pictures");
    ZsCollisionMapSetImage(w, ringImage, 60, 28, 0);
    model.picture(ring, 60, 28, 0);
    check("a picture cleared");
    for (auto [dx, dy] : {std::pair{3, 0}, {-70, 5}, {64, -9}, {1, 1}, {-2, -30}}) {
        ASSERT_EQ(ZsWindowScroll(w, dx > 0 ? dx : 0, dy > 0 ? dy : 0, dx < 0 ? -dx : 0, dy < 0 ? -dy : 0, 0, 0), 0);
        model.scroll(dx, dy);
        check(("a scroll by " + std::to_string(dx) + "," + std::to_string(dy)).c_str());
    }
    // A long run of small scrolls, there and back.
    for (int i = 0; i < 20; ++i) {
        const int dx = i < 10 ? 2 : -3, dy = i % 2 ? 1 : -2;
        ASSERT_EQ(ZsWindowScroll(w, dx > 0 ? dx : 0, dy > 0 ? dy : 0, dx < 0 ? -dx : 0, dy < 0 ? -dy : 0, 0, 0), 0);
        model.scroll(dx, dy);
        if (i % 5 == 4) check(("scroll " + std::to_string(i + 1) + " of a run").c_str());
    }
}

TEST(WindowObjects, AFrameWindowPresentsInsideItsMainWindowAndStretches) {
    Screen main(40, 30);
    main.Update();
    ZsWindowDescriptor d;
    d.className = "ZsTestWindow";
    d.style = kPlStyleChild | kPlStyleVisible;
    d.parent = ZsWindowGetHwnd(main.window);
    d.menuOrId = 300;
    d.x = 10, d.y = 5, d.width = 4, d.height = 2;
    ZsWindow* frame = ZsWindowCreate(main.bank, &d);
    ASSERT_FALSE(ZsHandleFailed(frame));
    ZsSurface surface;
    ZsSurfaceInit(&surface);
    ZsSurfaceCreate(&surface, 4, 2, nullptr);
    ZsSurfaceFill(&surface, Colour('q'));
    ZsSurfaceSetPixel(&surface, 3, 1, Colour('r'));
    ZsWindowSetSurface(frame, &surface);
    ZsWindowRedrawAll(frame);

    auto at = [&](int x, int y) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(PlReadPresented(ZsWindowGetHwnd(frame), &pixels, &w, &h));
        return Letter(ZsPixelToColour(pixels[size_t(y) * w + x]));
    };
    EXPECT_EQ(at(10, 5), 'q');
    EXPECT_EQ(at(13, 6), 'r');
    EXPECT_EQ(at(14, 6), 'z') << "the main window's own display around it";

    // A stretched frame window shows its display scaled to its client area.
    ZsWindowSetFlags(frame, kZsWindowStretch);
    ASSERT_TRUE(PlSetWindowPos(ZsWindowGetHwnd(frame), nullptr, 10, 5, 8, 4, kPlPosNoZOrder));
    ZsWindowRefresh(frame);
    EXPECT_EQ(at(16, 7), 'r');
    EXPECT_EQ(at(17, 8), 'r');
    EXPECT_EQ(at(15, 8), 'q');
    ZsRect view;
    ZsWindowGetRect(frame, &view);
    EXPECT_EQ(view.right, 4) << "the visible area stays the surface's";

    // A frame window that goes leaves its last picture in the main window, copied before its
    // display is freed.
    ZsWindowSetFlags(frame, 0);
    ASSERT_TRUE(PlSetWindowPos(ZsWindowGetHwnd(frame), nullptr, 10, 5, 4, 2, kPlPosNoZOrder));
    ZsWindowRedrawAll(frame);
    ZsWindowRedrawAll(frame);
    ZsWindowDestroy(frame);
    ZsSurfaceFree(&surface);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(PlReadPresented(ZsWindowGetHwnd(main.window), &pixels, &w, &h));
    EXPECT_EQ(Letter(ZsPixelToColour(pixels[size_t(6) * w + 13])), 'r');
}

// A top-level window is given no larger outer size than its size limits that are positive; the
// limits are the descriptor's at first and change when set.
TEST(WindowObjects, SizeLimitsBoundATopLevelWindow) {
    static const bool registered = PlRegisterClass({"ZsTestWindow", ZsWindowDefProc, 0, 0, 0}) || true;
    (void)registered;
    ZsInstance* bank = ZsInstanceCreate(nullptr, 0);
    ZsWindowDescriptor d;
    d.className = "ZsTestWindow";
    d.style = kPlStyleOverlappedWindow;
    d.width = 100, d.height = 80;
    d.maxWidth = 300, d.maxHeight = -1;
    ZsWindow* w = ZsWindowCreate(bank, &d);
    ASSERT_FALSE(ZsHandleFailed(w));
    int32_t maxWidth = 0, maxHeight = 0;
    ZsWindowGetSizeLimits(w, &maxWidth, &maxHeight);
    EXPECT_EQ(maxWidth, 300);
    EXPECT_EQ(maxHeight, -1);
    PlWindow* hwnd = ZsWindowGetHwnd(w);
    PlRect r{};
    PlSetWindowPos(hwnd, nullptr, 0, 0, 500, 400, kPlPosNoZOrder);
    PlGetWindowRect(hwnd, &r);
    EXPECT_EQ(r.Width(), 300);
    EXPECT_EQ(r.Height(), 400) << "a limit of 0 or less limits nothing";
    ZsWindowSetSizeLimits(w, 450, 350);
    PlSetWindowPos(hwnd, nullptr, 0, 0, 500, 400, kPlPosNoZOrder);
    PlGetWindowRect(hwnd, &r);
    EXPECT_EQ(r.Width(), 450);
    EXPECT_EQ(r.Height(), 350);
    ZsWindowDestroy(w);
    ZsInstanceFree(bank);
}

#include "WindowTestSupport.h"

#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsCollisionMap.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace zs_test;

namespace {

std::vector<ZsSprite*> Order(ZsWindow* w, int layer = -1, int flags = 0) {
    std::vector<ZsSprite*> order;
    for (ZsSprite* s = ZsWindowFirstSprite(w, layer, 0); s; s = ZsWindowNextSprite(w, s, flags))
        order.push_back(s);
    return order;
}

// Owner-drawn sprites of the tests: a journal of calls, and a routine that does what the test
// gives it. The user data is the Owner.
struct Owner {
    char letter = 'a';
    std::vector<int> codes;
    std::function<void(ZsSprite*, int)> also;
    const ZsMask* mask = nullptr;
};

intptr_t OwnerRoutine(ZsSprite* sprite, int code, intptr_t) {
    Owner* owner = static_cast<Owner*>(ZsSpriteGetUserData(sprite));
    owner->codes.push_back(code);
    if (code == kZsSpriteDisplay) {
        ZsSurface* target = ZsWindowGetSurface(sprite->window);
        ZsRect r;
        ZsSpriteGetRect(sprite->window, sprite, &r);
        ZsSurfaceFillRect(target, r.left, r.top, r.right - r.left, r.bottom - r.top, Colour(owner->letter));
        ZsWindowInvalidate(sprite->window, &r); // ignored: the display is being made
    }
    if (owner->also) owner->also(sprite, code);
    return code == kZsSpriteMask ? reinterpret_cast<intptr_t>(owner->mask) : 0;
}

} // namespace

TEST(SpriteOrder, LayersZOrdersAndAgeDecideAndMovesPlaceDirectly) {
    Screen screen(4, 4);
    const int dot = AddImage(screen.bank, "a\n");
    ZsWindow* w = screen.window;
    ZsSprite* a = ZsSpriteCreateImage(w, 0, 0, dot, 2, 0, 0, 0, nullptr);
    ZsSprite* b = ZsSpriteCreateImage(w, 0, 0, dot, 1, 9, 0, 0, nullptr);
    ZsSprite* c = ZsSpriteCreateImage(w, 0, 0, dot, 1, 3, 0, 0, nullptr);
    ZsSprite* d = ZsSpriteCreateImage(w, 0, 0, dot, 1, 3, 0, 0, nullptr); // newer: in front of c
    EXPECT_EQ(Order(w), (std::vector<ZsSprite*>{c, d, b, a}));
    EXPECT_EQ(Order(w, 1, 2), (std::vector<ZsSprite*>{c, d, b}));

    ZsSpriteMoveBefore(w, a, c); // directly in front of c, on its layer
    EXPECT_EQ(Order(w), (std::vector<ZsSprite*>{c, a, d, b}));
    EXPECT_EQ(ZsSpriteGetLayer(w, a), 1);
    ZsSpriteMoveBehind(w, b, c);
    EXPECT_EQ(Order(w), (std::vector<ZsSprite*>{b, c, a, d}));
    ZsSpriteToFront(w, c);
    EXPECT_EQ(Order(w), (std::vector<ZsSprite*>{b, a, d, c}));
    ZsSpriteToBack(w, d);
    EXPECT_EQ(Order(w), (std::vector<ZsSprite*>{d, b, a, c}));

    // Many placements between the same two sprites run out of room and spread the order out.
    for (int i = 0; i < 40; ++i) ZsSpriteMoveBefore(w, i % 2 ? a : c, b);
    EXPECT_EQ(Order(w), (std::vector<ZsSprite*>{d, b, a, c}));

    // The player writes a z-order directly; the next walk sees it.
    d->zOrder = 1000;
    EXPECT_EQ(Order(w).back(), d);
    EXPECT_EQ(ZsSpriteGetLayer(w, reinterpret_cast<ZsSprite*>(&screen)), -1) << "a foreign handle is refused";
}

// A z-order the player writes directly takes effect at the next display update: the sprites that
// change place are drawn again, in the new order.
TEST(SpriteOrder, AZOrderWrittenDirectlyShowsAtTheNextUpdate) {
    Screen screen(3, 1);
    ZsWindow* w = screen.window;
    ZsSprite* back = ZsSpriteCreateImage(w, 0, 0, AddImage(screen.bank, "aa\n"), 1, 0, 0, 0, nullptr);
    ZsSprite* front = ZsSpriteCreateImage(w, 1, 0, AddImage(screen.bank, "b\n"), 1, 5, 0, 0, nullptr);
    ASSERT_TRUE(back && front);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "abz\n");
    back->zOrder = 10;
    screen.Update();
    EXPECT_EQ(screen.Shown(), "aaz\n");
}

TEST(SpriteDrawing, InkEffectsScalingAndRotationArePixelExact) {
    Screen screen(5, 4);
    const int bar = AddImage(screen.bank, "abc\n", 0, 0);
    ZsSprite* turned = ZsSpriteCreateImage(screen.window, 0, 0, bar, 0, 0, 0, 0, nullptr);
    ZsSpriteUpdateImage(screen.window, turned, 0, 3, bar, 1, 1, 0, 90, 0); // a quarter turn about (0, 0)
    ZsSprite* doubled = ZsSpriteCreateImage(screen.window, 2, 0, bar, 0, 1, 0, 0, nullptr);
    ZsSpriteUpdateImage(screen.window, doubled, 2, 3, bar, 1, 2, 0, 0, 0); // twice as high
    screen.Update();
    EXPECT_EQ(screen.Shown(), "czzzz\n"
                              "bzzzz\n"
                              "azzzz\n"
                              "zzabc\n");
    const std::string drawn = screen.Shown();
    ZsRect r;
    ASSERT_EQ(ZsSpriteGetRect(screen.window, doubled, &r), 1);
    EXPECT_EQ(r.bottom - r.top, 2);
    EXPECT_EQ(drawn, screen.Fresh());

    // Ink effects of the sprite: a blend over the background, then an xor.
    Screen ink(1, 1, 'p');
    const int white = ZsImageAdd(ink.bank, 1, 1, 0, 0, 0, 0, kZsNoColour, 0,
                                 std::vector<uint32_t>{0xFFFFFFFF}.data(), 4, nullptr);
    ZsSprite* s = ZsSpriteCreateImage(ink.window, 0, 0, white, 0, 0, 0, 0, nullptr);
    ZsSpriteSetEffect(ink.window, s, kZsInkBlend, 64);
    ink.Update();
    const uint32_t paper = Colour('p') & 0xFF;
    EXPECT_NEAR(int(ZsSurfaceGetPixel(ZsWindowGetDisplay(ink.window), 0, 0) & 0xFF), int(paper + 0xFF) / 2,
                1);
    ZsSpriteSetEffect(ink.window, s, kZsInkXor, 0);
    ink.Update();
    EXPECT_EQ(ZsSurfaceGetPixel(ZsWindowGetDisplay(ink.window), 0, 0), Colour('p') ^ 0xFFFFFF);
    ZsSpriteShow(ink.window, s, 0);
    ink.Update();
    EXPECT_EQ(ZsSurfaceGetPixel(ZsWindowGetDisplay(ink.window), 0, 0), Colour('p'));
}

// A sprite draws the image its number names at each move: another image it is given, and a new
// image given the number of one that went while the sprite showed it.
TEST(SpriteDrawing, ASpriteDrawsTheImageItsNumberNamesNow) {
    Screen screen(4, 2);
    ZsWindow* w = screen.window;
    const int image = AddImage(screen.bank, "aa\n"), other = AddImage(screen.bank, "c\n");
    ZsSprite* s = ZsSpriteCreateImage(w, 0, 0, image, 0, 0, 0, kZsSpriteTopLeft, nullptr);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "aazz\nzzzz\n");
    ZsSpriteSetImage(w, s, 0, 1, other);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zzzz\nczzz\n");
    ZsSpriteSetImage(w, s, 0, 0, image);
    ASSERT_EQ(ZsImageRelease(screen.bank, image), 0);
    ASSERT_EQ(AddImage(screen.bank, "bbb\nbbb\n"), image) << "the number is given again";
    ZsSpriteSetImage(w, s, 1, 0, image);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zbbb\nzbbb\n");
    ZsRect r;
    ASSERT_EQ(ZsSpriteGetRect(w, s, &r), 1);
    EXPECT_EQ(r.right - r.left, 3);
    EXPECT_EQ(r.bottom - r.top, 2);

    // Images that come, go or change under sprites left alone show at the next redraw: a new
    // image in the number, and new pixels of an image shown scaled.
    ASSERT_EQ(ZsImageRelease(screen.bank, image), 0);
    ASSERT_EQ(AddImage(screen.bank, "d\n"), image);
    ZsSpriteRedraw(w, nullptr, 0);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zdzz\nzzzz\n");
    ZsSpriteUpdateImage(w, s, 0, 0, other, 2, 2, 0, 0, 0);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "cczz\ncczz\n");
    ZsSurface pixels;
    ASSERT_EQ(ZsImageLock(screen.bank, other, &pixels, 0), 1);
    ZsSurfaceSetPixel(&pixels, 0, 0, Colour('e'));
    ZsImageUnlock(screen.bank, other, &pixels);
    ZsSpriteRedraw(w, nullptr, 0);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "eezz\neezz\n");
}

// A sprite moved to a new place (nothing else of it asked to change) is placed by the image its
// number names then and by its placing flag then, and leaves the view clean where it was, from
// inside the view or beyond it.
TEST(SpriteDrawing, AMovedSpriteTakesItsImageAndPlacingAsTheyAreNow) {
    struct Case {
        const char* name;
        int fromX;                                     // where it starts, y 0
        std::function<void(Screen&, ZsSprite*, int&)> before; // done before the move (image number in/out)
        int toX;
        const char* shown;
        int width;
    };
    const Case cases[] = {
        {"within the view", 0, nullptr, 1, "zaaz\nzzzz\n", 2},
        {"from beyond the view into it", -9, nullptr, 2, "zzaa\nzzzz\n", 2},
        {"out of the view", 1, nullptr, 9, "zzzz\nzzzz\n", 2},
        {"after its image was replaced", 0,
         [](Screen& screen, ZsSprite*, int& image) {
             ASSERT_EQ(ZsImageRelease(screen.bank, image), 0);
             ASSERT_EQ(AddImage(screen.bank, "bbb\nbbb\n", 1, 0), image);
         },
         1, "zbbb\nzbbb\n", 3},
        {"after its placing flag was written", 0,
         [](Screen&, ZsSprite* s, int&) { s->flags |= kZsSpriteTopLeft; }, 2, "zzaa\nzzzz\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(4, 2);
        ZsWindow* w = screen.window;
        int image = AddImage(screen.bank, "aa\n", 1, 0); // hot spot one pixel in
        ZsSprite* s = ZsSpriteCreateImage(w, c.fromX + 1, 0, image, 0, 0, 0, 0, nullptr);
        ASSERT_TRUE(s);
        screen.Update();
        if (c.before) c.before(screen, s, image);
        const int x = s->flags & kZsSpriteTopLeft ? c.toX : c.toX + 1;
        ZsSpriteUpdateImage(w, s, x, 0, image, 1, 1, 0, 0, 0);
        screen.Update();
        EXPECT_EQ(screen.Shown(), c.shown);
        ZsRect r;
        ASSERT_EQ(ZsSpriteGetRect(w, s, &r), 1);
        EXPECT_EQ(r.left, c.toX);
        EXPECT_EQ(r.right - r.left, c.width);
    }
}

// The player writes a sprite's flags directly: the placing flag takes effect where the sprite is
// drawn next, though nothing of the library was called.
TEST(SpriteDrawing, APlacingFlagWrittenDirectlyShowsAtTheNextRedraw) {
    Screen screen(4, 3);
    ZsWindow* w = screen.window;
    ZsSprite* s = ZsSpriteCreateImage(w, 2, 2, AddImage(screen.bank, "aa\naa\n", 1, 1), 0, 0, 0, 0, nullptr);
    ASSERT_TRUE(s);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zzzz\nzaaz\nzaaz\n");
    s->flags |= kZsSpriteTopLeft;
    ZsSpriteRedraw(w, nullptr, 0);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zzzz\nzzzz\nzzaa\n");
}

TEST(SpriteDrawing, OwnerDrawnSpritesDrawInTheirPlaceAmongTheOthers) {
    Screen screen(4, 2);
    const int top = AddImage(screen.bank, "bb\n");
    Owner owner;
    owner.letter = 'c';
    ZsSprite* drawn =
        ZsSpriteCreate(screen.window, 0, 0, 3, 2, 0, 0, 0, kZsSpriteOwnerDrawn, &owner, OwnerRoutine);
    ZsSpriteCreateImage(screen.window, 1, 1, top, 0, 1, 0, 0, nullptr);
    ASSERT_NE(drawn, nullptr);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "cccz\ncbbz\n");
    EXPECT_EQ(owner.codes, std::vector<int>{kZsSpriteDisplay}) << "drawn whole, once";
    const uint64_t presents = ZsWindowPresentCount(screen.window);
    screen.Update();
    EXPECT_EQ(ZsWindowPresentCount(screen.window), presents) << "its invalidation did not mark it again";
    EXPECT_EQ(owner.codes.size(), 1u);

    // Sprites that keep their own background are told to put it back and to keep it.
    Owner own;
    ZsSprite* keeper =
        ZsSpriteCreate(screen.window, 3, 0, 4, 1, 0, 5, 0, kZsSpriteOwnBackground, &own, OwnerRoutine);
    screen.Update();
    ZsSpriteRedraw(screen.window, keeper, 1);
    screen.Update();
    EXPECT_EQ(own.codes, (std::vector<int>{kZsSpriteSave, kZsSpriteDisplay, kZsSpriteRestore, kZsSpriteSave,
                                           kZsSpriteDisplay}));
}

// Backdrop sprites that stand still are kept drawn over the background between updates. The
// same scene made of plain sprites, which are always drawn again, is the reference: whatever
// changes, both show the same at every update, also where only part of a change is damaged.
TEST(SpriteDrawing, KeptBackdropsShowWhatPlainSpritesShow) {
    struct Scene {
        Screen screen{6, 3};
        ZsSurface other{};
        int low = 0, high = 0, dot = 0;
        ZsSprite *left = nullptr, *right = nullptr, *mover = nullptr;
        int step = 0;
        explicit Scene(uint32_t backdrop) {
            ZsWindow* w = screen.window;
            low = AddImage(screen.bank, "aaa\naaa\n");
            high = AddImage(screen.bank, "bb\nbb\n");
            dot = AddImage(screen.bank, "c.\n"); // its see-through half shows what is under it
            left = ZsSpriteCreateImage(w, 0, 0, low, 1, 0, 0, backdrop | kZsSpriteTopLeft, nullptr);
            right = ZsSpriteCreateImage(w, 2, 1, high, 1, 1, 0, backdrop | kZsSpriteTopLeft, nullptr);
            mover = ZsSpriteCreateImage(w, 5, 0, dot, 2, 0, 0, kZsSpriteTopLeft, nullptr);
            ZsSurfaceInit(&other);
            ZsSurfaceCreate(&other, 6, 3, nullptr);
            ZsSurfaceFill(&other, Colour('y'));
        }
        ~Scene() {
            ZsWindowSetSurface(screen.window, &screen.background);
            ZsSurfaceFree(&other);
        }
        // The mover sweeps the view, one place a loop, row by row.
        void Loop() {
            ++step;
            ZsSpriteSetImage(screen.window, mover, 5 - step % 6, step / 6 % 3, dot);
            screen.Update();
        }
    };
    const std::vector<std::pair<const char*, std::function<void(Scene&)>>> changes = {
        {"a backdrop moves", [](Scene& s) { ZsSpriteSetImage(s.screen.window, s.left, 1, 1, s.low); }},
        {"a backdrop is hidden", [](Scene& s) { ZsSpriteShow(s.screen.window, s.right, 0); }},
        {"a backdrop is deleted", [](Scene& s) { ZsSpriteDelete(s.screen.window, s.left); }},
        {"a sprite goes under them",
         [](Scene& s) {
             ZsSpriteCreateImage(s.screen.window, 1, 0, s.dot, 0, 0, 0, kZsSpriteTopLeft, nullptr);
         }},
        {"a new backdrop over them",
         [](Scene& s) {
             ZsSpriteCreateImage(s.screen.window, 0, 1, s.dot, 1, 5, 0, kZsSpriteBackdrop | kZsSpriteTopLeft,
                                 nullptr);
         }},
        {"the background is drawn and invalidated",
         [](Scene& s) {
             ZsSurfaceFillRect(&s.screen.background, 1, 0, 4, 2, Colour('e'));
             const ZsRect r{1, 0, 5, 2};
             ZsWindowInvalidate(s.screen.window, &r);
         }},
        {"the window fills its background",
         [](Scene& s) { ZsWindowFillRect(s.screen.window, 0, 2, 5, 2, Colour('f')); }},
        {"another background", [](Scene& s) { ZsWindowSetSurface(s.screen.window, &s.other); }},
        {"the background colour", [](Scene& s) { ZsWindowSetSurface(s.screen.window, nullptr); }},
        // Written directly, without damage: only where the mover passes does it show.
        {"the player hides one by its flags", [](Scene& s) { s.right->flags |= kZsSpriteHidden; }},
        {"the player reorders them", [](Scene& s) { s.right->zOrder = -1; }},
        {"a backdrop's image is drawn into",
         [](Scene& s) {
             ZsSurface pixels;
             ASSERT_EQ(ZsImageLock(s.screen.bank, s.low, &pixels, 0), 1);
             ZsSurfaceFillRect(&pixels, 0, 0, 3, 1, Colour('g'));
             ZsImageUnlock(s.screen.bank, s.low, &pixels);
         }},
    };
    for (const auto& [name, change] : changes) {
        Scene kept(kZsSpriteBackdrop), plain(0);
        for (int i = 0; i < 3; ++i) kept.Loop(), plain.Loop();
        ASSERT_EQ(kept.screen.Shown(), plain.screen.Shown()) << name;
        change(kept), change(plain);
        for (int i = 0; i < 14; ++i) {
            kept.Loop(), plain.Loop();
            ASSERT_EQ(kept.screen.Shown(), plain.screen.Shown()) << name << ", loop " << i;
        }
    }
}

TEST(SpriteDeletion, DeferredDeletesKeepTheRecordUntilTheRoutineIsTold) {
    Screen screen(4, 1);
    Owner first, second;
    ZsSprite* old = ZsSpriteCreate(screen.window, 0, 0, 2, 1, 0, 7, 0, 0, &first, OwnerRoutine);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "aazz\n");

    // A transition replaces the sprite: the old one is deleted deferred, the new one takes its place.
    ZsSpriteDelete(screen.window, old);
    ZsSprite* replacement = ZsSpriteCreate(screen.window, 1, 0, 3, 1, 0, 0, 0, 0, &second, OwnerRoutine);
    second.letter = 'b';
    old->flags |= 0x4; // the player's mark on a record that is being replaced
    ZsSpriteMoveBefore(screen.window, replacement, old);
    EXPECT_EQ(replacement->zOrder, 7);
    EXPECT_EQ(first.codes, std::vector<int>{kZsSpriteDisplay}) << "not told before the update";
    ZsWindowBeginUpdate(screen.window);
    first.also = [](ZsSprite* s, int code) {
        if (code == kZsSpriteDestroyed) {
            EXPECT_EQ(s->flags & 0x4, 0x4u) << "the record is valid while told";
        }
    };
    ZsWindowUpdateSprites(screen.window);
    EXPECT_EQ(first.codes.back(), kZsSpriteDestroyed);
    ZsWindowDrawSprites(screen.window);
    ZsWindowRefresh(screen.window);
    EXPECT_EQ(screen.Shown(), "zbbz\n");
    EXPECT_EQ(Order(screen.window), std::vector<ZsSprite*>{replacement});
    ZsSpriteDeleteNow(screen.window, replacement);
    screen.Update();
    EXPECT_EQ(second.codes, std::vector<int>{kZsSpriteDisplay}) << "deleted at once: not told";
    EXPECT_EQ(ZsWindowSpriteCount(screen.window), 0);
}

TEST(SpriteDeletion, RoutinesMayDeleteAndCreateSpritesWhileBeingCalled) {
    Screen screen(6, 1);
    const int dot = AddImage(screen.bank, "e\n");
    Owner killer, victim, creator;
    ZsSprite* victimSprite = ZsSpriteCreate(screen.window, 4, 0, 5, 1, 0, 9, 0, 0, &victim, OwnerRoutine);
    ZsSprite* fastVictim = ZsSpriteCreateImage(screen.window, 5, 0, dot, 0, 9, 0, 0, nullptr);
    killer.also = [&](ZsSprite* s, int code) {
        if (code != kZsSpriteDisplay) return;
        ZsSpriteDelete(s->window, victimSprite);  // later in this walk
        ZsSpriteDeleteNow(s->window, fastVictim); // freed after the walk
        ZsSpriteDeleteNow(s->window, s);          // itself
    };
    creator.letter = 'c';
    std::vector<ZsSprite*> made;
    creator.also = [&](ZsSprite* s, int code) {
        if (code == kZsSpriteDestroyed)
            made.push_back(ZsSpriteCreateImage(s->window, 3, 0, dot, 0, 0, 0, 0, nullptr));
    };
    ZsSpriteCreate(screen.window, 0, 0, 1, 1, 0, 0, 0, 0, &killer, OwnerRoutine);
    ZsSprite* creatorSprite = ZsSpriteCreate(screen.window, 2, 0, 3, 1, 0, 1, 0, 0, &creator, OwnerRoutine);
    screen.Update();
    EXPECT_TRUE(victim.codes.empty()) << "deleted before its turn: not drawn";
    ZsSpriteDelete(screen.window, creatorSprite);
    screen.Update(); // code 3 reaches the victim and the creator, which makes a sprite then
    EXPECT_EQ(victim.codes, std::vector<int>{kZsSpriteDestroyed});
    ASSERT_EQ(made.size(), 1u);
    ASSERT_NE(made[0], nullptr);
    screen.Update();
    EXPECT_EQ(screen.Shown(), screen.Fresh());
    EXPECT_EQ(screen.Shown(), "zzzezz\n");
    EXPECT_EQ(Order(screen.window), made);

    // Clearing the window tells deferred routines only when asked to.
    Owner told;
    ZsSpriteCreate(screen.window, 0, 0, 1, 1, 0, 0, 0, 0, &told, OwnerRoutine);
    ZsWindowResetSprites(screen.window, 0);
    EXPECT_EQ(told.codes, std::vector<int>{kZsSpriteDestroyed});
    Owner silent;
    ZsSpriteCreate(screen.window, 0, 0, 1, 1, 0, 0, 0, 0, &silent, OwnerRoutine);
    ZsWindowDeleteAllSprites(screen.window);
    EXPECT_TRUE(silent.codes.empty());
}

TEST(SpriteCollisions, ShapesMeetByMaskOrBoxAndOnlyBetweenObjects) {
    Screen screen(20, 20);
    // A diamond: its corners are see-through.
    const int diamond = AddImage(screen.bank, ".a.\naaa\n.a.\n", 1, 1);
    ZsWindow* w = screen.window;
    ZsSprite* me = ZsSpriteCreateImage(w, 5, 5, diamond, 0, 0, 0, kZsSpriteCollides, nullptr);
    ZsSprite* corner =
        ZsSpriteCreateImage(w, 7, 7, diamond, 0, 0, 0, kZsSpriteCollides, nullptr); // corners touch
    ZsSprite* side = ZsSpriteCreateImage(w, 7, 5, diamond, 0, 0, 0, kZsSpriteCollides, nullptr); // tips meet
    // Its box reaches a solid pixel of mine where its own pixel is see-through.
    ZsSprite* boxed =
        ZsSpriteCreateImage(w, 3, 4, diamond, 0, 0, 0, kZsSpriteCollides | kZsSpriteBox, nullptr);
    ZsSpriteCreateImage(w, 5, 5, diamond, 0, 0, 0, kZsSpriteCollides | kZsSpriteObstacle | kZsSpriteBackdrop,
                        nullptr);
    ZsSpriteCreateImage(w, 5, 5, diamond, 0, 0, 0, 0, nullptr); // does not take part
    ZsSprite* hidden = ZsSpriteCreateImage(w, 5, 6, diamond, 0, 0, 0, kZsSpriteCollides, nullptr);
    ZsSpriteShow(w, hidden, 0);
    ZsSprite* found[8] = {};
    const int n = ZsSpriteCollisionList(w, me, found, 8, 0, 5, 5, 0, 1, 1);
    std::vector<ZsSprite*> hits(found, found + std::min(n, 8));
    EXPECT_EQ(hits, (std::vector<ZsSprite*>{side, boxed, hidden}))
        << "corners miss; hidden objects still collide";
    (void)corner;

    ZsSpriteSetOption(w, side, 0);
    EXPECT_EQ(ZsSpriteCollisionList(w, me, found, 8, 0, 5, 5, 0, 1, 1), 2);
    EXPECT_EQ(ZsSpriteCollisionList(w, me, nullptr, 0, 0, 15, 15, 0, 1, 1), 0) << "moved away";
    EXPECT_EQ(ZsSpriteCollisionList(w, me, found, 1, 0, 5, 5, 0, 3, 3), 3) << "scaled up, more is touched";

    // An owner-drawn object answers its mask through code 4.
    Owner shaped;
    ZsMask half{};
    ASSERT_EQ(ZsMaskCreate(&half, 4, 4), 0);
    ZsMaskSetRect(&half, 2, 0, 4, 4, 1);
    shaped.mask = &half;
    ZsSprite* owned = ZsSpriteCreate(w, 10, 10, 14, 14, 0, 0, 0, kZsSpriteCollides, &shaped, OwnerRoutine);
    EXPECT_EQ(ZsSpriteCollisionList(w, me, found, 8, 0, 10, 11, 0, 1, 1), 0) << "over the empty half";
    EXPECT_EQ(ZsSpriteCollisionList(w, me, found, 8, 0, 13, 11, 0, 1, 1), 1);
    EXPECT_EQ(found[0], owned);
    ZsSpriteDeleteNow(w, owned);
    ZsMaskFree(&half);
}

TEST(SpriteCollisions, PointsRectanglesAndTheBackground) {
    Screen screen(20, 20);
    ZsWindow* w = screen.window;
    const int diamond = AddImage(screen.bank, ".a.\naaa\n.a.\n", 1, 1);
    const int block = AddImage(screen.bank, "bbbb\nbbbb\n");
    ZsSprite* low = ZsSpriteCreateImage(w, 5, 5, diamond, 0, 0, 0, 0, nullptr);
    ZsSprite* high = ZsSpriteCreateImage(w, 5, 5, diamond, 0, 1, 0, 0, nullptr);
    EXPECT_EQ(ZsWindowSpriteAtPoint(w, nullptr, -1, 5, 5, kZsFindAny), high) << "frontmost first";
    EXPECT_EQ(ZsWindowSpriteAtPoint(w, high, -1, 5, 5, kZsFindAny), low);
    EXPECT_EQ(ZsWindowSpriteAtPoint(w, low, -1, 5, 5, kZsFindAny), nullptr);
    EXPECT_EQ(ZsWindowSpriteAtPoint(w, nullptr, -1, 4, 4, kZsFindAny), nullptr) << "a see-through corner";

    // Backdrop obstacles and platforms, placed by their top-left corner.
    const uint32_t backdrop = kZsSpriteBackdrop | kZsSpriteTopLeft;
    ZsSprite* wall = ZsSpriteCreateImage(w, 10, 0, block, 1, 0, 0, backdrop | kZsSpriteObstacle | 1, nullptr);
    ZsSprite* ledge =
        ZsSpriteCreateImage(w, 10, 10, block, 1, 0, 0, backdrop | kZsSpritePlatform | 1, nullptr);
    EXPECT_EQ(ZsWindowSpriteAtPoint(w, nullptr, 1, 10, 0, kZsFindObstacles), wall);
    EXPECT_EQ(ZsWindowSpriteAtPoint(w, nullptr, 1, 13, 11, kZsFindObstacles), nullptr) << "a platform";
    EXPECT_EQ(ZsWindowSpriteAtPoint(w, nullptr, 1, 13, 11, kZsFindObstaclesPlatforms), ledge);
    EXPECT_EQ(ZsWindowSpriteAtPoint(w, nullptr, 1, 14, 0, kZsFindObstacles), nullptr)
        << "right edge excluded";
    EXPECT_EQ(ZsWindowTestRectBackground(w, nullptr, 1, 0, 1, 11, 1, kZsFindObstacles), wall);
    EXPECT_EQ(ZsWindowTestRectBackground(w, nullptr, 1, 0, 2, 10, 1, kZsFindObstacles), nullptr);

    // An object on layer 1 against those backdrops, and only its feet.
    ZsSprite* walker = ZsSpriteCreateImage(w, 0, 0, block, 1, 0, 0, 0, nullptr);
    EXPECT_EQ(ZsSpriteTestBackgroundMask(w, walker, 6, 0, 0, 0, 1, 1, 0, kZsFindObstacles), 0)
        << "edges touch";
    EXPECT_EQ(ZsSpriteTestBackgroundMask(w, walker, 7, 9, 0, 0, 1, 1, 0, kZsFindObstaclesPlatforms), 1);
    EXPECT_EQ(ZsSpriteTestBackgroundMask(w, walker, 7, 9, 0, 0, 1, 1, 0, kZsFindObstacles), 0);

    // The same object against the collision map of layer 0.
    ZsCollisionMapReset(w, 0);
    ZsCollisionMapSetRect(w, 0, 19, 19, 19, 3); // a floor on the last row
    ZsCollisionMapSetRect(w, 0, 10, 19, 10, 3); // a beam higher up
    EXPECT_EQ(ZsSpriteTestBackground(w, walker, 0, 18, 0, 0, 1, 1, 0, 0), 1);
    EXPECT_EQ(ZsSpriteTestBackground(w, walker, 0, 9, 0, 0, 1, 1, 0, 0), 1) << "the beam crosses its head";
    EXPECT_EQ(ZsSpriteTestBackground(w, walker, 0, 10, 0, 0, 1, 1, 1, 0), 0) << "its feet are below the beam";
    EXPECT_EQ(ZsSpriteTestBackground(w, high, 8, 10, 0, 0, 1, 1, 1, 0), 0) << "the diamond's foot row misses";
    EXPECT_EQ(ZsSpriteTestBackground(w, high, 8, 9, 0, 0, 1, 1, 1, 0), 1);

    const ZsMask* turned = ZsSpriteCollisionFirst(w, walker, 0, 0, 0, 90, 1, 1, nullptr);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->width, 2) << "a quarter turn of a 4 x 2 block";
    EXPECT_EQ(ZsSpriteGetMask(w, walker, diamond), ZsImageGetMask(screen.bank, diamond, 0));
}

// Background tests of one sprite at place after place see it as it is at each test: a flag the
// player writes, an image edited under it and another image shown change the next answer.
TEST(SpriteCollisions, BackgroundTestsSeeTheSpriteAsItIsNow) {
    Screen screen(20, 20);
    ZsWindow* w = screen.window;
    ZsCollisionMapReset(w, 0);
    ZsCollisionMapSetRect(w, 6, 10, 6, 10, 3); // one obstacle pixel
    const int ring = AddImage(screen.bank, "aaa\na.a\naaa\n");
    const int dot = AddImage(screen.bank, "a\n");
    ZsSprite* s = ZsSpriteCreateImage(w, 0, 0, ring, 0, 0, 0, 0, nullptr);
    const ZsBackgroundAsk body{0, 0};
    auto hit = [&](int x, int y, int image = 0) {
        return ZsSpriteTestFirstLayerBackground(w, s, x, y, image, 0, 1, 1, &body, 1);
    };
    EXPECT_EQ(hit(5, 9), 0) << "the pixel lies in the ring's hole";
    EXPECT_EQ(hit(4, 9), 1);
    s->flags |= kZsSpriteBox;
    EXPECT_EQ(hit(5, 9), 1) << "by its box";
    s->flags &= ~kZsSpriteBox;
    EXPECT_EQ(hit(5, 9), 0);

    ZsSurface view;
    ASSERT_EQ(ZsImageLock(screen.bank, ring, &view, 0), 1);
    ZsSurfaceSetPixel(&view, 1, 1, Colour('b')); // the hole filled
    ZsImageUnlock(screen.bank, ring, &view);
    EXPECT_EQ(hit(5, 9), 1) << "the edited image";
    EXPECT_EQ(hit(5, 9, dot), 0) << "the dot at (5, 9)";
    EXPECT_EQ(hit(6, 10, dot), 1);
    ZsSpriteSetImage(w, s, 0, 0, dot);
    EXPECT_EQ(hit(6, 9), 0);
    EXPECT_EQ(hit(6, 10), 1) << "its own image now the dot";
}

// Several background tests asked at once answer as the same tests asked one at a time, for
// every kind of sprite shape; only sprites of the first layer are answered.
TEST(SpriteCollisions, BackgroundAsksTogetherAnswerAsOneAtATime) {
    Screen screen(40, 30);
    ZsWindow* w = screen.window;
    ZsWindowSetScrollMargins(w, 8, 8, 3);
    ZsCollisionMapReset(w, 0);
    ZsCollisionMapSetRect(w, -8, 20, 47, 21, 3); // a floor
    ZsCollisionMapSetRect(w, 18, 9, 24, 9, 2);   // a platform
    ZsCollisionMapSetRect(w, 34, 0, 35, 19, 3);  // a wall
    const int tall = AddImage(screen.bank, "a..a\na..a\naaaa\n.aa.\n.aa.\n", 2, 4); // hot spot: bottom middle
    const int wide = AddImage(screen.bank, "aaaaaaa\n", 3, 0);
    const uint32_t shapes[] = {0, kZsSpriteTopLeft, kZsSpriteBox};
    const ZsBackgroundAsk body{0, 0}, feet{2, 1}, allFeet{9, 1}, platformBody{0, 1};
    const std::vector<std::vector<ZsBackgroundAsk>> askLists = {
        {body}, {feet}, {body, feet}, {feet, body}, {allFeet, body}, {platformBody, feet}, {}};
    struct Pose {
        int image, angle;
        float scaleX, scaleY;
    };
    const Pose poses[] = {{0, 0, 1, 1}, {wide, 0, 1, 1}, {0, 90, 1, 1}, {0, 0, 2, 1}, {0, 30, 1, 0.5f}};
    for (uint32_t flags : shapes) {
        ZsSprite* s = ZsSpriteCreateImage(w, 0, 0, tall, 0, 0, 0, flags, nullptr);
        ASSERT_NE(s, nullptr);
        for (const Pose& pose : poses)
            for (int y = -10; y < 36; y += 1)
                for (int x = -12; x < 50; x += 3)
                    for (const auto& asks : askLists) {
                        int alone = 0;
                        for (const ZsBackgroundAsk& a : asks)
                            alone |= ZsSpriteTestBackground(w, s, x, y, pose.image, pose.angle, pose.scaleX,
                                                            pose.scaleY, a.foot, a.platform);
                        const int together =
                            ZsSpriteTestFirstLayerBackground(w, s, x, y, pose.image, pose.angle, pose.scaleX,
                                                             pose.scaleY, asks.data(), int(asks.size()));
                        ASSERT_EQ(together, alone) << "flags " << flags << ", image " << pose.image << " turned "
                                                   << pose.angle << ", at " << x << "," << y << ", "
                                                   << asks.size() << " asks, the first foot "
                                                   << (asks.empty() ? -1 : asks[0].foot);
                    }
        ZsSpriteDeleteNow(w, s);
    }

    // Worked out by hand: the tall picture's hot spot at (20, 19) stands on the floor; its feet
    // at (20, 9) stand in the platform, its body does not touch it there.
    ZsSprite* s = ZsSpriteCreateImage(w, 0, 0, tall, 0, 0, 0, 0, nullptr);
    const ZsBackgroundAsk both[] = {body, feet};
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(w, s, 20, 19, 0, 0, 1, 1, both, 2), 0);
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(w, s, 20, 20, 0, 0, 1, 1, both, 2), 1);
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(w, s, 20, 9, 0, 0, 1, 1, both, 1), 0);
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(w, s, 20, 9, 0, 0, 1, 1, both, 2), 1);
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(w, s, 20, 12, 0, 0, 1, 1, both, 2), 0)
        << "the feet two rows below the platform; the body, crossing it, counts obstacles only";

    // Other layers are not answered; sprites of no window, or going, meet nothing.
    ZsSprite* upper = ZsSpriteCreateImage(w, 0, 0, tall, 1, 0, 0, 0, nullptr);
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(w, upper, 20, 20, 0, 0, 1, 1, both, 2), -1);
    Screen other(4, 4);
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(other.window, s, 20, 20, 0, 0, 1, 1, both, 2), 0);
    ZsSpriteDelete(w, s);
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(w, s, 20, 20, 0, 0, 1, 1, both, 2), 0);

    // An owner-drawn sprite's routine is asked for its mask once for each test, as before.
    ZsMask solid{};
    ASSERT_EQ(ZsMaskCreate(&solid, 4, 4), kZsSurfaceOk);
    ZsMaskSetRect(&solid, 0, 0, 4, 4, 1);
    Owner owner;
    owner.mask = &solid;
    ZsSprite* drawn = ZsSpriteCreate(w, 18, 5, 22, 9, 0, 0, 0, 0, &owner, OwnerRoutine);
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(w, drawn, 0, 0, 0, 0, 1, 1, both, 2), 0);
    EXPECT_EQ(std::count(owner.codes.begin(), owner.codes.end(), int(kZsSpriteMask)), 2);
    ZsSpriteSetRect(w, drawn, 18, 6, 22, 10);
    EXPECT_EQ(ZsSpriteTestFirstLayerBackground(w, drawn, 0, 0, 0, 0, 1, 1, both, 2), 1);
    ZsSpriteDeleteNow(w, drawn);
    ZsMaskFree(&solid);
}

// A run of places straight down answers as the same ask one place at a time, wherever the run
// starts against the map's edges and bits, for masks of equal and of differing rows; shapes the
// run does not take (by box, wider than a word) are left to the asks one at a time.
TEST(SpriteCollisions, BackgroundRunsAnswerAsOneAtATime) {
    constexpr int kWidth = 200, kHeight = 40, kMargin = 8;
    Screen screen(kWidth, kHeight);
    ZsWindow* w = screen.window;
    ZsWindowSetScrollMargins(w, kMargin, kMargin, 3);
    ZsCollisionMapReset(w, 0);
    std::mt19937 random(41);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int i = 0; i < 60; ++i) {
        const int x = between(-kMargin - 4, kWidth + kMargin), y = between(-kMargin - 4, kHeight + kMargin);
        ZsCollisionMapSetRect(w, x, y, x + between(0, 12), y + between(0, 3), i % 3 ? 3 : 2);
    }
    // Short columns on each side of the plane's word boundaries: a mask across one meets them
    // through either word.
    for (int boundary = 64; boundary < kWidth + 2 * kMargin; boundary += 64)
        for (int y = -kMargin; y < kHeight + kMargin; y += 7) {
            ZsCollisionMapSetRect(w, boundary - kMargin - 1, y, boundary - kMargin - 1, y + 1, 3);
            ZsCollisionMapSetRect(w, boundary - kMargin, y + 3, boundary - kMargin, y + 4, 2);
        }
    const int ring = AddImage(screen.bank, "..aa..\n.a..a.\na....a\n.a..a.\n..aa..\n");
    for (int i = 0; i < 6; ++i) ZsCollisionMapSetImage(w, ring, between(-kMargin, kWidth), between(-kMargin, kHeight), 3);

    struct Shape {
        const char* what;
        int image;
        uint32_t flags;
        int angle;
        bool runs;
    };
    const Shape shapes[] = {
        {"a block of equal rows", AddImage(screen.bank, "aaa\naaa\naaa\naaa\naaa\naaa\n", 1, 5), 0, 0, true},
        {"rows that differ", AddImage(screen.bank, "a..a\na..a\naaaa\n.aa.\n.aa.\n..a.\n", 2, 5), 0, 0, true},
        {"placed by its corner", AddImage(screen.bank, ".aa.\naaaa\n....\na..a\n", 3, 3), kZsSpriteTopLeft, 0, true},
        {"turned", AddImage(screen.bank, "aaaa\naa..\n", 1, 1), 0, 30, true},
        {"by its box", AddImage(screen.bank, "a.\n.a\n", 0, 1), kZsSpriteBox, 0, false},
        {"wider than a word", AddImage(screen.bank, std::string(70, 'a') + "\n" + std::string(70, 'a') + "\n", 35, 1),
         0, 0, false},
    };
    for (const Shape& shape : shapes) {
        ZsSprite* s = ZsSpriteCreateImage(w, 0, 0, shape.image, 0, 0, 0, shape.flags, nullptr);
        ASSERT_NE(s, nullptr);
        int answered = 0;
        for (int trial = 0; trial < 400; ++trial) {
            const int x = between(-kMargin - 72, kWidth + kMargin + 4), y = between(-kMargin - 70, kHeight + kMargin);
            const ZsBackgroundAsk ask{between(0, 1) ? between(0, 8) : 0, between(0, 1)};
            const int count = between(1, 2) == 1 ? between(1, 64) : 11;
            uint64_t hits = ~uint64_t(0);
            const bool runs =
                ZsSpriteTestFirstLayerBackgroundRun(w, s, x, y, 0, shape.angle, 1, 1, ask, count, &hits);
            // The same run asked last after another ask answers the test of both, and the run where
            // the other does not meet.
            const ZsBackgroundAsk both[2] = {{between(0, 1) ? between(0, 8) : 0, between(0, 1)}, ask};
            uint64_t lastHits = ~uint64_t(0);
            bool ran = true;
            const int met = ZsSpriteTestFirstLayerBackgroundRunLast(w, s, x, y, 0, shape.angle, 1, 1, both, 2,
                                                                    count, &lastHits, &ran);
            EXPECT_EQ(met, ZsSpriteTestFirstLayerBackground(w, s, x, y, 0, shape.angle, 1, 1, both, 2))
                << shape.what;
            const bool otherMeets =
                ZsSpriteTestFirstLayerBackground(w, s, x, y, 0, shape.angle, 1, 1, both, 1) != 0;
            EXPECT_EQ(ran, runs && !otherMeets) << shape.what;
            EXPECT_EQ(lastHits, ran ? hits : 0u) << shape.what;
            if (!runs) {
                EXPECT_EQ(hits, 0u) << shape.what << ": nothing answered";
                continue;
            }
            ++answered;
            for (int i = 0; i < 64; ++i) {
                const int alone =
                    i < count ? ZsSpriteTestFirstLayerBackground(w, s, x, y + i, 0, shape.angle, 1, 1, &ask, 1) : 0;
                ASSERT_EQ(int(hits >> i & 1), alone) << shape.what << ": a run of " << count << " from " << x << ","
                                                     << y << ", feet " << ask.foot << " on plane " << ask.platform
                                                     << ", place " << i;
            }
        }
        EXPECT_EQ(answered > 0, shape.runs) << shape.what << ": " << answered << " runs answered";
        ZsSpriteDeleteNow(w, s);
    }
    uint64_t hits = 0;
    EXPECT_FALSE(ZsSpriteTestFirstLayerBackgroundRun(w, nullptr, 0, 0, 0, 0, 1, 1, {0, 0}, 4, &hits));
    ZsSprite* upper = ZsSpriteCreateImage(w, 0, 0, shapes[0].image, 1, 0, 0, 0, nullptr);
    EXPECT_FALSE(ZsSpriteTestFirstLayerBackgroundRun(w, upper, 0, 0, 0, 0, 1, 1, {0, 0}, 4, &hits))
        << "another layer's sprite";
    const ZsBackgroundAsk ask{0, 0};
    bool ran = true;
    EXPECT_EQ(ZsSpriteTestFirstLayerBackgroundRunLast(w, upper, 0, 0, 0, 0, 1, 1, &ask, 1, 4, &hits, &ran),
              -1);
    EXPECT_FALSE(ran) << "another layer's sprite";
}

// A mask across two of the map's word columns meets what lies only in the second, in a band
// whose first column is clear, on either plane, asked alone or as a run. The map is an area
// taller than 64 bands, so that a column's band bits take two words and the next column's lie
// a column of them away, not the next word.
TEST(SpriteCollisions, AMaskAcrossTwoWordColumnsMeetsWhatOnlyTheSecondHolds) {
    Screen screen(16, 16);
    ZsWindow* w = screen.window;
    ZsWindowSetScrollArea(w, 0, 0, 128, 1024, 3);
    ZsCollisionMapReset(w, 0);
    ZsCollisionMapSetRect(w, 65, 3, 65, 3, 3);   // an obstacle in column 1, band 0 (rows 0 to 7)
    ZsCollisionMapSetRect(w, 64, 12, 64, 12, 2); // a platform in column 1, band 1 (rows 8 to 15)
    const int block = AddImage(screen.bank, "aaaa\naaaa\n");
    ZsSprite* s = ZsSpriteCreateImage(w, 0, 0, block, 0, 0, 0, kZsSpriteTopLeft, nullptr);
    ASSERT_NE(s, nullptr);
    const ZsBackgroundAsk body{0, 0}, platform{0, 1};
    auto ask = [&](int x, int y, const ZsBackgroundAsk& a) {
        return ZsSpriteTestFirstLayerBackground(w, s, x, y, 0, 0, 1, 1, &a, 1);
    };
    // At x 62 the block covers columns 62 to 65 (63 | 64 the word boundary); at 61, 61 to 64.
    EXPECT_EQ(ask(62, 2, body), 1) << "rows 2 and 3 reach the obstacle at (65, 3)";
    EXPECT_EQ(ask(61, 2, body), 0) << "its right edge stops at 64";
    EXPECT_EQ(ask(62, 2, platform), 1) << "an obstacle is on the platform plane too";
    EXPECT_EQ(ask(62, 11, body), 0) << "the platform at (64, 12) is no obstacle";
    EXPECT_EQ(ask(62, 11, platform), 1);
    EXPECT_EQ(ask(61, 11, platform), 1);

    // Sixteen places down from row 0: place i covers rows i and i + 1, so the obstacle meets places
    // 2 and 3 and the platform places 11 and 12.
    struct Run {
        int x, platform;
        uint64_t hits;
    };
    const Run runs[] = {{62, 0, 0x000C}, {62, 1, 0x180C}, {61, 0, 0}, {61, 1, 0x1800}};
    for (const Run& run : runs) {
        uint64_t hits = ~uint64_t(0);
        ASSERT_TRUE(ZsSpriteTestFirstLayerBackgroundRun(w, s, run.x, 0, 0, 0, 1, 1, {0, run.platform}, 16, &hits));
        EXPECT_EQ(hits, run.hits) << "from x " << run.x << " on plane " << run.platform;
    }
}

// A mask across three of the map's word columns meets what lies only in the third, in rows whose
// bands lie in two words of each column's band bits (bands 63 and 64), and misses it one pixel
// short either way.
TEST(SpriteCollisions, AWideMaskMeetsWhatOnlyItsThirdWordColumnHolds) {
    Screen screen(16, 16);
    ZsWindow* w = screen.window;
    ZsWindowSetScrollArea(w, 0, 0, 256, 1024, 3);
    ZsCollisionMapReset(w, 0);
    ZsCollisionMapSetRect(w, 130, 513, 130, 513, 3); // an obstacle in column 2, band 64
    const std::string row(130, 'a');
    const int wide = AddImage(screen.bank, row + "\n" + row + "\n" + row + "\n" + row + "\n");
    ZsSprite* s = ZsSpriteCreateImage(w, 0, 0, wide, 0, 0, 0, kZsSpriteTopLeft, nullptr);
    ASSERT_NE(s, nullptr);
    for (const ZsBackgroundAsk& a : {ZsBackgroundAsk{0, 0}, ZsBackgroundAsk{0, 1}}) {
        auto ask = [&](int x, int y) { return ZsSpriteTestFirstLayerBackground(w, s, x, y, 0, 0, 1, 1, &a, 1); };
        SCOPED_TRACE(a.platform ? "platform plane" : "obstacle plane");
        EXPECT_EQ(ask(1, 510), 1) << "columns 1 to 130, rows 510 to 513 reach (130, 513)";
        EXPECT_EQ(ask(0, 510), 0) << "columns 0 to 129 stop short";
        EXPECT_EQ(ask(1, 509), 0) << "rows 509 to 512 stop short";
    }
}

TEST(SpriteEdges, BadHandlesAndMissingImagesAreHarmless) {
    Screen screen(3, 1);
    EXPECT_EQ(ZsSpriteCreateImage(nullptr, 0, 0, 1, 0, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(ZsSpriteCreateImage(screen.window, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(ZsSpriteCreate(screen.window, 0, 0, 1, 1, 0, 0, 0, 0, nullptr, nullptr), nullptr);
    ZsSprite* ghost = ZsSpriteCreateImage(screen.window, 1, 0, 4242, 0, 0, 0, 0, nullptr);
    ASSERT_NE(ghost, nullptr) << "a missing image shows nothing but the sprite exists";
    screen.Update();
    EXPECT_EQ(screen.Shown(), "zzz\n");
    Screen other(1, 1);
    ZsSpriteDelete(other.window, ghost); // not that window's sprite
    ZsSpriteDeleteNow(other.window, ghost);
    EXPECT_EQ(ZsWindowSpriteCount(screen.window), 1);

    // A sprite over a plain colour leaves the colour where it was.
    const int dot = AddImage(screen.bank, "a\n");
    ZsSprite* eraser = ZsSpriteCreateImage(screen.window, 0, 0, dot, 0, 0, int(Colour('y')),
                                           kZsSpriteLibraryBackground | kZsSpriteColourBackground, nullptr);
    screen.Update();
    ZsSpriteUpdateImage(screen.window, eraser, 2, 0, dot, 1, 1, 0, 0, 0);
    screen.Update();
    EXPECT_EQ(screen.Shown(), "yza\n");
}

TEST(SpriteCollisions, FindingNearbySpritesMissesNoneWhereverTheyMove) {
    // Boxes only, so the expected answer is plain rectangle overlap; sizes from a pixel to
    // several hundred (past the grid's cell limit), places on both sides of 0.
    Screen screen(64, 64);
    ZsWindow* w = screen.window;
    std::vector<int> images;
    for (int side : {1, 5, 31, 64, 65, 300})
        images.push_back(AddImage(screen.bank, std::string(size_t(side), 'a') + "\n", side / 2, 0));
    uint32_t seed = 7;
    auto next = [&](int n) { return int((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    struct Placed {
        ZsSprite* s;
        ZsRect r;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < 300; ++i) {
        ZsSprite* s = ZsSpriteCreateImage(w, next(900) - 300, next(900) - 300, images[size_t(next(6))], 0, 0,
                                          0, kZsSpriteCollides | kZsSpriteBox, nullptr);
        placed.push_back({s, {}});
    }
    for (int round = 0; round < 3; ++round) {
        for (Placed& p : placed) {
            if (next(3) == 0)
                ZsSpriteUpdateImage(w, p.s, next(900) - 300, next(900) - 300, images[size_t(next(6))], 1, 1,
                                    0, 0, 0);
            ZsSpriteGetRect(w, p.s, &p.r);
        }
        for (size_t i = 0; i < placed.size(); i += 7) {
            const ZsRect& me = placed[i].r;
            int expected = 0;
            for (size_t j = 0; j < placed.size(); ++j) {
                const ZsRect& o = placed[j].r;
                expected += j != i && o.left < me.right && me.left < o.right && o.top < me.bottom &&
                            me.top < o.bottom;
            }
            ZsSprite* self = placed[i].s;
            EXPECT_EQ(ZsSpriteCollisionList(w, self, nullptr, 0, 0, self->x, self->y, 0, 1, 1), expected)
                << "round " << round << ", sprite " << i;
        }
    }
}

TEST(SpriteEdges, HandlesStayKnownOrUnknownThroughManyDeletes) {
    // Enough sprites for the owner table to grow several times; deletes in runs and scattered,
    // so that entries filed after a deleted one must still be found.
    Screen screen(8, 8), other(1, 1);
    ZsWindow* w = screen.window;
    std::vector<ZsSprite*> sprites;
    for (int i = 0; i < 3000; ++i)
        sprites.push_back(ZsSpriteCreateImage(w, 0, 0, 4242, i % 7, 0, 0, 0, nullptr));
    ZsSprite* foreign = ZsSpriteCreateImage(other.window, 0, 0, 4242, 3, 0, 0, 0, nullptr);
    std::vector<bool> kept(sprites.size(), true);
    for (size_t i = 0; i < sprites.size(); ++i)
        if (i % 3 == 0 || (i / 100) % 5 == 1) {
            ZsSpriteDeleteNow(w, sprites[i]);
            kept[i] = false;
        }
    int left = 0;
    for (size_t i = 0; i < sprites.size(); ++i) {
        left += kept[i];
        // A deleted sprite's handle is only compared, never followed.
        ASSERT_EQ(ZsSpriteGetLayer(w, sprites[i]), kept[i] ? int(i % 7) : -1) << "sprite " << i;
        ASSERT_EQ(ZsSpriteGetLayer(other.window, sprites[i]), -1) << "sprite " << i;
    }
    EXPECT_EQ(ZsWindowSpriteCount(w), left);
    EXPECT_EQ(ZsSpriteGetLayer(w, foreign), -1);
    EXPECT_EQ(ZsSpriteGetLayer(other.window, foreign), 3);
}

// The display binding of objects: sprite flags from the definition, hiding and showing, culling
// against the activity and play areas, flashing, the display chain, owner-drawn sprites and the
// second stage of destruction that waits for the library.
#include "player/display/ObjectDisplay.h"

#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/DisplayUpdate.h"
#include "player/runtime/ObjectList.h"
#include "tests/support/BankWriter.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/RenderFrame.h"
#include "tests/support/probe/ProbeApps.h"
#include "zrvs2/ZsSprite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zrtest;

constexpr int16_t kActive = 2;

// The defaults describe an ordinary visible object: 0x0220 gives it the animation and sprite
// blocks, and display flag 0x08 makes it visible at start. A test that passes other object flags
// has to name the blocks it wants itself.
ObjectSpec Active(int image, uint32_t objectFlags = 0x0220, uint16_t displayFlags = 0x08) {
    ObjectSpec p;
    p.images = {uint16_t(image)};
    p.objectFlags = objectFlags;
    p.displayFlags = displayFlags;
    return p;
}

TEST(SpriteBlockTest, FlagsFollowTheDefinition) {
    struct Case {
        const char* what;
        uint16_t eventFlags;
        uint32_t objectFlags; // besides the animation and sprite blocks
        uint16_t displayFlags;
        uint16_t createFlags;
        int16_t kind;
        int32_t movementType;
        uint32_t spriteFlags;
        uint16_t state;
        uint32_t objectFlagsAfter;
    };
    // Each case changes one thing against the plain one, whose sprite flags are 0x200 and state
    // 0x20. Added bits can be read off: collisions 0x01, ink parameter 0x400, own background
    // routines 0x4000, static movement 0x08. Hidden adds 0x80 and replaces state 0x20 by 0x01.
    // Object flag 0x04 takes 0x200 away, but with display flag 0x01 as well the sprite keeps 0x200
    // and the object loses 0x04.
    const Case kCases[] = {
        {.what = "plain",
         .eventFlags = 0,
         .objectFlags = 0,
         .displayFlags = 0x08,
         .createFlags = 0,
         .kind = kActive,
         .movementType = -1,
         .spriteFlags = 0x200,
         .state = 0x20,
         .objectFlagsAfter = 0},
        {.what = "takes part in collisions",
         .eventFlags = 0x100,
         .objectFlags = 0,
         .displayFlags = 0x08,
         .createFlags = 0,
         .kind = kActive,
         .movementType = -1,
         .spriteFlags = 0x201,
         .state = 0x20,
         .objectFlagsAfter = 0},
        {.what = "asks the player to save its background",
         .eventFlags = 0,
         .objectFlags = 0x04,
         .displayFlags = 0x08,
         .createFlags = 0,
         .kind = kActive,
         .movementType = -1,
         .spriteFlags = 0x000,
         .state = 0x20,
         .objectFlagsAfter = 0x04},
        {.what = "... unless the display flags leave it to the library",
         .eventFlags = 0,
         .objectFlags = 0x04,
         .displayFlags = 0x09,
         .createFlags = 0,
         .kind = kActive,
         .movementType = -1,
         .spriteFlags = 0x200,
         .state = 0x20,
         .objectFlagsAfter = 0},
        {.what = "ink parameter",
         .eventFlags = 0,
         .objectFlags = 0,
         .displayFlags = 0x0A,
         .createFlags = 0,
         .kind = kActive,
         .movementType = -1,
         .spriteFlags = 0x600,
         .state = 0x20,
         .objectFlagsAfter = 0},
        {.what = "own background routines",
         .eventFlags = 0,
         .objectFlags = 0x400,
         .displayFlags = 0x08,
         .createFlags = 0,
         .kind = kActive,
         .movementType = -1,
         .spriteFlags = 0x4200,
         .state = 0x20,
         .objectFlagsAfter = 0x400},
        {.what = "display flag bit 2",
         .eventFlags = 0,
         .objectFlags = 0,
         .displayFlags = 0x0C,
         .createFlags = 0,
         .kind = kActive,
         .movementType = -1,
         .spriteFlags = 0x300,
         .state = 0x20,
         .objectFlagsAfter = 0},
        {.what = "created hidden",
         .eventFlags = 0,
         .objectFlags = 0,
         .displayFlags = 0x08,
         .createFlags = 0x02,
         .kind = kActive,
         .movementType = -1,
         .spriteFlags = 0x280,
         .state = 0x01,
         .objectFlagsAfter = 0},
        {.what = "not visible at start",
         .eventFlags = 0,
         .objectFlags = 0,
         .displayFlags = 0x00,
         .createFlags = 0,
         .kind = kActive,
         .movementType = -1,
         .spriteFlags = 0x280,
         .state = 0x01,
         .objectFlagsAfter = 0},
        {.what = "static movement",
         .eventFlags = 0,
         .objectFlags = 0,
         .displayFlags = 0x08,
         .createFlags = 0,
         .kind = kActive,
         .movementType = 0,
         .spriteFlags = 0x208,
         .state = 0x22,
         .objectFlagsAfter = 0},
    };
    for (const Case& c : kCases) {
        RenderFrame f;
        ObjectSpec p = Active(f.AddImage("a\n"), 0x0220 | c.objectFlags, c.displayFlags);
        p.inkParameter = 77;
        f.AddDefinition(1, c.kind, p, 0x1234, 56, c.eventFlags);
        ObjectHeader* o = f.Object(f.Create(1, 0, 0, c.createFlags));
        ASSERT_NE(o, nullptr) << c.what;
        // A movement type of -1 means the case checks the block just as creation left it. Only the
        // static case goes on to fill it a second time.
        if (c.movementType == 0) {
            // As a static movement leaves it, then the block filled again.
            MotionPartOf(o)->movementType = 0;
            *SpriteBlockOf(o) = {};
            // The block was zeroed just before, so nothing of the first filling can pass for a
            // result of this one. The create flags are handed over again because hiding at
            // creation depends on them.
            ObjectCreateInfo info{};
            info.flags = c.createFlags;
            InitSpriteBlock(o, &info);
        }
        const SpriteBlock* sb = SpriteBlockOf(o);
        EXPECT_EQ(sb->spriteFlags, c.spriteFlags) << c.what;
        EXPECT_EQ(sb->spriteState, c.state) << c.what;
        // The initial flags keep the low 16 bits of the sprite flags, hence the cast.
        EXPECT_EQ(sb->initialSpriteFlags, uint16_t(c.spriteFlags)) << c.what;
        // The mask keeps the two bits the cases vary, 0x04 and 0x400, and drops the block bits
        // 0x0220 that every case carries.
        EXPECT_EQ(o->flags & 0x404, c.objectFlagsAfter) << c.what;
        EXPECT_EQ(sb->inkEffect, 0x1234) << c.what;
        EXPECT_EQ(sb->effectParameter, 56) << c.what;
        // The definition holds 77 in every case, but the value reaches the block only along with
        // sprite flag 0x400; otherwise it has to be 0.
        EXPECT_EQ(sb->inkParameter, (c.spriteFlags & 0x400) ? 77 : 0) << c.what;
    }
}

TEST(HideShowTest, HiddenTwiceShownOnce) {
    RenderFrame f(8, 4, 16, 0x000000);
    f.AddDefinition(1, kActive, Active(f.AddImage("aa\naa\n")));
    ObjectHeader* o = f.Object(f.Create(1, 2, 1));
    f.Loop();
    EXPECT_EQ(f.ShownColour(2, 1), PictureColour('a'));
    HideObject(o);
    // Hiding is a state and not a count: the second call must not make a second ShowObject
    // necessary.
    HideObject(o);
    f.Loop();
    EXPECT_EQ(f.ShownColour(2, 1), 0u);
    ShowObject(o);
    f.Loop();
    EXPECT_EQ(f.ShownColour(2, 1), PictureColour('a'));
    EXPECT_EQ(SpriteBlockOf(o)->spriteFlags & SpriteFlags::kHidden, 0u);
    // The initial flags have to follow as well as the live ones, so that both agree on whether the
    // object is hidden.
    EXPECT_EQ(SpriteBlockOf(o)->initialSpriteFlags & SpriteFlags::kHidden, 0u);
}

uint32_t g_moved = 0;
// Stands in as the movement routine of one object, so the counter tells in which loops that object
// was moved.
intptr_t CountMove(ObjectHeader*) {
    ++g_moved;
    return 0;
}

TEST(CullTest, AnObjectLeavingTheActivityAreaWaitsWithoutItsSpriteAndComesBackInItsPlace) {
    RenderFrame f(64, 48);
    FrameRunState* s = f.state();
    // The areas are set by hand around the 64 x 48 frame with margins of 64 and 16, and of 480 and
    // 300: 64 + 64 = 128, 48 + 16 = 64, 64 + 480 = 544, 48 + 300 = 348.
    s->activityArea = {-64, -16, 128, 64};
    s->playArea = {-480, -300, 544, 348};
    f.AddDefinition(1, kActive, Active(f.AddImage("a\n")));
    const int32_t n = f.Create(1, 10, 10);
    ObjectHeader* o = f.Object(n);
    MotionPartOf(o)->movementRoutine = CountMove;
    f.Create(1, 20, 10); // another one later in the order, so that order matters
    // The place in the order is noted while the sprite exists. The object created after it has a
    // later place, so a sprite brought back at the end of the order would not match.
    const int32_t z = SpriteBlockOf(o)->zOrder;
    g_moved = 0;
    f.Loop();
    EXPECT_EQ(g_moved, 1u);

    o->x = 300; // outside the activity area, inside the play area
    f.Loop();
    EXPECT_TRUE(SpriteBlockOf(o)->spriteState & SpriteState::kCulled);
    EXPECT_EQ(MotionPartOf(o)->sprite, nullptr);
    // The sprite is gone but the block still holds its place in the order, which is what the new
    // sprite is given on return.
    EXPECT_EQ(SpriteBlockOf(o)->zOrder, z);
    const uint32_t moves = g_moved;
    f.Loop();
    f.Loop();
    // The counter is compared with its value after the loop that culled the object, so a move made
    // in that loop itself is not judged.
    EXPECT_EQ(g_moved, moves) << "no movement while culled";
    EXPECT_NE(f.Object(n), nullptr);

    // The object's x is where its hot spot lies, so adding hotSpotX puts its left edge at exactly
    // 128. An object that merely touches the area counts as inside and gets its sprite back.
    o->x = 128 + o->hotSpotX; // touching the activity area's right edge
    f.Loop();
    EXPECT_FALSE(SpriteBlockOf(o)->spriteState & SpriteState::kCulled);
    ASSERT_NE(MotionPartOf(o)->sprite, nullptr);
    EXPECT_EQ(MotionPartOf(o)->sprite->zOrder, z);
}

TEST(CullTest, OutsideThePlayAreaObjectsAreDestroyedUnlessKeptOrControlled) {
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t player;
        bool destroyed;
    };
    // Each of the three exceptions is enough by itself to save the object, and all of them are
    // checked at the same far position.
    const Case kCases[] = {
        {.what = "plain", .flags = 0, .player = 0, .destroyed = true},
        {.what = "never destroyed outside",
         .flags = ObjectFlags::kNeverDestroyedOutside,
         .player = 0,
         .destroyed = false},
        {.what = "never culled", .flags = ObjectFlags::kNeverCulled, .player = 0, .destroyed = false},
        {.what = "controlled by a player", .flags = 0, .player = 1, .destroyed = false},
    };
    for (const Case& c : kCases) {
        RenderFrame f;
        f.AddDefinition(1, kActive, Active(f.AddImage("a\n"), 0x0220 | c.flags));
        const int32_t n = f.Create(1, 5000, 5000);
        // The controlling player is set after creation and before the first loop, since that loop
        // already decides whether the object is destroyed.
        MotionPartOf(f.Object(n))->controllingPlayer = c.player;
        f.Loop();
        // The object is looked up again by its number. A pointer taken before the loop could not
        // be used for this, as the record may be gone.
        EXPECT_EQ(f.Object(n) == nullptr, c.destroyed) << c.what;
        if (!c.destroyed) {
            // Surviving outside the play area also means not being culled here: all three kinds of
            // survivor stay active.
            EXPECT_FALSE(SpriteBlockOf(f.Object(n))->spriteState & SpriteState::kCulled) << c.what;
        }
    }
}

TEST(FlashTest, TogglesWhenItsCountdownGoesBelowZero) {
    RenderFrame f;
    f.AddDefinition(1, kActive, Active(f.AddImage("a\n")));
    ObjectHeader* o = f.Object(f.Create(1, 5, 5));
    SpriteBlock* sb = SpriteBlockOf(o);
    // Interval and countdown start equal, so the first period is as long as the later ones.
    sb->flashInterval = sb->flashCountdown = 100;
    std::vector<int> toggles;
    bool shown = true;
    for (int loop = 1; loop <= 13; ++loop) {
        f.Loop(20);
        const bool now = !(sb->spriteState & SpriteState::kHidden);
        if (now != shown) toggles.push_back(loop);
        shown = now;
    }
    // At 20 a loop the countdown of 100 reaches 0 in loop 5, which is not yet below zero, and -20
    // in loop 6. It then restarts from the full 100, giving loop 12; carrying the -20 over would
    // toggle in loop 11 already.
    EXPECT_EQ(toggles, (std::vector<int>{6, 12}));
}

TEST(DisplayChainTest, ChainedOnceAndFreedAfterItsPlaceIsErased) {
    RenderFrame f;
    const int image = f.AddImage("a\n");
    // Only the sprite block and the display chain flag are asked for, so the object has no
    // animation block and its changes are gathered in the chain.
    f.AddDefinition(1, kActive, Active(image, ObjectFlags::kSprite | ObjectFlags::kDisplayChain));
    ObjectHeader* a = f.Object(f.Create(1, 1, 1));
    ObjectHeader* b = f.Object(f.Create(1, 2, 2));
    FrameRunState* s = f.state();
    EXPECT_EQ(a->displayChainLink, kChainNone);
    NotifyObjectChanged(a);
    // The repeated call must leave the chain alone. Adding the object again would make it link to
    // itself or lose what follows it.
    NotifyObjectChanged(a);
    NotifyObjectChanged(b);
    EXPECT_EQ(s->displayChainHead, a->number);
    // Links are object numbers, not pointers, and lead from head to tail. The last object carries
    // kChainLast and not kChainNone, since kChainNone means that an object isn't chained at all.
    EXPECT_EQ(a->displayChainLink, b->number);
    EXPECT_EQ(b->displayChainLink, kChainLast);
    EXPECT_EQ(s->displayChainTail, b->number);
    f.Loop();
    EXPECT_EQ(s->displayChainHead, kChainEmpty);
    // The update has to reset the links along with the head, or a later change would find the
    // object marked as chained and not add it.
    EXPECT_EQ(a->displayChainLink, kChainNone);

    // The number is copied because the object is freed by the next loop, and it is still needed
    // after that for the look-up.
    const int16_t number = b->number;
    DestroyFrameObject(s, number, false);
    EXPECT_EQ(f.Object(number), b) << "kept until its place is erased";
    EXPECT_EQ(b->creationId, 0);
    // The first stage already takes away the loop routine and clears creationId, so the object no
    // longer acts although its record still fills its slot.
    EXPECT_EQ(s->objectTable[number].loopRoutine, nullptr);
    DestroyFrameObject(s, number, false); // a second destruction changes nothing
    f.Loop();
    EXPECT_EQ(f.Object(number), nullptr);
    // The count drops by one in spite of two calls to destroy: the second one found the object
    // already on its way out.
    EXPECT_EQ(s->objectCount, 1);
    EXPECT_EQ(s->displayChainHead, kChainEmpty);
}

TEST(OwnerDrawnTest, ADestroyedObjectWaitsForItsSpriteAndTheFrameEndTakesBothAtOnce) {
    RenderFrame f;
    const int image = f.AddImage("a\n");
    // With the sprite block but no animation block the object has no picture for the library to
    // draw, so its sprite is created as owner-drawn.
    f.AddDefinition(1, kActive, Active(image, ObjectFlags::kSprite));
    FrameRunState* s = f.state();
    const int32_t a = f.Create(1, 1, 1), b = f.Create(1, 2, 2);
    ASSERT_NE(MotionPartOf(f.Object(a))->sprite, nullptr);
    EXPECT_TRUE(SpriteBlockOf(f.Object(a))->spriteFlags & SpriteFlags::kOwnerDrawn);
    EXPECT_EQ(ZsWindowSpriteCount(f.window()), 2);
    DestroyFrameObject(s, a, false);
    // The record has to outlive this call because the sprite still refers to the object until the
    // library has let it go. A creationId of 0 marks it as destroyed in the meantime.
    EXPECT_NE(f.Object(a), nullptr);
    EXPECT_EQ(f.Object(a)->creationId, 0);
    f.Loop(); // the library lets the sprite go: the record follows
    EXPECT_EQ(f.Object(a), nullptr);
    EXPECT_EQ(s->objectCount, 1);

    DestroyFrameObject(s, b, false);
    // Object b is between the two stages here. The frame end must finish it without waiting, so
    // that neither record nor sprite remains.
    f.DestroyAll(); // the frame ends before the library's update: nothing is left behind
    EXPECT_EQ(s->objectCount, 0);
    EXPECT_EQ(ZsWindowSpriteCount(f.window()), 0);
    // One more update with everything gone: it must cope with an empty frame and find nothing that
    // still points to the freed objects.
    f.Loop();
}

class PluginDisplay : public testing::Test {
protected:
    // The order of these members matters. The journal's path comes from the session's scratch
    // folder, so the session must be built first; being destroyed in reverse order, the frame goes
    // before the session whose app it uses.
    PlayerSession session;
    ProbeJournal journal{session.scratch.nativeFile("journal.txt")};
    RenderFrame f;

    void SetUp() override {
        int error = 0;
        AppRecord* app = session.loadMain(AppListing({ExtensionListBody({{0, "probe"}}, 1)}), &error);
        ASSERT_NE(app, nullptr) << error;
        // The frame gets the loaded app before the definition is added and an object is created,
        // because a plug-in kind such as 32 is looked up through the app's extension list.
        f.state()->app = app;
        ObjectSpec p;
        p.objectFlags = ObjectFlags::kSprite;
        p.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0).vector();
        f.AddDefinition(1, 32, p);
    }
};

TEST_F(PluginDisplay, OwnerDrawnSpritesCallThePluginToDraw) {
    const int32_t n = f.Create(1, 3, 3);
    ASSERT_GE(n, 0);
    ObjectHeader* o = f.Object(n);
    o->width = o->height = 4;
    // The size was changed directly in the header, which tells nobody, so the sprite is brought up
    // to date by hand before the loops draw it.
    UpdateOwnerDrawnSprite(o);
    f.Loop();
    f.Loop();
    const auto calls = journal.calls({"DisplayRunObject", "DestroyRunObject"});
    // Looks for at least one call that names this object; how often the plug-in is asked to draw
    // is left open.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DisplayRunObject object=" + std::to_string(n)),
              calls.end());
    DestroyFrameObject(f.state(), n, false);
    EXPECT_EQ(f.Object(n), o) << "waits for the library";
    f.Loop();
    EXPECT_EQ(f.Object(n), nullptr);
    // The two stages of destruction together must tell the plug-in once. A second call would let
    // it release its data twice.
    EXPECT_EQ(journal.calls({"DestroyRunObject"}).size(), 1u);
}

} // namespace

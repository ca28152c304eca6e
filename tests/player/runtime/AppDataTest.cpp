/*
 * Exercises the global values, strings, lives and controls of application records, and the list
 * that holds the records with its current one. A test opens a PlayerSession, then adds records to
 * the global list through Child. Where lives or controls matter, the header is filled next and
 * InitAppGlobalData run after it, parents before children, because a sharing child works on data
 * its parent must already have.
 */
#include "player/app/AppRelease.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/PlayerSession.h"

#include <cstring>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

ValueRecord Int(int32_t v) {
    ValueRecord r{};
    r.type = ValueType::kInteger;
    r.integer = v;
    return r;
}

// Only links and lists the record. InitAppGlobalData is left to the caller, so a test can still
// fill the header that it reads.
AppRecord* Child(AppRecord* parent, bool shareAll) {
    AppRecord* app = NewAppRecord();
    app->parent = parent;
    app->shareControls = app->shareLives = app->shareScores = app->shareValues = app->shareStrings = shareAll;
    AddApp(app);
    return app;
}

TEST(AppData, GlobalValuesGrowOnUseWithinTheirLimit) {
    PlayerSession session;
    AppRecord* app = Child(nullptr, false);
    EXPECT_EQ(GetGlobalValue(app, -1).type, ValueType::kInteger);
    EXPECT_EQ(GetGlobalValue(app, -1).integer, 0);
    SetGlobalValue(app, 100, Int(42));
    // Writing index 100 grows the table to 101 entries; the skipped ones, such as 50, read as
    // integer 0.
    EXPECT_EQ(app->values.size(), 101u);
    EXPECT_EQ(GetGlobalValue(app, 100).integer, 42);
    EXPECT_EQ(GetGlobalValue(app, 50).integer, 0);

    // An index from a stray expression never asks for gigabytes.
    SetGlobalValue(app, 0x7FFFFFFF, Int(1));
    // The write past the limit was dropped, so the read gives the default 0 and the table keeps
    // its 101 entries.
    EXPECT_EQ(GetGlobalValue(app, 0x7FFFFFFF).integer, 0);
    EXPECT_EQ(app->values.size(), 101u);
    EXPECT_FALSE(GrowGlobalValues(app, kMaxGlobalEntries + 1));
    EXPECT_TRUE(GrowGlobalValues(app, 10)); // below the count: nothing to do

    // A string is not kept as a global value: it would dangle after its loop.
    ValueRecord text{};
    text.type = ValueType::kString;
    text.string = "borrowed";
    SetGlobalValue(app, 100, text);
    // The refused string leaves the earlier 42 in place, type included.
    EXPECT_EQ(GetGlobalValue(app, 100).type, ValueType::kInteger);
    EXPECT_EQ(GetGlobalValue(app, 100).integer, 42);
}

TEST(AppData, GlobalStringsSurviveSelfAssignment) {
    PlayerSession session;
    AppRecord* app = Child(nullptr, false);
    EXPECT_STREQ(GetGlobalString(app, 0), "");
    SetGlobalString(app, 3, "a text long enough to live on the heap, not inside the string");
    EXPECT_EQ(app->strings.size(), 4u);
    // The argument points into the entry being replaced, so the setter must not release the old
    // text before it has copied the new one.
    SetGlobalString(app, 3, GetGlobalString(app, 3)); // the new text is the stored text
    EXPECT_STREQ(GetGlobalString(app, 3), "a text long enough to live on the heap, not inside the string");
    SetGlobalString(app, 1, nullptr);
    EXPECT_STREQ(GetGlobalString(app, 1), "");
    // Reading past the end answers an empty text without growing the table, and the write to -1
    // below is ignored: the count stays 4.
    EXPECT_STREQ(GetGlobalString(app, 99), "");
    SetGlobalString(app, -1, "x");
    EXPECT_EQ(app->strings.size(), 4u);
}

TEST(AppData, SharingReachesTheOwnerUpTheChain) {
    PlayerSession session;
    AppRecord* root = Child(nullptr, false);
    root->header.initialLives = ~3;
    root->header.controls[0] = 5;
    InitAppGlobalData(root);
    // The middle record shares too, so the leaf has to go through two levels to reach the root's
    // data.
    AppRecord* middle = Child(root, true);
    InitAppGlobalData(middle);
    AppRecord* leaf = Child(middle, true);
    InitAppGlobalData(leaf);

    SetGlobalValue(leaf, 2, Int(9));
    SetGlobalString(leaf, 0, "shared");
    EXPECT_EQ(GetGlobalValue(root, 2).integer, 9);
    EXPECT_STREQ(GetGlobalString(root, 0), "shared");
    // The write of 9 went to the root's table; the leaf's own stays unused.
    EXPECT_TRUE(leaf->values.empty());
    leaf->lives[0] = ~1;
    EXPECT_EQ(root->lives[0], ~1);
    EXPECT_EQ(leaf->controls, root->controls);

    // Releasing the leaf frees nothing that is shared.
    FreeApplication(leaf);
    EXPECT_EQ(GetGlobalValue(root, 2).integer, 9);
    EXPECT_STREQ(GetGlobalString(root, 0), "shared");
    EXPECT_EQ(root->lives[0], ~1);

    // A child that does not share has its own data, from its own header.
    AppRecord* own = Child(root, false);
    own->header.initialLives = ~7;
    InitAppGlobalData(own);
    EXPECT_EQ(own->lives[0], ~7);
    EXPECT_EQ(root->lives[0], ~1);
}

TEST(AppData, JoystickThatDoesNotAnswerBecomesKeyboard) {
    PlayerSession session;
    AppRecord* app = Child(nullptr, false);
    app->header.controls[0] = 1; // joystick 1
    app->header.controls[2] = 0; // none
    InitAppGlobalData(app);
    // Value 1 is replaced by 5, while 0 is not taken for a silent joystick and stays 0.
    EXPECT_EQ(app->controls[0], 5);
    EXPECT_EQ(app->controls[2], 0);
}

TEST(AppList, CurrentApplicationAndRelease) {
    PlayerSession session;
    AppRecord* a = Child(nullptr, false);
    AppRecord* b = Child(nullptr, false);
    AppRecord* c = Child(nullptr, false);
    // Made-up handles: the test only compares them.
    a->frameWindow = reinterpret_cast<void*>(0x100);
    b->frameWindow = reinterpret_cast<void*>(0x200);
    EXPECT_EQ(SetCurrentApp(a), nullptr);
    EXPECT_EQ(g_player.frameWindow, a->frameWindow);
    EXPECT_EQ(FindAppByWindow(reinterpret_cast<void*>(0x200)), b);
    g_player.mainWindow = reinterpret_cast<void*>(0x1);
    AppRecord* child = Child(a, false);
    SetCurrentApp(child);
    EXPECT_EQ(FindAppByWindow(g_player.mainWindow), a); // the main window gives the root

    // Releasing another record keeps the current one; the order of the others stays.
    FreeApplication(b);
    EXPECT_EQ(GetCurrentApp(), child);
    // From a, b, c, child only b is gone.
    EXPECT_EQ(g_player.apps, (std::vector<AppRecord*>{a, c, child}));
    FreeApplication(child);
    // Releasing the current record leaves none current; its parent does not take over.
    EXPECT_EQ(GetCurrentApp(), nullptr);
    g_player.mainWindow = nullptr;
}

} // namespace

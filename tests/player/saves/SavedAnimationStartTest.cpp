// A loaded object starts its animation without the first step, which the file's animation block
// replaces: a position loaded that way must come out as one loaded with the full start (the
// animations' hook for it left out), field by field, in the file it saves again and in the loops
// that follow, over the position fixtures and animation definitions of every shape.
#include "extension-interface/AnimationBlock.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectLayout.h"
#include "platform/Files.h"
#include "player/movement/Animation.h"
#include "player/runtime/PlayerHooks.h"
#include "player/saves/PositionFile.h"
#include "tests/support/AnimationElements.h"
#include "tests/support/AppParts.h"
#include "tests/support/AppWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// Saves the running frame's position and returns the bytes written. The file is closed before it
// is read back, so that nothing is left in a buffer.
std::vector<uint8_t> SaveTo(FrameRunState* s, const std::string& native) {
    ZsInputFile out = ZsFileCreate(PlPlayerPath(native));
    EXPECT_NE(out, kZsNoFile);
    EXPECT_EQ(SavePosition(s, out), 1);
    ZsFileClose(out);
    return LoadBytes(native);
}

// A file loaded into a frame that has played its first loop.
LoadOutcome LoadFile(PlayedApp& loading, const std::vector<uint8_t>& file) {
    const std::string native = loading.session.scratch.nativeFile("in.zrp");
    // The bytes go through a real file in the loading application's own scratch folder, because
    // the loader reads from an open file.
    SaveBytes(native, file);
    ZsInputFile in = ZsFileOpen(PlPlayerPath(native), 0);
    const LoadOutcome outcome = LoadPositionFile(loading.state(), in);
    ZsFileClose(in);
    return outcome;
}

// What the first step writes and the loops read, for every object: the header's place and size, the
// motion part, the animation block (its records as offsets into the properties).
std::string Dump(FrameRunState* s) {
    std::ostringstream out;
    out << "loop " << s->loopCount << " objects " << s->objectCount << "\n";
    // Objects are printed by table slot with the empty slots skipped, so an object that lands in
    // another slot shows up as a difference.
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        ObjectHeader* o = s->objectTable[n].object;
        if (!o) continue;
        out << "#" << n << " id " << o->creationId << " def " << o->definitionNumber << " xy " << o->x << ","
            << o->y << " wh " << o->width << "," << o->height << " hs " << o->hotSpotX << "," << o->hotSpotY
            << " fl " << o->flags << " st " << o->stateFlags << " rect " << o->rectangle.left << ","
            << o->rectangle.top << "," << o->rectangle.right << "," << o->rectangle.bottom << " chain "
            << o->displayChainLink << "\n";
        if (MotionPart* m = MotionPartOf(o)) {
            // The two routines can be compared as addresses since both loads run in one process.
            // The sprite is allocated for each load, so only its presence is printed.
            out << "  m ms " << m->movingState << " img " << m->image << " ang " << m->angle << " dir "
                << m->direction << " sp " << m->speed << " ch " << m->changed << " ctp "
                << m->collisionTestPending << " prev " << m->previousX << "," << m->previousY << ","
                << m->previousImage << "," << m->previousAngle << " pr " << m->previousRect.left << ","
                << m->previousRect.top << "," << m->previousRect.right << "," << m->previousRect.bottom
                << " ar " << (void*)m->animationRoutine << " mr " << (void*)m->movementRoutine << " sprite "
                << (m->sprite != nullptr) << " mt " << m->movementType << "\n";
        }
        if (AnimationBlock* b = AnimationBlockOf(o)) {
            // The properties lie at another address in each load. Offsets from their start make
            // the same record print the same number, with -1 for no record.
            const intptr_t base = intptr_t(o->properties);
            out << "  a " << b->forcedAnimation << " " << b->forcedDirection << " " << b->forcedRate << " "
                << b->hold << " ca " << b->currentAnimation << " rec "
                << (b->currentAnimationRecord ? intptr_t(b->currentAnimationRecord) - base : -1) << " cd "
                << b->currentDirection << " lo " << b->lastOwnDirection << " drec "
                << (b->currentDirectionRecord ? intptr_t(b->currentDirectionRecord) - base : -1) << " ls "
                << b->lastSpeed << " rates " << b->minimumRate << "," << b->maximumRate << "," << b->rateRange
                << " fc " << b->frameCounter << " cr " << b->currentRate << " loops " << b->loopsLeft
                << " lb " << b->loopBackFrame << " fi " << b->frameIndex << " fcount " << b->frameCount
                << " ff " << b->forcedFrame << "\n";
        }
    }
    return out.str();
}

// A load: the frame as loaded, the file saved at once, the frame at each loop after, the file then.
struct Outcome {
    // Kept apart from the loops so that a difference made by the load itself is seen before any
    // loop can hide it.
    std::string atLoad;
    std::vector<uint8_t> again;
    // One text for each loop played; shorter than asked for if the frame stops early.
    std::vector<std::string> after;
    std::vector<uint8_t> last;
};

// full: without the saved start, as every object started before it.
Outcome Load(const AppSpec& spec, const std::vector<uint8_t>& file, bool full, int loops) {
    // Loads the file into a new application and records what follows. Called twice with the same
    // file, once with full set and once without, it gives two outcomes that should be equal.
    Outcome r;
    PlayedApp loading(spec);
    EXPECT_TRUE(loading.playLoops(1));
    // The hook is global. It is taken out for the load alone and put back at once, so the loops
    // that follow and later tests run with it in place.
    const auto keep = g_playerHooks.objectCreation.startSavedAnimation;
    if (full) g_playerHooks.objectCreation.startSavedAnimation = nullptr;
    EXPECT_EQ(LoadFile(loading, file), LoadOutcome::kLoaded);
    g_playerHooks.objectCreation.startSavedAnimation = keep;
    r.atLoad = Dump(loading.state());
    r.again = SaveTo(loading.state(), loading.session.scratch.nativeFile("again.zrp"));
    // Read after the load, since playLoops is given the loop count to reach and not a number of
    // loops to add.
    const int32_t from = loading.state()->loopCount;
    for (int k = 1; k <= loops; ++k) {
        // Stopping here leaves fewer entries in after, which the size check in Compare notices if
        // only one of the loads stops.
        if (!loading.playLoops(from + k)) break;
        r.after.push_back(Dump(loading.state()));
    }
    r.last = SaveTo(loading.state(), loading.session.scratch.nativeFile("last.zrp"));
    return r;
}

// Plays spec up to saveLoop, applies tweak if there is one, saves, and loads that one file both
// ways for 40 loops each.
void Compare(const std::string& what, const AppSpec& spec, int saveLoop,
             const std::function<void(FrameRunState*)>& tweak) {
    SCOPED_TRACE(what);
    std::vector<uint8_t> file;
    {
        // The saving application lives only in this block, so it is gone before the loading ones
        // are made.
        PlayedApp saving(spec);
        ASSERT_TRUE(saving.started()) << saving.loadError();
        ASSERT_TRUE(saving.playLoops(saveLoop));
        // Runs after the last loop and before the save: the changes reach the file before any loop
        // has acted on them, and the loads must carry them out.
        if (tweak) tweak(saving.state());
        file = SaveTo(saving.state(), saving.session.scratch.nativeFile("out.zrp"));
        ASSERT_FALSE(file.empty());
    }
    const Outcome full = Load(spec, file, true, 40), saved = Load(spec, file, false, 40);
    EXPECT_EQ(saved.atLoad, full.atLoad);
    EXPECT_TRUE(saved.again == full.again) << "the file saved at once differs";
    // Stops the test on unequal lengths, as the loop below indexes both lists by the size of one.
    ASSERT_EQ(saved.after.size(), full.after.size());
    for (size_t k = 0; k < saved.after.size(); ++k)
        ASSERT_EQ(saved.after[k], full.after[k]) << "loop +" << k + 1;
    EXPECT_TRUE(saved.last == full.last) << "the file saved last differs";
}

TEST(SavedAnimationStart, PositionsLoadAsWithTheFullStart) {
    // Two builds of the application, each saved at an early and a later loop, make four
    // comparisons. The small one has the probe; the large one has three more balls and rich text.
    for (bool large : {false, true}) {
        PositionAppOptions o;
        o.saveLoop = 100000, o.secondSaveLoop = 100001; // saved here, not by its events
        o.withProbe = !large, o.extraBalls = large ? 3 : 0, o.withRichText = large;
        for (int at : {3, 20})
            Compare("position app " + std::string(large ? "large" : "small") + " saved at " +
                        std::to_string(at),
                    PositionApp(o), at, nullptr);
    }
}

constexpr uint16_t kHero = 1;
// Builds the smallest application that shows one animated object: a single frame with the hero at
// 40,40. The set maps animation numbers to directions and those to frames; count and raw go on to
// the animation header, for headers that do not follow from the set alone.
AppSpec Stage(const AnimationSet& set, uint16_t flags = 8, std::optional<uint16_t> count = std::nullopt,
              std::map<int, int16_t> raw = {}) {
    AppSpec spec;
    AddNumberedImages(spec, 8);
    DefinitionSpec hero{.number = kHero,
                        .kind = kActiveKind,
                        .name = "Hero",
                        .properties = AnimatedActiveProperties(AnimationHeader(set, count, raw), flags)};
    spec.definitions = {hero};
    FrameSpec frame;
    frame.items = {{1, kHero, 40, 40, 0, 0}};
    EventProgramWriter writer;
    // One event that adds 1 to a global value in every loop gives the frame a running event
    // program. The ten values set below make room for number 9.
    writer.group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(9, "1")));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = std::vector<GlobalValue>(10, int32_t(0));
    return spec;
}

// Lowest and highest rate are the same, so the animation rate does not depend on the object's
// speed.
Direction Frames(std::vector<uint16_t> images, uint8_t rate = 100, int16_t repeat = 0) {
    return Direction{
        .minRate = rate, .maxRate = rate, .repeat = repeat, .images = std::move(images), .frameCount = {}};
}

TEST(SavedAnimationStart, EveryDefinitionShapeLoadsAsWithTheFullStart) {
    // The shapes go from ordinary sets to gaps and empties: no directions, a direction without
    // images, six header entries with no animation behind them, and animation 16, which needs 17
    // entries. Sixteen stages with three directions, forced or not, and two save points make 192
    // comparisons.
    const std::vector<std::pair<const char*, AppSpec>> stages = {
        {"stopped only", Stage({{0, {{0, Frames({1, 2, 3}, 30)}}}})},
        {"walking running", Stage({{1, {{0, Frames({1, 2}, 50)}}}, {2, {{0, Frames({5, 6}, 60)}}}})},
        {"dirs 0 8", Stage({{0, {{0, Frames({1})}, {8, Frames({2, 3}, 40)}}}})},
        {"holes", Stage({{0, {{3, Frames({1, 2})}, {20, Frames({4, 5}, 40)}}}})},
        {"stopped empty", Stage({{0, {}}, {1, {{0, Frames({1, 2})}}}})},
        {"none", Stage({{0, {}}})},
        {"no frames", Stage({{0, {{0, Frames({}, 100)}}}})},
        {"entries 0", Stage({}, 8, uint16_t(6))},
        {"rotation", Stage({{0, {{0, Frames({1, 2}, 50)}}}}, 8 | kAutomaticRotation)},
        {"rotation no 0", Stage({{0, {{8, Frames({1, 2}, 50)}}}}, 8 | kAutomaticRotation)},
        {"appearing", Stage({{0, {{0, Frames({1, 2}, 25)}}}, {3, {{0, Frames({4, 5, 6}, 50, 1)}}}})},
        {"disappearing only", Stage({{4, {{0, Frames({6, 7}, 50, 1)}}}})},
        {"beyond 15", Stage({{16, {{0, Frames({1})}}}}, 8, uint16_t(17))},
        {"one frame", Stage({{0, {{0, Frames({3}, 0)}}}})},
        {"repeat once", Stage({{0, {{0, Frames({1, 2, 3}, 100, 1)}}}})},
        {"hidden", Stage({{0, {{0, Frames({1, 2, 3}, 30)}}}}, 0)},
    };
    for (const auto& [what, spec] : stages)
        for (int dir : {-1, 5, 20}) // the direction picks the record the first step would show
            for (bool forced : {false, true}) {
                const std::string name =
                    std::string(what) + " direction " + std::to_string(dir) + (forced ? " forced" : "");
                // At 12 the appearing and disappearing animations have ended.
                for (int at : {4, 12})
                    Compare(name + " saved at " + std::to_string(at), spec, at, [&](FrameRunState* s) {
                        // Every object with a motion part is changed, in the state about to be
                        // saved.
                        for (int32_t n = 0; n < s->maxObjects; ++n)
                            if (ObjectHeader* o = s->objectTable[n].object) {
                                MotionPart* m = MotionPartOf(o);
                                if (!m) continue;
                                // -1 keeps the direction the object has. In "holes", which defines
                                // 3 and 20, direction 20 has a record of its own and 5 has none.
                                if (dir >= 0) m->direction = dir;
                                // Only "walking running" and "stopped empty" define animation 1.
                                // In the other stages this asks for an animation that is not
                                // there, and both starts must settle on the same record.
                                if (forced) ForceAnimation(o, 1);
                            }
                    });
            }
}

// Objects of one definition showing other animations and directions, side by side: each loaded
// object takes its own records, whichever the object before it took.
TEST(SavedAnimationStart, ObjectsOfOneDefinitionKeepTheirOwnRecords) {
    // Two animations with the directions 0 and 8 each give four different pairs of records within
    // one definition.
    AppSpec spec = Stage({{0, {{0, Frames({1, 2}, 30)}, {8, Frames({3, 4}, 40)}}},
                          {1, {{0, Frames({5, 6}, 60)}, {8, Frames({7}, 60)}}}});
    spec.frames[0].items.clear();
    // Six heroes in a row, at x 40, 80 and so on up to 240.
    for (uint16_t i = 0; i < 6; ++i) spec.frames[0].items.push_back({uint16_t(i + 1), kHero, 40 + 40 * i, 40, 0, 0});
    // Lists the animation and direction record of each hero in table order, as offsets into the
    // properties so that lists from two applications can be compared.
    auto records = [](FrameRunState* s) {
        std::vector<std::pair<intptr_t, intptr_t>> r;
        for (int32_t n = 0; n < s->maxObjects; ++n)
            if (ObjectHeader* o = s->objectTable[n].object; o && o->definitionNumber == kHero) {
                const AnimationBlock* b = AnimationBlockOf(o);
                const intptr_t base = intptr_t(o->properties);
                r.emplace_back(intptr_t(b->currentAnimationRecord) - base, intptr_t(b->currentDirectionRecord) - base);
            }
        return r;
    };
    PlayedApp saving(spec);
    ASSERT_TRUE(saving.started()) << saving.loadError();
    ASSERT_TRUE(saving.playLoops(4));
    // Each object's animation or direction is another than the one before's.
    const std::pair<int, int> shown[] = {{0, 0}, {1, 0}, {1, 8}, {0, 8}, {0, 0}, {1, 0}};
    int k = 0;
    for (int32_t n = 0; n < saving.state()->maxObjects; ++n)
        if (ObjectHeader* o = saving.state()->objectTable[n].object; o && o->definitionNumber == kHero) {
            // Guards the index into shown should the frame hold more heroes than were placed.
            ASSERT_LT(k, 6);
            const auto [animation, direction] = shown[k++];
            MotionPartOf(o)->direction = direction;
            // Animation 0 is left unforced, as a standing object shows it anyway.
            if (animation) ForceAnimation(o, animation);
        }
    // Goes on from loop 4 to loop 8, so that the objects take up the records for their new
    // animation and direction before the save.
    ASSERT_TRUE(saving.playLoops(8));
    const auto saved = records(saving.state());
    ASSERT_EQ(saved.size(), 6u);
    // Makes sure the setup worked: if all the heroes showed the same records, the comparison at
    // the end would pass without proving anything.
    ASSERT_EQ(std::set(saved.begin(), saved.end()).size(), 4u) << "four pairs of records among the objects";
    const std::vector<uint8_t> file = SaveTo(saving.state(), saving.session.scratch.nativeFile("out.zrp"));
    ASSERT_FALSE(file.empty());

    PlayedApp loading(spec);
    ASSERT_TRUE(loading.playLoops(1));
    ASSERT_EQ(LoadFile(loading, file), LoadOutcome::kLoaded);
    // The order counts too: each object must get back its own pair, not one left from the object
    // loaded before it.
    EXPECT_EQ(records(loading.state()), saved);
}

} // namespace

namespace {

// An object saved after its appearing animation ended animates on when loaded: it does not wait
// for that end again, which would drop the animation it was forced to.
TEST(SavedAnimationStart, AnObjectSavedAfterItsAppearingEndedAnimatesOn) {
    // Animation 3 is the appearing one, three frames played once, which is over by loop 12.
    // Animation 1, forced later, is not defined here.
    const AppSpec spec = Stage({{0, {{0, Frames({1, 2}, 25)}}}, {3, {{0, Frames({4, 5, 6}, 50, 1)}}}});
    auto hero = [](FrameRunState* s) {
        for (int32_t n = 0; n < s->maxObjects; ++n)
            if (ObjectHeader* o = s->objectTable[n].object; o && o->definitionNumber == kHero) return o;
        // The cast gives both returns of the lambda the same type; a bare nullptr would not match
        // the ObjectHeader pointer above.
        return static_cast<ObjectHeader*>(nullptr);
    };
    PlayedApp saving(spec);
    ASSERT_TRUE(saving.started()) << saving.loadError();
    ASSERT_TRUE(saving.playLoops(12));
    ObjectHeader* o = hero(saving.state());
    ASSERT_NE(o, nullptr);
    // The save must come after the switch to the ordinary routine, or the test would load an
    // object that is still appearing.
    ASSERT_EQ(MotionPartOf(o)->animationRoutine, AnimationRoutine) << "the appearing animation has ended";
    // No loop runs between this and the save, so the loaded object knows of the forced animation
    // only from the file.
    ForceAnimation(o, 1);
    const std::vector<uint8_t> file = SaveTo(saving.state(), saving.session.scratch.nativeFile("out.zrp"));
    ASSERT_FALSE(file.empty());

    PlayedApp loading(spec);
    ASSERT_TRUE(loading.playLoops(1));
    ASSERT_EQ(LoadFile(loading, file), LoadOutcome::kLoaded);
    // Looked up anew, since o still points at the object of the saving application.
    o = hero(loading.state());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(MotionPartOf(o)->animationRoutine, AnimationRoutine);
    // Three more loops give a wrongly repeated wait the chance to end and drop the forced
    // animation.
    ASSERT_TRUE(loading.playLoops(loading.state()->loopCount + 3));
    // The field holds the animation number plus one, so animation 1 reads as 2.
    EXPECT_EQ(AnimationBlockOf(o)->forcedAnimation, 1 + 1) << "still forced to animation 1";
}

} // namespace

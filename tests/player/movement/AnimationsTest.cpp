// Animations played end to end: an animated active of a stored application, its frames traced
// loop by loop in virtual time and compared with committed traces, the animation-over event and
// the forced states counted in global values, and broken animation data played safely.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectLayout.h"
#include "player/runtime/EventCodes.h"
#include "player/movement/Animation.h"
#include "player/runtime/ObjectProperties.h"
#include "tests/support/AnimationElements.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace CC = CommonConditions;
namespace CA = CommonActions;

namespace {

// StageApp gives the active this definition number; the event elements name it by that number and
// Hero finds its object by it.
constexpr uint16_t kHero = 1;
const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected/animations";

Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
// Works because StageApp puts the counting group ahead of the stage's own groups, so G#9 already
// holds the current loop when it is compared here.
Group AtLoop(int loop) { // G#9 counts the loops, from 1
    return Group().condition(std::move(CompareGlobal(9, kEqual, std::to_string(loop)).everyLoop()));
}
Element HeroDoes(int16_t code) {
    return ObjectDoes(kActiveKind, kHero, code);
}
// The animation-over event of animation n counts in G#0.
Group CountAnimationOver(int16_t n) {
    // Counts into G#0, which StageApp starts at 0, so the value read after a run is the number of
    // events seen.
    return Group()
        .condition(
            ObjectIs(kActiveKind, kHero, CC::kAnimationEnded).param(Short(n, ParameterType::kAnimation)))
        .action(AddToGlobal(0, "1"));
}

// One animated active and the events that act on it, from which StageApp builds a whole
// application. The constructor supplies the defaults that let the case tables give no more than
// the parts they need, in the order animations, flags, groups, count, raw entries.
struct Stage {
    Stage(AnimationSet a, uint16_t flags = 8, std::vector<Group> g = {},
          std::optional<uint16_t> n = std::nullopt, std::map<int, int16_t> raw = {})
        : animations(std::move(a)), displayFlags(flags), groups(std::move(g)), count(n),
          rawEntries(std::move(raw)) {}
    AnimationSet animations;
    uint16_t displayFlags;
    std::vector<Group> groups;
    // Handed to AnimationHeader in place of its own count when set, so the stored count can
    // disagree with the animations given: an empty set with 6 makes a table whose entries are 0.
    std::optional<uint16_t> count;
    // Stored table entries by index, put in as they are to make broken data; {0, 20000} sends
    // entry 0 past the end of the block.
    std::map<int, int16_t> rawEntries;
};

// Builds a one-frame application with a single hero. The order of groups and the size of the
// global table are relied on by AtLoop and CountAnimationOver.
AppSpec StageApp(const Stage& stage) {
    AppSpec spec;
    AddNumberedImages(spec, 8);
    DefinitionSpec hero{
        .number = kHero,
        .kind = kActiveKind,
        .name = "Hero",
        .properties = AnimatedActiveProperties(
            AnimationHeader(stage.animations, stage.count, stage.rawEntries), stage.displayFlags)};
    spec.definitions = {hero};
    FrameSpec frame;
    frame.items = {{1, kHero, 40, 40, 0, 0}};
    EventProgramWriter writer;
    // Must stay the first group: in loop 1 it takes G#9 from 0 to 1 before the stage's groups look
    // at it. Written after them, each AtLoop group would run one loop late.
    writer.group(EveryLoop().action(AddToGlobal(9, "1")));
    for (const Group& g : stage.groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    // Ten values, so that index 9, the loop counter, exists; G#0 is the event counter.
    spec.globalValues = std::vector<GlobalValue>(10, int32_t(0));
    return spec;
}

// Looks the object up afresh through the frame's object table, and gives null when there is no
// frame or the hero has gone. Callers use that null as the sign that the object was destroyed.
ObjectHeader* Hero(PlayedApp& played) {
    FrameRunState* s = played.state();
    if (!s || !s->objectTable) return nullptr;
    // Slots can be empty, so the whole table up to maxObjects is searched; an object with
    // creationId 0 is passed over.
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* o = s->objectTable[n].object; o && o->creationId && o->definitionNumber == kHero)
            return o;
    return nullptr;
}

// Bank handles need not be the file's image numbers: image n is told by its width, n + 1.
bool ShowsImage(ObjectHeader* o, int image) {
    // The handle is tested just for being set, and the width decides: image 3 is shown when the
    // width is 4.
    return o && MotionPartOf(o)->image != 0 && o->width == image + 1;
}

// One line a loop: animation, direction, frame index, frame count, image handle, width (the
// image number + 1), angle.
std::string TraceLine(PlayedApp& played) {
    std::ostringstream line;
    line << played.state()->loopCount << ' ';
    ObjectHeader* o = Hero(played);
    // A destroyed hero still gives a line, so the trace keeps one line for each loop and the loop
    // of its going can be read from it.
    if (!o) return line.str() + "gone\n";
    const AnimationBlock* b = AnimationBlockOf(o);
    const MotionPart* m = MotionPartOf(o);
    line << "a" << b->currentAnimation << " d" << b->currentDirection << " f" << b->frameIndex << "/"
         << b->frameCount << " i" << m->image << " w" << o->width << " r" << m->angle << '\n';
    return line.str();
}

// Plays a new application from the start and joins the lines of TraceLine. A load failure is
// reported and gives an empty trace; a loop that cannot be played ends the trace early. The keys
// already in globals choose which global values are read into it.
std::string Trace(const Stage& stage, int loops, std::map<int, int32_t>* globals = nullptr) {
    PlayedApp played(StageApp(stage));
    EXPECT_TRUE(played.started()) << "load error " << played.loadError();
    if (!played.started()) return {};
    std::string trace;
    // The argument of playLoops is the loop to reach, not a number of further loops, so each pass
    // moves on by one loop and adds one line.
    for (int loop = 1; loop <= loops; ++loop) {
        if (!played.playLoops(loop)) break;
        trace += TraceLine(played);
    }
    // Read before finish, while the run still holds its values.
    if (globals)
        for (auto& [index, value] : *globals) value = played.globalInt(index);
    played.finish();
    return trace;
}

// Gives an empty string on a match and otherwise a message naming the first line that differs, so
// that a failure of a 300-line trace stays short.
std::string ExpectTrace(const std::string& name, const std::string& trace) {
    const std::string path = kExpected + "/" + name + ".txt";
    // A value beginning with 1 writes the trace as the new expected file and compares nothing, so
    // a run in this mode says nothing about whether the traces changed.
    if (const char* update = std::getenv("ZR_UPDATE_EXPECTED"); update && *update == '1') {
        std::ofstream(path) << trace;
        return "";
    }
    std::ifstream in(path);
    if (!in) return "no expected trace " + path;
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == trace) return "";
    // The texts are known to differ by now; reading them again by lines finds where. When one ends
    // before the other, its string is empty, so a trace that stops early shows as got "" at the
    // first line it lacks.
    std::istringstream a(trace), e(expected.str());
    std::string la, le;
    for (int line = 1;; ++line) {
        const bool moreA = bool(std::getline(a, la)), moreE = bool(std::getline(e, le));
        if (!moreA && !moreE) break;
        if (la != le) return "line " + std::to_string(line) + ": got \"" + la + "\", expected \"" + le + "\"";
    }
    // Reached when the lines agree but the texts do not, as when the stored file lacks just its
    // last newline.
    return "traces differ";
}

Direction Ranged(uint8_t minRate, uint8_t maxRate, std::vector<uint16_t> images) {
    Direction d;
    d.minRate = minRate, d.maxRate = maxRate, d.images = std::move(images);
    return d;
}
// Minimum and maximum rate are equal, so the speed of the object cannot change how fast these
// frames play. Use Ranged where it should.
Direction Frames(std::vector<uint16_t> images, uint8_t rate = 100, int16_t repeat = 0, int16_t loopBack = 0) {
    Direction d = Ranged(rate, rate, std::move(images));
    d.repeat = repeat, d.loopBack = loopBack;
    return d;
}

struct TraceCase {
    // Also the name of the expected file, without .txt: renaming a case means renaming its trace.
    const char* name;
    Stage stage;
};

// A few hundred loops of each setting, compared with the committed trace, and the same run
// twice giving the same trace.
TEST(Animations, TracesOverManyLoops) {
    // Images 1 to 4 belong to walking and 5 and 6 to running in the two speed cases, so the width
    // in the trace tells which one played: 2 to 5 or 6 to 7. The forced speeds 74 and 75 lie on
    // either side of the change.
    const Direction walk = Ranged(0, 100, {1, 2, 3, 4});
    const std::vector<TraceCase> cases = {
        {"stopped-rate-30", {{{0, {{0, Frames({1, 2, 3}, 30)}}}}}},
        {"walking-at-speed-74",
         {{{1, {{0, walk}}}, {2, {{0, Frames({5, 6}, 60)}}}},
          8,
          {EveryLoop().action(HeroDoes(CA::kForceAnimationSpeed).param(Expr("74")))}}},
        {"running-at-speed-75",
         {{{1, {{0, walk}}}, {2, {{0, Frames({5, 6}, 60)}}}},
          8,
          {EveryLoop().action(HeroDoes(CA::kForceAnimationSpeed).param(Expr("75")))}}},
        {"repeat-twice-loop-back-1", {{{0, {{0, Frames({1, 2, 3}, 50, 2, 1)}}}}, 8, {CountAnimationOver(0)}}},
        // Directions 0 and 8 only; the forced direction turns one step every 4 loops.
        {"nearest-direction",
         {{{0, {{0, Frames({1}, 100)}, {8, Frames({2, 3}, 40)}}}},
          8,
          {EveryLoop().action(HeroDoes(CA::kForceAnimationDirection).param(Expr("G#9 / 4")))}}},
        {"appear-then-stop", {{{0, {{0, Frames({1, 2}, 25)}}}, {3, {{0, Frames({4, 5, 6}, 50, 1)}}}}}},
        {"disappear-only", {{{4, {{0, Frames({6, 7}, 50, 1)}}}}}},
        {"destroyed-with-disappearing",
         {{{0, {{0, Frames({1, 2}, 100)}}}, {4, {{0, Frames({6, 7, 8}, 50)}}}},
          8,
          {AtLoop(10).action(HeroDoes(CA::kDestroy))}}},
        {"forced-frame-then-restored",
         {{{0, {{0, Frames({1, 2, 3}, 20)}}}},
          8,
          {AtLoop(5).action(HeroDoes(CA::kForceAnimationFrame).param(Expr("7"))),
           AtLoop(40).action(HeroDoes(CA::kRestoreAnimationFrame))}}},
        {"forced-animation-held-and-released",
         {{{0, {{0, Frames({1, 2}, 50)}}}, {5, {{0, Frames({3, 4, 5}, 100, 1)}}}},
          8,
          {AtLoop(6).action(HeroDoes(CA::kForceAnimation).param(Short(5, ParameterType::kAnimation))),
           AtLoop(20).action(HeroDoes(CA::kStopAnimation)), AtLoop(30).action(HeroDoes(CA::kStartAnimation)),
           AtLoop(60).action(HeroDoes(CA::kForceAnimation).param(Expr("5"))), CountAnimationOver(5)}}},
        {"automatic-rotation",
         {{{0, {{0, Frames({1, 2}, 50)}}}},
          8 | kAutomaticRotation,
          {EveryLoop().action(HeroDoes(CA::kForceAnimationDirection).param(Expr("G#9 / 10")))}}},
    };
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 loops take G#9 / 4 up to 75, more than two turns of the 32 directions, and G#9 / 10
        // up to 30, nearly one turn.
        const std::string trace = Trace(c.stage, 300);
        EXPECT_EQ(ExpectTrace(c.name, trace), "");
        // Compared with the first run and not with the file, so this check still holds while the
        // expected traces are being rewritten.
        EXPECT_EQ(Trace(c.stage, 300), trace) << "the same run twice";
    }
}

// Known results of the rules, independent of the traces.
TEST(Animations, KnownResults) {
    {
        SCOPED_TRACE("only animation 1: stopped and running objects show it");
        Stage stage{{{1, {{0, Frames({3, 4}, 100)}}}}};
        PlayedApp played(StageApp(stage));
        ASSERT_TRUE(played.started());
        ASSERT_TRUE(played.playLoops(3));
        ObjectHeader* o = Hero(played);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(ShowsImage(o, 3) || ShowsImage(o, 4));
        // A borrowed animation does not count as present: 2 gives 0 here, though the object can
        // show it with the images of 1.
        for (int n = 0; n < 16; ++n) EXPECT_EQ(HasAnimation(o, n), n == 1 ? 1 : 0) << n;
        // 90 is in the running range, so animation 2 is chosen; it has no frames of its own and
        // images 3 and 4 of animation 1 appear.
        ForceAnimationSpeed(o, 90);
        EXPECT_EQ(AnimationBlockOf(o)->currentAnimation, 2);
        EXPECT_TRUE(ShowsImage(o, 3) || ShowsImage(o, 4)) << "2 borrows 1";
        // Plug-ins reach the same routine through the frame's service slot.
        ASSERT_NE(played.state()->services.AnimateObjectService, nullptr);
        played.state()->services.AnimateObjectService(o, 0);
        EXPECT_EQ(MotionPartOf(o)->movingState, 0);
        EXPECT_EQ(AnimationBlockOf(o)->currentAnimation, 0) << "stopped, whatever the speed";
        played.finish();
    }
    {
        SCOPED_TRACE("directions 0 and 8: 3 uses 0, 5 uses 8, 4 follows the last own direction");
        Stage stage{{{0, {{0, Frames({1}, 100)}, {8, Frames({2}, 100)}}}}};
        PlayedApp played(StageApp(stage));
        ASSERT_TRUE(played.playLoops(1));
        ObjectHeader* o = Hero(played);
        ASSERT_NE(o, nullptr);
        // The order matters. Direction 4 is four steps from both 0 and 8, so it keeps the last own
        // direction: image 2 after 8, image 1 after 0. Direction 20 is twelve steps from both and
        // keeps 0 in the same way, while 24 and 28 are nearer to 0 going up through 32.
        const struct {
            int direction, image;
        } steps[] = {{3, 1}, {5, 2}, {8, 2}, {4, 2}, {0, 1}, {4, 1}, {20, 1}, {24, 1}, {28, 1}};
        for (const auto& step : steps) {
            ForceDirection(o, step.direction);
            EXPECT_TRUE(ShowsImage(o, step.image)) << "direction " << step.direction;
        }
        ForceDirection(o, -29); // modulo 32: 3
        EXPECT_EQ(AnimationBlockOf(o)->currentDirection, 3);
        played.finish();
    }
    {
        SCOPED_TRACE("repeat 2: one event, after the second pass, on the last frame");
        std::map<int, int32_t> globals{{0, 0}};
        Stage stage{{{0, {{0, Frames({1, 2, 3}, 100, 2)}}}}, 8, {CountAnimationOver(0)}};
        PlayedApp played(StageApp(stage));
        ASSERT_TRUE(played.playLoops(30));
        EXPECT_EQ(played.globalInt(0), 1);
        ObjectHeader* o = Hero(played);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(AnimationBlockOf(o)->frameIndex, 2);
        // A count of 0 marks an animation that plays no more; the index stays at 2, the last of
        // three frames.
        EXPECT_EQ(AnimationBlockOf(o)->frameCount, 0);
        EXPECT_TRUE(ShowsImage(o, 3));
        played.finish();
    }
    {
        SCOPED_TRACE("a forced frame beyond the frames is the last one");
        Stage stage{{{0, {{0, Frames({1, 2, 3}, 10)}}}}};
        PlayedApp played(StageApp(stage));
        ASSERT_TRUE(played.playLoops(2));
        ObjectHeader* o = Hero(played);
        ForceAnimationFrame(o, 9);
        // The field holds 3 while the last frame's index is 2, so it is one more than the index
        // shown. A frame below 0 goes to the other end: -4 shows the first image.
        EXPECT_EQ(AnimationBlockOf(o)->forcedFrame, 3);
        EXPECT_TRUE(ShowsImage(o, 3));
        ForceAnimationFrame(o, -4);
        EXPECT_TRUE(ShowsImage(o, 1));
        played.finish();
    }
    {
        // As after a stop that puts the angle back without measuring: the step that follows,
        // with nothing else changed, measures the image at that angle.
        SCOPED_TRACE("automatic rotation: a frame that plays no more is measured at each step");
        Stage stage{{{0, {{0, Frames({3}, 0)}}}}, 8 | kAutomaticRotation};
        PlayedApp played(StageApp(stage));
        ASSERT_TRUE(played.playLoops(2));
        ObjectHeader* o = Hero(played);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(AnimationBlockOf(o)->frameCount, 0);
        ASSERT_EQ(o->width, 4);
        ASSERT_EQ(o->height, 2);
        // Set directly, so nothing has measured the image at this angle yet. The step has to do
        // it, and a quarter turn makes 4 by 2 into 2 by 4.
        MotionPartOf(o)->angle = 90;
        StepAnimation(o);
        EXPECT_EQ(o->width, 2);
        EXPECT_EQ(o->height, 4);
        played.finish();
    }
    {
        SCOPED_TRACE("the only animation is the disappearing one: the object goes after it");
        Stage stage{{{4, {{0, Frames({6, 7}, 20)}}}}};
        PlayedApp played(StageApp(stage));
        ASSERT_TRUE(played.playLoops(1));
        // Shows that the object was there at first, so that the null after loop 20 means it went
        // and not that it was never created.
        EXPECT_NE(Hero(played), nullptr);
        ASSERT_TRUE(played.playLoops(20));
        EXPECT_EQ(Hero(played), nullptr);
        played.finish();
    }
}

struct BadCase {
    const char* what;
    Stage stage;
    bool plays = true; // false: the frame's definitions are refused as they load
};

// Broken animation data: refused at load, or played with the bad parts counted as missing;
// never a read outside the block (the sanitizers watch), a hang or a crash, even with every
// forcing action at it.
TEST(Animations, BadRecordsAreRefusedOrMissing) {
    // Over loops 1 to 40 these force animations -5 to 14, directions 7 to 280, speeds -187 to 320
    // and frames -8 to 31, so both ends of each range are passed. The hero is then destroyed, and
    // the forcing goes on for the rest of the 60 loops.
    std::vector<Group> forcing = {
        EveryLoop()
            .action(HeroDoes(CA::kForceAnimation).param(Expr("G#9 mod 20 - 5")))
            .action(HeroDoes(CA::kForceAnimationDirection).param(Expr("G#9 * 7")))
            .action(HeroDoes(CA::kForceAnimationSpeed).param(Expr("G#9 * 13 - 200")))
            .action(HeroDoes(CA::kForceAnimationFrame).param(Expr("G#9 - 9"))),
        AtLoop(40).action(HeroDoes(CA::kDestroy))};
    Direction noFrames = Frames({}, 100);
    Direction lyingCount = Frames({1, 2}, 100);
    // The record claims 400 frames but carries two images.
    lyingCount.frameCount = 400;
    Direction negativeCount = Frames({1}, 100);
    negativeCount.frameCount = -3;
    // The last three are refused: an offset or a frame count beyond the block, and a negative
    // frame count. The others must play, including negative table entries, loop-back frames and
    // repeat counts.
    const std::vector<BadCase> cases = {
        {"animation flag, count 0", {{}, 8, forcing, uint16_t(0)}},
        {"every entry 0", {{}, 8, forcing, uint16_t(6)}},
        {"an animation without any direction record", {{{0, {}}, {1, {{0, Frames({1, 2})}}}}, 8, forcing}},
        {"the only animation has no direction record", {{{0, {}}}, 8, forcing}},
        {"a direction with no frames", {{{0, {{0, noFrames}, {5, Frames({2})}}}}, 8, forcing}},
        {"the only direction has no frames", {{{0, {{0, noFrames}}}}, 8, forcing}},
        {"negative stored entries",
         {{{2, {{0, Frames({3})}}}}, 8, forcing, uint16_t(5), {{0, -4}, {1, -30000}}}},
        {"loop-back frame far past the frames", {{{0, {{0, Frames({1, 2, 3}, 100, 0, 99)}}}}, 8, forcing}},
        {"negative loop-back frame and repeat count",
         {{{0, {{0, Frames({1, 2}, 100, -7, -5)}}}}, 8, forcing}},
        {"an animation offset beyond the block",
         {{{0, {{0, Frames({1})}}}}, 8, forcing, {}, {{0, 20000}}},
         false},
        {"a frame count beyond the block", {{{0, {{0, lyingCount}}}}, 8, forcing}, false},
        {"a negative frame count", {{{0, {{0, negativeCount}}}}, 8, forcing}, false},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlayedApp played(StageApp(c.stage));
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        // A refused case still starts, since its definitions load with the frame; the refusal
        // shows as loops that cannot be played.
        EXPECT_EQ(played.playLoops(60), c.plays);
        played.finish();
    }
}

// Completion rewrites the stored entries in place: borrowed animations, neighbours of missing
// directions, constant rates; a second run at the next frame start changes nothing.
TEST(Animations, CompletionIsStableAndMarksNeighbours) {
    // A range of 10 to 80 in each record lets the rate checks at the end tell a record made
    // constant from one left alone.
    const Direction ranged = Ranged(10, 80, {1});
    AnimationSet set{{0, {{0, ranged}, {8, ranged}}}, {1, {{4, ranged}}}, {7, {}}};
    Bytes block = AnimatedActiveProperties(AnimationHeader(set, uint16_t(14)));
    std::vector<uint8_t> p = block.vector();
    const uint32_t header = PropertiesView(p.data(), uint32_t(p.size())).animationBlock();
    CompleteDirectionTable(p.data(), uint32_t(p.size()), header);
    // The second run meets entries that are already negative or marked, and must not take them for
    // new data.
    const std::vector<uint8_t> once = p;
    CompleteDirectionTable(p.data(), uint32_t(p.size()), header);
    EXPECT_EQ(p, once);

    const PropertiesView v(p.data(), uint32_t(p.size()));
    // Entries are signed 16-bit values from 4 bytes past the header, so entry 3 is at header + 10.
    // A positive one is the offset of the animation's own record from the header; a negative one
    // is the offset, negated, of the record it borrows.
    auto entry = [&](int k) { return v.i16(header + 4 + 2 * k); };
    const int16_t own0 = entry(0), own1 = entry(1);
    ASSERT_GT(own0, 0);
    ASSERT_GT(own1, 0);
    EXPECT_EQ(entry(2), -own1) << "running borrows walking";
    EXPECT_EQ(entry(3), -own0) << "appearing borrows stopped";
    EXPECT_EQ(entry(7), -own1) << "an animation without directions is missing; jumping borrows walking";
    EXPECT_EQ(entry(12), -own0) << "beyond the table: the first one";
    // An animation's record begins with one 16-bit entry for each direction, and an own
    // direction's entry is an offset from the start of that record.
    const uint32_t a0 = header + uint32_t(own0);
    auto direction = [&](int d) { return uint16_t(v.i16(a0 + 2 * d)); };
    // The high byte names the own direction below and the low byte the one above, each with 0x80
    // set; 0x40 marks the nearer. Here that is 0xC088: 0 below and nearer, 8 above. For direction
    // 20 the one below is 8 and the one above is 0, past 32, twelve steps each way, so neither is
    // marked.
    EXPECT_EQ(direction(3), 0xC080 | 8 << 0) << "down to 0 is nearer";
    EXPECT_EQ(direction(4), 0x8088) << "equally far: neither marked";
    EXPECT_EQ(direction(5), 0x80C8) << "up to 8 is nearer";
    EXPECT_EQ(direction(20), 0x8880);
    // The first byte of a direction record is its minimum rate: 10 as written, raised to the
    // maximum of 80 for the stopped animation.
    const uint32_t d0 = a0 + v.i16(a0);
    EXPECT_EQ(v.u8(d0), 80) << "the stopped animation plays at its maximum rate";
    // Direction 4 is the one animation 1 has, and its entry is 2 * 4 = 8 bytes into the record.
    const uint32_t d4 = header + own1 + v.i16(header + own1 + 8);
    EXPECT_EQ(v.u8(d4), 10) << "walking keeps its range";
}

} // namespace

namespace {

// A loaded object starts its animation without the first step (the file's block replaces it):
// the routine and the collision test of a shown frame must come out as the full start leaves
// them, over the definitions' shapes and the speeds and directions that pick the record.
TEST(Animations, SavedStartLeavesWhatTheFullStartLeaves) {
    const std::vector<std::pair<const char*, Stage>> stages = {
        {"stopped only", {{{0, {{0, Frames({1, 2, 3}, 30)}}}}}},
        {"walking and running", {{{1, {{0, Ranged(0, 100, {1, 2})}}}, {2, {{0, Frames({5, 6}, 60)}}}}}},
        {"directions 0 and 8", {{{0, {{0, Frames({1})}, {8, Frames({2, 3}, 40)}}}}}},
        {"stopped without directions, walking with", {{{0, {}}, {1, {{0, Frames({1, 2})}}}}}},
        {"no direction record at all", {{{0, {}}}}},
        {"the only direction has no frames", {{{0, {{0, Frames({}, 100)}}}}}},
        {"every entry 0", {{}, 8, {}, uint16_t(6)}},
        {"automatic rotation", {{{0, {{0, Frames({1, 2}, 50)}}}}, 8 | kAutomaticRotation}},
        {"rotation, direction 0 missing", {{{0, {{8, Frames({1, 2}, 50)}}}}, 8 | kAutomaticRotation}},
        {"appearing", {{{0, {{0, Frames({1, 2}, 25)}}}, {3, {{0, Frames({4, 5, 6}, 50, 1)}}}}}},
        {"disappearing only", {{{4, {{0, Frames({6, 7}, 50, 1)}}}}}},
        {"beyond animation 15 only", {{{16, {{0, Frames({1})}}}}, 8, {}, uint16_t(17)}},
    };
    for (const auto& [what, stage] : stages) {
        SCOPED_TRACE(what);
        PlayedApp played(StageApp(stage));
        ASSERT_TRUE(played.playLoops(1)) << "load error " << played.loadError();
        ObjectHeader* o = Hero(played);
        ASSERT_NE(o, nullptr);
        // The whole object, byte for byte, as the first loop left it. It is copied back before
        // each start, so no start sees what another left behind.
        const std::vector<uint8_t> record(reinterpret_cast<uint8_t*>(o), reinterpret_cast<uint8_t*>(o) + o->size);
        // Speeds for stopped, walking and running; directions 0 and 8 are own ones in some stages,
        // 5 is nearer to 8, and 20 is equally far from both.
        for (int32_t speed : {0, 40, 75})
            for (int32_t direction : {0, 5, 8, 20}) {
                SCOPED_TRACE(testing::Message() << "speed " << speed << ", direction " << direction);
                // Runs one way of starting from the same record and gives the two results that
                // must agree. Both are cleared first, so a start that sets neither cannot pass on
                // a value left in the record.
                auto start = [&](void (*how)(ObjectHeader*)) {
                    std::memcpy(o, record.data(), record.size());
                    MotionPart* m = MotionPartOf(o);
                    m->speed = speed, m->direction = direction, m->collisionTestPending = 0;
                    m->animationRoutine = nullptr;
                    how(o);
                    return std::pair(m->animationRoutine, m->collisionTestPending);
                };
                const auto full = start(StartAppearAnimation);
                EXPECT_EQ(start(StartSavedAnimation), full);
            }
        // Puts the object back as the player had it before the application is closed.
        std::memcpy(o, record.data(), record.size());
        played.finish();
    }
}

} // namespace

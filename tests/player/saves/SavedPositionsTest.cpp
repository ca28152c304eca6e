// Saved positions through the real player path: an application written by the application
// writer saves its frame with the storyboard's save action and a second run of it loads the file
// with the load action. The frame is compared field by field, then loop by loop; damaged files
// are refused with their messages and leave the frame as it was; a save that cannot be written
// whole keeps the previous file.
#include "extension-interface/ObjectLayout.h"
#include "platform/DialogScript.h"
#include "platform/Files.h"
#include "player/runtime/EventCodes.h"
#include "player/events/EventRecords.h"
#include "player/objects/CounterObject.h"
#include "player/objects/TextObject.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ScopeGuard.h"
#include "player/saves/MovementTypeFields.h"
#include "player/saves/PositionFile.h"
#include "player/saves/PositionShared.h"
#include "tests/support/AnimationElements.h"
#include "tests/support/AppParts.h"
#include "tests/support/AppWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"
#include "tests/support/probe/ProbeApps.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace zrtest;
namespace CA = CommonActions;
namespace CE = CommonExpressions;

namespace {

constexpr int16_t kPluginKind = 32;
constexpr int32_t kSaveLoop = 20, kSecondSaveLoop = 30;
constexpr const char* kFileName = "round.zrp";

Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}

AppSpec RoundTripApp(bool load) {
    PositionAppOptions options;
    options.load = load;
    return PositionApp(options);
}

std::string Hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) out += digits[p[i] >> 4], out += digits[p[i] & 15];
    return out;
}

std::string Value(const ValueRecord& v) {
    std::ostringstream out;
    if (v.type == ValueType::kDouble) out << "d" << v.number;
    else out << "i" << v.integer;
    return out.str();
}

// Everything a saved position carries that the next loops read, named field by field.
std::string FrameState(FrameRunState* s) {
    std::ostringstream out;
    AppRecord* app = s->app;
    out << "loop " << s->loopCount << " objects " << s->objectCount << " creations " << s->creationCounter
        << " seed " << s->randomSeed << " ms " << s->frameMilliseconds << " scroll " << s->scrollX << ","
        << s->scrollY << "\n";
    for (size_t i = 0; i < GlobalValuesOwner(app)->values.size(); ++i)
        out << "G" << i << "=" << Value(GetGlobalValue(app, int32_t(i))) << " ";
    for (size_t i = 0; i < GlobalStringsOwner(app)->strings.size(); ++i)
        out << "S" << i << "=" << GetGlobalString(app, int32_t(i)) << " ";
    out << "score " << app->scores[0] << " lives " << app->lives[0] << "\n";
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        ObjectHeader* o = s->objectTable[n].object;
        if (!o) continue;
        out << "#" << o->number << " id " << o->creationId << " def " << o->definitionNumber << " kind " << o->kind
            << " at " << o->x << "." << o->xFraction << "," << o->y << "." << o->yFraction << " size " << o->width
            << "x" << o->height << " rect " << o->rectangle.left << "," << o->rectangle.top << ","
            << o->rectangle.right << "," << o->rectangle.bottom << " flags " << o->flags << "/" << o->stateFlags
            << " layer " << o->layer << " chain " << o->previousOfDefinition << "," << o->nextOfDefinition << "\n";
        if (MotionPart* m = MotionPartOf(o))
            out << "  motion player " << m->controllingPlayer << " type " << m->movementType << " state "
                << m->movingState << " image " << m->image << " scale " << m->scaleX << "," << m->scaleY
                << " angle " << m->angle << " dir " << m->direction << " speed " << m->speed << " ["
                << m->minimumSpeed << "," << m->maximumSpeed << "] previous " << m->previousX << ","
                << m->previousY << " start dir " << m->directionAtLoopStart << "\n";
        if (MovementBlock* b = MovementBlockOf(o)) {
            MotionPart* m = MotionPartOf(o);
            // The walker's type data holds its stop name's address after the fields.
            const size_t fields = m->movementType == 5 ? 79 : 80;
            out << "  movement " << b->acceleration << "," << b->deceleration << " stopped " << b->stopped
                << " steps " << b->accelerationStep << "," << b->decelerationStep << " reversing "
                << b->reversing << " bounced " << b->bounced << " index " << b->movementIndex << " data "
                << Hex(b->typeData, fields) << "\n";
        }
        if (AnimationBlock* a = AnimationBlockOf(o))
            out << "  animation " << a->forcedAnimation << "," << a->forcedDirection << "," << a->forcedRate
                << " current " << a->currentAnimation << "/" << a->currentDirection << " records "
                << (a->currentAnimationRecord != nullptr) << (a->currentDirectionRecord != nullptr) << " rate "
                << a->currentRate << " counter " << a->frameCounter << " frame " << a->frameIndex << "/"
                << a->frameCount << " loops " << a->loopsLeft << "\n";
        if (SpriteBlock* b = SpriteBlockOf(o))
            out << "  sprite flash " << b->flashInterval << " flags " << b->spriteFlags << " ink " << b->inkEffect
                << "," << b->effectParameter << " state " << b->spriteState << "\n";
        if (AlterableData* d = AlterableDataOf(o)) {
            out << "  values";
            for (int i = 0; i < kAlterableValueCount; ++i) out << " " << Value(d->values[i]);
            out << " strings";
            for (const char* t : d->strings) out << " '" << (t ? t : "") << "'";
            out << " flags " << d->alterableFlags << "\n";
        }
        if (o->kind == kTextKind) {
            TextObject* t = TextObjectOf(o);
            out << "  text " << t->current << "/" << t->count << " '" << (t->string ? t->string : "") << "'\n";
        }
        if (o->kind == kCounterKind) {
            auto* c = static_cast<CounterObject*>(KindDataOf(o, sizeof(CounterObject)));
            out << "  counter " << c->valueType << " " << c->storedValue << " [" << c->minimum << "," << c->maximum
                << "]\n";
        }
        if (o->kind == kPluginKind) {
            const auto* words = static_cast<const int32_t*>(ObjectKindData(o));
            out << "  probe handled " << words[1] << "\n";
        }
    }
    for (int32_t e = 0; e < s->objectInfoCount; ++e)
        out << "entry " << e << " first " << s->objectInfos[e].firstObject << " count "
            << s->objectInfos[e].objectCount << "\n";
    return out.str();
}


// The run that saves: its frame as saved, its next loops, and the file.
struct SavedRun {
    std::string atSave;
    std::vector<std::string> after; // loops kSaveLoop + 1 ...
    std::vector<uint8_t> file;
    int32_t groupsSize = 0;
};

SavedRun SaveRun(int loopsAfter) {
    SavedRun run;
    PlayedApp played(RoundTripApp(false));
    EXPECT_TRUE(played.started()) << played.loadError();
    EXPECT_TRUE(played.playLoops(kSaveLoop));
    run.atSave = FrameState(played.state());
    run.file = LoadBytes(played.session.scratch.nativeFile(kFileName));
    run.groupsSize = int32_t(EventGroupsTotalSize(played.app()->currentFrame->events));
    for (int k = 1; k <= loopsAfter; ++k) {
        EXPECT_TRUE(played.playLoops(kSaveLoop + k));
        run.after.push_back(FrameState(played.state()));
    }
    return run;
}

// The loading run with this file in its folder: its frame once the first loop's load has run.
class LoadRun {
public:
    // sparseSize: the file made that long (zeros after the bytes).
    explicit LoadRun(const std::vector<uint8_t>* file, int64_t sparseSize = -1) : played(RoundTripApp(true)) {
        if (file) SaveBytes(played.session.scratch.nativeFile(kFileName), *file);
        if (sparseSize >= 0)
            std::filesystem::resize_file(played.session.scratch.nativeFile(kFileName), uintmax_t(sparseSize));
        testing::internal::CaptureStderr();
        loaded = played.playLoops(1);
        messages = testing::internal::GetCapturedStderr();
    }
    PlayedApp played;
    bool loaded = false;
    std::string messages;
};

const SavedRun& Saved() {
    static const SavedRun run = SaveRun(100);
    return run;
}

TEST(SavedPositions, RoundTripRestoresEveryKindAndPlaysOnAlike) {
    const SavedRun& saved = Saved();
    ASSERT_FALSE(saved.file.empty()) << "the save action wrote no file";
    LoadRun load(&saved.file);
    ASSERT_TRUE(load.loaded);
    EXPECT_EQ(load.messages.find("error"), std::string::npos) << load.messages;
    FrameRunState* s = load.played.state();
    EXPECT_EQ(s->lastLoadLoop, kSaveLoop) << "the position-loaded condition's loop";
    EXPECT_EQ(FrameState(s), saved.atSave);
    for (int k = 1; k <= 100; ++k) {
        ASSERT_TRUE(load.played.playLoops(kSaveLoop + k));
        ASSERT_EQ(FrameState(load.played.state()), saved.after[k - 1]) << "loop " << kSaveLoop + k;
    }
}

// Offsets of the fixture's file that the damaged copies change.
constexpr size_t kNameAt = 15, kIdentifierAt = 34, kFrameNumberAt = 38, kRunBlockAt = 40;
constexpr size_t kGlobalValuesAt = 40 + 104 + 44 + 28 + 32;
// Three values (two integers and a double) and two strings ("loop 20" and "kept").
constexpr size_t kDefinitionCountAt = kGlobalValuesAt + 4 + 6 + 6 + 10 + 4 + 10 + 7;
constexpr size_t kObjectCountAt = kDefinitionCountAt + 4, kFirstObjectAt = kObjectCountAt + 4;

std::vector<uint8_t> Patched(std::vector<uint8_t> file, size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(at));
    return file;
}
std::vector<uint8_t> U32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
std::vector<uint8_t> U16(uint16_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}

// Where the object after the one at `at` starts: its header, loop list and the blocks its flags
// give (the fixture's movers are active objects, which have no kind data of their own).
size_t ActiveObjectEnd(const std::vector<uint8_t>& f, size_t at) {
    auto u16 = [&](size_t p) { return size_t(f[p] | f[p + 1] << 8); };
    const uint32_t flags = uint32_t(f[at + 56]) | uint32_t(f[at + 57]) << 8;
    at += 76;
    at += 2 + u16(at);
    if (flags & 0x0230) at += 92;
    if (flags & 0x0010) at += 116;
    if (flags & 0x0020) at += 80;
    if (flags & 0x0200) at += 36;
    if (flags & 0x0100) {
        for (int v = 0; v < 26; ++v) at += 2 + (u16(at) == 2 ? 8 : 4);
        for (int t = 0; t < 10; ++t) at += 2 + u16(at);
        at += 4;
    }
    return at;
}

TEST(SavedPositions, DamagedFilesAreRefusedAndLeaveTheFrameAsItWas) {
    const SavedRun& saved = Saved();
    const std::vector<uint8_t>& good = saved.file;
    ASSERT_GT(good.size(), kFirstObjectAt + 100);
    ASSERT_EQ(good[kNameAt], 17) << "the name \"Test application\" and its zero: " << Hex(good.data(), 48);
    ASSERT_EQ(good[kObjectCountAt], 6) << "the fixture's layout has moved: " << Hex(&good[kGlobalValuesAt], 60);
    // The frame of a run whose load found no file: what every refused load must leave.
    LoadRun control(nullptr);
    ASSERT_TRUE(control.played.playLoops(5));
    const std::string untouched = FrameState(control.played.state());

    // The group-state section sits before the end marker: its size word, then 4 words per group
    // and 2 bytes per element.
    size_t groupsAt = good.size() - 8;
    while (groupsAt > kFirstObjectAt && std::memcmp(&good[groupsAt], U32(uint32_t(saved.groupsSize)).data(), 4) != 0)
        --groupsAt;
    // The walker (the third object) and the reached node's name in its path's type data.
    const size_t walkerAt = ActiveObjectEnd(good, ActiveObjectEnd(good, kFirstObjectAt));
    ASSERT_EQ(good[walkerAt + 4], kPositionWalker) << "the fixture's objects have moved";
    const size_t walkerBlocks = walkerAt + 76 + 2 + size_t(good[walkerAt + 76] | good[walkerAt + 77] << 8);
    const size_t reachedNameAt = walkerBlocks + 92 + 36 + 72;
    // The probe's own data starts with its tag.
    const uint8_t tag[] = {'P', 'R', 'B', '1'};
    const size_t probeTagAt =
        size_t(std::search(good.begin(), good.end(), std::begin(tag), std::end(tag)) - good.begin());
    ASSERT_LT(probeTagAt, good.size());
    std::vector<uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    std::vector<uint8_t> grown = good;
    grown.push_back(0);
    std::vector<uint8_t> header(good.begin(), good.begin() + 20);
    // The first object moved behind the end: every block after it is read as another.
    const size_t objectBlocks = kFirstObjectAt + 76 + 2;
    std::vector<uint8_t> reordered(good.begin(), good.begin() + std::ptrdiff_t(kFirstObjectAt));
    reordered.insert(reordered.end(), good.begin() + std::ptrdiff_t(objectBlocks), good.end());
    reordered.insert(reordered.end(), good.begin() + std::ptrdiff_t(kFirstObjectAt),
                     good.begin() + std::ptrdiff_t(objectBlocks));

    const char* kRead = "An error has occured while reading the file.";
    const char* kNotPosition = "This file is not a ZRV application position file.";
    const char* kOtherApp = "This file was not saved by this application.";
    const char* kOtherRuntime = "This file was saved with an incompatible version of ZRV runtime.";
    const char* kOtherVersion = "This file was saved by a incompatible version of the application.";
    const char* kOtherFrame = "The current frame is not the same as the saved one.";
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* message;
        int64_t sparseSize = -1; // the file made that long
    };
    const Case cases[] = {
        {"empty", {}, kRead},
        // Its header is read first: larger than any position, it is refused for what it is.
        {"two gigabytes that are no position", Patched(good, 12, {'!'}), kNotPosition, int64_t(2) << 30},
        {"a position followed by more than any position holds", good, kRead, int64_t(300) << 20},
        {"header only: the name cut short", header, kOtherRuntime},
        {"truncated half-way", truncated, kRead},
        {"grown by a byte", grown, kRead},
        {"first object moved behind the end", reordered, kRead},
        {"magic's last character", Patched(good, 12, {'!'}), kNotPosition},
        {"version 11", Patched(good, 13, U16(11)), kOtherRuntime},
        {"name in other case", Patched(good, kNameAt + 2, {'t'}), kOtherApp},
        {"another identifier", Patched(good, kIdentifierAt, U32(8)), kOtherApp},
        {"a frame the application lacks", Patched(good, kFrameNumberAt, U16(3)), kOtherFrame},
        {"five players", Patched(good, kRunBlockAt, {5}), kRead},
        {"global values at the 32-bit limit", Patched(good, kGlobalValuesAt, U32(0xFFFFFFFF)), kRead},
        {"a global value of type string", Patched(good, kGlobalValuesAt + 4, U16(1)), kRead},
        {"one definition more", Patched(good, kDefinitionCountAt, U32(6)), kOtherVersion},
        {"object count past the table", Patched(good, kObjectCountAt, U32(0x7FFF)), kRead},
        {"object count one more", Patched(good, kObjectCountAt, U32(7)), kRead},
        {"object number past the table", Patched(good, kFirstObjectAt, U16(0x7FFF)), kRead},
        {"object number negative", Patched(good, kFirstObjectAt, U16(0xFFFF)), kRead},
        {"a definition of no frame", Patched(good, kFirstObjectAt + 4, U16(99)), kOtherVersion},
        {"blocks its definition has not", Patched(good, kFirstObjectAt + 56, U32(0x0330 | 0x0400)),
         kOtherVersion},
        {"creation id 0", Patched(good, kFirstObjectAt + 6, U16(0)), kRead},
        {"loop list of an odd size", Patched(good, kFirstObjectAt + 76, U16(3)), kRead},
        {"loop list longer than the file", Patched(good, kFirstObjectAt + 76, U16(0xFFFC)), kRead},
        {"direction 32", Patched(good, kFirstObjectAt + 78 + 32, U32(32)), kRead},
        {"event groups of another size", Patched(good, groupsAt, U32(uint32_t(saved.groupsSize) + 2)),
         kOtherVersion},
        {"a reached node's name that names no node", Patched(good, reachedNameAt, U32(5)), kRead},
        {"plug-in data its plug-in refuses", Patched(good, probeTagAt, {'X'}), kRead},
        {"a global store of an item the file has not", Patched(good, groupsAt - 4, U32(1)), kRead},
        {"end marker not 0", Patched(good, good.size() - 4, U32(1)), kRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadRun load(&c.file, c.sparseSize);
        ASSERT_TRUE(load.loaded);
        EXPECT_NE(load.messages.find(c.message), std::string::npos) << load.messages;
        ASSERT_TRUE(load.played.playLoops(5));
        EXPECT_EQ(FrameState(load.played.state()), untouched);
    }
}

// A saved object that cannot be made again (its plug-in will not make it while the position
// loads) is of another version of the application.
TEST(SavedPositions, AnObjectThatCannotBeMadeAgainIsOfAnotherVersion) {
    const SavedRun& saved = Saved();
    PlayedApp played(RoundTripApp(true));
    SaveBytes(played.session.scratch.nativeFile(kFileName), saved.file);
    setenv(probe::kSwitchesVariable, probe::kRefuseCreate, 1);
    const ScopeGuard cleared([] { unsetenv(probe::kSwitchesVariable); });
    testing::internal::CaptureStderr();
    ASSERT_TRUE(played.playLoops(1));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("This file was saved by a incompatible version of the application."), std::string::npos)
        << messages;
}

// Where each block of each saved object lies (0: the object has none), walked by the format: the
// header, the loop list, the blocks its flags give, the alterable data, then its kind's data.
struct SavedObject {
    size_t at = 0, motion = 0, movement = 0, animation = 0, sprite = 0, kind = 0;
    uint16_t definition = 0;
};
std::vector<SavedObject> SavedObjects(const std::vector<uint8_t>& f) {
    auto u16 = [&](size_t p) { return size_t(f[p] | f[p + 1] << 8); };
    auto u32 = [&](size_t p) { return u16(p) | u16(p + 2) << 16; };
    std::vector<SavedObject> objects;
    size_t at = kFirstObjectAt;
    for (size_t n = 0; n < f[kObjectCountAt]; ++n) {
        SavedObject o;
        o.at = at, o.definition = uint16_t(u16(at + 4));
        const uint32_t flags = uint32_t(u32(at + 56));
        at += 76;
        at += 2 + u16(at);
        auto block = [&](uint32_t bits, size_t size, size_t* place) {
            if (!(flags & bits)) return;
            *place = at;
            at += size;
        };
        block(0x0230, 92, &o.motion);
        block(0x0010, 116, &o.movement);
        block(0x0020, 80, &o.animation);
        block(0x0200, 36, &o.sprite);
        if (flags & 0x0100) {
            for (int v = 0; v < 26; ++v) at += 2 + (u16(at) == 2 ? 8 : 4);
            for (int t = 0; t < 10; ++t) at += 2 + u16(at);
            at += 4;
        }
        o.kind = at;
        if (o.definition == kPositionLabel) at += 80, at += 2 + u16(at);
        if (o.definition == kPositionTally) at += 80;
        if (o.definition == kPositionProbe) at += 5 + (f[at + 4] ? 4 + u32(at + 5) : 0);
        objects.push_back(o);
    }
    return objects;
}
const SavedObject& SavedOf(const std::vector<SavedObject>& objects, uint16_t definition) {
    for (const SavedObject& o : objects)
        if (o.definition == definition) return o;
    ADD_FAILURE() << "no saved object of definition " << definition;
    return objects.front();
}
std::vector<uint8_t> I32(int32_t v) {
    return U32(uint32_t(v));
}
std::vector<uint8_t> F32(float v) {
    return U32(std::bit_cast<uint32_t>(v));
}

// A saved place, size or speed beyond what a frame and its items can hold (values that the
// display, the collision pass and the movements would overflow on) refuses the file, and the
// frame plays on as it was; values at the ends of those ranges load and play.
TEST(SavedPositions, ValuesBeyondWhatAFrameHoldsAreRefused) {
    const SavedRun& saved = Saved();
    const std::vector<uint8_t>& good = saved.file;
    const std::vector<SavedObject> objects = SavedObjects(good);
    ASSERT_EQ(objects.size(), 6u);
    const SavedObject& ball = SavedOf(objects, kPositionBall);
    const SavedObject& walker = SavedOf(objects, kPositionWalker);
    const SavedObject& label = SavedOf(objects, kPositionLabel);
    const SavedObject& tally = SavedOf(objects, kPositionTally);
    ASSERT_NE(ball.movement, 0u);
    ASSERT_EQ(good[walker.movement + 36 + 0], 50) << "the walker's path starts at its item's place";
    LoadRun control(nullptr);
    ASSERT_TRUE(control.played.playLoops(5));
    const std::string untouched = FrameState(control.played.state());

    constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    constexpr size_t kGroupsFlags = 0; // the first group's flags follow the section's size word
    size_t groupsAt = good.size() - 8;
    while (groupsAt > kFirstObjectAt && std::memcmp(&good[groupsAt], U32(uint32_t(saved.groupsSize)).data(), 4) != 0)
        --groupsAt;
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    const Case refused[] = {
        {"the frame scrolled to the 32-bit limit", kRunBlockAt + 4, I32(kMax)},
        {"the display's left at the 32-bit minimum", kRunBlockAt + 32, I32(kMin)},
        {"a view wider than any frame", kRunBlockAt + 40, I32(0x100001)},
        {"a play area's edge at the 32-bit limit", kRunBlockAt + 64 + 8, I32(kMax)},
        {"more catch-up loops than a pass runs", kRunBlockAt + 80, I32(4)},
        {"the frame block's scroll at the 32-bit minimum", kRunBlockAt + 104, I32(kMin)},
        {"a layer offset at the 32-bit limit", kRunBlockAt + 104 + 44, I32(kMax)},
        {"a layer's coefficient not a number", kRunBlockAt + 104 + 44 + 20, F32(std::nanf(""))},
        {"an object at the 32-bit limit", ball.at + 12, I32(kMax)},
        {"an object just past the farthest place", ball.at + 20, I32(-(1 << 29) - 1)},
        {"a hot spot at the 32-bit minimum", ball.at + 24, I32(kMin)},
        {"a negative width", ball.at + 32, I32(-1)},
        {"a height past the largest frame", ball.at + 36, I32(0x100001)},
        {"a rectangle's edge at the 32-bit limit", ball.at + 48, I32(kMax)},
        {"an image number past the bank's", ball.motion + 16, I32(0x10000)},
        {"a scale of infinity", ball.motion + 20, F32(INFINITY)},
        {"a speed past the fastest", ball.motion + 36, I32(251)},
        {"a previous place at the 32-bit minimum", ball.motion + 48, I32(kMin)},
        {"a previous rectangle's edge at the 32-bit limit", ball.motion + 68 + 12, I32(kMax)},
        {"a start direction of 32", ball.motion + 64, I32(32)},
        {"a negative acceleration", ball.movement, I32(-1)},
        {"a deceleration step past the fastest", ball.movement + 16, I32(250 * 256 + 1)},
        {"a ball's speed in 1/256 past the fastest", ball.movement + 36, I32(kMax)},
        {"a path's start at the 32-bit minimum", walker.movement + 36, I32(kMin)},
        {"a path's segment length negative", walker.movement + 36 + 52, I32(-1)},
        {"an animation rate at the 32-bit limit", ball.animation + 56, I32(kMax)},
        {"an animation's last direction at the 32-bit minimum", ball.animation + 28, I32(kMin)},
        {"a repeat count past any direction's", ball.animation + 60, I32(0x8000)},
        {"a flash countdown at the 32-bit minimum", ball.sprite + 4, I32(kMin)},
        {"a text's full width negative", label.kind + 8, I32(-5)},
        {"a counter's full height at the 32-bit limit", tally.kind + 2 + 4 + 4 + 8 + 8 + 4 + 4 + 8 + 4, I32(kMax)},
        {"a counter's double value not a number", tally.kind + 2 + 4 + 4 + 8 + 8 + 4 + 4, U32(0xFFFFFFFF)},
        {"a group's flags claiming an OR group", groupsAt + 4 + kGroupsFlags, U16(0x0400)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = Patched(good, c.at, c.bytes);
        if (c.at == tally.kind + 2 + 4 + 4 + 8 + 8 + 4 + 4) file = Patched(file, c.at + 4, U32(0x7FFFFFFF));
        LoadRun load(&file);
        ASSERT_TRUE(load.loaded);
        EXPECT_NE(load.messages.find("An error has occured while reading the file."), std::string::npos)
            << load.messages;
        ASSERT_TRUE(load.played.playLoops(5));
        EXPECT_EQ(FrameState(load.played.state()), untouched);
    }

    // At the ends of the ranges: every object at the farthest place with the largest size and hot
    // spot, all edges at the farthest, the frame scrolled as far as it may be.
    std::vector<uint8_t> far = good;
    constexpr int32_t kFarthest = 1 << 29, kSide = 0x100000, kEdge = kFarthest + 2 * kSide;
    for (const SavedObject& o : objects) {
        const bool odd = o.definition % 2 != 0;
        far = Patched(far, o.at + 12, I32(odd ? kFarthest : -kFarthest));
        far = Patched(far, o.at + 20, I32(odd ? -kFarthest : kFarthest));
        far = Patched(far, o.at + 24, I32(odd ? kSide : -kSide));
        far = Patched(far, o.at + 28, I32(-kSide));
        far = Patched(far, o.at + 32, I32(kSide));
        far = Patched(far, o.at + 36, I32(kSide));
        for (int edge = 0; edge < 4; ++edge) far = Patched(far, o.at + 40 + 4 * size_t(edge), I32(edge % 2 ? kEdge : -kEdge));
        if (o.motion) {
            // Angles as the physics object writes them, unreduced.
            far = Patched(far, o.motion + 28, I32(odd ? kMin : -14));
            far = Patched(far, o.motion + 48, I32(-kFarthest));
            for (int edge = 0; edge < 4; ++edge)
                far = Patched(far, o.motion + 68 + 4 * size_t(edge), I32(edge < 2 ? -kEdge : kEdge));
        }
    }
    far = Patched(far, kRunBlockAt + 4, I32(kFarthest));
    far = Patched(far, kRunBlockAt + 104, I32(-kFarthest));
    // The frame's clock as far ahead as it goes, so that the next loop lasts about -2^31 ms, while
    // the ball flashes as slowly as it may.
    far = Patched(far, kRunBlockAt + 16, I32(kMax));
    far = Patched(far, ball.sprite, I32(kMax));
    far = Patched(far, ball.sprite + 4, I32(kMax));
    LoadRun farthest(&far);
    ASSERT_TRUE(farthest.loaded);
    EXPECT_EQ(farthest.messages.find("error"), std::string::npos) << farthest.messages;
    EXPECT_EQ(farthest.played.state()->lastLoadLoop, kSaveLoop);
    EXPECT_TRUE(farthest.played.playLoops(kSaveLoop + 10));
}

// An animation played once, saved half-way and loaded by another run: its end is an event in the
// loaded frame as in the frame that saved (G0 counts the loops, G1 the animation-over events).
AppSpec AnimationOverApp(bool load) {
    AppSpec spec;
    AddNumberedImages(spec, 4);
    Direction once;
    once.repeat = 1, once.images = {1, 2, 3, 4};
    AnimationSet animations;
    animations[0] = {{0, once}};
    spec.definitions = {DefinitionSpec{.number = 1,
                                       .kind = kActiveKind,
                                       .name = "Hero",
                                       .properties = AnimatedActiveProperties(AnimationHeader(animations))}};
    spec.frames[0].items = {{1, 1, 40, 40, 0, 0}};
    EventProgramWriter events;
    events.group(EveryLoop().action(AddToGlobal(0, "1")));
    events.group(load ? PositionActionAt(kLoadPositionAction, 1, "over.zrp")
                      : PositionActionAt(kSavePositionAction, 2, "over.zrp"));
    events.group(Group()
                     .condition(ObjectIs(kActiveKind, 1, CommonConditions::kAnimationEnded)
                                    .param(Short(0, ParameterType::kAnimation)))
                     .action(AddToGlobal(1, "1")));
    spec.frames[0].events = Bytes().raw(events.bytes());
    spec.globalValues = {0, 0};
    return spec;
}

TEST(SavedPositions, AnAnimationEndingAfterALoadIsAnEvent) {
    PlayedApp saving(AnimationOverApp(false));
    ASSERT_TRUE(saving.started()) << saving.loadError();
    ASSERT_TRUE(saving.playLoops(20));
    ASSERT_EQ(saving.globalInt(1), 1) << "four frames played once end once";
    const std::vector<uint8_t> file = LoadBytes(saving.session.scratch.nativeFile("over.zrp"));
    ASSERT_FALSE(file.empty());

    PlayedApp loading(AnimationOverApp(true));
    ASSERT_TRUE(loading.started()) << loading.loadError();
    SaveBytes(loading.session.scratch.nativeFile("over.zrp"), file);
    ASSERT_TRUE(loading.playLoops(1));
    ASSERT_EQ(loading.state()->lastLoadLoop, 2);
    EXPECT_EQ(loading.globalInt(1), 0) << "saved before the animation's end";
    ASSERT_TRUE(loading.playLoops(20));
    EXPECT_EQ(loading.globalInt(1), 1);
}

// A position loaded from another frame into one that begins with a fade-in: the frame is the
// saved one alone, so the plug-in object that waits for a fade-in in a frame's own start is not
// made a second time when the fade-in ends. Frame A saves at loop 20 and goes on to B at 21; B
// loads A's file in its second loop; A, loaded, stays.
TEST(SavedPositions, AFadeInAfterALoadFromAnotherFrameMakesNoObjectTwice) {
    PositionAppOptions options;
    options.nextFrameLoop = kSaveLoop + 1;
    AppSpec spec = PositionApp(options);
    spec.frames[0].fadeIn = Bytes().u32(0).u32(1000);
    FrameSpec other;
    other.events.raw(EventProgramWriter()
                         .group(EveryLoop().action(AddToGlobal(0, "1")))
                         .group(EveryLoop(CompareGlobal(0, kEqual, std::to_string(kSaveLoop + 3)))
                                    .action(Action(ObjectKind::kStoryboard, StoryboardActions::kLoadOtherFramePosition)
                                                .param(StringExpr(std::string("\"") + kFileName + "\""))
                                                .param(Expr(std::to_string(kPositionIdentifier)))))
                         .bytes());
    spec.frames.push_back(other);
    const auto probes = [](FrameRunState* s) {
        int count = 0;
        for (int32_t n = 0; n < s->maxObjects; ++n)
            if (s->objectTable[n].object && s->objectTable[n].object->kind == kPluginKind) ++count;
        return count;
    };
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << played.loadError();
    ASSERT_TRUE(played.playLoops(kSaveLoop));
    ASSERT_EQ(probes(played.state()), 1) << "made when the fade-in ended";
    ASSERT_TRUE(played.playLoops(kSaveLoop + 2)); // B's two loops, then A's first from the file
    FrameRunState* s = played.state();
    ASSERT_EQ(played.app()->currentFrame->number, 0);
    EXPECT_EQ(played.globalInt(0), kSaveLoop + 1) << "the saved count, and one loop from the file";
    EXPECT_EQ(probes(s), 1);
    EXPECT_EQ(s->objectCount, 6) << FrameState(s);
}

TEST(SavedPositions, VersionWithItsHighBitIsAccepted) {
    std::vector<uint8_t> file = Patched(Saved().file, 13, U16(0x800A));
    LoadRun load(&file);
    ASSERT_TRUE(load.loaded);
    EXPECT_EQ(load.played.state()->lastLoadLoop, kSaveLoop) << load.messages;
}

// A save that cannot be written whole (the file-size limit of the process cuts the second save
// short in the real file layer) shows the write message and keeps the file of the first save.
TEST(SavedPositions, InterruptedSaveKeepsThePreviousFile) {
    PlayedApp played(RoundTripApp(false));
    ASSERT_TRUE(played.playLoops(kSaveLoop + 1));
    const std::string path = played.session.scratch.nativeFile(kFileName);
    const std::vector<uint8_t> first = LoadBytes(path);
    ASSERT_GT(first.size(), 1000u);

    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = kept;
    limited.rlim_cur = 600;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    testing::internal::CaptureStderr();
    const bool played31 = played.playLoops(kSecondSaveLoop + 1);
    const std::string messages = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, previousSignal);

    ASSERT_TRUE(played31);
    EXPECT_NE(messages.find("An error has occured while writing the file."), std::string::npos) << messages;
    EXPECT_EQ(LoadBytes(path), first);
    EXPECT_EQ(PlListFolder(played.session.scratch.player(), "*.tmp").size(), 0u) << "the partial file is gone";
    EXPECT_NE(played.state()->minusThree, kSecondSaveLoop) << "the failed save is not the last save";
}

// Saving without a name asks the save dialog; a name chosen without an extension gets ".zrp".
// Names from the events stay inside the application's folder.
TEST(SavedPositions, DialogNamesAndConfinedNames) {
    struct Case {
        const char* what;
        std::string name;   // given by the save action, "" for the dialog
        std::string script; // the dialog's answer
        std::string expected;
    };
    ScratchFolder elsewhere;
    const Case cases[] = {
        {"dialog without extension", "", "file \"" + elsewhere.nativeFile("chosen") + "\"", elsewhere.nativeFile("chosen.zrp")},
        {"dialog cancelled", "", "file cancel", ""},
        {"action name without extension", "named", "", "named.zrp"},
        {"action name climbing out", "../out.zrp", "", ""},
        {"action name absolute", "/tmp/abs.zrp", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSpec spec = RoundTripApp(false);
        EventProgramWriter events;
        events.group(EveryLoop().action(AddToGlobal(0, "1")));
        events.group(PositionActionAt(kSavePositionAction, 2, c.name));
        spec.frames[0].events = Bytes().raw(events.bytes());
        PlayedApp played(spec);
        PlScriptLoadText(c.script);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(played.playLoops(3));
        const std::string messages = testing::internal::GetCapturedStderr();
        PlScriptLoadText("");
        const bool saved = played.state()->minusThree == 2;
        if (c.expected.empty()) {
            EXPECT_FALSE(saved) << messages;
            EXPECT_EQ(PlListFolder(played.session.scratch.player(), "*.zrp").size(), 0u);
        } else {
            EXPECT_TRUE(saved) << messages;
            const std::string path =
                c.expected[0] == '/' ? c.expected : played.session.scratch.nativeFile(c.expected);
            EXPECT_FALSE(LoadBytes(path).empty()) << path;
        }
    }
}

} // namespace

namespace {

// The groups of an event block as its "ERev" records hold them, read by the block's own tags.
std::vector<uint8_t> EventGroupsOf(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> groups;
    size_t at = 0;
    auto u16 = [&](size_t p) { return uint32_t(block[p] | block[p + 1] << 8); };
    auto u32 = [&](size_t p) { return u16(p) | u16(p + 2) << 16; };
    while (at + 4 <= block.size()) {
        const std::string tag(block.begin() + std::ptrdiff_t(at), block.begin() + std::ptrdiff_t(at + 4));
        at += 4;
        if (tag == "ER>>") {
            at += 6 + 34;
            at += 2 + 4 * size_t(u16(at));
        } else if (tag == "ERes") {
            at += 4;
        } else if (tag == "ERev") {
            const uint32_t n = u32(at);
            groups.insert(groups.end(), block.begin() + std::ptrdiff_t(at + 4),
                          block.begin() + std::ptrdiff_t(at + 4 + n));
            at += 4 + n;
        } else if (tag == "<<ER") {
            break;
        }
    }
    return groups;
}

// A saved position written here field by field as the format gives it, without the player's
// writer: the frame it names loads it, and the next loop's events read what it holds.
TEST(SavedPositions, APositionWrittenFromTheFormatLoads) {
    constexpr uint16_t kHero = 1;
    constexpr int32_t kSavedLoop = 40;
    EventProgramWriter events;
    events.objectInfoCount(2);
    events.group(EveryLoop().action(AddToGlobal(0, "1")));
    events.group(PositionActionAt(kLoadPositionAction, 1, "hand.zrp"));
    events.group(EveryLoop()
                     .action(SetGlobal(2, ObjectExpr(kActiveKind, CE::kX, kHero)))
                     .action(SetGlobal(3, ObjectExpr(kActiveKind, CE::kAlterableValueAt, kHero) + "(4)")));
    // The groups' total size as the block announces it, more than the groups take.
    const std::vector<uint8_t> groups = EventGroupsOf(events.bytes());
    ASSERT_FALSE(groups.empty());
    const uint32_t announced = uint32_t(groups.size()) + 20;
    events.announcedSize(announced);

    AppSpec spec;
    PropertiesSpec hero;
    hero.objectFlags = ObjectFlags::kSprite | ObjectFlags::kAlterableData;
    spec.definitions = {DefinitionSpec{
        .number = kHero, .kind = kActiveKind, .name = "Hero", .properties = PropertiesBody(hero)}};
    spec.frames[0].items = {{1, kHero, 10, 10, 0, 0}};
    spec.frames[0].events = Bytes().raw(events.bytes());
    spec.globalValues = {0, 0, 0, 0};
    spec.globalStrings = {"start"};

    Bytes f;
    f.text("ZRV2Position:").u16(10);
    f.u16(17).text("Test application").u8(0);
    f.u32(uint32_t(kPositionIdentifier)).u16(0);
    // Frame run block: players, mouse players, loop flags; scroll; loop, milliseconds, start
    // minus now; control mask; creation counter, seed; display place and view; activity and
    // play areas (the frame widened by 480 and 300; the window's area pushed out to them at the
    // frame's edges); catch-up counters; pending scroll; sum of loop durations.
    f.u8(1).u8(0).u16(0).i32(0).i32(0);
    f.i32(kSavedLoop).i32(800).i32(-800).i32(-1).u16(9).u16(4321);
    f.i32(0).i32(0).i32(320).i32(240);
    for (int i = 0; i < 2; ++i) f.i32(-480).i32(-300).i32(800).i32(540);
    f.i32(0).i32(kSavedLoop).i32(kSavedLoop).i32(0).i32(0).i32(800);
    // Frame block: the four scroll values, size, virtual rectangle, background colour.
    f.zeros(16).i32(320).i32(240).i32(0).i32(0).i32(320).i32(240).u32(0x00FFFFFF);
    // The one layer: offsets and pending offsets, flags (visible), coefficients.
    f.zeros(16).u32(0x10).f32(1.0f).f32(1.0f);
    // Scores and lives of players 1 to 4, complemented.
    for (int p = 0; p < 4; ++p) f.i32(~(100 * (p + 1)));
    for (int p = 0; p < 4; ++p) f.i32(~(p + 1));
    // Global values (500, 2.5, 0, 0) and strings.
    f.u32(4).i16(0).i32(500).i16(2).f64(2.5).i16(0).i32(0).i16(0).i32(0);
    f.u32(1).u16(7).text("loaded").u8(0);
    f.u32(1).u32(1); // definitions of kind 2 or more, live objects
    // The hero: header (number 0, item 1, definition 1, creation id 9, at 77, 55), no loop list.
    f.u16(0).u16(1).u16(kHero).u16(9).i32(0).i32(77).i32(0).i32(55).zeros(16);
    f.i32(77).i32(55).i32(77).i32(55).u32(hero.objectFlags).u16(0).zeros(2).i32(0).i32(0).u32(0);
    f.u16(0);
    // Motion record: routines, player, no movement, state, image, scales, angle, direction 8,
    // speeds, previous place, image and angle, start direction, previous rectangle, no transitions.
    f.u16(0).u16(0).i32(0).i32(-1).i32(0).i32(0).f32(1.0f).f32(1.0f).i32(0).i32(8).zeros(12);
    f.i32(77).i32(55).i32(0).i32(0).i32(8).i32(77).i32(55).i32(77).i32(55).i32(0).i32(0);
    // Sprite record: no flashing, layer 0, z-order 1, flags, inks, state shown.
    f.zeros(8).i32(0).i32(1).u32(0).zeros(12).u16(0x20).u16(0);
    // Alterable data: value 4 = 1234, value 5 = 0.75, string 0, flags.
    for (int v = 0; v < 26; ++v) {
        if (v == 5)
            f.i16(2).f64(0.75);
        else
            f.i16(0).i32(v == 4 ? 1234 : 0);
    }
    f.u16(12).text("kept string").u8(0).zeros(18);
    f.u32(0x5);
    // Display order of layer 0; chains of the two object-info entries; no global store.
    f.u32(2).u16(0);
    f.u32(6).u16(0).u16(0xFFFF).u16(0xFFFF);
    f.u32(0);
    // Event groups: their total size, then each group's four words and its elements' flags.
    f.u32(announced);
    for (size_t g = 0; g + 14 <= groups.size();) {
        const int16_t size = int16_t(groups[g] | groups[g + 1] << 8);
        if (size == 0) break;
        f.raw(std::span<const uint8_t>(&groups[g + 4], 8));
        size_t e = g + 14;
        for (int i = 0; i < groups[g + 2] + groups[g + 3]; ++i) {
            f.u8(groups[e + 10]).u8(groups[e + 11]);
            e += size_t(groups[e] | groups[e + 1] << 8);
        }
        g += size_t(-size);
    }
    f.u32(0);

    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << played.loadError();
    SaveBytes(played.session.scratch.nativeFile("hand.zrp"), f.vector());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(played.playLoops(kSavedLoop + 1));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, "");
    FrameRunState* s = played.state();
    AppRecord* app = played.app();
    EXPECT_EQ(s->lastLoadLoop, kSavedLoop);
    EXPECT_EQ(s->loopCount, kSavedLoop + 1);
    EXPECT_GE(s->frameMilliseconds, 800) << "the frame's time goes on from the saved one";
    EXPECT_LE(s->frameMilliseconds, 820);
    EXPECT_EQ(played.globalInt(0), 501) << "the saved loop counter, counted on";
    EXPECT_EQ(played.globalDouble(1), 2.5);
    EXPECT_EQ(played.globalInt(2), 77) << "the object's saved place";
    EXPECT_EQ(played.globalInt(3), 1234) << "its saved alterable value";
    EXPECT_EQ(played.globalString(0), "loaded");
    EXPECT_EQ(app->scores[1], ~200);
    EXPECT_EQ(app->lives[3], ~4);
    EXPECT_EQ(s->creationCounter, 9);
    EXPECT_EQ(s->randomSeed, 4321);
    ObjectHeader* o = ObjectByNumber(s, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->creationId, 9);
    EXPECT_EQ(o->y, 55);
    EXPECT_EQ(MotionPartOf(o)->direction, 8);
    EXPECT_STREQ(GetAlterableString(o, 0), "kept string");
    EXPECT_EQ(AlterableDataOf(o)->values[5].number, 0.75);
    EXPECT_EQ(AlterableDataOf(o)->alterableFlags, 0x5u);
    played.finish();
}

} // namespace

namespace {

// Alterable data in every slot: one ball holds a double in one value, another a text in one
// string, for each slot, beside balls of integers and empty texts alone. Each slot must be
// written and read back as held, whichever of its neighbours are plain.
TEST(SavedPositions, EveryAlterableSlotComesBackAsHeld) {
    PositionAppOptions options;
    options.withProbe = false;
    options.saveLoop = options.secondSaveLoop = 1 << 20;
    options.extraBalls = kAlterableValueCount + kAlterableStringCount + 2;
    PlayedApp played(PositionApp(options));
    ASSERT_TRUE(played.playLoops(3));
    FrameRunState* s = played.state();
    std::vector<ObjectHeader*> balls;
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(s, n);
            o && o->definitionNumber == kPositionBall && AlterableDataOf(o))
            balls.push_back(o);
    ASSERT_GE(balls.size(), size_t(kAlterableValueCount + kAlterableStringCount + 1));
    for (int i = 0; i < kAlterableValueCount; ++i) {
        ValueRecord& v = AlterableDataOf(balls[size_t(i)])->values[i];
        v.type = ValueType::kDouble, v.number = i + 0.25;
    }
    for (int i = 0; i < kAlterableStringCount; ++i)
        SetAlterableString(balls[size_t(kAlterableValueCount + i)], i, ("text " + std::to_string(i)).c_str());
    const std::string atSave = FrameState(s);

    const std::string path = PlPlayerPath(played.session.scratch.nativeFile("slots.zrp"));
    ZsInputFile out = ZsFileCreate(path);
    ASSERT_NE(out, kZsNoFile);
    ASSERT_EQ(SavePosition(s, out), 1);
    ZsFileClose(out);
    ZsInputFile in = ZsFileOpen(path, 0);
    ASSERT_NE(in, kZsNoFile);
    EXPECT_EQ(LoadPositionFile(s, in), LoadOutcome::kLoaded);
    ZsFileClose(in);
    EXPECT_EQ(FrameState(played.state()), atSave);
}

// The writer grows its buffer without clearing it: a position written into room that held other
// bytes is the one written into fresh room, byte for byte, with the plug-in's own data, a double
// and a text among the values, and for a copy of the frame a string value too.
TEST(SavedPositions, APositionWrittenOverOtherBytesIsWrittenWhole) {
    PositionAppOptions options;
    options.saveLoop = options.secondSaveLoop = 1 << 20;
    PlayedApp played(PositionApp(options));
    ASSERT_TRUE(played.playLoops(3));
    FrameRunState* s = played.state();
    ObjectHeader* ball = nullptr;
    for (int32_t n = 0; n < s->maxObjects && !ball; ++n)
        if (ObjectHeader* o = ObjectByNumber(s, n);
            o && o->definitionNumber == kPositionBall && AlterableDataOf(o))
            ball = o;
    ASSERT_NE(ball, nullptr);
    ValueRecord* values = AlterableDataOf(ball)->values;
    values[0].type = ValueType::kDouble, values[0].number = 2.5;
    SetAlterableString(ball, 1, "a text");
    static const char kText[] = "a string value";
    const ValueRecord kept = values[2];
    const ScopeGuard restore([&] { values[2] = kept; });
    for (bool frameCopy : {false, true}) {
        SCOPED_TRACE(frameCopy ? "a copy of the frame" : "a file's position");
        if (frameCopy) values[2].type = ValueType::kString, values[2].string = kText;
        ZsByteVector fresh, used;
        ASSERT_TRUE(WritePositionToMemory(s, &fresh, frameCopy));
        used.assign(2 * fresh.size() + 4096, 0xA5);
        ASSERT_TRUE(WritePositionToMemory(s, &used, frameCopy));
        EXPECT_TRUE(used == fresh) << "sizes " << used.size() << " and " << fresh.size();
    }
}

// A frame whose object holds a string in an alterable value (a plug-in may put one there): a
// position with a plug-in's own data still loads, as the copy of the frame kept against the
// plug-in's refusal keeps what the frame holds; when the plug-in does refuse, the frame comes back
// from that copy, the string with it.
TEST(SavedPositions, AFrameHoldingAStringValueLoadsAPositionWithPluginData) {
    const SavedRun& saved = Saved();
    ASSERT_FALSE(saved.file.empty());
    const uint8_t tag[] = {'P', 'R', 'B', '1'};
    const auto probeTag = std::search(saved.file.begin(), saved.file.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(probeTag, saved.file.end()) << "the file holds the plug-in's data";
    std::vector<uint8_t> refused = saved.file;
    refused[size_t(probeTag - saved.file.begin())] = 'X';
    struct Case {
        const char* what;
        const std::vector<uint8_t>& file;
        bool loads;
    };
    const Case kCases[] = {{"the plug-in takes its data", saved.file, true},
                           {"the plug-in refuses its data", refused, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PositionAppOptions options;
        options.load = true;
        options.loadLoop = 2;
        PlayedApp played(PositionApp(options));
        ASSERT_TRUE(played.started()) << played.loadError();
        SaveBytes(played.session.scratch.nativeFile(kFileName), c.file);
        ASSERT_TRUE(played.playLoops(1));
        ObjectHeader* ball = nullptr;
        for (int32_t n = 0; n < played.state()->maxObjects && !ball; ++n)
            if (ObjectHeader* o = ObjectByNumber(played.state(), n);
                o && o->definitionNumber == kPositionBall)
                ball = o;
        ASSERT_NE(ball, nullptr);
        static const char kText[] = "a plug-in's text";
        AlterableDataOf(ball)->values[3] = ValueRecord{ValueType::kString, {}};
        AlterableDataOf(ball)->values[3].string = kText;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(played.playLoops(2));
        const std::string messages = testing::internal::GetCapturedStderr();
        FrameRunState* s = played.state();
        if (c.loads) {
            EXPECT_EQ(messages, "");
            EXPECT_EQ(s->lastLoadLoop, kSaveLoop);
            EXPECT_EQ(FrameState(s), Saved().atSave);
            continue;
        }
        EXPECT_NE(messages.find("An error has occured while reading the file."), std::string::npos)
            << messages;
        EXPECT_NE(s->lastLoadLoop, kSaveLoop);
        ball = nullptr;
        for (int32_t n = 0; n < s->maxObjects && !ball; ++n)
            if (ObjectHeader* o = ObjectByNumber(s, n); o && o->definitionNumber == kPositionBall) ball = o;
        ASSERT_NE(ball, nullptr);
        const ValueRecord& value = AlterableDataOf(ball)->values[3];
        ASSERT_EQ(value.type, ValueType::kString) << "the frame as it stood";
        EXPECT_STREQ(value.string, kText);
    }
}

// The ridden platform is stored as its number + 1: a file's lowest integer there must read without
// overflowing (the sanitizers stop at a signed overflow) and as a number no frame holds.
TEST(SavedMovementFields, ARiddenPlatformAtTheLowestIntegerReadsAsNoObjectNumber) {
    std::vector<uint8_t> bytes(kMovementTypeBlockSize, 0);
    constexpr size_t kRiddenAt = 11 * 4; // after h, v, state, gravity, jump, control, lock, border, feet, step
    const std::vector<uint8_t> lowest = U32(0x80000000u);
    std::copy(lowest.begin(), lowest.end(), bytes.begin() + kRiddenAt);
    ByteReader reader(bytes);
    PositionIn in(reader);
    MovementBlock block{};
    MovementTypeFields(in, MovementType::kPlatform, block);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(movement::Data<movement::PlatformData>(&block).riddenNumber, INT32_MAX);
}

} // namespace

// Saved positions through the real player path: an application written by the application
// writer saves its frame with the storyboard's save action and a second run of it loads the file
// with the load action. The frame is compared field by field, then loop by loop; damaged files
// are refused with their messages and leave the frame as it was; a save that cannot be written
// whole keeps the previous file.
#include "extension-interface/ObjectLayout.h"
#include "player/events/EventCodes.h"
#include "player/events/EventRecords.h"
#include "player/objects/CounterObject.h"
#include "player/objects/TextObject.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/saves/PositionFile.h"
#include "platform/DialogScript.h"
#include "platform/Files.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"
#include "tests/support/probe/ProbeApps.h"

#include <algorithm>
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
// The fixture's storyboard saves at both of these loops. Most tests use only the first save; the
// second is the one that InterruptedSaveKeepsThePreviousFile cuts short.
constexpr int32_t kSaveLoop = 20, kSecondSaveLoop = 30;
// Must be the name the fixture's save and load actions use, because the tests read and place the
// file under it in each run's own scratch folder.
constexpr const char* kFileName = "round.zrp";

Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}

AppSpec RoundTripApp(bool load) {
    // The saving and the loading run are built from the same options except for the load flag, so
    // both carry the same name, identifier and frame, and one accepts the other's file.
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

// The prefix keeps types apart: an integer 3 gives "i3" and a double 3 gives "d3", so a value
// restored with the wrong type shows up. Doubles print with the stream's default six significant
// digits.
std::string Value(const ValueRecord& v) {
    std::ostringstream out;
    if (v.type == ValueType::kDouble) out << "d" << v.number;
    else out << "i" << v.integer;
    return out.str();
}

// Everything a saved position carries that the next loops read, named field by field.
std::string FrameState(FrameRunState* s) {
    // The result is compared as text between separate runs, so it must hold nothing that differs
    // from run to run, above all no addresses.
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
    // The table may have gaps, so the walk goes over all maxObjects slots and skips the empty
    // ones; objectCount would be the wrong bound. Going by slot also fixes the order of the text.
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        ObjectHeader* o = s->objectTable[n].object;
        if (!o) continue;
        out << "#" << o->number << " id " << o->creationId << " def " << o->definitionNumber << " kind " << o->kind
            << " at " << o->x << "." << o->xFraction << "," << o->y << "." << o->yFraction << " size " << o->width
            << "x" << o->height << " rect " << o->rectangle.left << "," << o->rectangle.top << ","
            << o->rectangle.right << "," << o->rectangle.bottom << " flags " << o->flags << "/" << o->stateFlags
            << " layer " << o->layer << " chain " << o->previousOfDefinition << "," << o->nextOfDefinition << "\n";
        // The parts from here on are optional: each accessor gives null for an object without that
        // part, and its line is then left out. A part that is lost or gained by a load therefore
        // changes the text.
        if (MotionPart* m = MotionPartOf(o))
            out << "  motion player " << m->controllingPlayer << " type " << m->movementType << " state "
                << m->movingState << " image " << m->image << " scale " << m->scaleX << "," << m->scaleY
                << " angle " << m->angle << " dir " << m->direction << " speed " << m->speed << " ["
                << m->minimumSpeed << "," << m->maximumSpeed << "] previous " << m->previousX << ","
                << m->previousY << " start dir " << m->directionAtLoopStart << "\n";
        if (MovementBlock* b = MovementBlockOf(o)) {
            // An object with a movement block is expected to have a motion part too, which is why
            // this result is used unchecked. The type data is printed as raw bytes, and an address
            // among them would make two equal frames differ.
            MotionPart* m = MotionPartOf(o);
            // The walker's type data holds its stop name's address after the fields.
            const size_t fields = m->movementType == 5 ? 79 : 80;
            out << "  movement " << b->acceleration << "," << b->deceleration << " stopped " << b->stopped
                << " steps " << b->accelerationStep << "," << b->decelerationStep << " reversing "
                << b->reversing << " bounced " << b->bounced << " index " << b->movementIndex << " data "
                << Hex(b->typeData, fields) << "\n";
        }
        // The two record pointers are printed only as set or not set (1 or 0), since their
        // addresses belong to one run.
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
            // A null string and an empty one print alike, as two quotes, so a load may restore
            // either for the other without failing the comparison.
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
    // The first object and the count of each entry are compared as well, because the objects alone
    // would not show a list whose head was restored wrongly.
    for (int32_t e = 0; e < s->objectInfoCount; ++e)
        out << "entry " << e << " first " << s->objectInfos[e].firstObject << " count "
            << s->objectInfos[e].objectCount << "\n";
    return out.str();
}

// A file that is missing or cannot be opened gives an empty vector, and the tests take that to
// mean that nothing was saved.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Replaces any previous content. The temporary stream closes at the end of the statement, so the
// bytes are in the file when the function returns.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The run that saves: its frame as saved, its next loops, and the file.
struct SavedRun {
    std::string atSave;
    // Element k - 1 is the frame after loop kSaveLoop + k, so after[0] belongs to loop 21.
    std::vector<std::string> after; // loops kSaveLoop + 1 ...
    std::vector<uint8_t> file;
    // Size of the frame's event groups, which the damage test searches for to find the group-state
    // section in the file.
    int32_t groupsSize = 0;
};

SavedRun SaveRun(int loopsAfter) {
    SavedRun run;
    PlayedApp played(RoundTripApp(false));
    // Checks here are EXPECT and not ASSERT, because gtest's ASSERT macros return without a value
    // and so need a void function.
    EXPECT_TRUE(played.started()) << played.loadError();
    EXPECT_TRUE(played.playLoops(kSaveLoop));
    run.atSave = FrameState(played.state());
    // Has to be read before the loops below, since the save at loop 30 writes the same file again.
    run.file = ReadFile(played.session.scratch.nativeFile(kFileName));
    run.groupsSize = int32_t(played.app()->currentFrame->events.groupsSize);
    for (int k = 1; k <= loopsAfter; ++k) {
        // playLoops takes the loop to reach, not a number of loops to add: 21, then 22, and so on,
        // each call advancing by one.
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
        // The application is already built here, so its scratch folder exists, but no loop has run
        // yet. The file must be in place before playLoops(1), whose loop performs the load. A null
        // file leaves the folder without one, so the load finds nothing.
        if (file) WriteFile(played.session.scratch.nativeFile(kFileName), *file);
        // Lengthens the file without writing the zeros out, which keeps the gigabyte cases quick.
        // It needs a file to resize, so a sparse size goes together with a non-null file.
        if (sparseSize >= 0)
            std::filesystem::resize_file(played.session.scratch.nativeFile(kFileName), uintmax_t(sparseSize));
        testing::internal::CaptureStderr();
        loaded = played.playLoops(1);
        messages = testing::internal::GetCapturedStderr();
    }
    PlayedApp played;
    // Tells only that the first loop ran. It is true for a refused file too; whether the position
    // was taken shows in the messages and in the frame.
    bool loaded = false;
    std::string messages;
};

const SavedRun& Saved() {
    // Runs once, at the first call, and every later caller shares the result. Tests can thus run
    // alone or in any order, and must copy the file before changing it. The 100 loops are those
    // the round trip compares.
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
    // The loading run has played a single loop, so 20 here can only have come from the file.
    EXPECT_EQ(s->lastLoadLoop, kSaveLoop) << "the position-loaded condition's loop";
    // The text begins with the loop count, so this also requires the counter itself to be restored
    // to 20. The playLoops(kSaveLoop + k) calls below rely on that to advance one loop at a time.
    EXPECT_EQ(FrameState(s), saved.atSave);
    for (int k = 1; k <= 100; ++k) {
        ASSERT_TRUE(load.played.playLoops(kSaveLoop + k));
        // Loop by loop, so that the first loop that differs is the one reported. The random seed
        // is part of the text, so random choices must go the same way too.
        ASSERT_EQ(FrameState(load.played.state()), saved.after[k - 1]) << "loop " << kSaveLoop + k;
    }
}

// Offsets of the fixture's file that the damaged copies change.
constexpr size_t kNameAt = 15, kIdentifierAt = 34, kFrameNumberAt = 38, kRunBlockAt = 40;
// Offset 248. From here come a count word (4), two integers (2 + 4 each), a double (2 + 8),
// another count (4), and the strings with a two-byte length and their zero: "loop 20" takes 2 + 8
// and "kept" 2 + 5. That is 47 bytes, which puts the definition count at 295. A change to the
// fixture's globals moves all offsets after them.
constexpr size_t kGlobalValuesAt = 40 + 104 + 44 + 28 + 32;
// Three values (two integers and a double) and two strings ("loop 20" and "kept").
constexpr size_t kDefinitionCountAt = kGlobalValuesAt + 4 + 6 + 6 + 10 + 4 + 10 + 7;
// With the definition count at 295, the object count is at 299 and the first object at 303.
constexpr size_t kObjectCountAt = kDefinitionCountAt + 4, kFirstObjectAt = kObjectCountAt + 4;

// Works on its own copy, so the shared good file stays as it is. It overwrites and never
// lengthens: at plus the number of bytes must not pass the end of the file.
std::vector<uint8_t> Patched(std::vector<uint8_t> file, size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(at));
    return file;
}
std::vector<uint8_t> U32(uint32_t v) {
    // Lowest byte first, as in the file: 0x7FFF becomes FF 7F 00 00.
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
std::vector<uint8_t> U16(uint16_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}

// Where the object after the one at `at` starts: its header, loop list and the blocks its flags
// give (the fixture's movers are active objects, which have no kind data of their own).
size_t ActiveObjectEnd(const std::vector<uint8_t>& f, size_t at) {
    auto u16 = [&](size_t p) { return size_t(f[p] | f[p + 1] << 8); };
    // Read before `at` moves on. The low 16 bits are enough, as every flag tested below lies
    // within them.
    const uint32_t flags = uint32_t(f[at + 56]) | uint32_t(f[at + 57]) << 8;
    at += 76;
    // The loop list is a two-byte size followed by that many bytes; an empty list still takes the
    // two.
    at += 2 + u16(at);
    // The 92-byte motion part is there if any of the three flags 0x0010, 0x0020 and 0x0200 is set,
    // and it comes before their own blocks. The order of these steps is the order in the file.
    if (flags & 0x0230) at += 92;
    if (flags & 0x0010) at += 116;
    if (flags & 0x0020) at += 80;
    if (flags & 0x0200) at += 36;
    if (flags & 0x0100) {
        // Each value is a two-byte type and its number: type 2 is a double of 8 bytes, the others
        // take 4. Twenty-six integers thus take 156 bytes, and each double among them adds 4.
        for (int v = 0; v < 26; ++v) at += 2 + (u16(at) == 2 ? 8 : 4);
        for (int t = 0; t < 10; ++t) at += 2 + u16(at);
        at += 4;
    }
    return at;
}

TEST(SavedPositions, DamagedFilesAreRefusedAndLeaveTheFrameAsItWas) {
    const SavedRun& saved = Saved();
    const std::vector<uint8_t>& good = saved.file;
    // Guards the fixed offsets used below, which index into the file without further checks.
    ASSERT_GT(good.size(), kFirstObjectAt + 100);
    // The length word is at 15 and counts the zero: 16 letters and 1. The name fills 17 to 33, so
    // the identifier starts at 34. The case "name in other case" changes the T at 17.
    ASSERT_EQ(good[kNameAt], 17) << "the name \"Test application\" and its zero: " << Hex(good.data(), 48);
    // If the fixture changes, the patches would hit other bytes and might be refused for the wrong
    // reason. This stops the test first.
    ASSERT_EQ(good[kObjectCountAt], 6) << "the fixture's layout has moved: " << Hex(&good[kGlobalValuesAt], 60);
    // The frame of a run whose load found no file: what every refused load must leave.
    LoadRun control(nullptr);
    // The same five loops as each damaged run plays below; the frames can only be compared at the
    // same loop.
    ASSERT_TRUE(control.played.playLoops(5));
    const std::string untouched = FrameState(control.played.state());

    // The group-state section sits before the end marker: its size word, then 4 words per group
    // and 2 bytes per element.
    size_t groupsAt = good.size() - 8;
    // Goes back byte by byte from the last place where a whole word fits before the four-byte end
    // marker, until the four bytes equal the groups' size. It gives up at the first object.
    while (groupsAt > kFirstObjectAt && std::memcmp(&good[groupsAt], U32(uint32_t(saved.groupsSize)).data(), 4) != 0)
        --groupsAt;
    // The walker (the third object) and the reached node's name in its path's type data.
    const size_t walkerAt = ActiveObjectEnd(good, ActiveObjectEnd(good, kFirstObjectAt));
    // The definition number is at offset 4 of an object. Its low byte shows that skipping two
    // objects really ended at the walker.
    ASSERT_EQ(good[walkerAt + 4], kPositionWalker) << "the fixture's objects have moved";
    const size_t walkerBlocks = walkerAt + 76 + 2 + size_t(good[walkerAt + 76] | good[walkerAt + 77] << 8);
    // Past the 92 bytes of the motion part and the 36 of movement fields that precede the 80 bytes
    // of type data (36 + 80 are the 116 of that block), then 72 into the type data.
    const size_t reachedNameAt = walkerBlocks + 92 + 36 + 72;
    // The probe's own data starts with its tag.
    const uint8_t tag[] = {'P', 'R', 'B', '1'};
    const size_t probeTagAt =
        size_t(std::search(good.begin(), good.end(), std::begin(tag), std::end(tag)) - good.begin());
    ASSERT_LT(probeTagAt, good.size());
    std::vector<uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    std::vector<uint8_t> grown = good;
    // One byte behind the end marker: everything before it reads correctly, so only a check that
    // the file ends there can refuse it.
    grown.push_back(0);
    // Ends inside the name: the length word announces 17 bytes and only 3 follow.
    std::vector<uint8_t> header(good.begin(), good.begin() + 20);
    // The first object moved behind the end: every block after it is read as another.
    const size_t objectBlocks = kFirstObjectAt + 76 + 2;
    std::vector<uint8_t> reordered(good.begin(), good.begin() + std::ptrdiff_t(kFirstObjectAt));
    // Only the object's 76-byte header and the size word of its empty loop list are moved; its
    // blocks close up to the object count. The file keeps its length, so the length alone does not
    // give the damage away.
    reordered.insert(reordered.end(), good.begin() + std::ptrdiff_t(objectBlocks), good.end());
    reordered.insert(reordered.end(), good.begin() + std::ptrdiff_t(kFirstObjectAt),
                     good.begin() + std::ptrdiff_t(objectBlocks));

    // The messages are searched for word for word, so their spelling, "occured" included, has to
    // stay the one the player prints.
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
        // Negative leaves the file at the length of its bytes.
        int64_t sparseSize = -1; // the file made that long
    };
    // Apart from the cut, grown, reordered and lengthened files, a row changes one field of a good
    // file, so the expected message points at the check that has to catch it. Some numbers sit
    // just past a limit: two shifted left by 30 is 2147483648, one more than a signed 32-bit
    // integer holds, and direction 32 follows the last one allowed, 31.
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
        // A new application for each case, so nothing a refused load did can carry over to the
        // next.
        LoadRun load(&c.file, c.sparseSize);
        ASSERT_TRUE(load.loaded);
        EXPECT_NE(load.messages.find(c.message), std::string::npos) << load.messages;
        ASSERT_TRUE(load.played.playLoops(5));
        // Covers the loops after the refusal as well: a load that changed something before it
        // failed would show here even if the message was right.
        EXPECT_EQ(FrameState(load.played.state()), untouched);
    }
}

TEST(SavedPositions, VersionWithItsHighBitIsAccepted) {
    // 0x800A is 10 with the top bit set. Version 11 is refused above, so the bit must be left out
    // of the comparison for this file to load.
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
    const std::vector<uint8_t> first = ReadFile(path);
    // The position must be well above the 600 bytes allowed below, or the second save would fit
    // and nothing would be cut short.
    ASSERT_GT(first.size(), 1000u);

    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the player can report.
    auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = kept;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise the
    // soft one again afterwards.
    limited.rlim_cur = 600;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    testing::internal::CaptureStderr();
    const bool played31 = played.playLoops(kSecondSaveLoop + 1);
    const std::string messages = testing::internal::GetCapturedStderr();
    // Limit and signal are put back before the checks, because a failing ASSERT leaves the test at
    // once and later tests would run under the limit.
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, previousSignal);

    ASSERT_TRUE(played31);
    EXPECT_NE(messages.find("An error has occured while writing the file."), std::string::npos) << messages;
    EXPECT_EQ(ReadFile(path), first);
    EXPECT_EQ(PlListFolder(played.session.scratch.player(), "*.tmp").size(), 0u) << "the partial file is gone";
    // minusThree holds the loop of the last save that succeeded; the next test reads it the same
    // way.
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
    // A folder apart from the application's own: a path chosen in the dialog may lead there, while
    // a name from the events may not leave the application's folder.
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
        // Replaces the fixture's storyboard, so its saves at loops 20 and 30 are gone and the one
        // at loop 2 is the only save.
        spec.frames[0].events = Bytes().raw(events.bytes());
        PlayedApp played(spec);
        // Has to be set before the loops run, as the dialog takes its answer during loop 2. It is
        // cleared again after them, so that no answer is left for the next case.
        PlScriptLoadText(c.script);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(played.playLoops(3));
        const std::string messages = testing::internal::GetCapturedStderr();
        PlScriptLoadText("");
        const bool saved = played.state()->minusThree == 2;
        // An empty expected name means that no save may happen: neither the last-save loop nor the
        // application's folder may show one.
        if (c.expected.empty()) {
            EXPECT_FALSE(saved) << messages;
            EXPECT_EQ(PlListFolder(played.session.scratch.player(), "*.zrp").size(), 0u);
        } else {
            EXPECT_TRUE(saved) << messages;
            // The dialog cases expect a full path, used as it stands; a name from the events is
            // looked up in the application's folder.
            const std::string path =
                c.expected[0] == '/' ? c.expected : played.session.scratch.nativeFile(c.expected);
            EXPECT_FALSE(ReadFile(path).empty()) << path;
        }
    }
}

} // namespace

// The fuzz targets' committed seed corpora are written by the application writer. This test
// keeps them in step with it: it fails when a committed seed differs from what the writer makes
// now, and with ZR_WRITE_FUZZ_SEEDS=1 it writes them afresh into fuzz/corpus/.
#include "fuzz/PluginSeeds.h"
#include "tests/support/AppParts.h"
#include "tests/support/AppWriter.h"
#include "tests/support/EventAssembler.h"
#include "zrvs2/ZsDecompress.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using zrtest::Bytes;
using zrtest::ChunkList;

namespace {

using Seeds = std::map<std::string, std::vector<uint8_t>>; // "<target>/<name>" -> bytes

// Byte i is the low byte of i * 7: 0, 7, 14 and so on, with byte 37 wrapping from 259 to 3. The
// bytes must be the same on every run, since seeds made from them are compared with committed
// files. The pattern repeats after 256 bytes, and a size of 0 gives an empty body.
Bytes Counting(size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.u8(uint8_t(i * 7));
    return b;
}

// Definitions of every kind with each block their properties may have, and frames that place
// them on layers, with every frame chunk.
zrtest::AppSpec FramesSeed() {
    using namespace zrtest;
    PropertiesSpec active;
    active.movements = {{"Mouse", 1, 1, 1, Bytes().zeros(8)}, {"Plug", 2, 1, 14, Bytes().zeros(24)}};
    active.animations = {Animation{{0, {1, 2}}, {8, {3}}}};
    PropertiesSpec text;
    text.kindBlock = TextKindBlock({1, 2});
    PropertiesSpec counter;
    counter.kindBlock = CounterKindBlock(1, {4, 5});
    PropertiesSpec sub;
    sub.kindBlock = SubAppKindBlock("C:\\Build\\sub.pkd");
    auto definition = [](uint16_t number, int16_t kind, Bytes properties) {
        DefinitionSpec d;
        d.number = number;
        d.kind = kind;
        d.properties = std::move(properties);
        return d;
    };
    AppSpec spec;
    // The first number is the one that frame items use to name a definition. Kinds 3 and 4 share
    // the same text properties.
    spec.definitions = {
        definition(1, 2, PropertiesBody(active)),       definition(2, 3, PropertiesBody(text)),
        definition(3, 4, PropertiesBody(text)),         definition(4, 7, PropertiesBody(counter)),
        definition(5, 9, PropertiesBody(sub)),          definition(6, 1, ImageBackdropProperties(3, 1)),
        definition(7, 0, ShapeBackdropProperties(3, 6))};
    // Index 3 is definition 4, the counter. Compressing just this one puts both packed and plain
    // properties into the same seed.
    spec.definitions[3].compressProperties = true;
    FrameSpec first = NamedFrame("First");
    first.flags = 0x0001 | 0x0020;
    first.layers = {NamedLayer("Back"), NamedLayer("Front")};
    // The second number of an item names its definition: 6, 7 and then 1 to 5, so each of the
    // seven definitions is placed.
    first.items = {{1, 6, 0, 0, 0, 0}, {2, 7, 10, 10, 0, 0}, {3, 1, 50, 50, 0, 1}, {4, 2, 5, 5, 0, 1},
                   {5, 3, 5, 5, 1, 1}, {6, 4, 9, 9, 0, 1},   {7, 5, 0, 0, 0, 1}};
    first.palette = GreyPalette();
    first.virtualRect = std::array<int32_t, 4>{0, 0, 1000, -1};
    first.randomSeed = 7;
    first.movementRateBase = 50;
    first.recordingFile = "run.rec";
    first.fadeIn = Bytes().u32(0).u32(500);
    first.events.raw(EventProgramWriter()
                         .group(Group().condition(Always()).action(SetGlobal(0, "G#0 + 1")))
                         .group(Group().condition(CompareGlobal(0, kGreater, "3")).action(SetGlobal(1, "2")))
                         .bytes());
    FrameSpec second = NamedFrame("Second");
    // Together 0x0504, which shares no bit with the 0x0021 of the first frame, so the two frames
    // take different flags to the reader.
    second.flags = 0x0400 | 0x0100 | 0x0004;
    // Places definitions 1 and 4 again, so two frames refer to the same definitions.
    second.items = {{1, 1, 0, 0, 0, 0}, {2, 4, 0, 0, 0, 0}};
    spec.frames = {first, second};
    // No checksum: mutated frames and definitions still reach their readers.
    spec.checksum = false;
    // Goes with the checksum being off, as in the loader/unchecked seed.
    spec.buildFolderB.clear();
    return spec;
}

// An event block whose loops run in the events target: fast loops of constant counts, groups
// switched on and off, OR groups, every-n and run-once groups, more temporary texts than the ring
// holds, storyboard requests.
std::vector<uint8_t> LoopingEventsSeed() {
    using namespace zrtest;
    // The element is taken by value and moved on once marked. Only the condition passed in gets
    // the every-loop mark; conditions added to the group later have to be marked themselves.
    auto everyLoop = [](Element first) { return Group().condition(std::move(first.everyLoop())); };
    // The inner quotes belong to the expression text. The action that runs the loop, the condition
    // that answers it and LoopIndex must all spell this name alike.
    auto loopName = [] { return StringExpr("\"pass\""); };
    // Joins Str(0) to Str(259), 260 number texts in one expression. The count has to stay above
    // the size of the ring, or the seed no longer makes it wrap. The result has 10 + 180 + 480 =
    // 670 digits.
    std::string texts = "\"\"";
    for (int i = 0; i < 260; ++i) texts += " + Str(" + std::to_string(i) + ")";
    EventProgramWriter w;
    // Global 0 is the loop counter for the groups below, which read it after this step. The
    // storyboard requests turn it into unusual values: a counter of 2 asks for a frame width of
    // 320 - 400 = -80.
    w.group(everyLoop(Always()).action(AddToGlobal(0, "1")).action(SetGlobalString(0, texts)));
    w.group(everyLoop(Always())
                .condition(SystemCondition(SystemConditions::kRunOnce))
                .action(SystemAction(SystemActions::kRunFastLoop).param(loopName()).param(Expr("5"))));
    w.group(Group()
                .condition(SystemCondition(SystemConditions::kOnFastLoop).param(loopName()))
                .action(AddToGlobal(1, "LoopIndex(\"pass\")")));
    // The label is what GroupRef("G") refers to further down; the groups up to GroupEnd belong to
    // it.
    w.group(Group().label("G").condition(GroupStart()));
    // The start of Mid moves on with the counter, while the result stays bounded: at most 3
    // characters plus 4 kept from the previous text.
    w.group(everyLoop(Always()).action(SetGlobalString(1, "Mid(GS#0, G#0, 3) + Left(GS#1, 4)")));
    w.group(Group().condition(GroupEnd()));
    w.group(everyLoop(CompareGlobal(0, kEqual, "2"))
                .action(SystemAction(SystemActions::kDeactivateGroup).param(GroupRef("G"))));
    // With the group above, a counter of 1 switches G on, 2 switches it off, and 3 or more
    // switches it on again. The two groups cannot both fire for the same counter value.
    w.group(everyLoop(CompareGlobal(0, kEqual, "1"))
                .condition(OrLogical())
                .condition(CompareGlobal(0, kGreater, "2").everyLoop())
                .action(SystemAction(SystemActions::kActivateGroup).param(GroupRef("G"))));
    w.group(everyLoop(Always())
                .condition(SystemCondition(SystemConditions::kEveryN).param(Short(30, ParameterType::kShort)))
                .action(AddToGlobal(2, "1")));
    // The storyboard's view, frame and position requests, from values that change every loop.
    w.group(everyLoop(Always())
                .action(Action(ObjectKind::kStoryboard, StoryboardActions::kScrollHorizontally).param(Expr("G#0 * 100 - 150")))
                .action(Action(ObjectKind::kStoryboard, StoryboardActions::kSetFrameWidth).param(Expr("320 - G#0 * 200")))
                .action(Action(ObjectKind::kStoryboard, StoryboardActions::kSetBackgroundColour).param(Long(0x00ABCDEF, ParameterType::kColour)))
                .action(Action(ObjectKind::kStoryboard, StoryboardActions::kFillZone).param(ZoneParam(-5, 2, 30000, 4)).param(Expr("G#0")))
                .action(Action(ObjectKind::kStoryboard, StoryboardActions::kSavePosition).param(StringExpr("Str(G#0)")).param(Expr("7"))));
    return w.bytes();
}

// The part of a key before the slash is the target's folder in the corpus. Everything here must
// give the same bytes each time, so nothing may depend on time, chance or the machine.
Seeds MakeSeeds() {
    Seeds seeds;
    seeds["events/loops-groups-strings"] = LoopingEventsSeed();
    seeds["chunks/plain"] =
        ChunkList().textChunk(0x2224, "Demo").chunk(0x2223, Counting(112)).end().bytes().vector();
    // Chunk 0x2223 has the same 112 bytes as in chunks/plain, here compressed, so both ways of
    // storing it are covered.
    seeds["chunks/packed"] = ChunkList()
                                 .compressedChunk(0x2223, Counting(112))
                                 .compressedChunk(0x2230, Bytes().cstr("help.txt"))
                                 .end()
                                 .bytes()
                                 .vector();
    // One list with an empty chunk, a compressed one and a text.
    seeds["chunks/mixed"] = ChunkList()
                                .chunk(0x2236, Bytes())
                                .compressedChunk(0x2232, Counting(113))
                                .textChunk(0x222F, "C:\\Build\\", false)
                                .end()
                                .bytes()
                                .vector();
    // Empty input, input too short for the byte pattern to repeat, and input long enough for many
    // repeats.
    for (size_t n : {size_t(0), size_t(100), size_t(5000)}) {
        Bytes body = Counting(n);
        std::vector<uint8_t> packed(ZsCompressBound(n));
        // The buffer starts at the largest size packing may need and is cut to the size really
        // written, so no unused bytes end up in the seed.
        packed.resize(ZsCompress(packed.data(), packed.size(), body.view().data(), n));
        // Two four-byte sizes come before the data, unpacked then packed; for 100 bytes the first
        // is 100.
        seeds["decompress/size" + std::to_string(n)] =
            Bytes().u32(uint32_t(n)).u32(uint32_t(packed.size())).raw(packed).vector();
    }
    zrtest::AppSpec plain;
    seeds["loader/plain"] = zrtest::WriteApp(plain).file();
    zrtest::AppSpec full;
    full.compressHeader = true;
    zrtest::FrameSpec second;
    second.password = "pw";
    second.palette = zrtest::GreyPalette();
    full.frames = {zrtest::FrameSpec{}, second, zrtest::FrameSpec{}};
    // Two handles for three frames, one of them 0xFFFF.
    full.frameHandles = {1, 0xFFFF};
    // An integer and a floating-point value, so both kinds of global value are read.
    full.globalValues = {int32_t(3), 1.5};
    full.globalStrings = {"a", "bc"};
    full.embedded = {{"C:\\Build\\x.txt", {1, 2, 3}}};
    seeds["loader/full"] = zrtest::WriteApp(full).file();
    // Copied from the plain application, so it differs from loader/plain only in the two settings
    // below.
    zrtest::AppSpec unchecked = plain;
    unchecked.checksum = false;
    unchecked.buildFolderB.clear();
    seeds["loader/unchecked"] = zrtest::WriteApp(unchecked).file();
    seeds["loader/frames"] = zrtest::WriteApp(FramesSeed()).file();
    for (auto& [name, bytes] : zrfuzz::PluginSeeds()) seeds["plugins/" + name] = std::move(bytes);
    return seeds;
}

// Goes through the seeds made now, not the files on disk, so a committed file that no longer has a
// seed goes unnoticed.
TEST(FuzzSeeds, CommittedSeedsMatchTheWriter) {
    const std::filesystem::path corpus = std::filesystem::path(ZR_SOURCE_DIR) / "fuzz" / "corpus";
    // Only the presence of the variable counts: setting it to 0 also writes the files.
    const bool write = std::getenv("ZR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, bytes] : MakeSeeds()) {
        std::filesystem::path path = corpus / name;
        // In this mode nothing is compared; the test fails only if a file cannot be written.
        if (write) {
            std::filesystem::create_directories(path.parent_path());
            ASSERT_TRUE(zrtest::SaveBytes(path.string(), bytes)) << path;
            continue;
        }
        // Binary mode keeps the bytes as they are, without line-end translation.
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path << " is missing: run with ZR_WRITE_FUZZ_SEEDS=1";
        std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        // A differing seed does not stop the loop, so one run reports them all, whereas a missing
        // file ends the test at once.
        EXPECT_EQ(committed, bytes) << path << " is out of date: run with ZR_WRITE_FUZZ_SEEDS=1";
    }
}

} // namespace

// What the player program does with hostile or unusual inputs at start-up: files that are not
// files, names that 8-bit text cannot hold, chunks that unpack past what their kind may hold, an
// extension list with an empty plug-in name. Every case runs the real player, headless.
#include "player/runtime/Chunks.h"
#include "tests/support/AppParts.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"

#include <filesystem>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
const std::vector<std::string> kStopSoon{"ZR_STOP_AFTER_MS=500"};
// Far beyond any of these runs on a loaded machine (the budget's case unpacks a gigabyte); a run
// still going then is a hang.
constexpr int kDeadlineSeconds = 300;

std::string Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    SaveBytes(path, bytes);
    return path;
}

std::string Describe(const std::vector<std::string>& args) {
    std::string what;
    for (const std::string& a : args) what += a + " ";
    return what;
}

void ExpectRun(const ScratchFolder& scratch, const std::vector<std::string>& args, int exitCode,
               const std::string& message) {
    ProgramRun run = RunProgram(kPlayer, args, scratch.native(), kStopSoon, kDeadlineSeconds);
    EXPECT_FALSE(run.timedOut) << Describe(args) << "did not end";
    EXPECT_EQ(run.exitCode, exitCode) << Describe(args) << run.errors;
    if (message.empty())
        EXPECT_EQ(run.errors, "") << Describe(args);
    else
        EXPECT_NE(run.errors.find(message), std::string::npos) << Describe(args) << run.errors;
}

TEST(LoaderSafety, AFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
    ScratchFolder scratch;
    // A FIFO with no writer: a blocking open would wait for one forever.
    const std::string fifo = scratch.nativeFile("pipe.pkd");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = scratch.nativeFile("socket.pkd");
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    std::filesystem::create_directory(scratch.nativeFile("folder.pkd"));

    for (const std::string& path : {fifo, socketPath, std::string("/dev/zero"), scratch.nativeFile("folder.pkd")})
        ExpectRun(scratch, {"/F", path}, 1, " : Error while opening file.");
    close(listener);
}

TEST(LoaderSafety, AFileNamedOnTheCommandLineOpensWhateverItsNameHolds) {
    ScratchFolder scratch;
    AppSpec spec;
    spec.frames = {NamedFrame("One")};
    // Greek and CJK letters, which Windows-1252 cannot hold, in the folder and in the name.
    const std::string folder = scratch.nativeFile("\xCE\xA6\xCE\xAC\xCE\xBA\xCE\xB5\xCE\xBB\xCE\xBF\xCF\x82");
    std::filesystem::create_directory(folder);
    const std::string greek = Write(folder + "/\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.pkd", WriteApp(spec).file());
    const std::string cjk = Write(scratch.nativeFile("\xE6\x95\xB0\xE6\x8D\xAE.pkd"), WriteApp(spec).file());
    for (const std::string& path : {greek, cjk}) {
        ExpectRun(scratch, {"/F", path}, 0, "");
        ExpectRun(scratch, {path, "/NOF"}, 0, "");
    }
    // The name the player shows is its 8-bit form; the file is still the one on disk.
    ExpectRun(scratch, {"/F", folder + "/missing \xCE\xA9.pkd"}, 1, "missing ?.pkd : Error while opening file.");
}

// A chunk as the authoring tool packs it, made once: 1 MiB of zeros packs to about a kilobyte.
Bytes PackedChunk(uint16_t id, const Bytes& body) {
    ChunkOptions packed;
    packed.compress = true;
    return Bytes().raw(EncodeChunk(id, body.view(), packed));
}

Bytes TextOfSize(size_t size) {
    Bytes text;
    text.raw(std::vector<uint8_t>(size - 1, 'A'));
    return text.u8(0);
}

TEST(LoaderSafety, AChunkPastItsKindsCeilingOrTheApplicationsBudgetIsAFileError) {
    ScratchFolder scratch;
    const uint32_t nameCeiling = UnpackCeiling(kIdAppName);
    ASSERT_LT(nameCeiling, 1u << 20) << "a name needs no megabyte";
    // An extension list with no entries, padded to the most such a list may hold.
    const uint32_t listCeiling = UnpackCeiling(kIdExtensionList);
    Bytes emptyList;
    emptyList.u16(0).u16(0).zeros(listCeiling - 4);
    const Bytes packedList = PackedChunk(kIdExtensionList, emptyList);
    const uint64_t listsInBudget = kAppUnpackBudget / listCeiling;

    struct Case {
        const char* what;
        std::vector<Bytes> appChunks, frameChunks;
        int exit;
    };
    std::vector<Case> cases = {
        {.what = "a name at its ceiling",
         .appChunks = {PackedChunk(kIdAppName, TextOfSize(nameCeiling))},
         .frameChunks = {},
         .exit = 0},
        {.what = "a name one byte past it",
         .appChunks = {PackedChunk(kIdAppName, TextOfSize(nameCeiling + 1))},
         .frameChunks = {},
         .exit = 1},
        {.what = "a frame name one byte past it",
         .appChunks = {},
         .frameChunks = {PackedChunk(kIdFrameName, TextOfSize(UnpackCeiling(kIdFrameName) + 1))},
         .exit = 1},
        {.what = "lists past the budget together",
         .appChunks = std::vector<Bytes>(size_t(listsInBudget) + 1, packedList),
         .frameChunks = {},
         .exit = 1},
    };
    for (const Case& c : cases) {
        AppSpec spec;
        spec.encodedChunks = c.appChunks;
        spec.frames[0].encodedChunks = c.frameChunks;
        const std::string path = Write(scratch.nativeFile("app.pkd"), WriteApp(spec).file());
        SCOPED_TRACE(c.what);
        ExpectRun(scratch, {"/F", path}, c.exit, c.exit ? "File error!" : "");
    }
}

// Slot 0 listed with an empty name, slot 1 with the stage-effects object: a frame item of each.
TEST(LoaderSafety, AnEmptyPluginNameLeavesItsKindWithoutObjectsAndTheFrameOpens) {
    constexpr uint16_t kOfEmptySlot = 1, kEffects = 2;
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, ""}, {1, "lumenkit"}}, 2)};
    const auto definition = [](uint16_t number, int16_t kind) {
        DefinitionSpec d;
        d.number = number;
        d.kind = kind;
        d.name = "Plug-in object";
        PropertiesSpec p;
        p.editData = ExtensionEditData(1, Bytes().u32(0x11223344).u32(0x55667788));
        p.qualifiers[0] = 0xFFFF;
        d.properties = PropertiesBody(p);
        return d;
    };
    spec.definitions = {definition(kOfEmptySlot, 32), definition(kEffects, 33)};
    spec.frames[0].items = {{1, kOfEmptySlot, 10, 10, 0, 0}, {2, kEffects, 100, 50, 0, 0}};

    {
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playLoops(2));
        EXPECT_EQ(played.state()->objectCount, 1) << "only the stage-effects object is made";
    }
    ScratchFolder scratch;
    ExpectRun(scratch, {"/F", Write(scratch.nativeFile("empty slot.pkd"), WriteApp(spec).file())}, 0, "");
}

} // namespace

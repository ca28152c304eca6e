// The player program with plug-ins, end to end and headless: the probe's journal shows the calls
// in the order they came, and an application whose plug-in fails to load does not open.
#include "tests/support/ObjectParts.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
using Lines = std::vector<std::string>;

namespace {

// The tests start the built player as a separate process, so they judge a run by its exit code,
// its error text and the journal file the probe writes.
const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
// Compared as a whole line in the order test, so a change to the version number handed to plug-ins
// has to be made here too.
const std::string kInitialize = "Initialize zero=0 version=0x20040FE";
// A frame runs until it is asked to end: these runs end at a stop time, in their first frame.
const std::vector<std::string> kStopSoon{"ZR_STOP_AFTER_MS=500"};

// Returns the native path, ready to be passed on the player's command line or run as a program.
std::string Write(const ScratchFolder& scratch, const std::string& name, const std::vector<uint8_t>& bytes) {
    SaveBytes(scratch.nativeFile(name), bytes);
    return scratch.nativeFile(name);
}

// The whole journal is compared, so an extra, missing or reordered call fails. Only the probe
// writes there: two plug-ins are listed, yet one Initialize and one Free are expected. The "beta"
// given in the listing must come back as the sub of GetRunObjectInfos.
TEST(ExtensionPlayerRun, PluginsAreCalledInOrderAroundTheApplicationAndItsFrames) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    std::string app =
        Write(scratch, "two.pkd", AppListing({{0, "lumenkit"}, {1, "probe", "beta"}}, 2, false, 2));
    ProgramRun run = RunProgram(kPlayer, {"/F", app}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(journal.lines(), (Lines{kInitialize, "GetRunObjectInfos sub=beta", "StartApp previous=0 user=42",
                                      "StartFrame 0", "EndFrame 0", "EndApp", "Free"}));
}

TEST(ExtensionPlayerRun, AnApplicationWhosePluginsCannotAllLoadDoesNotOpen) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    // An empty message is a check too: the run must then fail without writing anything to its
    // error output.
    struct Case {
        const char* what;
        std::vector<ListedPlugin> plugins;
        const char* switches;
        std::string message;
    };
    // Messages are searched for as substrings. In the last case "Cannot find probe!" has to appear
    // unbroken, so the folder part must be gone from the reported name. Three of the cases list a
    // loadable probe first, which shows that one good plug-in is not enough to open the
    // application.
    const Case kCases[] = {
        {.what = "missing",
         .plugins = {{0, "probe"}, {1, "absent"}},
         .switches = "",
         .message = "Cannot find absent.zrx!"},
        {.what = "refusing",
         .plugins = {{0, "probe"}},
         .switches = probe::kRefuseInitialize,
         .message = "Cannot load probe.zrx."},
        {.what = "without run information",
         .plugins = {{0, "probe"}, {1, "probe_noinfo"}},
         .switches = "",
         .message = ""},
        {.what = "with a folder in its name",
         .plugins = {{0, "probe"}, {1, "..\\bin\\probe"}},
         .switches = "",
         .message = "Cannot find probe!"},
    };
    for (const Case& c : kCases) {
        // The journal object outlives the loop, so the switches are set for each case, also when
        // empty. Otherwise the refusal asked for in the second case would still apply to the two
        // after it.
        journal.setSwitches(c.switches);
        std::string app = Write(scratch, "app.pkd", AppListing(c.plugins, 2));
        ProgramRun run = RunProgram(kPlayer, {"/F", app}, scratch.native(), kStopSoon);
        EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.errors;
        if (c.message.empty())
            EXPECT_EQ(run.errors, "") << c.what;
        else
            EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
        // Looks for StartApp alone, because a plug-in loaded before the failing one may already
        // have journalled other calls. One journal serves all the cases, which does no harm as
        // none of them may contain this call.
        EXPECT_EQ(journal.calls({"StartApp"}), Lines{}) << c.what << ": the application started";
    }
}

TEST(ExtensionPlayerRun, APlayerCarriesItsPluginsInItsOwnProgramFile) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    std::vector<uint8_t> program = ReadFileBytes(kPlayer);
    ASSERT_FALSE(program.empty());
    // The plug-in goes into the program first and the application data is added to that result, so
    // the packaged file carries both.
    std::vector<uint8_t> withPlugins =
        ProgramWithPlugins(program, {{"probe.zrx", ReadFileBytes(BuiltPlugin("probe.zrx")), true}});
    // An unchanged size means that no plug-in was stored, and the run below would then test
    // nothing of the kind.
    ASSERT_NE(withPlugins.size(), program.size()) << "the player has no store descriptor";
    std::string packaged =
        Write(scratch, "packaged", ProgramWithAppData(withPlugins, AppListing({{0, "probe"}}, 1)));
    // A newly written file is not executable, so the packaged player could not be started without
    // this.
    std::filesystem::permissions(packaged, std::filesystem::perms::owner_all);
    // No /F argument here: the application has to come from the program file itself.
    ProgramRun run = RunProgram(packaged, {}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Counts the lines instead of comparing their text: one for each of the three calls.
    EXPECT_EQ(journal.calls({"Initialize", "StartApp", "Free"}).size(), 3u) << run.errors;
    // The extracted copies and their folder are gone after the run.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.native()))
        EXPECT_EQ(entry.path().filename().string().rfind("Zrt", 0), std::string::npos) << entry.path();
}

// The application's end releases the banks before the definitions: the plug-in's object
// definition hears of its end when no bank image is left, and the plug-in goes after.
TEST(ExtensionPlayerRun, TheBanksGoBeforeTheDefinitionsAtTheApplicationsEnd) {
    ScratchFolder scratch;
    // This switch has the probe report the bank, which gives the images count in the UnloadObject
    // line.
    ProbeJournal journal(scratch.nativeFile("journal.txt"), probe::kJournalBank);
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    AddBankChunks(spec, kBankImages, {ImageItem(Picture("aa\naa\n"))});
    DefinitionSpec backdrop, plugin;
    // The backdrop gives the frame a use for the 2 by 2 bank image, so that images=0 at the end
    // speaks of a release.
    backdrop.number = 1, backdrop.kind = 1, backdrop.properties = ImageBackdropBody(0, 2, 2);
    PropertiesSpec p;
    // Six values of four bytes make 24 bytes, the number that stands first; keep it in step when
    // adding a value.
    p.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
    plugin.number = 2, plugin.kind = 32, plugin.properties = PropertiesBody(p);
    spec.definitions = {backdrop, plugin};
    FrameSpec frame;
    // The second item places definition 2 at 10, 10, the position that the CreateRunObject line
    // must show.
    frame.items = {{1, 1, 0, 0, 0, 0}, {2, 2, 10, 10, 0, 0}};
    spec.frames = {frame};
    std::string app = Write(scratch, "banks.pkd", WriteApp(spec).file());
    ProgramRun run = RunProgram(kPlayer, {"/F", app}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(journal.calls({"CreateRunObject", "EndApp", "UnloadObject", "Free"}),
              (Lines{"CreateRunObject object=0 x=10 y=10", "EndApp", "UnloadObject one=1 images=0", "Free"}));
}

} // namespace

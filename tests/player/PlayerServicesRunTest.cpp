// The services the player hands its plug-ins, as the player program installs them at start-up:
// the probe plug-in reports what it finds from inside a frame the player plays.
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using namespace zrtest;
using Lines = std::vector<std::string>;

namespace {

// Builds an application around one probe object, saves it in a scratch folder and has the real
// player program run it as a process of its own. ProbeApp turns a list of actions into the bytes
// of the application file. The probe writes its calls to a journal, which the tests compare line
// by line once the run has ended with exit code 0.
const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
const std::vector<std::string> kStopSoon{"ZR_STOP_AFTER_MS=500"};
constexpr int16_t kProbeKind = 32;
// Ties the parts together: the definition, the frame item and each action name the object by this
// number.
constexpr uint16_t kProbe = 1;

// An application with one probe object whose handler asks not to be called again, and these
// actions of the probe in its first loop.
std::vector<uint8_t> ProbeApp(const std::vector<Element>& actions) {
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    DefinitionSpec d;
    d.number = kProbe;
    d.kind = kProbeKind;
    d.name = "Probe";
    PropertiesSpec p;
    // Six 32-bit words make 24 bytes, the value that the first word also holds; the last word is
    // the switch that makes the handler stop.
    p.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(probe::Switch::kStopHandling);
    d.properties = PropertiesBody(p);
    spec.definitions = {d};
    FrameSpec frame;
    frame.items = {{1, kProbe, 10, 10, 0, 0}};
    // Both conditions must hold, so the actions run in one loop only and each leaves one journal
    // line.
    Group first = Group()
                      .condition(std::move(Always().everyLoop()))
                      .condition(SystemCondition(SystemConditions::kRunOnce));
    for (const Element& a : actions) first.action(a);
    EventProgramWriter events;
    events.group(first);
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    return WriteApp(spec).file();
}

Element ProbeAction(int code) {
    return Action(kProbeKind, ExtensionActionNumber(code), kProbe);
}

TEST(PlayerServicesRun, TheRecordAndTheObjectServicesAreThePlayersOwn) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    SaveBytes(scratch.nativeFile("app.pkd"), ProbeApp({ProbeAction(probe::Action::kReportServices)}));
    ProgramRun run = RunProgram(kPlayer, {scratch.nativeFile("app.pkd")}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Both windows and their handles; "xor" is the effect 3; the handler that had stopped runs
    // again once its loop routine was chosen again.
    EXPECT_EQ(journal.calls({"Action", "HandleRunObject"}),
              (Lines{"HandleRunObject object=0 first", "Action 7 object=0 windows=1111 effect=1,3,0",
                     "HandleRunObject object=0 again"}));
}

TEST(PlayerServicesRun, DataFilesOpenOnlyInsideTheApplicationsFolders) {
    ScratchFolder scratch;
    // The two folders are siblings, so that "..\elsewhere" leads out of the application's folder
    // to a file that exists.
    std::filesystem::create_directories(scratch.nativeFile("app/sub"));
    std::filesystem::create_directories(scratch.nativeFile("elsewhere"));
    // The temporary stream closes at the end of its statement, so the 5 bytes are on disk before
    // the player starts.
    std::ofstream(scratch.nativeFile("app/inside.dat")) << "12345";
    std::ofstream(scratch.nativeFile("app/sub/deeper.dat")) << "123";
    std::ofstream(scratch.nativeFile("elsewhere/secret.dat")) << "secret";
    // The link's name lies inside the folder and its target outside, so a check of the name alone
    // would let it through.
    std::filesystem::create_symlink(scratch.nativeFile("elsewhere/secret.dat"),
                                    scratch.nativeFile("app/link.dat"));
    const std::string secret = scratch.playerFile("elsewhere\\secret.dat");
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    const auto open = [](const std::string& name) {
        std::string text = "\"";
        // Doubles each backslash for the string literal of the expression: "..\elsewhere" is
        // written as "..\\elsewhere", and the journal shows single ones again.
        for (char c : name) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return ProbeAction(probe::Action::kOpenDataFile).param(StringExpr(text + "\""));
    };
    SaveBytes(scratch.nativeFile("app/app.pkd"),
              ProbeApp({open("inside.dat"), open(scratch.playerFile("app\\sub\\deeper.dat")), open(secret),
                        open("..\\elsewhere\\secret.dat"), open("link.dat"), open("missing.dat")}));
    ProgramRun run = RunProgram(kPlayer, {scratch.nativeFile("app/app.pkd")}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The lines follow the order of the actions; a missing file is reported just like a forbidden
    // one.
    EXPECT_EQ(journal.calls({"Action"}),
              (Lines{"Action 8 inside.dat size=5",
                     "Action 8 " + scratch.playerFile("app\\sub\\deeper.dat") + " size=3",
                     "Action 8 " + secret + " refused", "Action 8 ..\\elsewhere\\secret.dat refused",
                     "Action 8 link.dat refused", "Action 8 missing.dat refused"}));
}

} // namespace

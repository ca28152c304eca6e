#pragma once
// An application around the input kinds' elements (tests/support/InputElements.h) that the
// player program plays with an input script, its results journalled by the probe plug-in when
// the application ends. Header-only: it finds the player and the probe in the build's folder.
//
//   InputApp app;
//   app.events.group(Group().condition(KeyHeld('A').everyLoop()).action(AddToGlobal(0, "1")));
//   app.journalAtEnd("G#0", "0");
//   std::vector<Journalled> got = app.play(player, scratch, "110 key A hold 100\n", 600);
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/InputElements.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace zrtest {

// One journalled pair of values.
struct Journalled {
    int32_t a, b;
    bool operator==(const Journalled&) const = default;
};

// A 320 x 240 frame with the probe's object (object-info 1, the journal) and an active object
// of a 20 x 20 image at (100, 60) (object-info 2, definition 2).
struct InputApp {
    InputApp();
    EventProgramWriter events;
    AppSpec spec;
    // Journals the pair when the application ends (in the order called).
    void journalAtEnd(const std::string& a, const std::string& b);
    // Writes the application, plays it with the script for that many milliseconds of virtual
    // time and answers the journalled pairs; errors gets what the player wrote to stderr.
    std::vector<Journalled> play(const std::string& player, ScratchFolder& scratch, const std::string& script,
                                 int milliseconds, std::string* errors = nullptr);

private:
    std::vector<Element> atEnd_;
};

namespace input_app_detail {
constexpr int16_t kProbeKind = 32;
constexpr uint16_t kProbe = 1, kTarget = 2;
} // namespace input_app_detail

inline InputApp::InputApp() {
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    std::string square;
    for (int row = 0; row < 20; ++row) square += std::string(20, 'a') + "\n";
    AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture(square))});
    DefinitionSpec plugin, active;
    plugin.number = input_app_detail::kProbe, plugin.kind = input_app_detail::kProbeKind,
    plugin.name = "Probe";
    PropertiesSpec p;
    p.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
    plugin.properties = PropertiesBody(p);
    active.number = input_app_detail::kTarget, active.kind = ObjectKind::kActive,
    active.properties = ActiveBody(1);
    spec.definitions = {plugin, active};
    FrameSpec frame;
    frame.items = {{1, input_app_detail::kProbe, 0, 0, 0, 0}, {2, input_app_detail::kTarget, 100, 60, 0, 0}};
    spec.frames = {frame};
}

inline void InputApp::journalAtEnd(const std::string& a, const std::string& b) {
    atEnd_.push_back(Action(input_app_detail::kProbeKind,
                            ExtensionActionNumber(probe::Action::kJournalValues), input_app_detail::kProbe)
                         .param(Expr(a))
                         .param(Expr(b)));
}

inline std::vector<Journalled> InputApp::play(const std::string& player, ScratchFolder& scratch,
                                              const std::string& script, int milliseconds,
                                              std::string* errors) {
    EventProgramWriter program = events;
    Group end =
        Group().condition(Condition(ObjectKind::kStoryboard, StoryboardConditions::kEndOfApplication));
    for (const Element& e : atEnd_) end.action(e);
    program.group(end);
    AppSpec app = spec;
    app.frames[0].events.raw(program.bytes());
    const std::string file = scratch.nativeFile("input.pkd");
    SaveBytes(file, WriteApp(app).file());
    const std::string scriptFile = scratch.nativeFile("input.txt");
    std::ofstream(scriptFile, std::ios::binary) << script;
    const std::string journalFile = scratch.nativeFile("journal.txt");
    std::remove(journalFile.c_str());
    ProbeJournal journal(journalFile);
    ProgramRun run =
        RunProgram(player, {"/F", file}, scratch.native(),
                   {"ZR_STOP_AFTER_MS=" + std::to_string(milliseconds), "ZR_INPUT_SCRIPT=" + scriptFile}, 60);
    if (errors)
        *errors = run.errors + (run.exitCode == 0 ? "" : "(exit " + std::to_string(run.exitCode) + ")");
    std::vector<Journalled> got;
    for (const std::string& line : journal.calls({"Action"})) {
        Journalled j{};
        if (std::sscanf(line.c_str(), "Action %*d object=%*d a=%d b=%d", &j.a, &j.b) == 2) got.push_back(j);
    }
    return got;
}

} // namespace zrtest

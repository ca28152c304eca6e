#pragma once
// Runs a program of the build (the player itself) with an argument list and the headless
// backend, and gathers what it writes to standard error.
#include <string>
#include <vector>

namespace zrtest {

struct ProgramRun {
    int exitCode = -1; // -1 when it could not start or did not exit normally
    bool timedOut = false; // still running at the deadline: it was ended then
    std::string errors;
};
// tempFolder, when given, becomes the program's temporary folder (TMPDIR), so that what it
// makes and cleans up there stays out of the system's. environment: "NAME=value" entries that
// replace the test's own. A program still running deadlineSeconds after its start (0: no
// deadline) is ended there.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& tempFolder = "", const std::vector<std::string>& environment = {},
                      int deadlineSeconds = 0);

} // namespace zrtest

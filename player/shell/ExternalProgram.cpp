#include "player/shell/ExternalProgram.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <chrono>
#include <thread>

namespace {
std::vector<std::string> g_opener{"xdg-open"};
int64_t g_running = -1;
} // namespace

void SetExternalOpener(std::vector<std::string> opener) {
    g_opener = std::move(opener);
}

std::vector<std::string> OpenerArguments(const std::string& nativePath) {
    std::vector<std::string> args = g_opener;
    args.push_back(nativePath);
    return args;
}

bool RunExternalProgram(PlWindow*, const std::string& path) {
    if (path.empty() || PlProcessRunning(g_running)) return false;
    // A data file names the document; only an existing plain file is opened, so no name can
    // reach a program or a folder.
    if (!PlIsRegularFile(path)) return false;
    g_running = PlStartProcess(OpenerArguments(PlNativePath(path)));
    return g_running > 0;
}

void WaitForExternalProgram() {
    // Messages wait for later: this is no pump.
    while (PlProcessRunning(g_running)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    g_running = -1;
}

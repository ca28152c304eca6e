#include "player/shell/ExternalProgram.h"

#include "platform/Files.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {
std::vector<std::string> g_opener{"xdg-open"};
pid_t g_running = 0;

bool StillRunning() {
    if (g_running <= 0) return false;
    int status;
    if (waitpid(g_running, &status, WNOHANG) == 0) return true;
    g_running = 0;
    return false;
}
} // namespace

void SetExternalOpener(std::vector<std::string> opener) {
    g_opener = std::move(opener);
}

bool RunExternalProgram(PlWindow*, const std::string& path) {
    if (path.empty() || StillRunning()) return false;
    // A data file names the document; only an existing plain file is opened, so no name can
    // reach a program or a folder.
    if (!PlIsRegularFile(path)) return false;
    std::vector<std::string> args = g_opener;
    args.push_back(PlNativePath(path));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    g_running = pid;
    return true;
}

void WaitForExternalProgram() {
    if (g_running > 0) {
        int status;
        waitpid(g_running, &status, 0);
    }
    g_running = 0;
}

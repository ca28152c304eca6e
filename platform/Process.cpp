/*
 * Starts programs with posix_spawn and keeps their process ids in one list until waitpid no longer
 * reports them as running. Starting and querying both reap first, so an id counts as running only
 * while it is in that list. The timed wait repeats the query, a look at the message queue and a
 * short sleep.
 */
#include "platform/Process.h"

#include "platform/Window.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

// Started programs not yet seen to end: reaped here, so none stays behind as a zombie.
std::vector<pid_t>& Started() {
    static std::vector<pid_t> started;
    return started;
}

// Forgets every started program that has ended.
void Reap() {
    auto& started = Started();
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [](pid_t pid) {
                                     int status;
                                     // 0 means still running. The pid (just reaped) and -1 (no
                                     // such child) both drop the entry, as the system may give
                                     // that number to another process.
                                     return waitpid(pid, &status, WNOHANG) != 0;
                                 }),
                  started.end());
}

} // namespace

int64_t PlStartProcess(const std::vector<std::string>& arguments) {
    Reap();
    if (arguments.empty() || arguments[0].empty()) return -1;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    // argv points into the strings of copies, which must stay unchanged until the spawn call
    // returns.
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool searched = copies[0].find('/') == std::string::npos;
    int rc = searched ? posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                      : posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0 || pid <= 0) return -1;
    Started().push_back(pid);
    return pid;
}

bool PlProcessRunning(int64_t id) {
    Reap();
    auto& started = Started();
    return id > 0 && std::find(started.begin(), started.end(), pid_t(id)) != started.end();
}

bool PlWaitForProcess(int64_t id, uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!PlProcessRunning(id)) return true;
        PlMsg message;
        // The message stays queued for the caller to fetch.
        if (PlPeekMessage(&message, nullptr, 0, 0, kPlPeekNoRemove)) return false;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(5)));
    }
}

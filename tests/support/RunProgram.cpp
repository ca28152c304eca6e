/*
 * Starts a program through posix_spawn with its standard error sent to a temporary file, waits for
 * its end, then returns the exit code with the file's text. Reading follows the wait: a file,
 * unlike a pipe, doesn't fill up and block a program that writes much.
 */
#include "tests/support/RunProgram.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zrtest {

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& tempFolder, const std::vector<std::string>& environment,
                      int deadlineSeconds) {
    ProgramRun run;
    char capture[] = "/tmp/zrrunXXXXXX";
    int fd = mkstemp(capture);
    if (fd < 0) return run;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers reach into the strings of `all`, which must stay unchanged until the spawn;
    // envp depends on env likewise.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    std::vector<std::string> env{"ZR_HEADLESS=1"};
    if (!tempFolder.empty()) env.push_back("TMPDIR=" + tempFolder);
    env.insert(env.end(), environment.begin(), environment.end());
    auto replaced = [&](const std::string& entry) {
        for (size_t i = 0; i < env.size(); ++i) {
            size_t eq = env[i].find('=');
            // The '=' is compared too, so "TMPDIR=/a" replaces an inherited "TMPDIR=/b" but leaves
            // "TMPDIRS=/b" alone.
            if (entry.compare(0, eq + 1, env[i], 0, eq + 1) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!replaced(entry)) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (deadlineSeconds > 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
            while (waitpid(pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    run.timedOut = true;
                    kill(pid, SIGKILL);
                    // Collects the killed program so that no zombie remains; its status is a
                    // signal's, so exitCode stays -1.
                    waitpid(pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else {
            waitpid(pid, &status, 0);
        }
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The program's descriptor shares this one's file position, which its writes moved forward;
    // without the rewind the read would start behind the text.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) run.errors.append(buffer, size_t(n));
    close(fd);
    unlink(capture);
    return run;
}

} // namespace zrtest

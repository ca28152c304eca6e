// The SDL2 backend's full-screen present, seen on the output of SDL's dummy video driver: the
// probe program shows an 8 x 6 picture scaled by 2 at 2, 2 on a 20 x 16 output and changes parts
// of it; every output must be the whole latest picture, as worked out here pixel by pixel.
#include "platform/Files.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

constexpr int kWidth = 8, kHeight = 6, kOutputWidth = 20, kOutputHeight = 16;

struct Output {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Runs the probe on the dummy driver; its outputs by step.
std::map<std::string, Output> RunProbe(std::string* err, int* exitCode) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("ZR_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            v.rfind("SDL_", 0) == 0 || v.rfind("LSAN_OPTIONS=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("DISPLAY=:probe"); // never opened: the dummy driver draws in memory
    // The system's D-Bus library that SDL starts keeps a buffer to the end.
    env.push_back("LSAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string folder = PlNativePath(PlMakeTempFolder(PlTempDirectory(), "Fsp")) + "/";
    const std::string out = folder + "out", errPath = folder + "err";
    std::string program = std::string(ZR_BIN_DIR) + "/full_screen_probe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {program.data(), nullptr};
    pid_t pid;
    std::map<std::string, Output> steps;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::ifstream in(out);
        std::string word, name;
        while (in >> word) {
            if (word != "step" || !(in >> name)) break;
            Output& o = steps[name];
            if (!(in >> o.width >> o.height)) break;
            o.pixels.resize(size_t(o.width) * size_t(o.height));
            for (uint32_t& p : o.pixels) in >> std::hex >> p >> std::dec;
        }
        std::ifstream e(errPath);
        std::ostringstream s;
        s << e.rdbuf();
        *err = s.str();
    }
    unlink(out.c_str());
    unlink(errPath.c_str());
    rmdir(folder.c_str());
    return steps;
}

TEST(FullScreenPresent, EveryOutputShowsTheWholeLatestPicture) {
    std::string err;
    int exitCode = -1;
    const std::map<std::string, Output> steps = RunProbe(&err, &exitCode);
    EXPECT_EQ(exitCode, 0) << err;
    ASSERT_EQ(steps.size(), 4u) << err;
    // The probe's picture: red from x, green from y, blue 0x40.
    std::vector<uint32_t> picture(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture[size_t(y) * kWidth + x] = uint32_t(x * 0x200000u | y * 0x2800u | 0x40u);
    struct Step {
        const char* name;
        int factor, left, top; // where the picture lies on the output
    };
    const Step kSteps[] = {
        {"whole", 2, 2, 2}, {"square", 2, 2, 2}, {"corner", 2, 2, 2}, {"windowed", 1, 0, 0}};
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        const std::string name = step.name;
        if (name == "square")
            for (int y = 2; y < 4; ++y)
                for (int x = 3; x < 5; ++x) picture[size_t(y) * kWidth + x] ^= 0xFFFFFFu;
        if (name == "corner") picture.back() = 0x102030u;
        if (name == "windowed") picture.front() = 0x405060u;
        const auto found = steps.find(name);
        ASSERT_NE(found, steps.end());
        const Output& o = found->second;
        ASSERT_EQ(o.width, kOutputWidth);
        ASSERT_EQ(o.height, kOutputHeight);
        int wrong = 0;
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x) {
                const int px = (x - step.left) / step.factor, py = (y - step.top) / step.factor;
                const bool inside = x >= step.left && y >= step.top && px < kWidth && py < kHeight;
                const uint32_t want = inside ? picture[size_t(py) * kWidth + px] : 0u; // black around
                if (o.pixels[size_t(y) * o.width + x] != want && ++wrong <= 4)
                    ADD_FAILURE() << "output " << x << ", " << y << ": " << std::hex
                                  << o.pixels[size_t(y) * o.width + x] << " instead of " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace

// Whole programs driven by the environment: the stop time, the screenshot at the end and the
// dialog script, seen from outside the probe program.
#include "platform/Files.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        std::string folder = PlMakeTempFolder(PlTempDirectory(), "Prb");
        ASSERT_FALSE(folder.empty());
        dir_ = PlNativePath(folder) + "/";
    }
    void TearDown() override {
        for (const char* name : {"out", "err", "shot.png", "script"}) unlink((dir_ + name).c_str());
        rmdir(dir_.c_str());
    }

    // Runs the probe with the environment of this test program, less the variables that choose
    // a backend or drive a run, plus `extra`.
    Outcome Probe(const char* mode, const std::vector<std::string>& extra) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("ZR_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = std::string(ZR_BIN_DIR) + "/platform_probe";
        std::string out = dir_ + "out", err = dir_ + "err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[] = {program.data(), const_cast<char*>(mode), nullptr};
        pid_t pid;
        Outcome run;
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << program;
        if (rc != 0) return run;
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = ReadAll(out);
        run.err = ReadAll(err);
        return run;
    }

    std::string dir_;
};

TEST_F(ProgramTest, AStopTimeClosesTheWindowAndTheLastFrameIsWritten) {
    // No display and no ZR_HEADLESS: the headless backend is chosen by itself.
    std::string shot = dir_ + "shot.png";
    Outcome run = Probe("frames", {"ZR_STOP_AFTER_MS=1000", "ZR_SCREENSHOT=" + shot});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "close at 1000\nquit at 1000 after 62 frames\n") << run.err;
    int w = 0, h = 0, channels = 0;
    unsigned char* png = stbi_load(shot.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(png, nullptr) << "no screenshot: " << run.err;
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // Frame 62, presented at 992 ms: 0xFF80003E.
    const unsigned char* last = png + (size_t(h - 1) * w + (w - 1)) * 3;
    EXPECT_EQ(png[0], 0x80);
    EXPECT_EQ(png[1], 0x00);
    EXPECT_EQ(png[2], 0x3E);
    EXPECT_EQ(last[2], 0x3E);
    stbi_image_free(png);
}

TEST_F(ProgramTest, AProgramThatIgnoresTheStopIsEndedAfterAGracePeriod) {
    Outcome run = Probe("stubborn", {"ZR_HEADLESS=1", "ZR_STOP_AFTER_MS=1000"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "close at 1000\n");
    EXPECT_NE(run.err.find("did not end"), std::string::npos) << run.err;
}

// At exit no window procedure runs; what a window still open owns (a scroll bar's state) stays
// with its record instead of being lost, so that the leak checker of a sanitizer build finds none.
TEST_F(ProgramTest, WindowsOpenAtTheEndKeepWhatTheyOwn) {
    Outcome run = Probe("open", {"ZR_HEADLESS=1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "bar made\n");
    EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
}

TEST_F(ProgramTest, TheDialogScriptFileAnswersTheBoxes) {
    std::string script = dir_ + "script";
    std::ofstream(script)
        << "# two answers; the third box takes its default\nbox cancel\nbox retry \"again\"\n";
    Outcome run = Probe("boxes", {"ZR_HEADLESS=1", "ZR_DIALOG_SCRIPT=" + script});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "answers 2 4 2\n");
    EXPECT_EQ(run.err, "Probe: Save the position?\nProbe: Try again?\nProbe: Done.\n");

    Outcome missing = Probe("boxes", {"ZR_HEADLESS=1", "ZR_DIALOG_SCRIPT=" + dir_ + "none"});
    EXPECT_EQ(missing.out, "answers 6 4 2\n"); // default buttons
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

} // namespace

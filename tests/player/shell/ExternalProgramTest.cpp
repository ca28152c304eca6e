#include "player/shell/ExternalProgram.h"
#include "tests/support/Scratch.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

TEST(ExternalProgram, OpensOnlyAnExistingFileAndOneAtATime) {
    zrtest::ScratchFolder scratch;
    std::ofstream(scratch.nativeFile("help.txt")) << "help";
    std::filesystem::create_directory(scratch.nativeFile("folder"));
    // The opener gets the path as its own argument; this one ignores it and runs until the test
    // lets it go (a file appears), or for a minute at most.
    const std::string release = scratch.nativeFile("release");
    SetExternalOpener({"/bin/sh", "-c", "i=0; until [ -e \"$0\" ] || [ $i -ge 6000 ]; do sleep 0.01; i=$((i+1)); done",
                       release});

    EXPECT_FALSE(RunExternalProgram(nullptr, ""));
    EXPECT_FALSE(RunExternalProgram(nullptr, scratch.playerFile("missing.txt")));
    EXPECT_FALSE(RunExternalProgram(nullptr, scratch.playerFile("folder")));
    EXPECT_TRUE(RunExternalProgram(nullptr, scratch.playerFile("help.txt")));
    EXPECT_FALSE(RunExternalProgram(nullptr, scratch.playerFile("help.txt"))); // the first still runs
    std::ofstream(release) << "";
    WaitForExternalProgram();
    EXPECT_TRUE(RunExternalProgram(nullptr, scratch.playerFile("HELP.TXT")));
    WaitForExternalProgram();
    SetExternalOpener({"xdg-open"});
}

} // namespace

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
    // The opener gets the path as its own argument; this one takes a moment and ignores it.
    SetExternalOpener({"/bin/sh", "-c", "sleep 0.3", "opener"});

    EXPECT_FALSE(RunExternalProgram(nullptr, ""));
    EXPECT_FALSE(RunExternalProgram(nullptr, scratch.playerFile("missing.txt")));
    EXPECT_FALSE(RunExternalProgram(nullptr, scratch.playerFile("folder")));
    EXPECT_TRUE(RunExternalProgram(nullptr, scratch.playerFile("help.txt")));
    EXPECT_FALSE(RunExternalProgram(nullptr, scratch.playerFile("help.txt"))); // the first still runs
    WaitForExternalProgram();
    EXPECT_TRUE(RunExternalProgram(nullptr, scratch.playerFile("HELP.TXT")));
    WaitForExternalProgram();
    SetExternalOpener({"xdg-open"});
}

} // namespace

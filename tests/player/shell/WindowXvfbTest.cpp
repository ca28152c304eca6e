// The player in a real window: under a virtual X server the demo's first frame, captured from the
// X display, is pixel for pixel what the headless player presents for it. Skipped where the X
// server or the capture tools are not installed.
#include "tests/support/ImageCompare.h"
#include "tests/support/Scratch.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zrtest;

const std::string kDemo = std::string(ZR_BIN_DIR) + "/demo.pkd";

TEST(WindowXvfbTest, TheRealWindowShowsWhatTheHeadlessPlayerPresents) {
    if (const std::string tool = MissingXvfbTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    const std::string headless = scratch.nativeFile("headless.png");
    const std::string captured = scratch.nativeFile("screen.png");
    // The demo's first frame stands still: any moment after it is shown gives the same picture.
    ASSERT_TRUE(HeadlessScreenshot(kDemo, headless));
    XvfbOptions o;
    o.app = kDemo;
    o.shots = {{headless, captured}};
    o.environment = {"ZR_STOP_AFTER_MS=240000"};
    ASSERT_EQ(RunPlayerUnderXvfb(scratch.native(), o).exitCode, 0)
        << "the player did not present its frame, or did not end";

    Picture32 expected, shown;
    ASSERT_TRUE(ReadPng(headless, &expected));
    ASSERT_TRUE(ReadPng(captured, &shown));
    ASSERT_EQ(expected.width, 640);
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, expected.height);
    int differing = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i) differing += expected.pixels[i] != shown.pixels[i];
    EXPECT_EQ(differing, 0) << "of " << expected.pixels.size() << " pixels";
}

} // namespace

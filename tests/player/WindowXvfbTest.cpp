// The player in a real window: under a virtual X server the demo's first frame, captured from the
// X display, is pixel for pixel what the headless player presents for it. Skipped where the X
// server or the capture tools are not installed.
#include "tests/support/ImageCompare.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace zrtest;

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
const std::string kDemo = std::string(ZR_BIN_DIR) + "/demo.pkd";

bool Have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(WindowXvfbTest, TheRealWindowShowsWhatTheHeadlessPlayerPresents) {
    for (const char* tool : {"xvfb-run", "xwd", "convert", "compare"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    ScratchFolder scratch;
    const std::string headless = scratch.nativeFile("headless.png");
    const std::string screen = scratch.nativeFile("screen.xwd");
    const std::string captured = scratch.nativeFile("screen.png");

    // The demo's first frame stands still: any moment after it is shown gives the same picture.
    const std::string leaks = "ASAN_OPTIONS=detect_leaks=0 ";
    ASSERT_EQ(std::system((leaks + "ZR_HEADLESS=1 ZR_STOP_AFTER_MS=300 ZR_SCREENSHOT='" + headless + "' '" +
                           kPlayer + "' '" + kDemo + "' 2>/dev/null")
                              .c_str()),
              0);
    // Under the X server: the player in an SDL window the size of the screen. Nothing waits a fixed
    // time: the capture starts once the window reports its first presented frame, and is taken
    // again until the screen shows the headless picture (the X server may still be drawing what it
    // was handed) or the deadline passes; then the player is asked to end as a signal asks it, and
    // must end normally.
    const std::string report = scratch.nativeFile("presented");
    const std::string script = R"(
unset ZR_HEADLESS ZR_SCREENSHOT ZR_DIALOG_SCRIPT
export ASAN_OPTIONS=detect_leaks=0 ZR_STOP_AFTER_MS=240000 ZR_PRESENTED_REPORT="$REPORT"
"$PLAYER" "$DEMO" 2>/dev/null </dev/null &
pid=$!
deadline=$(( $(date +%s) + 120 ))
while [ ! -s "$REPORT" ] && kill -0 $pid 2>/dev/null && [ $(date +%s) -lt $deadline ]; do sleep 0.05; done
[ -s "$REPORT" ] || { kill $pid 2>/dev/null; wait $pid; exit 3; }
while :; do
  xwd -root -silent >"$SCREEN" && convert "xwd:$SCREEN" "png:$CAPTURED" &&
    compare -metric AE "$HEADLESS" "$CAPTURED" null: 2>/dev/null && break
  [ $(date +%s) -lt $deadline ] && kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
kill -TERM $pid 2>/dev/null
i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done
kill -KILL $pid 2>/dev/null
wait $pid
)";
    std::ofstream(scratch.nativeFile("window.sh")) << script;
    const std::string env = "PLAYER='" + kPlayer + "' DEMO='" + kDemo + "' REPORT='" + report +
                            "' SCREEN='" + screen + "' CAPTURED='" + captured + "' HEADLESS='" + headless + "' ";
    const std::string command = env + "xvfb-run -a -s '-screen 0 640x480x24' sh '" +
                                scratch.nativeFile("window.sh") + "' </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the player did not present its frame, or did not end";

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

// Programs started from argument lists, the wait for their end, and the clipboard of a run
// without a display.
#include "platform/Process.h"
#include "platform/Clipboard.h"
#include "platform/Window.h"

#include <chrono>

#include <gtest/gtest.h>

namespace {

TEST(Process, StartsFromAnArgumentListAndTellsWhenItEnded) {
    EXPECT_EQ(PlStartProcess({}), -1);
    EXPECT_EQ(PlStartProcess({""}), -1);
    EXPECT_EQ(PlStartProcess({"/nonexistent/program"}), -1);
    EXPECT_FALSE(PlProcessRunning(-1));
    EXPECT_TRUE(PlWaitForProcess(-1, 1000)) << "no such program: nothing to wait for";

    // A name without a folder is looked up in PATH.
    int64_t id = PlStartProcess({"sleep", "0.2"});
    ASSERT_GT(id, 0);
    EXPECT_TRUE(PlProcessRunning(id));
    // A posted message ends the wait early, with the program still running.
    PlPostMessage(nullptr, kPlMsgUser, 0, 0);
    EXPECT_FALSE(PlWaitForProcess(id, 10000));
    PlMsg message;
    ASSERT_TRUE(PlPeekMessage(&message, nullptr, 0, 0, kPlPeekRemove));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) ended = PlWaitForProcess(id, 1000);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(PlProcessRunning(id));
}

TEST(Clipboard, HoldsTextUntilEmptied) {
    ASSERT_TRUE(PlSetClipboardText("caf\xE9"));
    EXPECT_TRUE(PlClipboardHasText());
    EXPECT_EQ(PlGetClipboardText(), "caf\xE9");
    ASSERT_TRUE(PlSetClipboardText(""));
    EXPECT_FALSE(PlClipboardHasText());
    EXPECT_EQ(PlGetClipboardText(), "");
}

} // namespace

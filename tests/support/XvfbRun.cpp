#include "tests/support/XvfbRun.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace zrtest {
namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Nothing waits a fixed time: each step waits for what it needs (the presented report, a
// matching screen, the player's end) with the deadline. Arguments: the shots as pairs of
// expected and captured files; "<name>.alt.png" beside an expected "<name>.png" is matched too
// (the GUI library's one-pixel borders come out in one of two ways on different machines). Once a shot is taken, "<captured>.seen" marks it, for an input
// script that waits for it.
const char kScript[] = R"(
unset ZR_HEADLESS ZR_SCREENSHOT ZR_DIALOG_SCRIPT
export ASAN_OPTIONS=detect_leaks=0 ZR_PRESENTED_REPORT="$REPORT"
"$PLAYER" "$APP" 2>"$ERRORS" </dev/null &
pid=$!
deadline=$(( $(date +%s) + DEADLINE ))
while [ ! -s "$REPORT" ] && kill -0 $pid 2>/dev/null && [ $(date +%s) -lt $deadline ]; do sleep 0.05; done
[ -s "$REPORT" ] || { kill $pid 2>/dev/null; wait $pid; exit 3; }
while [ $# -ge 2 ]; do
  expected=$1; captured=$2; shift 2
  while :; do
    # xwd walks the window tree and gives up on a window destroyed under it (a closing dialog):
    # such a capture is taken again, never counted as the screen.
    if xwd -root -silent >"$SCREEN" 2>/dev/null && convert "xwd:$SCREEN" "png:$captured"; then
      [ -z "$expected" ] && break
      compare -metric AE "$expected" "$captured" null: 2>/dev/null && break
      alternate=${expected%.png}.alt.png
      [ -f "$alternate" ] && compare -metric AE "$alternate" "$captured" null: 2>/dev/null && break
    fi
    [ $(date +%s) -lt $deadline ] && kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
  touch "$captured.seen"
done
[ -n "$AFTER" ] && kill -0 $pid 2>/dev/null && sh -c "$AFTER" >"$AFTER_OUT" 2>&1
[ "$BY_SIGNAL" = 1 ] && kill -TERM $pid 2>/dev/null
while kill -0 $pid 2>/dev/null && [ $(date +%s) -lt $deadline ]; do sleep 0.05; done
kill -KILL $pid 2>/dev/null
wait $pid
)";

} // namespace

std::string MissingXvfbTool() {
    for (const char* tool : {"xvfb-run", "xwd", "convert", "compare"})
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) return tool;
    return "";
}

XvfbResult RunPlayerUnderXvfb(const std::string& folder, const XvfbOptions& o) {
    const std::string script = folder + "/xvfb-run.sh", errors = folder + "/xvfb-errors.txt";
    std::ofstream(script) << kScript;
    std::string command;
    for (const std::string& e : o.environment) {
        const size_t eq = e.find('=');
        command += e.substr(0, eq + 1) + Quoted(e.substr(eq + 1)) + " ";
    }
    command += "PLAYER=" + Quoted(kPlayer) + " APP=" + Quoted(o.app) +
               " REPORT=" + Quoted(folder + "/presented") + " SCREEN=" + Quoted(folder + "/screen.xwd") +
               " ERRORS=" + Quoted(errors) + " DEADLINE=" + std::to_string(o.deadlineSeconds) +
               " BY_SIGNAL=" + (o.endBySignal ? "1" : "0") + " AFTER=" + Quoted(o.afterShots) +
               " AFTER_OUT=" + Quoted(folder + "/after-shots.txt") + " ";
    command +=
        "xvfb-run -a -s " +
        Quoted("-screen 0 " + std::to_string(o.screenWidth) + "x" + std::to_string(o.screenHeight) + "x24") +
        " sh " + Quoted(script);
    for (const XvfbShot& shot : o.shots) command += " " + Quoted(shot.expected) + " " + Quoted(shot.captured);
    command += " </dev/null";
    XvfbResult result;
    const int status = std::system(command.c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    result.errors = text.str();
    return result;
}

bool HeadlessScreenshot(const std::string& app, const std::string& png, int stopAfterMs) {
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 ZR_HEADLESS=1 ZR_STOP_AFTER_MS=" + std::to_string(stopAfterMs) +
        " ZR_SCREENSHOT=" + Quoted(png) + " " + Quoted(kPlayer) + " " + Quoted(app) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

} // namespace zrtest

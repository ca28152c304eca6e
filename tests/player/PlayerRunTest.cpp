// The player program end to end, headless.
#include "tests/support/AppParts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "zrvs2/ZsImageImport.h"
#include "zrvs2/ZsSurface.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
// A player plays until it is closed: these runs end at a stop time of virtual time.
const std::vector<std::string> kStopSoon{"ZR_STOP_AFTER_MS=500"};

std::string Write(const ScratchFolder& scratch, const std::string& name, const std::vector<uint8_t>& bytes) {
    SaveBytes(scratch.nativeFile(name), bytes);
    return scratch.nativeFile(name);
}

AppSpec ThreeFrames() {
    AppSpec spec;
    spec.frames = {NamedFrame("One"), NamedFrame("Two"), NamedFrame("Three")};
    return spec;
}

TEST(PlayerRun, PlaysOrRefusesAFile) {
    ScratchFolder scratch;
    std::string good = Write(scratch, "three.pkd", WriteApp(ThreeFrames()).file());
    // A name beyond ASCII travels as Windows-1252 inside and as UTF-8 on disk.
    std::string accented = Write(scratch, "caf\xC3\xA9 one.pkd", WriteApp(ThreeFrames()).file());
    AppSpec damaged = ThreeFrames();
    damaged.corruptChecksumBy = 3;
    std::string bad = Write(scratch, "damaged.pkd", WriteApp(damaged).file());
    AppSpec other = ThreeFrames();
    other.fileHeader.magic = "ZIP!";
    std::string notApp = Write(scratch, "not.pkd", WriteApp(other).file());

    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string message;
    };
    const Case kCases[] = {
        {{}, 0, ""}, // nothing to play: ends at once, without a word
        {{"/F", good}, 0, ""},
        {{"-f", good, "/NOF"}, 0, ""},
        {{good}, 0, ""},
        {{accented, "/NOF"}, 0, ""},
        {{"/F", bad}, 1, "File error!"},
        {{"/F", notApp}, 1, "This is not an application file!"},
        {{"/F", notApp, "/R0"}, 1, ""}, // messages off: silent, but still a failure
        {{"/F", scratch.nativeFile("missing.pkd")}, 1, "missing.pkd : Error while opening file."},
    };
    for (const Case& c : kCases) {
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        ProgramRun run = RunProgram(kPlayer, c.args, scratch.native(), kStopSoon);
        EXPECT_EQ(run.exitCode, c.exit) << what << run.errors;
        if (c.message.empty())
            EXPECT_EQ(run.errors, "") << what;
        else
            EXPECT_NE(run.errors.find(c.message), std::string::npos) << what << run.errors;
    }
}

TEST(PlayerRun, PlaysTheDataInsideItsOwnProgram) {
    ScratchFolder scratch;
    std::ifstream in(kPlayer, std::ios::binary);
    std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(program.empty());
    uint64_t offset = 0;
    std::vector<uint8_t> packaged = ProgramWithAppData(program, WriteApp(ThreeFrames()).file(), &offset);
    std::string copy = Write(scratch, "packaged", packaged);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    ProgramRun run = RunProgram(copy, {}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");

    AppSpec damaged = ThreeFrames();
    damaged.corruptChecksumBy = 1;
    std::string broken = Write(scratch, "broken", ProgramWithAppData(program, WriteApp(damaged).file()));
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    run = RunProgram(broken, {}, scratch.native(), kStopSoon);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("File error!"), std::string::npos) << run.errors;
}

TEST(PlayerRun, TheDemoPlaysUntilItsStopTime) {
    const std::string demo = std::string(ZR_BIN_DIR) + "/demo.pkd";
    ASSERT_TRUE(std::filesystem::exists(demo)) << "the demo application is written by the build";
    ScratchFolder scratch;
    const std::string shot = scratch.nativeFile("shot.png");
    // The stop time closes the windows and posts the quit message: the running frame ends and the
    // player with it, well before the platform's grace time would end it (with a line on standard
    // error).
    ProgramRun run =
        RunProgram(kPlayer, {demo}, scratch.native(), {"ZR_STOP_AFTER_MS=3000", "ZR_SCREENSHOT=" + shot});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // What was shown last is the first frame's background.
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ZsPictureInfo info;
    ASSERT_EQ(ZsPictureReadInfo(png.data(), png.size(), &info), kZsPictureOk);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    ZsSurface surface;
    ZsSurfaceInit(&surface);
    ASSERT_EQ(ZsSurfaceCreate(&surface, info.width, info.height, nullptr), kZsSurfaceOk);
    ASSERT_EQ(ZsPictureDecode(png.data(), png.size(), &surface), kZsPictureOk);
    EXPECT_EQ(ZsSurfaceGetPixel(&surface, 320, 240), 0x00402010u);
    ZsSurfaceFree(&surface);
}

// Where the demo's hero stands in a screenshot: the middle of its red disc (red at least 200,
// blue 40: nothing else in the climbing frame has those), or nothing.
std::optional<std::pair<int, int>> HeroIn(const std::string& shot) {
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ZsPictureInfo info;
    if (ZsPictureReadInfo(png.data(), png.size(), &info) != kZsPictureOk) return std::nullopt;
    ZsSurface surface;
    ZsSurfaceInit(&surface);
    if (ZsSurfaceCreate(&surface, info.width, info.height, nullptr) != kZsSurfaceOk) return std::nullopt;
    int left = info.width, right = -1, top = info.height, bottom = -1;
    if (ZsPictureDecode(png.data(), png.size(), &surface) == kZsPictureOk)
        for (int y = 0; y < info.height; ++y)
            for (int x = 0; x < info.width; ++x)
                if (const uint32_t p = ZsSurfaceGetPixel(&surface, x, y); (p & 0xFF) >= 200 && (p >> 16 & 0xFF) == 40)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
    ZsSurfaceFree(&surface);
    if (right < 0) return std::nullopt;
    return std::pair{(left + right) / 2, (top + bottom) / 2};
}

// L opens the demo's climbing frame, where player 1's arrows drive the hero: it starts at x 96 on
// the ground (its middle at y 424), walks, stops at the frame's side, jumps under up and a side
// arrow, and climbs the ladder at x 352 to 384 up to the platform at y 320.
TEST(PlayerRun, TheDemoHeroWalksJumpsAndClimbsUnderTheArrows) {
    const std::string demo = std::string(ZR_BIN_DIR) + "/demo.pkd";
    ASSERT_TRUE(std::filesystem::exists(demo));
    struct Case {
        const char* what;
        int stopMs;
        const char* keys; // after L at 100 ms
        int minX, maxX, minY, maxY;
    };
    const Case kCases[] = {
        {"standing", 600, "", 96, 96, 424, 424},
        {"walks right", 1400, "400 key Right hold 1000", 300, 640, 424, 424},
        {"stops at the left side", 1400, "400 key Left hold 900", 16, 16, 424, 424},
        {"in the air", 700, "400 key Right hold 200; 400 key Up hold 200", 100, 200, 0, 400},
        {"lands again", 1400, "400 key Right hold 200; 400 key Up hold 200", 100, 200, 424, 424},
        {"at the ladder's top", 2400, "400 key Right hold 780; 1300 key Up hold 1500", 352, 384 + 16, 304, 304},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string shot = scratch.nativeFile("shot.png");
        const std::string keys = std::string("100 key L hold 50") + (*c.keys ? "; " : "") + c.keys;
        ProgramRun run = RunProgram(kPlayer, {demo}, scratch.native(),
                                    {"ZR_STOP_AFTER_MS=" + std::to_string(c.stopMs), "ZR_SCREENSHOT=" + shot,
                                     "ZR_TEST_INPUT=" + keys});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const auto hero = HeroIn(shot);
        ASSERT_TRUE(hero.has_value());
        EXPECT_GE(hero->first, c.minX);
        EXPECT_LE(hero->first, c.maxX);
        EXPECT_GE(hero->second, c.minY);
        EXPECT_LE(hero->second, c.maxY);
    }
}

} // namespace

/*
 * Checks the engine's settings record and its failure reports. A stored run of bytes goes through
 * knReadSettings into a knWorldSettings, which can be validated, repaired and handed to a world
 * that then steps. The report tests follow a failed check to a handler, whose answer decides
 * whether the process goes on or exits. That handler is shared by the whole process, so a test
 * that swaps it directly puts the previous one back, unless the swap happens inside a death test.
 */
#include "KinetraSupport.h"
#include "kinetra/extension/KinetraReportBox.h"
#include "platform/DialogScript.h"

#include <gtest/gtest.h>

using namespace kntest;

TEST(Settings, ReadsTheStoredRecordFieldByField) {
    // Zero filled, so only the fields written below carry a value; the reader has no complaint
    // about the rest.
    std::uint8_t bytes[kn_settingsSize] = {};
    // Stores the low byte first: 1024 is 0x400 and becomes 00 04 00 00.
    auto putU32 = [&](int offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = std::uint8_t(v >> (8 * i));
    };
    putU32(4, 1024);        // max proxies
    putU32(12, 0x3BA3D70A); // linear slop 0.005f
    putU32(76, 4096);       // table capacity
    putU32(80, 4095);
    knWorldSettings s;
    ASSERT_TRUE(knReadSettings(bytes, sizeof bytes, &s));
    EXPECT_EQ(s.kn_maxProxies, 1024);
    EXPECT_EQ(s.kn_linearSlop, 0.005f);
    EXPECT_EQ(s.kn_tableCapacity, 4096);
    EXPECT_EQ(s.kn_tableMask, 4095);
    // One byte short of a full record is enough for the reader to refuse it.
    EXPECT_FALSE(knReadSettings(bytes, kn_settingsSize - 1, &s));
}

TEST(Settings, ValidatorNamesEachBrokenInvariantAndRepairMakesTheTablesSound) {
    // Each case damages a fresh default record; problem is the exact set of bits expected, not
    // just one bit that must be among them.
    struct Case {
        const char* what;
        void (*spoil)(knWorldSettings&);
        std::uint32_t problem;
    };
    const Case kCases[] = {
        {"no proxies", [](knWorldSettings& s) { s.kn_maxProxies = 0; }, e_settingsCapacity},
        {"proxies beyond 16-bit bounds", [](knWorldSettings& s) { s.kn_maxProxies = 40000; },
         e_settingsProxyLimit},
        {"pairs beyond 16-bit indices",
         [](knWorldSettings& s) {
             // The table grows with the pairs: 131072 is a power of two above 70000 and the mask
             // matches it. The capacity bit is still expected beside the pair limit.
             s.kn_maxPairs = 70000, s.kn_tableCapacity = 131072, s.kn_tableMask = 131071;
         },
         e_settingsPairLimit | e_settingsTableCapacity},
        {"table not a power of two",
         [](knWorldSettings& s) { s.kn_tableCapacity = 10000, s.kn_tableMask = 9999; },
         e_settingsTableCapacity},
        {"table below the pair count",
         [](knWorldSettings& s) { s.kn_tableCapacity = 4096, s.kn_tableMask = 4095; },
         e_settingsTableCapacity},
        {"mask not capacity - 1", [](knWorldSettings& s) { s.kn_tableMask = 0xFFFF; }, e_settingsTableMask},
        {"square of a speed", [](knWorldSettings& s) { s.kn_maxLinearVelocitySquared = 1.0f; },
         e_settingsSquares},
        {"slop not a number", [](knWorldSettings& s) { s.kn_linearSlop = std::nanf(""); },
         e_settingsTolerance},
    };
    // The defaults must raise no bit, or the exact comparisons below would carry extra ones.
    EXPECT_EQ(knValidateSettings(DefaultSettings()), 0u);
    for (const Case& c : kCases) {
        knWorldSettings s = DefaultSettings();
        c.spoil(s);
        EXPECT_EQ(knValidateSettings(s), c.problem) << c.what;
        knRepairSettings(&s);
        // Repair answers for the capacities and the table only. The bits for squares and
        // tolerances are masked out because they may outlive it.
        EXPECT_EQ(knValidateSettings(s) & ~(e_settingsSquares | e_settingsTolerance), 0u) << c.what;
        EXPECT_TRUE(knIsPowerOfTwo(s.kn_tableCapacity) && s.kn_tableCapacity >= s.kn_maxPairs) << c.what;
    }
}

TEST(Settings, SquaredSpeedsAreComparedAndClampedExactlyAsStored) {
    // Squares that disagree with their partners: the squared comparison triggers and the speed
    // is clamped to the plain value.
    knWorldSettings s = DefaultSettings();
    // Each plain limit and its square are set to disagree, so the results show which of the two
    // triggers the clamp and which supplies the new speed.
    s.kn_maxLinearVelocity = 5.0f;
    s.kn_maxLinearVelocitySquared = 1.0f; // triggers above 1 m/s
    s.kn_maxAngularVelocity = 3.0f;
    s.kn_maxAngularVelocitySquared = 100.0f; // triggers above 10 rad/s
    WorldPtr world = MakeWorld(&s, knVec2(0.0f, 0.0f), false);
    knBody* slow = AddCircle(world.get(), knVec2(0.0f, 0.0f), 0.5f);
    knBody* fast = AddCircle(world.get(), knVec2(10.0f, 0.0f), 0.5f);
    // 2 squared is 4, above 1, so this speed is clamped and rises to 5. The spin of 8 gives 64,
    // below 100, and stays although it exceeds 3. The spin of -20 gives 400 and becomes -3,
    // keeping its sign.
    slow->SetLinearVelocity(knVec2(2.0f, 0.0f));
    slow->SetAngularVelocity(8.0f);
    fast->SetAngularVelocity(-20.0f);
    world->Step(1.0f / 60.0f, 10, 8);
    EXPECT_EQ(slow->GetLinearVelocity().x, 5.0f); // faster than before: clamped to the plain value
    EXPECT_EQ(slow->GetAngularVelocity(), 8.0f);
    EXPECT_EQ(fast->GetAngularVelocity(), -3.0f);
}

TEST(Report, TextsAreTheEnginesOwn) {
    ReportRecorder recorder;
    EXPECT_FALSE(knReportAssertion("m_lock == false", "Source\\Dynamics\\knWorld", 42));
    EXPECT_FALSE(knReportMessage("Invalid Polygon Created! Polygon Edge is too Short!"));
    // An ASSERT, because the lines below index the recorded texts.
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(ReportRecorder::Texts()[0], "Assertion Failed at: m_lock == false\n\nFile "
                                          "Source\\Dynamics\\knWorld\nLine 42\n\nPress OK to continue "
                                          "or Cancel to Halt the Program.");
    EXPECT_EQ(ReportRecorder::Texts()[1], "Invalid Polygon Created! Polygon Edge is too Short!\n\nPress OK "
                                          "to continue or Cancel to Halt the Program.");
}

TEST(Report, LongTextsAreCutToTheBoxSize) {
    ReportRecorder recorder;
    // The expression alone is longer than the 255 characters that may remain, so the text has to
    // be cut whatever follows it.
    std::string expression(600, 'x');
    knReportAssertion(expression.c_str(), "Source\\Common\\knMath", 1);
    ASSERT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(ReportRecorder::Texts()[0].size(), 255u);
}

TEST(Report, HeadlessDefaultBoxAnswersOk) {
    // The platform's box without a display answers its default button: OK, carry on. The
    // physics plug-in installs this box when it is loaded.
    knReportHandler previous = knSetReportHandler(kinetra::ShowReportBox);
    testing::internal::CaptureStderr();
    bool halt = knReportAssertion("x", "Source\\Common\\knSettings", 3);
    std::string err = testing::internal::GetCapturedStderr();
    // Put back before the expectations, so the tests that run later find the handler they started
    // with.
    knSetReportHandler(previous);
    EXPECT_FALSE(halt);
    EXPECT_NE(err.find("Kinetra Assertion Failure: Assertion Failed at: x"), std::string::npos);
}

TEST(Report, WithoutAHandlerTheEngineWritesOneLineAndGoesOn) {
    knReportHandler previous = knSetReportHandler(nullptr);
    testing::internal::CaptureStderr();
    bool halt = knReportMessage("Invalid Polygon Created!");
    std::string err = testing::internal::GetCapturedStderr();
    knSetReportHandler(previous);
    EXPECT_FALSE(halt);
    // The line breaks of the boxed text turn into spaces, which is why two spaces stand before
    // "Press"; one newline ends the line.
    EXPECT_EQ(err, "Kinetra Assertion Failure: Invalid Polygon Created!  Press OK to continue or Cancel to "
                   "Halt the Program.\n");
}

TEST(ReportDeathTest, CancelHaltsTheProcessAsAFailure) {
    auto halt = [](const char*) { return e_reportHalt; };
    // The block runs in a child process, so the handler set there never reaches the other tests.
    EXPECT_EXIT(
        {
            knSetReportHandler(halt);
            knFree(knAlloc(-5)); // a failed check
        },
        testing::ExitedWithCode(kn_haltExitCode), "");
    EXPECT_NE(kn_haltExitCode, 0);
}

TEST(ReportDeathTest, TheBoxsCancelHaltsTheProcess) {
    // The script line makes the box answer Cancel. The negative size then fails the check in
    // knAlloc, and the text must reach stderr before the process ends with code 1.
    EXPECT_EXIT(
        {
            PlScriptLoadText("box cancel \"Kinetra Assertion Failure\"\n");
            knSetReportHandler(kinetra::ShowReportBox);
            knFree(knAlloc(-5)); // a failed check
        },
        testing::ExitedWithCode(1), "Kinetra Assertion Failure: Assertion Failed at: size >= 0");
}

TEST(Settings, AnyStoredRecordBuildsAndStepsAWorldSafely) {
    // Records as stored data may hold them, unvalidated: the world must report, never crash or
    // write out of bounds.
    std::uint32_t seed = 12345;
    // A small generator with a fixed seed, so every run builds the same 40 records. It relies on
    // unsigned arithmetic wrapping round.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    const std::uint32_t kSpecial[] = {0u,
                                      1u,
                                      0xFFFFFFFFu,
                                      0x80000000u,
                                      0x7FFFFFFFu,
                                      65535u,
                                      65536u,
                                      0x7FC00000u /* NaN */,
                                      0x7F800000u /* infinity */,
                                      0xBF800000u /* -1 */};
    for (int round = 0; round < 40; ++round) {
        knWorldSettings s = DefaultSettings();
        std::uint8_t bytes[kn_settingsSize];
        // The record is edited as raw bytes: 21 fields of four bytes each, the last at offset 80.
        // Up to three are overwritten, fewer when the same field is drawn twice.
        std::memcpy(bytes, &s, sizeof bytes);
        for (int k = 0; k < 3; ++k) {
            std::uint32_t field = next() % 21;
            std::uint32_t value = next() % 2 ? kSpecial[next() % std::size(kSpecial)] : next();
            std::memcpy(bytes + 4 * field, &value, 4);
        }
        ASSERT_TRUE(knReadSettings(bytes, sizeof bytes, &s));
        // Odd rounds run repaired records, even rounds run them as they are.
        if (round % 2) knRepairSettings(&s);

        // Declared before the world, so it is destroyed after it and also catches reports raised
        // during teardown.
        ReportRecorder recorder;
        WorldPtr world = MakeWorld(&s);
        AddGround(world.get());
        for (int i = 0; i < 6; ++i) AddBox(world.get(), knVec2(0.1f * i, 0.5f + i), 0.5f, 0.5f);
        for (int i = 0; i < 6; ++i) AddCircle(world.get(), knVec2(3.0f + 0.1f * i, 0.5f + i), 0.4f);
        for (int i = 0; i < 30; ++i) world->Step(1.0f / 60.0f, 10, 8);
        // An unrepaired record only has to survive the 30 steps; which checks it fails is left
        // open.
        if (round % 2 == 0) continue;
        // A repaired record keeps the table invariants (a small pool may still run full).
        for (const std::string& e : recorder.Expressions())
            EXPECT_EQ(e.find("kn_tableCapacity"), std::string::npos) << e;
    }
}

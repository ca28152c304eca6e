/*
 * Checks the making of the player's temporary folders, the day count that gives their age, and the
 * clean-up of old ones. The tests work on real folders and read the results back through the file
 * system. The clean-up test fills a scratch folder with one entry for each rule, then cleans it
 * twice with made-up dates, first just inside the age limit and then just past it.
 */
#include "player/runtime/TempFolders.h"
#include "platform/Files.h"
#include "tests/support/Scratch.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(TempFolders, CreateTempFolderMakesAPrivateFolder) {
    std::string a, b;
    ASSERT_EQ(CreateTempFolder(a), 0);
    ASSERT_EQ(CreateTempFolder(b), 0);
    EXPECT_NE(a, b);
    ASSERT_EQ(a.back(), '\\');
    // The path ends in a backslash, which has to go before the search for the last one, or the
    // name found would be empty.
    std::string name = a.substr(0, a.size() - 1);
    name = name.substr(name.rfind('\\') + 1);
    EXPECT_EQ(name.rfind("Zrt", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    struct stat st;
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
    ASSERT_EQ(lstat(PlNativePath(a).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(PlRemoveFolder(a));
    EXPECT_TRUE(PlRemoveFolder(b));
}

TEST(TempFolders, CreateTempFolderReportsFailure) {
    zrtest::ScratchFolder scratch;
    fs::path locked = scratch.native() + "/locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the text getenv returned; afterwards the old pointer is
    // only tested for null.
    std::string saved = old ? old : "";
    // The folder named here does not exist, so nothing can be made inside it.
    setenv("TMPDIR", (locked.string() + "/missing").c_str(), 1);
    // A leftover value shows that a failure empties the result and does not just leave it alone.
    std::string out = "stale";
    EXPECT_EQ(CreateTempFolder(out), 14);
    EXPECT_TRUE(out.empty());
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(TempFolders, DayCountHasNoLeapDays) {
    struct Case {
        PlDate date;
        int count;
    };
    // Each year counts 365 days, so 31 December 2023 gives 738760 and 1 January 2024 gives 738761.
    // 29 February and 1 March 2024 both give 738820.
    const Case kCases[] = {
        {{2024, 1, 1}, 2024 * 365 + 1},
        {{2023, 12, 31}, 2023 * 365 + 334 + 31},
        {{2024, 2, 29}, 2024 * 365 + 31 + 29},
        {{2024, 3, 1}, 2024 * 365 + 31 + 28 + 1}, // the same count as 29 February
    };
    for (const Case& c : kCases)
        EXPECT_EQ(StaleDayCount(c.date), c.count) << c.date.month << "/" << c.date.day;
}

void Touch(const fs::path& p) {
    std::ofstream(p) << "x";
}

TEST(TempFolders, StaleCleanUpRemovesOnlyThisPlayersOldFolders) {
    zrtest::ScratchFolder scratch;
    fs::path root = scratch.native();
    auto folder = [&](const char* name) {
        fs::create_directory(root / name);
        return root / name;
    };
    fs::path plain = folder("ZrtA1.tmp");
    // One file of each kind the clean-up deletes, one in capitals. The folder itself can go only
    // once all of them are gone.
    for (const char* f : {"Mid1.mid", "x.zrx", "y.MVX", "z.dll", "a.ift", "b.sft"}) Touch(plain / f);
    fs::path withOther = folder("ZrtB2.tmp");
    Touch(withOther / "p.zrx");
    Touch(withOther / "keep.txt");
    fs::path withSub = folder("ZrtC3.tmp");
    // A folder whose name ends like a deletable file must stay, and so keeps its parent.
    fs::create_directory(withSub / "sub.zrx");
    fs::path spared = folder("ZrtSPARE.tmp");
    Touch(spared / "x.zrx");
    fs::path notOurs = folder("Other.tmp");
    Touch(notOurs / "x.zrx");
    // A link that looks like a player folder, to a folder elsewhere: never followed.
    fs::path target = folder("target");
    Touch(target / "t.zrx");
    fs::create_directory_symlink(target, root / "ZrtLink.tmp");
    Touch(root / "ZrtFile.tmp");
    // Someone else's folder (only root can make one).
    fs::path foreign = folder("ZrtF0.tmp");
    Touch(foreign / "f.zrx");
    // Giving the folder to another user works only as root; otherwise the check at the end is left
    // out.
    bool madeForeign = geteuid() == 0 && chown(foreign.c_str(), 4242, 4242) == 0;

    struct stat st;
    ASSERT_EQ(lstat(plain.c_str(), &st), 0);
    PlDate made = PlLocalDate(PlNowSeconds());
    PlDate threeDaysOn = made, fourDaysOn = made;
    // The day may run past the end of the month: the 30th becomes 33, which still counts three
    // days more.
    threeDaysOn.day += 3; // the day count is linear in the day of the month
    fourDaysOn.day += 4;

    // The spared name is given in small letters while the folder has capitals, so the match must
    // ignore case.
    CleanStaleTempFolders(scratch.player(), "zrtspare.tmp", threeDaysOn);
    EXPECT_TRUE(fs::exists(plain / "x.zrx")); // three days old: kept

    CleanStaleTempFolders(scratch.player(), "zrtspare.tmp", fourDaysOn);
    EXPECT_FALSE(fs::exists(plain));
    // The known file goes even though keep.txt holds its folder back.
    EXPECT_FALSE(fs::exists(withOther / "p.zrx"));
    EXPECT_TRUE(fs::exists(withOther / "keep.txt"));
    EXPECT_TRUE(fs::is_directory(withSub / "sub.zrx"));
    EXPECT_TRUE(fs::exists(spared / "x.zrx"));
    EXPECT_TRUE(fs::exists(notOurs / "x.zrx"));
    EXPECT_TRUE(fs::is_symlink(root / "ZrtLink.tmp"));
    EXPECT_TRUE(fs::exists(target / "t.zrx"));
    EXPECT_TRUE(fs::is_regular_file(root / "ZrtFile.tmp"));
    if (madeForeign) {
        EXPECT_TRUE(fs::exists(foreign / "f.zrx"));
    }
}

} // namespace

/*
 * Tests the conversion between Windows-1252 and UTF-8, the wildcard match for file names, and the
 * path and file functions. The text, pattern and path tests compare results with fixed values,
 * while the last one works in a temporary folder of its own. It finds a file through a path in the
 * wrong case and then removes what it made, from the inside out.
 */
#include "platform/Text.h"
#include "platform/Files.h"

#include <cctype>

#include <gtest/gtest.h>

TEST(Text, Cp1252RoundTripsThroughUtf8) {
    const std::string cp1252 = "caf\xE9 \x80 \x93quoted\x94";
    std::string utf8 = PlCp1252ToUtf8(cp1252);
    EXPECT_EQ(utf8, "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D");
    EXPECT_EQ(PlUtf8ToCp1252(utf8), cp1252);
    EXPECT_EQ(PlUtf8ToCp1252("\xE4\xB8\xAD"), "?"); // no Windows-1252 form
    EXPECT_EQ(PlUtf8ToCp1252("\xC3"), "?");         // cut in the middle of a character
}

TEST(Text, PatternsMatchLikeADirectorySearch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A star may stand for nothing, as in Mid*.mid against Mid.mid, whereas a question mark needs
    // one character.
    const Case kCases[] = {
        {"Zrt*.tmp", "Zrt1A2B.tmp", true},
        {"Zrt*.tmp", "zrt1a2b.TMP", true},
        {"Zrt*.tmp", "Zrt1A2B.tmpx", false},
        {"*.zrx", "a.b.zrx", true},
        {"Mid*.mid", "Mid.mid", true},
        {"?b", "ab", true},
        {"?b", "b", false},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(PlMatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Files, PlayerPathsBecomeNativePaths) {
    EXPECT_EQ(PlNativePath("C:\\no\\such\\Folder\\File.txt"), "/no/such/Folder/File.txt");
    EXPECT_EQ(PlNativePath("relative\\x"), "relative/x");
    EXPECT_EQ(PlPlayerPath("/tmp/a"), "\\tmp\\a");
}

TEST(Files, MissingComponentsAreFoundWhateverTheirCase) {
    std::string folder = PlMakeTempFolder(PlTempDirectory(), "Tst");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(PlCreateFolder(folder + "\\Sub"));
    std::string file = PlMakeTempFile(folder + "\\Sub", "Ab");
    ASSERT_FALSE(file.empty());
    // The paths returned use backslashes, so the base name starts after the last one.
    std::string base = file.substr(file.rfind('\\') + 1);
    std::string upper;
    for (char c : base) upper += char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(PlIsRegularFile(folder + "\\SUB\\" + upper));
    EXPECT_TRUE(PlDeleteFile(file));
    EXPECT_TRUE(PlRemoveFolder(folder + "\\sub"));
    EXPECT_TRUE(PlRemoveFolder(folder));
}

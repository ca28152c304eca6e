// What the authoring tool reads from the stage-effects plug-in: three check boxes ended by an
// all-zero record, the two strings and the data resource.
#include "lumenkit/Lumenkit.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace lumenkit;

// Compares the plug-in's static property, string and data tables with literal values, reading them
// directly through the header.
TEST(LumenkitResources, ThreeCheckBoxesEndedByAnEmptyRecord) {
    std::set<uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
        const PropertyRecord& r = kPropertyTable[i];
        EXPECT_EQ(r.type, 10u) << i;
        EXPECT_EQ(r.option, 1u) << i;
        ASSERT_NE(r.caption, nullptr);
        ASSERT_NE(r.help, nullptr);
        // Searching backwards from position 0 can match only at position 0, so this is a prefix
        // test.
        EXPECT_EQ(std::string(r.help).rfind("If checked, ", 0), 0u) << r.caption;
        ids.insert(r.id);
    }
    // The set drops duplicates, so equality also proves that the three ids differ; their order in
    // the table is not checked.
    EXPECT_EQ(ids, (std::set<uint32_t>{0x80001, 0x80002, 0x80003}));
    EXPECT_EQ(std::string(kPropertyTable[0].caption), "Transform mouse");
    EXPECT_EQ(std::string(kPropertyTable[2].caption), "Keep filter parameters");
    const PropertyRecord& end = kPropertyTable[3];
    EXPECT_TRUE(end.id == 0 && !end.caption && !end.help && end.type == 0 && end.option == 0 &&
                end.parameter == 0);
}

TEST(LumenkitResources, StringsAndDataResource) {
    EXPECT_EQ(kStringTable[0].id, 1u);
    EXPECT_EQ(std::string(kStringTable[0].text), "ZR2");
    EXPECT_EQ(kStringTable[1].id, 2u);
    EXPECT_EQ(std::string(kStringTable[1].text), "lumenkit");
    EXPECT_EQ(kDataResourceId, 200u);
    // Only the size of the data resource is checked here, not its bytes.
    EXPECT_EQ(sizeof(kDataResource), 4u);
}

} // namespace

/*
 * Checks a list of pointers against a vector of the same addresses, through growth, removal,
 * release and reuse.
 */
#include "zrvs2/ZsList.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// The cursor must start at 0; a null result ends the walk.
std::vector<void*> Walk(const ZsList& list) {
    std::vector<void*> items;
    uint32_t cursor = 0;
    while (void* item = ZsListNext(&list, &cursor)) items.push_back(item);
    return items;
}

TEST(List, KeepsOrderThroughGrowthAndRemoval) {
    ZsList list{}; // a zero-filled record is an empty list
    EXPECT_EQ(ZsListCount(&list), 0u);
    EXPECT_TRUE(Walk(list).empty());

    int items[20];
    std::vector<void*> expected;
    for (int& item : items) {
        ASSERT_EQ(ZsListAdd(&list, &item), 1);
        expected.push_back(&item);
    }
    EXPECT_EQ(Walk(list), expected);

    EXPECT_EQ(ZsListRemove(&list, &items[7]), 1);
    EXPECT_EQ(ZsListRemove(&list, &items[7]), 0);
    expected.erase(expected.begin() + 7);
    EXPECT_EQ(Walk(list), expected);
    // Removal closes the gap: items[8] moves down to index 7, and the 19 items left end at index
    // 18.
    EXPECT_EQ(ZsListAt(&list, 7), &items[8]);
    EXPECT_EQ(ZsListAt(&list, 19), nullptr);

    ZsListFree(&list);
    EXPECT_EQ(ZsListCount(&list), 0u);
    ZsListInit(&list);
    EXPECT_EQ(ZsListAdd(&list, &items[0]), 1); // usable again after release
    ZsListFree(&list);
}

} // namespace

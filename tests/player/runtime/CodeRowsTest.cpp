// Routine tables laid out from rows: each row lands in the cell of its own code, whatever its
// place among the rows. Doubled, missing and stray codes stop the compilation (a table with a
// fallback cell allows missing ones), so they are not tried here.
#include "player/runtime/CodeRows.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Rows out of code order: conditions -81, -82, -83 of an object kind's own range.
constexpr CodeRow<int> kOwnConditions[] = {{-83, 3}, {-81, 1}, {-82, 2}};
constexpr auto kOwnConditionCells = CellsFromRows<3>(kOwnConditions, Descending(-81));

// Actions 0 to 2 in a table of 5: the cells past them hold the empty cell.
constexpr CodeRow<int> kActions[] = {{2, 12}, {0, 10}, {1, 11}};
constexpr auto kActionCells = CellsFromRows<5, 3>(kActions, Ascending(0), -1);

// Codes 0 to 5 of which only 1 and 4 have rows: the others take the fallback cell.
constexpr CodeRow<int> kSomeTypes[] = {{4, 40}, {1, 10}};
constexpr auto kSomeTypeCells = CellsFromRowsOr<6>(kSomeTypes, Ascending(0), 7);

TEST(CodeRows, EachRowLandsInTheCellOfItsCode) {
    EXPECT_EQ(kOwnConditionCells, (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(kActionCells, (std::array<int, 5>{10, 11, 12, -1, -1}));
    EXPECT_EQ(kSomeTypeCells, (std::array<int, 6>{7, 10, 7, 7, 40, 7}));
}

} // namespace

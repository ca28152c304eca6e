#pragma once
// Routine tables written as rows that each name their stored code, and laid out at compile time
// into arrays indexed by that code. Stored programs reach a routine by its position alone, so a
// row in the wrong place would silently run another routine: the layout checks that every code of
// the table's range has exactly one row, and a table that breaks this does not compile.
#include <array>
#include <cstddef>
#include <type_traits>

// One cell of a routine table and the stored code it answers.
template <class Cell> struct CodeRow {
    int code;
    Cell cell;
};

// How a code finds its cell: cell = (code - first) * step, step 1 for actions and expressions
// (0, 1, 2, ...), -1 for conditions (-1, -2, ...).
struct CodeOrder {
    int first;
    int step;
};
constexpr CodeOrder Ascending(int first) {
    return {first, 1};
}
constexpr CodeOrder Descending(int first) {
    return {first, -1};
}

// Never defined: reaching one while a table is laid out makes the layout no constant expression,
// and the compiler names the fault and the table.
void RoutineTableCodeGivenTwice();
void RoutineTableCodeMissing();
void RoutineTableCodeOutsideRange();

// The N cells of a table. The first Count codes in order each have exactly one row, which fills
// their cell; the cells past them hold empty.
template <size_t N, size_t Count = N, class Cell, size_t R>
consteval std::array<Cell, N> CellsFromRows(const CodeRow<Cell> (&rows)[R], CodeOrder order,
                                            std::type_identity_t<Cell> empty = Cell{}) {
    static_assert(Count <= N);
    std::array<Cell, N> cells{};
    std::array<bool, N> given{};
    for (Cell& cell : cells) cell = empty;
    for (const CodeRow<Cell>& row : rows) {
        const long offset = (long(row.code) - order.first) * order.step;
        if (offset < 0 || offset >= long(Count)) RoutineTableCodeOutsideRange();
        if (given[size_t(offset)]) RoutineTableCodeGivenTwice();
        given[size_t(offset)] = true;
        cells[size_t(offset)] = row.cell;
    }
    for (size_t i = 0; i < Count; ++i)
        if (!given[i]) RoutineTableCodeMissing();
    return cells;
}

// The N cells of a table whose codes without a row of their own all take one fallback cell (a
// movement type without movement of its own is static). Each row must still name a code of the
// table, and no code twice.
template <size_t N, class Cell, size_t R>
consteval std::array<Cell, N> CellsFromRowsOr(const CodeRow<Cell> (&rows)[R], CodeOrder order,
                                              std::type_identity_t<Cell> fallback) {
    std::array<Cell, N> cells{};
    std::array<bool, N> given{};
    for (Cell& cell : cells) cell = fallback;
    for (const CodeRow<Cell>& row : rows) {
        const long offset = (long(row.code) - order.first) * order.step;
        if (offset < 0 || offset >= long(N)) RoutineTableCodeOutsideRange();
        if (given[size_t(offset)]) RoutineTableCodeGivenTwice();
        given[size_t(offset)] = true;
        cells[size_t(offset)] = row.cell;
    }
    return cells;
}

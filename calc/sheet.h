#pragma once

// Rows of named results, as the command-line tool prints them: every cell
// carries its text (full stop as decimal separator, whatever the locale) and,
// for numbers, the value behind the text for sorting and charts.

#include <string>
#include <string_view>
#include <vector>

namespace calc {

struct Cell {
    std::string text;
    long double value = 0; // meaningful only when number is true
    bool number = true;    // false for a sentence such as a window's drive text
};

struct Sheet {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows; // each as long as columns

    // The index of a column; -1 if there is none of that name.
    int column(std::string_view name) const;
};

// The general number text with a full stop: what every new quantity prints as.
std::string numberText(long double v);

// Reorders the rows by a number column, ascending (or descending); rows with
// equal values keep their order. std::invalid_argument for a column that is
// missing or holds texts.
void sortRows(Sheet& sheet, std::string_view column, bool descending = false);

// Reorders the rows so that those whose value in a number column lies closest
// to target come first, compared exactly; ties keep their order.
// std::invalid_argument as for sortRows.
void sortNear(Sheet& sheet, std::string_view column, long double target);

} // namespace calc

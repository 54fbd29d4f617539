#pragma once

// Rows of named results, as the command-line tool prints them: every cell
// carries its text (full stop as decimal separator, whatever the locale) and,
// for numbers, the value behind the text for sorting and charts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numfmt.h"
#include "rational.h"

namespace calc {

struct Cell {
    std::string text;
    ext value = 0; // meaningful only when number is true
    bool number = true;    // false for a sentence such as a window's drive text
    // The exact value where it is a ratio of the inputs' whole numbers; the
    // text form rounds this. Without it, value itself is taken as exact
    // (a figure the window forms in binary, or one that carries pi).
    std::optional<Rational> exact = std::nullopt;
    // Where there is no exact ratio (the value carries pi) but whoever made
    // the cell knows the exact value: its reading to the column's decimals,
    // rounded once from it. The text form shows this instead of rounding
    // the binary value, which may lie on the other side of a half.
    std::string reading = {};
};

// How many decimals a reader needs of each kind of quantity; the text form
// rounds to them, CSV and JSON keep every digit.
inline constexpr int kAsWritten = -1; // whole counts and the window's sentences
inline constexpr int kRpmDecimals = 0;
inline constexpr int kSpeedDecimals = 2;   // km/h, mph
inline constexpr int kLengthDecimals = 2;  // mm
inline constexpr int kRatioDecimals = 4;
inline constexpr int kPercentDecimals = 2;

struct Column {
    std::string name;  // for machines: CSV header, JSON key, what --sort names
    std::string unit;  // as JSON states it ("mm", "km/h", "rpm", "%", "teeth", ...); "" for none
    std::string label; // for people: the text form's header, with a short unit ("Top speed (km/h)")
    int decimals = kAsWritten;
    // For people, where every value is below zero: the label of their
    // magnitudes ("Rpm rise (%)" for a negative drop). CSV and JSON keep the
    // signed values under the name.
    std::string negativeLabel = {};
};

struct Sheet {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows; // each as long as columns

    // The index of a column; -1 if there is none of that name.
    int column(std::string_view name) const;
    std::vector<std::string> names() const;
};

// The sheet as people read it: each column with a negative label whose
// values are all below zero takes that label, and its cells their magnitudes
// (value and text).
Sheet readableSheet(Sheet sheet);

// The general number text with a full stop: what every new quantity prints as.
std::string numberText(ext v);

// A cell as people read it: a number rounded once from its exact value to
// the column's decimals, an exact half away from zero; whole counts and
// sentences as they are. The text lives until the next call.
class ReadableText {
public:
    std::string_view operator()(const Column& column, const Cell& cell);

private:
    char buffer_[kFixedTwoTextMax + kMaxFixedDecimals];
};
std::string shownText(const Column& column, const Cell& cell);

// Reorders the rows by a number column, ascending (or descending); rows with
// equal values keep their order. std::invalid_argument for a column that is
// missing or holds texts.
void sortRows(Sheet& sheet, std::string_view column, bool descending = false);

// Reorders the rows so that those whose value in a number column lies closest
// to target come first, compared exactly; ties keep their order.
// std::invalid_argument as for sortRows.
void sortNear(Sheet& sheet, std::string_view column, ext target);

} // namespace calc

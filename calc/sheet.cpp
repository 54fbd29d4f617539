/*
 * Finds, sorts and words the cells of a table. readableSheet prepares a copy for people by
 * dropping the minus signs a whole column shares, ReadableText then picks the source for a cell's
 * digits, and shownText wraps that for a single cell. The two sorts share numberColumn, which
 * checks the column before any row moves, and they order by the binary value, not by the text.
 */
#include "sheet.h"

#include <algorithm>
#include <stdexcept>

#include "exactdistance.h"
#include "numfmt.h"

namespace calc {

int Sheet::column(std::string_view name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> Sheet::names() const
{
    std::vector<std::string> n;
    n.reserve(columns.size());
    for (const Column& c : columns)
        n.push_back(c.name);
    return n;
}

Sheet readableSheet(Sheet sheet)
{
    for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
        Column& column = sheet.columns[c];
        // An empty sheet is skipped because all_of is true for no rows, which would give the
        // column its negative label.
        if (column.negativeLabel.empty() || sheet.rows.empty())
            continue;
        const bool negative = std::all_of(sheet.rows.begin(), sheet.rows.end(), [c](const std::vector<Cell>& row) {
            return row[c].number && row[c].value < 0 && row[c].text.starts_with('-');
        });
        if (!negative)
            continue;
        column.label = column.negativeLabel;
        for (std::vector<Cell>& row : sheet.rows) {
            row[c].value = -row[c].value;
            row[c].text.erase(0, 1);
            if (row[c].reading.starts_with('-'))
                row[c].reading.erase(0, 1);
            // The exact ratio has to change sign with the rest, since ReadableText takes its
            // digits from there first.
            if (row[c].exact)
                row[c].exact = -*row[c].exact;
        }
    }
    return sheet;
}

std::string numberText(ext v)
{
    return generalText(v, ".");
}

std::string_view ReadableText::operator()(const Column& column, const Cell& cell)
{
    if (!cell.number || column.decimals < 0)
        return cell.text;
    if (cell.exact)
        return {buffer_, writeRoundedText(buffer_, *cell.exact, column.decimals)};
    if (!cell.reading.empty())
        return cell.reading;
    // The binary value is the exact one: the same rule on its bits.
    return {buffer_, writeFixedText(buffer_, cell.value, column.decimals)};
}

std::string shownText(const Column& column, const Cell& cell)
{
    ReadableText shown;
    // The copy is made before shown goes away, and with it the buffer the view may point into.
    return std::string(shown(column, cell));
}

namespace {

std::size_t numberColumn(const Sheet& sheet, std::string_view name)
{
    const int c = sheet.column(name);
    if (c < 0)
        throw std::invalid_argument("no column " + std::string(name));
    const auto index = static_cast<std::size_t>(c);
    for (const auto& row : sheet.rows)
        if (!row[index].number)
            throw std::invalid_argument("column " + std::string(name) + " holds texts, not numbers");
    return index;
}

} // namespace

void sortRows(Sheet& sheet, std::string_view column, bool descending)
{
    const std::size_t c = numberColumn(sheet, column);
    // Swapping the operands for descending order, rather than negating the test, keeps it a strict
    // ordering, so equal rows stay in place.
    std::stable_sort(sheet.rows.begin(), sheet.rows.end(), [c, descending](const auto& a, const auto& b) {
        return descending ? b[c].value < a[c].value : a[c].value < b[c].value;
    });
}

void sortNear(Sheet& sheet, std::string_view column, ext target)
{
    const std::size_t c = numberColumn(sheet, column);
    std::stable_sort(sheet.rows.begin(), sheet.rows.end(), [c, target](const auto& a, const auto& b) {
        return distanceBetween(a[c].value, target) < distanceBetween(b[c].value, target);
    });
}

} // namespace calc

/*
 * Writes a Document as aligned text, CSV or JSON. writeDocument picks the writer, and each writer
 * sends its pieces to the Output as it goes. Cells arrive with their text ready and a flag that
 * marks numbers: the text form aligns by that flag, JSON uses it to choose between a bare token
 * and a quoted string, and CSV ignores it. The writers index cells by column, so a row must have
 * as many cells as the sheet has columns.
 */
#include "document.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace tools {

namespace {

// Plain ASCII comparison, independent of the locale and defined for negative char values too.
bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// Character columns of UTF-8 text (each code point one column).
std::size_t columnsOf(std::string_view s)
{
    // Bytes of the form 10xxxxxx continue a code point and are not counted: é is C3 A9, two bytes
    // but one column.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Writes slices of one fixed string of blanks: 600 columns go out as 256, 256 and 88. Zero writes
// nothing.
void pad(Output& out, std::size_t n)
{
    static const std::string spaces(256, ' ');
    while (n > 0) {
        const std::size_t k = std::min(n, spaces.size());
        out.write(std::string_view(spaces).substr(0, k));
        n -= k;
    }
}

// A field with a comma, a quote or a line end is put in quotes, and quotes inside it are doubled:
// 5" wide becomes "5"" wide". Other fields stay as they are.
std::string csvField(std::string_view s)
{
    if (s.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(s);
    std::string q = "\"";
    for (char c : s) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

// Leaves the quoting and escaping to the library, whose dump throws on text that is not valid
// UTF-8.
std::string jsonString(std::string_view s)
{
    return nlohmann::json(std::string(s)).dump();
}

// The token is written without quotes, so a text such as 1,5 would spoil the whole JSON document.
// It throws instead, as cells flagged as numbers are expected to be valid.
std::string jsonNumber(std::string_view token)
{
    if (!isJsonNumber(token))
        throw std::logic_error("not a JSON number: " + std::string(token));
    return std::string(token);
}

std::string jsonValue(const calc::Cell& cell)
{
    return cell.number ? jsonNumber(cell.text) : jsonString(cell.text);
}

// Goes over the rows twice: first for the width of each column, counting its name as well as its
// cells, then to write them.
void writeText(Output& out, const Document& doc)
{
    const calc::Sheet& sheet = doc.sheet;
    std::vector<std::size_t> width(sheet.columns.size());
    for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
        width[c] = columnsOf(sheet.columns[c].name);
        for (const auto& row : sheet.rows)
            width[c] = std::max(width[c], columnsOf(row[c].text));
    }
    out.write(doc.title);
    out.write("\n\n");
    // Numbers right-aligned under their names, texts left-aligned.
    auto numeric = [&sheet](std::size_t c) {
        // all_of is true for no rows at all, so the test for empty keeps the names of an empty
        // table left-aligned.
        return !sheet.rows.empty() && std::all_of(sheet.rows.begin(), sheet.rows.end(), [c](const auto& r) {
            return r[c].number;
        });
    };
    auto cellOut = [&](std::size_t c, std::string_view text, bool right) {
        // Cannot wrap below zero, because the width is the largest over the name and the cells of
        // that column. For a width of 5, the name rpm gets a gap of 2.
        const std::size_t gap = width[c] - columnsOf(text);
        if (c > 0)
            out.write("  ");
        if (right)
            pad(out, gap);
        out.write(text);
        // The last column is not filled up when left-aligned, which keeps blanks off the line
        // ends.
        if (!right && c + 1 < width.size())
            pad(out, gap);
    };
    for (std::size_t c = 0; c < sheet.columns.size(); ++c)
        cellOut(c, sheet.columns[c].name, numeric(c));
    out.put('\n');
    for (const auto& row : sheet.rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            cellOut(c, row[c].text, numeric(c));
        out.put('\n');
    }
    if (!doc.extras.empty() || !doc.notes.empty())
        out.put('\n');
    for (const auto& e : doc.extras) {
        out.write(e.caption);
        out.write(": ");
        out.write(e.cell.text);
        if (!e.unit.empty()) {
            out.put(' ');
            out.write(e.unit);
        }
        out.put('\n');
    }
    for (const auto& n : doc.notes) {
        out.write("Note: ");
        out.write(n);
        out.put('\n');
    }
}

// RFC 4180: one header row, CRLF line ends, fields quoted where needed.
void writeCsv(Output& out, const Document& doc)
{
    // Serves the header and the rows alike; textOf picks the name of a column or the text of a
    // cell. The view it returns points into the field, which outlives the call.
    auto line = [&out](const auto& fields, auto textOf) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out.put(',');
            out.write(csvField(textOf(fields[i])));
        }
        out.write("\r\n");
    };
    line(doc.sheet.columns, [](const calc::Column& c) -> std::string_view { return c.name; });
    for (const auto& row : doc.sheet.rows)
        line(row, [](const calc::Cell& c) -> std::string_view { return c.text; });
}

// Written by hand so that the keys keep a fixed order: command, setup, units, the extras, notes if
// there are any, and rows last.
void writeJson(Output& out, const Document& doc)
{
    out.write("{\n  \"command\": ");
    out.write(jsonString(doc.command));
    out.write(",\n  \"setup\": {");
    for (std::size_t i = 0; i < calc::kInputs.size(); ++i) {
        const calc::InputInfo& info = calc::kInputs[i];
        out.write(i == 0 ? "" : ", ");
        out.write(jsonString(info.name));
        out.write(": ");
        // Tyre sizes are held in tenths and the other inputs as whole numbers, so 610 is written
        // as 61.0. The full stop is fixed, as JSON allows no other separator.
        const bool tyre = info.input == calc::Input::reartiresize || info.input == calc::Input::fronttiresize;
        out.write(jsonNumber(tyre ? tenthsText(doc.setup[i], ".") : std::to_string(doc.setup[i])));
    }
    out.write("},\n  \"units\": {");
    // Each name once, with the unit it came with; names without a unit left out.
    std::vector<std::pair<std::string_view, std::string_view>> named;
    // The order matters because the first entry of a name wins: inputs, then columns, then extras.
    // In the wear table reartiresize is both an input and a column, and takes its unit from the
    // input.
    for (const calc::InputInfo& info : calc::kInputs)
        named.emplace_back(info.name, calc::kindUnit(info.kind));
    for (const calc::Column& c : doc.sheet.columns)
        named.emplace_back(c.name, c.unit);
    for (const auto& e : doc.extras)
        named.emplace_back(e.name, e.unit);
    bool first = true;
    for (auto i = named.begin(); i != named.end(); ++i) {
        // The search stops short of i, so it returns i exactly when no earlier entry has this
        // name.
        if (i->second.empty() ||
            std::find_if(named.begin(), i, [i](const auto& n) { return n.first == i->first; }) != i)
            continue;
        out.write(first ? "" : ", ");
        first = false;
        out.write(jsonString(i->first));
        out.write(": ");
        out.write(jsonString(i->second));
    }
    out.write("},\n");
    // Every extra can end in a comma because rows always follows.
    for (const auto& e : doc.extras) {
        out.write("  ");
        out.write(jsonString(e.name));
        out.write(": ");
        out.write(jsonValue(e.cell));
        out.write(",\n");
    }
    if (!doc.notes.empty()) {
        out.write("  \"notes\": [");
        for (std::size_t i = 0; i < doc.notes.size(); ++i) {
            out.write(i == 0 ? "" : ", ");
            out.write(jsonString(doc.notes[i]));
        }
        out.write("],\n");
    }
    out.write("  \"rows\": [");
    for (std::size_t r = 0; r < doc.sheet.rows.size(); ++r) {
        out.write(r == 0 ? "\n    {" : ",\n    {");
        const auto& row = doc.sheet.rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            out.write(c == 0 ? "" : ", ");
            out.write(jsonString(doc.sheet.columns[c].name));
            out.write(": ");
            out.write(jsonValue(row[c]));
        }
        out.put('}');
    }
    // With no rows the bracket closes on the line it was opened on; otherwise on a line of its own
    // after the last row.
    out.write(doc.sheet.rows.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

} // namespace

// Walks i over the token one part at a time: sign, whole part, fraction, exponent. For -0.5 it
// passes the minus, the 0, the point and the 5, and ends at 4, the length. 1. fails because a
// point needs a digit after it, and the empty text because the whole part is missing.
bool isJsonNumber(std::string_view t)
{
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < t.size() && digit(t[i]))
            ++i;
        return i > start;
    };
    if (i < t.size() && t[i] == '-')
        ++i;
    // A leading 0 is the entire whole part. In 01 the 1 is therefore left over, and the final test
    // refuses the token.
    if (i < t.size() && t[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == t.size();
}

void writeDocument(Output& out, const Document& doc, Format format)
{
    switch (format) {
    case Format::text: writeText(out, doc); break;
    case Format::csv:
        // The table stays plain CSV; what is worth noting goes beside it.
        writeCsv(out, doc);
        // Notes would break the CSV for a program reading it, so printError gets them with a
        // prefix such as "veltrane-calc table: note".
        for (const auto& n : doc.notes)
            printError(n, "veltrane-calc " + doc.command + ": note");
        break;
    case Format::json: writeJson(out, doc); break;
    }
}

} // namespace tools

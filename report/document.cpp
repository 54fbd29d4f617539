/*
 * Writes a document to a sink as wrapped text for reading, as CSV of the bare table, or as one
 * JSON object. The text form first passes over all rows to learn widths and which columns never
 * change, then chooses between a table and blocks of labelled values; the other two forms put out
 * the stored cell texts in one go. Everything reaches the sink piece by piece, so an exception
 * halfway, such as a number cell whose text is no JSON number, leaves the beginning already
 * written.
 */
#include "document.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "calc/decimaltext.h"
#include "calc/numfmt.h"
#include "calc/wear.h"

namespace report {

namespace {

// Compared directly because std::isdigit is undefined for negative values, which the bytes of
// UTF-8 text can be where char is signed.
bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// Character columns of UTF-8 text (each code point one column).
std::size_t columnsOf(std::string_view s)
{
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Blanks go out in slices of one shared string: 600 are written as 256, 256 and 88.
void pad(Sink& out, std::size_t n)
{
    static const std::string spaces(256, ' ');
    while (n > 0) {
        const std::size_t k = std::min(n, spaces.size());
        out.write(std::string_view(spaces).substr(0, k));
        n -= k;
    }
}

// Quotes a field only where a comma, a quote or a line end would break the row, and doubles the
// quotes inside: 5" wide becomes "5"" wide".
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

// Leaves quoting and escaping to the JSON library. The text must be valid UTF-8, since dump throws
// on other bytes in its default mode.
std::string jsonString(std::string_view s)
{
    return nlohmann::json(std::string(s)).dump();
}

// Passes the text on unchanged instead of reading it into a double, so that the digits stay as
// they were worked out: 12.50 keeps its last zero. Other text in a number cell is a mistake in the
// program, hence logic_error.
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

// The text form is for people at a terminal: this wide at most wherever the
// content allows.
constexpr std::size_t kTextWidth = 80;
constexpr std::string_view kGap = "  ";        // between table columns
constexpr std::string_view kItemGap = "   ";   // between "Label: value" items on a line

// Words of a text, split at blanks.
std::vector<std::string_view> wordsOf(std::string_view s)
{
    // The views point into the text given, which must outlive them. Several blanks in a row yield
    // no empty words; other white space, such as a line end, stays part of a word.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

// Lines of text broken at blanks: the first at most `first` columns, the
// others at most `rest`; a longer word stays whole.
std::vector<std::string> wrapped(std::string_view text, std::size_t first, std::size_t rest)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t lineWidth = 0;
    for (const std::string_view w : wordsOf(text)) {
        // The first limit holds until a line has been finished.
        const std::size_t limit = lines.empty() ? first : rest;
        // The 1 is the blank before the word. A line still empty takes the word whatever its
        // length; otherwise an overlong word would push out an empty line first.
        if (!line.empty() && lineWidth + 1 + columnsOf(w) > limit) {
            lines.push_back(std::move(line));
            line.clear();
            lineWidth = 0;
        }
        if (!line.empty()) {
            line += ' ';
            ++lineWidth;
        }
        line += w;
        lineWidth += columnsOf(w);
    }
    // A text without words still gives one empty line, so callers can count on at least one.
    if (!line.empty() || lines.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> wrapped(std::string_view text, std::size_t width)
{
    return wrapped(text, width, width);
}

// Writes text wrapped to the text width, continuation lines indented.
void writeWrapped(Sink& out, std::string_view text, std::size_t indent)
{
    // Later lines are narrower by the indent that pad puts before them: with an indent of 2 they
    // hold 78 columns and still end at 80.
    const std::vector<std::string> lines = wrapped(text, kTextWidth, kTextWidth - indent);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            pad(out, indent);
        out.write(lines[i]);
        out.put('\n');
    }
}

using ShownCell = calc::ReadableText;

// "Label: value" items packed into lines of the text width; each item's
// slot as wide as its widest value, so that blocks line up.
struct Item {
    // An index into both the columns of the sheet and the cells of the row that are passed along
    // with the item.
    std::size_t column;
    // In character columns, not bytes.
    std::size_t valueWidth;
    // Blanks go before the value instead of after it, so that numbers line up at their last digit.
    bool right;
};

void writeItems(Sink& out, const calc::Sheet& sheet, const std::vector<Item>& items,
                const std::vector<calc::Cell>& row, ShownCell& shown)
{
    std::string line;
    std::size_t used = 0;
    auto endLine = [&] {
        // Removes the padding at the end of the line. For a line of blanks only, find_last_not_of
        // gives npos, and npos + 1 is 0, so all of it goes.
        line.erase(line.find_last_not_of(' ') + 1);
        out.write(line);
        out.put('\n');
        line.clear();
        used = 0;
    };
    for (const Item& item : items) {
        const calc::Column& column = sheet.columns[item.column];
        // The 2 is for the colon and blank: a label of 5 columns with values up to 6 wide takes a
        // slot of 13.
        const std::size_t slot = columnsOf(column.label) + 2 + item.valueWidth;
        // With nothing on the line yet the item is written even if it is too wide, as a new line
        // would not help.
        if (used > 0 && used + kItemGap.size() + slot > kTextWidth)
            endLine();
        if (used > 0) {
            line += kItemGap;
            used += kItemGap.size();
        }
        const std::string_view value = shown(column, row[item.column]);
        // The smaller of the two is subtracted because the sizes are unsigned: a value wider than
        // its slot must give 0, not a huge number of blanks.
        const std::size_t gap = item.valueWidth - std::min(item.valueWidth, columnsOf(value));
        line += column.label;
        line += ": ";
        if (item.right)
            line.append(gap, ' ');
        line += value;
        if (!item.right)
            line.append(gap, ' ');
        used += slot;
    }
    endLine();
}

void writeText(Sink& out, const Document& doc)
{
    // Only a sheet with a label for negative values is copied to be read.
    const bool relabel = std::any_of(doc.sheet.columns.begin(), doc.sheet.columns.end(),
                                     [](const calc::Column& c) { return !c.negativeLabel.empty(); });
    const calc::Sheet readable = relabel ? calc::readableSheet(doc.sheet) : calc::Sheet{};
    const calc::Sheet& sheet = relabel ? readable : doc.sheet;
    const std::size_t columnCount = sheet.columns.size();
    ShownCell shown;

    // Per column, in one pass over the rows: all numbers? the same text in
    // every row? the widest shown text.
    std::vector<bool> numeric(columnCount, !sheet.rows.empty());
    // With a single row no column counts as constant, or the whole table would move above itself.
    // A sheet without rows has no constant columns either, so its labels are still printed.
    std::vector<bool> constant(columnCount, sheet.rows.size() > 1);
    std::vector<std::size_t> dataWidth(columnCount, 0);
    for (const auto& row : sheet.rows)
        for (std::size_t c = 0; c < columnCount; ++c) {
            numeric[c] = numeric[c] && row[c].number;
            // Compares the stored texts with those of the first row; one difference settles it for
            // the column.
            constant[c] = constant[c] && row[c].text == sheet.rows.front()[c].text;
            dataWidth[c] = std::max(dataWidth[c], columnsOf(shown(sheet.columns[c], row[c])));
        }

    writeWrapped(out, doc.title, 2);
    out.put('\n');

    // What does not change from row to row is said once, above the rows:
    // the document's heading, then the columns the same in every row; a
    // column empty in every row says nothing at all.
    calc::Sheet shared;
    std::vector<calc::Cell> sharedRow;
    std::vector<Item> fixed, varying;
    for (const Document::Extra& e : doc.heading) {
        // The size is taken before the column is added, so it is the index of that column. Columns
        // and cells of the shared sheet must be added in pairs, here and in the loop below.
        fixed.push_back({shared.columns.size(), columnsOf(e.cell.text), e.cell.number});
        shared.columns.push_back({e.name, e.unit, e.caption, e.decimals});
        sharedRow.push_back(e.cell);
    }
    for (std::size_t c = 0; c < columnCount; ++c) {
        if (constant[c] && sheet.rows.front()[c].text.empty())
            continue;
        if (!constant[c]) {
            varying.push_back({c, dataWidth[c], numeric[c]});
            continue;
        }
        fixed.push_back({shared.columns.size(), dataWidth[c], numeric[c]});
        shared.columns.push_back(sheet.columns[c]);
        sharedRow.push_back(sheet.rows.front()[c]);
    }
    if (!fixed.empty()) {
        writeItems(out, shared, fixed, sharedRow, shown);
        out.put('\n');
    }

    // A table where it fits: each column as wide as its widest value or the
    // longest word of its label, the label wrapped above it.
    std::vector<std::size_t> width(columnCount, 0);
    std::vector<std::vector<std::string>> header(columnCount);
    std::size_t total = 0, headerLines = 0;
    for (const Item& item : varying) {
        const calc::Column& column = sheet.columns[item.column];
        // At least the longest word of the label, so that the wrapped label cannot stick out of
        // its column.
        std::size_t w = item.valueWidth;
        for (const std::string_view word : wordsOf(column.label))
            w = std::max(w, columnsOf(word));
        header[item.column] = wrapped(column.label, w);
        width[item.column] = w;
        // The gaps count too: widths of 6, 8 and 10 make 6 + 2 + 8 + 2 + 10 = 28.
        total += (total == 0 ? 0 : kGap.size()) + w;
        headerLines = std::max(headerLines, header[item.column].size());
    }

    if (!varying.empty() && total <= kTextWidth) {
        // One line at a time, so that a line never ends in blanks.
        std::string line;
        auto cellOut = [&](const Item& item, std::string_view text) {
            const std::size_t gap = width[item.column] - std::min(width[item.column], columnsOf(text));
            // The first column is known by its address, so callers must pass the elements of
            // varying themselves; a copy would get a gap in front of it.
            if (&item != &varying.front())
                line += kGap;
            if (item.right)
                line.append(gap, ' ');
            line += text;
            if (!item.right)
                line.append(gap, ' ');
        };
        auto endLine = [&] {
            line.erase(line.find_last_not_of(' ') + 1);
            out.write(line);
            out.put('\n');
            line.clear();
        };
        // Labels sit on the rows: shorter ones start lower.
        for (std::size_t l = 0; l < headerLines; ++l) {
            for (const Item& item : varying) {
                const auto& h = header[item.column];
                // With three header lines, a label of one line skips two and stands on the third,
                // right above the values.
                const std::size_t skip = headerLines - h.size();
                cellOut(item, l < skip ? std::string_view() : std::string_view(h[l - skip]));
            }
            endLine();
        }
        for (const auto& row : sheet.rows) {
            for (const Item& item : varying)
                cellOut(item, shown(sheet.columns[item.column], row[item.column]));
            endLine();
        }
    } else if (!varying.empty()) {
        // Too wide for a table: a block of "Label: value" items per row.
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            if (r > 0)
                out.put('\n');
            writeItems(out, sheet, varying, sheet.rows[r], shown);
        }
    }

    // The blank line is written only where something follows it.
    if (!doc.extras.empty() || !doc.notes.empty())
        out.put('\n');
    for (const auto& e : doc.extras) {
        // The extra is dressed as a column so that its value is made readable in the same way as a
        // table cell.
        std::string line = e.caption + ": " + std::string(shown(calc::Column{e.name, e.unit, e.caption, e.decimals}, e.cell));
        if (!e.unit.empty())
            line += " " + e.unit;
        writeWrapped(out, line, 2);
    }
    // The indent of 6 is the length of "Note: ", so later lines start under the note's first word.
    for (const auto& n : doc.notes)
        writeWrapped(out, "Note: " + n, 6);
}

// RFC 4180: one header row, CRLF line ends, fields quoted where needed.
void writeCsv(Sink& out, const Document& doc)
{
    auto line = [&out](const auto& fields, auto textOf) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out.put(',');
            out.write(csvField(textOf(fields[i])));
        }
        out.write("\r\n");
    };
    // Names and stored texts are used here, not labels and readable values, so that programs can
    // read them. The header is written even without rows; title, extras and notes are left out.
    line(doc.sheet.columns, [](const calc::Column& c) -> std::string_view { return c.name; });
    for (const auto& row : doc.sheet.rows)
        line(row, [](const calc::Cell& c) -> std::string_view { return c.text; });
}

void writeJson(Sink& out, const Document& doc)
{
    out.write("{\n  \"command\": ");
    out.write(jsonString(doc.command));
    // Put in as it stands, so it must already be the text of one JSON value.
    if (!doc.request.empty()) {
        out.write(",\n  \"request\": ");
        out.write(doc.request);
    }
    out.write(",\n  \"setup\": {");
    // The setup is read by the position in the table of inputs, so that table must stay in the
    // order of the stored values.
    for (std::size_t i = 0; i < calc::kInputs.size(); ++i) {
        const calc::InputInfo& info = calc::kInputs[i];
        out.write(i == 0 ? "" : ", ");
        out.write(jsonString(info.name));
        out.write(": ");
        // Tyre sizes are stored in tenths and written as decimals. The test names the two inputs,
        // so another one kept in tenths would have to be added here.
        const bool tyre = info.input == calc::Input::reartiresize || info.input == calc::Input::fronttiresize;
        out.write(jsonNumber(tyre ? calc::tenthsText(doc.setup[i]) : std::to_string(doc.setup[i])));
    }
    out.write("},\n  \"units\": {");
    // Each name once, with the unit it came with; names without a unit left out.
    std::vector<std::pair<std::string_view, std::string_view>> named;
    for (const calc::InputInfo& info : calc::kInputs)
        named.emplace_back(info.name, calc::kindUnit(info.kind));
    for (const calc::Column& c : doc.sheet.columns)
        named.emplace_back(c.name, c.unit);
    for (const auto& e : doc.extras)
        named.emplace_back(e.name, e.unit);
    bool first = true;
    for (auto i = named.begin(); i != named.end(); ++i) {
        // Searches only the entries before this one, so the first entry of a name decides: inputs,
        // then columns, then extras. A later one with another unit is passed over.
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
    // Extras become members of the outermost object, so their names must differ from its own:
    // command, request, setup, units, notes and rows. Each ends in a comma, which is valid because
    // the rows always follow.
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
            // Cells are named by position, so a row must not have more cells than the sheet has
            // columns.
            out.write(jsonString(doc.sheet.columns[c].name));
            out.write(": ");
            out.write(jsonValue(row[c]));
        }
        out.put('}');
    }
    // Without rows the bracket closes on the same line, as an empty array.
    out.write(doc.sheet.rows.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

} // namespace

// Moves one position through the parts of a JSON number: sign, integer, fraction, exponent. Thus
// -0.5e3 passes, while an empty text, +1 and a point without digits after it fail.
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
    // A leading zero ends the integer part. In 01 the position then stays before the 1, and the
    // comparison at the end fails.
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

// The pointer leads into the document's own list, so it holds only until the extras are changed or
// the document goes. Null when no extra has the name; the first one counts if several do.
const calc::Cell* Document::extra(std::string_view name) const
{
    for (const Extra& e : extras)
        if (e.name == name)
            return &e.cell;
    return nullptr;
}

void writeDocument(Sink& out, const Document& doc, Format format)
{
    switch (format) {
    case Format::text: writeText(out, doc); break;
    case Format::csv: writeCsv(out, doc); break;
    case Format::json: writeJson(out, doc); break;
    }
}

// Collects the same output in memory by way of a sink that appends each piece to a string.
std::string documentText(const Document& doc, Format format)
{
    struct StringSink final : Sink {
        std::string text;
        void write(std::string_view s) override { text += s; }
    } sink;
    writeDocument(sink, doc, format);
    // Moved explicitly: the text is a member of the local sink, not a local variable itself, so a
    // plain return would copy it.
    return std::move(sink.text);
}

} // namespace report

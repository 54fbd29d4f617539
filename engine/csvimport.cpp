/*
 * Turns delimited text with a header line into the points of an engine's table, either for a look
 * at the first rows or for a full import. Both paths check the size, walk the text line by line,
 * take the first line that is not blank as the header and settle the delimiter and the two columns
 * there. The preview keeps going past bad lines so that it has something to show, while the import
 * stops at the first fault and names its line. Number texts are handed on as they stand:
 * parseEngine judges them, and its refusal is translated back to a line of the file.
 */
#include "engine/csvimport.h"

#include <algorithm>

#include "calc/quote.h"
#include "calc/utf8.h"

namespace engine {
namespace {

// The result is a view into the caller's text, so it must not outlive it.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Folds A to Z only, whatever the locale; other bytes must match exactly, so two accented letters
// that differ in case are different names.
bool sameName(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

std::string ordinal(std::size_t n)
{
    // The last two digits are looked at first because 11 to 13 break the last digit's rule: 112
    // gives 12 and so "112th", while 22 gives "22nd".
    const std::size_t tens = n % 100;
    const char* suffix = tens >= 11 && tens <= 13 ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

std::string delimiterName(char d)
{
    return d == '\t' ? "tab" : d == ';' ? "semicolon" : "comma";
}

// The file's lines one by one, numbered from 1, without their endings.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text)
    {
        // A byte order mark left in place would become part of the first column's name, and a
        // choice by name would not match it.
        if (rest_.starts_with("\xEF\xBB\xBF"))
            rest_.remove_prefix(3);
    }
    // On false the line keeps its former content, which readHead relies on. A line ending at the
    // end of the text starts no further line: "a\n" is one line.
    bool next(std::string_view& line)
    {
        if (rest_.empty())
            return false;
        const std::size_t end = rest_.find_first_of("\r\n");
        line = rest_.substr(0, end);
        if (end == std::string_view::npos) {
            rest_ = {};
        } else {
            // CR LF must go as one ending; taken as two it would add an empty line each time, and
            // the numbers in messages would run ahead of the file's.
            const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
            rest_.remove_prefix(end + (crlf ? 2 : 1));
        }
        ++number_;
        return true;
    }
    std::size_t number() const noexcept { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// Splits one line at the delimiter; fields in double quotes may hold it, ""
// is a quote. Returns what is wrong, or an empty text.
std::string split(std::string_view line, char delimiter, std::vector<std::string>& fields)
{
    fields.clear();
    std::size_t i = 0;
    // Each pass reads one field from i and leaves i on the delimiter after it or at the line's
    // end.
    while (true) {
        std::string field;
        // Spaces before an opening quote are allowed.
        std::size_t j = i;
        // Where the tab is the delimiter it ends an empty field, so it must not be skipped as
        // space.
        while (j < line.size() && (line[j] == ' ' || (line[j] == '\t' && delimiter != '\t')))
            ++j;
        // A quote opens a quoted field only as its first character after spaces; further on in an
        // unquoted field it is plain text.
        if (j < line.size() && line[j] == '"') {
            i = j + 1;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (!closed)
                return "a quoted field is not closed on its line";
            while (i < line.size() && line[i] != delimiter) {
                if (line[i] != ' ' && line[i] != '\t')
                    return "text follows a quoted field before the next " + delimiterName(delimiter);
                ++i;
            }
        } else {
            // Unquoted fields lose the spaces around them, whereas quoted ones keep what stands
            // between their quotes.
            const std::size_t end = line.find(delimiter, i);
            field = std::string(trimmed(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i)));
            i = end == std::string_view::npos ? line.size() : end;
        }
        // Tested before the field is added, so a line of exactly kMostCsvFields fields still
        // passes.
        if (fields.size() == kMostCsvFields)
            return "the line has more than " + std::to_string(kMostCsvFields) + " fields";
        fields.push_back(std::move(field));
        // A delimiter at the very end leaves i short of the size here, so one more pass adds an
        // empty field: "a,b," gives three fields.
        if (i >= line.size())
            return {};
        ++i; // the delimiter
    }
}

// The first of tab, semicolon, comma outside quotes.
std::optional<char> detectDelimiter(std::string_view header)
{
    bool quoted = false;
    bool seen[3] = {false, false, false};
    for (char c : header) {
        // A doubled quote inside a quoted name flips this twice and so leaves it as it was.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            for (int k = 0; k < 3; ++k)
                if (c == "\t;,"[k])
                    seen[k] = true;
    }
    // Rank decides, not position: in "rpm,x;Nm" the semicolon wins although the comma comes first.
    for (int k = 0; k < 3; ++k)
        if (seen[k])
            return "\t;,"[k];
    return std::nullopt;
}

bool blank(std::string_view line) { return trimmed(line).empty(); }

bool numeric(std::string_view field)
{
    Decimal d;
    return parseDecimal(field, d, true).empty();
}

// What previewCsv and importCsv share: the header read, the columns chosen.
struct Head {
    char delimiter = ',';
    std::vector<std::string> header;
    std::size_t headerLine = 0;
    // Counted from 0, unlike the column numbers in a ColumnChoice and in messages. Both are set
    // whenever problem is empty, and importCsv dereferences them on that ground.
    std::optional<std::size_t> rpmIndex, valueIndex;
    std::string problem;
    // Set only where the header line itself can't be read; a column that can't be chosen leaves it
    // empty.
    std::optional<std::size_t> problemLine;
};

// Writes to problem only while it is empty, so when both columns fail the first complaint, about
// the rpm, is the one kept.
std::optional<std::size_t> choose(const ColumnChoice& c, const std::vector<std::string>& header, std::string& problem,
                                  std::string_view role, std::size_t headerLine)
{
    if (const auto* index = std::get_if<std::size_t>(&c.which)) {
        // Column numbers start at 1, so 0 is refused like one past the end, and the subtraction
        // can't wrap.
        if (*index >= 1 && *index <= header.size())
            return *index - 1;
        if (problem.empty())
            problem = "the " + std::string(role) + " column " + std::to_string(*index) + " is not in the header (line " +
                      std::to_string(headerLine) + "), which has " + std::to_string(header.size()) +
                      (header.size() == 1 ? " column" : " columns");
        return std::nullopt;
    }
    const std::string_view name = trimmed(std::get<std::string>(c.which));
    // Where several columns share a name, the leftmost is taken.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (sameName(trimmed(header[i]), name))
            return i;
    if (problem.empty()) {
        std::string names;
        for (const std::string& h : header)
            names += (names.empty() ? "" : ", ") + calc::quoted(h);
        problem = "no column is named " + calc::quoted(name) + " in the header (line " + std::to_string(headerLine) +
                  "): " + names;
    }
    return std::nullopt;
}

Head readHead(Lines& lines, const CsvOptions& o)
{
    Head h;
    std::string_view line;
    while (lines.next(line))
        if (!blank(line))
            break;
    // The loop may have ended without a header; line is then still empty or holds the last blank
    // line, so this one test covers both cases.
    if (blank(line)) {
        h.problem = "the file holds no header and no points";
        return h;
    }
    h.headerLine = lines.number();
    if (!calc::utf8::valid(line)) {
        h.problem = "line " + std::to_string(h.headerLine) + ": the header is not UTF-8";
        h.problemLine = h.headerLine;
        return h;
    }
    // A delimiter given by the caller is taken even if the header does not hold it; the header is
    // then a single column.
    if (o.delimiter) {
        h.delimiter = *o.delimiter;
    } else if (const std::optional<char> d = detectDelimiter(line)) {
        h.delimiter = *d;
    } else {
        h.problem = "line " + std::to_string(h.headerLine) +
                    ": the header holds no tab, semicolon or comma: a table needs an rpm column and a value column";
        h.problemLine = h.headerLine;
        return h;
    }
    if (std::string why = split(line, h.delimiter, h.header); !why.empty()) {
        h.problem = "line " + std::to_string(h.headerLine) + ": " + why;
        h.problemLine = h.headerLine;
        return h;
    }
    h.rpmIndex = choose(o.rpmColumn, h.header, h.problem, "rpm", h.headerLine);
    const std::string_view what = quantityOf(o.unit) == Quantity::torque ? "torque" : "power";
    // Chosen even if the rpm column failed, so that a preview can still mark the column that was
    // found.
    h.valueIndex = choose(o.valueColumn, h.header, h.problem, what, h.headerLine);
    if (h.rpmIndex && h.valueIndex && *h.rpmIndex == *h.valueIndex && h.problem.empty())
        h.problem = "the rpm column and the " + std::string(what) + " column are the same column (" +
                    ordinal(*h.rpmIndex + 1) + ")";
    return h;
}

} // namespace

CsvPreview previewCsv(std::string_view bytes, const CsvOptions& options, std::size_t rows)
{
    CsvPreview p;
    if (bytes.size() > kMostCsvBytes) {
        p.problem = "the file is " + std::to_string(bytes.size()) + " bytes; the most taken is " +
                    std::to_string(kMostCsvBytes) + " bytes (4 MiB)";
        return p;
    }
    Lines lines(bytes);
    Head h = readHead(lines, options);
    p.delimiter = h.delimiter;
    p.header = std::move(h.header);
    p.rpmIndex = h.rpmIndex;
    p.valueIndex = h.valueIndex;
    p.problem = std::move(h.problem);
    // Empty where the header was never split. A problem with the choice of columns leaves the
    // header filled, and the rows are still shown for choosing others.
    if (p.header.empty())
        return p;
    std::string_view line;
    std::vector<std::string> fields;
    while (lines.next(line)) {
        if (blank(line))
            continue;
        // Counts every line below the header that is not blank, also those past the limit on rows:
        // with rows at 2 and five such lines, rowCount is 5.
        ++p.rowCount;
        if (p.rows.size() >= rows)
            continue;
        // A line that can't be split is shown whole as one field; the preview does not stop at it.
        if (!calc::utf8::valid(line) || !split(line, p.delimiter, fields).empty())
            fields = {std::string(line)};
        p.rows.push_back({lines.number(), fields});
    }
    // A header of numbers is most likely the first point.
    if (p.problem.empty() && p.rpmIndex && p.valueIndex && numeric(p.header[*p.rpmIndex]) &&
        numeric(p.header[*p.valueIndex]))
        p.note = "the first line holds numbers, but it is read as the header, not as a point";
    return p;
}

CsvImport importCsv(std::string_view bytes, const CsvOptions& options, std::string_view name, std::string_view notes)
{
    CsvImport r;
    const auto refuse = [&](std::string text, std::optional<std::size_t> line, Refusal::Field field) {
        // The text is copied here because the next statement moves it away.
        r.parsed = {std::nullopt, Refusal{field, text, std::nullopt}};
        r.refusalText = std::move(text);
        r.line = line;
        return r;
    };
    if (bytes.size() > kMostCsvBytes)
        return refuse("the file is " + std::to_string(bytes.size()) + " bytes; the most taken is " +
                          std::to_string(kMostCsvBytes) + " bytes (4 MiB)",
                      std::nullopt, Refusal::Field::points);
    Lines lines(bytes);
    const Head h = readHead(lines, options);
    if (!h.problem.empty())
        return refuse(h.problem, h.problemLine, Refusal::Field::points);
    const std::string_view what = quantityOf(options.unit) == Quantity::torque ? "torque" : "power";
    // A line may be shorter than the header as long as it reaches both columns: with indexes 0 and
    // 3 it needs 4 fields, and further ones are ignored.
    const std::size_t need = std::max(*h.rpmIndex, *h.valueIndex) + 1;

    EngineText t;
    t.name = std::string(name);
    t.notes = std::string(notes);
    t.unit = std::string(unitKey(options.unit));
    // Grows in step with t.points, so that lineOf[k] is the line of point k, whatever blank lines
    // lie between.
    std::vector<std::size_t> lineOf;
    std::string_view line;
    std::vector<std::string> fields;
    while (lines.next(line)) {
        if (blank(line))
            continue;
        const std::size_t n = lines.number();
        const std::string at = "line " + std::to_string(n) + ": ";
        if (!calc::utf8::valid(line))
            return refuse(at + "the line is not UTF-8", n, Refusal::Field::points);
        if (std::string why = split(line, h.delimiter, fields); !why.empty())
            return refuse(at + why, n, Refusal::Field::points);
        if (fields.size() < need)
            return refuse(at + "the line has " + std::to_string(fields.size()) +
                              (fields.size() == 1 ? " field" : " fields") + "; the rpm is in the " +
                              ordinal(*h.rpmIndex + 1) + " and the " + std::string(what) + " in the " +
                              ordinal(*h.valueIndex + 1),
                          n, Refusal::Field::points);
        if (t.points.size() == kMostPoints)
            return refuse(at + "more than " + std::to_string(kMostPoints) + " points; the most taken is " +
                              std::to_string(kMostPoints),
                          n, Refusal::Field::points);
        // The two indexes differ, as readHead refuses equal ones; otherwise the second move would
        // take a string already emptied.
        t.points.push_back({std::move(fields[*h.rpmIndex]), std::move(fields[*h.valueIndex])});
        lineOf.push_back(n);
    }
    r.parsed = parseEngine(t, h.delimiter == ';');
    if (r.parsed.refusal) {
        const Refusal& f = *r.parsed.refusal;
        if (f.point) {
            r.line = lineOf[*f.point];
            r.refusalText = "line " + std::to_string(*r.line) + ": " + f.reason;
        } else if (f.field == Refusal::Field::points && t.points.size() < 2) {
            // "the table has 1 point": said of the file.
            r.refusalText = "the file has " + std::to_string(t.points.size()) +
                            (t.points.size() == 1 ? " point" : " points") + " below its header (line " +
                            std::to_string(h.headerLine) + "); a table needs at least 2";
        } else {
            r.refusalText = f.reason;
        }
    }
    return r;
}

} // namespace engine

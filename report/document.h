#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calc/inputs.h"
#include "calc/sheet.h"

namespace report {

enum class Format { text, csv, json };

// What a workbench command prints: its rows with the setup they belong to.
struct Document {
    std::string command;  // "table", "shift", ...
    std::string title;    // the text form's first line
    std::string request;  // what was asked, as a JSON object (JSON form only)
    calc::StoredInputs setup{};
    calc::Sheet sheet;
    // Single values beside the rows (text and JSON forms only), e.g. the
    // front tyre to fit new; each with its unit.
    struct Extra {
        std::string name, caption, unit;
        calc::Cell cell;
        // The text form rounds a number to these (as a column's); JSON
        // keeps every digit.
        int decimals = calc::kAsWritten;
    };
    std::vector<Extra> extras;
    // What every row shares that is no column of the rows (the teeth of a
    // wear run): said once above the rows in the text form, before the
    // columns that are the same in every row. JSON and CSV leave it out: it
    // is the setup they carry or were given.
    std::vector<Extra> heading;
    // Surprising but valid answers: marked lines under the text form's table,
    // a "notes" array in JSON (only when there are any). Beside CSV, which
    // stays a plain table, the one who writes it says them elsewhere.
    std::vector<std::string> notes;

    // The extra of that name; nullptr for none.
    const calc::Cell* extra(std::string_view name) const;
};

// Where a document is written: a file, a pipe, a string.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(std::string_view text) = 0;
    void put(char c) { write(std::string_view(&c, 1)); }
};

void writeDocument(Sink& out, const Document& doc, Format format);
// The same bytes as a string.
std::string documentText(const Document& doc, Format format);

// True for a JSON number token: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view token);

} // namespace report

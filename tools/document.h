#pragma once

#include <string>
#include <utility>
#include <vector>

#include "output.h"
#include "setup.h"
#include "calc/sheet.h"

namespace tools {

enum class Format { text, csv, json };

// What a workbench command prints: its rows with the setup they belong to.
struct Document {
    std::string command;  // "table", "shift", ...
    std::string title;    // the text form's first line
    Setup setup{};
    calc::Sheet sheet;
    // Single values beside the rows (text and JSON forms only), e.g. the
    // front tyre to fit new; each with its unit.
    struct Extra {
        std::string name, caption, unit;
        calc::Cell cell;
    };
    std::vector<Extra> extras;
    // Surprising but valid answers: marked lines under the text form's table,
    // a "notes" array in JSON (only when there are any), lines on standard
    // error ("veltrane-calc CMD: note: ...") beside CSV.
    std::vector<std::string> notes;
};

void writeDocument(Output& out, const Document& doc, Format format);

// True for a JSON number token: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view token);

} // namespace tools

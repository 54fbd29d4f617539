#pragma once

// A torque or power table from CSV or TSV text: parsing only, no files (the
// caller reads the bytes and checks their size against kMostCsvBytes first,
// or hands them here, which refuses them too).
//
// Usage:
//
//     engine::CsvOptions o;                  // defaults: delimiter detected,
//     o.rpmColumn = engine::ColumnChoice{"rpm"};   // columns 1 and 2, N·m
//     o.valueColumn = engine::ColumnChoice{2};     // 1-based index, or a header name
//     o.unit = engine::Unit::ozIn;
//     engine::CsvPreview p = engine::previewCsv(bytes, o);  // before anything is kept
//     engine::CsvImport r = engine::importCsv(bytes, o, "My .12", "from the dyno");
//     if (!r.parsed.engine) show(r.refusalText);  // "line 7: rpm 31000 is not above ..."
//
// The text: UTF-8 (a byte-order mark is skipped), lines ended by LF, CR LF or
// CR, fields in double quotes where they hold the delimiter ("" for a quote);
// the first non-empty line is the header; empty lines are skipped; every
// other line is one point. The delimiter is a tab, a semicolon or a comma: the
// first of these the header holds (outside quotes), unless chosen. With a
// semicolon the values may use a decimal comma ("0,25").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/engine.h"

namespace engine {

// The largest file taken: 4 MiB (a 10,000-point table is about 200 KiB); the
// most fields a line may have.
inline constexpr std::size_t kMostCsvBytes = 4u << 20;
inline constexpr std::size_t kMostCsvFields = 1000;

// A column by its header's name (compared without surrounding spaces, ASCII
// case ignored) or by its 1-based position.
struct ColumnChoice {
    std::variant<std::string, std::size_t> which;
    ColumnChoice(std::string name) : which(std::move(name)) {}       // NOLINT: a name
    ColumnChoice(const char* name) : which(std::string(name)) {}     // NOLINT
    ColumnChoice(std::size_t index) : which(index) {}                // NOLINT: a position
    ColumnChoice(int index) : which(static_cast<std::size_t>(index < 0 ? 0 : index)) {} // NOLINT
};

struct CsvOptions {
    std::optional<char> delimiter; // ',', ';' or '\t'; none: detected
    ColumnChoice rpmColumn = std::size_t{1};
    ColumnChoice valueColumn = std::size_t{2};
    Unit unit = Unit::Nm;
};

// The file as it was read, before anything is kept: the delimiter, the
// header, the first rows split into fields (line numbers 1-based, counting
// every line of the file) and which columns were chosen.
struct CsvPreview {
    char delimiter = ',';
    std::vector<std::string> header;
    struct Row {
        std::size_t line;
        std::vector<std::string> fields;
    };
    std::vector<Row> rows;   // at most the requested number
    std::size_t rowCount = 0; // all data rows of the file
    std::optional<std::size_t> rpmIndex, valueIndex; // 0-based; none where a choice names no column
    std::string problem; // what is wrong with the file as a whole, else empty
    std::string note;    // a doubt worth showing: a header of numbers
};
inline constexpr std::size_t kPreviewRows = 10;
CsvPreview previewCsv(std::string_view bytes, const CsvOptions& options, std::size_t rows = kPreviewRows);

struct CsvImport {
    Parsed parsed;
    // The refusal with its line: "line 7: rpm 31000 is not above the point
    // before it (31000 rpm)", "the file is 5000000 bytes; the most is ...".
    std::string refusalText;
    std::optional<std::size_t> line; // the refused line, 1-based
};
// The table as an engine, through parseEngine, with the name and notes given.
CsvImport importCsv(std::string_view bytes, const CsvOptions& options, std::string_view name,
                    std::string_view notes = {});

} // namespace engine

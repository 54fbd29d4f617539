#pragma once

// Each workbench command's document, built from a setup and the command's
// choices: the one place where its rows, title, request, extras and notes
// are put together, for veltrane-calc and the window alike.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "calc/checks.h"
#include "calc/gearing.h"
#include "calc/solve.h"
#include "calc/wear.h"
#include "document.h"
#include "engine/bestshift.h"
#include "engine/engine.h"

namespace report {

// The question itself is wrong (a check found an error): every error's
// sentence, the first as what().
struct Refused : std::runtime_error {
    explicit Refused(std::vector<std::string> messages);
    std::vector<std::string> messages;
};

// A column to sort by or to be near that the table does not have.
struct NoColumn : std::invalid_argument {
    NoColumn(std::string column, std::string allowed);
    std::string column;
    std::string allowed; // the table's column names, ", " between them
};

// An exact decimal as a JSON number: 610 with two decimals -> 6.1.
nlohmann::ordered_json decimalJson(std::int64_t scaled, int decimals);

// A member of jsonObject's list. Its value is moved into the object: a
// mutable member may be, though the list's elements are const.
struct JsonMember {
    std::string_view key;
    mutable nlohmann::ordered_json value;
};

// An object of these members in this order. Far less code in the page's
// downloaded core than nlohmann's initializer lists, which find out at run
// time whether each braced list is an object or an array.
nlohmann::ordered_json jsonObject(std::initializer_list<JsonMember> members);

// Where a command's setup came from, as given: --preset (its name), --line,
// --setup with --revision and --garage, and the --set changes in the order
// typed (--rpm and --want as rpm=... and want=...).
struct SetupSource {
    std::optional<std::string> preset, line, setup, garage;
    std::optional<int> revision;
    std::vector<std::string> set;
};
// The source of a setup given as its fourteen values: the window's, whose
// setup is the main window's inputs.
SetupSource lineSource(const calc::StoredInputs& setup);
// Puts the source first in the document's request, as "source".
void setSource(Document& doc, const SetupSource& source);

// The findings' notes; Refused when one is an error.
std::vector<std::string> notesOf(const std::vector<calc::Finding>& findings);

struct TableChoices {
    std::optional<std::vector<std::int32_t>> clutchBells, spurGears; // none: the whole range
    std::optional<calc::GearSlot> slot;
    std::optional<std::int32_t> shiftRpm; // with a slot; none: the setup's engine speed
    calc::SpeedUnit unit = calc::SpeedUnit::kmh;
    std::optional<std::string> sort;      // a column, compared exactly (calc::sortTable)
    bool descending = false;
    struct Near {
        std::string column;
        std::int64_t scaled = 0; // the target in 10^-decimals units
        int decimals = 0;
    };
    std::optional<Near> near;             // not with sort
    std::optional<std::size_t> limit;
};
// What a gear table holds, as its title and the gear view's status say it:
// "416 clutch bell and spur gear pairs at 40000 rpm", with ", each as 1st
// gear, shift at 38000 rpm" for a gear slot.
std::string tableSentence(const calc::TableRequest& r);

// The request the choices make for that setup (lists filled, engine speed
// and shift resolved).
calc::TableRequest tableRequest(const calc::StoredInputs& setup, const TableChoices& choices);

// `described` names the setup in the text form's title ("Korvell T1 with
// rpm=38000"). Refused, NoColumn, or std::invalid_argument from calc/.
Document tableDocument(const calc::StoredInputs& setup, const std::string& described, const TableChoices& choices);
Document shiftDocument(const calc::StoredInputs& setup, const std::string& described, std::int32_t shiftRpm,
                       calc::SpeedUnit unit);
// The engine a shift is worked out with: where it came from, for the JSON
// request ("garage", "example", "file" or "setup", the engine the saved
// setup names), and where the 2nd-gear shoes sit. With regearFrom, the 1st
// gear (clutch bell, spur) the spring was set with at the shift rpm: the
// document says where the same spring shifts with the setup's 1st gear.
struct ShiftEngine {
    std::string from;
    std::string file; // with "file": the path as given
    engine::ShoesOn shoes = engine::ShoesOn::layshaft;
    std::optional<calc::Gear> regearFrom;
};

// The best shift at a shift rpm, as a document puts it beside the shift's
// row: bestShiftColumns and one cell for each, the extras (the exact ratio,
// the spring and regear sentences) and the best shift's notes. Also where
// the shift itself is refused (above the setup's engine speed): a window
// shows it beside a shift being set. Refused as bestShift refuses.
struct BestShiftPart {
    std::vector<calc::Column> columns;
    std::vector<calc::Cell> cells;
    std::vector<Document::Extra> extras;
    std::vector<std::string> notes;
    engine::BestShift shift;
};
BestShiftPart bestShiftPart(const calc::StoredInputs& setup, std::int32_t shiftRpm, calc::SpeedUnit unit,
                            const engine::Engine& e, const ShiftEngine& how);

// The shift's row with the best shift beside it (engine::bestShift at the
// shift rpm): the columns of bestShiftColumns after those of the shift,
// the notes of both, and the spring's sentences as extras. Refused where
// either refuses (a 2nd gear not taller than 1st, no common curve).
Document shiftDocument(const calc::StoredInputs& setup, const std::string& described, std::int32_t shiftRpm,
                       calc::SpeedUnit unit, const engine::Engine& e, const ShiftEngine& how);
// best_shift_rpm, best_shift_speed_kmh (or _mph), rpm_after_best_shift,
// shift_from_best_rpm (the shift rpm minus the best), best_shift_found (how:
// crossing, breakpoint, plateau, highest, lowest), layshaft_rpm (at the
// shift rpm; shoes on the layshaft only), preload_ratio (the spring's
// preload for the best shift as a multiple of the present one) and, with
// regearFrom, shift_after_regear_rpm.
std::vector<calc::Column> bestShiftColumns(calc::SpeedUnit unit, const ShiftEngine& how);
// "crossing", "breakpoint", "plateau", "highest", "lowest".
std::string_view shiftKindKey(engine::ShiftKind kind);

// The wheel force curves of both gears (engine::forceSheet) as the rows,
// with the best shift and the racer's shift and their road speeds as
// extras. Refused as the shift document with an engine is.
Document forceDocument(const calc::StoredInputs& setup, const std::string& described, std::int32_t shiftRpm,
                       calc::SpeedUnit unit, const engine::Engine& e, const ShiftEngine& how);

Document wearDocument(const calc::StoredInputs& setup, const std::string& described, const calc::WearRequest& request,
                      calc::SpeedUnit unit);
Document solveDocument(const calc::StoredInputs& setup, const std::string& described,
                       const calc::SolveRequest& request, calc::SpeedUnit unit = calc::SpeedUnit::kmh);

} // namespace report

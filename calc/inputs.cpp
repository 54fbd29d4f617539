/*
 * Turns stored 32-bit inputs into the DriveInputs the calculations use, and gives each kind its
 * unit and range text; tyres are stored in tenths of a millimetre, the other kinds as they stand.
 */
#include "inputs.h"

#include "decimaltext.h"

namespace calc {

std::string_view kindUnit(InputKind kind) noexcept
{
    switch (kind) {
    case InputKind::teeth: return "teeth";
    case InputKind::tyreTenths: return "mm";
    case InputKind::engineRpm: return "rpm";
    case InputKind::percent: return "%";
    }
    return {};
}

std::string rangeText(InputKind kind, Range range)
{
    auto value = [kind](std::int32_t v) { return kind == InputKind::tyreTenths ? tenthsText(v) : std::to_string(v); };
    return value(range.minimum) + " to " + value(range.maximum);
}

ext tyreFromTenths(std::int32_t tenths)
{
    // One correctly rounded division, never a double widened afterwards.
    return ext(tenths) / 10;
}

ext valueOf(InputKind kind, std::int32_t stored)
{
    return kind == InputKind::tyreTenths ? tyreFromTenths(stored) : ext(stored);
}

DriveInputs driveInputs(const StoredInputs& stored)
{
    // Starts from zeros, so a field that kInputs does not list stays zero.
    DriveInputs in{};
    for (const InputInfo& info : kInputs) {
        const std::int32_t v = stored[indexOf(info.input)];
        // Each entry's member pointer says whether its field is an integer or extended; only
        // extended fields go through valueOf.
        if (const auto* whole = std::get_if<std::int32_t DriveInputs::*>(&info.field))
            in.*(*whole) = v;
        else
            in.*std::get<ext DriveInputs::*>(info.field) = valueOf(info.kind, v);
    }
    return in;
}

} // namespace calc

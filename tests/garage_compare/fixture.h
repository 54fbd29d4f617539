// Setups for the compare window and the setup sheet, and a garage in a
// throw-away folder.
#pragma once

#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

#include "garage/setup.h"
#include "garage/store.h"
#include "worked_example.h"

namespace comparetest {

// The README's example line, with what a racer writes about it.
inline garage::Setup hallSetup()
{
    garage::Setup s;
    s.name = "Hall 4 qualifying";
    s.car = "Korvell T4";
    s.track = "Hall 4";
    s.date = "2026-11-28";
    s.surface = "carpet";
    s.temperatureTenths = 195;
    s.notes = "Rear a touch loose out of the hairpin.\nTry one tooth less on the front pulley next time.";
    s.inputs = worked::kInputs;
    return s;
}

// Differs from hallSetup in its pulleys, tyres, engine speed and wanted drive.
inline garage::Setup outdoorSetup()
{
    garage::Setup s = hallSetup();
    s.name = "Outdoor ring, dry";
    s.track = "Outdoor ring";
    s.surface = "asphalt";
    s.temperatureTenths = -25;
    s.inputs[calc::indexOf(calc::Input::frontpulley)] = 37;
    s.inputs[calc::indexOf(calc::Input::reartiresize)] = 619;
    s.inputs[calc::indexOf(calc::Input::enginerpm)] = 45000;
    s.inputs[calc::indexOf(calc::Input::reardrive_button)] = -3;
    return s;
}

// num / den rounded to `decimals` places, an exact half away from zero, with
// "+" before a positive figure: worked out here in integers. The value must
// lie exactly on a half, or a case would not test what it says.
inline std::string halfAwayFromZero(std::int64_t num, std::int64_t den, int decimals, bool plus)
{
    __int128 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    const __int128 twice = static_cast<__int128>(num < 0 ? -num : num) * unit * 2;
    if (den <= 0 || twice % den != 0 || (twice / den) % 2 != 1)
        throw std::logic_error("not a half at that place");
    std::string digits = std::to_string(static_cast<long long>((twice / den + 1) / 2));
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    return (num < 0 ? "-" : plus ? "+" : "") + digits;
}

struct ScratchGarage {
    QTemporaryDir dir;
    std::unique_ptr<garage::Garage> garage;

    ScratchGarage()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        garage = std::make_unique<garage::Garage>(dir.filePath(QStringLiteral("garage.sqlite")).toStdString());
    }
};

} // namespace comparetest

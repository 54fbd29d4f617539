#pragma once

// Between the garage library's UTF-8 strings and the window's texts.

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "calc/inputs.h"

namespace engine {
class Engine;
}

namespace garage {
class Garage;
}

namespace ui::garage {

inline QString qtext(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string utf8(const QString& s)
{
    return s.toStdString();
}

// “name”, as the messages quote setup names.
QString quotedName(std::string_view name);

// What the window says for an exception from the garage: the library's
// messages already name the file and what to do.
QString errorText(const std::exception& e);

// "21.5 °C"; empty when not given.
QString temperatureText(std::optional<std::int32_t> tenths);

// A revision's UTC save time as local time with its zone,
// "2026-12-15 20:30:00 CET", as the command line writes it too.
QString savedAtText(const std::string& savedAtUtc);

// The best shift of a setup's gears with an engine, shifting at the setup's
// engine speed, said where the engine is named: "Best shift: 40363 rpm at
// 79.00 km/h, 32888 rpm in 2nd; the setup's 40000 rpm is -363 rpm from
// it." Or why there is none.
QString bestShiftText(const engine::Engine& e, const calc::StoredInputs& inputs);
// The same for the engine of that name in the garage; empty for no name,
// and said when the garage has no such engine or cannot read it.
QString bestShiftText(::garage::Garage& garage, const std::string& engineName, const calc::StoredInputs& inputs);

} // namespace ui::garage

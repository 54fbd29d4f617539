#pragma once

// Between the garage library's UTF-8 strings and the window's texts.

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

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

} // namespace ui::garage

#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <optional>
#include <type_traits>

namespace ui {

// One key of a window's settings file with the value it stands for when
// the file has none: declared once, read and written through it. The name
// is under the settings' current group.
template <class T>
struct SettingKey {
    const char* name;
    T fallback{};

    QString key() const { return QString::fromLatin1(name); }

    // What the file holds, when it holds a value of this kind.
    std::optional<T> stored(const QSettings& settings) const
    {
        const QVariant v = settings.value(key());
        if (!v.isValid())
            return std::nullopt;
        if constexpr (std::is_same_v<T, int>) {
            bool ok = false;
            const int i = v.toInt(&ok);
            return ok ? std::optional<T>(i) : std::nullopt;
        } else if constexpr (std::is_same_v<T, bool>) {
            return v.toBool();
        } else if constexpr (std::is_same_v<T, QString>) {
            return v.toString();
        } else {
            static_assert(std::is_same_v<T, QByteArray>, "a kind the settings file keeps");
            return v.toByteArray();
        }
    }

    // What the file holds, else the fallback.
    T read(const QSettings& settings) const { return stored(settings).value_or(fallback); }

    void write(QSettings& settings, const T& value) const { settings.setValue(key(), value); }
    void remove(QSettings& settings) const { settings.remove(key()); }
};

} // namespace ui

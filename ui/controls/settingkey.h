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
// is under the settings' current group; a family of keys (one per pulley)
// shares a name that a suffix completes.
template <class T>
struct SettingKey {
    const char* name;
    T fallback{};

    QString key(const QString& suffix = {}) const { return QString::fromLatin1(name) + suffix; }

    // What the file holds, when it holds a value of this kind.
    std::optional<T> stored(const QSettings& settings, const QString& suffix = {}) const
    {
        const QVariant v = settings.value(key(suffix));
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
    T read(const QSettings& settings, const QString& suffix = {}) const
    {
        return stored(settings, suffix).value_or(fallback);
    }

    void write(QSettings& settings, const T& value, const QString& suffix = {}) const
    {
        settings.setValue(key(suffix), value);
    }
    void remove(QSettings& settings, const QString& suffix = {}) const { settings.remove(key(suffix)); }
};

} // namespace ui

#include "fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

#include <array>
#include <optional>

namespace ui {

namespace {
const QString kTahoma = QStringLiteral("Tahoma");

// Only the regular face: the package's tahomabd.ttf has regular-weight
// strokes, merely spaced wider, so bold text would not look bold. Without
// it, Qt draws bold Tahoma by emboldening the regular outlines.
const char* const kWineFontFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
};

struct Face {
    const char* family;
    int pixels;
    bool bold;
};
constexpr Face kFaces[] = {
    {"Tahoma", 11, false},           // W
    {"Tahoma", 16, true},            // B
    {"Tahoma", 15, false},           // R
    {"Tahoma", 13, true},            // E
    {"Tahoma Small Cap", 11, true},  // S
};
constexpr std::size_t kFaceCount = std::size(kFaces);

// A missing face falls back to Tahoma, then to a sans face of the same
// height. Each font names the first of these the system has, and only that
// one: a family that is not there costs a failed lookup and a fallback
// query on every start, and a second family a fallback query for the
// font's other families; glyphs the face lacks still come from the
// system's fallbacks.
std::array<QString, kFaceCount> resolvedFamilies(const QStringList& available)
{
    std::array<QString, kFaceCount> families;
    for (std::size_t i = 0; i < kFaceCount; ++i) {
        for (const QString& family : {QString::fromLatin1(kFaces[i].family), kTahoma, QStringLiteral("DejaVu Sans")}) {
            if (available.contains(family, Qt::CaseInsensitive)) {
                families[i] = family;
                break;
            }
        }
        if (families[i].isEmpty())
            families[i] = QStringLiteral("DejaVu Sans");
    }
    return families;
}

// Resolved once the fonts are in place, or at the first font asked for.
std::optional<std::array<QString, kFaceCount>> resolved;

const std::array<QString, kFaceCount>& families()
{
    if (!resolved)
        resolved = resolvedFamilies(QFontDatabase::families());
    return *resolved;
}
} // namespace

bool installFonts()
{
    QStringList available = QFontDatabase::families();
    if (!available.contains(kTahoma, Qt::CaseInsensitive)) {
        for (const char* path : kWineFontFiles) {
            if (QFile::exists(QString::fromLatin1(path)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        }
        available = QFontDatabase::families();
    }
    resolved = resolvedFamilies(available);
    return available.contains(kTahoma, Qt::CaseInsensitive);
}

QFont windowFont(FontKey key)
{
    const auto index = static_cast<std::size_t>(key);
    const Face& s = kFaces[index];
    QFont font;
    font.setFamily(families()[index]);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(s.pixels);
    font.setBold(s.bold);
    return font;
}

} // namespace ui

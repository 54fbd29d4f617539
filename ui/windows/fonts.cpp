#include "fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace ui {

namespace {
const QString kTahoma = QStringLiteral("Tahoma");

// Only the regular face: the package's tahomabd.ttf has regular-weight
// strokes, merely spaced wider, so bold text would not look bold. Without
// it, Qt draws bold Tahoma by emboldening the regular outlines.
const char* const kWineFontFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
};
} // namespace

bool installFonts()
{
    if (QFontDatabase::families().contains(kTahoma, Qt::CaseInsensitive))
        return true;
    for (const char* path : kWineFontFiles) {
        if (QFile::exists(QString::fromLatin1(path)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    }
    return QFontDatabase::families().contains(kTahoma, Qt::CaseInsensitive);
}

QFont windowFont(FontKey key)
{
    struct Face {
        const char* family;
        int pixels;
        bool bold;
    };
    static constexpr Face faces[] = {
        {"Tahoma", 11, false},           // W
        {"Tahoma", 16, true},            // B
        {"Tahoma", 15, false},           // R
        {"Tahoma", 13, true},            // E
        {"Tahoma Small Cap", 11, true},  // S
    };
    const Face& s = faces[static_cast<int>(key)];
    QFont font;
    // Missing faces fall back to Tahoma, then to any sans face of the same height.
    font.setFamilies({QString::fromLatin1(s.family), kTahoma, QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(s.pixels);
    font.setBold(s.bold);
    return font;
}

} // namespace ui

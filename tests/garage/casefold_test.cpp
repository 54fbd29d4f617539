// The list filter's case folding against Qt's, which the desktop's text
// widgets and searches use: every code point, and the filter over setups
// whose names only Unicode case tells apart.
#include "scratch.h"

#include <QChar>
#include <QString>

#include "garage/casefold.h"

namespace garagetest {
namespace {

TEST(CaseFold, EveryCodePointFoldsAsQtFoldsIt)
{
    int differing = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const char32_t qt = QChar::toCaseFolded(c);
        if (garage::foldCase(c) != qt && ++differing <= 10)
            ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(c) << ": "
                          << static_cast<std::uint32_t>(garage::foldCase(c)) << ", Qt " << static_cast<std::uint32_t>(qt);
    }
    EXPECT_EQ(differing, 0);
}

TEST(CaseFold, TextsFoldAsQtFoldsThem)
{
    const char* const texts[] = {
        "\xC3\x84\xC3\x96\xC3\x9C",                  // ÄÖÜ
        "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91 \xCF\x82", // ΣΟΦΙΑ ς
        "\xC4\xB0stanbul \xC4\xB1",                  // İstanbul ı
        "Stra\xC3\x9F" "e \xE1\xBA\x9E",             // Straße ẞ
        "\xE2\x84\xAA \xC7\x85 \xF0\x90\x90\x80",    // Kelvin sign, Dž, Deseret capital long I
        "plain ASCII 123",
    };
    for (const char* t : texts)
        EXPECT_EQ(garage::foldCase(t), QString::fromUtf8(t).toCaseFolded().toStdString()) << t;
    // Bytes that are not UTF-8 stay as they are, around folded characters.
    EXPECT_EQ(garage::foldCase("A\xFF\xC3" "B\xC3\x84"), "a\xFF\xC3" "b\xC3\xA4");
}

class CaseFoldFilter : public ScratchFolder {};

// The filter keeps a setup when its folded name, car or track holds the
// folded filter: what QString::contains with Qt::CaseInsensitive finds.
TEST_F(CaseFoldFilter, MatchesAsQtCaseInsensitiveContains)
{
    const std::vector<std::string> names = {
        "\xC3\x84rger \xC3\xBC" "ber Kurve",  // Ärger über Kurve
        "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1\xCF\x82", // Σοφίας
        "\xC4\xB0zmir final",                // İzmir final
        "Gro\xC3\x9F" "e Halle",              // Große Halle
        "GROSSE HALLE",
        "Plain",
    };
    garage::Garage g(file());
    for (std::size_t i = 0; i < names.size(); ++i)
        g.create(sample(names[i], static_cast<int>(i)));
    const char* const filters[] = {
        "\xC3\xA4rger",         // ärger
        "\xC3\x9c" "BER",       // ÜBER
        "\xCF\x83\xCE\xBF\xCF\x86", // σοφ
        "\xCE\xAF\xCE\xB1\xCE\xA3", // ίαΣ: final sigma folds with capital sigma
        "\xCF\x82",             // ς
        "\xC4\xB0zm",           // İzm
        "izm",                  // simple folding leaves İ as it is
        "gro\xE1\xBA\x9E",      // groẞ: capital sharp s folds to ß
        "grosse",
        "halle",
        "PLAIN",
    };
    for (const char* f : filters) {
        SCOPED_TRACE(f);
        std::vector<std::string> want, got;
        for (const std::string& n : names) {
            const garage::Setup s = sample(n, 0);
            const QString filter = QString::fromUtf8(f);
            if (QString::fromStdString(n).contains(filter, Qt::CaseInsensitive) ||
                QString::fromStdString(s.car).contains(filter, Qt::CaseInsensitive) ||
                QString::fromStdString(s.track).contains(filter, Qt::CaseInsensitive))
                want.push_back(n);
        }
        for (const garage::Summary& s : g.list(f))
            got.push_back(s.name);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_FALSE(got.empty() && std::string(f) != "izm") << "the table means every filter but one to match";
    }
}

} // namespace
} // namespace garagetest

// Lines trimmed as the desktop's text fields trim them: garage save and the
// save dialog take the same name for the same typed text.
#include <gtest/gtest.h>

#include <QChar>
#include <QString>

#include "garage/setup.h"

namespace {

TEST(TrimmedLine, EveryCodePointIsSpaceAsForQt)
{
    int differing = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (garage::isSpace(c) != QChar::isSpace(c) && ++differing <= 10)
            ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(c) << (QChar::isSpace(c) ? " is" : " is not")
                          << " a space for Qt";
    EXPECT_EQ(differing, 0);
}

TEST(TrimmedLine, TrimsAsQStringTrimmed)
{
    const char* const texts[] = {
        "  Hall 4\t",
        "\xC2\xA0Hall 4\xE3\x80\x80",            // no-break space, ideographic space
        "\xE2\x80\xA8\xE2\x80\x83 x \xE2\x80\xAF", // line separator, em space; narrow no-break space
        "\xC2\x85" "a\xE2\x80\x8B",               // next line; a zero width space is no space
        "\xE1\x9A\x80",                           // ogham space mark alone
        "",
        "inner  spaces stay",
    };
    for (const char* t : texts)
        EXPECT_EQ(garage::trimmedLine(t), QString::fromUtf8(t).trimmed().toStdString()) << t;
    // Bytes that are not UTF-8 are kept, the spaces round them taken.
    EXPECT_EQ(garage::trimmedLine(" \xFF" "a\xC3 "), "\xFF" "a\xC3");
}

} // namespace

// The library's texts must not follow the C library's locale: the window
// program runs with the user's LC_NUMERIC, which can make printf write a
// comma; only the separator passed in may appear.

#include <clocale>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "comma_locale.h"
#include "calc/drive.h"
#include "calc/inputs.h"
#include "calc/numfmt.h"
#include "recording_sink.h"
#include "ext_literal.h"

namespace {

// Puts the whole process under a comma locale for one test and back to "C" afterwards. A machine
// that has no such locale and cannot build one skips the tests instead of failing them.
class UnderCommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        const auto locale = testlocale::commaLocale(why);
        if (!locale)
            GTEST_SKIP() << why;
        // Has to follow commaLocale(), which may have set LOCPATH so that a freshly built locale
        // can be found by name.
        ASSERT_NE(std::setlocale(LC_ALL, locale->name.c_str()), nullptr);
        char buf[16];
        // Proves that printf really writes 5,1 here. Under a locale that kept the point, the tests
        // below would pass without showing anything.
        std::snprintf(buf, sizeof buf, "%.1f", 5.1);
        ASSERT_STREQ(buf, "5,1") << "the locale is not in effect";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(UnderCommaLocale, NumberTextsUseOnlyTheGivenSeparator)
{
    const struct {
        calc::ext value;
        const char* general;
    } general[] = {
        {5.1_ext, "5.1"},
        {0.0000861672794117647_ext, "8.61672794117647E-5"},
        {1.5e15_ext, "1.5E15"},
        {12345.678901234567_ext, "12345.6789012346"},
    };
    for (const auto& c : general)
        EXPECT_EQ(calc::generalText(c.value, "."), c.general);

    // 0.125 is exact in binary and so a true tie: 0.13 shows the half going up, where ties to even
    // would give 0.12. 2^70 must keep its 22 whole digits.
    const struct {
        calc::ext value;
        const char* fixed;
    } fixed[] = {{0.125_ext, "0.13"}, {261120.0_ext, "261120.00"}, {0x1p70_ext, "1180591620717411303424.00"}};
    for (const auto& c : fixed)
        EXPECT_EQ(calc::fixedTwoText(c.value), c.fixed);
}

TEST_F(UnderCommaLocale, WorkedExampleUnchanged)
{
    RecordingSink sink;
    const calc::DriveInputs in{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                               calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 5};
    calc::recalculate(in, sink, ".");
    EXPECT_EQ(*sink.text(calc::Result::drive), "This results in 0.19% more rear drive");
    EXPECT_EQ(*sink.text(calc::Result::finalratio), "0.998137108792847");
    EXPECT_EQ(*sink.text(calc::Result::Label6), "For 5% more reardrive");
    EXPECT_EQ(*sink.text(calc::Result::speed2), "78.2858152315823");
}

} // namespace

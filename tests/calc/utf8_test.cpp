/*
 * Checks the UTF-8 encoder, decoder and validator against one another: what append writes must
 * decode to the same code point and length and pass valid, while ill-formed bytes must decode to
 * length 0 and fail valid.
 */
#include "calc/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every scalar value written and read back, one sequence at a time.
TEST(Utf8, EveryScalarValueRoundTrips)
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not scalar values and have no well-formed UTF-8 encoding.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string s;
        calc::utf8::append(s, c);
        // The length follows from the range: U+20AC lies between 0x800 and 0xFFFF, so 3 bytes.
        const std::size_t expected = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(s.size(), expected) << std::hex << static_cast<unsigned long>(c);
        char32_t back = 0;
        ASSERT_EQ(calc::utf8::decode(s, 0, back), expected);
        ASSERT_EQ(back, c);
        ASSERT_TRUE(calc::utf8::valid(s));
    }
}

TEST(Utf8, IllFormedSequencesAreRefused)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"continuation byte alone", "\x80"},
        {"overlong two bytes (C0)", "\xC0\xAF"},
        {"overlong two bytes (C1)", "\xC1\xBF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"overlong four bytes", "\xF0\x80\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"F5 lead byte", "\xF5\x80\x80\x80"},
        {"cut short", "\xE2\x82"},
        {"ASCII where a continuation belongs", "\xE2\x41\xAC"},
        {"FF", "\xFF"},
    };
    for (const auto& c : cases) {
        char32_t cp = 0;
        EXPECT_EQ(calc::utf8::decode(c.bytes, 0, cp), 0u) << c.what;
        // The prefix moves the bad bytes to offset 2, so valid must look beyond a good start.
        EXPECT_FALSE(calc::utf8::valid("ok" + c.bytes)) << c.what;
    }
    // A sequence at the end of a longer text is read where it starts.
    char32_t cp = 0;
    EXPECT_EQ(calc::utf8::decode("a\xE2\x82\xAC", 1, cp), 3u);
    EXPECT_EQ(cp, U'\u20AC');
    // Only two of the three bytes E2 announces are left, so the length is 0.
    EXPECT_EQ(calc::utf8::decode("a\xE2\x82", 1, cp), 0u);
    EXPECT_TRUE(calc::utf8::valid(""));
}

} // namespace

/*
 * Pins the text form of numbers in both directions: exact output strings, exact read-back, and the
 * table of inputs the parsers accept or refuse. A refused input comes back as an empty optional,
 * not as zero or an exception, so the tests compare optionals directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/storage/TextForm.h"

namespace {

namespace T = zk::TextForm;

TEST(TextForm, FloatsReadBackExactly) {
    // The exponent has a sign and at least two digits, so 1e20 is "1E+20". 16777216 is 2^24, where
    // float stops holding every whole number.
    const std::vector<std::pair<float, std::string>> floats = {{0.1f, "0.1"},
                                                               {1e20f, "1E+20"},
                                                               {-2.5e-7f, "-2.5E-07"},
                                                               {3.0f, "3"},
                                                               {16777216.0f, "16777216"}};
    for (auto& [v, text] : floats) {
        EXPECT_EQ(T::FromFloat(v), text);
        EXPECT_EQ(T::ParseFloat(T::FromFloat(v)), v) << text;
    }
    // 0.30000000000000004 needs 17 digits to survive, and -4.9e-324 is the smallest subnormal.
    for (double d : {0.30000000000000004, 1e300, -4.9e-324, 123456789012345678.0})
        EXPECT_EQ(T::ParseDouble(T::FromDouble(d)), d) << T::FromDouble(d);
    EXPECT_EQ(T::FromFloat(std::numeric_limits<float>::infinity()), "Infinity");
    // NaN equals nothing, itself included, so an equality check could not pass.
    EXPECT_TRUE(std::isnan(*T::ParseDouble("NaN")));
    EXPECT_EQ(T::ParseFloat("1e39"), std::numeric_limits<float>::infinity());  // beyond float range
}

TEST(TextForm, ParsingTable) {
    const std::vector<std::pair<std::string, std::optional<double>>> doubles = {
        {"1,234,567.5", 1234567.5},
        {"+3", 3.0},
        {"-0.5e1", -5.0},
        {"  7\t", 7.0},
        {",5", std::nullopt},
        {"1e", std::nullopt},
        {"0x1A", std::nullopt},
        {"inf", std::nullopt},
        {"", std::nullopt},
        {"1.2.3", std::nullopt},
        {"5.", 5.0},
    };
    for (auto& [text, expected] : doubles)
        EXPECT_EQ(T::ParseDouble(text), expected) << "\"" << text << "\"";
    EXPECT_EQ(T::ParseInt32("-2147483648"), std::numeric_limits<int32_t>::min());
    // One above the int32 maximum: refused, neither wrapped nor clamped.
    EXPECT_EQ(T::ParseInt32("2147483648"), std::nullopt);
    EXPECT_EQ(T::ParseInt32("++1"), std::nullopt);
    // At most one sign.
    for (const char* twoSigns : {"+-5", "-+5", "--5", " +-5 "}) {
        EXPECT_EQ(T::ParseInt32(twoSigns), std::nullopt) << twoSigns;
        EXPECT_EQ(T::ParseInt64(twoSigns), std::nullopt) << twoSigns;
    }
    EXPECT_EQ(T::ParseInt32("+5"), 5);
    EXPECT_EQ(T::ParseInt64("-5"), -5);
    EXPECT_EQ(T::ParseInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(T::ParseBoolWord(" FALSE "), false);
    EXPECT_EQ(T::ParseBoolWord("1"), std::nullopt);
}

}  // namespace

/*
 * Pins down how a time span, held as a unit and a single-precision value, is parsed, converted,
 * compared, hashed, printed and saved as JSON. Parsing and the choice of a fitting unit run from
 * tables of cases, the rest from direct checks. Comparison and hashing go by the duration in whole
 * milliseconds, so spans in different units can be equal. Printing rounds to a whole number and
 * groups thousands, so a printed span does not always parse back to the same one.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <unordered_set>

#include "engine/core/Reflection.h"
#include "framework/core/SerializableTimeSpan.h"

using zk::SerializableTimeSpan;
using zk::TimeSpan;
using zk::TimeUnit;

namespace {

// A text with the unit and number it should be read as. Parsing keeps the unit as written, so "30
// min" stays 30 Minutes; only a zero amount falls back to Seconds.
struct ParseCase {
    const char* text;
    TimeUnit unit;
    float value;
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ReadsNumberAndUnit) {
    const ParseCase& c = GetParam();
    SerializableTimeSpan s = SerializableTimeSpan::Parse(c.text);
    EXPECT_EQ(s.Unit(), c.unit) << c.text;
    EXPECT_FLOAT_EQ(s.Value(), c.value) << c.text;
}

// Unit words are matched without regard to case, surrounding spaces or dots, so "3 m.s." means
// milliseconds while a lone "m" means minutes. The long fractions are closer to 0 than to the
// smallest single-precision number, about 1.4e-45, so they take the same path as a written 0, and
// even an unknown unit is accepted after them.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTable,
    ::testing::Values(ParseCase{"30 min", TimeUnit::Minutes, 30}, ParseCase{"30min", TimeUnit::Minutes, 30},
                      ParseCase{"  30 MIN  ", TimeUnit::Minutes, 30}, ParseCase{"30 m", TimeUnit::Minutes, 30},
                      ParseCase{"1.5h", TimeUnit::Hours, 1.5f}, ParseCase{"-2 days", TimeUnit::Days, -2},
                      ParseCase{"3 sec.", TimeUnit::Seconds, 3}, ParseCase{"3 m.s.", TimeUnit::Milliseconds, 3},
                      ParseCase{".5 w", TimeUnit::Weeks, 0.5f}, ParseCase{"1 Week", TimeUnit::Weeks, 1},
                      ParseCase{"2 d", TimeUnit::Days, 2}, ParseCase{"4 Hours", TimeUnit::Hours, 4},
                      ParseCase{"7 mins", TimeUnit::Minutes, 7}, ParseCase{"9 seconds", TimeUnit::Seconds, 9},
                      ParseCase{"250 milliseconds", TimeUnit::Milliseconds, 250},
                      ParseCase{"12 msecs", TimeUnit::Milliseconds, 12},
                      ParseCase{"12 millisec", TimeUnit::Milliseconds, 12},
                      // A zero amount is Zero whatever follows.
                      ParseCase{"0 fortnights", TimeUnit::Seconds, 0}, ParseCase{"-0", TimeUnit::Seconds, 0},
                      // So is a number single precision reads as 0, however it is written.
                      ParseCase{"0.000000000000000000000000000000000000000000000001 s", TimeUnit::Seconds, 0},
                      ParseCase{"-0.000000000000000000000000000000000000000000000001 min", TimeUnit::Seconds, 0},
                      ParseCase{"0.000000000000000000000000000000000000000000000001 fortnights", TimeUnit::Seconds, 0},
                      ParseCase{"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                "0000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                "0000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                "0000000000000000000000000000000000000000000000000000000000000000000000000000001 h",
                                TimeUnit::Seconds, 0}));

class ParseFailures : public ::testing::TestWithParam<const char*> {};

TEST_P(ParseFailures, AreFormatErrorsAndTryParseGivesZero) {
    EXPECT_THROW(SerializableTimeSpan::Parse(GetParam()), std::invalid_argument);
    // Starts as 5 Hours so that Seconds and 0 afterwards prove that a failed TryParse overwrites
    // the target and does not leave it alone.
    SerializableTimeSpan out(TimeUnit::Hours, 5);
    EXPECT_FALSE(SerializableTimeSpan::TryParse(GetParam(), out));
    EXPECT_EQ(out.Unit(), TimeUnit::Seconds);
    EXPECT_EQ(out.Value(), 0);
}

// These lack a part or have one too many: no unit, the unit first, a sign or dot without digits,
// two dots. "1,000Minutes" is the class's own printed form, which the comma makes unreadable. "3
// fortnights" fails although "0 fortnights" passes, because the unit matters once the amount is
// not zero. In the last text the number is malformed as a whole, so its tiny leading part does not
// make it Zero.
INSTANTIATE_TEST_SUITE_P(Texts, ParseFailures,
                         ::testing::Values("5", "min 5", "", "   ", "1.2.3 s", "- s", ". s", "--1 s", "3 fortnights",
                                           "1,000Minutes", "3 mss",
                                           // beyond the float range
                                           "999999999999999999999999999999999999999999 s",
                                           "-999999999999999999999999999999999999999999 min",
                                           "0.000000000000000000000000000000000000000000000001.5 s"));

TEST(SerializableTimeSpan, TryParseSucceedsOnGoodText) {
    SerializableTimeSpan out;
    EXPECT_TRUE(SerializableTimeSpan::TryParse("90 s", out));
    // Equality goes by duration: 90 seconds and 1.5 minutes are both 90,000 ms.
    EXPECT_EQ(out, SerializableTimeSpan(TimeUnit::Minutes, 1.5f));
}

TEST(SerializableTimeSpan, ConvertsToWholeMillisecondsRoundingHalvesAwayFromZero) {
    // 10.0004 s is 10,000.4 ms and rounds down to 10,000, while 2.5 ms becomes 3 and not the even
    // 2. The last two cases use unit codes outside the enumeration, which give 0 and no error.
    struct Case {
        TimeUnit unit;
        float value;
        long long ms;
    } cases[] = {
        {TimeUnit::Seconds, 10.0004f, 10000},  {TimeUnit::Milliseconds, 0.5f, 1},
        {TimeUnit::Milliseconds, -0.5f, -1},   {TimeUnit::Milliseconds, 1.4f, 1},
        {TimeUnit::Milliseconds, 2.5f, 3},     {TimeUnit::Seconds, 1.5f, 1500},
        {TimeUnit::Minutes, 2, 120000},        {TimeUnit::Hours, 1, 3600000},
        {TimeUnit::Days, 1, 86400000},         {TimeUnit::Weeks, 1, 604800000},
        {TimeUnit::Days, -2, -172800000},      {static_cast<TimeUnit>(9), 5, 0},
        {static_cast<TimeUnit>(-1), 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerializableTimeSpan(c.unit, c.value).ToTimeSpan().count(), c.ms)
            << static_cast<int>(c.unit) << " " << c.value;
}

TEST(SerializableTimeSpan, WeeksBecomeDaysInSinglePrecision) {
    // 0.1f * 7 in float is 0.70000005 days; in double it would be 0.7000000104 days.
    float days = 0.1f * 7.0f;
    // The product is already rounded to a float before it is widened here. Multiplying in double
    // would give a slightly different number of days and with it a different millisecond count.
    long long expected = std::llround(static_cast<double>(days) * 86400000.0);
    EXPECT_EQ(SerializableTimeSpan(TimeUnit::Weeks, 0.1f).ToTimeSpan().count(), expected);
}

TEST(SerializableTimeSpan, AmountsBeyondTheDurationRangeThrow) {
    // 1e30 weeks is far beyond the roughly 9.2e18 milliseconds that a 64-bit count can hold.
    EXPECT_THROW(SerializableTimeSpan(TimeUnit::Weeks, 1e30f).ToTimeSpan(), std::overflow_error);
    // NaN compares false with every number, so a simple test against an upper limit would let it
    // through; it has to be refused as well.
    EXPECT_THROW(SerializableTimeSpan(TimeUnit::Seconds, std::numeric_limits<float>::quiet_NaN()).ToTimeSpan(),
                 std::overflow_error);
}

TEST(SerializableTimeSpan, ComparesConvertedDurations) {
    SerializableTimeSpan tenSeconds = SerializableTimeSpan::Parse("10 s");
    // 10.0004 s rounds to 10,000 ms, so it ties with 10 s although the two stored values differ.
    SerializableTimeSpan almost(TimeUnit::Seconds, 10.0004f);
    EXPECT_EQ(tenSeconds.CompareTo(almost), 0);
    EXPECT_TRUE(tenSeconds.Equals(std::any(almost)));
    // 60,000 ms against 61,000 ms gives -1. The result is the sign of the comparison, not the
    // difference.
    EXPECT_EQ(SerializableTimeSpan(TimeUnit::Minutes, 1).CompareTo(SerializableTimeSpan(TimeUnit::Seconds, 61)), -1);
    EXPECT_EQ(SerializableTimeSpan(TimeUnit::Hours, 2).CompareTo(TimeSpan(3600000)), 1);
    EXPECT_EQ(SerializableTimeSpan(TimeUnit::Hours, 1).CompareTo(std::any(TimeSpan(3600000))), 0);
    // A missing value or another type sorts first and is never equal.
    EXPECT_EQ(tenSeconds.CompareTo(std::any()), 1);
    EXPECT_EQ(tenSeconds.CompareTo(std::any(10)), 1);
    EXPECT_FALSE(tenSeconds.Equals(std::any()));
    // The text is not parsed for the comparison; a string is simply another type.
    EXPECT_FALSE(tenSeconds.Equals(std::any(std::string("10 s"))));
    EXPECT_LT(SerializableTimeSpan(TimeUnit::Days, -1), SerializableTimeSpan::Zero);
}

TEST(SerializableTimeSpan, EqualDurationsHashAlike) {
    SerializableTimeSpan sixtyMinutes(TimeUnit::Minutes, 60), oneHour(TimeUnit::Hours, 1);
    EXPECT_TRUE(sixtyMinutes.Equals(std::any(oneHour)));
    EXPECT_EQ(sixtyMinutes.GetHashCode(), oneHour.GetHashCode());
    // All three spans last 3,600,000 ms, so the set keeps one. Hashing unit and value instead of
    // the duration would break the rule that equal keys have equal hashes.
    std::unordered_set<SerializableTimeSpan> set{sixtyMinutes, oneHour, SerializableTimeSpan(TimeUnit::Seconds, 3600)};
    EXPECT_EQ(set.size(), 1u);
}

TEST(SerializableTimeSpan, ConvertsBetweenUnits) {
    // 1.5 days is 36 hours, 129,600 seconds or 129,600,000 ms. ToTimeUnit only returns the number,
    // while the ConvertTo calls further down change the span itself.
    SerializableTimeSpan s(TimeUnit::Days, 1.5f);
    EXPECT_FLOAT_EQ(s.ToTimeUnit(TimeUnit::Hours), 36);
    EXPECT_FLOAT_EQ(s.ToTimeUnit(TimeUnit::Weeks), 1.5f / 7);
    EXPECT_FLOAT_EQ(s.ToTimeUnit(TimeUnit::Milliseconds), 129600000);
    // A code outside the enumeration gives 0 and no error.
    EXPECT_EQ(s.ToTimeUnit(static_cast<TimeUnit>(6)), 0);
    EXPECT_FLOAT_EQ(s.ToTotalSeconds(), 129600);
    s.ConvertTo(TimeUnit::Minutes);
    EXPECT_EQ(s.Unit(), TimeUnit::Minutes);
    EXPECT_FLOAT_EQ(s.Value(), 2160);
    s.ConvertToSeconds();
    EXPECT_EQ(s.Unit(), TimeUnit::Seconds);
    EXPECT_FLOAT_EQ(s.Value(), 129600);
    // A span made from a duration is held in seconds, so 2 minutes become 120.
    SerializableTimeSpan fromDuration(std::chrono::minutes(2));
    EXPECT_EQ(fromDuration.Unit(), TimeUnit::Seconds);
    EXPECT_FLOAT_EQ(fromDuration.Value(), 120);
}

// A starting span, and the unit and value it should have after ConvertToProperTimeUnit.
struct ProperCase {
    TimeUnit fromUnit;
    float fromValue;
    TimeUnit unit;
    float value;
};

class ProperUnit : public ::testing::TestWithParam<ProperCase> {};

TEST_P(ProperUnit, PicksTheLargestSensibleUnit) {
    const ProperCase& c = GetParam();
    SerializableTimeSpan s(c.fromUnit, c.fromValue);
    s.ConvertToProperTimeUnit();
    EXPECT_EQ(s.Unit(), c.unit);
    EXPECT_FLOAT_EQ(s.Value(), c.value);
}

// The cases sit around the points where the unit changes. 24 hours stay hours and 25 become days;
// 3 hours drop to 180 minutes, while 14,400,000 ms become 4 hours. Reaching 1 in a larger unit is
// not enough by itself: one day turns into 24 hours, although 7 days do become one week. Negative
// spans go by their size, so -10 days become weeks, and zero ends up in milliseconds.
INSTANTIATE_TEST_SUITE_P(
    Durations, ProperUnit,
    ::testing::Values(ProperCase{TimeUnit::Hours, 24, TimeUnit::Hours, 24},
                      ProperCase{TimeUnit::Hours, 25, TimeUnit::Days, 25.0f / 24},
                      ProperCase{TimeUnit::Days, 7, TimeUnit::Weeks, 1},
                      ProperCase{TimeUnit::Days, 1, TimeUnit::Hours, 24},
                      ProperCase{TimeUnit::Hours, 3, TimeUnit::Minutes, 180},
                      ProperCase{TimeUnit::Minutes, 3, TimeUnit::Seconds, 180},
                      ProperCase{TimeUnit::Seconds, 0.1f, TimeUnit::Milliseconds, 100},
                      ProperCase{TimeUnit::Seconds, 0.2f, TimeUnit::Seconds, 0.2f},
                      ProperCase{TimeUnit::Milliseconds, 7200000, TimeUnit::Minutes, 120},
                      ProperCase{TimeUnit::Milliseconds, 14400000, TimeUnit::Hours, 4},
                      ProperCase{TimeUnit::Days, -10, TimeUnit::Weeks, -10.0f / 7},
                      ProperCase{TimeUnit::Minutes, -5, TimeUnit::Minutes, -5},
                      ProperCase{TimeUnit::Seconds, 0, TimeUnit::Milliseconds, 0}));

TEST(SerializableTimeSpan, TextFormGroupsThousandsInTheInvariantCulture) {
    // Rounding comes before formatting: 999.4 prints as 999 without a comma, and -0.4 must lose
    // its sign once it has become 0. In the last case "18" is the value 1 followed directly by the
    // unit code 8.
    struct Case {
        SerializableTimeSpan s;
        const char* text;
    } cases[] = {
        {{TimeUnit::Minutes, 30}, "30Minutes"},
        {{TimeUnit::Seconds, 1500}, "1,500Seconds"},
        {{TimeUnit::Milliseconds, 1234567}, "1,234,567Milliseconds"},
        {{TimeUnit::Days, -2000}, "-2,000Days"},
        {{TimeUnit::Hours, 2.5f}, "3Hours"},    // rounded, halves away from zero
        {{TimeUnit::Hours, -2.5f}, "-3Hours"},
        {{TimeUnit::Weeks, 0.4f}, "0Weeks"},
        {{TimeUnit::Weeks, -0.4f}, "0Weeks"},   // never "-0"
        {{TimeUnit::Days, 999.4f}, "999Days"},
        {{static_cast<TimeUnit>(8), 1}, "18"},  // an unknown unit prints its code
    };
    for (const Case& c : cases) EXPECT_EQ(c.s.ToString(), c.text);
}

TEST(SerializableTimeSpan, WholeValuesBelowOneThousandParseBackLargerOnesDoNot) {
    for (TimeUnit u : {TimeUnit::Weeks, TimeUnit::Days, TimeUnit::Hours, TimeUnit::Minutes, TimeUnit::Seconds,
                       TimeUnit::Milliseconds}) {
        // 999 is the largest whole value printed without a comma; 1000 becomes "1,000", which the
        // parser refuses. The loop covers all the units because each printed name has to be one
        // the parser knows.
        SerializableTimeSpan small(u, 999);
        SerializableTimeSpan back;
        ASSERT_TRUE(SerializableTimeSpan::TryParse(small.ToString(), back)) << small.ToString();
        EXPECT_EQ(back.Unit(), u);
        EXPECT_EQ(back.Value(), 999);
        EXPECT_FALSE(SerializableTimeSpan::TryParse(SerializableTimeSpan(u, 1000).ToString(), back));
    }
}

TEST(SerializableTimeSpan, SerialisesUnitAndValueByName) {
    SerializableTimeSpan s(TimeUnit::Hours, 1.5f);
    // The unit is saved as its number, 2 for Hours and 3 for Minutes, so renumbering the
    // enumeration would change the meaning of saved data. 1.5 is exact in binary, which keeps the
    // text comparison stable.
    EXPECT_EQ(engine::ToJson(s), R"({"unit":2,"value":1.5})");
    SerializableTimeSpan read;
    ASSERT_TRUE(engine::FromJson(R"({"unit":3,"value":30})", read));
    EXPECT_EQ(read.Unit(), TimeUnit::Minutes);
    EXPECT_EQ(read.Value(), 30);
}

TEST(SerializableTimeSpan, ConstantsHoldTheirValues) {
    EXPECT_EQ(SerializableTimeSpan::Zero.ToTimeSpan().count(), 0);
    // A year is a flat 365 days, with no leap day, and is held in days and not in a larger unit.
    EXPECT_EQ(SerializableTimeSpan::OneYear.Unit(), TimeUnit::Days);
    EXPECT_EQ(SerializableTimeSpan::OneYear.Value(), 365);
    EXPECT_EQ(SerializableTimeSpan::DaysInYear, 365);
    EXPECT_EQ(SerializableTimeSpan::DaysInWeek, 7);
}

}  // namespace

// Text forms of dates: the round trip, and dates far outside what a time point holds, which
// read as the nearest end of the range instead of wrapping.
#include <gtest/gtest.h>

#include "engine/core/Clock.h"

using engine::Clock;
using engine::LocalDate;
using engine::SystemTime;

namespace {

enum class Expect { Exact, Latest, Earliest, Refused };

struct TextCase {
    const char* text;
    Expect expect;
    LocalDate date{};  // Exact: the local date read
    int ms = 0;
};

TEST(ClockTest, ParseTextReadsClampsOrRefuses) {
    const TextCase cases[] = {
        {"2026-12-22T20:32:52.123", Expect::Exact, {2026, 12, 22, 20, 32, 52}, 123},
        {"2026-12-22T20:32:52", Expect::Exact, {2026, 12, 22, 20, 32, 52}, 0},
        {"2026-01-05T07:08:09.007", Expect::Exact, {2026, 1, 5, 7, 8, 9}, 7},
        // Before 1970 a fraction of a second belongs to the second written, not the next.
        {"1678-09-21T00:12:43.145", Expect::Exact, {1678, 9, 21, 0, 12, 43}, 145},
        {"1969-12-31T23:59:59.999", Expect::Exact, {1969, 12, 31, 23, 59, 59}, 999},
        {"9999-12-31T23:59:59.999", Expect::Latest},
        {"99999-06-01T12:00:00.000", Expect::Latest},
        {"99999999999999999999-01-01T00:00:00.000", Expect::Latest},
        {"2401-01-01T00:00:00.500", Expect::Latest},
        {"1000-01-01T00:00:00.000", Expect::Earliest},
        {"0001-01-01T00:00:00.999", Expect::Earliest},
        {"-5-01-01T00:00:00", Expect::Earliest},
        {"", Expect::Refused},
        {"now", Expect::Refused},
        {"2026-13-01T00:00:00.000", Expect::Refused},
        {"2026-12-00T00:00:00.000", Expect::Refused},
        {"2026-12-22T24:00:00.000", Expect::Refused},
        {"2026-12-22T20:32:52.1234", Expect::Refused},
        {"2026-12-22T20:32:52.", Expect::Refused},
        {"2026-12-22T20:32:52.123x", Expect::Refused},
        {"2026-12-22 20:32:52.123", Expect::Refused},
        {"2026-12-22T20:32", Expect::Refused},
        {"2026-+12-22T20:32:52", Expect::Refused},
        {"2026-12-22T20:32:99999999999999999999", Expect::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto t = Clock::ParseText(c.text);
        switch (c.expect) {
            case Expect::Refused: EXPECT_FALSE(t.has_value()); break;
            case Expect::Latest:
                ASSERT_TRUE(t.has_value());
                EXPECT_EQ(*t, Clock::Latest());
                break;
            case Expect::Earliest:
                ASSERT_TRUE(t.has_value());
                EXPECT_EQ(*t, Clock::Earliest());
                break;
            case Expect::Exact:
                ASSERT_TRUE(t.has_value());
                EXPECT_EQ(*t, Clock::FromLocal(c.date) + std::chrono::milliseconds(c.ms));
                EXPECT_EQ(Clock::ToText(*t), c.text[19] ? std::string(c.text) : std::string(c.text) + ".000");
                break;
        }
    }
}

// The game writes the clamped ends itself (a reminder set past the range); what it writes
// must read back as the same time, not as a date at the other end.
TEST(ClockTest, EndsOfTheRangeWriteAndReadBackAsThemselves) {
    for (SystemTime end : {Clock::Latest(), Clock::Earliest()}) {
        std::string text = Clock::ToText(end);
        SCOPED_TRACE(text);
        auto back = Clock::ParseText(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, end);
        EXPECT_EQ(Clock::FromLocal(Clock::ToLocal(end)), end);
    }
    // What the time point's own maximum writes (milliseconds past the last whole second)
    // reads as the latest time, in the future.
    auto fromMax = Clock::ParseText(Clock::ToText(SystemTime::max()));
    ASSERT_TRUE(fromMax.has_value());
    EXPECT_EQ(*fromMax, Clock::Latest());
    EXPECT_EQ(Clock::FromLocal({2300, 1, 1, 0, 0, 0}), Clock::Latest());
    EXPECT_EQ(Clock::FromLocal({1500, 1, 1, 0, 0, 0}), Clock::Earliest());
}

}  // namespace

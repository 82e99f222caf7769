/*
 * Turns an amount and a unit into whole milliseconds, and from there into other units. Conversion,
 * comparison, equality and hashing all work on the result of ToTimeSpan, not on the stored pair,
 * so values written in different units can be equal, and each of these can throw when the amount
 * is out of range. Parse reads the number first and then looks up the rest of the text in a fixed
 * table of spellings; TryParse wraps it. The ConvertTo family rewrites unit and value in place.
 */
#include "framework/core/SerializableTimeSpan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "engine/core/Format.h"

namespace zk {

namespace {

constexpr double kMsPerSecond = 1000.0;
constexpr double kMsPerMinute = 60.0 * kMsPerSecond;
constexpr double kMsPerHour = 60.0 * kMsPerMinute;
constexpr double kMsPerDay = 24.0 * kMsPerHour;

// A range test, so it relies on the unit codes being contiguous, with Weeks lowest and
// Milliseconds highest.
bool IsKnown(TimeUnit u) {
    auto c = static_cast<int32_t>(u);
    return c >= static_cast<int32_t>(TimeUnit::Weeks) && c <= static_cast<int32_t>(TimeUnit::Milliseconds);
}

// Amount x unit length in milliseconds; rounding happens once, on the product.
TimeSpan ToMilliseconds(double amount, double msPerUnit) {
    // For example, 1.5 hours is 1.5 x 3,600,000 = 5,400,000 ms.
    double ms = amount * msPerUnit;
    // 2^63 milliseconds is out of reach; stay clear of it so the cast is defined.
    if (!std::isfinite(ms) || std::fabs(ms) >= 9.2e18)
        throw std::overflow_error("duration out of range: " + engine::ToText(amount));
    return TimeSpan(std::llround(ms));
}

// One unit's accepted spellings. Rows shorter than nine leave empty views at the end, which the
// lookup in Parse has to skip.
struct UnitTexts {
    TimeUnit unit;
    std::array<std::string_view, 9> texts;
};
// Spellings must be lower case and without points, because Parse lowers the text and strips points
// before comparing. Whole texts are compared, so "m" does not catch "ms".
constexpr std::array<UnitTexts, 6> kUnitTexts{{
    {TimeUnit::Weeks, {"w", "week", "weeks"}},
    {TimeUnit::Days, {"d", "day", "days"}},
    {TimeUnit::Hours, {"h", "hour", "hours"}},
    {TimeUnit::Minutes, {"m", "min", "mins", "minute", "minutes"}},
    {TimeUnit::Seconds, {"s", "sec", "secs", "second", "seconds"}},
    {TimeUnit::Milliseconds,
     {"ms", "msec", "msecs", "msecond", "mseconds", "millisec", "millisecs", "millisecond", "milliseconds"}},
}};

std::string_view Trim(std::string_view s) {
    // The cast is needed because std::isspace is undefined for negative char values.
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

void RemoveAll(std::string& s, std::string_view what) {
    if (what.empty()) return;
    // The search resumes at the same index because the erase moves the following text there. An
    // empty pattern would match forever without erasing anything, hence the return above.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

[[noreturn]] void FormatError(std::string_view text, const char* why) {
    throw std::invalid_argument("not a duration (" + std::string(why) + "): \"" + std::string(text) + "\"");
}

// Thousands grouped with ",", as the invariant culture writes "#,0".
std::string Grouped(double rounded) {
    // The largest double has 309 digits before the point, so a finite value fits.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(rounded), std::chars_format::fixed, 0);
    std::string digits(buf, r.ptr);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever the digits still to come are a multiple of three: 1234567 gets one
        // with 6 left and one with 3 left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    // Amounts that round to zero print as "0", never "-0".
    if (rounded < 0) out.insert(out.begin(), '-');
    return out;
}

}  // namespace

std::string ToString(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Weeks: return "Weeks";
        case TimeUnit::Days: return "Days";
        case TimeUnit::Hours: return "Hours";
        case TimeUnit::Minutes: return "Minutes";
        case TimeUnit::Seconds: return "Seconds";
        case TimeUnit::Milliseconds: return "Milliseconds";
    }
    return std::to_string(static_cast<int32_t>(unit));
}

TimeSpan SerializableTimeSpan::ToTimeSpan() const {
    switch (unit) {
        // Weeks become days in single precision first, as the stored amount is a float.
        case TimeUnit::Weeks: return ToMilliseconds(static_cast<double>(value * 7.0f), kMsPerDay);
        case TimeUnit::Days: return ToMilliseconds(value, kMsPerDay);
        case TimeUnit::Hours: return ToMilliseconds(value, kMsPerHour);
        case TimeUnit::Minutes: return ToMilliseconds(value, kMsPerMinute);
        case TimeUnit::Seconds: return ToMilliseconds(value, kMsPerSecond);
        case TimeUnit::Milliseconds: return ToMilliseconds(value, 1.0);
    }
    return TimeSpan::zero();
}

float SerializableTimeSpan::ToTotalSeconds() const {
    return static_cast<float>(static_cast<double>(ToTimeSpan().count()) / kMsPerSecond);
}

float SerializableTimeSpan::ToTimeUnit(TimeUnit target) const {
    // Tested before converting, so an unknown target gives 0 even where the conversion would
    // throw.
    if (!IsKnown(target)) return 0;
    double ms = static_cast<double>(ToTimeSpan().count());
    switch (target) {
        case TimeUnit::Weeks: return static_cast<float>(ms / kMsPerDay / DaysInWeek);
        case TimeUnit::Days: return static_cast<float>(ms / kMsPerDay);
        case TimeUnit::Hours: return static_cast<float>(ms / kMsPerHour);
        case TimeUnit::Minutes: return static_cast<float>(ms / kMsPerMinute);
        case TimeUnit::Seconds: return static_cast<float>(ms / kMsPerSecond);
        case TimeUnit::Milliseconds: return static_cast<float>(ms);
    }
    return 0;
}

void SerializableTimeSpan::ConvertTo(TimeUnit target) {
    // Computed before either field changes, since ToTimeUnit reads both. If it throws, the object
    // is left as it was. The detour through whole milliseconds drops any finer fraction.
    float v = ToTimeUnit(target);
    unit = target;
    value = v;
}

void SerializableTimeSpan::ConvertToSeconds() { ConvertTo(TimeUnit::Seconds); }

void SerializableTimeSpan::ConvertToProperTimeUnit() {
    double ms = static_cast<double>(ToTimeSpan().count());
    double d = ms / kMsPerDay, h = ms / kMsPerHour, m = ms / kMsPerMinute, s = ms / kMsPerSecond;
    // Magnitudes are compared, so negative durations pick the same units. Apart from weeks the
    // limits are strict: exactly 24 hours stays in Hours, 90 minutes is only 1.5 hours and becomes
    // Minutes, and 100 ms becomes Milliseconds.
    if (std::fabs(d) >= DaysInWeek) ConvertTo(TimeUnit::Weeks);
    else if (std::fabs(d) > 1) ConvertTo(TimeUnit::Days);
    else if (std::fabs(h) > 3) ConvertTo(TimeUnit::Hours);
    else if (std::fabs(m) > 3) ConvertTo(TimeUnit::Minutes);
    else if (std::fabs(s) > 0.1) ConvertTo(TimeUnit::Seconds);
    else ConvertTo(TimeUnit::Milliseconds);
}

int SerializableTimeSpan::CompareTo(TimeSpan other) const {
    TimeSpan mine = ToTimeSpan();
    return mine < other ? -1 : (mine > other ? 1 : 0);
}

int SerializableTimeSpan::CompareTo(const SerializableTimeSpan& other) const {
    return CompareTo(other.ToTimeSpan());
}

int SerializableTimeSpan::CompareTo(const std::any& other) const {
    // The pointer form of any_cast gives null on a mismatch and does not throw. It matches exact
    // types, so another chrono duration, such as seconds, counts as a foreign type.
    if (const auto* s = std::any_cast<SerializableTimeSpan>(&other)) return CompareTo(*s);
    if (const auto* t = std::any_cast<TimeSpan>(&other)) return CompareTo(*t);
    return 1;
}

bool SerializableTimeSpan::Equals(const std::any& other) const {
    if (const auto* s = std::any_cast<SerializableTimeSpan>(&other)) return CompareTo(*s) == 0;
    if (const auto* t = std::any_cast<TimeSpan>(&other)) return CompareTo(*t) == 0;
    return false;
}

// Hashes the converted duration to agree with Equals: 60 minutes and 1 hour both hash 3,600,000.
size_t SerializableTimeSpan::GetHashCode() const { return std::hash<TimeSpan::rep>{}(ToTimeSpan().count()); }

std::string SerializableTimeSpan::ToString() const {
    // Infinity and NaN are handled before Grouped, which expects digits to group. The rounding
    // loses fractions: 1.5 hours prints as "2Hours".
    double v = value;
    std::string number;
    if (std::isnan(v)) number = "NaN";
    else if (std::isinf(v)) number = v > 0 ? "Infinity" : "-Infinity";
    else number = Grouped(std::round(v));  // std::round: halves away from zero
    // The zk:: is required, because the member ToString hides the free function of that name.
    return number + zk::ToString(unit);
}

SerializableTimeSpan SerializableTimeSpan::Parse(std::string_view text) {
    std::string_view trimmed = Trim(text);
    // NumRegex: the leading run of digits, points and minus signs.
    size_t n = 0;
    while (n < trimmed.size() && (std::isdigit(static_cast<unsigned char>(trimmed[n])) || trimmed[n] == '.' ||
                                  trimmed[n] == '-'))
        ++n;
    if (n == 0) FormatError(text, "no leading number");
    std::string_view numberText = trimmed.substr(0, n);

    float number = 0;
    auto [end, ec] = std::from_chars(numberText.data(), numberText.data() + numberText.size(), number);
    if (ec == std::errc::result_out_of_range && end == numberText.data() + numberText.size()) {
        // Out of single precision's range: too large is an error; too small is the number
        // single precision reads, which is 0 (Zero, whatever follows) or a subnormal.
        double wide = 0;
        auto [wideEnd, wideEc] = std::from_chars(numberText.data(), numberText.data() + numberText.size(), wide);
        // Out of range for a float means either huge or tiny, and comparing with 1 tells the two
        // apart.
        if (wideEc == std::errc() && std::fabs(wide) > 1) FormatError(text, "number out of single-precision range");
        if (wideEc == std::errc::result_out_of_range) {
            // Too large and too small for a double look alike, so the text decides: if the first
            // character other than "-" and "0" is a nonzero digit, the number is huge; if it is a
            // point, it is tiny.
            size_t digits = numberText.find_first_not_of("-0");
            if (digits != std::string_view::npos && numberText[digits] != '.')
                FormatError(text, "number out of single-precision range");
            wide = 0;  // below even double's range
        }
        number = static_cast<float>(wide);
        ec = std::errc();
    }
    // The whole run must be one number: "1.2.3" stops at the second point and "1-2" at the minus
    // sign, so both are rejected.
    if (ec != std::errc() || end != numberText.data() + numberText.size())
        FormatError(text, "malformed number");
    // Returned before the unit is read, so "0 min" comes back in Seconds.
    if (number == 0) return Zero;

    std::string unitText(text);
    // What remains after removing the number and all points is the unit: "3 m.s." becomes " m.s.",
    // then " ms", then "ms". A bare "30" leaves nothing and is rejected.
    RemoveAll(unitText, numberText);
    RemoveAll(unitText, ".");
    unitText = std::string(Trim(unitText));
    std::transform(unitText.begin(), unitText.end(), unitText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!unitText.empty())
        for (const auto& entry : kUnitTexts)
            for (std::string_view t : entry.texts)
                if (!t.empty() && t == unitText) return {entry.unit, number};
    FormatError(text, "unknown unit");
}

bool SerializableTimeSpan::TryParse(std::string_view text, SerializableTimeSpan& result) {
    try {
        // Success means only that the text was read. The amount is not converted here, so a huge
        // one can still throw later in ToTimeSpan.
        result = Parse(text);
        return true;
    } catch (const std::exception&) {
        result = Zero;
        return false;
    }
}

}  // namespace zk

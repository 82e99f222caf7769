#pragma once
// A duration written by people: an amount and a unit, as stored in settings assets and
// remote configuration ("30 min", "2 days"). Converts to an exact millisecond duration.
//
// Text form and parsing use the invariant culture: "," groups thousands, "." is the
// decimal point, whatever the process locale.
#include <any>
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"

namespace zk {

enum class TimeUnit : int32_t { Weeks = 0, Days = 1, Hours = 2, Minutes = 3, Seconds = 4, Milliseconds = 5 };

// The exact duration everything converts to: whole milliseconds.
using TimeSpan = std::chrono::milliseconds;

class SerializableTimeSpan {
public:
    static constexpr int DaysInYear = 365;
    static constexpr int DaysInWeek = 7;
    // A leading run of digits, points and minus signs.
    static constexpr std::string_view NumRegex = "^[-.0-9]+";
    static const SerializableTimeSpan Zero;
    static const SerializableTimeSpan OneYear;

    constexpr SerializableTimeSpan() = default;
    constexpr SerializableTimeSpan(TimeUnit unit, float value) : unit(unit), value(value) {}
    // Any exact duration: (Seconds, its total seconds).
    template <class Rep, class Period>
    explicit SerializableTimeSpan(std::chrono::duration<Rep, Period> d)
        : unit(TimeUnit::Seconds),
          value(static_cast<float>(std::chrono::duration<double>(d).count())) {}

    static SerializableTimeSpan CreateFromTotalWeeks(float v) { return {TimeUnit::Weeks, v}; }
    static SerializableTimeSpan CreateFromTotalDays(float v) { return {TimeUnit::Days, v}; }
    static SerializableTimeSpan CreateFromTotalHours(float v) { return {TimeUnit::Hours, v}; }
    static SerializableTimeSpan CreateFromTotalMinutes(float v) { return {TimeUnit::Minutes, v}; }
    static SerializableTimeSpan CreateFromTotalSeconds(float v) { return {TimeUnit::Seconds, v}; }
    static SerializableTimeSpan CreateFromTotalMilliseconds(float v) { return {TimeUnit::Milliseconds, v}; }

    TimeUnit Unit() const { return unit; }
    float Value() const { return value; }

    // value x unit length, rounded to the nearest millisecond (halves away from zero).
    // An unknown unit code gives zero. Throws std::overflow_error when the amount is not
    // finite or does not fit the duration type.
    TimeSpan ToTimeSpan() const;
    float ToTotalSeconds() const;
    // The duration in another unit; 0 for an unknown unit code.
    float ToTimeUnit(TimeUnit target) const;
    void ConvertTo(TimeUnit target);
    void ConvertToSeconds();
    // The largest unit in which the amount stays readable (25 hours -> 1.04 days).
    void ConvertToProperTimeUnit();

    // -1, 0 or 1, comparing converted durations.
    int CompareTo(const SerializableTimeSpan& other) const;
    int CompareTo(TimeSpan other) const;
    // A missing value or a value of any other type sorts before this one (1).
    int CompareTo(const std::any& other) const;
    // Equal when the converted durations are equal: (Minutes, 60) equals (Hours, 1).
    bool Equals(const std::any& other) const;
    size_t GetHashCode() const;

    bool operator==(const SerializableTimeSpan& o) const { return CompareTo(o) == 0; }
    bool operator==(TimeSpan o) const { return CompareTo(o) == 0; }
    std::strong_ordering operator<=>(const SerializableTimeSpan& o) const { return ToTimeSpan() <=> o.ToTimeSpan(); }
    std::strong_ordering operator<=>(TimeSpan o) const { return ToTimeSpan() <=> o; }

    // The amount rounded to a whole number with "," group separators, then the unit's
    // name: "30Minutes", "1,500Seconds". Texts of 1,000 or more do not parse back.
    std::string ToString() const;

    // "30 min", "1.5h", "-2 days", "3 m.s."; throws std::invalid_argument on bad text.
    static SerializableTimeSpan Parse(std::string_view text);
    // Parse without throwing: on failure result is Zero and the answer false.
    static bool TryParse(std::string_view text, SerializableTimeSpan& result);

    static void Reflect(engine::TypeTable<SerializableTimeSpan>& t) {
        t.Field("unit", &SerializableTimeSpan::unit);
        t.Field("value", &SerializableTimeSpan::value);
    }

private:
    TimeUnit unit = TimeUnit::Seconds;
    float value = 0;
};

inline constexpr SerializableTimeSpan SerializableTimeSpan::Zero{TimeUnit::Seconds, 0};
inline constexpr SerializableTimeSpan SerializableTimeSpan::OneYear{TimeUnit::Days, 365};

// The unit's name ("Weeks" ... "Milliseconds"); an unknown code gives its number.
std::string ToString(TimeUnit unit);

}  // namespace zk

template <>
struct std::hash<zk::SerializableTimeSpan> {
    size_t operator()(const zk::SerializableTimeSpan& s) const { return s.GetHashCode(); }
};

// Content may name these values as well as give their codes.
ZK_ENUM_NAMES(zk::TimeUnit, {"Weeks", zk::TimeUnit::Weeks}, {"Days", zk::TimeUnit::Days},
              {"Hours", zk::TimeUnit::Hours}, {"Minutes", zk::TimeUnit::Minutes}, {"Seconds", zk::TimeUnit::Seconds},
              {"Milliseconds", zk::TimeUnit::Milliseconds})

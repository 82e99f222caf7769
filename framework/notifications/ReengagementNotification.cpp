/*
 * Checks a notification's authored texts and works out when it is first due. Validate parses body,
 * delay, time and repeat once and stores the results; Schedule combines them with the current
 * local time, and IsValid accepts only a date still ahead. Date sums run on wall-clock seconds,
 * without time zones, so adding 24 hours keeps the same time of day across a clock change.
 */
#include "framework/notifications/ReengagementNotification.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "framework/core/SerializableTimeSpan.h"
#include "framework/user/UserData.h"

namespace zk {

namespace {
using std::chrono::milliseconds;

// Text of nothing but white space comes back empty. The casts are needed because isspace is
// undefined for negative char values.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// A duration text as the settings use it; nothing when it does not parse.
std::optional<milliseconds> ParseSpan(const std::string& text) {
    SerializableTimeSpan span;
    if (!SerializableTimeSpan::TryParse(text, span)) return std::nullopt;
    try {
        // Text that parses can still fail to convert; the exception is turned into the same empty
        // result as a parse failure.
        return span.ToTimeSpan();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls last. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to round down; doe then
    // stays within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February take back the year that the March-based count removed.
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}
long long WallSeconds(const engine::LocalDate& d) {
    return DaysFromCivil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day)) * 86400 +
           d.hour * 3600 + d.minute * 60 + d.second;
}
engine::LocalDate FromWallSeconds(long long s) {
    // Rounds down for times before 1970 so that rest is never negative: -1 gives day -1 and rest
    // 86399, which is 23:59:59 on 1969-12-31.
    long long days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    long long rest = s - days * 86400;
    engine::LocalDate d;
    CivilFromDays(days, d.year, d.month, d.day);
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<int>(rest % 60);
    return d;
}
engine::LocalDate NowLocal() { return engine::Clock::ToLocal(engine::Clock::Now()); }
}  // namespace

engine::LocalDate ReengagementNotification::AddWallClock(const engine::LocalDate& d, milliseconds span) {
    // Whole seconds only: a span of 1500 ms adds 1 second.
    return FromWallSeconds(WallSeconds(d) + span.count() / 1000);
}

bool ReengagementNotification::Before(const engine::LocalDate& a, const engine::LocalDate& b) {
    return WallSeconds(a) < WallSeconds(b);
}

// Accepts hours and minutes with optional seconds, and writes out only on success. "7:05" becomes
// 7 h 5 min 0 s, or 25500000 ms.
bool ReengagementNotification::ParseTimeOfDay(const std::string& text, milliseconds& out) {
    std::vector<int> parts;
    std::string t = Trim(text);
    size_t start = 0;
    while (true) {
        size_t colon = t.find(':', start);
        std::string piece = t.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty piece rejects texts such as "7:" or "7::05". The limit of two digits also keeps
        // stoi from overflowing.
        if (piece.empty() || piece.size() > 2 ||
            !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        parts.push_back(std::stoi(piece));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) return false;
    if (parts.size() == 2) parts.push_back(0);
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    out = std::chrono::hours(parts[0]) + std::chrono::minutes(parts[1]) + std::chrono::seconds(parts[2]);
    return true;
}

bool ReengagementNotification::Validate() {
    // The first result is kept, so changing the texts afterwards has no effect here.
    if (isValidated) return isValid;
    isValidated = true;
    // The checks stop at the first failure, so later ones may not have run and their results are
    // then not set.
    isValid = ValidateBody() && ValidateSchedule() && ValidateRepeat();
    return isValid;
}

bool ReengagementNotification::ValidateBody() {
    // The trimmed text replaces the authored one.
    body = Trim(body);
    return !body.empty();
}

bool ReengagementNotification::ValidateSchedule() {
    delay_ = milliseconds(0);
    if (!delay.empty()) {
        auto d = ParseSpan(delay);
        if (!d || d->count() < 0) {
            engine::Log::Warning("Fail to parse delay for " + delay);
            return false;
        }
        delay_ = *d;
    }
    // Without a time the delay alone decides; with one, both are used, the delay choosing the day.
    if (time.empty()) {
        type_ = NotificationType::Delayed;
        return true;
    }
    if (ParseTimeOfDay(time, time_)) {
        type_ = NotificationType::Timed;
        return true;
    }
    engine::Log::Warning("Fail to parse time for " + time);
    type_ = NotificationType::Undefined;
    return false;
}

// The form is an interval, optionally followed by "x" and a count, in either letter case. Empty
// text means a single occurrence.
bool ReengagementNotification::ValidateRepeat() {
    repeatCount_ = 1;
    repeatInterval_ = milliseconds(0);
    if (repeat.empty()) return true;
    std::string lower = repeat;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t x = lower.find('x');
    // With no "x" found, x is npos and substr takes the whole text as the interval.
    auto interval = ParseSpan(lower.substr(0, x));
    if (!interval || interval->count() <= 0) {
        engine::Log::Warning("Fail to parse repeat interval for " + repeat);
        return false;
    }
    repeatInterval_ = *interval;
    if (x == std::string::npos) {
        repeatCount_ = MaxRepeatCount;
        engine::Log::WarningF("Repeat Count {0}(MaxRepeatCount) is not recomended", MaxRepeatCount);
        return true;
    }
    std::string count = Trim(lower.substr(x + 1));
    int parsed = 0;
    auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), parsed);
    // The number must fill the whole text: "3a" stops at the "a" and is refused, as are empty text
    // and a value too large for int.
    bool whole = ec == std::errc() && p == count.data() + count.size() && !count.empty();
    // Parsing "3a" leaves 3 in parsed, so it is reset to fail the check below.
    if (!whole) parsed = 0;
    if (parsed < 1) {
        engine::Log::WarningF("The repeat count[{0}] is invalid", parsed);
        return false;
    }
    if (parsed > MaxRepeatCount) {
        engine::Log::WarningF("The repeat count[{0}] is more than {1}(MaxRepeatCount); {1} are scheduled", parsed,
                              MaxRepeatCount);
        parsed = MaxRepeatCount;
    }
    repeatCount_ = parsed;
    return true;
}

engine::LocalDate ReengagementNotification::Schedule() {
    Validate();
    engine::LocalDate now = NowLocal();
    switch (type_) {
        case NotificationType::Delayed: return AddWallClock(now, delay_);
        case NotificationType::Timed: {
            engine::LocalDate at = AddWallClock(now, delay_);
            // Only the date reached by the delay is kept. At 10:00 with time 09:00, no delay gives
            // 09:00 today, which is past and moves to tomorrow; a delay of 20 hours already lands
            // on tomorrow, so 09:00 there stands.
            at.hour = at.minute = at.second = 0;
            at = AddWallClock(at, time_);
            // A time equal to now is past as well: it could not be scheduled today.
            if (!Before(now, at)) at = AddWallClock(at, std::chrono::hours(24));
            return at;
        }
        case NotificationType::Undefined: break;
    }
    return UserData::MinDate;
}

bool ReengagementNotification::IsValid() {
    if (!Validate()) return false;
    // The date is computed afresh from the clock on each call. Checking Validate first matters,
    // since Schedule ignores its result and may still return a date when only the repeat text is
    // wrong.
    return Before(NowLocal(), Schedule());
}

}  // namespace zk

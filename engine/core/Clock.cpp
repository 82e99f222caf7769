#include "engine/core/Clock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace engine {

namespace {
std::mutex m;
// Holds a value just while the clock is faked; guarded by m.
std::optional<SystemTime> fake;
}  // namespace

SystemTime Clock::Now() {
    std::lock_guard<std::mutex> lock(m);
    return fake ? *fake : std::chrono::system_clock::now();
}
void Clock::SetFake(SystemTime t) {
    std::lock_guard<std::mutex> lock(m);
    fake = t;
}
void Clock::Advance(std::chrono::milliseconds d) {
    std::lock_guard<std::mutex> lock(m);
    // On the real clock this does nothing, as there is no fake to move.
    if (fake) *fake += d;
}
void Clock::ClearFake() {
    std::lock_guard<std::mutex> lock(m);
    fake.reset();
}
bool Clock::IsFake() {
    std::lock_guard<std::mutex> lock(m);
    return fake.has_value();
}

LocalDate Clock::ToLocal(SystemTime t) {
    // Floored: before 1970 a time with a fraction of a second lies in the second before the
    // one that rounding toward zero (to_time_t) gives.
    std::time_t tt = static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count());
    std::tm tm{};
    localtime_r(&tt, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace {
using Seconds = std::chrono::duration<long long>;
// The range dates are clamped to: whole seconds, one second inside the time points' own
// ends, so that adding the milliseconds of a text form can never leave it.
long long EarliestSecond() {
    return std::chrono::duration_cast<Seconds>(SystemTime::min().time_since_epoch()).count() + 1;
}
long long LatestSecond() {
    return std::chrono::duration_cast<Seconds>(SystemTime::max().time_since_epoch()).count() - 1;
}
SystemTime AtSecond(long long s) { return SystemTime(std::chrono::duration_cast<SystemTime::duration>(Seconds(s))); }

// Seconds since the epoch of a local date, or nothing when mktime cannot say.
std::optional<long long> LocalSeconds(const LocalDate& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    tm.tm_isdst = -1;
    errno = 0;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    return static_cast<long long>(t);
}
}  // namespace

SystemTime Clock::Earliest() { return AtSecond(EarliestSecond()); }
SystemTime Clock::Latest() { return AtSecond(LatestSecond()); }

SystemTime Clock::FromLocal(const LocalDate& d) {
    if (auto t = FromLocalInRange(d)) return *t;
    if (d.year < 1970) return Earliest();
    if (d.year > 1970) return Latest();
    return AtSecond(0);
}

std::optional<SystemTime> Clock::FromLocalInRange(const LocalDate& d) {
    // Far outside the range, the broken-down fields themselves could overflow in mktime.
    if (d.year < 1600 || d.year > 2400) return std::nullopt;
    auto t = LocalSeconds(d);
    if (!t || *t < EarliestSecond() || *t > LatestSecond()) return std::nullopt;
    return AtSecond(*t);
}

// Goes through calendar fields instead of subtracting hours, because a day with a daylight saving
// change is not 24 hours long.
SystemTime Clock::LocalMidnight(SystemTime t) {
    LocalDate d = ToLocal(t);
    d.hour = d.minute = d.second = 0;
    return FromLocal(d);
}

std::string Clock::ToText(SystemTime t) {
    LocalDate d = ToLocal(t);
    auto ms = std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    if (ms < 0) ms += 1000;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second, static_cast<int>(ms));
    return buf;
}

namespace {
// Reads up to the next non-digit: at least one digit, at most max_digits of them. A longer run
// of digits is read whole but saturates, so a far year clamps instead of overflowing.
bool ReadNumber(const char*& p, const char* end, int& out, int max_digits) {
    const char* start = p;
    long long v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        if (v < 100000000) v = v * 10 + (*p - '0');
        ++p;
    }
    if (p == start || p - start > max_digits) return false;
    out = static_cast<int>(v);
    return true;
}
bool Expect(const char*& p, const char* end, char c) {
    if (p == end || *p != c) return false;
    ++p;
    return true;
}
}  // namespace

std::optional<SystemTime> Clock::ParseText(const std::string& s) {
    LocalDate d;
    int ms = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    // The year may have any number of digits: it is clamped, never wrapped.
    if (!ReadNumber(p, end, d.year, 1 << 20)) return std::nullopt;
    if (negative) d.year = -d.year;
    if (!Expect(p, end, '-') || !ReadNumber(p, end, d.month, 2) || !Expect(p, end, '-') ||
        !ReadNumber(p, end, d.day, 2) || !Expect(p, end, 'T') || !ReadNumber(p, end, d.hour, 2) ||
        !Expect(p, end, ':') || !ReadNumber(p, end, d.minute, 2) || !Expect(p, end, ':') ||
        !ReadNumber(p, end, d.second, 2))
        return std::nullopt;
    if (p < end && (!Expect(p, end, '.') || !ReadNumber(p, end, ms, 3) || p != end)) return std::nullopt;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
        d.second > 60)
        return std::nullopt;
    // Clamped once, here: a date outside the range becomes its nearest end, and that end
    // (a whole second) writes and reads back as itself.
    auto t = FromLocalInRange(d);
    if (!t) return FromLocal(d);
    return *t + std::chrono::milliseconds(ms);
}

}  // namespace engine

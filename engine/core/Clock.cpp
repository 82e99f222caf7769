/*
 * Gives the wall-clock time, or a fake that stands still until moved, and converts between time
 * points, local calendar fields and text. The fake is shared by all threads under one mutex.
 * Conversions go through the C library's local time functions, so their results depend on the
 * process's time zone.
 */
#include "engine/core/Clock.h"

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
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // tm counts years from 1900 and months from 0: 126 and 11 become 2026 and 12.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

SystemTime Clock::FromLocal(const LocalDate& d) {
    if (auto t = FromLocalInRange(d)) return *t;
    // Reached when the date is out of range, so the year only has to tell which end is nearer:
    // 1500 gives the minimum, 3000 the maximum.
    return d.year < 1970 ? SystemTime::min() : SystemTime::max();
}

std::optional<SystemTime> Clock::FromLocalInRange(const LocalDate& d) {
    // Far outside the range, the broken-down fields themselves could overflow in mktime.
    if (d.year < 1600 || d.year > 2400) return std::nullopt;
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    // A negative value lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    using Seconds = std::chrono::duration<long long>;
    // The bounds lie one second inside the range, so converting whole seconds back to the clock's
    // finer ticks cannot overflow at either end.
    const long long lo = std::chrono::duration_cast<Seconds>(SystemTime::min().time_since_epoch()).count() + 1;
    const long long hi = std::chrono::duration_cast<Seconds>(SystemTime::max().time_since_epoch()).count() - 1;
    if (static_cast<long long>(t) < lo || static_cast<long long>(t) > hi) return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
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
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    if (ms < 0) ms += 1000;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second, static_cast<int>(ms));
    return buf;
}

std::optional<SystemTime> Clock::ParseText(const std::string& s) {
    LocalDate d;
    int ms = 0;
    int n = std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d.%d", &d.year, &d.month, &d.day, &d.hour,
                        &d.minute, &d.second, &ms);
    // Six fields are enough; without a fraction ms stays 0. Days are checked only up to 31, and
    // mktime carries the excess over: 2026-02-31 becomes 3 March. Second 60 passes as a leap
    // second and rolls into the next minute.
    if (n < 6 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 ||
        d.hour > 23 || d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 60 || ms < 0 ||
        ms > 999)
        return std::nullopt;
    return FromLocal(d) + std::chrono::milliseconds(ms);
}

}  // namespace engine

#pragma once
// Wall-clock dates (local time) with a fake for tests. Durations are std::chrono types.
#include <chrono>
#include <optional>
#include <string>

namespace engine {

using SystemTime = std::chrono::system_clock::time_point;
using Duration = std::chrono::duration<double>;  // seconds, for "time away" style payloads

struct LocalDate {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const LocalDate&) const = default;
};

class Clock {
public:
    static SystemTime Now();
    static void SetFake(SystemTime t);      // tests: time stands still at t until moved
    static void Advance(std::chrono::milliseconds d);
    static void ClearFake();
    static bool IsFake();
    static LocalDate ToLocal(SystemTime t);
    // The range dates are clamped to (about 1677-09-21 to 2262-04-11, whole seconds just
    // inside what a time point holds, so a few milliseconds more or less cannot wrap).
    static SystemTime Earliest();
    static SystemTime Latest();
    // Dates outside that range give the nearest end of it.
    static SystemTime FromLocal(const LocalDate& d);
    // Nothing for a date outside that range.
    static std::optional<SystemTime> FromLocalInRange(const LocalDate& d);
    // Start of the local day containing t.
    static SystemTime LocalMidnight(SystemTime t);
    // Round-trip text form of a time point: "2026-12-22T20:32:52.123" (local).
    static std::string ToText(SystemTime t);
    // Nothing for text not of that form; a date outside the range reads as its nearest end
    // (without the milliseconds), so the game's own rewrite of it reads back the same.
    static std::optional<SystemTime> ParseText(const std::string& s);
};

}  // namespace engine

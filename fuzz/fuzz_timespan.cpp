// Durations written by people ("30 min", "1.5h") as they come from settings and remote
// configuration: Parse either succeeds or raises std::invalid_argument, and what parses
// converts, compares and prints without crashing.
#include <any>
#include <stdexcept>
#include <string>

#include "framework/core/SerializableTimeSpan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    zk::SerializableTimeSpan s;
    if (!zk::SerializableTimeSpan::TryParse(text, s)) {
        try {
            (void)zk::SerializableTimeSpan::Parse(text);
            abort();  // TryParse refused what Parse accepts
        } catch (const std::invalid_argument&) {
        }
        return 0;
    }
    // Every conversion goes through ToTimeSpan, which refuses amounts beyond the duration
    // type with std::overflow_error; Parse accepts such amounts ("51515049902080 w").
    try {
        (void)s.ToTimeSpan();
        (void)(s <=> zk::SerializableTimeSpan::OneYear);
        (void)s.ToTotalSeconds();
        for (int u = 0; u <= 6; ++u) (void)s.ToTimeUnit(static_cast<zk::TimeUnit>(u));
        (void)s.GetHashCode();
        (void)s.CompareTo(std::any(zk::SerializableTimeSpan::Zero));
        (void)s.Equals(std::any(s));
        zk::SerializableTimeSpan p = s;
        p.ConvertToProperTimeUnit();
        (void)p.ToString();
        p.ConvertToSeconds();
    } catch (const std::overflow_error&) {
    }
    (void)s.ToString();
    return 0;
}

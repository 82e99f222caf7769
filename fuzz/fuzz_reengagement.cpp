// The re-engagement configuration (remote configuration "reengagement", or the manager's
// authored default): notifications with delays, times of day and repeat specs. The first
// byte picks the whole document or a single time of day; nothing may crash, and what is
// valid must schedule in the future with a repeat count in range.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/notifications/ReengagementRemoteConfig.h"
#include "fuzz/FuzzSupport.h"

namespace {
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_reengagement: %s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::FreshInput();
    std::string rest = fuzz::Text(data + 1, size - 1);
    if (data[0] % 2 == 1) {
        std::chrono::milliseconds ms{};
        if (zk::ReengagementNotification::ParseTimeOfDay(rest, ms) &&
            (ms.count() < 0 || ms >= std::chrono::hours(24)))
            Fail("a time of day outside the day");
        return 0;
    }
    auto config = zk::ReengagementRemoteConfig::Parse(rest);
    if (config) {
        const auto now = engine::Clock::ToLocal(engine::Clock::Now());
        for (auto* n : config->GetValidNotifications()) {
            // A written-out count past MaxRepeatCount ("1dx300") is capped to it; a bare
            // interval takes it.
            if (n->RepeatCount() < 1 || n->RepeatCount() > zk::ReengagementNotification::MaxRepeatCount)
                Fail("a repeat count out of range");
            if (n->repeat.find_first_of("xX") == std::string::npos && !n->repeat.empty() &&
                n->RepeatCount() != zk::ReengagementNotification::MaxRepeatCount)
                Fail("a bare repeat interval without the default count");
            if (n->RepeatInterval().count() < 0) Fail("a negative repeat interval");
            auto first = n->Schedule();
            if (zk::ReengagementNotification::Before(first, now)) Fail("a valid notification scheduled in the past");
            (void)zk::ReengagementNotification::AddWallClock(first, n->RepeatInterval() * n->RepeatCount());
        }
    }
    fuzz::ResetProcessState();
    return 0;
}

// The notification schedule (notifications.json) as the desktop package reads it at start:
// it loads, drops what fell due, and saves. An unreadable schedule is set aside byte for
// byte; a readable one saves and reloads as the same notifications.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/core/Files.h"
#include "fuzz/FuzzSupport.h"
#include "platform/notifications/DesktopNotifications.h"

namespace {
// Writes the input as the schedule file, opens it in one scheduler, adds a notification, then
// opens the file in a second scheduler and compares the pending lists. The file is all that links
// the two, so the first must be gone before the second starts. A broken expectation aborts, which
// the fuzzer reports as a crash.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_notifications: %s\n", what);
    std::abort();
}
std::unique_ptr<platform::DesktopNotifications> Open() {
    platform::DesktopNotifications::Options o;
    o.startWorker = false;
    o.show = [](const std::string&, const std::string&) { return true; };
    return std::make_unique<platform::DesktopNotifications>(o);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FreshInput();
    std::string text = fuzz::Text(data, size);
    auto path = platform::DesktopNotifications::FilePath();
    std::ofstream(path, std::ios::binary) << text;
    std::vector<platform::OneShotNotification> pending;
    {
        auto p = Open();
        p->Initialize({});
        pending = p->Pending();
        // The fake clock reads noon, so a fire time of 12:00:00 counts as due and 12:00:01 may
        // stay.
        for (auto& n : pending)
            if (engine::Clock::FromLocal(n.fireAt) <= engine::Clock::Now()) Fail("a due notification stayed pending");
        // The folder was emptied for this input, so a set-aside copy gets number 1.
        auto aside = path;
        aside += ".corrupt-1";
        if (std::filesystem::exists(aside)) {
            auto kept = engine::ReadFile(aside);
            if (!kept || *kept != text) Fail("the schedule set aside differs from the file");
            if (!pending.empty()) Fail("notifications kept from a schedule set aside");
        }
        // Due an hour ahead, so it is still pending on reload and gives the comparison an entry
        // even when the input held none.
        p->ScheduleOneShot({engine::Clock::ToLocal(engine::Clock::Now() + std::chrono::hours(1)), "t", "b", 5, 0});
        pending = p->Pending();
    }
    auto again = Open();
    again->Initialize({});
    auto reloaded = again->Pending();
    if (reloaded.size() != pending.size()) Fail("notifications lost on save and reload");
    // Matched by position, so order must survive too; the size check above keeps the index in
    // range.
    for (size_t i = 0; i < pending.size(); ++i)
        if (reloaded[i].id != pending[i].id || reloaded[i].title != pending[i].title ||
            reloaded[i].text != pending[i].text || reloaded[i].badge != pending[i].badge)
            Fail("a notification changed on save and reload");
    again.reset();
    fuzz::ResetProcessState();
    return 0;
}

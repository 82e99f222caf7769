#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "engine/core/Files.h"
#include "platform/notifications/DesktopNotifications.h"
#include "engine/core/Shutdown.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Threads.h"

namespace {

using engine::LocalDate;
using platform::DesktopNotifications;
using platform::OneShotNotification;

class DesktopNotificationsTest : public engine::testing::EngineTest {
protected:
    // A desktop package without its worker: due notifications are delivered by hand.
    std::unique_ptr<DesktopNotifications> Open(bool serviceAnswers = true) {
        DesktopNotifications::Options o;
        o.startWorker = false;
        // The return value says whether a notification service took the message. On false nothing
        // is added to shown, and the package writes the notification to the log instead. The
        // callback uses the fixture, so no package may outlive it.
        o.show = [this, serviceAnswers](const std::string& title, const std::string& text) {
            if (serviceAnswers) shown.push_back(title + "|" + text);
            return serviceAnswers;
        };
        return std::make_unique<DesktopNotifications>(o);
    }
    // Sets the fake clock to a local date and time.
    static void At(LocalDate d) { engine::Clock::SetFake(engine::Clock::FromLocal(d)); }
    static OneShotNotification N(int id, LocalDate at, std::string title = "Come back", std::string text = "Tap") {
        return {at, std::move(title), std::move(text), id, 0};
    }
    std::vector<std::string> shown;
};

TEST_F(DesktopNotificationsTest, TheScheduleOutlivesTheGameAndWhatFellDueIsLoggedAtTheNextLaunch) {
    At({2026, 1, 15, 12, 0, 0});
    {
        auto p = Open();
        p->Initialize({});
        p->ScheduleOneShot(N(1000000001, {2026, 1, 16, 12, 0, 0}, "Day one", "Tap to play!"));
        p->ScheduleOneShot(N(1000000002, {2026, 1, 18, 12, 0, 0}));
        p->ScheduleOneShot(N(1000000003, {2026, 1, 20, 12, 0, 0}));
        // With this one cancelled, the 16th and the 18th remain. The relaunch on the 17th falls
        // between them, so one is reported as missed and the other stays pending.
        p->Cancel(1000000003);
    }  // the game closes
    At({2026, 1, 17, 9, 0, 0});
    auto p = Open();
    // Opening alone loads nothing; the missed notification is reported by Initialize.
    EXPECT_FALSE(p->IsInitialized());
    p->Initialize({});
    EXPECT_TRUE(engine::Log::Contains(
        "Notification fell due while the game was closed: 1000000001 \"Day one\": \"Tap to play!\" at 2026-01-16T12:00:00"));
    EXPECT_FALSE(engine::Log::Contains("1000000002"));
    ASSERT_EQ(p->Pending().size(), 1u);
    EXPECT_EQ(p->Pending()[0].id, 1000000002);
    // Logged once: the next launch does not report it again.
    engine::Log::ClearCapture();
    auto again = Open();
    again->Initialize({});
    EXPECT_FALSE(engine::Log::Contains("fell due"));
}

TEST_F(DesktopNotificationsTest, DueNotificationsAreShownOrLoggedWhenNoServiceAnswers) {
    At({2026, 1, 15, 12, 0, 0});
    auto p = Open();
    p->Initialize({});
    p->ScheduleOneShot(N(1, {2026, 1, 15, 12, 30, 0}, "A", "a"));
    p->ScheduleOneShot(N(2, {2026, 1, 15, 13, 0, 0}, "B", "b"));
    EXPECT_EQ(p->DeliverDue(), 0);
    // A notification is due at its exact time, not only after it.
    At({2026, 1, 15, 12, 30, 0});
    EXPECT_EQ(p->DeliverDue(), 1);
    EXPECT_EQ(shown, std::vector<std::string>{"A|a"});

    // Starts at 12:30 from the saved schedule, where only notification 2 is left because the first
    // was delivered.
    auto quiet = Open(false);
    quiet->Initialize({});
    At({2026, 1, 15, 13, 0, 0});
    // A notification that could only be logged still counts as delivered and leaves the schedule,
    // so it is not tried again.
    EXPECT_EQ(quiet->DeliverDue(), 1);
    EXPECT_TRUE(engine::Log::Contains("Notification (no notification service answers): 2 \"B\": \"b\""));
    EXPECT_TRUE(quiet->Pending().empty());
}

TEST_F(DesktopNotificationsTest, ASameIdReplacesTheEarlierOne) {
    auto p = Open();
    p->Initialize({});
    p->ScheduleOneShot(N(7, {2026, 2, 1, 8, 0, 0}, "old"));
    p->ScheduleOneShot(N(7, {2026, 2, 2, 8, 0, 0}, "new"));
    ASSERT_EQ(p->Pending().size(), 1u);
    EXPECT_EQ(p->Pending()[0].title, "new");
}

// A batch is what the same calls one at a time leave, in one write of the file; a call that
// changes nothing writes nothing.
TEST_F(DesktopNotificationsTest, ABatchLeavesWhatOneCallEachWouldInOneWrite) {
    int writes = 0;
    // Saving ends with a rename onto the schedule's name, so counting those renames counts the
    // writes. Returning 0 lets the operation go ahead.
    engine::SetFileFaultHook([&](engine::FileOp op, const std::filesystem::path& f) {
        if (op == engine::FileOp::Rename && f.filename() == DesktopNotifications::FileName) ++writes;
        return 0;
    });
    // Id 2 comes twice, so the batch must also let the later entry replace the earlier one,
    // leaving three.
    const std::vector<OneShotNotification> batch{N(1, {2030, 1, 1, 8, 0, 0}), N(2, {2030, 1, 2, 8, 0, 0}),
                                                 N(3, {2030, 1, 3, 8, 0, 0}), N(2, {2030, 1, 4, 8, 0, 0}, "again")};
    auto single = Open();
    single->Initialize({});
    for (auto& n : batch) single->ScheduleOneShot(n);
    EXPECT_EQ(writes, 4);
    const auto oneByOne = single->Pending();
    // Empties the file, otherwise the next package would load these entries and the comparison
    // would prove nothing.
    single->CancelOneShots({1, 2, 3});

    writes = 0;
    auto p = Open();
    p->Initialize({});
    p->ScheduleOneShots(batch);
    p->ScheduleOneShots({});
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(p->Pending(), oneByOne);
    // Reads the file back, so the single write is known to hold the whole batch and not just the
    // memory of p.
    auto reread = Open();
    reread->Initialize({});
    EXPECT_EQ(reread->Pending(), oneByOne);

    writes = 0;
    // The unknown 99 is ignored while 1 and 2 are removed in one write. The next call matches
    // nothing and writes nothing.
    p->CancelOneShots({1, 2, 99});
    p->CancelOneShots({98, 99});
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(p->Pending().size(), 1u);
    EXPECT_EQ(p->Pending()[0].id, 3);
}

TEST_F(DesktopNotificationsTest, AnUnreadableScheduleIsMovedAsideNotLost) {
    auto file = DesktopNotifications::FilePath();
    // Valid JSON, but the id is a string where a number belongs, so the content is refused as a
    // schedule.
    ASSERT_TRUE(engine::WriteFileAtomic(file, "{\"notifications\": [{\"id\": \"x\"}]}"));
    auto p = Open();
    p->Initialize({});
    EXPECT_TRUE(p->Pending().empty());
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "not a notification schedule"));
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".corrupt-1"));
    // The damaged file no longer stands in the way: a new schedule can be saved and read back.
    p->ScheduleOneShot(N(1, {2030, 1, 1, 0, 0, 0}));
    auto reread = Open();
    reread->Initialize({});
    EXPECT_EQ(reread->Pending().size(), 1u);
}

TEST(DesktopNotificationsMarkupTest, ServedTextIsEscapedForAServiceThatRendersMarkup) {
    const std::pair<const char*, const char*> cases[] = {
        {"Tap to play!", "Tap to play!"},
        {"<a href=\"https://evil.example\">win</a>", "&lt;a href=&quot;https://evil.example&quot;&gt;win&lt;/a&gt;"},
        {"<img src='file:///home/me/.ssh/id_rsa'/>", "&lt;img src=&apos;file:///home/me/.ssh/id_rsa&apos;/&gt;"},
        {"Tom & Jerry &amp;", "Tom &amp; Jerry &amp;amp;"},  // entities in the text stay text
        {"<b>Bold</b> Grüße", "&lt;b&gt;Bold&lt;/b&gt; Grüße"},
        {"", ""},
    };
    for (auto [text, escaped] : cases) EXPECT_EQ(DesktopNotifications::EscapeMarkup(text), escaped) << text;
}

TEST_F(DesktopNotificationsTest, PushIsNotAvailable) {
    auto p = Open();
    p->EnablePush();
    EXPECT_TRUE(engine::Log::Contains("push notifications are not available on the desktop"));
}

// Berlin moves its clocks from 02:00 to 03:00 on 29 March 2026: 19:00 on the clock is
// still 19:00 after the change.
TEST_F(DesktopNotificationsTest, FiresAtTheLocalTimeAfterADaylightSavingChange) {
    const char* tz = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid after setenv.
    std::optional<std::string> saved = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the changed zone.
    tzset();
    At({2026, 3, 28, 20, 0, 0});
    auto p = Open();
    p->Initialize({});
    // Only 22 hours pass between these two clock times, not 23. A delay counted from the clock
    // difference would fire at 20:00.
    p->ScheduleOneShot(N(1, {2026, 3, 29, 19, 0, 0}));
    At({2026, 3, 29, 18, 59, 59});
    EXPECT_EQ(p->DeliverDue(), 0);
    At({2026, 3, 29, 19, 0, 0});
    EXPECT_EQ(p->DeliverDue(), 1);
    // The checks above are EXPECT, not ASSERT, so a failed one does not return before the zone is
    // put back.
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The way out of the process with the worker waiting for the next notification: the
// shutdown sequence joins it, the schedule stays for the next launch, and a package first
// initialised afterwards starts no worker.
TEST_F(DesktopNotificationsTest, TheShutdownSequenceJoinsTheWorkerAndKeepsTheSchedule) {
    At({2026, 1, 15, 12, 0, 0});
    const int before = engine::testing::ThreadCount();
    DesktopNotifications::Options o;
    o.show = [](const std::string&, const std::string&) { return true; };
    DesktopNotifications running(o);
    running.Initialize({});
    running.ScheduleOneShot(N(7, {2026, 1, 16, 9, 0, 0}));
    ASSERT_GT(engine::testing::ThreadCount(), before);

    engine::Shutdown::Run();
    EXPECT_LE(engine::testing::ThreadCountSettledTo(before), before);
    ASSERT_EQ(running.Pending().size(), 1u);
    DesktopNotifications late(o);
    late.Initialize({});
    EXPECT_EQ(late.Pending().size(), 1u) << "the schedule was kept on disk";
    EXPECT_LE(engine::testing::ThreadCount(), before);
}

}  // namespace

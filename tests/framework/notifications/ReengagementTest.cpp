/*
 * Drives the re-engagement manager through whole application lives: start it over a JSON list,
 * pause the application to schedule, resume to cancel, and restart over the same saved data. The
 * fixture swaps in a simulated notifications package that records calls, and a settable clock
 * makes fire times exact. The saved count links one life to the next, as a new manager uses it to
 * cancel what the last one left behind. Tests therefore set the clock and the saved data before
 * Start, and suspend only after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "framework/core/ApplicationStatusDetector.h"
#include "framework/notifications/ReengagementNotificationManager.h"
#include "framework/storage/IOUtility.h"
#include "engine/core/Files.h"
#include "platform/notifications/DesktopNotifications.h"
#include "platform/notifications/NotificationsSdks.h"
#include "tests/support/EngineTest.h"

namespace zk {
namespace {

using engine::LocalDate;
using Manager = ReengagementNotificationManager;
// The first notification of a suspension gets Id + 1, not Id, and the rest count up from there.
constexpr int Id = Manager::IdOffset;

struct Expected {
    LocalDate at;
    int id;
    std::string title, text;
    int badge = 0;
};

class ReengagementTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Install();
    }
    // Also called by Restart, so a new life begins with a package that has recorded no calls. A
    // test that changes a setting of the package must set it again after each restart.
    void Install() {
        package = std::make_shared<platform::SimulatedNotifications>();
        platform::NotificationsSdks::SetLocal(package);
    }
    // A manager over the given configuration JSON, initialised.
    Manager& Start(const std::string& json) {
        // The fields are set between Load and Init because Init acts on them. DefaultJson mode
        // makes a development build use the given JSON, and enablesOnInstall is off so that
        // starting depends on the package's permission alone.
        manager = Manager::Load();
        manager->defaultReengagementRemoteConfigJson = json;
        manager->showsDebugLog = true;
        manager->enablesOnInstall = false;
        manager->modeInDevelopmentBuild = Manager::Mode::DefaultJson;
        manager->Init();
        return *manager;
    }
    // A new process over the same data folder.
    void Restart() {
        // The manager is destroyed before the singletons are reset. Saved preferences survive
        // this, as the restart test relies on, while the captured log is emptied so that log
        // checks see only the new life.
        manager.reset();
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        engine::Log::ClearCapture();
        Install();
    }
    void Suspend() { ApplicationStatusDetector::Instance()->OnApplicationPause(true); }
    void Resume() { ApplicationStatusDetector::Instance()->OnApplicationPause(false); }
    static void At(LocalDate d) { engine::Clock::SetFake(engine::Clock::FromLocal(d)); }
    // Takes the inside of one entry, without its braces.
    static std::string One(const std::string& members) { return R"({"notifications":[{)" + members + "}]}"; }
    // The fallback of -1 tells a missing count from a stored 0.
    static int Stored() { return EncryptedPrefs::LoadEncryptedInt(Manager::ReengagementRemoteConfigKey, -1); }

    std::shared_ptr<platform::SimulatedNotifications> package;
    std::unique_ptr<Manager> manager;
};

void ExpectScheduled(const std::vector<platform::OneShotNotification>& got, const std::vector<Expected>& want) {
    // The lists are compared by position, so order matters. A wrong size returns from this helper
    // only; the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].fireAt, want[i].at);
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].title, want[i].title);
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].badge, want[i].badge);
    }
}

// Each row is one notification entry, suspended at a given wall-clock time. An empty expected list
// means the entry must be refused, and a warning, where given, must have been logged.
TEST_F(ReengagementTest, ScheduleTable) {
    struct Case {
        const char* name;
        std::string members;
        LocalDate suspendedAt;
        std::vector<Expected> scheduled;
        const char* warning = nullptr;
    };
    const LocalDate jan15noon{2026, 1, 15, 12, 0, 0};
    // Builds the expected run of a repeat with consecutive ids. With a step of one day, n = 3, a
    // first time of 16 January 12:00 and id Id + 1, it gives noon on the 16th, 17th and 18th with
    // Id + 1 to Id + 3.
    auto every = [](std::chrono::milliseconds step, int n, LocalDate first, int id, std::string title,
                    std::string text) {
        std::vector<Expected> out;
        for (int k = 0; k < n; ++k) {
            LocalDate d = ReengagementNotification::AddWallClock(first, k * step);
            out.push_back({d, id + k, title, text});
        }
        return out;
    };
    auto daily = [&](int n, LocalDate first, int id, std::string title, std::string text) {
        return every(std::chrono::hours(24), n, first, id, title, text);
    };
    // A time of day is applied to the day the delay lands on, and moves on a day only if the
    // result is not after the suspension. So 15 January 20:00 with "2d" and "19:00:30" gives 17
    // January 19:00:30, less than two full days later, while "0d" with "19:00" has already passed
    // at 20:00 and goes to the 16th. A repeat without a count, or with one above 100, gives 100
    // entries; a count below 1 or one that can't be read gives none.
    Case cases[] = {
        {"delay 1d", R"("title":"T","body":"B","delay":"1d")", jan15noon, {{{2026, 1, 16, 12, 0, 0}, Id + 1, "T", "B"}}},
        {"delay 90 min, badge", R"("title":"T","body":"B","delay":"90 min","badge":3)", jan15noon,
         {{{2026, 1, 15, 13, 30, 0}, Id + 1, "T", "B", 3}}},
        {"19:00, suspended at 20:00", R"("title":"T","body":"B","delay":"0d","time":"19:00")",
         {2026, 1, 15, 20, 0, 0}, {{{2026, 1, 16, 19, 0, 0}, Id + 1, "T", "B"}}},
        {"19:00, suspended at 18:00", R"("title":"T","body":"B","delay":"0d","time":"19:00")",
         {2026, 1, 15, 18, 0, 0}, {{{2026, 1, 15, 19, 0, 0}, Id + 1, "T", "B"}}},
        // Neither before nor after now: it moves to the next day rather than being lost.
        {"19:00, suspended at 19:00", R"("title":"T","body":"B","time":"19:00")", {2026, 1, 15, 19, 0, 0},
         {{{2026, 1, 16, 19, 0, 0}, Id + 1, "T", "B"}}},
        {"19:00:30 after a 2d delay", R"("title":"T","body":"B","delay":"2d","time":"19:00:30")",
         {2026, 1, 15, 20, 0, 0}, {{{2026, 1, 17, 19, 0, 30}, Id + 1, "T", "B"}}},
        {"time over the month's end", R"("title":"T","body":"B","time":"8:05")", {2026, 1, 31, 9, 0, 0},
         {{{2026, 2, 1, 8, 5, 0}, Id + 1, "T", "B"}}},
        {"repeat 1dx3", R"("title":"T","body":"B","delay":"1d","repeat":"1dx3")", jan15noon,
         daily(3, {2026, 1, 16, 12, 0, 0}, Id + 1, "T", "B")},
        {"repeat in capitals with spaces", R"("title":"T","body":"B","delay":"1d","repeat":"1DX 2")", jan15noon,
         daily(2, {2026, 1, 16, 12, 0, 0}, Id + 1, "T", "B")},
        {"repeat 1d: a hundred", R"("title":"T","body":"B","delay":"1d","repeat":"1d")", jan15noon,
         daily(100, {2026, 1, 16, 12, 0, 0}, Id + 1, "T", "B"), "Repeat Count 100(MaxRepeatCount) is not recomended"},
        // A served count is cut to the same hundred.
        {"repeat 1sx300000", R"("title":"T","body":"B","delay":"1d","repeat":"1sx300000")", jan15noon,
         every(std::chrono::seconds(1), 100, {2026, 1, 16, 12, 0, 0}, Id + 1, "T", "B"),
         "The repeat count[300000] is more than 100(MaxRepeatCount); 100 are scheduled"},
        {"repeat 1dx101", R"("title":"T","body":"B","delay":"1d","repeat":"1dx101")", jan15noon,
         daily(100, {2026, 1, 16, 12, 0, 0}, Id + 1, "T", "B"), "The repeat count[101] is more than 100"},
        {"repeat 1dx0", R"("title":"T","body":"B","delay":"1d","repeat":"1dx0")", jan15noon, {},
         "The repeat count[0] is invalid"},
        {"repeat 1dx-2", R"("title":"T","body":"B","delay":"1d","repeat":"1dx-2")", jan15noon, {},
         "The repeat count[-2] is invalid"},
        {"repeat 1dxmany", R"("title":"T","body":"B","delay":"1d","repeat":"1dxmany")", jan15noon, {},
         "The repeat count[0] is invalid"},
        {"repeat 0dx3", R"("title":"T","body":"B","delay":"1d","repeat":"0dx3")", jan15noon, {},
         "Fail to parse repeat interval for 0dx3"},
        {"delay soon", R"("title":"T","body":"B","delay":"soon")", jan15noon, {}, "Fail to parse delay for soon"},
        {"delay -1d", R"("title":"T","body":"B","delay":"-1d")", jan15noon, {}, "Fail to parse delay for -1d"},
        {"time 25:00", R"("title":"T","body":"B","time":"25:00")", jan15noon, {}, "Fail to parse time for 25:00"},
        {"time noon", R"("title":"T","body":"B","time":"noon")", jan15noon, {}, "Fail to parse time for noon"},
        {"no title", R"("body":"  Come back!  ","delay":"1d")", jan15noon,
         {{{2026, 1, 16, 12, 0, 0}, Id + 1, "Come back!", "Tap to play!"}}},
        {"blank body", R"("title":"T","body":"  \n ","delay":"1d")", jan15noon, {}},
        {"empty delay", R"("title":"T","body":"B")", jan15noon, {}},
        {"zero delay", R"("title":"T","body":"B","delay":"0s")", jan15noon, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets a new life, so ids, calls and log lines of the row before can't satisfy
        // its checks.
        Restart();
        // Set before the suspension, since fire times are worked out from the clock at that
        // moment.
        At(c.suspendedAt);
        Start(One(c.members));
        Suspend();
        ExpectScheduled(package->Scheduled(), c.scheduled);
        // Without a valid notification nothing is subscribed, so nothing is stored.
        EXPECT_EQ(Stored(), c.scheduled.empty() ? -1 : static_cast<int>(c.scheduled.size()));
        if (c.warning) {
            EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, c.warning));
        }
        Resume();
    }
}

TEST_F(ReengagementTest, IdsFollowOnAndTheStoredCountCancelsExactlyThoseAfterARestart) {
    // A takes two ids and B three. X has a blank body, so it is left out and must not leave a gap
    // in the numbers.
    Start(R"({"notifications":[
        {"title":"A","body":"a","delay":"1h","repeat":"1dx2"},
        {"title":"X","body":"","delay":"1h"},
        {"title":"B","body":"b","delay":"2h","repeat":"12hx3"}]})");
    // Said in one line by title, not as the configuration's JSON.
    EXPECT_TRUE(engine::Log::Contains("2 valid reengagement notifications: \"A\", \"B\"."));
    // The JSON above contains line breaks, so one in a log entry would mean the configuration was
    // printed as it stands.
    for (const auto& e : engine::Log::Captured()) EXPECT_EQ(e.text.find('\n'), std::string::npos) << e.text;
    Suspend();
    std::vector<int> ids;
    for (auto& n : package->Scheduled()) ids.push_back(n.id);
    EXPECT_EQ(ids, (std::vector<int>{Id + 1, Id + 2, Id + 3, Id + 4, Id + 5}));
    // The third firing of B comes 2 h + 2 x 12 h = 26 h after the suspension, which places the
    // fixture's clock at noon on 15 January.
    EXPECT_EQ(package->Scheduled()[4].fireAt, (LocalDate{2026, 1, 16, 14, 0, 0}));
    EXPECT_TRUE(engine::Log::Contains("Schedule and save 5 notifications in total."));

    Restart();  // killed while in the background
    EXPECT_EQ(Stored(), 5);
    // The new list would schedule only one notification, yet all five old ids must be cancelled:
    // the number comes from the stored count, not from the current configuration.
    Start(R"({"notifications":[{"title":"A","body":"a","delay":"1h"}]})");
    std::vector<int> want{Id + 1, Id + 2, Id + 3, Id + 4, Id + 5};
    EXPECT_EQ(package->Ids("Hide"), want);
    EXPECT_EQ(package->Ids("Cancel"), want);
    EXPECT_FALSE(EncryptedPrefs::HasEncryptedKey(Manager::ReengagementRemoteConfigKey));
    Restart();
    EXPECT_FALSE(EncryptedPrefs::HasEncryptedKey(Manager::ReengagementRemoteConfigKey)) << "the deletion is saved";
}

// However many notifications a configuration lists, one suspension schedules at most the
// cap, and a stored count larger than the cap (an edited prefs.json) cancels no more.
TEST_F(ReengagementTest, TheTotalAndTheStoredCountAreCapped) {
    constexpr int Cap = Manager::MaxScheduledNotifications;
    std::string list;
    // One entry more than fills the cap: with a cap of 1000 and 100 repeats each, 11 entries ask
    // for 1100 notifications.
    for (int i = 0; i < Cap / ReengagementNotification::MaxRepeatCount + 1; ++i)
        list += std::string(i ? "," : "") + R"({"title":"T","body":"B","delay":"1h","repeat":"1hx100"})";
    Start(R"({"notifications":[)" + list + "]}");
    Suspend();
    ASSERT_EQ(package->Scheduled().size(), static_cast<size_t>(Cap));
    EXPECT_EQ(package->Scheduled().back().id, Id + Cap);
    EXPECT_EQ(Stored(), Cap);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "only the first 1000 are scheduled"));
    Resume();
    EXPECT_EQ(package->Ids("Cancel").size(), static_cast<size_t>(Cap));

    struct Case {
        int stored;
        size_t cancelled;
    };
    // The first three counts lie above the cap, up to the largest int, where even adding 1 would
    // overflow; the count must be cut before ids are made from it. The last one, 3, is used as it
    // is and gives no warning.
    for (const Case c : {Case{Cap + 1, Cap}, Case{2000000000, Cap}, Case{2147483647, Cap}, Case{3, 3}}) {
        SCOPED_TRACE(c.stored);
        Restart();
        // Written between Restart and Start because the manager reads the count while starting.
        // Nothing is suspended here, so the cancellations seen come from the start alone.
        EncryptedPrefs::SaveEncryptedInt(Manager::ReengagementRemoteConfigKey, c.stored);
        Start(One(R"("title":"T","body":"B","delay":"1h")"));
        EXPECT_EQ(package->Ids("Cancel").size(), c.cancelled);
        EXPECT_EQ(package->Ids("Cancel").back(), Id + static_cast<int>(c.cancelled));
        EXPECT_EQ(engine::Log::Contains(engine::LogLevel::Warning, "is more than is ever scheduled"),
                  c.stored > Cap);
    }
}

TEST_F(ReengagementTest, ResumingCancelsWhatTheLastSuspensionScheduled) {
    Start(One(R"("title":"T","body":"B","delay":"1d","repeat":"1dx2")"));
    EXPECT_TRUE(package->Ids("Cancel").empty()) << "no stored count at start: nothing to cancel";
    Suspend();
    Resume();
    EXPECT_EQ(package->Ids("Cancel"), (std::vector<int>{Id + 1, Id + 2}));
    Suspend();
    // The simulated package keeps cancelled notifications in this list, so two suspensions of two
    // add up to 4. The cancelled ids below add up the same way.
    EXPECT_EQ(package->Scheduled().size(), 4u) << "scheduled again at the next suspension";
    Resume();
    EXPECT_EQ(package->Ids("Cancel").size(), 4u);
}

// On the desktop the schedule is a file: a suspension that schedules four reminders writes it
// once, and so does the resume that cancels them; what was scheduled is all in it.
TEST_F(ReengagementTest, TheDesktopScheduleFileIsWrittenOncePerSuspensionAndResume) {
    platform::DesktopNotifications::Options o;
    o.startWorker = false;
    auto desktop = std::make_shared<platform::DesktopNotifications>(o);
    // Replaces the simulated package from SetUp, and does so before Start so that the manager
    // works with this one from the beginning.
    platform::NotificationsSdks::SetLocal(desktop);
    int writes = 0;
    // Counts renames onto the schedule file, taking one rename as one finished write. The check of
    // the file name leaves out other files, such as the saved preferences.
    engine::SetFileFaultHook([&](engine::FileOp op, const std::filesystem::path& f) {
        if (op == engine::FileOp::Rename && f.filename() == platform::DesktopNotifications::FileName) ++writes;
        return 0;
    });
    Start(One(R"("title":"T","body":"B","delay":"1d","repeat":"1dx4")"));
    // Writes made while starting don't count; only those of the suspension do.
    writes = 0;
    Suspend();
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(desktop->Pending().size(), 4u);
    EXPECT_EQ(desktop->Pending()[3].id, Id + 4);
    writes = 0;
    Resume();
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(desktop->Pending().empty());
    // The hook refers to the local counter, so it is removed while that still exists.
    engine::SetFileFaultHook({});
}

// Two kinds of failure are told apart by the log: text that is no JSON object gives "NO
// reengagement notifications.", while an object without a usable entry gives "NO valid". One bad
// entry does not spoil the list. In the row of wrong types, the unreadable badge does not cost its
// notification, so two entries are valid and give 1 + 2 = 3 scheduled.
TEST_F(ReengagementTest, BadConfigurationJson) {
    struct Case {
        const char* name;
        std::string json;
        size_t scheduled;
        const char* log;
    } cases[] = {
        {"not JSON", "{notifications: [", 0, "NO reengagement notifications."},
        {"an array", "[1, 2]", 0, "NO reengagement notifications."},
        {"empty", "", 0, "NO reengagement notifications."},
        {"no notifications member", R"({"other": 1})", 0, "NO valid reengagement notifications. The config may be wrong."},
        {"notifications not a list", R"({"notifications": "soon"})", 0, "NO valid reengagement notifications."},
        {"missing members only", R"({"notifications":[{}]})", 0, "NO valid reengagement notifications."},
        {"entries of every wrong type, one good",
         R"({"notifications":[7, "x", null, {"body": 5, "delay":"1d"}, {"body":"b","delay": 3},
            {"body":"b","badge":"many","delay":"1d"}, {"body":"ok","delay":"1d","repeat":"1dx2"}]})",
         3, "2 valid reengagement notifications:"},
        {"invalid ones skipped, the rest scheduled",
         R"({"notifications":[{"body":"b","delay":"-1d"},{"body":"b","time":"7pm"},{"body":"b","delay":"1d"}]})", 1,
         "1 valid reengagement notifications:"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Start(c.json);
        Suspend();
        EXPECT_EQ(package->Scheduled().size(), c.scheduled);
        EXPECT_TRUE(engine::Log::Contains(c.log));
        // A list without a valid entry leaves no configuration at all, rather than an empty one.
        EXPECT_EQ(manager->Config() != nullptr, c.scheduled > 0);
        if (c.scheduled == 0) {
            EXPECT_EQ(Stored(), -1) << "nothing subscribed, nothing stored";
        }
        Resume();
    }
}

TEST_F(ReengagementTest, StartsOnlyWhenAllowedOrAskedToOnInstall) {
    package->allowed = false;
    Start(One(R"("body":"B","delay":"1d")"));
    // Without permission the package is not called even once, so it is not initialised either.
    EXPECT_TRUE(package->Calls().empty());
    Suspend();
    EXPECT_TRUE(package->Scheduled().empty());
    Resume();

    // The restart installs a new package, so the permission has to be refused again for the second
    // half.
    Restart();
    package->allowed = false;
    manager = Manager::Load();
    // Set by hand because Start would turn it off. With it on, the manager initialises the package
    // although permission is still refused.
    manager->enablesOnInstall = true;
    manager->defaultReengagementRemoteConfigJson = One(R"("body":"B","delay":"1d")");
    manager->Init();
    ASSERT_FALSE(package->Calls("Initialize").empty());
    EXPECT_EQ(package->Calls("Initialize")[0].settings.firstId, 0);
    EXPECT_TRUE(package->Calls("Initialize")[0].settings.handleReceivedNotifications);
    EXPECT_FALSE(package->Calls("Initialize")[0].settings.incrementalIds);
    EXPECT_EQ(package->Calls("EnablePush").size(), 1u);
    Suspend();
    EXPECT_EQ(package->Scheduled().size(), 1u);
}

// With manual initialisation the package stays unready until the test completes it. A suspension
// before that schedules nothing, and completing it must load the list without a second Init.
TEST_F(ReengagementTest, NothingLoadsBeforeThePackageIsInitialised) {
    package->initMode = platform::SimulatedNotifications::InitMode::Manual;
    Start(One(R"("body":"B","delay":"1d")"));
    EXPECT_EQ(manager->Config(), nullptr);
    Suspend();
    EXPECT_TRUE(package->Scheduled().empty());
    Resume();
    EXPECT_TRUE(package->CompleteInitialization());
    ASSERT_NE(manager->Config(), nullptr);
    EXPECT_EQ(package->Calls("EnablePush").size(), 1u);
    Suspend();
    EXPECT_EQ(package->Scheduled().size(), 1u);
}

// The return value tells whether the default text holds a valid notification. It can be asked of a
// manager that has not started and must not change what a suspension schedules; a blank body makes
// the answer false.
TEST_F(ReengagementTest, DecodingTheDefaultJsonKeepsNothing) {
    package->allowed = false;  // not started
    Start(One(R"("body":"B","delay":"1d")"));
    EXPECT_TRUE(manager->DecodeDefaultReengagementRemoteConfigJson());
    EXPECT_EQ(manager->Config(), nullptr);
    Suspend();
    EXPECT_TRUE(package->Scheduled().empty());
    manager->defaultReengagementRemoteConfigJson = One(R"("body":"","delay":"1d")");
    EXPECT_FALSE(manager->DecodeDefaultReengagementRemoteConfigJson());
}

// Berlin moves its clocks from 02:00 to 03:00 on 29 March 2026.
class DaylightSavingTest : public ReengagementTest {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied into a string because the pointer from getenv may no longer hold after setenv. An
        // unset variable is kept as nullopt, so that TearDown removes it again instead of leaving
        // it empty.
        savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library take up the new zone, before the base fixture or the test converts
        // any local time.
        tzset();
        ReengagementTest::SetUp();
    }
    void TearDown() override {
        ReengagementTest::TearDown();
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        // Without this, later tests in the same process could go on converting times with Berlin's
        // rules.
        tzset();
    }
    std::optional<std::string> savedTz;
};

TEST_F(DaylightSavingTest, TimesOfDayStayOnTheClockAcrossTheChange) {
    // The evening before the change. 19:00 has passed, so the first repeat falls on the 29th, the
    // day of the change.
    At({2026, 3, 28, 20, 0, 0});
    Start(R"({"notifications":[{"title":"T","body":"B","time":"19:00","repeat":"1dx3"},
                               {"title":"D","body":"d","delay":"1d"}]})");
    Suspend();
    // Neither the time of day nor the delay shifts by an hour. The "1d" delay from 20:00 ends at
    // 20:00 the next day, although only 23 hours pass in between.
    ExpectScheduled(package->Scheduled(), {{{2026, 3, 29, 19, 0, 0}, Id + 1, "T", "B"},
                                           {{2026, 3, 30, 19, 0, 0}, Id + 2, "T", "B"},
                                           {{2026, 3, 31, 19, 0, 0}, Id + 3, "T", "B"},
                                           {{2026, 3, 29, 20, 0, 0}, Id + 4, "D", "d"}});
    // The first one fires 22 hours of real time later: the clock skipped an hour.
    auto away = engine::Clock::FromLocal(package->Scheduled()[0].fireAt) - engine::Clock::Now();
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::hours>(away).count(), 22);
}

}  // namespace
}  // namespace zk

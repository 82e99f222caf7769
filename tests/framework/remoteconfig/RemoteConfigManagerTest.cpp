/*
 * Checks how the manager turns the answers of a service into reports, activated values and typed
 * readings, using a simulated service instead of a network. A fetch waits for analytics to start,
 * then asks the service, and its outcome reaches the callback while later frames run. Fetched
 * values become readable after activation, so tests often read a key before and after that step.
 * Time passes when the host runs frames, which lets deadlines be tested without real waiting.
 */
#include <gtest/gtest.h>

#include "RemoteConfigTestBase.h"
#include "engine/core/Time.h"
#include "engine/rope/RopeCollisionMaterial.h"
#include "platform/consent/ConsentPlugin.h"

namespace {

using zk::RemoteConfigManager;
using platform::FetchOrigin;
using platform::TaskStatus;
using State = RemoteConfigManager::FetchStateForABTest;
using namespace std::chrono_literals;

class RemoteConfigManagerTest : public zk::testing::RemoteConfigTest {};

// Without a callback no request is sent either, even though analytics has started and nothing else
// holds it back.
TEST_F(RemoteConfigManagerTest, AFetchWithoutCallbackDoesNothing) {
    StartAnalytics();
    Rc().FetchAsync(nullptr);
    Rc().FetchAsync(1h, 5s, nullptr);
    host->RunFrames(5);
    EXPECT_TRUE(sim->fetches.empty());
}

TEST_F(RemoteConfigManagerTest, OutcomesAreReportedOnceOnALaterUpdate) {
    struct Case {
        TaskStatus status;
        platform::SimulatedRemoteConfig::Mode mode;
        Error expected;
    };
    // Immediate and OnOtherThread differ in when and where the service completes. The manager has
    // to hide that difference, so both must lead to one report on a later frame.
    const Case cases[] = {
        {TaskStatus::RanToCompletion, platform::SimulatedRemoteConfig::Mode::Immediate, Error::None},
        {TaskStatus::RanToCompletion, platform::SimulatedRemoteConfig::Mode::OnOtherThread, Error::None},
        {TaskStatus::Canceled, platform::SimulatedRemoteConfig::Mode::OnOtherThread, Error::Canceled},
        {TaskStatus::Faulted, platform::SimulatedRemoteConfig::Mode::Immediate, Error::Faulted},
    };
    StartAnalytics();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        reports.clear();
        sim->mode = c.mode;
        sim->result.status = c.status;
        Rc().FetchAsync(Recorder());
        EXPECT_TRUE(reports.empty()) << "reported inside the call";
        // Without waiting for the thread, the frame below could run before the answer exists, and
        // the test would fail at random.
        sim->JoinThreads();  // the answer has been handed over
        host->RunFrame();
        ASSERT_EQ(reports.size(), 1u);
        // The default limit is 30 s. Running 40 s shows that the deadline of a finished fetch no
        // longer reports anything.
        host->RunSeconds(40);  // past the deadline: no second report
        EXPECT_EQ(reports, std::vector<Error>{c.expected});
    }
}

// The limit covers the wait for analytics as well as the download. At 29.9 s the fetch is still
// waiting, at 31.1 s it has timed out, and starting analytics afterwards must not revive it.
TEST_F(RemoteConfigManagerTest, AnalyticsStartingAfterTheLimitTimesOutWithoutARequest) {
    Rc().FetchAsync(Recorder());  // default limit: 30 s
    host->RunSeconds(29.9);
    EXPECT_TRUE(reports.empty());
    host->RunSeconds(1.2);
    EXPECT_EQ(reports, std::vector<Error>{Error::Timeout});
    StartAnalytics();
    host->RunSeconds(5);
    EXPECT_TRUE(sim->fetches.empty());
    EXPECT_EQ(reports.size(), 1u);
}

// A limit of 0 turns the deadline off. After 120 s, four times the default limit, the fetch is
// still waiting, and it goes out once analytics starts.
TEST_F(RemoteConfigManagerTest, ALimitOfZeroWaitsForAnalyticsWithoutEnd) {
    Rc().FetchAsync(0ms, 0ms, Recorder());
    host->RunSeconds(120);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(sim->fetches.empty());
    StartAnalytics();
    host->RunFrames(2);
    EXPECT_EQ(sim->fetches.size(), 1u);
    EXPECT_EQ(reports, std::vector<Error>{Error::None});
}

// The deadline runs on the unpaused clock: a paused game (time scale 0) still gets its one
// report, and an answer after the deadline is ignored.
TEST_F(RemoteConfigManagerTest, AStalledServiceTimesOutExactlyOnceAlsoWhilePaused) {
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        reports.clear();
        engine::Time::SetTimeScale(scale);
        StartAnalytics();
        // In this mode the simulation keeps the request open until CompletePending(), which allows
        // an answer after the deadline.
        sim->mode = platform::SimulatedRemoteConfig::Mode::Manual;
        Rc().FetchAsync(0ms, 10s, Recorder());
        ASSERT_EQ(sim->Pending(), 1u);
        // The limit is 10 s: 9.5 s brings no report, and one more second makes 10.5 s and brings
        // the timeout. The numbers are the same at time scale 0.
        host->RunSeconds(9.5);
        EXPECT_TRUE(reports.empty());
        host->RunSeconds(1);
        EXPECT_EQ(reports, std::vector<Error>{Error::Timeout});
        sim->CompletePending();  // the late answer
        host->RunFrames(3);
        EXPECT_EQ(reports, std::vector<Error>{Error::Timeout});
    }
}

TEST_F(RemoteConfigManagerTest, ActivationAfterAFailedFetchStillActivatesEarlierValues) {
    StartAnalytics();
    sim->serverValues = {{"lives", "5"}};
    Rc().FetchAsync(Recorder());  // fetched, not activated
    host->RunFrames(2);
    ASSERT_EQ(reports, std::vector<Error>{Error::None});
    // A successful fetch alone does not change readings, so the default of 3 is still returned.
    EXPECT_EQ(Rc().GetInt("lives", 3), 3);
    // From here on each fetch fails, but the values from the first one are still waiting to be
    // activated.
    sim->result = {TaskStatus::Faulted, FetchOrigin::Network, "HTTP 500", {}};
    std::vector<bool> activated;
    Rc().FetchAsyncAndActivateFetched([&](bool a) { activated.push_back(a); });
    host->RunFrames(2);
    // The bool tells whether values were activated, not whether this fetch succeeded. It is true
    // here because the waiting lives value of 5 became active.
    EXPECT_EQ(activated, std::vector<bool>{true});
    EXPECT_EQ(Rc().GetInt("lives", 3), 5);
    // Nothing new to activate the next time.
    Rc().FetchAsyncAndActivateFetched([&](bool a) { activated.push_back(a); });
    host->RunFrames(2);
    EXPECT_EQ(activated, (std::vector<bool>{true, false}));
    EXPECT_NE(Rc().Report().Describe().find("failed: HTTP 500"), std::string::npos) << Rc().Report().Describe();
}

// The region is checked before anything is started, so this error comes inside the call and needs
// no frame, unlike the other outcomes. With the setting turned on the same region fetches
// normally.
TEST_F(RemoteConfigManagerTest, SensitiveRegionIsReportedInsideTheCallWithoutARequest) {
    platform::DeviceRegion::SetOverride("CN");
    StartAnalytics();
    Rc().usesInGoogleSensitiveRegion = false;
    Rc().FetchAsync(Recorder());
    EXPECT_EQ(reports, std::vector<Error>{Error::SensitiveRegion});
    Rc().usesInGoogleSensitiveRegion = true;  // allowed there by the settings
    Rc().FetchAsync(Recorder());
    host->RunFrames(2);
    EXPECT_EQ(reports, (std::vector<Error>{Error::SensitiveRegion, Error::None}));
    EXPECT_EQ(sim->fetches.size(), 1u);
    // The override is not tied to the fixture's objects, so it is cleared here to keep it from
    // reaching later tests.
    platform::DeviceRegion::SetOverride("");
}

TEST_F(RemoteConfigManagerTest, CacheExpirationIsZeroInDevelopmentBuilds) {
    engine::Application::SetDevelopmentBuild(true);
    EXPECT_EQ(Rc().GetCacheExpiration(), 0ms);
    engine::Application::SetDevelopmentBuild(false);
    EXPECT_EQ(Rc().GetCacheExpiration(), 12h);  // the authored asset's value
    StartAnalytics();
    Rc().FetchAsync(Recorder());
    host->RunFrames(2);
    // The age from the asset is passed on to the service, which decides with it whether a cached
    // document will do.
    EXPECT_EQ(sim->fetches, std::vector<std::chrono::milliseconds>{12h});
}

// ---- the A/B-test fetch ----

TEST_F(RemoteConfigManagerTest, TheABTestFetchRunsOncePerProcessAndTellsEveryListenerOnce) {
    std::vector<std::string> heard;
    // Registers a listener that notes its name and outcome. The name is captured by value because
    // the callbacks run later, when the string passed in no longer exists.
    auto listen = [&](const std::string& who) {
        Rc().AddFetchedForABTestEventListener([&heard, who] { heard.push_back(who + ":ok"); },
                                              [&heard, who](Error e) { heard.push_back(who + ":" + zk::ToString(e)); });
    };
    sim->serverValues = {{"skin", "gold"}};
    // Keeps the fetch open, so that a second call and a second listener can arrive while it is
    // running.
    sim->mode = platform::SimulatedRemoteConfig::Mode::Manual;
    listen("before");
    StartAnalytics();
    Rc().FetchAsyncAndActivateForABTest();
    EXPECT_EQ(Rc().GetFetchStateForABTest(), State::Fetching);
    Rc().FetchAsyncAndActivateForABTest();  // ignored while fetching
    listen("during");
    EXPECT_EQ(sim->fetches.size(), 1u);
    sim->CompletePending();
    // Both listeners are told here, the one added before the fetch and the one added during it, in
    // the order they were added.
    host->RunFrames(3);
    EXPECT_EQ(Rc().GetFetchStateForABTest(), State::Fetched);
    EXPECT_EQ(Rc().GetString("skin", ""), "gold");  // activated
    EXPECT_EQ(heard, (std::vector<std::string>{"before:ok", "during:ok"}));
    listen("after");
    EXPECT_EQ(heard.size(), 2u) << "called inside the call";
    // A listener added after the end is told the stored outcome, but on the next frame, so the
    // caller never gets its callback inside the call that registers it.
    host->RunFrame();
    EXPECT_EQ(heard.back(), "after:ok");
    Rc().FetchAsyncAndActivateForABTest();
    host->RunFrames(3);
    // Asking again after success neither downloads nor tells the listeners a second time: one
    // fetch and three notes remain.
    EXPECT_EQ(sim->fetches.size(), 1u);
    EXPECT_EQ(heard.size(), 3u);
}

// The failure is kept like a success. A listener added later receives the same error, and another
// call does not retry, so the number of fetches stays at 1.
TEST_F(RemoteConfigManagerTest, AFailedABTestFetchIsFinalAndToldToLaterListeners) {
    sim->result = {TaskStatus::Faulted, FetchOrigin::Rejected, "not JSON", {}};
    StartAnalytics();
    Rc().FetchAsyncAndActivateForABTest();
    host->RunFrames(3);
    EXPECT_EQ(Rc().GetFetchStateForABTest(), State::Error);
    std::vector<Error> failures;
    Rc().AddFetchedForABTestEventListener([] { FAIL() << "success after a failure"; },
                                          [&](Error e) { failures.push_back(e); });
    host->RunFrame();
    EXPECT_EQ(failures, std::vector<Error>{Error::Faulted});
    Rc().FetchAsyncAndActivateForABTest();
    EXPECT_EQ(sim->fetches.size(), 1u);
}

TEST_F(RemoteConfigManagerTest, WithoutABTestingNothingIsFetchedOrTold) {
    // With this switched off the call returns without leaving Idle, and listeners hear neither
    // success nor failure.
    Rc().isABTesting = false;
    bool told = false;
    Rc().AddFetchedForABTestEventListener([&] { told = true; }, [&](Error) { told = true; });
    StartAnalytics();
    Rc().FetchAsyncAndActivateForABTest();
    host->RunFrames(3);
    EXPECT_EQ(Rc().GetFetchStateForABTest(), State::Idle);
    EXPECT_TRUE(sim->fetches.empty());
    EXPECT_FALSE(told);
}

// Each call leaves out one of the two callbacks and each is refused with a logged error, which
// makes 2.
TEST_F(RemoteConfigManagerTest, ListenersMustBothBeGiven) {
    Rc().AddFetchedForABTestEventListener(nullptr, [](Error) {});
    Rc().AddFetchedForABTestEventListener([] {}, nullptr);
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Actions must not be null."));
}

// ---- readings ----

struct Prize : zk::RemoteConfigJson {
    std::string name;
    int coins = 0;
    // Connects the JSON names to the members, so a reading can fill the object by name. The base
    // type is added first, as Prize derives from it.
    static void Reflect(engine::TypeTable<Prize>& t) {
        t.Base<zk::RemoteConfigJson>();
        t.Field("name", &Prize::name);
        t.Field("coins", &Prize::coins);
    }
};

TEST_F(RemoteConfigManagerTest, TypedReadings) {
    // Defaults are readable without a fetch or an activation, so this test needs neither analytics
    // nor frames.
    sim->SetDefaults({{"big", int64_t{4294967297}},
                      {"ratio", 0.25},
                      {"on", true},
                      {"empty", std::string()},
                      {"prize", std::string(R"({"name":"hat","coins":7})")},
                      {"broken", std::string("{nope")},
                      {"wrongType", std::string(R"({"coins":"many"})")}});
    EXPECT_EQ(Rc().GetInt("big", 0), 1);
    EXPECT_EQ(Rc().GetLong("big", 0), 4294967297);
    EXPECT_FLOAT_EQ(Rc().GetFloat("ratio", 0), 0.25f);
    EXPECT_TRUE(Rc().GetBool("on", false));
    // An empty string counts as a stored value, so the default "x" is not used. GetJson below
    // treats the same value as having no object and returns its default.
    EXPECT_EQ(Rc().GetString("empty", "x"), "");

    auto fallback = std::make_shared<Prize>();
    EXPECT_EQ(Rc().GetJson<Prize>("empty", fallback), fallback);
    EXPECT_EQ(Rc().GetJson<Prize>("broken", fallback), fallback);
    // The text is valid JSON, but "many" does not fit an int. The whole object is given up for the
    // fallback instead of being returned with coins left at 0.
    EXPECT_EQ(Rc().GetJson<Prize>("wrongType", fallback), fallback);
    auto prize = Rc().GetJson<Prize>("prize");
    ASSERT_NE(prize, nullptr);
    EXPECT_EQ(prize->name, "hat");
    EXPECT_EQ(prize->coins, 7);
    // An object that was read also remembers its key and the exact text it came from.
    EXPECT_EQ(prize->ConfigKey(), "prize");
    EXPECT_EQ(prize->Json(), R"({"name":"hat","coins":7})");
}

TEST_F(RemoteConfigManagerTest, GetResourceLoadsTheAssetTheValueNames) {
    // The asset is owned by the resource table; the returned pointer is kept to check below that
    // the very same object is found.
    auto* served = engine::Resources::Add<engine::RopeCollisionMaterial>(
        "Test/Served", std::make_unique<engine::RopeCollisionMaterial>(0.5f));
    engine::RopeCollisionMaterial fallback(0.1f);
    sim->SetDefaults({{"rope", std::string("Test/Served")}, {"empty", std::string()}, {"gone", std::string("Test/Gone")}});
    EXPECT_EQ(Rc().GetResource<engine::RopeCollisionMaterial>("rope", &fallback), served);
    // An empty value, a path without an asset and a key that does not exist all end at the
    // caller's own object.
    for (const char* key : {"empty", "gone", "unknown"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Rc().GetResource<engine::RopeCollisionMaterial>(key, &fallback), &fallback);
    }
}

TEST_F(RemoteConfigManagerTest, AnUnknownKeyGivesTheDefaultWithOneWarning) {
    // Drops what was logged during the setup, so the count below covers this one reading.
    engine::Log::ClearCapture();
    EXPECT_EQ(Rc().GetString("missing", "dflt"), "dflt");
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "FirebaseRemoteConfig does not contains key: missing"));
    EXPECT_EQ(Rc().GetJson<Prize>("missing"), nullptr);
}

TEST_F(RemoteConfigManagerTest, TheTokenIsReadOnTheMainThread) {
    auto ids = std::make_shared<platform::SimulatedInstanceId>();
    platform::RemoteConfigSdks::SetInstanceId(ids);
    std::vector<std::pair<bool, std::string>> got;
    // The second argument has two meanings: the token when ok is true, otherwise the text of the
    // error.
    auto keep = [&](bool ok, std::string t) { got.emplace_back(ok, t); };
    Rc().GetFirebaseToken(keep);
    EXPECT_TRUE(got.empty());
    host->RunFrames(3);
    EXPECT_EQ(got, (std::vector<std::pair<bool, std::string>>{{true, "sim-token"}}));
    EXPECT_TRUE(engine::Log::Contains("FirebaseInstanceId: GetTokenAsync.task.IsCompleted: True"));
    EXPECT_TRUE(engine::Log::Contains("FirebaseInstanceId: GetFirebaseToken END"));

    got.clear();
    // A task that ends without success and a service that returns no task at all are both
    // failures, but each has its own message, so a log tells them apart.
    ids->status = TaskStatus::Faulted;
    Rc().GetFirebaseToken(keep);
    host->RunFrames(3);
    EXPECT_EQ(got, (std::vector<std::pair<bool, std::string>>{{false, "GetTokenAsync's is not completed."}}));

    got.clear();
    ids->makesTask = false;
    Rc().GetFirebaseToken(keep);
    host->RunFrames(3);
    EXPECT_EQ(got, (std::vector<std::pair<bool, std::string>>{{false, "GetTokenAsync's task is null."}}));
}

// Values that were fetched but not activated are not lost when the game ends: quitting activates
// them once, and lives changes from the default 3 to 9.
TEST_F(RemoteConfigManagerTest, QuittingActivatesFetchedValues) {
    StartAnalytics();
    sim->serverValues = {{"lives", "9"}};
    Rc().FetchAsync(Recorder());
    host->RunFrames(2);
    EXPECT_EQ(Rc().GetInt("lives", 3), 3);
    host->Quit();
    EXPECT_EQ(sim->activations, 1);
    EXPECT_EQ(Rc().GetInt("lives", 3), 9);
}

}  // namespace

/*
 * Checks how the analytics services start, what they pass to the SDKs, and what they refuse to
 * send before they are started. Tests drive the shared AnalyticsServices instance, directly or
 * through AnalyticsManager, then read the calls that the simulated Tenjin, Firebase and Facebook
 * SDKs recorded, or the errors captured in the engine log. The instance, the recorded calls and
 * the log all keep their state within a test, so loops over cases clear what they are about to
 * read. Order matters: Firebase has to be started before a user property or user id can reach it.
 */
#include <gtest/gtest.h>
#include <time.h>

#include "AnalyticsTestBase.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/AnalyticsServices.h"
#include "framework/storage/BuildSettings.h"

namespace {

using zk::AnalyticsServices;
using Props = std::map<std::string, std::string>;

class ServicesTest : public zk::testing::AnalyticsTest {
protected:
    // Folds the recorded calls into a map: a property set twice keeps the value of the later
    // entry, and names come out in alphabetical order. It sees everything recorded since the sink
    // was last cleared. std::get throws if a recorded value is not a string.
    Props Properties() {
        Props p;
        for (auto& c : Calls("firebase", "SetUserProperty"))
            p[c.name] = std::get<std::string>(*c.Param("value"));
        return p;
    }
    // Starts Firebase before handing out the services, because property calls made earlier log an
    // error and send nothing.
    AnalyticsServices& Started() {
        auto& s = AnalyticsServices::Instance();
        s.InitFirebaseAnalytics(true);
        return s;
    }
};

TEST_F(ServicesTest, DeferredDeeplinkFirstSessionRules) {
    struct Case {
        const char* what;
        Props data;
        // Must be listed alphabetically, since it is compared with the keys of a sorted map. An
        // empty list means nothing may be sent, not even the first-open time.
        std::vector<std::string> expected;  // property names set, first-open included
    };
    // The first-session flag is accepted in any of three spellings, and without a true one nothing
    // is set. An Organic network holds back the campaign: c1 is given but not expected. Otherwise
    // a campaign id beats the deeplink url, while an empty campaign id counts as absent, so the
    // third case falls through to the url.
    const std::vector<Case> cases = {
        {"organic",
         {{"is_first_session", "True"}, {"ad_network", "Organic"}, {"campaign_id", "c1"}},
         {"ad_network", "custom_first_open_time"}},
        {"campaign wins over url",
         {{"is_first_session", "true"},
          {"ad_network", "ads"},
          {"campaign_id", "c1"},
          {"deferred_deeplink_url", "u"}},
         {"ad_network", "campaign_id", "custom_first_open_time"}},
        {"url without campaign",
         {{"is_first_session", "TRUE"}, {"deferred_deeplink_url", "u"}, {"campaign_id", ""}},
         {"custom_first_open_time", "deferred_deeplink_url"}},
        {"advertising id",
         {{"is_first_session", "true"}, {"advertising_id", "ad-1"}},
         {"advertising_id", "custom_first_open_time"}},
        {"no first-session entry", {{"ad_network", "ads"}, {"campaign_id", "c1"}}, {}},
        {"not first session", {{"is_first_session", "false"}, {"campaign_id", "c1"}}, {}},
    };
    auto& s = Started();
    for (auto& c : cases) {
        // Without this, properties from the previous case would still be in the map and fail the
        // comparison.
        sims->sink->Clear();
        s.DeferredDeeplinkCallback(c.data);
        std::vector<std::string> names;
        for (auto& [k, v] : Properties()) names.push_back(k);
        EXPECT_EQ(names, c.expected) << c.what;
    }
}

TEST_F(ServicesTest, FirstOpenTimeIsUtcToTheHour) {
    // tm_year counts from 1900 and tm_mon from 0, so this is 4 March 2026, 14:05. timegm reads it
    // as UTC whatever the machine's time zone, and the expected text is year, month, day and hour
    // with the minutes dropped.
    struct tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 14;
    t.tm_min = 5;
    engine::Clock::SetFake(std::chrono::system_clock::from_time_t(timegm(&t)));
    Started().SetFirebaseFirstOpenProperty();
    EXPECT_EQ(Properties()["custom_first_open_time"], "2026030414");
}

// The time since start is the frame clock's: at time scale 2, two hours of game time have
// passed in one hour of real time, and the first open is taken two hours back.
TEST_F(ServicesTest, FirstOpenTimeSubtractsTheFrameClocksTimeSinceStart) {
    struct tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 14;
    t.tm_min = 5;
    engine::Clock::SetFake(std::chrono::system_clock::from_time_t(timegm(&t)));
    // The scaled and unscaled clocks are set apart on purpose. Taking 7200 s from 14:05 gives
    // 12:05, hence hour 12; using the unscaled 3600 s would give hour 13 and fail.
    auto& time = engine::Time::Mutable();
    time.timeScale = 2;
    time.unscaledTime = 3600;
    time.time = 7200;
    time.realClock = [] { return 3600.0; };
    Started().SetFirebaseFirstOpenProperty();
    EXPECT_EQ(Properties()["custom_first_open_time"], "2026030412");
}

TEST_F(ServicesTest, UserPropertiesNeedFirebase) {
    auto& s = AnalyticsServices::Instance();
    // Nothing has been started yet, so the call must name itself and its arguments in the error
    // and leave Firebase untouched.
    s.SetFirebaseUserProperty("p", "v");
    EXPECT_TRUE(engine::Log::Contains(
        engine::LogLevel::Error,
        "AnalyticsServices.SetFirebaseUserProperty (p, v): Firebase must be inited."));
    s.SetFirebaseFirstOpenProperty();
    EXPECT_TRUE(engine::Log::Contains(
        engine::LogLevel::Error,
        "AnalyticsServices.SetFirebaseFirstOpenProperty: Firebase must be inited."));
    s.SetUserId("player-1");
    EXPECT_TRUE(engine::Log::Contains(
        engine::LogLevel::Error,
        "AnalyticsServices.SetFirebaseAnalyticsUserId: Firebase must be inited."));
    // The engine's own analytics gets the id even though Firebase refused it; the two destinations
    // do not depend on each other.
    EXPECT_EQ(Calls("engine", "SetUserId").size(), 1u);
    EXPECT_TRUE(Calls("firebase", "SetUserProperty").empty());
    s.InitFirebaseAnalytics(true);
    engine::Log::ClearCapture();
    // With Firebase running, an empty id is rejected for its own sake. The engine count stays at
    // 1, so the empty id is not forwarded there either.
    s.SetUserId("");
    EXPECT_TRUE(engine::Log::Contains(
        engine::LogLevel::Error, "AnalyticsServices.SetFirebaseAnalyticsUserId: User ID is null."));
    EXPECT_EQ(Calls("engine", "SetUserId").size(), 1u);
}

TEST_F(ServicesTest, TenjinReconnectsAfterThreeMinutesAway) {
    EnsureHosts();
    auto& s = AnalyticsServices::Instance();
    s.InitTenjin(true);
    // A repeated start is ignored: one opt-in and one connect are expected after both calls.
    s.InitTenjin(true);
    EXPECT_EQ(Calls("tenjin", "OptIn").size(), 1u);
    EXPECT_EQ(Calls("tenjin", "Connect").size(), 1u);
    auto* detector = zk::ApplicationStatusDetector::Instance();
    // The limit is inclusive. Coming back after 179 s leaves the connect count at 1, while exactly
    // 180 s raises it to 2.
    detector->OnResume.Raise(engine::Duration(179.0));
    EXPECT_EQ(Calls("tenjin", "Connect").size(), 1u);
    detector->OnResume.Raise(engine::Duration(180.0));
    EXPECT_EQ(Calls("tenjin", "Connect").size(), 2u);
    EXPECT_TRUE(s.IsTenjinInited());
}

// Starting a service as inactive still counts as initialising it. Tenjin is told to opt out,
// Firebase keeps collection off and skips its dependency check, and IsInited nevertheless reports
// true, so that flag must not be read as consent to collect.
TEST_F(ServicesTest, InactiveServicesStillStartOptedOut) {
    engine::Application::SetDevelopmentBuild(false);
    auto& s = AnalyticsServices::Instance();
    s.InitTenjin(false);
    s.InitFirebaseAnalytics(false);
    EXPECT_EQ(Calls("tenjin", "OptOut").size(), 1u);
    EXPECT_FALSE(sims->firebase->collectionEnabled());
    EXPECT_TRUE(Calls("firebase", "CheckAndFixDependenciesAsync").empty());
    EXPECT_TRUE(s.IsInited());
}

TEST_F(ServicesTest, FirebaseFlagIsSetBeforeTheCheckAnswers) {
    engine::Application::SetDevelopmentBuild(false);
    // Manual mode holds the answer back until CompleteDependencyCheck, which makes the state
    // between request and answer observable.
    sims->firebase->checkMode = platform::SimulatedFirebaseAnalytics::CheckMode::Manual;
    sims->firebase->checkResult = platform::FirebaseDependencyStatus::UnavailableOther;
    auto& s = AnalyticsServices::Instance();
    s.InitFirebaseAnalytics(true);
    // Inited and initing are both true while the check is pending. The answer clears only the
    // initing flag; even UnavailableOther leaves inited set.
    EXPECT_TRUE(s.IsFirebaseAnalyticsInited());
    EXPECT_TRUE(s.IsFirebaseAnalyticsIniting());
    EXPECT_TRUE(sims->firebase->collectionEnabled());
    EXPECT_TRUE(sims->firebase->CompleteDependencyCheck());
    EXPECT_FALSE(s.IsFirebaseAnalyticsIniting());
    EXPECT_TRUE(s.IsFirebaseAnalyticsInited());
    // A development build keeps collection off.
    engine::ResetRegistry::ResetAll();
    // Fresh simulators come after the reset, so the collection state read below stems from the
    // second start alone. The instance is fetched again instead of reusing the earlier reference.
    sims = std::make_unique<platform::SimulatedAnalytics>();
    engine::Application::SetDevelopmentBuild(true);
    AnalyticsServices::Instance().InitFirebaseAnalytics(true);
    EXPECT_FALSE(sims->firebase->collectionEnabled());
    EXPECT_TRUE(AnalyticsServices::Instance().IsFirebaseAnalyticsInited());
}

// With neither service started, a development build returns without logging an error, whereas a
// release build logs one. No deeplink is requested from Tenjin in either case.
TEST_F(ServicesTest, DeeplinkNeedsBothServices) {
    engine::Application::SetDevelopmentBuild(true);
    AnalyticsServices::Instance().SetDeeplink();
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);
    engine::Application::SetDevelopmentBuild(false);
    AnalyticsServices::Instance().SetDeeplink();
    EXPECT_TRUE(
        engine::Log::Contains(engine::LogLevel::Error, "Both Tenjin & Firebase must be inited."));
    EXPECT_TRUE(Calls("tenjin", "GetDeeplink").empty());
}

TEST_F(ServicesTest, FacebookSettingsCheck) {
    const std::string demo = zk::BuildSettings::Instance().demoFacebookAppId;
    const std::string demoBundle = zk::BuildSettings::Instance().demoBundleId;
    struct Case {
        std::vector<std::string> ids;
        std::string identifier;
        bool valid;
        const char* error;
    };
    // An app id must be single, non-empty and not "0". The demo id passes only under the demo
    // bundle identifier or one that extends it after a dot: ".beta" is accepted, but a bare
    // trailing "x" makes it a different app.
    const std::vector<Case> cases = {
        {{"1234567890123456"}, "com.zentrik.rope", true, nullptr},
        {{"1", "2"}, "com.zentrik.rope", false, "FacebookSettings.AppIds must be single."},
        {{}, "com.zentrik.rope", false, "FacebookSettings.AppId must NOT be empty."},
        {{"0"}, "com.zentrik.rope", false, "FacebookSettings.AppId must NOT be 0."},
        {{demo},
         "com.zentrik.rope",
         false,
         "FacebookSettings.AppId must not to be Demo's ID in Release Build."},
        {{demo}, demoBundle, true, nullptr},
        {{demo}, demoBundle + ".beta", true, nullptr},
        {{demo},
         demoBundle + "x",
         false,
         "FacebookSettings.AppId must not to be Demo's ID in Release Build."},
    };
    for (auto& c : cases) {
        // The log is emptied for each case, since valid settings are expected to log no errors at
        // all and an earlier case's error would break that count.
        engine::Log::ClearCapture();
        engine::Application::SetIdentity(c.identifier, "Rope", "1.0");
        platform::AnalyticsSdks::SetFacebook(
            std::make_shared<platform::SimulatedFacebookSdk>(sims->sink, c.ids));
        EXPECT_EQ(AnalyticsServices::Instance().IsValid(), c.valid) << c.identifier;
        if (c.error)
            EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, c.error)) << c.error;
        else
            EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);
    }
}

TEST_F(ServicesTest, ActivateStartsEveryServiceOfTheReleaseSet) {
    EnsureHosts();
    engine::Application::SetDevelopmentBuild(false);
    // The answer has to be in place before Activate, which requests the deeplink at once. It
    // carries the first-session flag because the campaign would otherwise be dropped.
    sims->tenjin->deeplinkAnswer = {{"is_first_session", "true"}, {"campaign_id", "spring"}};
    zk::AnalyticsManager::Instance().Activate(true);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "Initizalize AnalyticsServices."));
    EXPECT_EQ(Calls("tenjin", "Connect").size(), 1u);
    EXPECT_EQ(Calls("firebase", "CheckAndFixDependenciesAsync").size(), 1u);
    EXPECT_EQ(Calls("facebook", "Init").size(), 1u);
    EXPECT_EQ(Calls("tenjin", "GetDeeplink").size(), 1u);
    // SDK answers are handed to the main thread: they land on the next frame.
    EXPECT_TRUE(Calls("facebook", "ActivateApp").empty());
    // Running one frame delivers the queued answers: Facebook's activation follows its init, and
    // Tenjin's campaign arrives as a Firebase user property.
    host->RunFrame();
    EXPECT_EQ(Calls("facebook", "ActivateApp").size(), 1u);
    EXPECT_EQ(Properties()["campaign_id"], "spring");
    // A second start changes nothing.
    zk::AnalyticsManager::Instance().Activate(true);
    EXPECT_EQ(Calls("tenjin", "Connect").size(), 1u);
    EXPECT_EQ(Calls("facebook", "Init").size(), 1u);
}

}  // namespace

/*
 * Runs AdManager against a simulated MAX SDK and checks which callback a request gets, how often
 * and when, together with the SDK calls, analytics events and log lines it leaves. A request is
 * first refused or accepted on the spot; an accepted one ends later, when the SDK's notification
 * has been handed to the main thread and a frame has run, which is why the tests pump before they
 * look. Waiting for reloads and rewards follows the host's frames, while the show conditions read
 * engine::Clock, which the tests move by hand. Tests that loop over settings reset the registry
 * and set platform, SDK and settings again before they ask for the manager.
 */
#include <thread>

#include "framework/user/UserDataManager.h"
#include "tests/framework/ads/AdsTestBase.h"

namespace zk::testing {
namespace {

using Error = AdManager::Error;
using engine::Log;
using engine::LogLevel;

// ---- check orders ----

struct RefusalCase {
    const char* name;
    const char* settings;   // merged over the test settings
    // These three switches set up the state before the requests: consent given, mediation and
    // units initialised, and the condition's answer.
    bool decided;
    bool initUnits;
    bool conditionSatisfied;
    // The code passed to the failure callback; None means that the callback did not run.
    Error banner, interstitial, rewarded;
};

// A row that fails several checks at once shows which comes first: in "consent undecided" the
// condition also says no, yet the three kinds report NotDecidedConsent, so consent is checked
// before the condition.
TEST_F(AdsTest, EachKindRefusesInItsOwnCheckOrder) {
    const RefusalCase cases[] = {
        {"switched off", R"({"isAvailable": false})", true, true, true, Error::NotAvailable, Error::NotAvailable,
         Error::NotAvailable},
        {"consent undecided", "{}", false, true, false, Error::NotDecidedConsent, Error::NotDecidedConsent,
         Error::NotDecidedConsent},
        // Banners check initialisation before the condition, full-screen ads after it.
        {"units not ready, condition says no", "{}", true, false, false, Error::NotInitedYet,
         Error::SkippedByConditionToShow, Error::SkippedByConditionToShow},
        {"units not ready", "{}", true, false, true, Error::NotInitedYet, Error::NotInitedYet, Error::NotInitedYet},
        {"condition says no", "{}", true, true, false, Error::SkippedByConditionToShow, Error::SkippedByConditionToShow,
         Error::SkippedByConditionToShow},
        {"nothing loaded", "{}", true, true, true, Error::None, Error::NotLoadedYet, Error::NotLoadedYet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager is a singleton that takes its settings when it is first asked for, so the
        // reset comes first and Instance() only after platform, SDK, settings and preferences are
        // in place.
        engine::ResetRegistry::ResetAll();
        RegisterTypes();
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Application::SetDevelopmentBuild(false);
        max = std::make_shared<platform::SimulatedMaxSdk>();
        // With no load ever finishing, the last row gets past the other checks and stops at
        // NotLoadedYet. The banner is accepted all the same, since it needs no loaded ad to be
        // requested.
        max->SetScript({.loads = platform::SimulatedMaxSdk::Loads::Never});
        platform::AdsSdks::SetMax(max);
        auto merged = *engine::ParseJson(kAdSettings);
        // update replaces top-level members only, so a row names just what it changes and "{}"
        // keeps the test settings as they are.
        merged.update(*engine::ParseJson(c.settings));
        Settings(engine::DumpJson(merged));
        // Consent from an earlier row would otherwise still be stored and the undecided row would
        // pass that check.
        engine::PlayerPrefs::DeleteAll();
        if (c.decided) DecidedConsent();
        AdManager& ads = AdManager::Instance();
        if (c.initUnits) {
            ads.InitAdMediation();
            ads.InitAdUnits();
        }
        // Fixed conditions replace the default ones, so the result depends on the row and not on
        // times of earlier ads.
        for (const char* key : {AdManager::DefaultBannerAdKey, AdManager::DefaultInterstitialAdKey,
                                AdManager::DefaultRewardBasedVideoAdKey})
            ads.SetConditionToShow(key, c.conditionSatisfied ? ConditionFactory::Satisfied()
                                                             : ConditionFactory::NonSatisfied());
        // The refusals are read right after the calls, without pumping, so they have to be
        // reported before the Show method returns.
        Error banner = Error::None, interstitial = Error::None, rewarded = Error::None;
        ads.ShowBanner([] {}, [&](Error e) { banner = e; });
        ads.ShowInterstitial([] { FAIL() << "no interstitial is shown"; }, [&](Error e) { interstitial = e; });
        ads.ShowRewardBasedVideo([](AdReward) { FAIL() << "no reward"; }, [&](Error e) { rewarded = e; });
        EXPECT_EQ(banner, c.banner);
        EXPECT_EQ(interstitial, c.interstitial);
        EXPECT_EQ(rewarded, c.rewarded);
    }
}

TEST_F(AdsTest, AnUndecidedPlayerPressingNextIsRefusedAndAskedForConsent) {
    engine::Resources::SetOverride("Settings/ConsentManager",
                                   R"({"isSensitiveRegionForDebug": true, "consentDialogTemplate": "Templates/ConsentDialog"})");
    engine::Application::SetDevelopmentBuild(true);
    Error code = Error::None;
    bool dialogAtCallback = false;
    AdManager::Instance().ShowInterstitial([] { FAIL(); }, [&](Error e) {
        code = e;
        // Looked up inside the callback, because a check after the call could not tell whether the
        // dialog came before or after the refusal was reported.
        dialogAtCallback = ConsentManager::Instance().Dialog() != nullptr;
    });
    EXPECT_EQ(code, Error::NotDecidedConsent);
    EXPECT_TRUE(dialogAtCallback) << "the flow has started when the failure callback runs";
    EXPECT_TRUE(ConsentManager::Instance().IsInitializing());
}

// ---- interstitials through the SDK's thread ----

TEST_F(AdsTest, AnAcceptedInterstitialCallsBackOnceOnTheMainThreadAfterTheClose) {
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    ASSERT_TRUE(ads.IsInterstitialLoaded());
    int successes = 0;
    // A default thread id matches no running thread, so the comparison below also fails if the
    // callback never ran.
    std::thread::id calledOn;
    ads.ShowInterstitial(
        [&] {
            ++successes;
            calledOn = std::this_thread::get_id();
        },
        [](Error) { FAIL() << "accepted requests drop their failure callback"; });
    Pump();
    EXPECT_EQ(Events("ad_interstitial_start"), 1);
    EXPECT_EQ(successes, 0) << "the stage must not change before the ad closes";
    // The steps are split here instead of using Pump: Drain lets the SDK thread finish its work
    // without a frame, so a callback made directly on that thread would already be counted. Only
    // RunFrame may bring the success.
    max->CloseAd();
    max->Drain();
    EXPECT_EQ(successes, 0) << "the SDK thread only hands over";
    host->RunFrame();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_EQ(Events("ad_interstitial_end"), 1);
    // One more round shows that the close is not delivered twice.
    Pump();
    EXPECT_EQ(successes, 1);
}

TEST_F(AdsTest, EveryCloseAndFailureAsksAgainAfterTheIntervalEvenWhileTheGameIsPaused) {
    auto slow = *engine::ParseJson(kAdSettings);
    // This interval comes to two seconds, as the steps below show: no new load 1.9 s after the
    // failure, one after 0.2 s more.
    slow["intervalToRerequest"] = {{"unit", 4}, {"value", 2}};
    Settings(engine::DumpJson(slow));
    max->SetScript({.loads = platform::SimulatedMaxSdk::Loads::Fail});
    StartAds();
    EXPECT_EQ(CallCount("LoadInterstitial(max-inter)"), 1);
    Pump(0.5);  // the load fails
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Failed:204"));
    // A time scale of zero stops scaled game time, so a wait counted in it would never end and no
    // ad would be asked for during a pause.
    engine::Time::SetTimeScale(0);
    host->RunSeconds(1.9);
    EXPECT_EQ(CallCount("LoadInterstitial(max-inter)"), 1);
    host->RunSeconds(0.2);
    EXPECT_EQ(CallCount("LoadInterstitial(max-inter)"), 2);
    EXPECT_EQ(CallCount("LoadRewardedAd(max-reward)"), 2);
    // Fills now: show, close, and the next load follows the close.
    max->SetScript({.loads = platform::SimulatedMaxSdk::Loads::Fill});
    Pump(0.5);  // the second load still fails
    host->RunSeconds(2.1);
    Pump(0.5);
    ASSERT_TRUE(AdManager::Instance().IsInterstitialLoaded());
    // Counts from here on, so the check holds however many loads the failures above have caused.
    const int before = CallCount("LoadInterstitial(max-inter)");
    // Both callbacks may be null; the ad is still shown, and its close still starts the wait for
    // the next load.
    AdManager::Instance().ShowInterstitial(nullptr, nullptr);
    Pump();
    max->CloseAd();
    Pump();
    host->RunSeconds(2.1);
    EXPECT_EQ(CallCount("LoadInterstitial(max-inter)"), before + 1);
}

TEST_F(AdsTest, ASecondRequestWhileAnInterstitialIsOnScreenIsRefusedAndTheFirstKeepsItsCallback) {
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    // The condition always agrees, so the second request can be refused only because an ad is on
    // screen.
    ads.SetConditionToShow(AdManager::DefaultInterstitialAdKey, ConditionFactory::Satisfied());
    int first = 0, second = 0;
    Error refused = Error::None;
    ads.ShowInterstitial([&] { ++first; }, nullptr);
    Pump();
    ads.ShowInterstitial([&] { ++second; }, [&](Error e) { refused = e; });
    // The refusal must not touch the running request: the SDK has seen one show, and the close
    // later reaches the first callback and not the second.
    EXPECT_EQ(refused, Error::AlreadyShowing);
    EXPECT_EQ(CallCount("ShowInterstitial(max-inter)"), 1);
    max->CloseAd();
    Pump();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(AdsTest, ADisplayFailureAfterAcceptanceEndsTheRequestOnceAndReloads) {
    StartLoaded();
    // Changed after StartLoaded, on a copy of the current script, so the ad is loaded and accepted
    // and only its display fails.
    auto script = max->GetScript();
    script.displayFails = true;
    max->SetScript(script);
    int successes = 0, failures = 0;
    Error code = Error::None;
    AdManager::Instance().ShowInterstitial([&] { ++successes; }, [&](Error e) {
        ++failures;
        code = e;
    });
    Pump();
    EXPECT_EQ(successes, 0);
    // Acceptance alone does not settle a request. When the display fails no close will follow, so
    // the failure callback has to end it, and exactly once.
    EXPECT_EQ(failures, 1) << "the caller would otherwise wait for ever";
    EXPECT_EQ(code, Error::FailedToLoad);
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "FailedToPlay:-23"));
    // Waits out the reload interval. The first of the two loads is the one from StartLoaded, the
    // second follows the failed display.
    host->RunSeconds(1.1);
    EXPECT_EQ(CallCount("LoadInterstitial(max-inter)"), 2);
}

TEST_F(AdsTest, OneInterstitialClickIsReportedPerRun) {
    auto script = max->GetScript();
    // Two clicks in each of two shows make four, of which only the first of the run is reported,
    // while the start event is sent for both shows.
    script.clicksPerShow = 2;
    max->SetScript(script);
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    // The default condition would refuse the second show, which comes less than ten seconds after
    // the first close.
    ads.SetConditionToShow(AdManager::DefaultInterstitialAdKey, ConditionFactory::Satisfied());
    for (int show = 0; show < 2; ++show) ShowCloseAndReload();
    EXPECT_EQ(Events("ad_interstitial_start"), 2);
    EXPECT_EQ(Events("ad_interstitial_click"), 1);
}

TEST_F(AdsTest, NotLoadedRefusalsDependOnTheNetwork) {
    max->SetScript({.loads = platform::SimulatedMaxSdk::Loads::Never});
    StartAds();
    AdManager& ads = AdManager::Instance();
    // Starts at -1 so that a callback that never ran cannot be mistaken for one that ran before
    // the event was sent.
    int eventsAtFailure = -1;
    // Without a network the missing ad is blamed on the connection and no event is sent; with one,
    // the same missing ad gives NotLoadedYet and one event.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    Error code = Error::None;
    ads.ShowInterstitial(nullptr, [&](Error e) { code = e; });
    EXPECT_EQ(code, Error::NotInternetReachable);
    EXPECT_EQ(Events("ad_interstitial_notloaded"), 0);
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    ads.ShowInterstitial(nullptr, [&](Error e) {
        code = e;
        eventsAtFailure = Events("ad_interstitial_notloaded");
    });
    EXPECT_EQ(code, Error::NotLoadedYet);
    EXPECT_EQ(eventsAtFailure, 0) << "the event follows the callback";
    EXPECT_EQ(Events("ad_interstitial_notloaded"), 1);
    // A rewarded request without a failure callback has no effect at all.
    ads.ShowRewardBasedVideo([](AdReward) {}, nullptr);
    EXPECT_EQ(Events("ad_reward_notloaded"), 0);
}

// ---- the default condition with the real clock of the last close ----

TEST_F(AdsTest, TheDefaultConditionWaitsTenSecondsAfterTheLastInterstitialAndSurvivesAClockSetBack) {
    // Measured from the close, 9,900 ms is refused and 9,900 + 100 = 10,000 ms is allowed, so the
    // limit itself counts as waited. The clock moves only through Advance here, which makes steps
    // of one millisecond exact.
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::None) << "the first of a run is allowed";
    ShowCloseAndReload();
    ASSERT_TRUE(ads.IsInterstitialLoaded());
    using std::chrono::milliseconds;
    engine::Clock::Advance(milliseconds(9900));
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::SkippedByConditionToShow);
    // A refusal by the condition is not a missing ad, so the count of not-loaded events must stay
    // the same.
    int events = Events("ad_interstitial_notloaded");
    ads.ShowInterstitial(nullptr, nullptr);
    EXPECT_EQ(Events("ad_interstitial_notloaded"), events);
    engine::Clock::Advance(milliseconds(100));
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::None);
    // The clock set back an hour: refused until it passes the close again by 10 s.
    engine::Clock::Advance(milliseconds(-3600 * 1000));
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::SkippedByConditionToShow);
    engine::Clock::Advance(milliseconds(3600 * 1000 - 1));
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::SkippedByConditionToShow);
    engine::Clock::Advance(milliseconds(1));
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::None);
}

// The game paces its interstitials with its own tree from content: none before the third
// game of a launch, then 30 s apart. A tree that cannot be read keeps the default and says so.
TEST_F(AdsTest, AnOwnInterstitialConditionFromContentReplacesTheDefault) {
    std::string settings = kAdSettings;
    // Puts the member in front of the last closing brace of the JSON text. The leading comma needs
    // an object that already has members.
    settings.insert(settings.rfind('}'), R"(, "interstitialConditionAsset": "Ads/InterstitialShowCondition")");
    Settings(settings);
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    auto& user = UserDataManager::Instance();
    // Nothing has been shown yet, so the default condition would allow an ad here; the refusals
    // for games one and two come from the content's own tree.
    for (int game = 1; game <= 2; ++game) {
        user.IncrementGamePlayCount(1);
        EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::SkippedByConditionToShow) << "game " << game;
    }
    user.IncrementGamePlayCount(1);
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::None) << "the third game";
    ShowCloseAndReload();
    // The count goes to four, well past the third game, so the refusal after 20 s can come only
    // from the time since the close. The default would have allowed it after ten.
    user.IncrementGamePlayCount(1);
    engine::Clock::Advance(std::chrono::seconds(20));
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::SkippedByConditionToShow) << "past the default 10 s";
    engine::Clock::Advance(std::chrono::seconds(10));
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::None) << "30 s after the close";
}

TEST_F(AdsTest, AnOwnInterstitialConditionThatCannotBeReadKeepsTheDefault) {
    // Two ways to fail: an asset that does not exist, and one that parses as JSON but has text
    // where the count should be a number.
    const char* assets[] = {"Ads/NoSuchCondition", "Ads/BrokenCondition"};
    for (const char* asset : assets) {
        // Condition and settings are read when the manager starts, so each asset needs a manager
        // of its own, built after the reset.
        engine::ResetRegistry::ResetAll();
        RegisterTypes();
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Application::SetDevelopmentBuild(false);
        max = std::make_shared<platform::SimulatedMaxSdk>();
        platform::AdsSdks::SetMax(max);
        engine::Resources::SetOverride("Ads/BrokenCondition", R"({"kind": "PlayCountFromOpen", "count": "three"})");
        std::string settings = kAdSettings;
        settings.insert(settings.rfind('}'), std::string(R"(, "interstitialConditionAsset": ")") + asset + "\"");
        Settings(settings);
        StartLoaded();
        EXPECT_TRUE(Log::Contains(LogLevel::Error, std::string("interstitial show condition ") + asset)) << asset;
        // Compared by text, since the manager holds its own condition object and a freshly made
        // default is a different one.
        EXPECT_EQ(AdManager::Instance().ConditionsToShow().at(AdManager::DefaultInterstitialAdKey)->ToString(),
                  DefaultConditionFactory::CreateDefaultConditionToShowInterstitalAds()->ToString())
            << asset;
    }
    engine::Resources::SetOverride("Ads/BrokenCondition", std::nullopt);
}

// ---- rewarded ----

struct RewardCase {
    const char* name;
    platform::SimulatedMaxSdk::RewardOrder order;
    // Passed to CloseAd, and says whether the ad was watched to the end; paid is the result
    // expected from it.
    bool watched;
    bool paid;
};

// The reward and the close are separate notifications that may come in either order. Whichever is
// last, one callback runs: the success with its reward, or the failure with SkippedByUser.
TEST_F(AdsTest, ARewardedAdCallsExactlyOneCallbackOnCloseWhateverOrderTheRewardArrivesIn) {
    using O = platform::SimulatedMaxSdk::RewardOrder;
    const RewardCase cases[] = {
        {"reward before close", O::BeforeHidden, true, true},
        {"reward just after close", O::AfterHidden, true, true},
        {"closed early", O::BeforeHidden, false, false},
    };
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    // Adds up over the cases, because the log is not cleared between them: ad_reward_end has to be
    // sent once per show, for a skip as well as for a reward.
    int shows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = max->GetScript();
        script.rewardOrder = c.order;
        max->SetScript(script);
        ASSERT_TRUE(ads.IsRewardBasedVideoLoaded());
        int paid = 0, skipped = 0;
        float amount = 0;
        // A span up to now and not a point in time. It stays equal over the show because the clock
        // stands still; in the third case it is 11 s, and a wrongly recorded success would bring
        // it down to zero.
        const auto lastSuccess = ads.GetTimeSpanFromLastRewardSuccess();
        ads.ShowRewardBasedVideo(
            [&](AdReward r) {
                ++paid;
                amount = r.Amount;
            },
            [&](Error e) {
                EXPECT_EQ(e, Error::SkippedByUser);
                ++skipped;
            });
        Pump();
        max->CloseAd(c.watched);
        Pump();
        // A skip is reported only once the wait for a late reward is over, so checking earlier
        // would find neither callback. The same wait gives the next rewarded ad time to be asked
        // for.
        host->RunSeconds(1.2);  // past the grace time
        EXPECT_EQ(paid, c.paid ? 1 : 0);
        EXPECT_EQ(skipped, c.paid ? 0 : 1);
        if (c.paid) {
            EXPECT_EQ(amount, 5.0f);
        } else {
            EXPECT_EQ(ads.GetTimeSpanFromLastRewardSuccess(), lastSuccess) << "a skip records no success";
        }
        ++shows;
        EXPECT_EQ(Events("ad_reward_end"), shows);
        // Runs after the checks, to move the clock away from this case's success, and the pump
        // then lets the new ad load for the next case.
        engine::Clock::Advance(std::chrono::seconds(11));
        Pump(0.5);
    }
    EXPECT_TRUE(Log::Contains("AnalyticsEvent:ad_reward_end, ad_key=default_reward, ad_watch_all=False"));
}

// The close alone settles nothing: after 0.5 s neither callback has run, and the reward that comes
// then is paid.
TEST_F(AdsTest, ARewardReportedFramesAfterTheCloseIsStillPaidWithinTheGraceTime) {
    StartLoaded();
    int paid = 0, skipped = 0;
    AdManager::Instance().ShowRewardBasedVideo([&](AdReward) { ++paid; }, [&](Error) { ++skipped; });
    Pump();
    max->CloseAd(false);  // the close arrives without its reward ...
    Pump();
    host->RunSeconds(0.5);
    EXPECT_EQ(paid + skipped, 0) << "the close waits for a reward that may still come";
    // ... which the network reports half a second later.
    max->Deliver([](platform::MaxSdkEvents& e) { e.OnRewardedAdReceivedReward("max-reward", {"coins", 5}); });
    Pump();
    EXPECT_EQ(paid, 1);
    // Brings the time since the close to 1.5 s, past the grace time, to show that the payment also
    // cancelled the pending skip.
    host->RunSeconds(1.0);
    EXPECT_EQ(skipped, 0);
    EXPECT_TRUE(Log::Contains("AnalyticsEvent:ad_reward_end, ad_key=default_reward, ad_watch_all=True"));
}

TEST_F(AdsTest, ARewardThatBelongsToAnEarlierShowIsNeverPaid) {
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    int paid = 0, skipped = 0;
    ads.ShowRewardBasedVideo([&](AdReward) { ++paid; }, [&](Error) { ++skipped; });
    Pump();
    max->CloseAd(false);
    Pump();
    host->RunSeconds(1.2);
    ASSERT_EQ(skipped, 1);
    // The network reports a reward long after that show was settled.
    max->Deliver([](platform::MaxSdkEvents& e) { e.OnRewardedAdReceivedReward("max-reward", {"late", 1}); });
    Pump();
    host->RunSeconds(1.1);  // the reload after the interval
    Pump(0.5);
    ASSERT_TRUE(ads.IsRewardBasedVideoLoaded());
    ads.ShowRewardBasedVideo([&](AdReward) { ++paid; }, [&](Error) { ++skipped; });
    Pump();
    max->CloseAd(false);  // skipped again
    Pump();
    host->RunSeconds(1.2);
    // Both shows were closed without a reward of their own, so they end as two skips.
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(skipped, 2);
}

TEST_F(AdsTest, ARewardWithoutASuccessCallbackCountsAsWatchedButRecordsNoSuccessTime) {
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    // The player still watched the ad, so the event reports True, but nobody received the reward,
    // and the time of the last success stays unset.
    ads.ShowRewardBasedVideo(nullptr, [](Error) { FAIL(); });
    Pump();
    max->CloseAd(true);
    Pump();
    EXPECT_TRUE(Log::Contains("AnalyticsEvent:ad_reward_end, ad_key=default_reward, ad_watch_all=True"));
    // Without a recorded success the span is longer than a year, so a condition that compares it
    // with a few seconds sees no recent reward.
    EXPECT_GT(ads.GetTimeSpanFromLastRewardSuccess(), std::chrono::hours(24 * 365));
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::None) << "no reward success blocks interstitials";
}

TEST_F(AdsTest, ARecentRewardBlocksTheDefaultInterstitialCondition) {
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    ads.ShowRewardBasedVideo([](AdReward) {}, nullptr);
    Pump();
    max->CloseAd(true);
    Pump();
    // No interstitial has been shown in this run, and the first is normally allowed, so the
    // refusal five seconds later comes from the reward.
    engine::Clock::Advance(std::chrono::seconds(5));
    EXPECT_EQ(ads.EnsureCanShowInterstitial(), Error::SkippedByConditionToShow);
}

// ---- banners ----

TEST_F(AdsTest, ABannerRequestKeepsItsPositionAndAHiddenBannerStaysHiddenOnRotationAndRefresh) {
    engine::Screen::SetAutorotate(true, false, true, true);
    StartAds();
    Pump(0.5);  // the start-up banner loads
    AdManager& ads = AdManager::Instance();
    EXPECT_TRUE(max->BannerVisible());
    EXPECT_EQ(Events("ad_banner_show"), 1);
    bool shown = false;
    // Asks for a position other than the start-up one; the manager remembers it, and the call
    // without a position below uses it again.
    ads.ShowBanner(AdPosition::BottomLeft, [&] { shown = true; }, nullptr);
    EXPECT_EQ(ads.BannerPosition(), AdPosition::BottomLeft);
    Pump(0.5);
    EXPECT_TRUE(shown);
    ads.ShowBanner(nullptr, nullptr);
    EXPECT_EQ(max->Calls().back(), "SetBannerBackgroundColor(max-banner)");
    // In the recorded call, 6 stands for BottomLeft: one create for the request that named it and
    // one for the request that did not.
    EXPECT_EQ(CallCount("CreateBanner(max-banner,6)"), 2) << "the later request without a position kept BottomLeft";
    Pump(0.5);
    ads.HideBanner();
    EXPECT_FALSE(max->BannerVisible());
    EXPECT_FALSE(ads.IsBannerShown());
    // Counts creates at whatever position, since a rotation that built the banner anew would bring
    // a hidden banner back on screen.
    const int creates = CallsStartingWith("CreateBanner");
    ApplicationStatusDetector::Instance()->OnChangeOrientation(engine::DeviceOrientation::LandscapeLeft);
    max->RefreshBanner();
    Pump();
    EXPECT_FALSE(max->BannerVisible());
    EXPECT_EQ(CallsStartingWith("CreateBanner"), creates);
}

TEST_F(AdsTest, ABannerThatFailsToLoadReportsOnceAndIsNotDestroyed) {
    max->SetScript({.loads = platform::SimulatedMaxSdk::Loads::Fail, .loadErrorCode = -1});
    StartAds();
    int failures = 0;
    // The failure is not known when the request is made, so the callback waits for the SDK's
    // answer and then runs once.
    AdManager::Instance().ShowBanner(nullptr, [&](Error e) {
        EXPECT_EQ(e, Error::FailedToLoad);
        ++failures;
    });
    Pump(0.5);
    EXPECT_EQ(failures, 1);
    // A destroy call is sent only for a banner that was loaded before, so the failure must not
    // cause one.
    EXPECT_EQ(CallCount("DestroyBanner(max-banner)"), 0) << "nothing was loaded";
}

TEST_F(AdsTest, HidingAndDestroyingABackgroundBannerWithoutATemplateIsSafe) {
    auto admob = *engine::ParseJson(kAdSettings);
    admob["mediationType"] = 30;  // AdMob: the framework draws the strip, the template is missing
    Settings(engine::DumpJson(admob));
    StartAds();
    AdManager& ads = AdManager::Instance();
    // Makes sure that the framework draws the strip for this mediation; otherwise hiding and
    // destroying would not reach the code for the missing template.
    ASSERT_TRUE(ads.Mediation()->ShouldShowPlumvexBannerBackground());
    ads.HideBanner();
    ads.DestroyBanner();
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "AdManager: no banner background template is set"));
}

// ---- record choice and bad settings ----

struct ChoiceCase {
    const char* name;
    engine::RuntimePlatform platform;
    bool development;
    const char* mode;        // modeInDevelopmentBuild
    int type;                // mediationType
    const char* expectClass;
    const char* expectInterstitial;
};

// Mode "0" asks for demo ids and "1" for the release ids, but only in a development build. MAX has
// no demo record, so demo mode on Android falls back to its test record and gives
// b2c3d4e5f6071829. The editor takes the dummy whatever the type, and a type that matches no
// record ends in the class for unexpected settings, not in a null mediation.
TEST_F(AdsTest, TheRecordIsChosenByBuildModePlatformAndType) {
    using P = engine::RuntimePlatform;
    const ChoiceCase cases[] = {
        {"release MAX Android", P::Android, false, "1", 10, "ApplovinAdMediation", "max-inter"},
        {"release MAX iPhone", P::IPhonePlayer, false, "1", 10, "ApplovinAdMediation", "ios-inter"},
        {"dev same as release", P::Android, true, "1", 10, "ApplovinAdMediation", "max-inter"},
        {"dev demo MAX Android", P::Android, true, "0", 10, "ApplovinAdMediation", "b2c3d4e5f6071829"},
        {"dev demo MAX iPhone", P::IPhonePlayer, true, "0", 10, "ApplovinAdMediation", "e5f60718293a4b5c"},
        {"dev demo ironSource Android", P::Android, true, "0", 20, "IronsourceAdMediation", "NEEDLESS_TO_SET"},
        {"release MoPub Android", P::Android, false, "1", 0, "MopubAdMediation", "mopub-inter"},
        {"release AdMob Android", P::Android, false, "1", 30, "AdmobAdMediation", "admob-inter"},
        {"editor ignores the type", P::LinuxEditor, false, "1", 10, "DummyAdMediation", ""},
        {"dev Dummy type", P::Android, true, "1", -1, "DummyAdMediation", ""},
        {"release Dummy type matches nothing", P::Android, false, "1", -1, "UnexpectedAdMediaiton", "unexpected"},
        {"unknown type code", P::Android, false, "1", 7, "UnexpectedAdMediaiton", "unexpected"},
        {"desktop release takes the Android record", P::LinuxPlayer, false, "1", 10, "ApplovinAdMediation", "max-inter"},
        {"desktop development runs the MAX stand-in", P::LinuxPlayer, true, "1", 10, "ApplovinAdMediation", "max-inter"},
        {"desktop development demo takes the test ids", P::LinuxPlayer, true, "0", 10, "ApplovinAdMediation", "b2c3d4e5f6071829"},
        {"desktop development Dummy type", P::LinuxPlayer, true, "1", -1, "DummyAdMediation", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ResetRegistry::ResetAll();
        // The log checks below search the whole capture, so lines left by an earlier row could
        // match and hide a missing one.
        Log::ClearCapture();
        RegisterTypes();
        max = std::make_shared<platform::SimulatedMaxSdk>();
        platform::AdsSdks::SetMax(max);
        engine::Application::SetPlatform(c.platform);
        engine::Application::SetDevelopmentBuild(c.development);
        auto merged = *engine::ParseJson(kAdSettings);
        merged["mediationType"] = c.type;
        merged["modeInDevelopmentBuild"] = std::stoi(c.mode);
        Settings(engine::DumpJson(merged));
        AdManager& ads = AdManager::Instance();
        ads.InitAdMediation();
        ASSERT_NE(ads.Mediation(), nullptr);
        EXPECT_EQ(ads.Mediation()->ClassName(), c.expectClass);
        EXPECT_EQ(ads.Mediation()->InterstitialId, c.expectInterstitial);
        EXPECT_TRUE(Log::Contains(LogLevel::Info, std::string("AdManager.InitAdMediation: ") + c.expectClass));
        // The error must appear for the unexpected class and be absent for the others, so a false
        // alarm fails the row too.
        EXPECT_EQ(Log::Contains(LogLevel::Error, "AdManager: You must set valid ids."),
                  std::string(c.expectClass) == "UnexpectedAdMediaiton");
    }
}

TEST_F(AdsTest, BadSettingsAreLoggedAndTheManagerStillRuns) {
    // Three kinds of bad value: text where an interval object belongs, a number for the banner id,
    // and spaces and a tab around a good id. The wrong type leaves the banner id empty without
    // costing the other ids of the same record.
    Settings(R"({"mediationType": 10, "intervalToRerequest": "soon",
                "maxAdIdsForAndroid": {"Type": 10, "Platform": 2, "BannerId": 42, "InterstitialId": "  max-inter \t", "RewardedVideoId": "max-reward"}})");
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "BannerId"));
    EXPECT_EQ(ads.Mediation()->InterstitialId, "max-inter") << "ids are trimmed";
    EXPECT_EQ(ads.Mediation()->BannerId, "");
    EXPECT_TRUE(ads.IsInterstitialLoaded());
}

TEST_F(AdsTest, NotificationsForUnknownAdUnitsAreIgnoredAndNothingSecretIsLogged) {
    StartLoaded();
    AdManager& ads = AdManager::Instance();
    max->Deliver([](platform::MaxSdkEvents& e) {
        // A close, a reward and a load failure for a unit the manager does not own. Matched by
        // kind alone, the close would end the request made below and the load failure would count
        // against the loaded ad.
        e.OnInterstitialHidden("someone-elses-unit");
        e.OnRewardedAdReceivedReward("someone-elses-unit", {"coins", 9});
        e.OnInterstitialLoadFailed("someone-elses-unit", 3);
    });
    int successes = 0;
    ads.ShowInterstitial([&] { ++successes; }, nullptr);
    Pump();
    // Still zero after the pump, so the foreign close did not finish this request; only its own
    // close does.
    EXPECT_EQ(successes, 0);
    EXPECT_TRUE(ads.IsInterstitialLoaded() || ads.Mediation()->IsInterstitialShown());
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "ignored a notification for an ad unit"));
    max->CloseAd();
    Pump();
    EXPECT_EQ(successes, 1);
    // Goes through the lines captured during the run, so a new log line that prints the SDK key or
    // the interstitial's unit id fails here, wherever it is written.
    for (const auto& e : Log::Captured()) {
        EXPECT_EQ(e.text.find("sdk-key-that-must-not-be-logged"), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("max-inter"), std::string::npos) << "event lines are off: " << e.text;
    }
}

}  // namespace
}  // namespace zk::testing

/*
 * Follows analytics events from the manager through its adapters and their filters to the calls
 * recorded by the simulated SDKs. On the way an event can be held until the consent answer, and
 * then wait again for a service that is still starting. The build kind is set before the manager
 * is first asked for, since it decides which adapters the manager gets. Later tests use single
 * adapters and filters without the manager, and the last one swaps the simulations for the desktop
 * services that write files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AnalyticsTestBase.h"
#include "engine/core/Files.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/AnalyticsServices.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/storage/BuildSettings.h"

namespace {

using platform::AnalyticsValue;
using K = zk::DefaultEventKeys;

// Offers a started release manager and a compact view of which services were reached, on top of
// the recording simulations.
class DispatchTest : public zk::testing::AnalyticsTest {
protected:
    // A release build whose services are started, so nothing waits.
    zk::AnalyticsManager& Release() {
        // Has to come before the manager's first use in a test: the adapter set is chosen when the
        // instance is created and does not follow a later change.
        engine::Application::SetDevelopmentBuild(false);
        auto& m = zk::AnalyticsManager::Instance();
        m.Activate(true);
        // Starting the services leaves traces of its own, such as Facebook's ActivateApp call.
        // Clearing calls and log here lets a test count only what it sends.
        sims->sink->Clear();
        engine::Log::ClearCapture();
        return m;
    }
    // Each SDK names its send operation differently, so four names are matched and start-up calls
    // such as ActivateApp are left out. The result keeps call order and repeats, which lets tests
    // compare it with the adapter order.
    std::vector<std::string> Services() {
        std::vector<std::string> out;
        for (auto& c : sims->sink->Calls())
            if (c.operation == "LogEvent" || c.operation == "LogAppEvent" ||
                c.operation == "SendEvent" || c.operation == "CustomEvent")
                out.push_back(c.service);
        return out;
    }
};

TEST_F(DispatchTest, AdapterSetsPerBuild) {
    auto types = [](const zk::AnalyticsManager& m) {
        std::vector<std::string> t;
        for (auto& a : m.Adapters()) t.push_back(a->TypeName());
        return t;
    };
    engine::Application::SetDevelopmentBuild(true);
    EXPECT_EQ(types(zk::AnalyticsManager::Instance()),
              (std::vector<std::string>{"LogAnalyticsAdapter", "FirebaseAnalyticsAdapter"}));
    // Without the reset, Instance() would return the development manager again with its two
    // adapters.
    engine::ResetRegistry::ResetAll();
    engine::Application::SetDevelopmentBuild(false);
    EXPECT_EQ(types(zk::AnalyticsManager::Instance()),
              (std::vector<std::string>{"LogAnalyticsAdapter", "TenjinAdapter",
                                        "FirebaseAnalyticsAdapter", "FacebookAnalyticsAdapter",
                                        "EngineAnalyticsAdapter"}));
}

// While the player is asked for consent nothing reaches a service; the answer sends what was
// held, or drops it, and decides what follows.
TEST_F(DispatchTest, EventsWaitForTheConsentAnswer) {
    struct Case {
        bool allowed;
        std::vector<std::string> afterAnswer;  // services that got the held event
        std::vector<std::string> later;        // and an event sent after the answer
    };
    // Tenjin is left out because it does not take the stage start event, not because of the
    // consent state.
    const std::vector<std::string> all{"firebase", "facebook", "engine"};
    for (const Case& c : {Case{true, all, all}, Case{false, {}, {}}}) {
        SCOPED_TRACE(c.allowed ? "allowed" : "refused");
        engine::Application::SetDevelopmentBuild(false);
        auto& m = zk::AnalyticsManager::Instance();
        // The second pass reuses the manager that the first one left with an answer, so this call
        // must also bring an answered manager back to holding.
        m.HoldUntilActivated();
        sims->sink->Clear();
        engine::Log::ClearCapture();
        // True is returned although no service has the event yet: the log line is written at once,
        // and only delivery to the services is held.
        EXPECT_TRUE(m.SendEvent(K::StartStageKey(), "Normal:000001"));
        EXPECT_TRUE(Services().empty()) << "nothing before the answer";
        EXPECT_TRUE(engine::Log::Contains("AnalyticsEvent:stage_start, level_name=Normal:000001"));
        // An event is held once, not once per service, so the count is 1 although three services
        // will get it.
        EXPECT_EQ(m.HeldCount(), 1u);
        // Either answer empties the hold. Consent sends the held event on to the services in
        // adapter order, refusal discards it with a log line.
        m.Activate(c.allowed);
        EXPECT_EQ(Services(), c.afterAnswer);
        EXPECT_EQ(m.HeldCount(), 0u);
        EXPECT_EQ(engine::Log::Contains("events from before the consent answer are dropped"), !c.allowed);
        sims->sink->Clear();
        m.SendEvent(K::StartStageKey(), "Normal:000002");
        EXPECT_EQ(Services(), c.later);
        // A changed answer applies from then on.
        m.Activate(!c.allowed);
        sims->sink->Clear();
        m.SendEvent(K::StartStageKey(), "Normal:000003");
        EXPECT_EQ(Services(), c.allowed ? std::vector<std::string>{} : all);
    }
}

// Facebook's Init answers later on a phone: events for it wait for the answer instead of
// being refused, and go in order once it comes; the other services get them at once.
TEST_F(DispatchTest, EventsForAServiceStillStartingWaitForIt) {
    // The deferred answer from the SDK is handed over on the main thread, which needs these scene
    // objects.
    EnsureHosts();
    struct Case {
        bool withdrawn;  // consent withdrawn before the SDK answers
        size_t facebookGets;
    };
    for (const Case& c : {Case{false, 2}, Case{true, 0}}) {
        SCOPED_TRACE(c.withdrawn ? "withdrawn" : "kept");
        engine::ResetRegistry::ResetAll();
        sims = std::make_unique<platform::SimulatedAnalytics>();
        // Must be set before Activate starts Facebook; otherwise its Init would answer immediately
        // and nothing would wait.
        sims->facebook->deferInit = true;
        engine::Application::SetDevelopmentBuild(false);
        EnsureHosts();
        auto& m = zk::AnalyticsManager::Instance();
        // The first event passes both waits: held for consent, then moved to Facebook's queue by
        // Activate. The second is sent after the answer and joins the queue directly, so the order
        // checked below spans both paths.
        m.HoldUntilActivated();
        m.SendEvent(K::StartStageKey(), "Normal:000001");
        m.Activate(true);
        m.SendEvent(K::StartStageKey(), "Normal:000002");
        EXPECT_EQ(Calls("engine", "CustomEvent").size(), 2u);
        EXPECT_TRUE(Calls("facebook", "LogAppEvent").empty());
        // Both waiting entries are Facebook's alone; the engine service already received its two
        // events.
        EXPECT_EQ(m.WaitingCount(), 2u);
        EXPECT_FALSE(engine::Log::Contains("Facebook SDK: event")) << "nothing was refused";
        // Withdrawing consent while the SDK is still starting must also discard what waits for it,
        // or the later answer would send events the player no longer allows.
        if (c.withdrawn) m.Activate(false);
        sims->facebook->CompleteInit();
        host->RunFrame();  // the answer is handed to the main thread
        auto fb = Calls("facebook", "LogAppEvent");
        ASSERT_EQ(fb.size(), c.facebookGets);
        if (!fb.empty()) {
            // std::get throws when the variant holds another type, so these checks cover the
            // parameter's type as well as its value.
            EXPECT_EQ(std::get<std::string>(*fb[0].Param("fb_level")), "Normal:000001");
            EXPECT_EQ(std::get<std::string>(*fb[1].Param("fb_level")), "Normal:000002");
        }
        EXPECT_EQ(m.WaitingCount(), 0u);
        // Holds for both passes: the SDK is activated once, whether or not consent was withdrawn
        // in the meantime.
        EXPECT_EQ(Calls("facebook", "ActivateApp").size(), 1u);
        sims->sink->Clear();
        if (!c.withdrawn) {
            m.SendEvent(K::StartStageKey(), "Normal:000003");
            EXPECT_EQ(Calls("facebook", "LogAppEvent").size(), 1u) << "straight through now";
        }
    }
}

TEST_F(DispatchTest, HeldEventsAreBounded) {
    engine::Application::SetDevelopmentBuild(false);
    auto& m = zk::AnalyticsManager::Instance();
    m.HoldUntilActivated();
    // Ten events more than fit are sent. The hold stops growing at its capacity, so a player who
    // never answers cannot make it grow without end. The events are identical, so the test does
    // not fix which ten are lost.
    for (size_t i = 0; i < zk::AnalyticsManager::HeldCapacity + 10; ++i) m.SendEvent(K::StartStageKey(), "Normal:000001");
    EXPECT_EQ(m.HeldCount(), zk::AnalyticsManager::HeldCapacity);
    sims->sink->Clear();
    m.Activate(true);
    // The engine service takes this event, so its calls count exactly how many held events were
    // released.
    EXPECT_EQ(Calls("engine", "CustomEvent").size(), zk::AnalyticsManager::HeldCapacity);
}

TEST_F(DispatchTest, WhichServiceReceivesWhichEvent) {
    auto& m = Release();
    EXPECT_TRUE(m.SendEvent(K::StartStageKey(), "Normal:000001"));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info,
                                      "AnalyticsEvent:stage_start, level_name=Normal:000001"));
    EXPECT_EQ(Services(), (std::vector<std::string>{"firebase", "facebook", "engine"}));
    sims->sink->Clear();
    // The first clear is an event Tenjin takes too, so it joins the list, ahead of Firebase as in
    // the adapter set. Facebook gets the same event under its own name, with the level as fb_level
    // and the count 2 as failure_count.
    m.SendEvent(K::FirstClearStageKey(), "Normal:000001", 2);
    EXPECT_EQ(Services(), (std::vector<std::string>{"tenjin", "firebase", "facebook", "engine"}));
    auto tenjin = Calls("tenjin", "SendEvent");
    ASSERT_EQ(tenjin.size(), 1u);
    EXPECT_EQ(tenjin[0].name, "stage_first_end");
    EXPECT_EQ(std::get<std::string>(*tenjin[0].Param("value")), "Normal:000001");
    auto fb = Calls("facebook", "LogAppEvent");
    ASSERT_EQ(fb.size(), 1u);
    EXPECT_EQ(fb[0].name, "fb_mobile_level_achieved");
    EXPECT_EQ(std::get<std::string>(*fb[0].Param("fb_level")), "Normal:000001");
    EXPECT_EQ(std::get<int32_t>(*fb[0].Param("failure_count")), 2);
}

TEST_F(DispatchTest, FacebookRateEventSumsTheScore) {
    // The score travels twice: 4.0 as the value Facebook sums up, and integer 4 as a parameter
    // next to the fixed maximum of 5.
    Release().SendEvent(K::PostRateScoreKey(), 4);
    auto fb = Calls("facebook", "LogAppEvent");
    ASSERT_EQ(fb.size(), 1u);
    EXPECT_EQ(fb[0].name, "fb_mobile_rate");
    ASSERT_TRUE(fb[0].valueToSum);
    EXPECT_EQ(*fb[0].valueToSum, 4.0f);
    EXPECT_EQ(std::get<int32_t>(*fb[0].Param("score")), 4);
    EXPECT_EQ(std::get<int32_t>(*fb[0].Param("fb_max_rating_value")), 5);
}

TEST_F(DispatchTest, BooleansBecomeIntegers) {
    // The same true arrives in three forms: a 32-bit 1 at Facebook, a 64-bit 1 at Firebase, and an
    // unchanged bool at the engine service.
    Release().SendEvent(K::EndStageKey(), "Normal:000003", true);
    auto fb = Calls("facebook", "LogAppEvent");
    ASSERT_EQ(fb.size(), 1u);
    EXPECT_EQ(fb[0].name, "stage_end");
    EXPECT_EQ(std::get<int32_t>(*fb[0].Param("fb_success")), 1);
    // Unlike the rating event, this one carries no value to sum.
    EXPECT_FALSE(fb[0].valueToSum);
    auto fire = Calls("firebase", "LogEvent");
    ASSERT_EQ(fire.size(), 1u);
    EXPECT_EQ(std::get<int64_t>(*fire[0].Param("success")), 1);
    EXPECT_EQ(std::get<std::string>(*fire[0].Param("level_name")), "Normal:000003");
    auto eng = Calls("engine", "CustomEvent");
    ASSERT_EQ(eng.size(), 1u);
    EXPECT_EQ(std::get<bool>(*eng[0].Param("success")), true);
}

TEST_F(DispatchTest, EventWithoutParameters) {
    // Having no parameters looks different per service: Facebook and the engine service get no
    // list at all, while Firebase gets a list that is present but empty.
    Release().SendEvent(K::Play10TimesKey());
    auto fb = Calls("facebook", "LogAppEvent");
    ASSERT_EQ(fb.size(), 1u);
    EXPECT_FALSE(fb[0].params);
    EXPECT_FALSE(fb[0].valueToSum);
    auto fire = Calls("firebase", "LogEvent");
    ASSERT_EQ(fire.size(), 1u);
    ASSERT_TRUE(fire[0].params);
    EXPECT_TRUE(fire[0].params->empty());
    auto eng = Calls("engine", "CustomEvent");
    ASSERT_EQ(eng.size(), 1u);
    EXPECT_FALSE(eng[0].params);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "AnalyticsEvent:play_10_times"));
}

TEST_F(DispatchTest, FirebaseTypedConversion) {
    // Called for its effect only: Firebase has to be started, or the adapter below would wait
    // instead of sending.
    Release();
    // One parameter of each supported type, so the positions in the recorded list match the
    // letters in the key.
    zk::EventKey<int32_t, int64_t, float, double, bool, std::string> key("typed", "i", "l", "f",
                                                                         "d", "b", "s");
    // The value 1 << 40 needs more than 32 bits, so narrowing on the way would show. The fractions
    // 0.5 and 0.25 are exact in binary, which allows comparing the widened float for equality.
    zk::FirebaseAnalyticsAdapter::CreateDefault()->SendEvent(key, 7, int64_t{1} << 40, 0.5f, 0.25,
                                                             false, "t");
    auto fire = Calls("firebase", "LogEvent");
    ASSERT_EQ(fire.size(), 1u);
    const auto& p = *fire[0].params;
    ASSERT_EQ(p.size(), 6u);
    // Firebase knows three kinds here: both integer types and the bool end up as int64, float and
    // double as double, and text stays text.
    EXPECT_EQ(std::get<int64_t>(p[0].second), 7);
    EXPECT_EQ(std::get<int64_t>(p[1].second), int64_t{1} << 40);
    EXPECT_EQ(std::get<double>(p[2].second), 0.5);
    EXPECT_EQ(std::get<double>(p[3].second), 0.25);
    EXPECT_EQ(std::get<int64_t>(p[4].second), 0);
    EXPECT_EQ(std::get<std::string>(p[5].second), "t");
    // An absent text drops the event.
    auto before = Calls("firebase", "LogEvent").size();
    zk::EventKey<std::string> one("one", "s");
    // SendEventCore takes the raw parameter list, which lets the test pass a missing value in
    // place of the string.
    zk::FirebaseAnalyticsAdapter::CreateDefault()->SendEventCore(one,
                                                                 zk::Parameters{std::nullopt});
    EXPECT_EQ(Calls("firebase", "LogEvent").size(), before);
}

TEST_F(DispatchTest, FirebaseWaitsUpToThirtySecondsForInitialisation) {
    EnsureHosts();
    // The manager is not activated here, so Firebase stays uninitialised until the test starts it
    // by hand.
    engine::Application::SetDevelopmentBuild(true);
    auto& m = zk::AnalyticsManager::Instance();
    m.SendEvent(K::StartStageKey(), "Normal:000001");
    m.SendEvent(K::StartStageKey(), "Normal:000002");
    EXPECT_TRUE(Calls("firebase", "LogEvent").empty());
    // 29 s is just inside the 30 s limit, so both events must still be alive when Firebase starts.
    host->RunSeconds(29.0);
    EXPECT_TRUE(Calls("firebase", "LogEvent").empty());
    zk::AnalyticsServices::Instance().InitFirebaseAnalytics(true);
    // The waiting sends notice the initialisation when a frame runs, not inside the Init call.
    host->RunFrame();
    auto sent = Calls("firebase", "LogEvent");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<std::string>(*sent[0].Param("level_name")), "Normal:000001");
    EXPECT_EQ(std::get<std::string>(*sent[1].Param("level_name")), "Normal:000002");
    // Once initialised, events go out within the call.
    m.SendEvent(K::StartStageKey(), "Normal:000003");
    EXPECT_EQ(Calls("firebase", "LogEvent").size(), 3u);
}

TEST_F(DispatchTest, FirebaseEventIsDroppedWhenTheWaitRunsOut) {
    EnsureHosts();
    engine::Application::SetDevelopmentBuild(true);
    zk::AnalyticsManager::Instance().SendEvent(K::StartStageKey(), "late");
    // Half a second past the limit the event is given up. Initialising afterwards must not bring
    // it back, and the extra second gives a wait that wrongly survived time to send.
    host->RunSeconds(30.5);
    zk::AnalyticsServices::Instance().InitFirebaseAnalytics(true);
    host->RunSeconds(1.0);
    EXPECT_TRUE(Calls("firebase", "LogEvent").empty());
}

// Fails on each event it is given; its type name is what the manager's warning has to quote.
class ThrowingAdapter final : public zk::AnalyticsAdapter {
public:
    bool SendEventCore(const zk::IEventKey&, const zk::Parameters&) override {
        throw std::runtime_error("boom");
    }
    std::string TypeName() const override { return "ThrowingAdapter"; }
};

TEST_F(DispatchTest, AThrowingAdapterDoesNotStopTheOthers) {
    std::vector<std::unique_ptr<zk::IAdapter>> list;
    // The failing adapter goes first, so the log line below can appear only if the manager catches
    // the exception and carries on with the next adapter.
    list.push_back(std::make_unique<ThrowingAdapter>());
    list.push_back(std::make_unique<zk::LogAnalyticsAdapter>());
    zk::AnalyticsManager m(std::move(list));
    // One adapter that succeeds is enough for a result of true.
    EXPECT_TRUE(m.SendEvent(K::StartStageKey(), "s"));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning,
                                      "Fail to send event:stage_start @ ThrowingAdapter"));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "boom"));
    EXPECT_TRUE(
        engine::Log::Contains(engine::LogLevel::Info, "AnalyticsEvent:stage_start, level_name=s"));

    // The same with a failing SDK inside the release set.
    auto& rel = Release();
    sims->firebase->throwOnLogEvent = true;
    rel.SendEvent(K::FirstClearStageKey(), "Normal:000001", 0);
    EXPECT_TRUE(
        engine::Log::Contains(engine::LogLevel::Warning,
                              "Fail to send event:stage_first_end @ FirebaseAnalyticsAdapter"));
    // Firebase is missing because its call threw before being recorded; the services behind it in
    // the order are still reached.
    EXPECT_EQ(Services(), (std::vector<std::string>{"tenjin", "facebook", "engine"}));
}

// Starts without filters and counts the events that get through, which isolates the filter
// decision from any SDK.
class NoFilterAdapter final : public zk::FilteredAnalyticsAdapter {
public:
    int sent = 0;
    std::string TypeName() const override { return "NoFilterAdapter"; }

protected:
    void Send(const zk::IEventKey&, const zk::Parameters&) override { ++sent; }
};

TEST_F(DispatchTest, FiltersAreAlternatives) {
    NoFilterAdapter a;
    // An adapter without filters lets nothing through, so one that is meant to receive events
    // needs at least one filter.
    EXPECT_FALSE(a.SendEvent(K::StartStageKey(), "x"));
    EXPECT_EQ(a.sent, 0);
    // One match is enough: the event with no argument passes the first filter and the one with a
    // single argument the second. The stage end has two arguments and matches neither, so two of
    // the three are sent.
    a.AddFilter(std::make_shared<zk::ZeroArgFilter>(), std::make_shared<zk::OneArgFilter>());
    EXPECT_TRUE(a.SendEvent(K::StartStageKey(), "x"));
    EXPECT_TRUE(a.SendEvent(K::Play10TimesKey()));
    EXPECT_FALSE(a.SendEvent(K::EndStageKey(), "x", true));
    EXPECT_EQ(a.sent, 2);
}

TEST(EventKeyFilters, Combinators) {
    using X = zk::EventKeyFilterExtensions;
    zk::FilterPtr all = std::make_shared<zk::AllFilter>();
    zk::FilterPtr zero = std::make_shared<zk::ZeroArgFilter>();
    zk::FilterPtr one = std::make_shared<zk::OneArgFilter>();
    // A double negation gives back the original filter object instead of two wrappers around it.
    EXPECT_EQ(X::Not(X::Not(zero)).get(), zero.get());
    // Adding to an existing And extends its list instead of nesting, so the result holds three
    // filters in the order all, zero, one.
    auto nested = X::And(X::And(all, zero), one);
    ASSERT_EQ(nested->Filters().size(), 3u);
    EXPECT_EQ(nested->Filters()[0].get(), all.get());
    EXPECT_EQ(nested->Filters()[2].get(), one.get());
    // The key has no arguments, so it passes the first two filters and fails the third.
    EXPECT_FALSE(nested->IsTargetEventKey(K::Play10TimesKey()));
    // An And over no filters accepts every key, the reverse of an adapter without filters, which
    // rejects.
    EXPECT_TRUE(zk::AndFilter().IsTargetEventKey(K::Play10TimesKey()));
    EXPECT_TRUE(X::Not(one)->IsTargetEventKey(K::Play10TimesKey()));
    // Key lists compare identity, names compare text.
    zk::EventKey<std::string> lookalike("stage_start", "level_name");
    // The list is given the key's address, so a second key with the same name and parameter name
    // does not match it.
    zk::EventKeyListFilter byKey(std::vector<const zk::IEventKey*>{&K::StartStageKey()});
    zk::EventNameFilter byName(std::vector<std::string>{"stage_start"});
    EXPECT_TRUE(byKey.IsTargetEventKey(K::StartStageKey()));
    EXPECT_FALSE(byKey.IsTargetEventKey(lookalike));
    EXPECT_TRUE(byName.IsTargetEventKey(lookalike));
}

TEST_F(DispatchTest, LogLineFormat) {
    zk::LogAnalyticsAdapter log;
    // Parameters are written in key order as name=value, and a bool is spelled with a capital
    // letter, as in True.
    EXPECT_TRUE(log.SendEvent(K::EndRewardAdKey(), "rv", true));
    EXPECT_TRUE(engine::Log::Contains(
        engine::LogLevel::Info, "AnalyticsEvent:ad_reward_end, ad_key=rv, ad_watch_all=True"));
}

TEST_F(DispatchTest, TenjinSendsTheMainParameterAsText) {
    zk::EventKey<std::string, int32_t> key("level_up", "who", "level");
    // The index counts from zero, so the main parameter is the level and not the name: 12 is what
    // Tenjin receives, converted to the text "12".
    key.SetMainParamIndex(1);
    zk::TenjinAdapter t(std::vector<const zk::IEventKey*>{&key});
    sims->tenjin->Connect();  // Tenjin takes events once connected
    EXPECT_TRUE(t.SendEvent(key, "me", 12));
    // The adapter takes only the keys it was constructed with and answers false for others.
    EXPECT_FALSE(t.SendEvent(K::StartStageKey(), "x"));
    auto calls = Calls("tenjin", "SendEvent");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::get<std::string>(*calls[0].Param("value")), "12");
    EXPECT_EQ(sims->tenjin->lastApiKey(), zk::BuildSettings::Instance().tenjinApiKey);
}

// The desktop stand-ins write one JSON object per call, with typed parameters.
TEST_F(DispatchTest, DesktopServicesWriteJsonLines) {
    // The simulations have to go before the services are started, so that the desktop versions
    // writing to the data directory are used.
    sims.reset();
    engine::ResetRegistry::ResetAll();
    engine::Application::SetDevelopmentBuild(false);
    auto& m = zk::AnalyticsManager::Instance();
    // The two services whose files are checked are started by hand, as this test does not activate
    // the manager.
    zk::AnalyticsServices::Instance().InitFirebaseAnalytics(true);
    zk::AnalyticsServices::Instance().InitEngineAnalytics(true);
    m.SendEvent(K::EndStageKey(), "Normal:000004", true);
    auto text = engine::ReadFile(dataDir / "analytics" / "firebase.jsonl");
    ASSERT_TRUE(text);
    std::string last;
    std::istringstream lines(*text);
    // One object stands on each line, and start-up may have written lines before the event, so
    // only the last line is kept.
    for (std::string l; std::getline(lines, l);) last = l;
    auto j = engine::ParseJson(last);
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["service"], "firebase");
    EXPECT_EQ((*j)["operation"], "LogEvent");
    EXPECT_EQ((*j)["name"], "stage_end");
    EXPECT_TRUE((*j)["time"].is_string());
    // Parameters form an array in key order: index 0 is the level name and index 1 the success
    // flag, which Firebase receives as an int64 of 1.
    EXPECT_EQ((*j)["params"][1]["name"], "success");
    EXPECT_EQ((*j)["params"][1]["type"], "int64");
    EXPECT_EQ((*j)["params"][1]["value"], 1);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "analytics" / "engine.jsonl"));
}

}  // namespace

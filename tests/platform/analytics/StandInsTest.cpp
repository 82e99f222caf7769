// The analytics stand-ins refuse events before their service has started, as the real SDKs
// do: one warning naming the event, nothing recorded; once started they record.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Log.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Log;
using engine::LogLevel;

// Sends the same event to each simulated analytics service before and after its start, and checks
// the shared sink and the captured log. A table gives each case its event, its start and the
// expected warning, and one loop runs them in order. The services keep their state from row to
// row, so a row needs a service that no earlier row has started.
class StandInsTest : public engine::testing::EngineTest {};

TEST_F(StandInsTest, EventsBeforeTheServiceStartsAreRefused) {
    platform::SimulatedAnalytics sims;
    sims.facebook->deferInit = true;
    struct Case {
        const char* service;
        const char* operation;
        std::function<void()> send;   // one event
        std::function<void()> start;  // what starts the service
        const char* refusal;
    };
    // A separate instance on the same sink: starting it in the first row leaves sims.facebook
    // unstarted for the second. It does not have deferInit set, so Init alone is enough to start
    // it.
    auto second = std::make_shared<platform::SimulatedFacebookSdk>(sims.sink, std::vector<std::string>{"1"});
    const Case cases[] = {
        {"facebook", "ActivateApp", [&] { second->ActivateApp(); }, [&] { second->Init(nullptr); },
         "Facebook SDK: ActivateApp refused"},
        {"facebook", "LogAppEvent", [&] { sims.facebook->LogAppEvent("fb_mobile_level_achieved", std::nullopt, std::nullopt); },
         [&] {
             sims.facebook->Init(nullptr);
             EXPECT_FALSE(sims.facebook->IsInitialized()) << "Init alone has not completed";
             // Sent between Init and CompleteInit, under its own name so that its warning cannot
             // be confused with the one from the first send.
             sims.facebook->LogAppEvent("early", std::nullopt, std::nullopt);
             EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Facebook SDK: event early refused"));
             sims.facebook->CompleteInit();
         },
         "Facebook SDK: event fb_mobile_level_achieved refused"},
        {"tenjin", "SendEvent", [&] { sims.tenjin->SendEvent("stage_first_end", "Normal:000001"); },
         [&] {
             sims.tenjin->OptIn();  // allowed before Connect: it is how a start is configured
             sims.tenjin->Connect();
         },
         "Tenjin: event stage_first_end refused"},
        {"engine", "CustomEvent", [&] { sims.engine->CustomEvent("skin_change", {{"skin_id", std::string("red")}}); },
         [&] { sims.engine->StartDataCollection(); }, "Engine analytics: event skin_change refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.operation);
        Log::ClearCapture();
        sims.sink->Clear();
        c.send();
        EXPECT_TRUE(sims.Calls(c.service, c.operation).empty());
        EXPECT_TRUE(Log::Contains(LogLevel::Warning, c.refusal));
        c.start();
        // Drops whatever the start itself recorded, so that the count of one below stands for the
        // second send alone.
        sims.sink->Clear();
        c.send();
        EXPECT_EQ(sims.Calls(c.service, c.operation).size(), 1u) << "recorded once started";
    }

    // Stopping collection refuses again.
    sims.engine->StopDataCollection();
    // The last row left a recorded CustomEvent in the sink, which would make the check for an
    // empty list fail.
    sims.sink->Clear();
    sims.engine->CustomEvent("skin_change");
    EXPECT_TRUE(sims.Calls("engine", "CustomEvent").empty());
}

}  // namespace

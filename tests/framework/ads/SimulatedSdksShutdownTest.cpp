// The way out of the process while the SDK simulations have work in hand: their threads are
// joined by the shutdown sequence, what they still had scheduled is dropped, and the objects
// stay usable without starting a thread again.
#include <atomic>
#include <memory>

#include "engine/core/Shutdown.h"
#include "platform/ads/SimulatedMaxSdk.h"
#include "platform/remoteconfig/SimulatedRemoteConfig.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Threads.h"

namespace {

using platform::SimulatedMaxSdk;

class SimulatedSdksShutdownTest : public engine::testing::EngineTest {};

TEST_F(SimulatedSdksShutdownTest, TheAdSimulationsThreadEndsWithLoadsStillScheduled) {
    for (auto clock : {SimulatedMaxSdk::ClockMode::Manual, SimulatedMaxSdk::ClockMode::Real}) {
        SCOPED_TRACE(clock == SimulatedMaxSdk::ClockMode::Manual ? "manual clock" : "real clock");
        const int before = engine::testing::ThreadCount();
        auto sdk = std::make_shared<SimulatedMaxSdk>(clock);
        std::atomic<int> delivered{0};
        sdk->Deliver([&](platform::MaxSdkEvents&) { ++delivered; }, 3600);  // an hour away
        sdk->Deliver([&](platform::MaxSdkEvents&) { ++delivered; });        // due now
        sdk->Advance(0);  // what is due has been delivered

        engine::Shutdown::Run();
        EXPECT_LE(engine::testing::ThreadCountSettledTo(before), before);
        sdk->Advance(7200);  // returns: a halted simulation delivers nothing more
        sdk->LoadInterstitial("unit");
        EXPECT_EQ(delivered.load(), 1);
        sdk.reset();  // the destructor finds the thread already joined
        engine::ResetProcessState();
    }
}

TEST_F(SimulatedSdksShutdownTest, TheRemoteConfigSimulationsAnswersAreJoinedAndLaterOnesComeAtOnce) {
    const int before = engine::testing::ThreadCount();
    platform::SimulatedRemoteConfig rc;
    rc.mode = platform::SimulatedRemoteConfig::Mode::OnOtherThread;
    std::atomic<int> answers{0};
    rc.FetchAsync(std::chrono::milliseconds(0), [&](platform::FetchResult) { ++answers; });
    engine::Shutdown::Run();
    EXPECT_EQ(answers.load(), 1);
    EXPECT_LE(engine::testing::ThreadCountSettledTo(before), before);
    rc.FetchAsync(std::chrono::milliseconds(0), [&](platform::FetchResult) { ++answers; });
    EXPECT_EQ(answers.load(), 2) << "answered on this thread";
    EXPECT_LE(engine::testing::ThreadCount(), before);
}

}  // namespace

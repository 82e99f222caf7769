#pragma once
// The analytics fixture with the remote-config service replaced by a simulation, and
// helpers that count the reports a fetch makes.
#include <memory>
#include <vector>

#include "framework/analytics/AnalyticsServices.h"
#include "framework/remoteconfig/RemoteConfigManager.h"
#include "platform/remoteconfig/SimulatedRemoteConfig.h"
#include "tests/framework/analytics/AnalyticsTestBase.h"

namespace zk::testing {

class RemoteConfigTest : public AnalyticsTest {
protected:
    using Error = RemoteConfigManager::Error;
    void SetUp() override {
        AnalyticsTest::SetUp();
        sim = std::make_shared<platform::SimulatedRemoteConfig>();
        platform::RemoteConfigSdks::SetRemoteConfig(sim);
        EnsureHosts();
    }
    void TearDown() override {
        sim.reset();
        AnalyticsTest::TearDown();
    }
    static RemoteConfigManager& Rc() { return RemoteConfigManager::Instance(); }
    static void StartAnalytics() { AnalyticsServices::Instance().InitFirebaseAnalytics(true); }
    // A fetch callback that records every report.
    RemoteConfigManager::Fetched Recorder() {
        return [this](Error e) { reports.push_back(e); };
    }

    std::shared_ptr<platform::SimulatedRemoteConfig> sim;
    std::vector<Error> reports;
};

}  // namespace zk::testing

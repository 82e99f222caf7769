#pragma once
// The engine fixture with the four analytics SDKs replaced by recording simulations.
#include <memory>

#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/MainThreadActionContainer.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "tests/support/EngineTest.h"

namespace zk::testing {

class AnalyticsTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::SetIdentity("com.zentrik.rope", "Rope", "1.0");
        sims = std::make_unique<platform::SimulatedAnalytics>();
    }
    void TearDown() override {
        sims.reset();
        EngineTest::TearDown();
    }
    // The scene objects deferred work runs on.
    void EnsureHosts() {
        ASSERT_NE(zk::ApplicationStatusDetector::Instance(), nullptr);
        ASSERT_NE(zk::MainThreadActionContainer::Instance(), nullptr);
    }
    std::vector<platform::AnalyticsCall> Calls(const std::string& service, const std::string& op) {
        return sims->Calls(service, op);
    }

    std::unique_ptr<platform::SimulatedAnalytics> sims;
};

}  // namespace zk::testing

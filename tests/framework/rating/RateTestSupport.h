#pragma once
// The rating prompt on the headless host: the authored dialog template, the analytics SDKs
// simulated, pointer input in screen pixels.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderTypes.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITypes.h"
#include "framework/startup/FrameworkTypes.h"
#include "framework/rating/RateManager.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "tests/support/EngineTest.h"

namespace zk::testing {

class RateTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
        RegisterFrameworkTypes();
        engine::Application::SetIdentity("com.zentrik.rope", "Rope", "1.0");
        sims = std::make_unique<platform::SimulatedAnalytics>();
    }
    void TearDown() override {
        sims.reset();
        EngineTest::TearDown();
    }
    // A new process over the same data folder.
    void Restart() {
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        engine::Log::ClearCapture();
        sims = std::make_unique<platform::SimulatedAnalytics>();
    }
    static RateManager& Rate() { return RateManager::Instance(); }
    void Seconds(double s) { host->RunFrames(static_cast<int>(s * 60 + 0.5)); }

    // The centre of a dialog part on screen, in pixels.
    static engine::Vec2 CentreOf(engine::Component* c) { return engine::testing::ScreenCentreOf(&c->gameObject()); }
    engine::Vec2 Star(int i) { return CentreOf(Rate().Dialog()->stars.at(static_cast<size_t>(i))); }
    void Press(engine::Vec2 p) {
        host->PointerMove(p);
        host->PointerDown(p);
        host->RunFrame();
    }
    void Move(engine::Vec2 p) {
        host->PointerMove(p);
        host->RunFrame();
    }
    void Release(engine::Vec2 p) {
        host->PointerMove(p);
        host->PointerUp(p);
        host->RunFrame();
    }

    // Analytics events as the development log adapter wrote them ("name, param=value").
    static std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (auto& e : engine::Log::Captured())
            if (e.text.rfind("AnalyticsEvent:", 0) == 0) out.push_back(e.text.substr(15));
        return out;
    }
    static std::vector<std::string> Opened() { return engine::Application::openedUrls(); }

    std::unique_ptr<platform::SimulatedAnalytics> sims;
};

}  // namespace zk::testing

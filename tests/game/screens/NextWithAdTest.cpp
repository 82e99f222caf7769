// Start to a stage clear, "next", the interstitial and the next stage, with the MAX SDK
// simulated and answering from its own thread, as a release build on a phone runs it.
#include <filesystem>

#include "engine/core/PlayerPrefs.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITypes.h"
#include "framework/ads/AdManager.h"
#include "framework/consent/ConsentManager.h"
#include "framework/startup/FrameworkTypes.h"
#include "framework/startup/RuntimeInitializer.h"
#include "game/app/Replay.h"
#include "game/screens/ResultDisplay.h"
#include "game/stage/StageManager.h"
#include "platform/ads/SimulatedMaxSdk.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "platform/consent/ConsentPlugin.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

class NextWithAdTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
        zk::RegisterFrameworkTypes();
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Application::SetDevelopmentBuild(false);
        analytics = std::make_unique<platform::SimulatedAnalytics>();
        max = std::make_shared<platform::SimulatedMaxSdk>();
        auto s = max->GetScript();
        s.consentDialogState = platform::MaxConsentDialogState::DoesNotApply;
        max->SetScript(s);
        platform::AdsSdks::SetMax(max);
        platform::DeviceRegion::SetOverride("JP");
        engine::Resources::SetOverride("Settings/AdManager", R"({"mediationType": 10,
            "maxAdIdsForAndroid": {"Type": 10, "Platform": 2, "BannerId": "b", "InterstitialId": "i", "RewardedVideoId": "r"}})");
        zk::RuntimeInitializer::Register();
    }
    void TearDown() override {
        max->Drain();
        GameTest::TearDown();
        max.reset();
    }
    void Pump(double seconds = 0) {
        max->Advance(seconds);
        host->RunFrame();
    }
    std::unique_ptr<platform::SimulatedAnalytics> analytics;
    std::shared_ptr<platform::SimulatedMaxSdk> max;
};

TEST_F(NextWithAdTest, NextShowsTheInterstitialAndItsCloseBuildsTheNextStage) {
    auto file = std::filesystem::path(ZK_REPLAY_DIR) / "stage01.json";
    std::string error;
    auto replay = LoadReplayFile(file, &error);
    ASSERT_TRUE(replay) << error;
    // Loading the scene runs the start-up: consent outside sensitive regions, then the SDK.
    ReplayOutcome r = PlayReplayHeadless(*host, *replay, 1);
    ASSERT_EQ(r.state, 1) << "stage 1 is cleared";
    EXPECT_TRUE(zk::ConsentManager::Instance().IsInitialized());
    Pump(1);  // the SDK is up and the first interstitial has loaded
    zk::AdManager& ads = zk::AdManager::Instance();
    ASSERT_TRUE(ads.IsInitedAdUnits());
    ASSERT_TRUE(ads.IsInterstitialLoaded());

    auto* display = engine::GameObject::FindObjectOfType<ResultDisplay>();
    ASSERT_NE(display, nullptr);
    engine::GameObject* next = FindDescendant(display->transform(), "NextButton");
    ASSERT_TRUE(next && next->activeInHierarchy());
    host->Click(engine::testing::ScreenCentreOf(next));
    Pump();
    auto* sm = engine::GameObject::FindObjectOfType<StageManager>();
    ASSERT_NE(sm, nullptr);
    EXPECT_EQ(sm->current, 1) << "the stage waits for the ad";
    EXPECT_TRUE(ads.Mediation()->IsInterstitialShown());
    display->NextOnClick();  // a second press while the ad is up
    Pump();
    EXPECT_EQ(sm->current, 1);

    max->CloseAd();
    Pump();
    EXPECT_EQ(sm->current, 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Level"), 2);
    EXPECT_TRUE(engine::Log::Contains("AnalyticsEvent:ad_interstitial_end, ad_key=default_interstitial"));
    // The next interstitial is asked for a second after the close.
    host->RunSeconds(1.1);
    int loads = 0;
    for (const auto& call : max->Calls()) loads += call == "LoadInterstitial(i)";
    EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace game

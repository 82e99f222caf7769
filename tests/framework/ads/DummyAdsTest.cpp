/*
 * Runs the ad flow on the editor platform, where the manager's mediation draws a dummy overlay
 * instead of calling an ad SDK. A request goes from AdManager through the mediation to the
 * overlay, and closing the overlay leads back to the caller's callback. The tests run frames
 * between the close and their checks, as the answer need not come within the closing call.
 */
#include "engine/ui/Selectable.h"
#include "framework/ads/DummyAds.h"
#include "tests/framework/ads/AdsTestBase.h"

namespace zk::testing {
namespace {

using Error = AdManager::Error;

class DummyAdsTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        // The base SetUp chooses Android, so the switch has to follow it, and it has to precede
        // StartAds, which sets up the mediation.
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxEditor);
    }
    // Null means either that another mediation is active or that the dummy one has no overlay.
    DummyAds* Overlay() {
        auto* m = dynamic_cast<DummyAdMediation*>(AdManager::Instance().Mediation());
        return m ? m->Overlay() : nullptr;
    }
};

TEST_F(DummyAdsTest, TheOverlayShowsTheInterstitialAndItsCloseButtonEndsIt) {
    StartAds();
    DummyAds* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->label, nullptr);
    EXPECT_FALSE(overlay->gameObject().activeSelf());
    int successes = 0;
    AdManager::Instance().ShowInterstitial([&] { ++successes; }, [](Error) { FAIL(); });
    EXPECT_TRUE(overlay->gameObject().activeSelf());
    EXPECT_EQ(overlay->label->text, "Dummy Interstitial Ad");
    // The overlay is visible within the call itself; the start event is counted after a frame.
    host->RunFrame();
    EXPECT_EQ(Events("ad_interstitial_start"), 1);
    // The button is found by its path in the template, so renaming either node there breaks this
    // test.
    auto* close = overlay->gameObject().transform().Find("Panel/CloseButton");
    ASSERT_NE(close, nullptr);
    close->gameObject().GetComponent<engine::Button>()->Press();
    host->RunFrame();
    host->RunFrame();
    EXPECT_FALSE(overlay->gameObject().activeSelf());
    EXPECT_EQ(successes, 1);
}

// Without the dummy ads screen neither callback could ever run: both requests fail at once.
TEST_F(DummyAdsTest, WithoutItsScreenARequestFailsAtOnce) {
    // An empty override takes the template away; it must be in place before StartAds, after which
    // the overlay is expected to be null.
    engine::Resources::SetOverride("Templates/DummyAds", std::nullopt);
    StartAds();
    ASSERT_EQ(Overlay(), nullptr);
    int interstitialFailures = 0, rewardedFailures = 0;
    AdManager::Instance().ShowInterstitial([] { FAIL() << "shown without a screen"; },
                                           [&](Error) { ++interstitialFailures; });
    AdManager::Instance().ShowRewardBasedVideo([](AdReward) { FAIL() << "paid without a screen"; },
                                               [&](Error) { ++rewardedFailures; });
    host->RunFrames(3);
    EXPECT_EQ(interstitialFailures, 1);
    EXPECT_EQ(rewardedFailures, 1);
    EXPECT_FALSE(AdManager::Instance().Mediation()->IsInterstitialShown());
}

TEST_F(DummyAdsTest, ClosingARewardedOverlayAlwaysPaysTheDummyReward) {
    StartAds();
    AdReward got;
    AdManager::Instance().ShowRewardBasedVideo([&](AdReward r) { got = r; }, [](Error) { FAIL(); });
    EXPECT_EQ(Overlay()->label->text, "Dummy Rewarded Ad");
    // Hide acts only when the given kind is the one on screen, so a late hide for an interstitial
    // cannot close a rewarded ad.
    Overlay()->Hide(DummyAds::AdType::Interstitial);
    EXPECT_TRUE(Overlay()->gameObject().activeSelf()) << "hiding the other kind leaves it";
    Overlay()->OnClickCloseButton();
    host->RunFrames(3);
    EXPECT_EQ(got.Label, "Dummy");
    EXPECT_EQ(got.Amount, 1.0f);
}

TEST_F(DummyAdsTest, ASceneChangeDuringTheDelayedCloseLosesNeitherTheCloseNorTheCallback) {
    StartAds();
    int successes = 0;
    AdManager::Instance().ShowInterstitial([&] { ++successes; }, nullptr);
    // The close is due in 0.5 s and the scene changes before that. Running 0.6 s afterwards passes
    // the due time, so the pending close has to outlive the old scene, and the counts of one show
    // that it ran exactly once.
    AdManager::Instance().Mediation()->HideInterstitial(0.5f);
    ASSERT_TRUE(host->LoadScene("Scenes/Main"));
    host->RunSeconds(0.6);
    host->RunFrame();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(Events("ad_interstitial_end"), 1);
}

}  // namespace
}  // namespace zk::testing

// The MAX SDK's desktop stand-in draws its test ads on its own screen (Templates/MaxTestAds):
// with the screen an interstitial shows over the game; without it the show fails at once
// with a log line instead of an ad nobody can see or close.
#include <optional>

#include "platform/ads/DesktopMaxSdk.h"
#include "tests/framework/ads/AdsTestBase.h"

namespace zk::testing {
namespace {

using Error = AdManager::Error;

class DesktopMaxSdkTest : public AdsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        platform::DesktopMaxSdk::Install(platform::DesktopMaxSdk::Mode::Fill);
        desktop = std::dynamic_pointer_cast<platform::DesktopMaxSdk>(platform::AdsSdks::MaxShared());
        ASSERT_NE(desktop, nullptr);
        auto script = desktop->GetScript();
        script.loadDelay = 0;  // its loads answer at once: the test waits on no clock
        desktop->SetScript(script);
        max = desktop;
    }
    std::shared_ptr<platform::DesktopMaxSdk> desktop;
};

TEST_P(DesktopMaxSdkTest, AnInterstitialShowsOnItsScreenOrFailsAtOnceWithoutIt) {
    const bool hasScreen = GetParam();
    if (!hasScreen) engine::Resources::SetOverride("Templates/MaxTestAds", std::nullopt);
    StartAds();
    Pump();
    int shown = 0, failed = 0;
    AdManager::Instance().ShowInterstitial([&] { ++shown; }, [&](Error) { ++failed; });
    Pump();
    Pump();
    EXPECT_EQ(desktop->CurrentView().screen == platform::SimulatedMaxSdk::Screen::Interstitial, hasScreen);
    EXPECT_EQ(engine::Log::Contains("no test ads screen to show the ad on"), !hasScreen);
    if (hasScreen) {
        EXPECT_EQ(failed, 0);
        desktop->CloseAd();
        Pump();
        EXPECT_EQ(shown, 1);
    } else {
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(shown, 0);
        EXPECT_FALSE(AdManager::Instance().Mediation()->IsInterstitialShown());
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, DesktopMaxSdkTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Present" : "Missing"; });

}  // namespace
}  // namespace zk::testing

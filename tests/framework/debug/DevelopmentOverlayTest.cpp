// The development overlay reads the services' state and changes nothing; F1 shows it.
#include "engine/core/Input.h"
#include "framework/achievements/AchievementManager.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/debug/DevelopmentOverlay.h"
#include "framework/remoteconfig/RemoteConfigManager.h"
#include "framework/skins/SkinManager.h"
#include "platform/remoteconfig/SimulatedRemoteConfig.h"
#include "tests/engine/render/GLFixture.h"
#include "tests/framework/ads/AdsTestBase.h"

namespace zk::testing {
namespace {

class DevelopmentOverlayTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        // Set after the base fixture, since Install gives no overlay outside a development build.
        engine::Application::SetDevelopmentBuild(true);
    }
    // One frame with the key down and one with it up, so that the next call counts as a new press.
    // Each call therefore toggles the overlay once.
    void PressF1() {
        engine::Input::SetKey(engine::KeyCode::F1, true);
        host->RunFrame();
        engine::Input::SetKey(engine::KeyCode::F1, false);
        host->RunFrame();
    }
};

TEST_F(DevelopmentOverlayTest, TheReportLooksWithoutStartingAnything) {
    // Taken before any service exists. FindInstance is used below because it only looks, whereas
    // Instance would create the very object whose absence is being checked.
    const std::string before = DevelopmentOverlay::Report();
    EXPECT_NE(before.find("CONSENT"), std::string::npos);
    EXPECT_NE(before.find("(not started)"), std::string::npos);
    EXPECT_EQ(ConsentManager::FindInstance(), nullptr);
    EXPECT_EQ(AdManager::FindInstance(), nullptr);
    for (const char* section : {"REMOTE CONFIG  (not started)", "ACHIEVEMENTS  (not started)", "SKINS  (not started)"})
        EXPECT_NE(before.find(section), std::string::npos) << section;
    EXPECT_EQ(RemoteConfigManager::FindInstance(), nullptr);
    EXPECT_EQ(AchievementManager::FindInstance(), nullptr);
    EXPECT_EQ(SkinManager::FindInstance(), nullptr);

    // The same report is taken again with ads running, to show that the sections fill from live
    // state.
    StartAds();
    Pump(2);
    const std::string after = DevelopmentOverlay::Report();
    EXPECT_NE(after.find("units started"), std::string::npos) << after;
    EXPECT_NE(after.find("interstitial loaded"), std::string::npos) << after;
    EXPECT_NE(after.find("default_interstitial: "), std::string::npos) << after;
    EXPECT_NE(after.find("-> passes"), std::string::npos) << after;
    // The log adapter always takes an event, so it is listed as sent; only the last 20 stay.
    for (int i = 0; i < 25; ++i) AnalyticsManager::Instance().SendEvent(DefaultEventKeys::PostBestScoreKey(), i);
    // The 25 events carry scores 0 to 24, so keeping 20 leaves 5 to 24: 5 is the oldest still
    // listed and 4 the newest one gone. The line break in the searches pins the end of the number.
    const std::string withEvents = DevelopmentOverlay::Report();
    EXPECT_NE(withEvents.find("post_best_score, score=24"), std::string::npos) << withEvents;
    EXPECT_NE(withEvents.find("post_best_score, score=5\n"), std::string::npos);
    EXPECT_EQ(withEvents.find("post_best_score, score=4\n"), std::string::npos);
    // No id, key or consent value of the settings reaches the overlay.
    EXPECT_EQ(after.find("max-inter"), std::string::npos);
    EXPECT_EQ(after.find("sdk-key"), std::string::npos);
}

TEST_F(DevelopmentOverlayTest, ValuesShowTheirSourceAndRecordsTheirState) {
    auto config = std::make_shared<platform::SimulatedRemoteConfig>();
    platform::RemoteConfigSdks::SetRemoteConfig(config);
    RemoteConfigManager::Instance();
    // Each key has one source: "lives" exists only as a default, "greeting" and "layout" only as
    // fetched values, so the label printed beside a value can be checked.
    config->store.SetDefaults({{"lives", int64_t{3}}});
    config->store.SetFetched({{"greeting", "hello"}, {"layout", std::string(100, 'x')}}, platform::FetchOrigin::Server,
                             engine::Clock::Now());
    // Fetched values count only after activation; until then "greeting" would not be reported as
    // remote.
    config->store.Activate();
    // The two managers are created here because the report never starts them and would print "(not
    // started)" in place of their records.
    AchievementManager::Instance();
    SkinManager::Instance();

    const std::string report = DevelopmentOverlay::Report();
    EXPECT_NE(report.find("  lives = 3  (default)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  greeting = hello  (remote)\n"), std::string::npos) << report;
    // The fetched value is 100 characters long; finding no run of 41 means that at most 40 of them
    // are printed.
    EXPECT_EQ(report.find(std::string(41, 'x')), std::string::npos) << "long values are clipped";
    // The search stops before the total, so adding achievements does not break the test.
    EXPECT_NE(report.find("ACHIEVEMENTS  0 of "), std::string::npos) << report;
    EXPECT_NE(report.find("[ ] TotalGames_GTE_3"), std::string::npos) << report;
    EXPECT_NE(report.find("  Rope: RopeClassic  available 1/"), std::string::npos) << report;
}

TEST_F(DevelopmentOverlayTest, F1TogglesItInDevelopmentBuildsOnly) {
    auto* overlay = DevelopmentOverlay::Install();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(DevelopmentOverlay::Install(), overlay) << "one overlay";
    // Installing does not show the overlay; it waits for the key.
    EXPECT_FALSE(overlay->IsShown());
    PressF1();
    EXPECT_TRUE(overlay->IsShown());
    host->RunFrame();
    EXPECT_NE(overlay->text->text.find("FRAME"), std::string::npos);
    PressF1();
    EXPECT_FALSE(overlay->IsShown());

    // Drops the installed overlay, so the Install below starts from nothing and its null result
    // comes from the build setting.
    engine::ResetRegistry::ResetAll();
    engine::Application::SetDevelopmentBuild(false);
    EXPECT_EQ(DevelopmentOverlay::Install(), nullptr);
}

// Puts the off-screen GL fixture on top of the one above, so PressF1 and the development build
// setting apply here too.
class DevelopmentOverlayGLTest : public engine::testing::OffscreenGL<DevelopmentOverlayTest> {};

TEST_F(DevelopmentOverlayGLTest, TheShownOverlayIsDrawnOverTheScreen) {
    RenderEachFrame();
    auto* overlay = DevelopmentOverlay::Install();
    ASSERT_NE(overlay, nullptr);
    PressF1();
    host->RunFrames(3);
    const auto px = ReadFrame("development-overlay");
    // The panel darkens the top of the screen and its text lights some of it up.
    int dark = 0, light = 0;
    // Rows count from the bottom, so the top of the 540 by 960 screen has the high y values. The
    // area is 400 rows by 500 columns, 200000 pixels, with a margin of 20 at the left and the top.
    for (int y = 960 - 420; y < 960 - 20; ++y)
        for (int x = 20; x < 520; ++x) {
            // Four bytes per pixel, 540 pixels per row: y 540 and x 20 give (540 * 540 + 20) * 4 =
            // 1166480.
            const uint8_t* p = &px[(static_cast<size_t>(y) * 540 + x) * 4];
            if (p[0] < 40 && p[1] < 40 && p[2] < 50) ++dark;
            if (p[1] > 150) ++light;
        }
    // More than half of the 200000 pixels must be dark, which leaves room for the text and for
    // differences in how it is drawn.
    EXPECT_GT(dark, 100000);
    EXPECT_GT(light, 300);
}

}  // namespace
}  // namespace zk::testing

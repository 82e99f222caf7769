/*
 * Checks the ad id records of the mediation services, the banner flags a record carries, and the
 * strip painted behind a banner. The plain tests work on single objects, while those on AdsTest
 * feed a settings JSON to the manager and look at what reaches the simulated MAX SDK or the scene.
 * Such a test puts its settings in place before it first asks for the manager.
 */
#include "framework/ads/BannerBackground.h"
#include "tests/framework/ads/AdsTestBase.h"

namespace zk::testing {
namespace {

using engine::Log;
using engine::LogLevel;
using P = engine::RuntimePlatform;

TEST(AdMediationTest, TextFormTrimAndCloneKeepTheRecord) {
    ApplovinAdMediation max(P::Android);
    EXPECT_EQ(max.ToString(), "SDK [B:, I:, R:]");
    // Whitespace alone trims to an empty id, which prints just like an id that was never set.
    max.BannerId = " \t\n";
    max.InterstitialId = "  inter ";
    max.RewardedVideoId = "reward";
    max.Trim();
    EXPECT_EQ(max.ToString(), "SDK [B:, I:inter, R:reward]");
    auto copy = max.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ClassName(), "ApplovinAdMediation");
    EXPECT_EQ(copy->Platform, P::Android);
    EXPECT_EQ(copy->InterstitialId, "inter");
    EXPECT_NE(MopubAdMediation(P::Android).Clone(), nullptr);
}

TEST(AdMediationTest, OnlyTheMaxAndMopubTypesCloneThroughTheBase) {
    // The error count below is exact, so lines captured by earlier tests in the process have to go
    // first.
    engine::Log::ClearCapture();
    AdmobAdMediation admob(P::Android);
    IronsourceAdMediation iron(P::Android);
    EXPECT_EQ(admob.Clone(), nullptr);
    EXPECT_EQ(iron.Clone(), nullptr);
    EXPECT_EQ(Log::Count(LogLevel::Error), 2u);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Unsupported AdMediation Type"));
    iron.IronsourceAppKey = "85460dcd";
    // CloneRecord returns the concrete type, so a field the base lacks, such as this key, can be
    // read from the copy.
    EXPECT_EQ(iron.CloneRecord()->IronsourceAppKey, "85460dcd");
    EXPECT_TRUE(admob.CloneRecord()->ShouldShowPlumvexBannerBackground());
}

// A record whose destroy is the base no-op: a failed banner still clears both flags.
class Exposed final : public AdMediation {
public:
    // The using-declarations below re-export the two emitters as public, so a test can raise
    // banner events directly, without an SDK.
    std::string ClassName() const override { return "Exposed"; }
    using AdMediation::EmitBannerFailedEvent;
    using AdMediation::EmitBannerLoadedEvent;
};

TEST(AdMediationTest, RaisingWithoutSubscribersOnlyMovesTheFlags) {
    Exposed m;
    // Nobody is subscribed to the loaded event, so raising it has to cope with an empty list; it
    // sets loaded and shown together.
    m.EmitBannerLoadedEvent("b");
    EXPECT_TRUE(m.IsBannerLoaded());
    EXPECT_TRUE(m.IsBannerShown());
    std::string error;
    m.OnBannerFailed.Subscribe([&](std::string, std::string e) { error = e; });
    m.EmitBannerFailedEvent("b", "Failed:-1");
    EXPECT_FALSE(m.IsBannerLoaded());
    EXPECT_FALSE(m.IsBannerShown());
    EXPECT_EQ(error, "Failed:-1");
}

TEST_F(AdsTest, SelectingAnIdOnlyRecordStartsNoSdkAndNeverLoads) {
    for (int type : {0, 20, 30}) {
        // Each pass starts from an empty registry, so types, platform, build kind and simulation
        // are set up again as in SetUp. The fresh simulation also keeps calls of one pass out of
        // the next.
        engine::ResetRegistry::ResetAll();
        RegisterTypes();
        engine::Application::SetPlatform(P::Android);
        engine::Application::SetDevelopmentBuild(false);
        max = std::make_shared<platform::SimulatedMaxSdk>();
        platform::AdsSdks::SetMax(max);
        auto s = *engine::ParseJson(kAdSettings);
        s["mediationType"] = type;
        // The shared settings have no IronSource record, so type 20 would find none without this
        // one.
        s["ironsourceAdIdsForAndroid"] = {{"Type", 20}, {"Platform", 2}, {"IronsourceAppKey", "1a2b3c4d"}};
        Settings(engine::DumpJson(s));
        AdManager& ads = AdManager::Instance();
        ads.InitAdMediation();
        ads.InitAdUnits();
        // Five seconds are ample: StartLoaded gives the first loads only half a second to fill.
        Pump(5);
        EXPECT_TRUE(max->Calls().empty()) << type;
        EXPECT_FALSE(ads.IsInterstitialLoaded());
    }
}

struct HeightCase {
    const char* name;
    P platform;
    float density;
    int heightPixels;
    bool portrait;
    const char* model;
    bool mopub;
    float dp;
};

TEST(BannerBackgroundTest, TheStripHeightFollowsTheDeviceTable) {
    // Android rows divide pixels by density: 1400 / 2 = 700 dp gives 50, 2000 / 2 = 1000 dp gives
    // 90. The two exact rows pin the limits as inclusive: 400 dp still gets 32 and 720 dp still
    // gets 50. The iPad gets 90, iPhones go by orientation, and MoPub stays at 50 even on the 1000
    // dp screen.
    const HeightCase cases[] = {
        {"Android 700 dp high", P::Android, 2, 1400, true, "", false, 50},
        {"Android 1000 dp high", P::Android, 2, 2000, true, "", false, 90},
        {"Android 380 dp high (landscape phone)", P::Android, 3, 1140, false, "", false, 32},
        {"Android exactly 400 dp", P::Android, 1, 400, false, "", false, 32},
        {"Android exactly 720 dp", P::Android, 1, 720, true, "", false, 50},
        {"iPad", P::IPhonePlayer, 2, 2048, true, "iPad8,1", false, 90},
        {"iPhone portrait", P::IPhonePlayer, 3, 2532, true, "iPhone13,2", false, 50},
        {"iPhone landscape", P::IPhonePlayer, 3, 1170, false, "iPhone13,2", false, 32},
        {"desktop landscape", P::LinuxPlayer, 1, 720, false, "", false, 32},
        {"MoPub everywhere", P::Android, 2, 2000, true, "", true, 50},
    };
    for (const auto& c : cases) {
        BannerBackground::Device d{c.platform, c.density, c.heightPixels, c.portrait, c.model};
        EXPECT_EQ(BannerBackground::BannerHeightDp(d, c.mopub), c.dp) << c.name;
    }
}

TEST_F(AdsTest, TheBackgroundStripIsPaintedAndPlacedAtTheBannerEdge) {
    auto s = *engine::ParseJson(kAdSettings);
    s["mediationType"] = 0;
    s["bannerBackgroundTemplate"] = "Templates/BannerBackground";
    // Position 3 is the centred one: the inner strip is anchored at half height and the outer
    // strip stays off.
    s["bannerPosition"] = 3;
    Settings(engine::DumpJson(s));
    BannerBackground* bg = AdManager::Instance().GetBannerBackground();
    ASSERT_NE(bg, nullptr);
    auto* outer = bg->outerCover->gameObject().GetComponent<engine::RectTransform>();
    outer->anchoredPosition = {12, -7};  // moved by someone before
    bg->Show({0.2f, 0.3f, 0.4f, 0});
    EXPECT_EQ(outer->anchoredPosition, (engine::Vec2{0, 0})) << "both strips are placed at (0, 0)";
    EXPECT_EQ(bg->innerCover->color, engine::Color::White()) << "a colour without alpha paints white";
    EXPECT_FALSE(bg->outerCover->gameObject().activeSelf()) << "no outer strip when centred";
    auto* inner = bg->innerCover->gameObject().GetComponent<engine::RectTransform>();
    // 50 pixels on a canvas at half scale make 100 canvas units; the tolerance accepts 99.5 to
    // 102.5.
    EXPECT_EQ(inner->anchorMin, (engine::Vec2{0, 0.5f}));
    // MoPub: 50 dp at density 1 on a canvas at half scale.
    EXPECT_NEAR(inner->sizeDelta.y, 101, 1.5);
    bg->Hide();
    EXPECT_FALSE(bg->gameObject().activeSelf());
}

}  // namespace
}  // namespace zk::testing

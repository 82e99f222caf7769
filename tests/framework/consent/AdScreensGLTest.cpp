// What the player sees of consent and ads, rendered offscreen: the consent dialog over the
// game, and the dummy interstitial. Skips when no GL 3.3 context can be had. With
// ZK_SCREENSHOT_DIR set the frames are also written there as PNG files.
#include "framework/ads/DummyAds.h"
#include "framework/consent/ConsentDialog.h"
#include "tests/engine/render/GLFixture.h"
#include "tests/framework/ads/AdsTestBase.h"

namespace zk::testing {
namespace {

class AdScreensGL : public engine::testing::OffscreenGL<AdsTest> {
protected:
    void SetUp() override {
        OffscreenGL::SetUp();
        if (!IsSkipped()) RenderEachFrame();
    }
    std::vector<uint8_t> Frame(const char* name) {
        host->RunFrames(3);
        return ReadFrame(name);
    }
    engine::Color At(const std::vector<uint8_t>& px, int x, int y) const { return PixelAt(px, x, y); }
    int DarkPixels(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(px, x, y).r + At(px, x, y).g + At(px, x, y).b < 1.2f;
        return n;
    }
};

TEST_F(AdScreensGL, TheConsentDialogOffersDeclineAndAcceptAlike) {
    platform::DeviceRegion::SetOverride("DE");
    ConsentDialog* d = ConsentManager::Instance().Dialog();
    ASSERT_NE(d, nullptr);
    auto px = Frame("consent-dialog");
    // 800 x 450 reference on a 540-wide screen: scale 0.675; the dialog is 472 x 290 around
    // the centre, its two answers 30 units above its bottom edge, the policy link above them.
    const engine::Color dialog = At(px, 270, 560);
    EXPECT_GT(dialog.r + dialog.g + dialog.b, 2.8f) << "white dialog";
    const engine::Color dim = At(px, 20, 20);
    EXPECT_LT(dim.r + dim.g + dim.b, 0.6f) << "dimmed background";
    const engine::Color accept = At(px, 371, 375);
    const engine::Color decline = At(px, 169, 375);
    EXPECT_GT(accept.b, accept.r + 0.3f) << "a coloured accept button";
    // Refusing looks as easy as accepting: the same colour and size.
    EXPECT_NEAR(decline.r, accept.r, 0.02f);
    EXPECT_NEAR(decline.g, accept.g, 0.02f);
    EXPECT_NEAR(decline.b, accept.b, 0.02f);
    EXPECT_EQ(d->DeclineButton()->gameObject().GetComponent<engine::RectTransform>()->sizeDelta,
              d->AcceptButton()->gameObject().GetComponent<engine::RectTransform>()->sizeDelta);
    EXPECT_GT(DarkPixels(px, 180, 414, 360, 442), 40) << "the privacy-policy link is drawn";
    EXPECT_GT(DarkPixels(px, 60, 450, 480, 580), 200) << "the body text is drawn";
    d->DeclineButton()->Press();
    auto after = Frame("consent-declined");
    const engine::Color cleared = At(after, 270, 560);
    EXPECT_LT(cleared.r + cleared.g + cleared.b, 2.8f) << "the dialog is gone";
}

TEST_F(AdScreensGL, TheDummyInterstitialIsLabelledAndHasACloseButton) {
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxEditor);
    StartAds();
    AdManager::Instance().ShowInterstitial(nullptr, nullptr);
    auto px = Frame("dummy-interstitial");
    const engine::Color panel = At(px, 20, 20);
    EXPECT_LT(panel.r + panel.g + panel.b, 0.8f) << "dark full-screen panel";
    const engine::Color close = At(px, 270, 330);
    EXPECT_GT(close.r, 0.8f) << "orange close button";
    EXPECT_LT(close.b, 0.4f);
    int light = 0;  // the white "Dummy Interstitial Ad" label
    for (int y = 520; y < 620; ++y)
        for (int x = 40; x < 500; ++x) light += At(px, x, y).r > 0.9f && At(px, x, y).b > 0.9f;
    EXPECT_GT(light, 300);
}

}  // namespace
}  // namespace zk::testing

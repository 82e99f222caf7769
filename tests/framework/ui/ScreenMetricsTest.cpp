/*
 * Drives a simulated screen (size, safe area, dpi, platform) and checks what the framework derives
 * from it: the format, notched resolutions, safe areas, pixel density and the anchors of a fitted
 * container. Each test sets up the screen first and queries afterwards, because display metrics
 * are kept after the first read and a container is fitted from the screen as it stands at that
 * moment. The container tests let a frame start the component, then refit it by a direct call or
 * by raising the orientation event. They also count that event's subscribers, since the detector
 * outlives the component.
 */
#include "engine/render/RenderTypes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UITypes.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/ui/DisplayMetricsUtil.h"
#include "framework/ui/SafeAreaBounds.h"
#include "framework/ui/ScreenUtility.h"
#include "platform/display/DisplayMetrics.h"
#include "tests/support/EngineTest.h"

namespace zk {
namespace {

using engine::Rect;
using engine::Screen;
using engine::Vec2;

class ScreenMetrics : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
    }
};

TEST_F(ScreenMetrics, ScreenFormats) {
    // Exactly one of the three predicates holds for each size; equal sides count as neither
    // portrait nor landscape.
    struct Case { int w, h; ScreenUtility::ScreenFormat f; } cases[] = {
        {1080, 1920, ScreenUtility::ScreenFormat::Portrait},
        {1920, 1080, ScreenUtility::ScreenFormat::Landscape},
        {1200, 1200, ScreenUtility::ScreenFormat::Square},
    };
    for (auto& c : cases) {
        Screen::SetSize(c.w, c.h);
        EXPECT_EQ(ScreenUtility::GetScreenFormat(), c.f) << c.w << "x" << c.h;
        EXPECT_EQ(ScreenUtility::IsPortrait(), c.f == ScreenUtility::ScreenFormat::Portrait);
        EXPECT_EQ(ScreenUtility::IsSquare(), c.f == ScreenUtility::ScreenFormat::Square);
        EXPECT_EQ(ScreenUtility::IsLandscape(), c.f == ScreenUtility::ScreenFormat::Landscape);
    }
}

TEST_F(ScreenMetrics, NotchedResolutionsInEitherOrientation) {
    // Each notched size is listed both ways round and must match either way. The last one,
    // 828x2436, pairs the short side of one model with the long side of another and must match
    // none, so both sides have to be compared together.
    struct Case { int w, h; bool xr, x, xsmax; } cases[] = {
        {828, 1792, true, false, false}, {1792, 828, true, false, false}, {1125, 2436, false, true, false},
        {2436, 1125, false, true, false}, {1242, 2688, false, false, true}, {2688, 1242, false, false, true},
        {1080, 1920, false, false, false}, {828, 2436, false, false, false},
    };
    for (auto& c : cases) {
        Screen::SetSize(c.w, c.h);
        EXPECT_EQ(ScreenUtility::IsIPhoneXRResolution(), c.xr) << c.w << "x" << c.h;
        EXPECT_EQ(ScreenUtility::IsIPhoneXResolution(), c.x) << c.w << "x" << c.h;
        EXPECT_EQ(ScreenUtility::IsIPhoneXSMaxResolution(), c.xsmax) << c.w << "x" << c.h;
        EXPECT_EQ(ScreenUtility::IsHigherIPhoneXResolution(), c.xr || c.x || c.xsmax);
    }
}

TEST_F(ScreenMetrics, SafeAreaIsSimulatedOnlyInTheEditorForNotchedScreens) {
    Screen::SetSize(1125, 2436);
    // The platform reports the whole screen, so the insets found below can come only from the
    // simulation.
    Screen::SetSafeArea({0, 0, 1125, 2436});
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxEditor);
    Rect p = ScreenUtility::GetSafeArea(true);
    // Rects are x, y, width, height: 102 is cut at the bottom and 2436 - (102 + 2202) = 132 at the
    // top.
    EXPECT_EQ(p, (Rect{0, 102, 1125, 2202}));
    EXPECT_EQ(ScreenUtility::GetSafeArea(false), (Rect{0, 0, 1125, 2436}));
    Screen::SetSize(2436, 1125);
    Rect l = ScreenUtility::GetSafeArea(true);
    // On its side the 132 is cut both left and right (132 + 2172 = 2304 of 2436), 63 at the bottom
    // and nothing at the top (63 + 1062 = 1125).
    EXPECT_EQ(l, (Rect{132, 63, 2172, 1062}));
    // The size stays a notched one, so only the platform decides that nothing is simulated from
    // here on.
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    // This leaves insets of 10 left, 426 right (2436 - 2010), 20 at the bottom and 105 at the top
    // (1125 - 1020). The centred area therefore takes 426 and 105 from both sides.
    Screen::SetSafeArea({10, 20, 2000, 1000});
    EXPECT_EQ(ScreenUtility::GetSafeArea(true), (Rect{10, 20, 2000, 1000})) << "the platform's outside the editor";
    // The safest area is centred: the larger of each pair of opposite insets on both sides.
    EXPECT_EQ(ScreenUtility::GetSafestArea(true), (Rect{426, 105, 2436 - 852, 1125 - 210}));
}

TEST_F(ScreenMetrics, DensityFromTheScreenOffAndroid) {
    // Density is dpi / 160, so 420 gives 2.625; an unknown dpi of 0 counts as 1.
    struct Case { float dpi, density; } cases[] = {{0, 1}, {160, 1}, {320, 2}, {420, 2.625f}};
    for (auto& c : cases) {
        // Comes before the screen is set, so that nothing kept from the previous case can answer
        // for this one.
        engine::ResetRegistry::ResetAll();
        Screen::SetDpi(c.dpi);
        Screen::SetSize(1080, 2340);
        EXPECT_FLOAT_EQ(DisplayMetricsUtil::Density(), c.density) << c.dpi;
        EXPECT_EQ(DisplayMetricsUtil::HeightPixel(), 2340);
        EXPECT_EQ(DisplayMetricsUtil::WidthPixels(), 1080);
    }
}

TEST_F(ScreenMetrics, AndroidReadsThePlatformOnceAndConverts) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    auto sim = std::make_shared<platform::SimulatedDisplayMetrics>();
    sim->metrics = {2.625f, 2280, 1080};
    platform::DisplaySdks::Set(sim);
    // 50 * 2.625 + 0.5 = 131.75: the half is added but the result is not cut to a whole pixel.
    // PxToDp takes the same half off before dividing.
    EXPECT_FLOAT_EQ(DisplayMetricsUtil::DpToPx(50), 131.75f);
    EXPECT_FLOAT_EQ(DisplayMetricsUtil::DpToPx(50.0f), 50 * 2.625f + 0.5f);
    EXPECT_FLOAT_EQ(DisplayMetricsUtil::PxToDp(132), (132 - 0.5f) / 2.625f);
    EXPECT_EQ(DisplayMetricsUtil::HeightPixel(), 2280);
    // Changed after the first read, so none of it may show; the call count stays at 1 over all the
    // queries of this test.
    sim->metrics = {1, 1, 1};
    EXPECT_FLOAT_EQ(DisplayMetricsUtil::Density(), 2.625f) << "read at most once per process";
    EXPECT_EQ(sim->calls, 1);
}

TEST_F(ScreenMetrics, AndroidWithoutUsableMetricsFallsBackToTheScreen) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    Screen::SetDpi(480);
    auto sim = std::make_shared<platform::SimulatedDisplayMetrics>();
    sim->metrics = {0, 100, 100};  // a density of 0 would divide every conversion by zero
    platform::DisplaySdks::Set(sim);
    // The reading is dropped for its density alone, and the screen's dpi gives 480 / 160 = 3.
    EXPECT_FLOAT_EQ(DisplayMetricsUtil::Density(), 3);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "DisplayMetricsUtil"));
    EXPECT_TRUE(std::isfinite(DisplayMetricsUtil::PxToDp(100)));
}

class SafeArea : public ScreenMetrics {
protected:
    // The anchors are set before the caller adds SafeAreaBounds, which stores the ones it finds as
    // the base for every later fit.
    engine::RectTransform* MakeContainer(Vec2 aMin, Vec2 aMax) {
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* go = engine::GameObject::Create("Container", &canvas->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->anchorMin = aMin;
        rt->anchorMax = aMax;
        return rt;
    }
};

TEST_F(SafeArea, BottomAnchoredContainerIsPulledInsideTheInset) {
    Screen::SetSize(1000, 2000);
    Screen::SetSafeArea({0, 40, 1000, 1960});
    engine::RectTransform* rt = MakeContainer({0, 0}, {1, 0});
    auto* s = rt->gameObject().AddComponent<SafeAreaBounds>();
    host->RunFrame();
    // 40 / 2000 = 0.02. Both anchors sit on the bottom edge, so both move up together and the
    // container is not stretched.
    EXPECT_FLOAT_EQ(rt->anchorMin.y, 0.02f);
    EXPECT_FLOAT_EQ(rt->anchorMax.y, 0.02f);
    EXPECT_FLOAT_EQ(rt->anchorMin.x, 0);
    EXPECT_FLOAT_EQ(rt->anchorMax.x, 1);
    s->ApplySafeArea();
    EXPECT_FLOAT_EQ(rt->anchorMin.y, 0.02f) << "fitting twice is fitting once";
    // The stored anchors stay the authored ones; were they replaced by the fitted ones, a second
    // fit could add the inset again and reach 0.04.
    ASSERT_TRUE(s->storedAnchorMin().has_value());
    EXPECT_EQ(*s->storedAnchorMin(), (Vec2{0, 0}));
}

TEST_F(SafeArea, FullScreenContainerSpansTheSafeAreaAndFollowsRotation) {
    Screen::SetSize(1000, 2000);
    Screen::SetSafeArea({0, 100, 1000, 1800});
    Screen::SetAutorotate(true, false, true, true);
    engine::RectTransform* rt = MakeContainer({0, 0}, {1, 1});
    rt->gameObject().AddComponent<SafeAreaBounds>();
    host->RunFrame();
    // 100 / 2000 = 0.05 at the bottom and (100 + 1800) / 2000 = 0.95 at the top.
    EXPECT_FLOAT_EQ(rt->anchorMin.y, 0.05f);
    EXPECT_FLOAT_EQ(rt->anchorMax.y, 0.95f);
    // Turned to landscape with a notch on the left.
    Screen::SetSize(2000, 1000);
    Screen::SetSafeArea({100, 0, 1900, 1000});
    // No frame runs after the turn: the event alone causes the refit, so size and safe area must
    // be in place before it is raised. The left inset is now 100 / 2000 = 0.05 of the width.
    ApplicationStatusDetector::Instance()->OnChangeOrientation.Raise(engine::DeviceOrientation::LandscapeLeft);
    EXPECT_FLOAT_EQ(rt->anchorMin.x, 0.05f);
    EXPECT_FLOAT_EQ(rt->anchorMin.y, 0);
    EXPECT_FLOAT_EQ(rt->anchorMax.y, 1) << "the stored anchors came back before fitting";
    engine::DestroyImmediate(&rt->gameObject());
    EXPECT_EQ(ApplicationStatusDetector::Instance()->OnChangeOrientation.Count(), 0u);
}

// Rotation locked while the component lives: destroying it must still unsubscribe, or the
// next orientation change calls the freed component.
TEST_F(SafeArea, RotationLockedAfterStartStillUnsubscribes) {
    Screen::SetSize(1000, 2000);
    Screen::SetSafeArea({0, 100, 1000, 1800});
    Screen::SetAutorotate(true, false, true, true);
    engine::RectTransform* rt = MakeContainer({0, 0}, {1, 1});
    rt->gameObject().AddComponent<SafeAreaBounds>();
    host->RunFrame();
    auto* detector = ApplicationStatusDetector::Instance();
    // Without a subscriber here, the count of 0 after the destruction would prove nothing.
    ASSERT_EQ(detector->OnChangeOrientation.Count(), 1u);
    Screen::SetAutorotate(true, false, false, false);
    engine::DestroyImmediate(&rt->gameObject());
    EXPECT_EQ(detector->OnChangeOrientation.Count(), 0u);
    detector->OnChangeOrientation.Raise(engine::DeviceOrientation::LandscapeLeft);
}

}  // namespace
}  // namespace zk

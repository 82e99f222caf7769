#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/render/GLFixture.h"
#include "tests/framework/rating/RateTestSupport.h"

namespace zk::testing {
namespace {

class RateDialogGLTest : public engine::testing::OffscreenGL<RateTest> {
protected:
    void SetUp() override {
        OffscreenGL::SetUp();
        if (!IsSkipped()) RenderEachFrame();
    }
    engine::Color PixelAt(const std::vector<uint8_t>& px, engine::Vec2 p) const {
        return OffscreenGL::PixelAt(px, static_cast<int>(p.x), static_cast<int>(p.y));
    }
    static bool Near(engine::Color a, engine::Color b, float tolerance = 0.08f) {
        return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
    }
};

// Three stars chosen: filled gold stars on the left, hollow outlines after them, the dark
// veil around the panel.
TEST_F(RateDialogGLTest, DrawsTheDialogWithTheChosenStars) {
    ASSERT_TRUE(Rate().ShowRateDialog());
    Seconds(0.6);
    Press(Star(2));
    Seconds(0.6);  // past the pulse
    gl->Render();
    auto px = ReadFrame("rate_dialog");

    RateDialog* d = Rate().Dialog();
    ASSERT_NE(d, nullptr);
    const engine::Color gold = d->stars[0]->onColor;
    engine::Color panel{1, 0.98f, 0.94f, 1};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        engine::Color centre = PixelAt(px, Star(i));
        if (i < 3)
            EXPECT_TRUE(Near(centre, gold)) << centre.r << " " << centre.g << " " << centre.b;
        else  // an outline: the panel shows through its middle
            EXPECT_TRUE(Near(centre, panel)) << centre.r << " " << centre.g << " " << centre.b;
    }
    engine::Color veil = PixelAt(px, {20, 940});
    EXPECT_LT(veil.r + veil.g + veil.b, 1.2f);
    // The title's dark letters sit on the panel above the stars.
    int dark = 0;
    engine::Vec2 title = CentreOf(d->titleLabel);
    for (int x = -150; x <= 150; ++x) {
        engine::Color c = PixelAt(px, {title.x + static_cast<float>(x), title.y});
        if (c.r < 0.5f) ++dark;
    }
    EXPECT_GT(dark, 10);
}

}  // namespace
}  // namespace zk::testing

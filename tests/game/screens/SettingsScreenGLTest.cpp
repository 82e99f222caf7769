// The settings screen as the player sees it over the game: dimmed, the three switches, the
// close button and the version line. Set ZK_SCREENSHOT_DIR to keep the picture
// (settings.png).
#include <gtest/gtest.h>

#include "game/screens/ResultDisplay.h"
#include "game/screens/SettingsScreen.h"
#include "tests/engine/render/GLFixture.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

class SettingsScreenGL : public engine::testing::OffscreenGL<testing::GameTest> {
protected:
    void SetUp() override {
        OffscreenGL::SetUp();
        if (!IsSkipped()) RenderEachFrame();
    }
};

TEST_F(SettingsScreenGL, TheScreenShowsItsSwitchesCloseButtonAndVersion) {
    ASSERT_TRUE(host->LoadScene(GameScene));
    host->RunFrames(2);
    auto* screen = engine::GameObject::FindObjectOfType<SettingsScreen>();
    ASSERT_NE(screen, nullptr);
    auto before = ReadFrame("settings-closed");
    engine::GameObject* gear = FindDescendant(*screen->transform().root(), "SettingsButton");
    ASSERT_NE(gear, nullptr);
    host->Click(engine::testing::ScreenCentreOf(gear));
    host->RunFrames(2);
    ASSERT_TRUE(screen->isOpen());
    auto px = ReadFrame("settings");
    const int w = gl->width(), h = gl->height();
    // 1080 x 1920 reference: the switches stack above the centre, the close button below.
    auto at = [&](float fx, float fy) { return PixelAt(px, static_cast<int>(fx * w), static_cast<int>(fy * h)); };
    const engine::Color corner = at(0.03f, 0.03f);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.8f) << "the game is dimmed behind it";
    for (float fy : {0.5f + 340.0f / 1920, 0.5f + 170.0f / 1920, 0.5f}) {
        const engine::Color sw = at(0.5f - 250.0f / 1080, fy);
        EXPECT_GT(sw.b, sw.r + 0.3f) << "a blue switch at " << fy;
    }
    const engine::Color close = at(0.5f - 200.0f / 1080, 0.5f - 380.0f / 1920);
    EXPECT_GT(close.g, close.r + 0.2f) << "the green close button";
    int light = 0;  // the version line near the bottom edge
    for (int y = static_cast<int>(h * 85.0f / 1920); y < static_cast<int>(h * 135.0f / 1920); ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x) light += PixelAt(px, x, y).r > 0.7f;
    EXPECT_GT(light, 40);
    // The gear's corner showed the game before; now the dim panel covers it.
    EXPECT_NE(PixelAt(before, w / 2, h / 2).r, PixelAt(px, w / 2, h / 2).r);
}

}  // namespace
}  // namespace game

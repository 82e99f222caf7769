// The first stage drawn: the hand is on screen over the rope's end, with its dotted trail
// once it moves, and after the player's drag it is no longer drawn. Set ZK_SCREENSHOT_DIR to
// keep the pictures (drag_tutorial_<moment>.png).
#include <gtest/gtest.h>

#include "game/rope/PointerFeed.h"
#include "game/screens/DragTutorial.h"
#include "game/stage/StageManager.h"
#include "tests/engine/render/GLFixture.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

class DragTutorialGL : public engine::testing::OffscreenGL<testing::GameTest> {
protected:
    void SetUp() override {
        OffscreenGL::SetUp();
        if (!IsSkipped()) RenderEachFrame();
    }
    // Of the pixels in a box around the fingertip, how many are the glove's white.
    int WhiteAroundFingertip(const std::string& shot, engine::Vec2 tip) {
        auto px = ReadFrame(shot);
        int white = 0;
        for (int y = static_cast<int>(tip.y) - 60; y < static_cast<int>(tip.y); ++y)
            for (int x = static_cast<int>(tip.x) - 20; x < static_cast<int>(tip.x) + 60; ++x) {
                if (x < 0 || y < 0 || x >= gl->width() || y >= gl->height()) continue;
                engine::Color c = PixelAt(px, x, y);
                if (c.r > 0.93f && c.g > 0.93f && c.b > 0.93f) ++white;
            }
        return white;
    }
    engine::Vec2 Fingertip(DragTutorial* t) {
        engine::Vec3 c[4];
        t->hand->GetWorldCorners(c);
        const engine::Vec2 pivot = t->hand->pivot;
        return {c[0].x + (c[2].x - c[0].x) * pivot.x, c[0].y + (c[2].y - c[0].y) * pivot.y};
    }
};

TEST_F(DragTutorialGL, TheHandIsDrawnUntilThePlayerDrags) {
    ASSERT_TRUE(host->LoadScene(GameScene));
    auto* tutorial = engine::GameObject::FindObjectOfType<DragTutorial>();
    ASSERT_NE(tutorial, nullptr);
    host->RunSeconds(tutorial->period * 0.4);
    ASSERT_TRUE(tutorial->showing());
    const engine::Vec2 tip = Fingertip(tutorial);
    EXPECT_GT(WhiteAroundFingertip("drag_tutorial_showing", tip), 600);
    ASSERT_FALSE(tutorial->trail->points.empty());
    // The player drags the rope's end up the field.
    for (int i = 0; i <= 12; ++i) {
        PointerFeed::SetOverride(PointerSample{{270, 300 + 8.0f * static_cast<float>(i)}, true});
        host->RunFrame();
    }
    PointerFeed::SetOverride(PointerSample{{270, 400}, false});
    host->RunFrames(2);
    PointerFeed::SetOverride(std::nullopt);
    EXPECT_FALSE(tutorial->showing());
    EXPECT_LT(WhiteAroundFingertip("drag_tutorial_after_drag", tip), 50);
}

}  // namespace
}  // namespace game

// The game scene drawn with the rope skin the player chose: the tube on screen takes the
// skin's look, not the classic yellow. Set ZK_SCREENSHOT_DIR to keep the pictures
// (rope_skin_<name>.png).
#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/rope/Rope.h"
#include "framework/skins/SkinManager.h"
#include "framework/user/UserDataManager.h"
#include "game/screens/DragTutorial.h"
#include "game/stage/StageManager.h"
#include "tests/engine/render/GLFixture.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

class PlayerLooksGL : public engine::testing::OffscreenGL<testing::GameTest> {
protected:
    void SetUp() override {
        OffscreenGL::SetUp();
        if (!IsSkipped()) RenderEachFrame();
    }
    // How the rope's screen pixels look: of the pixels along the rope, how many
    // are mostly blue and how many are mostly yellow.
    struct Tally {
        int blue = 0, yellow = 0, total = 0;
    };
    Tally RopePixels(const std::string& shot) {
        auto px = ReadFrame(shot);
        auto* stage = engine::GameObject::FindObjectOfType<StageManager>()->stageObject();
        auto* rope = stage->GetComponentInChildren<engine::Rope>(true);
        auto* cam = engine::Camera::main();
        Tally t;
        if (!rope || !cam || !rope->startAttachment() || !rope->endAttachment()) return t;
        // The untouched rope runs straight from its pin to its handle; the ends are left
        // out, where the pin and the handle cover it.
        const engine::Vec3 a = rope->startAttachment()->position(), b = rope->endAttachment()->position();
        for (int i = 20; i <= 80; ++i) {
            engine::Vec3 s = cam->WorldToScreenPoint(a + (b - a) * (static_cast<float>(i) / 100.0f));
            if (s.x < 0 || s.y < 0 || s.x >= gl->width() || s.y >= gl->height()) continue;
            engine::Color c = PixelAt(px, static_cast<int>(s.x), static_cast<int>(s.y));
            ++t.total;
            if (c.b > c.r + 0.3f && c.b > c.g + 0.1f) ++t.blue;
            if (c.r > 0.6f && c.g > 0.5f && c.b < c.g - 0.2f) ++t.yellow;
        }
        return t;
    }
};

TEST_F(PlayerLooksGL, TheChosenRopeSkinIsWhatTheRopeShows) {
    struct Case {
        size_t skin;  // in the rope group
        const char* name;
        bool blue;
    };
    // A player past the first stage's lesson: its hand would cover part of the rope.
    engine::PlayerPrefs::SetInt(DragTutorial::TaughtKey, 1);
    ASSERT_TRUE(host->LoadScene(GameScene));
    host->RunFrames(2);
    zk::UserDataManager::Instance().IncrementGamePlayCount(3);  // the ocean rope unlocks
    for (Case c : {Case{0, "classic", false}, Case{1, "ocean", true}}) {
        SCOPED_TRACE(c.name);
        auto* group = zk::SkinManager::Instance().GetSkinGroup("Rope");
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(zk::SkinManager::Instance().SelectSkin(group->Skins.at(c.skin).get()));
        host->RunFrames(2);
        Tally t = RopePixels(std::string("rope_skin_") + c.name);
        ASSERT_GT(t.total, 10);
        if (c.blue) {
            EXPECT_GT(t.blue, t.total * 3 / 4);
            EXPECT_EQ(t.yellow, 0);
        } else {
            EXPECT_EQ(t.blue, 0);
            EXPECT_GT(t.yellow, t.total * 3 / 4);
        }
    }
}

}  // namespace
}  // namespace game

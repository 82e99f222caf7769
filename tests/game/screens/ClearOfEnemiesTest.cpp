// The captions over the stage keep off the enemies in the game scene, upright and on its
// side: "PAUSED" over the first stage, and the reason a stage was lost on its result panel,
// where the places content gives them first would cover an enemy's head.
#include <gtest/gtest.h>

#include "game/app/GameApp.h"
#include "game/app/Replay.h"
#include "game/screens/ClearOfEnemies.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/ResultDisplay.h"
#include "game/stage/StageManager.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

float Covered(const engine::Rect& words, const std::vector<engine::Rect>& enemies) {
    float sum = 0;
    for (const engine::Rect& e : enemies) {
        const float w = std::min(words.xMax(), e.xMax()) - std::max(words.x, e.x);
        const float h = std::min(words.yMax(), e.yMax()) - std::max(words.y, e.y);
        if (w > 0 && h > 0) sum += w * h;
    }
    return sum;
}

struct Format {
    const char* name;
    int width, height;
};

class ClearOfEnemiesTest : public testing::GameTest, public ::testing::WithParamInterface<Format> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::HeadlessHost::Options o;
        o.width = GetParam().width;
        o.height = GetParam().height;
        host = std::make_unique<engine::HeadlessHost>(o);
    }
    static ClearOfEnemies* CaptionOn(const std::string& name) {
        for (auto* c : engine::GameObject::FindObjectsOfType<ClearOfEnemies>(true))
            if (c->gameObject().name() == name) return c;
        return nullptr;
    }
    // The caption shows clear of every enemy, and on screen.
    static void ExpectClear(ClearOfEnemies* c) {
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->gameObject().activeInHierarchy());
        const auto enemies = c->EnemyBoxes();
        ASSERT_FALSE(enemies.empty());
        auto* rt = c->GetComponent<engine::RectTransform>();
        const engine::Rect words = c->WordsAt(rt->anchoredPosition);
        EXPECT_GT(words.width, 0);
        EXPECT_EQ(Covered(words, enemies), 0.0f) << "at " << rt->anchoredPosition.x << ", " << rt->anchoredPosition.y;
        EXPECT_GE(words.x, 0);
        EXPECT_GE(words.y, 0);
        EXPECT_LE(words.xMax(), static_cast<float>(GetParam().width));
        EXPECT_LE(words.yMax(), static_cast<float>(GetParam().height));
    }
};

TEST_P(ClearOfEnemiesTest, PausedStaysOffTheEnemy) {
    ASSERT_TRUE(host->LoadScene(GameScene));
    Steps(2);
    auto* menu = engine::GameObject::FindObjectOfType<PauseMenu>();
    ASSERT_NE(menu, nullptr);
    menu->Open();
    host->RunFrame();
    ClearOfEnemies* title = CaptionOn("Title");
    ExpectClear(title);
    if (GetParam().height > GetParam().width) {
        // Upright, the place content gives it first is right over the enemy's head.
        EXPECT_GT(Covered(title->WordsAt(title->authored()), title->EnemyBoxes()), 0.0f);
    }
    menu->Resume();
}

TEST_P(ClearOfEnemiesTest, TheReasonAStageWasLostStaysOffTheEnemy) {
    std::string error;
    auto replay = LoadReplayFile(testing::ReplayDir() / "fail_blade.json", &error);
    ASSERT_TRUE(replay) << error;
    ASSERT_EQ(PlayReplayHeadless(*host, *replay, replay->level).state, 2);
    host->RunFrame();
    ClearOfEnemies* reason = CaptionOn("FailText");
    ExpectClear(reason);
    if (GetParam().height > GetParam().width) {
        EXPECT_GT(Covered(reason->WordsAt(reason->authored()), reason->EnemyBoxes()), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ClearOfEnemiesTest,
                         ::testing::Values(Format{"portrait", 540, 960}, Format{"landscape", 960, 540}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game

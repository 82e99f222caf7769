// The first stage's hand in the game scene: it shows the drag from the rope's end round the
// enemy into the pin and loops until the player drags, then it is gone for good: after a
// retry, a restart of the stage and a new launch.
#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Reset.h"
#include "game/app/GameApp.h"
#include "game/rope/PointerFeed.h"
#include "game/rope/RopeFixing.h"
#include "game/screens/DragTutorial.h"
#include "game/screens/ResultDisplay.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "game/stage/TargetScaler.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

class DragTutorialTest : public testing::GameTest {
protected:
    void Load(int level = 0) {
        StageManager::SetLaunchLevel(level);
        ASSERT_TRUE(host->LoadScene(GameScene));
        Steps(2);
        tutorial = engine::GameObject::FindObjectOfType<DragTutorial>();
        ASSERT_NE(tutorial, nullptr);
        ASSERT_NE(tutorial->hand, nullptr);
    }
    // A new launch on the same data folder.
    void Relaunch() {
        engine::PlayerPrefs::Save();
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        host = std::make_unique<engine::HeadlessHost>();
        RegisterGameTypes();
        Load();
    }
    // The player presses on the play field and moves `pixels` up, one step at a time.
    void Drag(float pixels, int steps = 10) {
        for (int i = 0; i <= steps; ++i) {
            PointerFeed::SetOverride(PointerSample{{270, 300 + pixels * static_cast<float>(i) / static_cast<float>(steps)}, true});
            Steps(1);
        }
        PointerFeed::SetOverride(PointerSample{{270, 300 + pixels}, false});
        Steps(1);
        PointerFeed::SetOverride(std::nullopt);
    }
    engine::Vec2 HandAt() const { return tutorial->hand->anchoredPosition; }
    static StageRun& Run() { return *engine::GameObject::FindObjectOfType<StageManager>()->run(); }

    DragTutorial* tutorial = nullptr;
};

TEST_F(DragTutorialTest, TheHandGoesFromTheRopesEndRoundTheEnemyIntoThePin) {
    Load();
    ASSERT_TRUE(tutorial->showing());
    const auto& path = tutorial->path();
    ASSERT_GE(path.size(), 2u);
    const engine::Vec3 end = Run().transform().Find("Rope Solver/End")->position();
    const engine::Vec3 pin = Run().gameObject().GetComponentInChildren<RopeFixing>()->transform().position();
    const engine::Vec3 enemy = Run().targets().front()->transform().position();
    auto flat = [](engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
    EXPECT_LT(flat(path.front(), end), 1e-3f);
    EXPECT_LT(flat(path.back(), pin), 1e-3f);
    // Round the enemy: on its way the hand passes on every side of it, never through it.
    bool left = false, right = false, before = false, beyond = false;
    for (const engine::Vec3& p : path) {
        EXPECT_GT(flat(p, enemy), 0.7f);
        left = left || (p.x < enemy.x - 0.7f);
        right = right || (p.x > enemy.x + 0.7f);
        before = before || (p.z < enemy.z - 0.7f);
        beyond = beyond || (p.z > enemy.z + 0.7f);
    }
    EXPECT_TRUE(left && right && before && beyond);
    // It moves, and starts over when it has reached the pin.
    const engine::Vec2 first = HandAt();
    host->RunSeconds(tutorial->period / 2);
    const engine::Vec2 half = HandAt();
    EXPECT_GT((half - first).Length(), 50.0f);
    host->RunSeconds(tutorial->period / 2);
    EXPECT_TRUE(tutorial->showing());
    EXPECT_LT((HandAt() - first).Length(), (half - first).Length());
}

TEST_F(DragTutorialTest, AfterTheFirstDragTheHandIsGoneForGood) {
    Load();
    ASSERT_TRUE(tutorial->showing());
    // A press that does not move the rope is not a drag yet.
    PointerFeed::SetOverride(PointerSample{{270, 300}, true});
    Steps(20);
    PointerFeed::SetOverride(std::nullopt);
    Steps(1);
    EXPECT_TRUE(tutorial->showing());
    Drag(80);
    EXPECT_FALSE(tutorial->showing());
    EXPECT_FALSE(tutorial->hand->gameObject().activeSelf());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(DragTutorial::TaughtKey), 1);
    // The restart button rebuilds the stage: no hand.
    engine::GameObject::FindObjectOfType<ResultDisplay>()->RestartOnClick();
    Steps(2);
    EXPECT_FALSE(tutorial->showing());
    Relaunch();
    EXPECT_FALSE(tutorial->showing());
    EXPECT_FALSE(tutorial->hand->gameObject().activeSelf());
}

TEST_F(DragTutorialTest, OnlyTheFirstStageTeachesAndOnlyBeforeTheFirstDrag) {
    struct Case {
        const char* what;
        int level;
        bool taught;
        bool shows;
    };
    for (Case c : {Case{"level 1, new player", 1, false, true}, Case{"level 2, new player", 2, false, false},
                   Case{"level 1, has dragged", 1, true, false}}) {
        SCOPED_TRACE(c.what);
        if (c.taught) engine::PlayerPrefs::SetInt(DragTutorial::TaughtKey, 1);
        else engine::PlayerPrefs::DeleteKey(DragTutorial::TaughtKey);
        Load(c.level);
        EXPECT_EQ(tutorial->showing(), c.shows);
        EXPECT_EQ(tutorial->hand->gameObject().activeSelf(), c.shows);
    }
}

}  // namespace
}  // namespace game

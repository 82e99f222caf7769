// The player's skins on the stage and the coins for clears, in the game scene itself: a
// selected skin is worn at once, by every stage built later, and after a restart.
#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RopeLook.h"
#include "engine/rope/ExtrudedRopeRenderer.h"
#include "framework/skins/SkinManager.h"
#include "framework/user/UserDataManager.h"
#include "game/app/GameApp.h"
#include "game/rope/ManualRopeController.h"
#include "game/screens/PlayerLooks.h"
#include "game/app/Replay.h"
#include "framework/skins/SkinSelector.h"
#include "game/screens/ResultDisplay.h"
#include "game/stage/StageManager.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

// Plays the game scene headless and checks that chosen skins reach the stage's materials, that a
// clear pays out, and that the overlay button and the rope do not take each other's presses. The
// tests change the shared skin and user-data singletons, then read the result back from whatever
// stage StageManager currently holds. The helpers look the stage up afresh on each call, so they
// keep working after a stage is rebuilt. They need a loaded scene, so Load or a replay has to come
// first.
class PlayerLooksTest : public testing::GameTest {
protected:
    void Load() {
        ASSERT_TRUE(host->LoadScene(GameScene));
        host->RunFrames(2);
    }
    // Simulates a new launch in one process: registered state is reset before the new host exists,
    // and types are registered before the scene loads. Pointers taken earlier belong to the old
    // run and must not be used afterwards.
    void Restart() {
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        host = std::make_unique<engine::HeadlessHost>();
        RegisterGameTypes();
        Load();
    }
    static engine::GameObject* Stage() { return engine::GameObject::FindObjectOfType<StageManager>()->stageObject(); }
    // Null when the stage has no rope renderer or the renderer has no look, so a missing part
    // fails the comparison with the expected material.
    static const engine::Material* RopeMaterial() {
        auto* rope = Stage()->GetComponentInChildren<engine::ExtrudedRopeRenderer>(true);
        auto* look = rope ? rope->GetComponent<engine::RopeLook>() : nullptr;
        return look ? look->material : nullptr;
    }
    // The materials the enemies' outfit pieces wear.
    static std::vector<std::string> Outfits() {
        std::vector<std::string> out;
        // One entry per matching renderer, duplicates kept. The path filter leaves out materials
        // on an enemy that are not outfit pieces.
        for (auto* enemy : engine::GameObject::FindGameObjectsWithTag("Enemy"))
            for (auto* r : enemy->GetComponentsInChildren<engine::MeshRenderer>(true))
                if (r->material && r->material->resourcePath().find("Enemy") != std::string::npos)
                    out.push_back(r->material->resourcePath());
        return out;
    }
    // The skin stays owned by its group. An index past the end throws from at().
    zk::Skin* SkinOf(const char* part, size_t i) {
        return zk::SkinManager::Instance().GetSkinGroup(part)->Skins.at(i).get();
    }
};

TEST_F(PlayerLooksTest, SelectedSkinsAreWornAtOnceAndAfterARestart) {
    Load();
    auto* classic = SkinOf("Rope", 0);
    EXPECT_EQ(RopeMaterial(), classic->Obj());  // the default rope before anything is chosen
    EXPECT_FALSE(Outfits().empty());
    // Skins unlock by play count, so this comes before the selections, which must return true.
    zk::UserDataManager::Instance().IncrementGamePlayCount(10);
    zk::Skin* ocean = SkinOf("Rope", 1);
    zk::Skin* ninja = SkinOf("Enemy", 1);
    ASSERT_TRUE(zk::SkinManager::Instance().SelectSkin(ocean));
    ASSERT_TRUE(zk::SkinManager::Instance().SelectSkin(ninja));
    // No frame runs between selecting and this check, so the material has to change within
    // SelectSkin itself.
    EXPECT_EQ(RopeMaterial(), ocean->Obj());
    for (auto& m : Outfits()) EXPECT_EQ(m, "Game/Materials/Skins/EnemyNinja");
    // The next stage built wears them too.
    engine::GameObject::FindObjectOfType<StageManager>()->NextStage();
    host->RunFrame();
    EXPECT_EQ(RopeMaterial(), ocean->Obj());
    Restart();
    // Compared by path, since the ocean pointer dates from before the restart.
    EXPECT_EQ(RopeMaterial()->resourcePath(), "Game/Materials/Skins/RopeOcean");
    for (auto& m : Outfits()) EXPECT_EQ(m, "Game/Materials/Skins/EnemyNinja");
    // Back to the default outfit: the ninja pieces are dressed again.
    ASSERT_TRUE(zk::SkinManager::Instance().SelectSkin(SkinOf("Enemy", 0)));
    for (auto& m : Outfits()) EXPECT_EQ(m, "Game/Materials/Skins/EnemyClassic");
}

TEST_F(PlayerLooksTest, AClearEarnsCoinsAndTheBestLevel) {
    std::string error;
    auto replay = LoadReplayFile(testing::ReplayDir() / "stage03.json", &error);
    ASSERT_TRUE(replay) << error;
    ReplayOutcome r = PlayReplayHeadless(*host, *replay, 3);
    ASSERT_EQ(r.state, 1);
    auto& user = zk::UserDataManager::Instance();
    // A single clear takes the balance from nothing to 10.
    EXPECT_EQ(user.GetVirtualCoin("default").Current(), 10);
    EXPECT_EQ(user.GetBestValue(PlayerLooks::LevelCounter), 3);
}

TEST_F(PlayerLooksTest, TheOverlayButtonOpensTheSelector) {
    Load();
    engine::GameObject* button = engine::GameObject::Find("SkinsButton");
    ASSERT_NE(button, nullptr);
    engine::Vec3 c[4];
    button->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
    // Corners 0 and 2 are diagonal opposites, so their average is the button's centre.
    host->Click({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
    zk::SkinSelector* s = zk::SkinManager::Instance().Selector();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->gameObject().activeInHierarchy());
    EXPECT_EQ(s->SkinItems().size(), 5u);
    s->OnClickReturnButton();
    // The badge shows once a skin is available that was never worn.
    engine::GameObject* badge = FindDescendant(button->transform(), "New");
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->activeSelf());  // the defaults count as worn
    zk::UserDataManager::Instance().IncrementGamePlayCount(3);
    // The badge is checked only after a frame has run on the new play count.
    host->RunFrame();
    EXPECT_TRUE(badge->activeSelf());
}

// A press on the overlay belongs to the overlay; one on the play field drags the rope.
TEST_F(PlayerLooksTest, APressThatBeginsOnTheUiDoesNotDragTheRope) {
    Load();
    auto* end = Stage()->GetComponentInChildren<ManualRopeController>(true);
    ASSERT_NE(end, nullptr);
    engine::GameObject* button = engine::GameObject::Find("SkinsButton");
    engine::Vec3 c[4];
    button->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
    struct Case {
        const char* what;
        engine::Vec2 from;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"on the skins button", {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2}, false},
        {"on the play field", {270, 300}, true},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Taken before the press, so a jump on touch-down would count as movement too.
        engine::Vec3 before = end->transform().position();
        host->PointerDown(k.from);
        Steps(2);
        // Ten moves of 20 pixels, each followed by a step: from y 300 the finger passes 280, 260
        // and so on down to 100.
        for (int i = 1; i <= 10; ++i) {
            host->PointerMove(k.from + engine::Vec2{0, -20.0f * static_cast<float>(i)});
            Steps(1);
        }
        host->PointerUp(k.from + engine::Vec2{0, -200});
        Steps(1);
        float moved = engine::Distance(end->transform().position(), before);
        if (k.moves) EXPECT_GT(moved, 0.1f);
        else EXPECT_LT(moved, 1e-4f);
        // A selector left open by the button case would cover the play field for the next one.
        zk::SkinManager::Instance().HideSelector();
    }
}

}  // namespace
}  // namespace game

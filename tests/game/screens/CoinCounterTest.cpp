// The coin counter of the game scene: it shows the stored coins; a clear's award pops up as
// "+N" (the amount earned) and flies into the counter, which reaches the new balance only
// when it has arrived; coins spent come off at once.
#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Reset.h"
#include "framework/user/UserDataManager.h"
#include "game/app/GameApp.h"
#include "game/app/Replay.h"
#include "game/screens/CoinCounter.h"
#include "game/screens/PlayerLooks.h"
#include "game/screens/ResultDisplay.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

class CoinCounterTest : public testing::GameTest {
protected:
    // A player who has 37 coins from an earlier launch starts the game.
    void LaunchWithCoins(int64_t coins) {
        auto& user = zk::UserDataManager::Instance();
        user.EarnVirtualCoin(user.GetVirtualCoin(PlayerLooks::CoinKind), static_cast<int>(coins));
        engine::PlayerPrefs::Save();
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        host = std::make_unique<engine::HeadlessHost>();
        RegisterGameTypes();
        ASSERT_TRUE(host->LoadScene(GameScene));
        Steps(2);
        counter = engine::GameObject::FindObjectOfType<CoinCounter>();
        ASSERT_NE(counter, nullptr);
        ASSERT_NE(counter->label, nullptr);
        ASSERT_NE(counter->flyer, nullptr);
    }
    // Plays the committed clear of stage 1 until its outcome.
    void ClearStage() {
        std::string error;
        auto replay = LoadReplayFile(testing::ReplayDir() / "stage01.json", &error);
        ASSERT_TRUE(replay) << error;
        auto* player = engine::GameObject::Create("Replay")->AddComponent<ReplayPlayer>();
        player->SetReplay(*replay);
        auto* display = engine::GameObject::FindObjectOfType<ResultDisplay>();
        ASSERT_TRUE(host->RunUntil([&] { return display->result.Get() && display->result.Get()->decided(); },
                                   static_cast<int>(replay->samples.size()) + 200));
    }
    std::string Label() const { return counter->label->text; }
    bool Flying() const { return counter->flyer->gameObject().activeSelf(); }

    CoinCounter* counter = nullptr;
};

TEST_F(CoinCounterTest, AClearsAwardFliesInAndTheCounterReachesTheStoredBalance) {
    // The award is whatever the clear earns, not a fixed "+10".
    for (int award : {10, 25}) {
        SCOPED_TRACE(award);
        LaunchWithCoins(37);  // on top of what the case before earned
        const int64_t before = zk::UserDataManager::Instance().GetVirtualCoin(PlayerLooks::CoinKind).Current();
        EXPECT_EQ(Label(), std::to_string(before));
        EXPECT_FALSE(Flying());
        engine::GameObject::FindObjectOfType<PlayerLooks>()->coinsPerClear = award;
        ClearStage();
        ASSERT_EQ(zk::UserDataManager::Instance().GetVirtualCoin(PlayerLooks::CoinKind).Current(), before + award);
        host->RunFrame();
        // Earned and stored, on its way: the counter still shows the old balance.
        EXPECT_TRUE(Flying());
        EXPECT_EQ(counter->flyerText->text, "+" + std::to_string(award));
        EXPECT_EQ(Label(), std::to_string(before));
        const engine::Vec2 start = counter->flyer->anchoredPosition;
        host->RunSeconds(counter->popSeconds + counter->flySeconds / 2);
        EXPECT_TRUE(Flying());
        EXPECT_EQ(Label(), std::to_string(before));
        EXPECT_GT((counter->flyer->anchoredPosition - start).Length(), 50.0f);
        host->RunSeconds(counter->flySeconds / 2 + counter->tickSeconds + 0.1);
        EXPECT_FALSE(Flying());
        EXPECT_EQ(Label(), std::to_string(before + award));
        EXPECT_EQ(counter->flying(), 0);
    }
}

TEST_F(CoinCounterTest, CoinsSpentComeOffAtOnceAndWhatFliesStillArrives) {
    LaunchWithCoins(120);
    auto& user = zk::UserDataManager::Instance();
    ASSERT_TRUE(user.SpendVirtualCoin(user.GetVirtualCoin(PlayerLooks::CoinKind), 100));
    host->RunFrame();
    EXPECT_EQ(Label(), "20");
    EXPECT_FALSE(Flying());
    // Coins earned off the stage (no clear) fly from the middle; a purchase while they fly
    // takes the counter down at once, and the flight adds its coins when it lands.
    user.EarnVirtualCoin(user.GetVirtualCoin(PlayerLooks::CoinKind), 30);
    host->RunFrame();
    EXPECT_TRUE(Flying());
    ASSERT_TRUE(user.SpendVirtualCoin(user.GetVirtualCoin(PlayerLooks::CoinKind), 15));
    host->RunFrame();
    EXPECT_EQ(Label(), "5");
    host->RunSeconds(counter->popSeconds + counter->flySeconds + counter->tickSeconds + 0.1);
    EXPECT_EQ(Label(), "35");
    EXPECT_EQ(user.GetVirtualCoin(PlayerLooks::CoinKind).Current(), 35);
}

}  // namespace
}  // namespace game

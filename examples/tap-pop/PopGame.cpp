/*
 * Drives the tap loop, one round after another. Start picks the round and StartRound resets it;
 * each accepted Pop then either redraws or closes the round and hands control to the ad manager,
 * whose success or failure callback leads back to StartRound. Until then waitingForAd_ blocks
 * further pops.
 */
#include "PopGame.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/PersistentCall.h"
#include "framework/ads/AdManager.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/EventKey.h"
#include "framework/stage/StageScoreManager.h"
#include "framework/user/UserDataManager.h"

namespace tappop {

namespace {
// The game's own analytics events.
const zk::EventKey<int, int> kBubblePop("bubble_pop", "round", "pops");
const zk::EventKey<int> kRoundClear("round_clear", "round");
}  // namespace

void PopGame::RegisterMethods() {
    engine::MethodRegistry::Register<PopGame>("Pop", [](PopGame& g) { g.Pop(); });
}

void PopGame::Start() {
    // Play resumes after the highest cleared stage: with a maximum of 4, round 5 starts.
    round_ = zk::StageScoreManager::Default().MaxClearStageID() + 1;
    StartRound();
}

void PopGame::StartRound() {
    pops_ = 0;
    waitingForAd_ = false;
    zk::StageScoreManager::Default().StartStage(round_);
    Show();
}

void PopGame::Show() {
    if (score) score->text = "Round " + std::to_string(round_) + "   " + std::to_string(pops_) + " / " +
                             std::to_string(popsPerRound);
    if (bubble) bubble->anchoredPosition = {engine::Random::Range(-360.0f, 360.0f), engine::Random::Range(-600.0f, 500.0f)};
}

void PopGame::Update() {
    // frames_ advances only while autoplay is on, so pops fall on counts 5, 10, 15 and so on.
    if (autoplay && ++frames_ % 5 == 0) Pop();
}

void PopGame::Pop() {
    if (waitingForAd_) return;
    ++pops_;
    zk::AnalyticsManager::Instance().SendEvent(kBubblePop, round_, pops_);
    if (pops_ < popsPerRound) {
        Show();
        return;
    }
    // The round is cleared: recorded, paid, then an interstitial (if one may show) before the
    // next round. A refused or failed ad moves on at once.
    zk::StageScoreManager::Default().Success(round_, pops_, 0);
    zk::AnalyticsManager::Instance().SendEvent(kRoundClear, round_);
    auto& user = zk::UserDataManager::Instance();
    user.EarnVirtualCoin(user.GetVirtualCoin("coin"), coinsPerRound);
    engine::Log::Info("tap-pop: round " + std::to_string(round_) + " cleared");
    ++round_;
    // Set before the ad request because a refusal calls next at once, inside ShowInterstitial; set
    // afterwards, it would undo StartRound's reset and block further pops.
    waitingForAd_ = true;
    // The component may be gone when the ad closes; the weak reference then turns the callback
    // into a no-op.
    engine::WeakRef<PopGame> self(this);
    auto next = [self] {
        if (PopGame* g = self.Get()) g->StartRound();
    };
    zk::AdManager::Instance().ShowInterstitial(next, [next](zk::AdManager::Error) { next(); });
}

void RegisterTypes() {
    engine::ComponentRegistry::Register<PopGame>();
    PopGame::RegisterMethods();
}

}  // namespace tappop

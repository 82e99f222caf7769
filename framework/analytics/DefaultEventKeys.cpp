/*
 * Builds the event keys and hands out references to them. Most live together in one Standard
 * object, created when the first of their accessors is called; the others are function-local
 * statics, each created by its own accessor. Every key passes through the EventKey constructor,
 * which repairs its names, so the names a key reports may differ from the literals given here. The
 * factories at the end fill a caller's text into a name pattern and return a key the caller owns.
 */
#include "framework/analytics/DefaultEventKeys.h"

#include <cctype>

#include "engine/core/Format.h"

namespace zk {

namespace {
using E = DefaultEventKeys::EventName;
using P = DefaultEventKeys::ParameterName;

// The keys made together on first use of the vocabulary. Keys are immutable apart from
// MainParamIndex, so they live for the process and need no reset.
struct Standard {
    DefaultEventKeys::Key0 beginTutorial{E::BeginTutorial};
    EventKey<bool> completeTutorial{E::CompleteTutorial, P::Success};
    // Parameter names pair with the template types by position: Score is int32_t, ScoreGroup is
    // std::string, ContinueCount is int32_t. Only the number of names is checked at compile time,
    // so a swapped pair would still build.
    EventKey<int32_t, std::string, int32_t> postScore{E::PostScore, P::Score, P::ScoreGroup,
                                                      P::ContinueCount};
    EventKey<int32_t> postBestScore{E::PostBestScore, P::Score};
    DefaultEventKeys::KeyS unlockAchievement{E::UnlockAchievement, P::AchievementId};
    // Has the same type and parameter as postBestScore; only the event name tells the two apart in
    // a report.
    EventKey<int32_t> postRateScore{E::PostRateScore, P::Score};
    DefaultEventKeys::Key0 failToShowRateDialog{E::FailToShowRateDialog};
    DefaultEventKeys::KeyS startInterstitial{E::StartInterstitialAd, P::AdKey};
    DefaultEventKeys::KeyS clickInterstitial{E::ClickInterstitialAd, P::AdKey};
    DefaultEventKeys::KeyS endInterstitial{E::EndInterstitialAd, P::AdKey};
    DefaultEventKeys::KeyS notLoadedInterstitial{E::NotLoadedInterstitialAd, P::AdKey};
    DefaultEventKeys::KeyS startReward{E::StartRewardAd, P::AdKey};
    DefaultEventKeys::KeyS clickReward{E::ClickRewardAd, P::AdKey};
    // Unlike the interstitial end event, this one also carries a bool under ad_watch_all.
    EventKey<std::string, bool> endReward{E::EndRewardAd, P::AdKey, P::AdWatchAll};
    DefaultEventKeys::KeyS notLoadedReward{E::NotLoadedRewardAd, P::AdKey};
    DefaultEventKeys::KeyS showBanner{E::ShowBanner, P::AdKey};
    DefaultEventKeys::KeyS clickBanner{E::ClickBanner, P::AdKey};
    // Both values are strings, so the compiler cannot catch a sender that swaps them: the app
    // identifier comes first, then the file name.
    DefaultEventKeys::KeySS startCrossPromotion{E::StartCrossPromotionAd, P::AppIdentifierKey,
                                                P::AdFileNameKey};
    DefaultEventKeys::KeySS clickCrossPromotion{E::ClickCrossPromotionAd, P::AppIdentifierKey,
                                                P::AdFileNameKey};
    DefaultEventKeys::KeySI getSkin{E::GetSkin, P::SkinId, P::Quantity};
    DefaultEventKeys::KeyS changeSkin{E::ChangeSkin, P::SkinId};
};
// The local static is built once, on the first call, and C++ makes that safe when several threads
// arrive together. Later calls return the same object, which keeps key addresses stable for
// comparison by identity.
Standard& S() {
    static Standard s;
    return s;
}

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

// Accessors return references because an EventKey cannot be copied and equals only itself.
DefaultEventKeys::Key0& DefaultEventKeys::BeginTutorialKey() { return S().beginTutorial; }
EventKey<bool>& DefaultEventKeys::CompleteTutorialKey() { return S().completeTutorial; }
EventKey<int32_t, std::string, int32_t>& DefaultEventKeys::PostScoreKey() {
    return S().postScore;
}
EventKey<int32_t>& DefaultEventKeys::PostBestScoreKey() { return S().postBestScore; }
DefaultEventKeys::KeyS& DefaultEventKeys::UnlockAchievementKey() {
    return S().unlockAchievement;
}
EventKey<int32_t>& DefaultEventKeys::PostRateScoreKey() { return S().postRateScore; }
DefaultEventKeys::Key0& DefaultEventKeys::FailToShowRateDialogKey() {
    return S().failToShowRateDialog;
}
DefaultEventKeys::KeyS& DefaultEventKeys::StartInterstitialAdKey() {
    return S().startInterstitial;
}
DefaultEventKeys::KeyS& DefaultEventKeys::ClickInterstitialAdKey() {
    return S().clickInterstitial;
}
DefaultEventKeys::KeyS& DefaultEventKeys::EndInterstitialAdKey() {
    return S().endInterstitial;
}
DefaultEventKeys::KeyS& DefaultEventKeys::NotLoadedInterstitialAdKey() {
    return S().notLoadedInterstitial;
}
DefaultEventKeys::KeyS& DefaultEventKeys::StartRewardAdKey() { return S().startReward; }
DefaultEventKeys::KeyS& DefaultEventKeys::ClickRewardAdKey() { return S().clickReward; }
EventKey<std::string, bool>& DefaultEventKeys::EndRewardAdKey() { return S().endReward; }
DefaultEventKeys::KeyS& DefaultEventKeys::NotLoadedRewardAdKey() {
    return S().notLoadedReward;
}
DefaultEventKeys::KeyS& DefaultEventKeys::ShowBannerKey() { return S().showBanner; }
DefaultEventKeys::KeyS& DefaultEventKeys::ClickBannerKey() { return S().clickBanner; }
DefaultEventKeys::KeySS& DefaultEventKeys::StartCrossPromotionAdKey() {
    return S().startCrossPromotion;
}
DefaultEventKeys::KeySS& DefaultEventKeys::ClickCrossPromotionAdKey() {
    return S().clickCrossPromotion;
}
DefaultEventKeys::KeySI& DefaultEventKeys::GetSkinKey() { return S().getSkin; }
DefaultEventKeys::KeyS& DefaultEventKeys::ChangeSkinKey() { return S().changeSkin; }

// Made on first read of their property.
DefaultEventKeys::KeySS& DefaultEventKeys::UnlockGroupAchievementKey() {
    // Sends the same event name as unlockAchievement but with the group in front. An
    // EventNameFilter treats the two alike, while an EventKeyListFilter holding one rejects the
    // other.
    static KeySS k{E::UnlockAchievement, P::AchievementGroup, P::AchievementId};
    return k;
}
DefaultEventKeys::KeyS& DefaultEventKeys::StartStageKey() {
    static KeyS k{E::StartStage, P::StageName};
    return k;
}
EventKey<std::string, bool>& DefaultEventKeys::EndStageKey() {
    // The bool tells a cleared stage from a failed one, so both outcomes share one event.
    static EventKey<std::string, bool> k{E::EndStage, P::StageName, P::Success};
    return k;
}
DefaultEventKeys::KeyS& DefaultEventKeys::FirstStartStageKey() {
    static KeyS k{E::StartStageFirst, P::StageName};
    return k;
}
DefaultEventKeys::KeySI& DefaultEventKeys::FirstClearStageKey() {
    static KeySI k{E::ClearStageFirst, P::StageName, P::FailureCountBeforeClear};
    return k;
}
EventKey<std::string, int64_t, int32_t>& DefaultEventKeys::PostStageScoreKey() {
    // Shares its event name with postScore, but the stage name comes first and the score is
    // 64-bit, so the two keys take different argument lists.
    static EventKey<std::string, int64_t, int32_t> k{E::PostScore, P::StageName, P::Score,
                                                           P::ContinueCount};
    return k;
}
DefaultEventKeys::Key0& DefaultEventKeys::Play10TimesKey() {
    static Key0 k{E::Play10Times};
    return k;
}

// Lower-cases the text before filling it in: "Best Time" gives "post_ext_best time", which the
// EventKey constructor turns into "post_ext_best_time". Two calls with the same text give keys
// with equal names that still compare unequal.
std::unique_ptr<EventKey<int32_t>> DefaultEventKeys::CreateExtKey(const std::string& key) {
    return std::make_unique<EventKey<int32_t>>(engine::Format("post_ext_{0}", Lower(key)),
                                               P::Value);
}
// Works like CreateExtKey with a suffix: "Coins" gives "post_ext_coins_best".
std::unique_ptr<EventKey<int32_t>> DefaultEventKeys::CreateExtBestKey(const std::string& key) {
    return std::make_unique<EventKey<int32_t>>(engine::Format("post_ext_{0}_best", Lower(key)),
                                               P::Value);
}
// Fills the type into both the event and the parameter name without changing case: "Gem" gives
// "Gem_get" with parameters "Gem_id" and "quantity" as named by Firebase.
std::unique_ptr<DefaultEventKeys::KeySI> DefaultEventKeys::CreateGetAnyItemEventKey(
    const std::string& type) {
    return std::make_unique<KeySI>(engine::Format(E::GetAnyItem, type),
                                   engine::Format(P::AnyItemId, type), P::Quantity);
}
// Pairs with CreateGetAnyItemEventKey: the same type gives the same parameter names, so "Gem" is
// reported as "Gem_get" or "Gem_consume" with matching fields.
std::unique_ptr<DefaultEventKeys::KeySI> DefaultEventKeys::CreateConsumeAnyItemEventKey(
    const std::string& type) {
    return std::make_unique<KeySI>(engine::Format(E::ConsumeAnyItem, type),
                                   engine::Format(P::AnyItemId, type), P::Quantity);
}

}  // namespace zk

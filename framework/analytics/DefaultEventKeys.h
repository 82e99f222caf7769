/*
 * Ties each event to its name, its parameter names and the types of its values. The two nested
 * structs hold the raw names, the aliases shorten the common key shapes, and the accessors return
 * typed keys built from both. A sender therefore picks a key by accessor, and the key's template
 * arguments say which values belong to it and in what order. Names that depend on run-time text
 * come from the factories, whose result the caller must keep alive for as long as a filter holds
 * its address.
 */
#pragma once
// The framework's standard event vocabulary. The predefined names are the analytics
// service's own standard names (platform/analytics/FirebaseAnalytics.h). Each key is one
// shared instance; the factories make a new key on every call.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/analytics/EventKey.h"
#include "platform/analytics/FirebaseAnalytics.h"

namespace zk {

// Has only static members and nested types, so it is used without making an object.
class DefaultEventKeys {
public:
    // Raw names as written here; the EventKey constructor repairs them when a key is made.
    // Changing one changes what the services receive, so earlier and later reports no longer share
    // a name.
    struct EventName {
        static constexpr const char* BeginTutorial = platform::FirebaseNames::EventTutorialBegin;
        static constexpr const char* CompleteTutorial =
            platform::FirebaseNames::EventTutorialComplete;
        // Used by two keys with different parameters, PostScoreKey and PostStageScoreKey.
        static constexpr const char* PostScore = platform::FirebaseNames::EventPostScore;
        // Used for single and for grouped achievements; the grouped key adds AchievementGroup.
        static constexpr const char* UnlockAchievement =
            platform::FirebaseNames::EventUnlockAchievement;
        static constexpr const char* PostBestScore = "post_best_score";
        static constexpr const char* PostRateScore = "post_rate_score";
        static constexpr const char* FailToShowRateDialog = "fail_to_show_rate_dialog";
        static constexpr const char* StartStage = "stage_start";
        static constexpr const char* EndStage = "stage_end";
        // A separate event from stage_start, so sending one does not send the other.
        static constexpr const char* StartStageFirst = "stage_first_start";
        static constexpr const char* ClearStageFirst = "stage_first_end";
        static constexpr const char* Play10Times = "play_10_times";
        static constexpr const char* StartInterstitialAd = "ad_interstitial_start";
        static constexpr const char* NotLoadedInterstitialAd = "ad_interstitial_notloaded";
        static constexpr const char* ClickInterstitialAd = "ad_interstitial_click";
        static constexpr const char* EndInterstitialAd = "ad_interstitial_end";
        static constexpr const char* StartRewardAd = "ad_reward_start";
        static constexpr const char* NotLoadedRewardAd = "ad_reward_notloaded";
        static constexpr const char* ClickRewardAd = "ad_reward_click";
        static constexpr const char* EndRewardAd = "ad_reward_end";
        static constexpr const char* ShowBanner = "ad_banner_show";
        static constexpr const char* ClickBanner = "ad_banner_click";
        static constexpr const char* StartCrossPromotionAd = "ad_crosspromotion_start";
        static constexpr const char* ClickCrossPromotionAd = "ad_crosspromotion_click";
        static constexpr const char* GetSkin = "skin_get";
        static constexpr const char* ChangeSkin = "skin_change";
        // A pattern, not a finished name: {0} must be filled by Format before a key is made.
        // Passed on raw, it would lose its braces in the name repair and become "0_get".
        static constexpr const char* GetAnyItem = "{0}_get";
        static constexpr const char* ConsumeAnyItem = "{0}_consume";
    };
    // Names are shared between events on purpose of meaning, not type: Score is int32_t in
    // PostScoreKey but int64_t in PostStageScoreKey.
    struct ParameterName {
        static constexpr const char* Success = platform::FirebaseNames::ParameterSuccess;
        static constexpr const char* Score = platform::FirebaseNames::ParameterScore;
        static constexpr const char* AchievementId =
            platform::FirebaseNames::ParameterAchievementId;
        // Stages are reported under Firebase's level name parameter, so the wording in code and in
        // reports differs.
        static constexpr const char* StageName = platform::FirebaseNames::ParameterLevelName;
        static constexpr const char* Quantity = platform::FirebaseNames::ParameterQuantity;
        static constexpr const char* FailureCountBeforeClear = "failure_count";
        static constexpr const char* ScoreGroup = "score_group";
        static constexpr const char* ContinueCount = "continue_count";
        static constexpr const char* SuperplayCount = "superplay_count";
        // The single parameter of the keys made by CreateExtKey and CreateExtBestKey.
        static constexpr const char* Value = "value";
        static constexpr const char* AdKey = "ad_key";
        static constexpr const char* AdWatchAll = "ad_watch_all";
        static constexpr const char* AppIdentifierKey = "app_identifier";
        static constexpr const char* AdFileNameKey = "ad_file_name";
        static constexpr const char* SkinId = "skin_id";
        // Filled with the same item type as the event pattern, so "gem" gives "gem_id".
        static constexpr const char* AnyItemId = "{0}_id";
        static constexpr const char* AchievementGroup = "achievement_group";
    };

    using Key0 = EventKey<>;
    using KeyS = EventKey<std::string>;
    using KeySS = EventKey<std::string, std::string>;
    using KeySI = EventKey<std::string, int32_t>;

    // Shared and writable: a sender may pick a key's main parameter (SetMainParamIndex).
    static Key0& BeginTutorialKey();
    static EventKey<bool>& CompleteTutorialKey();
    // Takes score, score group and continue count in that order. The main parameter starts at
    // index 0, the score; setting index 2 would pick the continue count for everyone who uses this
    // shared key.
    static EventKey<int32_t, std::string, int32_t>& PostScoreKey();
    static EventKey<int32_t>& PostBestScoreKey();
    static KeyS& UnlockAchievementKey();
    // Takes the group first and the achievement id second.
    static KeySS& UnlockGroupAchievementKey();
    static EventKey<int32_t>& PostRateScoreKey();
    static Key0& FailToShowRateDialogKey();
    static KeyS& StartStageKey();
    static EventKey<std::string, bool>& EndStageKey();
    static KeyS& FirstStartStageKey();
    // The number counts failures before the first clear and is sent under failure_count.
    static KeySI& FirstClearStageKey();
    // Takes stage name, score and continue count. Index 0, the default main parameter, is the
    // stage name here and not the score.
    static EventKey<std::string, int64_t, int32_t>& PostStageScoreKey();
    static Key0& Play10TimesKey();
    static KeyS& StartInterstitialAdKey();
    static KeyS& ClickInterstitialAdKey();
    static KeyS& EndInterstitialAdKey();
    static KeyS& NotLoadedInterstitialAdKey();
    static KeyS& StartRewardAdKey();
    static KeyS& ClickRewardAdKey();
    // The bool goes out as ad_watch_all.
    static EventKey<std::string, bool>& EndRewardAdKey();
    static KeyS& NotLoadedRewardAdKey();
    static KeyS& ShowBannerKey();
    static KeyS& ClickBannerKey();
    static KeySS& StartCrossPromotionAdKey();
    static KeySS& ClickCrossPromotionAdKey();
    static KeySI& GetSkinKey();
    static KeyS& ChangeSkinKey();

    // The text is lower-cased on the way into the name, so "Coins" and "coins" give equal event
    // names.
    static std::unique_ptr<EventKey<int32_t>> CreateExtKey(const std::string& key);
    static std::unique_ptr<EventKey<int32_t>> CreateExtBestKey(const std::string& key);
    // The item type keeps its case, so "Gem" and "gem" give two different event names.
    static std::unique_ptr<KeySI> CreateGetAnyItemEventKey(const std::string& inGameItemType);
    static std::unique_ptr<KeySI> CreateConsumeAnyItemEventKey(const std::string& inGameItemType);
};

}  // namespace zk

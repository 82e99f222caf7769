#pragma once
// The framework's one entry point for advertising, on its settings asset
// Settings/AdManager. It picks one mediation record for the running platform and build,
// listens to its events, loads the ad units once the consent manager says so, and serves
// banners, interstitials (gated by per-key show conditions) and rewarded ads. Every show,
// click, close and "not loaded" refusal goes to analytics. Nothing is stored on disk.
//
//   zk::AdManager::Instance().ShowInterstitial([] { next(); }, [](zk::AdManager::Error) { next(); });
//
// Main thread only. Mediation events may arrive on the SDK's thread: the handlers log
// there and hand the rest to the main-thread action queue.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Clock.h"
#include "engine/core/LifeGuard.h"
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "framework/ads/AdIdTable.h"
#include "framework/ads/AdMediations.h"
#include "framework/conditions/Condition.h"
#include "framework/core/SerializableTimeSpan.h"
#include "framework/core/SettingsObject.h"

namespace zk {

class BannerBackground;

// What the settings asset authors (Settings/AdManager), apart from the manager's run-time
// state: the manager reads these, nothing at run time writes them.
class AdManagerSettings {
public:
    enum class AdMode : int32_t { Demo = 0, SameAsRelease = 1 };
    static constexpr const char* DemoAdmobAppIdForAndroid = "ca-app-pub-3940256099942544~3347511713";
    static constexpr const char* DemoAdmobAppIdForIos = "ca-app-pub-3940256099942544~1458002511";

protected:
    bool isAvailable = true;
    SerializableTimeSpan intervalToRerequest = SerializableTimeSpan::CreateFromTotalSeconds(1);
    bool setsDefaultConditions = true;
    // A content asset holding the game's own show condition tree for interstitials (the form
    // ConditionFactory::FromJson reads); it replaces the default one. Empty: the default.
    std::string interstitialConditionAsset;
    AdMediationType mediationType = AdMediationType::ApplovinMax;
    // The authored id records and the networks' published ones, by (mediation, platform).
    AdIdTable ids;
    bool usesBanner = true;
    bool showsBannerOnOpen = true;
    AdPosition bannerPosition = AdPosition::BottomCenter;
    engine::Template* bannerBackgroundTemplate = nullptr;
    engine::Color bannerBackgroundColor = engine::Color::White();
    bool usesInterstitial = true;
    bool usesRewardBasedVideo = true;
    std::string admobAppIdForAndroid = DemoAdmobAppIdForAndroid;
    std::string admobAppIdForIos = DemoAdmobAppIdForIos;
    bool showsDebugLog = false;
    AdMode modeInDevelopmentBuild = AdMode::Demo;
    engine::Template* dummyInsterstitialAdsTemplate = nullptr;
    std::string appLovinSdkKey;  // a build setting, kept in the asset
};

class AdManager final : public SettingsObject<AdManager>, public AdManagerSettings {
public:
    enum class Error : int32_t {
        None = 0,
        NotAvailable = 1,
        NotDecidedConsent = 2,
        NotInternetReachable = 3,
        NotInitedYet = 4,
        FailedToLoad = 5,
        NotLoadedYet = 6,
        SkippedByUser = 7,
        SkippedByConditionToShow = 9,
        // A full-screen ad of this kind is already on screen (or being opened): the request
        // that put it there keeps its callbacks.
        AlreadyShowing = 10,
    };
    using SuccessCallback = std::function<void()>;
    using FailureCallback = std::function<void(Error)>;
    using RewardCallback = std::function<void(AdReward)>;

    // The record used when none matches: no overrides, so it never receives an ad.
    class UnexpectedAdMediaiton final : public AdMediation {
    public:
        UnexpectedAdMediaiton() : AdMediation(AdMediationType::Dummy, engine::RuntimePlatform::LinuxEditor) {
            BannerId = InterstitialId = RewardedVideoId = "unexpected";
        }
        std::string ClassName() const override { return "UnexpectedAdMediaiton"; }
    };

    static constexpr const char* DefaultBannerAdKey = "default_banner";
    static constexpr const char* DefaultInterstitialAdKey = "default_interstitial";
    static constexpr const char* DefaultRewardBasedVideoAdKey = "default_reward";
    static constexpr float MinimunIntervalSecondToRerequest = 1.0f;
    // Real seconds after a rewarded ad closed in which its reward still counts: networks
    // report the reward before or after the close, in no fixed order.
    static constexpr float RewardGraceSeconds = 1.0f;

    AdManager();
    ~AdManager() override;

    static void Reflect(engine::TypeTable<AdManager>& t);
    void Init() override;

    // ---- settings ----
    bool IsAvailable() const { return isAvailable; }
    AdMediationType MediationType() const { return mediationType; }
    bool UsesBanner() const { return usesBanner; }
    AdPosition BannerPosition() const { return bannerPosition; }
    bool UsesInterstitial() const { return usesInterstitial; }
    bool UsesRewardBasedVideo() const { return usesRewardBasedVideo; }
    engine::Color BannerBackgroundColor() const { return bannerBackgroundColor; }
    const std::string& AppLovinSdkKey() const { return appLovinSdkKey; }
    const std::string& AdmobAppIdForAndorid() const { return admobAppIdForAndroid; }
    const std::string& AdmobAppIdForIos() const { return admobAppIdForIos; }
    // The background strip, made from its template on first use; nothing without a template.
    BannerBackground* GetBannerBackground();

    // ---- state ----
    bool IsInitedAdMediation() const { return isInitedAdMediation; }
    bool IsInitedAdUnits() const { return isInitedAdUnits; }
    bool IsBannerShown() const { return adMediation && adMediation->IsBannerShown(); }
    AdMediation* Mediation() const { return adMediation; }

    // ---- start-up (on the consent flow's word) ----
    void InitAdMediation();
    void InitAdUnits();
    // Answers the consent flow's questions about ads and starts them when it allows.
    // Subscribes once per process state; the instance is reached only when asked.
    static void FollowConsent();

    bool ShouldUseDummyInterstitialAds() const;
    // The platform whose record is chosen: the running one, with the desktop player taking
    // the Android record.
    static engine::RuntimePlatform RecordPlatform();
    bool ShouldShowAd(const std::string& key) const;
    void SetConditionToShow(const std::string& key, ConditionPtr condition);
    // Every show condition by key, for tools that only look.
    const std::map<std::string, ConditionPtr>& ConditionsToShow() const { return conditionsToShow; }

    TimeSpan GetTimeSpanFromLastInterstitial() const;
    int GetTotalGamesOnLastInterstitial() const;
    TimeSpan GetTimeSpanFromLastRewardSuccess() const;

    // ---- banners ----
    void ShowBanner(SuccessCallback onSuccess, FailureCallback onFailure);
    void ShowBanner(AdPosition position, SuccessCallback onSuccess, FailureCallback onFailure);
    void ShowBannerWithKey(const std::string& key, SuccessCallback onSuccess, FailureCallback onFailure);
    void ShowBannerWithKey(const std::string& key, AdPosition position, SuccessCallback onSuccess,
                           FailureCallback onFailure);
    void HideBanner();
    void DestroyBanner();

    // ---- interstitials ----
    bool IsInterstitialLoaded() const;
    Error EnsureCanShowInterstitial();
    Error EnsureCanShowInterstitial(const std::string& key);
    void ShowInterstitial(SuccessCallback onSuccess, FailureCallback onFailure);
    void ShowInterstitialWithKey(const std::string& key, SuccessCallback onSuccess, FailureCallback onFailure);
    void HideInterstitial();

    // ---- rewarded ----
    bool IsRewardBasedVideoLoaded() const;
    void ShowRewardBasedVideo(RewardCallback onSuccess, FailureCallback onFailure);
    void ShowRewardBasedVideoWithKey(const std::string& key, RewardCallback onSuccess, FailureCallback onFailure);
    void HideRewardBasedVideo();

    // The records a build chooses from, in candidate order (for tests and tools).
    std::vector<AdMediation*> Candidates();

private:
    // Event handlers (any thread).
    void OnBannerLoaded(const std::string& unitId);
    void OnBannerClicked(const std::string& unitId);
    void OnBannerFailed(const std::string& unitId, const std::string& error);
    void OnInterstitialLoaded(const std::string& unitId);
    void OnInterstitialShown(const std::string& unitId);
    void OnInterstitialClicked(const std::string& unitId);
    void OnInterstitialHidden(const std::string& unitId);
    void OnInterstitialFailed(const std::string& unitId, const std::string& error);
    void OnRewardedAdLoaded(const std::string& unitId);
    void OnRewardedAdShown(const std::string& unitId);
    void OnRewardedAdClicked(const std::string& unitId);
    void OnRewardedAdHidden(const std::string& unitId);
    void OnRewardedAdReceivedReward(const std::string& unitId, const AdReward& reward);
    void OnRewardedAdFailed(const std::string& unitId, const std::string& error);

    void ShowLog(const std::string& line) const;
    // Runs on the main thread at the next frame, unless this manager is gone by then.
    void OnMainThread(std::function<void()> work);
    void RerequestAfterInterval(bool rewarded);
    void FinishRewardedShow(uint64_t show);
    void SubscribeTo(AdMediation& m);
    bool ConsentDecided() const;
    // Reflects the asset's two records of one mediation ("<prefix>AdIdsForAndroid", "...ForIos").
    template <class M>
    static void ReflectIds(engine::TypeTable<AdManager>& t, AdMediationType type, const char* label);

    // The record used when no id record matches.
    UnexpectedAdMediaiton UnexpectedAdIds;

    // ---- run time ----
    AdMediation* adMediation = nullptr;
    std::unique_ptr<AdMediation> ownedMediation;  // the dummy record
    std::vector<engine::Subscription> subscriptions;
    // Work handed out (SDK answers, timers, events) does nothing once this manager is gone.
    engine::LifeGuard life;
    bool isInitedAdMediation = false;
    bool isInitedAdUnits = false;
    std::map<std::string, ConditionPtr> conditionsToShow;

    std::string bannerKey;
    SuccessCallback onSuccessBanner;
    FailureCallback onFailureBanner;
    bool bannerHiddenByGame = false;
    engine::WeakRef<BannerBackground> bannerBackground;
    bool warnedNoBannerBackground = false;

    std::string interstitialKey;
    SuccessCallback onSuccessInterstitial;
    FailureCallback onFailureInterstitial;  // kept only while its ad is on screen
    bool interstitialPending = false;
    bool isInterstitialClicked = false;

    std::string rewardKey;
    RewardCallback onSuccessRewardBasedVideo;
    FailureCallback onFailureRewardBasedVideo;
    bool rewardedPending = false;
    std::atomic<bool> isRewardBasedVideoClicked{false};
    // The reward belongs to one show: a reward of an earlier show is never paid.
    mutable std::mutex rewardMutex;
    uint64_t rewardShow = 0;        // the show a reward arriving now belongs to; 0: none
    uint64_t hiddenShow = 0;        // that show has closed and waits for its reward
    std::optional<AdReward> reward;
    uint64_t lastShow = 0;

};

}  // namespace zk

// Content may name these values as well as give their codes.
ZK_ENUM_NAMES(zk::AdManager::AdMode, {"Demo", zk::AdManager::AdMode::Demo},
              {"SameAsRelease", zk::AdManager::AdMode::SameAsRelease})

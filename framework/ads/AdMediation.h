#pragma once
// One mediation service on one platform: its three ad-unit ids, the loaded and shown flags
// of one ad of each kind, the fourteen events through which the service reports what
// happened, and the operations the ad manager drives it with. Every operation does nothing
// here; a service overrides what it supports (AdMediations.h).
//
// Events may be raised on the SDK's thread; subscribing is safe from any thread, and the
// flags are atomic so a flag written there is seen on the main thread.
#include <atomic>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "framework/ads/AdTypes.h"

namespace zk {

// One full-screen kind (interstitial or rewarded): its events and its loaded and shown flags.
// A network's report moves the flags the same way for both kinds, then raises the event. The
// flags are atomic, so a flag written on the SDK's thread is seen on the main thread.
struct FullScreenAd {
    engine::Event<std::string> OnLoaded, OnShown, OnClicked, OnHidden;
    engine::Event<std::string, std::string> OnFailed;  // unit id, error text
    std::atomic<bool> loaded{false};
    std::atomic<bool> shown{false};

    void ReportLoaded(const std::string& id) {
        loaded = true;
        OnLoaded(id);
    }
    void ReportShown(const std::string& id) {
        shown = true;
        OnShown(id);
    }
    void ReportClicked(const std::string& id) { OnClicked(id); }
    void ReportHidden(const std::string& id) {
        Ended();
        OnHidden(id);
    }
    void ReportFailed(const std::string& id, const std::string& error) {
        Ended();
        OnFailed(id, error);
    }
    // On screen: the loaded ad is used up.
    void Showing() {
        loaded = false;
        shown = true;
    }
    // Hidden or failed.
    void Ended() {
        loaded = false;
        shown = false;
    }
};

class AdMediation {
public:
    using OnLoadedHandler = engine::Event<std::string>;
    using OnShownHandler = engine::Event<std::string>;
    using OnClickedHandler = engine::Event<std::string>;
    using OnHiddenHandler = engine::Event<std::string>;
    using OnReceivedRewaredHandler = engine::Event<std::string, AdReward>;
    using OnFailedHandler = engine::Event<std::string, std::string>;

    AdMediation() = default;
    AdMediation(AdMediationType type, engine::RuntimePlatform platform) : Type(type), Platform(platform) {}
    AdMediation(const AdMediation&) = delete;
    AdMediation& operator=(const AdMediation&) = delete;
    virtual ~AdMediation() = default;

    AdMediationType Type = AdMediationType::Dummy;
    engine::RuntimePlatform Platform = engine::RuntimePlatform::IPhonePlayer;
    std::string BannerId;
    std::string InterstitialId;
    std::string RewardedVideoId;

    bool IsBannerLoaded() const { return isBannerLoaded; }
    bool IsBannerShown() const { return isBannerShown; }
    bool ShouldShowPlumvexBannerBackground() const { return shouldShowPlumvexBannerBackground; }
    bool IsInterstitialLoaded() const { return interstitial.loaded; }
    bool IsInterstitialShown() const { return interstitial.shown; }
    bool IsRewardedAdLoaded() const { return rewarded.loaded; }
    bool IsRewardedAdShown() const { return rewarded.shown; }

protected:
    FullScreenAd interstitial;
    FullScreenAd rewarded;

public:
    OnLoadedHandler OnBannerLoaded;
    OnClickedHandler OnBannerClicked;
    OnFailedHandler OnBannerFailed;
    // The full-screen kinds' events, under the names the ad manager subscribes by.
    OnLoadedHandler& OnInterstitialLoaded = interstitial.OnLoaded;
    OnShownHandler& OnInterstitialShown = interstitial.OnShown;
    OnClickedHandler& OnInterstitialClicked = interstitial.OnClicked;
    OnHiddenHandler& OnInterstitialHidden = interstitial.OnHidden;
    OnFailedHandler& OnInterstitialFalied = interstitial.OnFailed;
    OnLoadedHandler& OnRewardedAdLoaded = rewarded.OnLoaded;
    OnShownHandler& OnRewardedAdShown = rewarded.OnShown;
    OnClickedHandler& OnRewardedAdClicked = rewarded.OnClicked;
    OnHiddenHandler& OnRewardedAdHidden = rewarded.OnHidden;
    OnReceivedRewaredHandler OnRewardedAdReceivedReward;
    OnFailedHandler& OnRewardedAdFailed = rewarded.OnFailed;

    virtual void InitSdk() {}
    virtual void InitBanner() {}
    virtual void LoadBanner(AdPosition) {}
    virtual void ShowBanner() {}
    virtual void HideBanner() {}
    virtual void DestroyBanner() {}
    virtual void InitInterstitial() {}
    virtual void LoadInterstitial() {}
    virtual void ShowInterstitial() {}
    virtual void HideInterstitial(float /*delaySeconds*/) {}
    virtual void InitRewardedAd() {}
    virtual void LoadRewardedAd() {}
    virtual void ShowRewardedAd() {}
    virtual void HideRewardedAd(float /*delaySeconds*/, AdReward /*reward*/) {}

    // The class name, for the start-up log lines.
    virtual std::string ClassName() const = 0;

    // Leading and trailing white space off the three ids.
    void Trim();
    // "SDK [B:<banner>, I:<interstitial>, R:<rewarded>]"
    std::string ToString() const;
    // A copy of the concrete class (type, platform and ids; no flags, no subscriptions):
    // only for the AppLovin MAX and MoPub types. Any other type logs "Unsupported AdMediation
    // Type" and gives nothing.
    std::unique_ptr<AdMediation> Clone() const;

    static void Reflect(engine::TypeTable<AdMediation>& t) {
        t.Field("Type", &AdMediation::Type).Attr("Disable");
        t.Field("Platform", &AdMediation::Platform).Attr("Disable");
        t.Field("BannerId", &AdMediation::BannerId);
        t.Field("InterstitialId", &AdMediation::InterstitialId);
        t.Field("RewardedVideoId", &AdMediation::RewardedVideoId);
    }

protected:
    void EmitBannerLoadedEvent(const std::string& unitId);
    void EmitBannerClickedEvent(const std::string& unitId);
    void EmitBannerFailedEvent(const std::string& unitId, const std::string& error);

    void CopyIdsTo(AdMediation& other) const;

    std::atomic<bool> isBannerLoaded{false};
    std::atomic<bool> isBannerShown{false};
    std::atomic<bool> shouldShowPlumvexBannerBackground{false};
};

}  // namespace zk

#pragma once
// The mediation services. Only two serve ads: ApplovinAdMediation drives the AppLovin MAX
// SDK (platform::AdsSdks::Max()), and DummyAdMediation imitates a network with the DummyAds
// overlay in the editor and in development builds. The AdMob, ironSource and MoPub records
// only carry ids: selecting one gives a running ad manager that never receives an ad.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "framework/ads/AdMediation.h"

namespace platform {
// The name alone is enough here, because a shared_ptr member may point to an incomplete type;
// users of this header need not include the SDK interface.
class IMaxSdk;
}

namespace zk {

class DummyAds;

class ApplovinAdMediation final : public AdMediation {
public:
    ApplovinAdMediation() : AdMediation(AdMediationType::ApplovinMax, engine::RuntimePlatform::IPhonePlayer) {}
    ApplovinAdMediation(engine::RuntimePlatform p) : AdMediation(AdMediationType::ApplovinMax, p) {}
    ~ApplovinAdMediation() override;

    void InitSdk() override;
    void InitBanner() override {}
    void LoadBanner(AdPosition position) override;
    void ShowBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;
    void InitInterstitial() override {}
    void LoadInterstitial() override;
    void ShowInterstitial() override;
    void InitRewardedAd() override {}
    void LoadRewardedAd() override;
    void ShowRewardedAd() override;
    std::string ClassName() const override { return "ApplovinAdMediation"; }
    std::unique_ptr<ApplovinAdMediation> CloneRecord() const;

    // "Failed:-1", "FailedToPlay:-23": the texts the failure events carry.
    static std::string LoadFailedText(int code) { return "Failed:" + std::to_string(code); }
    // The prefix differs from LoadFailedText, so the same code stays distinguishable: -1 reads
    // "Failed:-1" after a load and "FailedToPlay:-1" after a display attempt.
    static std::string DisplayFailedText(int code) { return "FailedToPlay:" + std::to_string(code); }

    static void Reflect(engine::TypeTable<ApplovinAdMediation>& t) { t.Base<AdMediation>(); }

private:
    void SubscribeSdkCallbacks();
    std::shared_ptr<platform::IMaxSdk> sdk;
    std::vector<engine::Subscription> subscriptions;
};

class AdmobAdMediation final : public AdMediation {
public:
    // Delegates to the constructor below, so a default-made record gets the banner background flag
    // as well.
    AdmobAdMediation() : AdmobAdMediation(engine::RuntimePlatform::IPhonePlayer) {}
    explicit AdmobAdMediation(engine::RuntimePlatform p) : AdMediation(AdMediationType::AdmobOpenbidding, p) {
        // The flag is a base class member, which a derived initializer list cannot name, so it is
        // set in the body after the base is built.
        shouldShowPlumvexBannerBackground = true;
    }
    void InitSdk() override {}
    std::string ClassName() const override { return "AdmobAdMediation"; }
    std::unique_ptr<AdmobAdMediation> CloneRecord() const;
    static void Reflect(engine::TypeTable<AdmobAdMediation>& t) { t.Base<AdMediation>(); }
};

class IronsourceAdMediation final : public AdMediation {
public:
    static constexpr const char* NeedlessToSet = "NEEDLESS_TO_SET";
    IronsourceAdMediation() : IronsourceAdMediation(engine::RuntimePlatform::IPhonePlayer) {}
    explicit IronsourceAdMediation(engine::RuntimePlatform p) : AdMediation(AdMediationType::IronsouceWaterfall, p) {
        shouldShowPlumvexBannerBackground = true;
        // The chained assignment gives all three ids the same text, so none is empty on a new
        // record. IronsourceAppKey is not covered and starts empty.
        BannerId = InterstitialId = RewardedVideoId = NeedlessToSet;
    }
    std::string IronsourceAppKey;
    void InitSdk() override {}
    std::string ClassName() const override { return "IronsourceAdMediation"; }
    std::unique_ptr<IronsourceAdMediation> CloneRecord() const;
    static void Reflect(engine::TypeTable<IronsourceAdMediation>& t) {
        // Registers the base's fields first; the app key is the one field this class adds to them.
        t.Base<AdMediation>();
        t.Field("IronsourceAppKey", &IronsourceAdMediation::IronsourceAppKey);
    }
};

class MopubAdMediation final : public AdMediation {
public:
    MopubAdMediation() : AdMediation(AdMediationType::MopubWaterfall, engine::RuntimePlatform::IPhonePlayer) {}
    explicit MopubAdMediation(engine::RuntimePlatform p) : AdMediation(AdMediationType::MopubWaterfall, p) {}
    // Unlike the AdMob and ironSource records, which set this flag on construction, this one sets
    // it when InitSdk runs. Code that reads the flag earlier sees the base's value.
    void InitSdk() override { shouldShowPlumvexBannerBackground = true; }
    std::string ClassName() const override { return "MopubAdMediation"; }
    std::unique_ptr<MopubAdMediation> CloneRecord() const;
    static void Reflect(engine::TypeTable<MopubAdMediation>& t) { t.Base<AdMediation>(); }
};

// Loads at once and never fails; shows the overlay, whose close button ends the ad.
class DummyAdMediation final : public AdMediation {
public:
    DummyAdMediation() : AdMediation(AdMediationType::Dummy, engine::RuntimePlatform::LinuxEditor) {}
    // Keeps the overlay (not owned) and hides it at once.
    DummyAdMediation(DummyAds* dummy, engine::RuntimePlatform p);
    // Why a show fails when there is no overlay to show (its template missing or broken).
    static constexpr const char* NoScreenReason = "the dummy ads screen (Templates/DummyAds) is not available";

    void LoadBanner(AdPosition position) override;
    void HideBanner() override;
    void LoadInterstitial() override;
    void ShowInterstitial() override;
    void HideInterstitial(float delaySeconds) override;
    void LoadRewardedAd() override;
    void ShowRewardedAd() override;
    void HideRewardedAd(float delaySeconds, AdReward reward) override;
    std::string ClassName() const override { return "DummyAdMediation"; }
    DummyAds* Overlay() const { return dummy.Get(); }

private:
    engine::WeakRef<DummyAds> dummy;
};

}  // namespace zk

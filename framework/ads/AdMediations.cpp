/*
 * Connects mediation records to what displays the ads. For AppLovin MAX, InitSdk subscribes to the
 * SDK's callbacks and then starts it; load and show calls pass a unit id to the SDK, and the
 * answers come back through the callbacks, which move the flags and raise the events. The dummy
 * service has no SDK, so it moves the flags and raises the events itself, at once for loading and
 * showing and after a delay for hiding.
 */
#include "framework/ads/AdMediations.h"

#include "engine/core/Log.h"
#include "framework/ads/AdManager.h"
#include "framework/ads/DummyAds.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/SchedulingExtensions.h"
#include "framework/storage/BuildSettings.h"
#include "platform/ads/MaxSdk.h"

namespace zk {

namespace {
platform::MaxBannerPosition ToMax(AdPosition p) {
    using M = platform::MaxBannerPosition;
    switch (p) {
        case AdPosition::TopLeft: return M::TopLeft;
        case AdPosition::TopCenter: return M::TopCenter;
        case AdPosition::TopRight: return M::TopRight;
        case AdPosition::Centered: return M::Centered;
        case AdPosition::BottomLeft: return M::BottomLeft;
        case AdPosition::BottomCenter: return M::BottomCenter;
        case AdPosition::BottomRight: return M::BottomRight;
    }
    // Reached only by a number outside the enum, such as 9 cast from stored content; the banner
    // then goes to the centre.
    return M::Centered;
}

// The SDK reports every ad unit of the app; only this record's own units reach the
// manager (an unknown unit would otherwise settle another ad's request).
bool Known(const std::string& unitId, const std::string& expected) {
    if (unitId == expected) return true;
    engine::Log::Warning("ApplovinAdMediation: ignored a notification for an ad unit this record does not use");
    return false;
}

// Copies the base fields only, so a field added by a subclass must be copied by its CloneRecord.
// Type and the ids overwrite whatever the constructor of T put there, such as the NeedlessToSet
// ids of IronsourceAdMediation. Flags and subscriptions start fresh.
template <class T>
std::unique_ptr<T> CopyOf(const AdMediation& from, engine::RuntimePlatform p) {
    auto c = std::make_unique<T>(p);
    c->Type = from.Type;
    c->BannerId = from.BannerId;
    c->InterstitialId = from.InterstitialId;
    c->RewardedVideoId = from.RewardedVideoId;
    return c;
}
}  // namespace

// ---- AppLovin MAX ----

ApplovinAdMediation::~ApplovinAdMediation() { subscriptions.clear(); }

void ApplovinAdMediation::InitSdk() {
    shouldShowPlumvexBannerBackground = false;
    sdk = platform::AdsSdks::MaxShared();
    // Subscribing comes before InitializeSdk, so a report raised during start-up finds its
    // handler. Each call appends a full set of handlers and only the destructor clears them, so
    // InitSdk should run once per record.
    SubscribeSdkCallbacks();
    sdk->SetSdkKey(AdManager::Instance().AppLovinSdkKey());
    sdk->InitializeSdk();
}

void ApplovinAdMediation::SubscribeSdkCallbacks() {
    auto& e = sdk->Events();
    // The handlers capture this, so their subscriptions must not outlive the record; they are kept
    // here for the destructor to clear.
    auto keep = [this](auto& event, auto handler) { subscriptions.push_back(event.Connect(std::move(handler))); };
    // The maker's demo app opens the mediation debugger once the SDK is up.
    const std::string& prefix = BuildSettings::Instance().demoBundleId;
    // A prefix test on the bundle id. An empty prefix would match every app, hence the check
    // before it.
    if (!prefix.empty() && engine::Application::identifier().compare(0, prefix.size(), prefix) == 0) {
        // Held weakly, so that a handler kept by the SDK's own event does not keep the SDK alive.
        std::weak_ptr<platform::IMaxSdk> weak = sdk;
        keep(e.OnSdkInitialized, [weak](platform::MaxSdkConfiguration) {
            if (auto s = weak.lock()) s->ShowMediationDebugger();
        });
    }
    keep(e.OnBannerLoaded, [this](std::string id) { if (Known(id, BannerId)) EmitBannerLoadedEvent(id); });
    keep(e.OnBannerClicked, [this](std::string id) { if (Known(id, BannerId)) EmitBannerClickedEvent(id); });
    keep(e.OnBannerLoadFailed, [this](std::string id, int code) {
        if (Known(id, BannerId)) EmitBannerFailedEvent(id, LoadFailedText(code));
    });
    keep(e.OnInterstitialLoaded, [this](std::string id) { if (Known(id, InterstitialId)) interstitial.ReportLoaded(id); });
    // A display report sets shown but leaves loaded set; both are cleared when the ad is hidden or
    // fails.
    keep(e.OnInterstitialDisplayed, [this](std::string id) { if (Known(id, InterstitialId)) interstitial.ReportShown(id); });
    keep(e.OnInterstitialClicked, [this](std::string id) { if (Known(id, InterstitialId)) interstitial.ReportClicked(id); });
    keep(e.OnInterstitialHidden, [this](std::string id) { if (Known(id, InterstitialId)) interstitial.ReportHidden(id); });
    keep(e.OnInterstitialLoadFailed,
         [this](std::string id, int code) {
             if (Known(id, InterstitialId)) interstitial.ReportFailed(id, LoadFailedText(code));
         });
    // Load and display failures raise the same event and clear the same flags; a subscriber can
    // tell them apart only by the error text.
    keep(e.OnInterstitialDisplayFailed,
         [this](std::string id, int code) {
             if (Known(id, InterstitialId)) interstitial.ReportFailed(id, DisplayFailedText(code));
         });
    keep(e.OnRewardedAdLoaded, [this](std::string id) { if (Known(id, RewardedVideoId)) rewarded.ReportLoaded(id); });
    keep(e.OnRewardedAdDisplayed, [this](std::string id) { if (Known(id, RewardedVideoId)) rewarded.ReportShown(id); });
    keep(e.OnRewardedAdClicked, [this](std::string id) { if (Known(id, RewardedVideoId)) rewarded.ReportClicked(id); });
    keep(e.OnRewardedAdHidden, [this](std::string id) { if (Known(id, RewardedVideoId)) rewarded.ReportHidden(id); });
    // A reward moves no flags: the ad still counts as shown until its hidden or failed report.
    keep(e.OnRewardedAdReceivedReward, [this](std::string id, platform::MaxReward r) {
        if (Known(id, RewardedVideoId)) OnRewardedAdReceivedReward(id, AdReward(r.label, static_cast<float>(r.amount)));
    });
    keep(e.OnRewardedAdLoadFailed,
         [this](std::string id, int code) {
             if (Known(id, RewardedVideoId)) rewarded.ReportFailed(id, LoadFailedText(code));
         });
    keep(e.OnRewardedAdDisplayFailed,
         [this](std::string id, int code) {
             if (Known(id, RewardedVideoId)) rewarded.ReportFailed(id, DisplayFailedText(code));
         });
}

void ApplovinAdMediation::LoadBanner(AdPosition position) {
    // Before InitSdk has run, sdk is null and the call goes to the SDK given by Max(); the other
    // banner, load and show methods do the same.
    auto& s = sdk ? *sdk : platform::AdsSdks::Max();
    s.CreateBanner(BannerId, ToMax(position));
    s.SetBannerBackgroundColor(BannerId, AdManager::Instance().BannerBackgroundColor());
    // The new banner counts as loaded only once the SDK reports it, through EmitBannerLoadedEvent.
    isBannerLoaded = false;
}
void ApplovinAdMediation::ShowBanner() {
    (sdk ? *sdk : platform::AdsSdks::Max()).ShowBanner(BannerId);
    // A banner still loading is not marked as shown here; its load report sets the flag later.
    if (isBannerLoaded) isBannerShown = true;
}
void ApplovinAdMediation::HideBanner() {
    (sdk ? *sdk : platform::AdsSdks::Max()).HideBanner(BannerId);
    // A hidden banner no longer counts as shown, so nothing brings it back by itself.
    isBannerShown = false;
}
void ApplovinAdMediation::DestroyBanner() {
    if (!isBannerLoaded) return;
    (sdk ? *sdk : platform::AdsSdks::Max()).DestroyBanner(BannerId);
    isBannerLoaded = false;
    isBannerShown = false;
}
// This and the next three methods only pass on the unit id. The flags and events follow from the
// callbacks set up in SubscribeSdkCallbacks.
void ApplovinAdMediation::LoadInterstitial() { (sdk ? *sdk : platform::AdsSdks::Max()).LoadInterstitial(InterstitialId); }
void ApplovinAdMediation::ShowInterstitial() { (sdk ? *sdk : platform::AdsSdks::Max()).ShowInterstitial(InterstitialId); }
void ApplovinAdMediation::LoadRewardedAd() { (sdk ? *sdk : platform::AdsSdks::Max()).LoadRewardedAd(RewardedVideoId); }
void ApplovinAdMediation::ShowRewardedAd() { (sdk ? *sdk : platform::AdsSdks::Max()).ShowRewardedAd(RewardedVideoId); }

// Gives the concrete type, unlike Clone, which gives the base. The copy holds no SDK pointer and
// hears no callbacks until its own InitSdk runs.
std::unique_ptr<ApplovinAdMediation> ApplovinAdMediation::CloneRecord() const {
    return CopyOf<ApplovinAdMediation>(*this, Platform);
}
std::unique_ptr<AdmobAdMediation> AdmobAdMediation::CloneRecord() const {
    return CopyOf<AdmobAdMediation>(*this, Platform);
}
std::unique_ptr<IronsourceAdMediation> IronsourceAdMediation::CloneRecord() const {
    auto c = CopyOf<IronsourceAdMediation>(*this, Platform);
    // CopyOf knows only the base fields, so without this line the copy would lose its app key.
    c->IronsourceAppKey = IronsourceAppKey;
    return c;
}
std::unique_ptr<MopubAdMediation> MopubAdMediation::CloneRecord() const {
    return CopyOf<MopubAdMediation>(*this, Platform);
}

// ---- dummy ----

DummyAdMediation::DummyAdMediation(DummyAds* d, engine::RuntimePlatform p)
    : AdMediation(AdMediationType::Dummy, p), dummy(d) {
    if (d) d->Hide();
}

// The event is raised inside this call, so subscribers may run before LoadBanner returns.
void DummyAdMediation::LoadBanner(AdPosition) {
    isBannerLoaded = true;
    isBannerShown = true;
    OnBannerLoaded(BannerId);
}
// Drops the loaded flag too, unlike the AppLovin record, which keeps it. ShowBanner does nothing
// here, so only another LoadBanner brings the flags back.
void DummyAdMediation::HideBanner() {
    isBannerLoaded = false;
    isBannerShown = false;
}
void DummyAdMediation::LoadInterstitial() {
    interstitial.ReportLoaded(InterstitialId);
}
// Without its screen the dummy ad could never be closed: the request fails at once instead
// of waiting for a close that cannot come.
void DummyAdMediation::ShowInterstitial() {
    // The overlay is not owned and may be gone by now, so the weak reference is read again at each
    // use.
    DummyAds* d = dummy.Get();
    if (!d) {
        interstitial.ReportFailed(InterstitialId, NoScreenReason);
        return;
    }
    d->Show(DummyAds::AdType::Interstitial);
    // The flags change before the event, so a subscriber already sees the ad as shown and no
    // longer loaded.
    interstitial.Showing();
    OnInterstitialShown(InterstitialId);
}
// Hosted by the application-status singleton, which survives scene loads, and timed on the
// real clock, so neither a scene change nor a paused game loses the close.
void DummyAdMediation::HideInterstitial(float delay) {
    // The callback uses this after the delay, so the record must still exist then.
    SchedulingExtensions::DoAfterSecondsRealtime(*ApplicationStatusDetector::Instance(), delay, [this] {
        // Cleared before the overlay is hidden, so code that reads the flag during Hide sees no ad
        // on screen.
        interstitial.shown = false;
        if (DummyAds* d = dummy.Get()) d->Hide(DummyAds::AdType::Interstitial);
        interstitial.Ended();
        OnInterstitialHidden(InterstitialId);
    });
}
void DummyAdMediation::LoadRewardedAd() {
    rewarded.ReportLoaded(RewardedVideoId);
}
void DummyAdMediation::ShowRewardedAd() {
    DummyAds* d = dummy.Get();
    if (!d) {
        rewarded.ReportFailed(RewardedVideoId, NoScreenReason);
        return;
    }
    d->Show(DummyAds::AdType::Rewarded);
    rewarded.Showing();
    OnRewardedAdShown(RewardedVideoId);
}
void DummyAdMediation::HideRewardedAd(float delay, AdReward reward) {
    // The reward is captured by value because this call returns before the delay ends.
    SchedulingExtensions::DoAfterSecondsRealtime(*ApplicationStatusDetector::Instance(), delay, [this, reward] {
        rewarded.shown = false;
        if (DummyAds* d = dummy.Get()) d->Hide(DummyAds::AdType::Rewarded);
        // The reward goes out before the hidden event, so a subscriber that settles the request on
        // hidden already knows whether it was earned.
        OnRewardedAdReceivedReward(RewardedVideoId, reward);
        rewarded.Ended();
        OnRewardedAdHidden(RewardedVideoId);
    });
}

}  // namespace zk

/*
 * Stands between the game and one ad mediation: it picks the mediation, starts it when consent
 * events say so, checks each show request and turns the network's events into callbacks and
 * analytics. Init installs the show conditions; InitAdMediation and then InitAdUnits must have run
 * before a show is accepted. Event handlers post their state changes to the main-thread queue,
 * where stored callbacks are taken out and pending flags cleared. The reward and the show numbers
 * are also touched directly by the reward event, so rewardMutex guards them.
 */
#include "framework/ads/AdManager.h"

#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/content/Resources.h"
#include "framework/ads/BannerBackground.h"
#include "framework/ads/DummyAds.h"
#include "framework/analytics/AnalyticsAdapter.h"
#include "framework/analytics/DefaultEventKeys.h"
#include "framework/conditions/AdShowHistory.h"
#include "framework/consent/ConsentEvents.h"
#include "framework/consent/ConsentManager.h"
#include "framework/core/ApplicationStatusDetector.h"
#include "framework/core/MainThreadActionContainer.h"
#include "framework/core/SchedulingExtensions.h"
#include "framework/user/UserDataManager.h"

namespace zk {

AdManager::AdManager() = default;

// Queued work and timers capture this and are wrapped by life.Guard, so the guard is ended first,
// before the mediation's event connections are dropped.
AdManager::~AdManager() {
    life.End();
    subscriptions.clear();
}

// Exposes the authored records of one mediation, one field per platform. M has to be the class
// AdIdTable makes for that type, as the cast is unchecked: ApplovinAdMediation with ApplovinMax
// gives maxAdIdsForAndroid and maxAdIdsForIos. Only the first platform's field carries the label.
template <class M>
void AdManager::ReflectIds(engine::TypeTable<AdManager>& t, AdMediationType type, const char* label) {
    for (engine::RuntimePlatform platform : AdIdTable::Platforms) {
        auto field = t.FieldVia<M>(AdIdTable::AssetKey(type, platform), [type, platform](AdManager& m) -> M& {
            return static_cast<M&>(m.ids.At(AdIdUse::Authored, type, platform));
        });
        if (platform == AdIdTable::Platforms[0]) field.Attr("Label", label);
    }
}

// The strings are the member names in the settings asset, so they have to keep their exact
// spelling. Only authored ad ids are reachable here; the test and demo ones come from AdIdTable's
// own list.
void AdManager::Reflect(engine::TypeTable<AdManager>& t) {
    t.Field("isAvailable", &AdManager::isAvailable);
    t.Field("intervalToRerequest", &AdManager::intervalToRerequest);
    t.Field("setsDefaultConditions", &AdManager::setsDefaultConditions);
    t.Field("interstitialConditionAsset", &AdManager::interstitialConditionAsset);
    t.Field("mediationType", &AdManager::mediationType);
    ReflectIds<MopubAdMediation>(t, AdMediationType::MopubWaterfall, "MoPub");
    ReflectIds<ApplovinAdMediation>(t, AdMediationType::ApplovinMax, "Max");
    ReflectIds<IronsourceAdMediation>(t, AdMediationType::IronsouceWaterfall, "ironSource");
    ReflectIds<AdmobAdMediation>(t, AdMediationType::AdmobOpenbidding, "AdMob");
    t.Field("usesBanner", &AdManager::usesBanner).Attr("Label", "Banner");
    t.Field("showsBannerOnOpen", &AdManager::showsBannerOnOpen);
    t.Field("bannerPosition", &AdManager::bannerPosition);
    t.Field("bannerBackgroundTemplate", &AdManager::bannerBackgroundTemplate);
    t.Field("bannerBackgroundColor", &AdManager::bannerBackgroundColor);
    t.Field("usesInterstitial", &AdManager::usesInterstitial).Attr("Label", "Interstitial");
    t.Field("usesRewardBasedVideo", &AdManager::usesRewardBasedVideo).Attr("Label", "Reward Based Video");
    t.Field("admobAppIdForAndroid", &AdManager::admobAppIdForAndroid).Attr("Label", "AdMob");
    t.Field("admobAppIdForIos", &AdManager::admobAppIdForIos);
    t.Field("showsDebugLog", &AdManager::showsDebugLog).Attr("Label", "Debug");
    t.Field("modeInDevelopmentBuild", &AdManager::modeInDevelopmentBuild);
    t.Field("dummyInsterstitialAdsTemplate", &AdManager::dummyInsterstitialAdsTemplate);
    t.Field("appLovinSdkKey", &AdManager::appLovinSdkKey);
}

void AdManager::Init() {
    if (IsInitialized()) return;
    SetIsInitialized(true);
    isInitedAdMediation = false;
    isInitedAdUnits = false;
    // The built-in condition goes in first, so that a readable asset below replaces it under the
    // same key, and an unreadable one leaves it in force.
    if (setsDefaultConditions)
        SetConditionToShow(DefaultInterstitialAdKey, DefaultConditionFactory::CreateDefaultConditionToShowInterstitalAds());
    if (!interstitialConditionAsset.empty()) {
        // A tree that cannot be read leaves the one already installed, and says why.
        std::string error = "not found";
        // Stays null both when the asset is absent and when its tree is rejected. The error text
        // then reads "not found" in the first case, while FromJson can replace it in the second.
        ConditionPtr own;
        if (auto tree = engine::Resources::LoadJson(interstitialConditionAsset))
            own = ConditionFactory::FromJson(*tree, &error);
        if (own) {
            SetConditionToShow(DefaultInterstitialAdKey, own);
        } else {
            engine::Log::Error("Ads: the interstitial show condition " + interstitialConditionAsset +
                               " is not used: " + error);
        }
    }
}

// The dummy overlay only in the editor or in a development build that chooses the dummy
// type; otherwise a desktop player runs the Android record against the MAX SDK's desktop
// stand-in, whose creatives are test ones.
bool AdManager::ShouldUseDummyInterstitialAds() const {
    if (engine::Application::isEditor()) return true;
    return engine::Application::isDevelopmentBuild() && mediationType == AdMediationType::Dummy;
}

// The id table has rows for Android and iPhone only, so a Linux player borrows the Android ones.
// Other platforms pass through unchanged and normally match no record in InitAdMediation.
engine::RuntimePlatform AdManager::RecordPlatform() {
    const engine::RuntimePlatform p = engine::Application::platform();
    return p == engine::RuntimePlatform::LinuxPlayer ? engine::RuntimePlatform::Android : p;
}

std::vector<AdMediation*> AdManager::Candidates() {
    // Both conditions are needed: a build that is not a development build runs the authored ids
    // whatever mode the asset gives.
    return ids.Candidates(engine::Application::isDevelopmentBuild() && modeInDevelopmentBuild == AdMode::Demo);
}

// Connects the ad manager to the consent flow; the FirstFollow check keeps a repeated call from
// subscribing again. The handlers capture no manager and look up Instance when an event arrives,
// so they act on the manager of that moment.
void AdManager::FollowConsent() {
    ConsentEvents& events = ConsentEvents::Get();
    if (!events.FirstFollow("AdManager")) return;
    events.askAds.Subscribe([](ConsentAds& ads) {
        // Exists is asked before Instance, so that a mere question about ads ends here when there
        // is no manager.
        ads.present = Exists();
        if (!ads.present) return;
        AdManager& self = Instance();
        ads.usesDummyAds = self.ShouldUseDummyInterstitialAds();
        switch (self.MediationType()) {
            case AdMediationType::MopubWaterfall: ads.checker = &MopubConsentChecker::Instance(); break;
            case AdMediationType::ApplovinMax: ads.checker = &ApplovinConsentChecker::Instance(); break;
            case AdMediationType::IronsouceWaterfall: ads.checker = &IronsourceConsentChecker::Instance(); break;
            case AdMediationType::AdmobOpenbidding: ads.checker = &AdmobConsentChecker::Instance(); break;
            default: ads.checker = nullptr; break;
        }
    });
    // Consent may need the mediation running before ads are allowed, so that step has its own
    // event. The adsAllowed handler asks for it again, which does nothing if it has already run.
    events.adsMediationNeeded.Subscribe([] { Instance().InitAdMediation(); });
    events.adsAllowed.Subscribe([] {
        AdManager& self = Instance();
        self.InitAdMediation();
        self.InitAdUnits();
    });
}

// Runs once, and leaves adMediation set on each path: the dummy mediation, the matching record, or
// UnexpectedAdIds when none matches. The code after the choice relies on that and uses the pointer
// without a check.
void AdManager::InitAdMediation() {
    if (isInitedAdMediation) return;
    isInitedAdMediation = true;
    const engine::RuntimePlatform platform = RecordPlatform();
    if (ShouldUseDummyInterstitialAds()) {
        DummyAds* overlay = nullptr;
        if (dummyInsterstitialAdsTemplate) {
            if (engine::GameObject* go = engine::Instantiate(*dummyInsterstitialAdsTemplate))
                overlay = go->GetComponent<DummyAds>();
        }
        if (!overlay) engine::Log::Warning("AdManager: the dummy ads template has no DummyAds overlay");
        // A null overlay is passed on after the warning; the dummy mediation is made either way.
        // It gets the real platform, not the one RecordPlatform substitutes.
        ownedMediation = std::make_unique<DummyAdMediation>(overlay, engine::Application::platform());
        adMediation = ownedMediation.get();
    } else {
        for (AdMediation* c : Candidates()) {
            // Compares the record's own fields, which the asset may have rewritten, not the
            // table's key. On a Linux player with ApplovinMax and unchanged records, the MAX
            // record for Android is taken; with several matches the first wins.
            if (c->Platform == platform && c->Type == mediationType) {
                adMediation = c;
                break;
            }
        }
        if (!adMediation) {
            engine::Log::Error("AdManager: You must set valid ids.");
            adMediation = &UnexpectedAdIds;
        }
        adMediation->Trim();
    }
    // Handlers are connected before the SDK starts, so an event raised during InitSdk already
    // finds them.
    SubscribeTo(*adMediation);
    adMediation->InitSdk();
    engine::Log::Info("AdManager.InitAdMediation: " + adMediation->ClassName());
}

void AdManager::SubscribeTo(AdMediation& m) {
    // Holds each connection in subscriptions, which the destructor clears. The lambda is generic
    // because the events differ in their argument types.
    auto keep = [this](auto& event, auto handler) { subscriptions.push_back(event.Connect(std::move(handler))); };
    using S = const std::string&;
    keep(m.OnBannerLoaded, [this](std::string id) { OnBannerLoaded(id); });
    keep(m.OnBannerClicked, [this](std::string id) { OnBannerClicked(id); });
    keep(m.OnBannerFailed, [this](std::string id, std::string e) { OnBannerFailed(id, e); });
    keep(m.OnInterstitialLoaded, [this](std::string id) { OnInterstitialLoaded(id); });
    keep(m.OnInterstitialShown, [this](std::string id) { OnInterstitialShown(id); });
    keep(m.OnInterstitialClicked, [this](std::string id) { OnInterstitialClicked(id); });
    keep(m.OnInterstitialHidden, [this](std::string id) { OnInterstitialHidden(id); });
    keep(m.OnInterstitialFalied, [this](std::string id, std::string e) { OnInterstitialFailed(id, e); });
    keep(m.OnRewardedAdLoaded, [this](std::string id) { OnRewardedAdLoaded(id); });
    keep(m.OnRewardedAdShown, [this](std::string id) { OnRewardedAdShown(id); });
    keep(m.OnRewardedAdClicked, [this](std::string id) { OnRewardedAdClicked(id); });
    keep(m.OnRewardedAdHidden, [this](std::string id) { OnRewardedAdHidden(id); });
    keep(m.OnRewardedAdReceivedReward, [this](std::string id, AdReward r) { OnRewardedAdReceivedReward(id, r); });
    keep(m.OnRewardedAdFailed, [this](std::string id, std::string e) { OnRewardedAdFailed(id, e); });
    (void)sizeof(S);
}

// Prepares the enabled ad formats and starts the first interstitial and rewarded loads, so that an
// ad can be ready before the game asks. Later loads come from RerequestAfterInterval. The flag is
// set only near the end, so a second call after that returns at once.
void AdManager::InitAdUnits() {
    if (isInitedAdUnits) return;
    if (!adMediation) {
        // The consent manager starts the mediation first; a caller that skipped it gets it now.
        engine::Log::Warning("AdManager.InitAdUnits: the mediation was not started yet; starting it first");
        InitAdMediation();
    }
    engine::Log::Info("AdManager.InitAdUnits: " + adMediation->ClassName());
    // The result is not used; the call makes sure the queue exists before the loads below can
    // raise events that post to it.
    MainThreadActionContainer::Instance();
    if (usesBanner) adMediation->InitBanner();
    if (usesInterstitial) {
        adMediation->InitInterstitial();
        adMediation->LoadInterstitial();
    }
    if (usesRewardBasedVideo) {
        adMediation->InitRewardedAd();
        adMediation->LoadRewardedAd();
    }
    // Has to come before the opening banner: ShowBannerWithKey answers NotInitedYet while this is
    // false.
    isInitedAdUnits = true;
    if (usesBanner) {
        if (showsBannerOnOpen) ShowBannerWithKey(DefaultBannerAdKey, bannerPosition, nullptr, nullptr);
        if (ApplicationStatusDetector::IsOrientationRotatable()) {
            if (auto* detector = ApplicationStatusDetector::Instance()) {
                subscriptions.push_back(
                    detector->OnChangeOrientation.Connect(life.Guard([this](engine::DeviceOrientation) {
                        // Only a banner on screen is requested again after a rotation, under the
                        // default key and at the last accepted position. Callbacks still
                        // unanswered are handed over to the new request.
                        if (adMediation && adMediation->IsBannerShown())
                            ShowBannerWithKey(DefaultBannerAdKey, bannerPosition, onSuccessBanner, onFailureBanner);
                    })));
            }
        }
    }
}

// Shows are allowed by default: an empty key or a key without a condition passes, and only a
// registered condition that is not satisfied blocks.
bool AdManager::ShouldShowAd(const std::string& key) const {
    if (key.empty()) return true;
    auto it = conditionsToShow.find(key);
    if (it == conditionsToShow.end()) return true;
    return it->second->IsSatisfied();
}

// A later condition replaces the earlier one for its key. A null condition is ignored, so it
// cannot be used to remove one.
void AdManager::SetConditionToShow(const std::string& key, ConditionPtr condition) {
    if (key.empty() || !condition) return;
    conditionsToShow[key] = std::move(condition);
}

TimeSpan AdManager::GetTimeSpanFromLastInterstitial() const { return AdShowHistory::Instance().SinceLastInterstitial(); }
TimeSpan AdManager::GetTimeSpanFromLastRewardSuccess() const {
    return AdShowHistory::Instance().SinceLastRewardSuccess();
}
int AdManager::GetTotalGamesOnLastInterstitial() const {
    return AdShowHistory::Instance().TotalGamesOnLastInterstitial();
}

bool AdManager::ConsentDecided() const { return ConsentManager::Instance().IsDecided(); }

void AdManager::ShowLog(const std::string& line) const {
    if (showsDebugLog && (engine::Application::isDevelopmentBuild() || engine::Application::isEditor()))
        engine::Log::Info(line);
}

// Work runs on a later update, not inside the network's event, so game callbacks reach the game
// from the main thread. Handlers therefore read the manager's state as it is at that time, not as
// it was when the event came.
void AdManager::OnMainThread(std::function<void()> work) {
    MainThreadActionContainer::AddActionOnUpdate(life.Guard([work = std::move(work)] { work(); }));
}

// Timed on the real clock: a paused game (time scale 0) still gets its ads reloaded.
void AdManager::RerequestAfterInterval(bool rewarded) {
    // Without a host there is nothing to run the timer on, and no reload is scheduled. The
    // mediation is looked up again when the timer fires.
    auto* host = ApplicationStatusDetector::Instance();
    if (!host) return;
    SchedulingExtensions::DoAfterSecondsRealtime(*host, intervalToRerequest.ToTotalSeconds(), life.Guard([this, rewarded] {
        if (!adMediation) return;
        if (rewarded) adMediation->LoadRewardedAd();
        else adMediation->LoadInterstitial();
    }));
}

// ---- banners ----

void AdManager::ShowBanner(SuccessCallback s, FailureCallback f) {
    ShowBannerWithKey(DefaultBannerAdKey, bannerPosition, std::move(s), std::move(f));
}
void AdManager::ShowBanner(AdPosition p, SuccessCallback s, FailureCallback f) {
    ShowBannerWithKey(DefaultBannerAdKey, p, std::move(s), std::move(f));
}
void AdManager::ShowBannerWithKey(const std::string& key, SuccessCallback s, FailureCallback f) {
    ShowBannerWithKey(key, bannerPosition, std::move(s), std::move(f));
}

// Checks the request, then stores it and starts a load; success is reported later, from
// OnBannerLoaded. Key, position and callbacks are written only after the last check, so a refused
// request leaves the earlier one untouched, while an accepted one replaces its callbacks.
void AdManager::ShowBannerWithKey(const std::string& key, AdPosition position, SuccessCallback onSuccess,
                                  FailureCallback onFailure) {
    auto refuse = [&](Error e) {
        if (onFailure) onFailure(e);
    };
    if (!isAvailable || !usesBanner) return refuse(Error::NotAvailable);
    if (!ConsentDecided()) {
        // The caller hears the refusal before the consent manager is started. The request is not
        // kept, so it has to be made again once consent is decided.
        refuse(Error::NotDecidedConsent);
        ConsentManager::Instance().Init();
        return;
    }
    if (!isInitedAdUnits || !adMediation) return refuse(Error::NotInitedYet);
    if (!ShouldShowAd(key)) return refuse(Error::SkippedByConditionToShow);

    bannerKey = key;
    bannerHiddenByGame = false;
    // Wraps the game's callback so that the background appears when the banner has loaded, not
    // when it is requested, and before the game is told.
    onSuccessBanner = [this, onSuccess] {
        if (adMediation && adMediation->ShouldShowPlumvexBannerBackground()) {
            if (BannerBackground* bg = GetBannerBackground()) bg->Show(bannerBackgroundColor);
        }
        if (onSuccess) onSuccess();
    };
    onFailureBanner = onFailure;
    // Remembered as the new default: a later ShowBanner without a position reuses this one, not
    // the position authored in the asset.
    bannerPosition = position;
    adMediation->LoadBanner(position);
}

// Makes the background on first need and keeps it by a reference that reads as null once the
// object is gone, in which case the next call makes another. With no template set, the warning is
// logged once and callers get null.
BannerBackground* AdManager::GetBannerBackground() {
    if (BannerBackground* bg = bannerBackground.Get()) return bg;
    if (!bannerBackgroundTemplate) {
        if (!warnedNoBannerBackground) engine::Log::Warning("AdManager: no banner background template is set");
        warnedNoBannerBackground = true;
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(*bannerBackgroundTemplate);
    bannerBackground = go ? go->GetComponent<BannerBackground>() : nullptr;
    if (!bannerBackground.Get()) engine::Log::Warning("AdManager: the banner background template has no BannerBackground");
    return bannerBackground.Get();
}

void AdManager::HideBanner() {
    if (!adMediation) return;
    // Stays set until the next accepted show request, so loads that finish in between do not bring
    // the banner back.
    bannerHiddenByGame = true;
    if (adMediation->ShouldShowPlumvexBannerBackground()) {
        if (BannerBackground* bg = GetBannerBackground()) bg->Hide();
    }
    adMediation->HideBanner();
}

void AdManager::DestroyBanner() {
    if (!adMediation) return;
    if (adMediation->ShouldShowPlumvexBannerBackground()) {
        if (BannerBackground* bg = GetBannerBackground()) engine::Destroy(&bg->gameObject());
        bannerBackground = nullptr;
    }
    adMediation->DestroyBanner();
}

void AdManager::OnBannerLoaded(const std::string& unitId) {
    ShowLog("OnBannerLoaded: " + unitId);
    OnMainThread([this] {
        // A banner the game hid stays hidden when the network refreshes it.
        if (bannerHiddenByGame) return;
        adMediation->ShowBanner();
        AnalyticsManager::Instance().SendEvent(DefaultEventKeys::ShowBannerKey(), bannerKey);
        // The callbacks are moved out and cleared before the call, because the game may request
        // another banner from inside it; clearing afterwards would erase the new request's
        // callbacks. Later refreshes find them empty, so a request is answered once, though each
        // refresh still shows the banner and sends the event.
        auto success = std::move(onSuccessBanner);
        onSuccessBanner = nullptr;
        onFailureBanner = nullptr;
        if (success) success();
    });
}

void AdManager::OnBannerFailed(const std::string& unitId, const std::string& error) {
    ShowLog("OnBannerFailed: " + unitId + " error: " + error);
    OnMainThread([this] {
        // Both callbacks are dropped, since a request has one outcome. A failed refresh of a
        // banner that has already been answered finds none and stays silent to the game.
        auto failure = std::move(onFailureBanner);
        onSuccessBanner = nullptr;
        onFailureBanner = nullptr;
        if (failure) failure(Error::FailedToLoad);
    });
}

void AdManager::OnBannerClicked(const std::string& unitId) {
    ShowLog("OnBannerClicked: " + unitId);
    OnMainThread([this] { AnalyticsManager::Instance().SendEvent(DefaultEventKeys::ClickBannerKey(), bannerKey); });
}

// ---- interstitials ----

bool AdManager::IsInterstitialLoaded() const { return adMediation && adMediation->IsInterstitialLoaded(); }

AdManager::Error AdManager::EnsureCanShowInterstitial() { return EnsureCanShowInterstitial(DefaultInterstitialAdKey); }

// The order of the checks decides which reason the caller gets: with a blocking condition and
// units not yet started, it is SkippedByConditionToShow. Asking is not free of effects, as
// undecided consent starts the consent manager.
AdManager::Error AdManager::EnsureCanShowInterstitial(const std::string& key) {
    if (!isAvailable || !usesInterstitial) return Error::NotAvailable;
    if (!ConsentDecided()) {
        ConsentManager::Instance().Init();
        return Error::NotDecidedConsent;
    }
    if (!ShouldShowAd(key)) return Error::SkippedByConditionToShow;
    if (!isInitedAdUnits) return Error::NotInitedYet;
    // The pending flag covers the time between an accepted request and its close or failure,
    // including the moments when the mediation does not report the ad as shown.
    if (interstitialPending || (adMediation && adMediation->IsInterstitialShown())) return Error::AlreadyShowing;
    // Tested before the network, so an ad that is already loaded can be shown offline.
    if (adMediation && adMediation->IsInterstitialLoaded()) return Error::None;
    if (!ApplicationStatusDetector::HasNetworkConnection()) return Error::NotInternetReachable;
    return Error::NotLoadedYet;
}

void AdManager::ShowInterstitial(SuccessCallback s, FailureCallback f) {
    ShowInterstitialWithKey(DefaultInterstitialAdKey, std::move(s), std::move(f));
}

// A refusal calls onFailure before this method returns, so callers must have their own state ready
// beforehand, as PopGame::Pop does. Only NotLoadedYet is also sent to analytics, as a show that
// was allowed but had no ad.
void AdManager::ShowInterstitialWithKey(const std::string& key, SuccessCallback onSuccess, FailureCallback onFailure) {
    const Error code = EnsureCanShowInterstitial(key);
    if (code != Error::None) {
        if (onFailure) onFailure(code);
        if (code == Error::NotLoadedYet)
            AnalyticsManager::Instance().SendEvent(DefaultEventKeys::NotLoadedInterstitialAdKey(), key);
        return;
    }
    interstitialKey = key;
    onSuccessInterstitial = std::move(onSuccess);
    // Kept only for a display failure, which would otherwise leave the caller waiting.
    onFailureInterstitial = std::move(onFailure);
    // Set, like the callbacks above, before the mediation is called: a failure event counts as a
    // display failure only while this is true.
    interstitialPending = true;
    adMediation->ShowInterstitial();
}

void AdManager::HideInterstitial() {
    // Only the dummy overlay can be closed from code here; with a real network the call does
    // nothing.
    if (ShouldUseDummyInterstitialAds() && adMediation) adMediation->HideInterstitial(0);
}

void AdManager::OnInterstitialLoaded(const std::string& unitId) { ShowLog("OnInterstitialLoaded: " + unitId); }

void AdManager::OnInterstitialShown(const std::string& unitId) {
    ShowLog("OnInterstitialShown: " + unitId);
    OnMainThread([this] {
        AnalyticsManager::Instance().SendEvent(DefaultEventKeys::StartInterstitialAdKey(), interstitialKey);
    });
}

void AdManager::OnInterstitialClicked(const std::string& unitId) {
    ShowLog("OnInterstitialClicked: " + unitId);
    OnMainThread([this] {
        if (isInterstitialClicked) return;
        isInterstitialClicked = true;
        AnalyticsManager::Instance().SendEvent(DefaultEventKeys::ClickInterstitialAdKey(), interstitialKey);
    });
}

void AdManager::OnInterstitialHidden(const std::string& unitId) {
    ShowLog("OnInterstitialHidden: " + unitId);
    OnMainThread([this] {
        // Recorded before the game's callback, so that show conditions or time spans asked for
        // inside it already count this close.
        AdShowHistory::Instance().RecordInterstitialClosed(UserDataManager::Instance().GetTotalGames());
        AnalyticsManager::Instance().SendEvent(DefaultEventKeys::EndInterstitialAdKey(), interstitialKey);
        // Callbacks and the pending flag are cleared before success runs. The game may ask for the
        // next interstitial in it, and would otherwise get AlreadyShowing.
        auto success = std::move(onSuccessInterstitial);
        onSuccessInterstitial = nullptr;
        onFailureInterstitial = nullptr;
        interstitialPending = false;
        if (success) success();
        RerequestAfterInterval(false);
    });
}

void AdManager::OnInterstitialFailed(const std::string& unitId, const std::string& error) {
    ShowLog("OnInterstitialFailed: " + unitId + " error: " + error);
    OnMainThread([this, error] {
        engine::Log::Warning(error);
        // One event serves both failed loads and failed displays; the pending flag tells them
        // apart. With no show pending it was a background load, so the game hears nothing and only
        // the reload below follows.
        if (interstitialPending) {
            // The accepted ad could not be displayed: its caller hears of it once.
            interstitialPending = false;
            onSuccessInterstitial = nullptr;
            auto failure = std::move(onFailureInterstitial);
            onFailureInterstitial = nullptr;
            if (failure) failure(Error::FailedToLoad);
        }
        RerequestAfterInterval(false);
    });
}

// ---- rewarded ----

bool AdManager::IsRewardBasedVideoLoaded() const { return adMediation && adMediation->IsRewardedAdLoaded(); }

void AdManager::ShowRewardBasedVideo(RewardCallback s, FailureCallback f) {
    ShowRewardBasedVideoWithKey(DefaultRewardBasedVideoAdKey, std::move(s), std::move(f));
}

// Accepts a rewarded show only when an ad is loaded, and opens a numbered show for it. The reward
// and the close may arrive in either order, so the outcome is decided in FinishRewardedShow, which
// uses the number to settle each show once.
void AdManager::ShowRewardBasedVideoWithKey(const std::string& key, RewardCallback onSuccess, FailureCallback onFailure) {
    auto refuse = [&](Error e) {
        if (onFailure) onFailure(e);
    };
    if (!isAvailable || !usesRewardBasedVideo) return refuse(Error::NotAvailable);
    if (!ConsentDecided()) {
        refuse(Error::NotDecidedConsent);
        ConsentManager::Instance().Init();
        return;
    }
    if (!ShouldShowAd(key)) return refuse(Error::SkippedByConditionToShow);
    if (!isInitedAdUnits || !adMediation) return refuse(Error::NotInitedYet);
    if (rewardedPending || adMediation->IsRewardedAdShown()) return refuse(Error::AlreadyShowing);
    if (adMediation->IsRewardedAdLoaded()) {
        rewardKey = key;
        onSuccessRewardBasedVideo = std::move(onSuccess);
        onFailureRewardBasedVideo = std::move(onFailure);
        rewardedPending = true;
        {
            std::lock_guard<std::mutex> lock(rewardMutex);
            reward.reset();  // never pay a reward of an earlier show
            // Zero stands for no open show. For show 7, rewardShow is 7 and hiddenShow 0; the
            // close sets hiddenShow to 7, and settling puts both back to 0.
            rewardShow = ++lastShow;
            hiddenShow = 0;
        }
        adMediation->ShowRewardedAd();
        return;
    }
    if (!onFailure) return;
    // Checked first, so the not-loaded event leaves out misses that happened without a network
    // connection.
    if (!ApplicationStatusDetector::HasNetworkConnection()) return refuse(Error::NotInternetReachable);
    AnalyticsManager::Instance().SendEvent(DefaultEventKeys::NotLoadedRewardAdKey(), key);
    refuse(Error::NotLoadedYet);
}

void AdManager::HideRewardBasedVideo() {
    if (ShouldUseDummyInterstitialAds() && adMediation) adMediation->HideRewardedAd(0, AdReward("Dummy", 1));
}

void AdManager::OnRewardedAdLoaded(const std::string& unitId) { ShowLog("OnRewardedAdLoaded: " + unitId); }

void AdManager::OnRewardedAdShown(const std::string& unitId) {
    ShowLog("OnRewardedAdShown: " + unitId);
    isRewardBasedVideoClicked = false;
    OnMainThread([this] { AnalyticsManager::Instance().SendEvent(DefaultEventKeys::StartRewardAdKey(), rewardKey); });
}

void AdManager::OnRewardedAdClicked(const std::string& unitId) {
    ShowLog("OnRewardedAdClicked: " + unitId);
    OnMainThread([this] {
        // The exchange sets the flag and returns its old value in one step, so only the first
        // click of a show is sent. OnRewardedAdShown resets it for the next one.
        if (isRewardBasedVideoClicked.exchange(true)) return;
        AnalyticsManager::Instance().SendEvent(DefaultEventKeys::ClickRewardAdKey(), rewardKey);
    });
}

// Stores the reward at once, in the event itself, instead of queueing it, so that a close handled
// right afterwards already sees it. With no open show the reward is dropped.
void AdManager::OnRewardedAdReceivedReward(const std::string& unitId, const AdReward& r) {
    uint64_t closedShow = 0;
    {
        std::lock_guard<std::mutex> lock(rewardMutex);
        if (rewardShow != 0) {
            reward = r;
            // Before the close, hiddenShow is 0 and closedShow stays 0: the reward waits for
            // OnRewardedAdHidden. After the close of show 7 both numbers are 7, and the show is
            // settled from here.
            if (hiddenShow == rewardShow) closedShow = rewardShow;
        }
    }
    ShowLog("OnRewardedAdReceivedReward: " + unitId + " label:" + r.Label + " amount:" + engine::ToText(r.Amount));
    // Arriving after the close (within the grace time): settle the show now.
    if (closedShow) OnMainThread([this, closedShow] { FinishRewardedShow(closedShow); });
}

void AdManager::OnRewardedAdHidden(const std::string& unitId) {
    ShowLog("OnRewardedAdHidden: " + unitId);
    OnMainThread([this] {
        uint64_t show = 0;
        bool rewarded = false;
        {
            std::lock_guard<std::mutex> lock(rewardMutex);
            show = rewardShow;
            // Marking the close and reading the reward happen under one lock. A reward event
            // therefore either comes first and is seen here, or comes later and sees the mark; it
            // cannot slip between the two.
            hiddenShow = rewardShow;
            rewarded = reward.has_value();
        }
        if (show == 0) {
            // A close without an accepted request of ours: only the reload follows.
            RerequestAfterInterval(true);
            return;
        }
        if (rewarded) return FinishRewardedShow(show);
        // No reward yet does not mean the user skipped: it may still arrive, so the show is left
        // open for RewardGraceSeconds. Without a host for the timer it is settled immediately.
        auto* host = ApplicationStatusDetector::Instance();
        if (host)
            SchedulingExtensions::DoAfterSecondsRealtime(*host, RewardGraceSeconds,
                                                         life.Guard([this, show] { FinishRewardedShow(show); }));
        else
            FinishRewardedShow(show);
    });
}

// Ends a show and reports its outcome. A late reward and the grace timer can both lead here for
// the same show; the first call zeroes rewardShow and the second returns. A timer left over from
// show 7 cannot settle show 8 either, because the numbers differ.
void AdManager::FinishRewardedShow(uint64_t show) {
    std::optional<AdReward> paid;
    {
        std::lock_guard<std::mutex> lock(rewardMutex);
        if (show == 0 || rewardShow != show) return;  // settled already
        paid = std::move(reward);
        reward.reset();
        rewardShow = 0;
        hiddenShow = 0;
    }
    auto success = std::move(onSuccessRewardBasedVideo);
    auto failure = std::move(onFailureRewardBasedVideo);
    onSuccessRewardBasedVideo = nullptr;
    onFailureRewardBasedVideo = nullptr;
    // Cleared before the callbacks run, so the game may request another rewarded ad from inside
    // them.
    rewardedPending = false;
    bool watchedAll = false;
    if (paid) {
        if (success) {
            // Noted before the callback, so a time span asked for in it counts from this reward.
            // Without a success callback nothing is paid out, and nothing is recorded.
            AdShowHistory::Instance().RecordRewardPaid();
            success(*paid);
        }
        // The end event reports the video as fully watched whenever a reward came, even if the
        // caller passed no callback for it.
        watchedAll = true;
    } else if (failure) {
        failure(Error::SkippedByUser);
    }
    AnalyticsManager::Instance().SendEvent(DefaultEventKeys::EndRewardAdKey(), rewardKey, watchedAll);
    RerequestAfterInterval(true);
}

void AdManager::OnRewardedAdFailed(const std::string& unitId, const std::string& error) {
    ShowLog("OnRewardedAdFailed: " + unitId + " error: " + error);
    OnMainThread([this, error] {
        engine::Log::Warning(error);
        // As with interstitials, a pending show means a failed display, and otherwise a load
        // failed and only the reload follows.
        if (rewardedPending) {
            rewardedPending = false;
            {
                std::lock_guard<std::mutex> lock(rewardMutex);
                reward.reset();
                // Closes the show without settling it: a grace timer still running for it, or a
                // reward arriving later, finds no open show and changes nothing.
                rewardShow = 0;
                hiddenShow = 0;
            }
            onSuccessRewardBasedVideo = nullptr;
            auto failure = std::move(onFailureRewardBasedVideo);
            onFailureRewardBasedVideo = nullptr;
            if (failure) failure(Error::FailedToLoad);
        }
        // Runs after failed loads as well, so loading is tried again after each interval until one
        // succeeds.
        RerequestAfterInterval(true);
    });
}

}  // namespace zk

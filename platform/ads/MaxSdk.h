#pragma once
// The AppLovin MAX mediation SDK as the framework drives it: SDK key and initialisation,
// one banner, interstitials and rewarded ads per ad-unit id, the sixteen ad notifications,
// the configuration's consent-dialog state, the user-consent flag and the mediation
// debugger. Notifications may arrive on the SDK's own thread: a subscriber hands its work
// to the main thread itself.
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace platform {

enum class MaxBannerPosition {
    TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight
};

enum class MaxConsentDialogState : int { Unknown = 0, Applies = 1, DoesNotApply = 2 };

struct MaxSdkConfiguration {
    MaxConsentDialogState consentDialogState = MaxConsentDialogState::Unknown;
};

struct MaxReward {
    std::string label;
    int amount = 0;
};

// Every notification the SDK reports. The string is the ad-unit id; the int an error code.
struct MaxSdkEvents {
    engine::Event<MaxSdkConfiguration> OnSdkInitialized;

    engine::Event<std::string> OnBannerLoaded;
    engine::Event<std::string> OnBannerClicked;
    engine::Event<std::string, int> OnBannerLoadFailed;

    engine::Event<std::string> OnInterstitialLoaded;
    engine::Event<std::string> OnInterstitialDisplayed;
    engine::Event<std::string> OnInterstitialClicked;
    engine::Event<std::string> OnInterstitialHidden;
    engine::Event<std::string, int> OnInterstitialLoadFailed;
    engine::Event<std::string, int> OnInterstitialDisplayFailed;

    engine::Event<std::string> OnRewardedAdLoaded;
    engine::Event<std::string> OnRewardedAdDisplayed;
    engine::Event<std::string> OnRewardedAdClicked;
    engine::Event<std::string> OnRewardedAdHidden;
    engine::Event<std::string, MaxReward> OnRewardedAdReceivedReward;
    engine::Event<std::string, int> OnRewardedAdLoadFailed;
    engine::Event<std::string, int> OnRewardedAdDisplayFailed;
};

class IMaxSdk {
public:
    virtual ~IMaxSdk() = default;
    MaxSdkEvents& Events() { return events; }

    virtual void SetSdkKey(const std::string& key) = 0;
    // Reports OnSdkInitialized once it is done.
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void SetHasUserConsent(bool consent) = 0;
    virtual bool HasUserConsent() const = 0;
    virtual void ShowMediationDebugger() = 0;

    // The SDK loads the banner by itself after creation and on every refresh.
    virtual void CreateBanner(const std::string& unitId, MaxBannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& unitId, engine::Color color) = 0;
    virtual void ShowBanner(const std::string& unitId) = 0;
    virtual void HideBanner(const std::string& unitId) = 0;
    virtual void DestroyBanner(const std::string& unitId) = 0;

    virtual void LoadInterstitial(const std::string& unitId) = 0;
    virtual void ShowInterstitial(const std::string& unitId) = 0;
    virtual void LoadRewardedAd(const std::string& unitId) = 0;
    virtual void ShowRewardedAd(const std::string& unitId) = 0;

protected:
    MaxSdkEvents events;
};

// Where the framework finds the SDK. Default: the desktop stand-in (AdsSdks.cpp); tests
// install a simulation. Installing replaces (and destroys) the previous one.
class AdsSdks {
public:
    static IMaxSdk& Max();
    // The same, shared: a subscriber keeps the SDK it subscribed to alive.
    static std::shared_ptr<IMaxSdk> MaxShared();
    static void SetMax(std::shared_ptr<IMaxSdk> sdk);
};

}  // namespace platform

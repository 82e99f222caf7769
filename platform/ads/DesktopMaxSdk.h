#pragma once
// The MAX SDK's desktop stand-in: the simulation on the real clock, with its ads drawn as
// clearly labelled test creatives (Templates/MaxTestAds, framework content): a banner strip
// at its position inside the safe area, a full-screen interstitial with a close button, and
// a rewarded ad whose close button pays only after its countdown. How loads behave is the
// tester's choice (--ads fill|fail|slow|never). Nothing is sent anywhere; the mediation
// debugger is not available here and says so.
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"
#include "platform/ads/SimulatedMaxSdk.h"

namespace platform {

class DesktopMaxSdk final : public SimulatedMaxSdk, public std::enable_shared_from_this<DesktopMaxSdk> {
public:
    static constexpr double RewardSeconds = 5;
    enum class Mode { Fill, Fail, Slow, Never };
    static Mode ModeFromName(const std::string& name);  // unknown names: Fill
    static Script ScriptFor(Mode mode);
    // Installs the stand-in in AdsSdks and registers its overlay component.
    static void Install(Mode mode);

    explicit DesktopMaxSdk(Mode mode);
    void ShowMediationDebugger() override;
    void CreateBanner(const std::string& unitId, MaxBannerPosition position) override;

protected:
    void OnScreenChanged(Screen screen, const std::string& unitId) override;
    // Without its overlay an ad could not be seen nor closed: the show fails instead.
    bool CanShowFullScreen(Screen screen) override;

private:
    // Whether the overlay is there (made from Templates/MaxTestAds when it is not).
    bool EnsureOverlay();
};

// Draws what the stand-in shows; reads its view every frame (notifications may change it
// on the SDK's thread).
class MaxTestAdsOverlay final : public engine::Component {
public:
    engine::GameObject* banner = nullptr;
    engine::Image* bannerImage = nullptr;
    engine::GameObject* interstitial = nullptr;
    engine::GameObject* rewarded = nullptr;
    engine::Text* countdown = nullptr;

    static void Reflect(engine::TypeTable<MaxTestAdsOverlay>& t) {
        t.Field("banner", &MaxTestAdsOverlay::banner);
        t.Field("bannerImage", &MaxTestAdsOverlay::bannerImage);
        t.Field("interstitial", &MaxTestAdsOverlay::interstitial);
        t.Field("rewarded", &MaxTestAdsOverlay::rewarded);
        t.Field("countdown", &MaxTestAdsOverlay::countdown);
    }
    static void RegisterMethods();

    void Awake() override;
    void Update() override;
    void OnClickClose();

    std::weak_ptr<DesktopMaxSdk> sdk;
};

}  // namespace platform

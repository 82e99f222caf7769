/*
 * Turns the simulated SDK into one a tester can see and click. The mode picked at Install becomes
 * the script that the base class plays on the real clock, while EnsureOverlay creates the
 * component that draws the result. The two are loosely tied: the overlay holds a weak pointer,
 * polls CurrentView each frame and sends back one thing, the click that closes an ad. Overlay
 * creation happens inside SDK calls, so calls that create a banner or show an ad belong on the
 * main thread.
 */
#include "platform/ads/DesktopMaxSdk.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PersistentCall.h"
#include "engine/ui/RectTransform.h"

namespace platform {

DesktopMaxSdk::Mode DesktopMaxSdk::ModeFromName(const std::string& n) {
    if (n == "fail") return Mode::Fail;
    if (n == "slow") return Mode::Slow;
    if (n == "never") return Mode::Never;
    return Mode::Fill;
}

SimulatedMaxSdk::Script DesktopMaxSdk::ScriptFor(Mode mode) {
    Script s;
    s.loadDelay = 0.5;
    // The base schedules its own close for durations of zero or more; a negative one leaves the ad
    // up until CloseAd.
    s.showDuration = -1;  // the player closes the ad
    switch (mode) {
        case Mode::Fill: break;
        case Mode::Fail: s.loads = Loads::Fail; break;
        case Mode::Slow: s.loadDelay = 8; break;
        case Mode::Never: s.loads = Loads::Never; break;
    }
    return s;
}

void DesktopMaxSdk::Install(Mode mode) {
    // Component and method are registered before the SDK is installed, so they are known by the
    // time a call instantiates the template.
    engine::ComponentRegistry::Register<MaxTestAdsOverlay>();
    MaxTestAdsOverlay::RegisterMethods();
    // Must be owned by a shared_ptr: EnsureOverlay hands out weak_from_this, which would be empty
    // otherwise.
    AdsSdks::SetMax(std::make_shared<DesktopMaxSdk>(mode));
}

DesktopMaxSdk::DesktopMaxSdk(Mode mode) : SimulatedMaxSdk(ClockMode::Real) { SetScript(ScriptFor(mode)); }

void DesktopMaxSdk::ShowMediationDebugger() {
    Record("ShowMediationDebugger");
    engine::Log::Warning("MAX SDK stand-in: the mediation debugger is not available on the desktop");
}

void DesktopMaxSdk::CreateBanner(const std::string& unitId, MaxBannerPosition position) {
    EnsureOverlay();  // the framework creates banners on the main thread
    // The overlay's result is ignored: without it the banner still loads and notifies, but is not
    // drawn.
    SimulatedMaxSdk::CreateBanner(unitId, position);
}

// The new screen is not passed on, because the overlay reads it from the view in its next Update.
void DesktopMaxSdk::OnScreenChanged(Screen, const std::string&) { EnsureOverlay(); }

// Asked by ShowFullScreen before it takes the mutex; false turns the show into a display-failed
// notification.
bool DesktopMaxSdk::CanShowFullScreen(Screen) {
    if (EnsureOverlay()) return true;
    engine::Log::Warning("MAX SDK stand-in: no test ads screen to show the ad on; the show fails");
    return false;
}

bool DesktopMaxSdk::EnsureOverlay() {
    if (!engine::GameObject::FindObjectsOfType<MaxTestAdsOverlay>(true).empty()) return true;
    auto* t = engine::Resources::Load<engine::Template>("Templates/MaxTestAds");
    if (!t) {
        engine::Log::Warning("MAX SDK stand-in: no Templates/MaxTestAds; its ads are not drawn");
        return false;
    }
    engine::GameObject* go = engine::Instantiate(*t);
    auto* o = go ? go->GetComponent<MaxTestAdsOverlay>() : nullptr;
    if (!o) {
        engine::Log::Warning("MAX SDK stand-in: Templates/MaxTestAds has no MaxTestAdsOverlay; its ads are not drawn");
        // Removes the unusable instance, or each further attempt would leave another behind.
        if (go) engine::Destroy(go);
        return false;
    }
    o->sdk = weak_from_this();
    return true;
}

void MaxTestAdsOverlay::RegisterMethods() {
    engine::MethodRegistry::Register<MaxTestAdsOverlay>("OnClickClose", [](MaxTestAdsOverlay& o) { o.OnClickClose(); });
}

// Outlives scene changes, so an open ad keeps its close button.
void MaxTestAdsOverlay::Awake() { gameObject().DontDestroyOnLoad(); }

void MaxTestAdsOverlay::Update() {
    auto s = sdk.lock();
    // One snapshot per frame keeps screen and banner state consistent with each other. Once the
    // SDK is gone, a default View is drawn.
    const SimulatedMaxSdk::View v = s ? s->CurrentView() : SimulatedMaxSdk::View{};
    auto show = [](engine::GameObject* g, bool on) {
        if (g && g->activeSelf() != on) g->SetActive(on);
    };
    show(interstitial, v.screen == SimulatedMaxSdk::Screen::Interstitial);
    show(rewarded, v.screen == SimulatedMaxSdk::Screen::Rewarded);
    show(banner, v.bannerVisible);
    if (banner && v.bannerVisible) {
        if (bannerImage) bannerImage->color = v.bannerColor;
        if (auto* r = banner->GetComponent<engine::RectTransform>()) {
            // The strip hugs its edge of the safe area.
            const engine::Rect safe = engine::Screen::safeArea();
            const float h = static_cast<float>(std::max(1, engine::Screen::height()));
            const bool top = v.bannerPosition == MaxBannerPosition::TopLeft ||
                             v.bannerPosition == MaxBannerPosition::TopCenter ||
                             v.bannerPosition == MaxBannerPosition::TopRight;
            // Edge as a fraction of the screen height: with height 2000 and a safe area from 100
            // to 1900, top gives 0.95 and bottom 0.05. Centred positions count as bottom.
            const float edge = top ? (safe.y + safe.height) / h : safe.y / h;
            r->anchorMin = {0, edge};
            r->anchorMax = {1, edge};
            // Both anchors share one height, so sizeDelta alone sets the thickness; the pivot
            // makes the strip grow inwards from its edge.
            r->pivot = {0.5f, top ? 1.0f : 0.0f};
            r->anchoredPosition = {0, 0};
            // A phone's banner: 50 points tall upright, 32 on its side, the strip the banner
            // background keeps free (the template's reference size filled a quarter of a
            // landscape screen).
            const float dpi = engine::Screen::dpi();
            const float density = dpi > 0 ? dpi / 160.0f : 1.0f;
            const bool portrait = engine::Screen::width() <= engine::Screen::height();
            const auto* canvas = gameObject().GetComponent<engine::Canvas>();
            const float scale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.0f;
            // Divided by the canvas scale, which multiplies it back on screen. Upright at 320 dpi
            // with scale 1.6: 50 * 2 / 1.6 = 62.5 units, and a label size of 26.
            const float units = (portrait ? 50.0f : 32.0f) * density / scale;
            r->sizeDelta = {0, units};
            if (auto* label = banner->GetComponentInChildren<engine::Text>())
                label->fontSize = std::max(1, static_cast<int>(std::lround(units * 0.42f)));
        }
    }
    if (countdown && s && v.screen == SimulatedMaxSdk::Screen::Rewarded) {
        const double left = DesktopMaxSdk::RewardSeconds - (s->Now() - v.shownAt);
        // Rounded up, so 3.2 s into the ad, with 1.8 s left, it reads 2 and does not show 0 before
        // the reward is due.
        countdown->text = left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                                   : "Reward earned: close the ad";
    }
}

void MaxTestAdsOverlay::OnClickClose() {
    auto s = sdk.lock();
    if (!s) return;
    const SimulatedMaxSdk::View v = s->CurrentView();
    // A rewarded ad closed at 3 s counts as unwatched and pays nothing; from 5 s on it pays. With
    // no ad open, CloseAd does nothing.
    s->CloseAd(v.screen != SimulatedMaxSdk::Screen::Rewarded || s->Now() - v.shownAt >= DesktopMaxSdk::RewardSeconds);
}

}  // namespace platform

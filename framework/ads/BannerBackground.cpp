/*
 * Draws a coloured strip where the banner ad sits. Show sets the colour, works out the banner's
 * height for this device and passes it to Layout, which anchors the covers to the edge that the ad
 * manager's banner position names. The height is chosen in dp, converted to screen pixels and
 * finally to canvas units.
 */
#include "framework/ads/BannerBackground.h"

#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/ads/AdManager.h"
#include "framework/ui/DisplayMetricsUtil.h"
#include "framework/ui/UIExtensions.h"

namespace zk {

void BannerBackground::Start() { gameObject().DontDestroyOnLoad(); }

// Picks the height from the values in d, apart from the shared Diff offset, so it can be worked
// out for a device other than the current one.
float BannerBackground::BannerHeightDp(const Device& d, bool mopub) {
    if (mopub) return 50;
    auto dpToPx = [&](float dp) { return dp * d.density + DisplayMetricsUtil::Diff; };
    if (d.platform == engine::RuntimePlatform::Android) {
        if (dpToPx(400) >= static_cast<float>(d.heightPixels)) return 32;
        // With density 2 and a Diff of 0 the limits are 800 and 1440 pixels, so a screen 1280
        // pixels high gets 50.
        if (dpToPx(720) >= static_cast<float>(d.heightPixels)) return 50;
        return 90;
    }
    if (d.platform == engine::RuntimePlatform::IPhonePlayer && d.model.find("iPad") != std::string::npos) return 90;
    // Also serves platforms other than Android and iOS, such as the editor.
    return d.portrait ? 50 : 32;
}

float BannerBackground::BannerHeightPixels() {
    AdManager& ads = AdManager::Instance();
    Device d;
    d.platform = engine::Application::platform();
    d.density = DisplayMetricsUtil::Density();
    d.heightPixels = DisplayMetricsUtil::HeightPixel();
    // A square screen counts as portrait.
    d.portrait = engine::Screen::width() <= engine::Screen::height();
    // While dummy ads are in use the MoPub height is ignored, even if that type is selected.
    const bool mopub = !ads.ShouldUseDummyInterstitialAds() && ads.MediationType() == AdMediationType::MopubWaterfall;
    return DisplayMetricsUtil::DpToPx(BannerHeightDp(d, mopub));
}

void BannerBackground::Show(engine::Color c) {
    gameObject().SetActive(true);
    // A fully transparent colour would leave the strip invisible, so it becomes white.
    if (c.a <= 0) c = engine::Color::White();
    color = c;
    if (innerCover) innerCover->color = c;
    if (outerCover) outerCover->color = c;
    // Measured afresh on each Show; a rotation or a new banner position takes effect only at the
    // next one.
    Layout(BannerHeightPixels());
}

void BannerBackground::Hide() { gameObject().SetActive(false); }

void BannerBackground::Layout(float height) {
    if (safeArea) safeArea->ApplySafeArea();
    engine::RectTransform* inner = innerCover ? innerCover->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    engine::RectTransform* outer = outerCover ? outerCover->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    const AdPosition p = AdManager::Instance().BannerPosition();
    auto place = [](engine::RectTransform* r, engine::Vec2 min, engine::Vec2 max, engine::Vec2 pivot) {
        if (!r) return;
        r->anchorMin = min;
        r->anchorMax = max;
        r->pivot = pivot;
        r->anchoredPosition = {0, 0};
    };
    if (IsTopRow(p)) {
        // Both covers span the full width. The inner one has its pivot on its top side and grows
        // down from the edge; the outer one has its pivot at the bottom and extends upwards past
        // it.
        place(inner, {0, 1}, {1, 1}, {0.5f, 1});
        // An earlier centred layout may have switched the outer cover off.
        if (outer) outer->gameObject().SetActive(true);
        place(outer, {0, 1}, {1, 1}, {0.5f, 0});
    } else if (IsBottomRow(p)) {
        place(inner, {0, 0}, {1, 0}, {0.5f, 0});
        if (outer) outer->gameObject().SetActive(true);
        place(outer, {0, 0}, {1, 0}, {0.5f, 1});
    } else if (p == AdPosition::Centered) {
        place(inner, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f});
        if (outer) {
            outer->gameObject().SetActive(false);
            // Hidden, but placed like the other rows: showing it later starts from the edge.
            outer->anchoredPosition = {0, 0};
        }
    }
    if (inner) {
        // The height is in screen pixels; the strip is sized in its canvas's units.
        engine::Canvas* canvas = inner->gameObject().GetComponentInParent<engine::Canvas>();
        const float scale = canvas ? canvas->scaleFactor() : 1.0f;
        // For example, 150 pixels at a scale of 3 give 50 units. A scale of zero or less uses the
        // pixel height as it is, which avoids dividing by zero.
        UIExtensions::SetDeltaHeight(*inner, scale > 0 ? height / scale : height);
    }
}

}  // namespace zk

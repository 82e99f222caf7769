#pragma once
// The dummy service's overlay: a full-screen panel labelled "Dummy Interstitial Ad" or
// "Dummy Rewarded Ad" with a close button (authored template, Templates/DummyAds). The
// close button ends the ad through the ad manager.
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"

namespace zk {

class DummyAds final : public engine::Component {
public:
    enum class AdType : int32_t { Interstitial = 0, Rewarded = 1 };

    engine::Text* label = nullptr;
    AdType type = AdType::Interstitial;

    static void Reflect(engine::TypeTable<DummyAds>& t) { t.Field("label", &DummyAds::label); }
    static void RegisterMethods();

    void Awake() override;
    void Show(AdType type);
    void Hide();
    // Only when the overlay imitates this kind of ad.
    void Hide(AdType type);
    void OnClickCloseButton();
};

}  // namespace zk

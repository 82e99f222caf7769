#pragma once
// The strip behind a banner of a service that does not colour its own banner background:
// an inner strip of banner height inside the safe area, and an outer strip over the unsafe
// margin on the same edge (authored template, Templates/BannerBackground).
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"
#include "framework/ads/AdTypes.h"
#include "framework/ui/SafeAreaBounds.h"

namespace zk {

class BannerBackground final : public engine::Component {
public:
    SafeAreaBounds* safeArea = nullptr;
    engine::Image* innerCover = nullptr;
    engine::Image* outerCover = nullptr;
    engine::Color color = engine::Color::White();

    static void Reflect(engine::TypeTable<BannerBackground>& t) {
        t.Field("safeArea", &BannerBackground::safeArea);
        t.Field("innerCover", &BannerBackground::innerCover);
        t.Field("outerCover", &BannerBackground::outerCover);
        t.Field("color", &BannerBackground::color);
    }

    void Start() override;
    // Activates, paints both strips (opaque white for a colour without alpha) and lays them
    // out at the ad manager's banner position.
    void Show(engine::Color color);
    void Hide();

    struct Device {
        engine::RuntimePlatform platform = engine::RuntimePlatform::LinuxPlayer;
        float density = 1;      // pixels per dp
        int heightPixels = 0;
        bool portrait = true;
        std::string model;      // "iPad" in it marks a tablet
    };
    // The banner height in dp for a device; MoPub banners are always 50 dp.
    static float BannerHeightDp(const Device& device, bool mopub);
    // The same for this device and the ad manager's settings, in pixels.
    static float BannerHeightPixels();

private:
    void Layout(float height);
};

}  // namespace zk

#pragma once
// Fits a UI container inside the screen's safe area by clamping its anchors to the
// normalised safe rectangle, and again after the device turns. The anchors from before
// the first fitting are kept and put back before every fitting, so fitting twice is the
// same as fitting once.
#include <optional>

#include "engine/core/Event.h"
#include "engine/ui/RectTransform.h"

namespace zk {

class SafeAreaBounds : public engine::Component {
public:
    static void Reflect(engine::TypeTable<SafeAreaBounds>& t) { t.Field("_container", &SafeAreaBounds::_container); }
    void Start() override;
    unsigned UsedCallbacks() const override { return 0; }

    void ApplySafeArea();
    engine::RectTransform* container();
    const std::optional<engine::Vec2>& storedAnchorMin() const { return anchorMin; }
    const std::optional<engine::Vec2>& storedAnchorMax() const { return anchorMax; }

private:
    engine::RectTransform* _container = nullptr;
    std::optional<engine::Vec2> anchorMin;
    std::optional<engine::Vec2> anchorMax;
    engine::Subscription orientation_;
};

}  // namespace zk

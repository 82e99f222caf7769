/*
 * Start fits the container once and, where the orientation can rotate, subscribes so that each
 * change fits it again. Every fitting begins from the stored anchors and clamps them to the safe
 * area expressed as fractions of the screen.
 */
#include "framework/ui/SafeAreaBounds.h"

#include "engine/core/Screen.h"
#include "framework/core/ApplicationStatusDetector.h"

namespace zk {

engine::RectTransform* SafeAreaBounds::container() {
    if (!_container) _container = GetComponent<engine::RectTransform>();
    return _container;
}

void SafeAreaBounds::Start() {
    ApplySafeArea();
    if (ApplicationStatusDetector::IsOrientationRotatable()) {
        if (ApplicationStatusDetector* d = ApplicationStatusDetector::Instance())
            orientation_ = d->OnChangeOrientation.Connect(LifeToken(),
                                                          [this](engine::DeviceOrientation) { ApplySafeArea(); });
    }
}

void SafeAreaBounds::ApplySafeArea() {
    engine::RectTransform* c = container();
    if (!c) return;
    // The first call takes the else branch and stores the anchors before they are clamped; later
    // calls restore them, so limits from one orientation don't carry into the next.
    if (anchorMin && anchorMax) {
        c->anchorMin = *anchorMin;
        c->anchorMax = *anchorMax;
    } else {
        anchorMin = c->anchorMin;
        anchorMax = c->anchorMax;
    }
    engine::Rect safe = engine::Screen::safeArea();
    float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // Pixels become 0 to 1 anchor fractions: on a 2000 pixel high screen with a safe area at y 100
    // and height 1800, anchors 0 and 1 become 0.05 and 0.95.
    engine::Vec2 mn{safe.x / w, safe.y / h}, mx{(safe.x + safe.width) / w, (safe.y + safe.height) / h};
    c->anchorMin = {engine::Clamp(c->anchorMin.x, mn.x, mx.x), engine::Clamp(c->anchorMin.y, mn.y, mx.y)};
    c->anchorMax = {engine::Clamp(c->anchorMax.x, mn.x, mx.x), engine::Clamp(c->anchorMax.y, mn.y, mx.y)};
}

}  // namespace zk

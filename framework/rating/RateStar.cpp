#include "framework/rating/RateStar.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "framework/core/SchedulingExtensions.h"

namespace zk {

float RateStar::PulseScale(float t) {
    if (t >= PulseSeconds) return 1;
    float u = 1 - 2 * std::max(t, 0.0f);
    return 1 + 0.1f * u * u;
}

void RateStar::Awake() {
    if (!image) image = GetComponent<engine::Image>();
}

void RateStar::Show(engine::Sprite* sprite, engine::Color color) {
    // The dialog may select stars before their own Awake has run.
    if (!image) image = GetComponent<engine::Image>();
    if (!image) return;
    image->sprite = sprite;
    image->color = color;
}

void RateStar::StopPulse() {
    if (pulse.IsRunning()) pulse.Stop();
    transform().SetLocalScale({1, 1, 1});
}

void RateStar::TurnOn(bool animate) {
    Show(onSprite, onColor);
    bool wasOn = isOn;
    // On at once, not after the pulse: a drag back across this star before the pulse ends
    // must see it on, or it would start a second pulse and never be turned off again.
    isOn = true;
    if (wasOn || !animate) return;
    StopPulse();
    pulse = SchedulingExtensions::DoOnEveryUpdate(
        *this, PulseSeconds,
        [this](float t) {
            float s = PulseScale(t);
            transform().SetLocalScale({s, s, s});
        },
        [this] { transform().SetLocalScale({1, 1, 1}); });
}

void RateStar::TurnOff() {
    StopPulse();
    Show(offSprite, offColor);
    isOn = false;
}

}  // namespace zk

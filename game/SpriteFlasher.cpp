#include "game/SpriteFlasher.h"

#include "engine/core/Format.h"
#include "engine/core/Time.h"

namespace game {

void SpriteFlasher::Start() {
    rend = GetComponent<engine::SpriteRenderer>();
    // A speed of 0 would never fade; treat it as the shortest blink instead of dividing by 0.
    sub = speed > 0 ? 1.0f / (speed * 50.0f) : 1.0f;
}

void SpriteFlasher::FixedUpdate() {
    if (!rend) return;
    engine::Color c = rend->color;
    c.a = c.a > 0 ? c.a - sub : 1.0f;
    rend->color = c;
}

void FPSMonitor::Start() {
    fpsText = nullptr;  // TEMP
    frameCount = 0;
    prevTime = 0;
}

void FPSMonitor::Update() {
    frameCount = frameCount + 1;
    float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    if (now - prevTime >= 0.5f) {
        fps = static_cast<float>(frameCount) / (now - prevTime);
        (void)fpsText;  // TEMP
        frameCount = 0;
        prevTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    }
}

}  // namespace game

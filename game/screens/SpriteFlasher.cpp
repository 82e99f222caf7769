#include "game/screens/SpriteFlasher.h"

#include <algorithm>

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
    if (c.a > 0) {
        c.a -= sub;
        // Float steps leave a residue of about 1e-7 where the fade should end exactly.
        if (c.a < 1e-5f) c.a = std::min(c.a, 0.0f);
    } else {
        c.a = 1.0f;
    }
    rend->color = c;
}

void FPSMonitor::Start() {
    fpsText = GetComponent<engine::Text>();
    frameCount = 0;
    prevTime = 0;
}

void FPSMonitor::Update() {
    frameCount = frameCount + 1;
    float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    if (now - prevTime >= 0.5f) {
        fps = static_cast<float>(frameCount) / (now - prevTime);
        if (fpsText) fpsText->text = engine::ToText(fps);
        frameCount = 0;
        prevTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    }
}

}  // namespace game

#pragma once
// Easing curves for the play screen's little animations, over x in [0, 1].
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace game {

// Starts and ends at rest.
inline float EaseInOut(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// Rises past 1 and settles back: the pop of something that appears or lands.
inline float Overshoot(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return 1 + 0.25f * std::sin(x * engine::Pi) * (1 - x * 0.5f);
}

}  // namespace game

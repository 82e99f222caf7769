/*
 * Moves the pin along a sine around its starting position; a stopped pin or a cycle time of 0
 * leaves it alone.
 */
#include "game/stage/PinMotion.h"

#include <cmath>

#include "engine/core/Time.h"

namespace game {

void PinMotion::Update() {
    if (cycleTime == 0 || !isMoving) return;
    float s = std::sin(elapsed * 2 * engine::Pi / cycleTime);
    transform().SetLocalPosition({initPos.x + s * moveX, initPos.y + s * moveZ, initPos.z});
    elapsed = elapsed + engine::Time::deltaTime();
    // Subtracting keeps the overshoot, so the swing runs on smoothly.
    if (elapsed >= cycleTime) elapsed -= cycleTime;
}

}  // namespace game

/*
 * Turns off the object it sits on once the parent StageRun announces the torn rope.
 */
#include "game/rope/RopeFloor.h"

#include "game/stage/StageRun.h"

namespace game {

void RopeFloor::Start() {
    StageRun* run = GetComponentInParent<StageRun>();
    if (!run) return;
    torn_ = run->OnRopeTorn.Connect(LifeToken(), [this] { gameObject().SetActive(false); });
}

}  // namespace game

#include "game/rope/RopeFloor.h"

#include "game/stage/StageRun.h"

namespace game {

void RopeFloor::Start() {
    StageRun* run = GetComponentInParent<StageRun>();
    if (!run) return;
    run_ = run;
    token_ = run->OnRopeTorn.Subscribe([this] { gameObject().SetActive(false); });
}

void RopeFloor::OnDestroy() {
    if (StageRun* run = run_.Get()) run->OnRopeTorn.Unsubscribe(token_);
}

}  // namespace game

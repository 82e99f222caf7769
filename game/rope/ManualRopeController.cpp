#include "game/rope/ManualRopeController.h"

#include "engine/core/Screen.h"
#include "game/rope/PointerFeed.h"
#include "game/stage/StageRun.h"

namespace game {

void ManualRopeController::Start() {
    // Only the primary pointer is read (PointerFeed), so extra touches never drag.
    int w = engine::Screen::width();
    screenSizeRate = ReferenceWidth / static_cast<float>(w > 0 ? w : ReferenceWidth);
    run = GetComponentInParent<StageRun>();
}

void ManualRopeController::FixedUpdate() {
    StageRun* m = run.Get();
    PointerSample p = PointerFeed::Current();
    if ((m && (m->isTying() || m->isTorn())) || !p.held) {
        isTouching = false;
        return;
    }
    engine::Vec3 now{p.position.x, p.position.y, 0};
    if (isTouching) {
        engine::Vec3 d = (now - prevMousePos) * screenSizeRate * DragScale;
        transform().Translate({d.x, 0, d.y * ForwardGain});
        prevMousePos = now;
    } else {
        prevMousePos = now;
        isTouching = true;
    }
}

}  // namespace game

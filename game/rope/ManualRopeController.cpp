/*
 * Turns pointer samples into movement of the rope's end, one physics step at a time, and offers
 * the end to pins through RopeFixing::Take. A held step moves the end and then tests the path it
 * covered; the step in which the hold stops tests the pins around it instead. Tying or a torn rope
 * suspends both.
 */
#include "game/rope/ManualRopeController.h"

#include "engine/core/Screen.h"
#include "game/rope/PointerFeed.h"
#include "game/rope/RopeFixing.h"
#include "game/stage/StageRun.h"

namespace game {

void ManualRopeController::Start() {
    // Only the primary pointer is read (PointerFeed), so extra touches never drag.
    int w = engine::Screen::width();
    // On a 540 pixel wide screen the rate is 2, so a full swipe gives 540 * 2 * 0.005 = 5.4 units.
    screenSizeRate = ReferenceWidth / static_cast<float>(w > 0 ? w : ReferenceWidth);
    run = GetComponentInParent<StageRun>();
    if (StageRun* m = run.Get())
        for (RopeFixing* pin : m->gameObject().GetComponentsInChildren<RopeFixing>(true)) pins_.emplace_back(pin);
}

void ManualRopeController::FixedUpdate() {
    StageRun* m = run.Get();
    PointerSample p = PointerFeed::Current();
    if (m && (m->isTying() || m->isTorn())) {
        // Forgetting the touch makes the next held sample a fresh start, so the end does not jump
        // by the distance the pointer moved meanwhile.
        isTouching = false;
        letGo_ = false;
        return;
    }
    if (!p.held) {
        if (isTouching) {
            letGo_ = true;
            OfferRelease();
        }
        isTouching = false;
        return;
    }
    letGo_ = false;
    engine::Vec3 now{p.position.x, p.position.y, 0};
    if (isTouching) {
        engine::Vec3 d = (now - prevMousePos) * screenSizeRate * DragScale;
        engine::Vec3 from = transform().position();
        transform().Translate({d.x, 0, d.y * ForwardGain});
        prevMousePos = now;
        OfferPath(from);
    } else {
        // The first held sample only sets the reference point; movement starts with the next.
        prevMousePos = now;
        isTouching = true;
    }
}

void ManualRopeController::OfferPath(engine::Vec3 from) {
    engine::Vec3 to = transform().position();
    if (to.x == from.x && to.z == from.z) return;
    for (const auto& ref : pins_) {
        RopeFixing* pin = ref.Get();
        if (!pin || !pin->CanTake()) continue;
        float touch = pin->TouchRadius(gameObject());
        if (pin->GroundDistance(to) < touch) continue;  // standing on it: the trigger's
        // For a pin at x = 1 with touch 0.3, a step from x = 0 to 2 ends 1 away but passes at
        // distance 0, so the pin is offered the end.
        if (pin->GroundDistance(from, to) < touch && pin->Take(gameObject())) return;
    }
}

void ManualRopeController::OfferRelease() {
    engine::Vec3 at = transform().position();
    RopeFixing* nearest = nullptr;
    float best = RopeFixing::ReleaseReach;
    for (const auto& ref : pins_) {
        RopeFixing* pin = ref.Get();
        if (!pin || !pin->CanTake()) continue;
        float d = pin->GroundDistance(at);
        // Starting from ReleaseReach, this accepts a pin exactly at that distance; on a tie the
        // later pin wins.
        if (d <= best) {
            best = d;
            nearest = pin;
        }
    }
    if (nearest) nearest->Take(gameObject());
}

}  // namespace game

/*
 * Catches the rope's end on trigger contact and sets the RopeManager flags that other components
 * act on. For a turntable pin, rotating goes from Idle through Turning to Done: FixedUpdate turns
 * the table towards the rope's heading, frees the end, then sinks the pin's parent. A plain pin
 * leaves rotating at Idle and isTying true.
 */
#include "game/RopeFixing.h"

#include <cmath>

#include "game/PinMotion.h"
#include "game/RopeManager.h"

namespace game {

bool RopeFixing::IsTurntablePin() const { return name().find("Rotate") != std::string::npos; }

void RopeFixing::Start() {
    ropeManager = FindRopeManager();
    stage = engine::GameObject::FindWithTag("Stage");
    if (IsTurntablePin() && transform().parent()) rotTable = transform().parent()->parent();
}

void RopeFixing::OnTriggerEnter(engine::Collider& other) {
    RopeManager* m = ropeManager.Get();
    engine::GameObject& g = other.gameObject();
    // isTying admits one pin at a time; rotating keeps a turntable pin from catching the end a
    // second time.
    if (!m || m->isTying || g.name() != "End" || rotating != Idle) return;
    if (engine::Transform* p = transform().parent())
        if (PinMotion* motion = p->gameObject().GetComponent<PinMotion>()) motion->isMoving = false;
    engine::Vec3 pin = transform().position();
    g.transform().SetPosition({pin.x, g.transform().position().y, pin.z});
    m->isTying = true;
    if (IsTurntablePin()) {
        rotating = Turning;
        ropeEnd = &g.transform();
        g.transform().SetParent(&transform(), true);
        m->lastTying = false;
    } else {
        m->lastTying = true;
    }
}

float RopeFixing::RopeHeading(engine::Rope& rope) {
    if (rope.activeParticleCount() < 13) return 0;
    const auto& elements = rope.elements();
    if (elements.size() < 11) return 0;
    engine::Vec3 d = rope.GetParticlePosition(elements[0].particle1) -
                     rope.GetParticlePosition(elements[10].particle1);
    float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len < 1e-9f) return 0;
    // Rounding can push the ratio just past 1, where acos gives NaN. acos covers only 0 to 180, so
    // the sign comes from d.x: d = (-1, 0, 0) yields -90.
    float cosA = std::clamp(d.z / len, -1.0f, 1.0f);
    float a = std::acos(cosA) * engine::Rad2Deg;
    return d.x < 0 ? -a : a;
}

// Beyond 180 apart the sign flips: a = 170 and b = -170 give -6.8, which turns through -180
// instead of back across 0.
float RopeFixing::TurnStep(float a, float b) {
    float c = std::fabs(a - b);
    return c <= 180 ? (a - b) * TurnGain : -(a - b) * TurnGain;
}

void RopeFixing::FixedUpdate() {
    RopeManager* m = ropeManager.Get();
    if (rotating == Turning && m && !m->isTorn && rotTable) {
        float a = m->rope ? RopeHeading(*m->rope) : 0;
        float b = rotTable->localEulerAngles().y;
        // Brings the angle into RopeHeading's range, for example 350 to -10.
        if (b > 180) b -= 360;
        float c = std::fabs(a - b);
        if (c < ReleaseWithin) {
            rotating = Done;
            m->isTying = false;
            if (ropeEnd) ropeEnd->SetParent(stage ? &stage->transform() : nullptr, true);
            ropeEnd = nullptr;
        } else {
            rotTable->Rotate({0, TurnStep(a, b), 0});
        }
    }
    // Not an else branch, so sinking starts in the step of the release. From y = 0 the parent
    // reaches -18 after 18 steps.
    if (rotating == Done) {
        if (engine::Transform* p = transform().parent()) {
            engine::Vec3 lp = p->localPosition();
            if (lp.y > SinkTo) p->SetLocalPosition({lp.x, lp.y - 1, lp.z});
        }
    }
}

}  // namespace game

#include "game/rope/RopeFixing.h"

#include <cmath>

#include "game/stage/PinMotion.h"
#include "game/rope/RopeManager.h"
#include "game/stage/StageRun.h"

namespace game {

bool RopeFixing::IsTurntablePin() const { return rotTable != nullptr; }

bool RopeFixing::IsRopeEnd(const engine::GameObject& g) const {
    RopeManager* m = rope.Get();
    engine::Transform* end = m && m->rope ? m->rope->endAttachment() : nullptr;
    return end ? &end->gameObject() == &g : g.name() == "End";
}

void RopeFixing::Start() {
    run = GetComponentInParent<StageRun>();
    stage = run ? &run->gameObject() : nullptr;
    rope = stage ? stage->GetComponentInChildren<RopeManager>(true) : nullptr;
    if (!rotTable && name().find("Rotate") != std::string::npos && transform().parent())
        rotTable = transform().parent()->parent();
}

void RopeFixing::OnTriggerEnter(engine::Collider& other) {
    StageRun* m = run.Get();
    engine::GameObject& g = other.gameObject();
    if (!m || m->isTying() || rotating != Idle || !IsRopeEnd(g)) return;
    if (engine::Transform* p = transform().parent())
        if (PinMotion* motion = p->gameObject().GetComponent<PinMotion>()) motion->Stop();
    engine::Vec3 pin = transform().position();
    g.transform().SetPosition({pin.x, g.transform().position().y, pin.z});
    if (IsTurntablePin()) {
        rotating = Turning;
        ropeEnd = &g.transform();
        g.transform().SetParent(&transform(), true);
        m->EndFixed(false);
    } else {
        m->EndFixed(true);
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
    float cosA = std::clamp(d.z / len, -1.0f, 1.0f);
    float a = std::acos(cosA) * engine::Rad2Deg;
    return d.x < 0 ? -a : a;
}

float RopeFixing::TurnStep(float a, float b) {
    float c = std::fabs(a - b);
    return c <= 180 ? (a - b) * TurnGain : -(a - b) * TurnGain;
}

void RopeFixing::FixedUpdate() {
    StageRun* m = run.Get();
    if (rotating == Turning && m && !m->isTorn() && rotTable) {
        RopeManager* rm = rope.Get();
        float a = rm && rm->rope ? RopeHeading(*rm->rope) : 0;
        float b = rotTable->localEulerAngles().y;
        if (b > 180) b -= 360;
        float c = std::fabs(a - b);
        if (c < ReleaseWithin) {
            rotating = Done;
            m->EndReleased();
            if (ropeEnd) ropeEnd->SetParent(stage ? &stage->transform() : nullptr, true);
            ropeEnd = nullptr;
        } else {
            rotTable->Rotate({0, TurnStep(a, b), 0});
        }
    }
    if (rotating == Done) {
        if (engine::Transform* p = transform().parent()) {
            engine::Vec3 lp = p->localPosition();
            if (lp.y > SinkTo) p->SetLocalPosition({lp.x, lp.y - 1, lp.z});
        }
    }
}

}  // namespace game

/*
 * Lets a pin take the rope's end, whether its own trigger or the drag controller offers it. Both
 * routes meet in Take, which snaps the end onto the pin and tells the StageRun. A plain pin is
 * finished there; a turntable pin carries the end while FixedUpdate turns the table towards the
 * rope's heading, then releases the end and sinks.
 */
#include "game/rope/RopeFixing.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "game/stage/PinMotion.h"
#include "game/rope/RopeManager.h"
#include "game/stage/StageRun.h"

namespace game {

bool RopeFixing::IsTurntablePin() const { return rotTable != nullptr; }

// The rope's own attachment decides when there is one; the name counts only without it.
bool RopeFixing::IsRopeEnd(const engine::GameObject& g) const {
    RopeManager* m = rope.Get();
    engine::Transform* end = m && m->rope ? m->rope->endAttachment() : nullptr;
    return end ? &end->gameObject() == &g : g.name() == "End";
}

void RopeFixing::Start() {
    run = GetComponentInParent<StageRun>();
    stage = run ? &run->gameObject() : nullptr;
    rope = stage ? stage->GetComponentInChildren<RopeManager>(true) : nullptr;
    // An unassigned table is taken from the pin's grandparent, and only for names containing
    // "Rotate".
    if (!rotTable && name().find("Rotate") != std::string::npos && transform().parent())
        rotTable = transform().parent()->parent();
}

void RopeFixing::OnTriggerEnter(engine::Collider& other) { Take(other.gameObject()); }

// Without a StageRun nothing can be taken. A turntable pin leaves Idle when it takes the end,
// which bars a second take while it turns or sinks.
bool RopeFixing::CanTake() const {
    StageRun* m = run.Get();
    return m && !m->isTying() && rotating == Idle;
}

bool RopeFixing::Take(engine::GameObject& g) {
    StageRun* m = run.Get();
    if (!CanTake() || !IsRopeEnd(g)) return false;
    // The parent's motion is stopped before the pin's position is read for the snap. The end keeps
    // its own height.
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
    return true;
}

float RopeFixing::GroundDistance(engine::Vec3 p) const {
    engine::Vec3 c = transform().position();
    return engine::Vec2{p.x - c.x, p.z - c.z}.Length();
}

float RopeFixing::GroundDistance(engine::Vec3 a, engine::Vec3 b) const {
    engine::Vec3 c = transform().position();
    float dx = b.x - a.x, dz = b.z - a.z;
    float len2 = dx * dx + dz * dz;
    // Projects the pin onto the path and clamps to its ends. From (0, 0) to (4, 0) with the pin at
    // (1, 2), t is 4 / 16 = 0.25 and the distance 2. A path of no length measures from a.
    float t = len2 > 0 ? ((c.x - a.x) * dx + (c.z - a.z) * dz) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return GroundDistance({a.x + dx * t, a.y, a.z + dz * t});
}

float RopeFixing::TouchRadius(const engine::GameObject& end) const {
    auto radius = [](const engine::GameObject& g) {
        auto* s = g.GetComponent<engine::SphereCollider>();
        return s ? s->WorldGeometry().radius : 0.0f;
    };
    return radius(gameObject()) + radius(end);
}

// Degrees from +z on the ground, positive towards +x, pointing from element 10's first particle to
// element 0's: (1, 1) in x and z gives 45, (-1, 1) gives -45. A rope too short or without
// horizontal extent gives 0.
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

// Picks the shorter way round: for a = 170 and b = -170 the difference is 340, so the step is
// negative, passing -180 to reach 170.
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
        // Brings the table's angle into the heading's range, so 350 compares as -10.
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
    // Not an else: sinking starts in the same step as the release. The parent drops 1 unit per
    // step until its height is no longer above SinkTo.
    if (rotating == Done) {
        if (engine::Transform* p = transform().parent()) {
            engine::Vec3 lp = p->localPosition();
            if (lp.y > SinkTo) p->SetLocalPosition({lp.x, lp.y - 1, lp.z});
        }
    }
}

}  // namespace game

/*
 * Wraps a RopeSimulation that is built lazily. Most accessors call EnsureBuilt first, which lays
 * out a path, builds sim_ from the serialized settings and pins the attached ends, then they
 * forward to sim_. A failed build is remembered, and the scalar queries then return zero.
 * LiveAttachment and IgnoresCollider work on the attachment transforms alone and do not trigger a
 * build.
 */
#include "engine/rope/Rope.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/rope/RopeCursor.h"
#include "engine/rope/RopeSolver.h"

namespace engine {

void Rope::Awake() {
    // With neither an attachment nor a path, the build waits for first use, so ends set after
    // Awake still shape the layout.
    if (startAttachment_ || endAttachment_ || path_.size() >= 2) EnsureBuilt();
}

bool Rope::EnsureBuilt() const {
    if (built_) return true;
    // Failure is final for this component: later calls return here without another attempt or
    // another log entry.
    if (buildFailed_) return false;
    std::vector<Vec3> path = path_;
    if (path.size() < 2) {
        const Vec3 origin =
            startAttachment_ ? startAttachment_->position() : transform().position();
        Vec3 end;
        if (endAttachment_) {
            end = endAttachment_->position();
        } else {
            // No end object: lay the rope out along the object's right axis.
            float len = length_ > 0 ? length_ : 1.0f;
            end = origin + transform().right() * len;
        }
        path = {origin, end};
        // A rope longer than the gap between its ends is laid out slack, bent sideways at
        // its middle, so its elements start at rest length instead of compressed.
        float gap = Distance(origin, end);
        if (length_ > gap * 1.001f && gap > 1e-4f) {
            // It hangs along gravity where there is some, else it bends in the floor's plane.
            Vec3 dir = (end - origin) / gap;
            RopeSolver* s = solver();
            Vec3 g = s ? s->gravity() : Vec3{};
            // Keeps only the part of gravity across the rope. It is near zero without gravity or
            // when the rope hangs vertically; in the vertical case the cross product with up
            // vanishes too, and the object's right axis decides.
            Vec3 side = g - dir * Dot(g, dir);
            if (side.SqrMagnitude() < 1e-6f) side = Cross(Vec3::Up(), dir);
            if (side.SqrMagnitude() < 1e-6f) side = transform().right();
            side = side.Normalized();
            float half = length_ * 0.5f, halfGap = gap * 0.5f;
            // Pythagoras on half the rope: length 5 over a gap of 3 gives sqrt(2.5² - 1.5²) = 2,
            // so the two legs of 2.5 add up to 5.
            float sag = std::sqrt(std::max(0.0f, half * half - halfGap * halfGap));
            path = {origin, origin + dir * halfGap + side * sag, end};
        }
    }
    // This replaces the placeholder simulation, settings included, so compliance and damping must
    // be copied in afterwards.
    sim_ = RopeSimulation(particleCapacity_);
    sim_.settings.compliance = compliance_;
    sim_.settings.damping = damping_;
    if (!sim_.Build(path, length_, resolution_, particleMass_, particleRadius_)) {
        Log::ErrorF("Rope on \"{0}\" could not be built", gameObject().name());
        buildFailed_ = true;
        return false;
    }
    // Attaching needs the particle indices that Build creates, so it comes after a successful
    // build.
    if (startAttachment_) sim_.Attach(sim_.firstParticle(), startAttachment_->position());
    if (endAttachment_) sim_.Attach(sim_.lastParticle(), endAttachment_->position());
    built_ = true;
    return true;
}

float Rope::restLength() const { return EnsureBuilt() ? sim_.restLength() : 0.0f; }
float Rope::CalculateLength() const { return EnsureBuilt() ? sim_.MeasuredLength() : 0.0f; }
float Rope::minLength() const { return EnsureBuilt() ? sim_.minLength() : 0.0f; }
float Rope::maxLength() const { return EnsureBuilt() ? sim_.maxLength() : 0.0f; }
int Rope::activeParticleCount() const { return EnsureBuilt() ? sim_.activeParticleCount() : 0; }
int Rope::pieceCount() const { return EnsureBuilt() ? sim_.pieceCount() : 0; }

const std::vector<RopeElement>& Rope::elements() const {
    EnsureBuilt();
    return sim_.elements();
}

Vec3 Rope::GetParticlePosition(int particle) const {
    // An inactive particle, like a rope that failed to build, reads as the zero vector.
    if (!EnsureBuilt() || !sim_.IsParticleActive(particle)) return {};
    return sim_.position(particle);
}

std::vector<RopeCursor*> Rope::cursors() const { return gameObject().GetComponents<RopeCursor>(); }

bool Rope::Tear(int element) { return EnsureBuilt() && sim_.Tear(element); }

void Rope::RebuildConstraints() {
    if (EnsureBuilt()) sim_.RebuildConstraints();
}

void Rope::SetCompliance(float c) {
    // The finite test also catches NaN, which would pass a plain comparison with zero. A refused
    // value leaves the old compliance in place.
    if (!std::isfinite(c) || c < 0) {
        Log::ErrorF("Rope on \"{0}\": refused compliance {1}", gameObject().name(), c);
        return;
    }
    compliance_ = c;
    // Both copies are written: the field feeds a build still to come, the setting acts on a
    // simulation already running.
    sim_.settings.compliance = c;
}

RopeSimulation& Rope::simulation() {
    EnsureBuilt();
    return sim_;
}

const RopeSimulation& Rope::simulation() const {
    EnsureBuilt();
    return sim_;
}

RopeSolver* Rope::solver() const { return GetComponentInParent<RopeSolver>(); }

float Rope::ChangeLengthAt(float position, float newLength) {
    return EnsureBuilt() ? sim_.ChangeLength(position, newLength) : 0.0f;
}

const Transform* Rope::LiveAttachment(Transform*& t, WeakRef<GameObject>& watch) const {
    // The address of t tells which end is meant, so callers must pass the member itself, not a
    // copy of the pointer.
    const Transform*& seen = &t == &startAttachment_ ? startSeen_ : endSeen_;
    if (t != seen) {
        // A newly set attachment: its object is alive now; watch it from here on.
        seen = t;
        watch = t ? WeakRef<GameObject>(&t->gameObject()) : WeakRef<GameObject>();
    }
    // The weak reference is asked instead of the transform, which may already be gone. Clearing
    // both pointers lets a later attachment count as new.
    if (t && !watch) {
        t = nullptr;  // destroyed: the particle is let go
        seen = nullptr;
    }
    return t;
}

bool Rope::IgnoresCollider(const Transform& t) const {
    for (const Transform* a : {startAttachment_, endAttachment_})
        if (a && (&t == a || t.IsChildOf(*a))) return true;
    return false;
}

}  // namespace engine

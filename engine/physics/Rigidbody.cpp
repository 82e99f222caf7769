/*
 * Keeps a body's settings and passes each change to the physics world it is registered with.
 * Setters store the value first and then notify the world. Velocity reads come from the world
 * while registered and from the stored fields otherwise, so a velocity set before enabling is kept
 * here.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

namespace engine {

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (world_) world_->RemoveBody(*this);
}

void Rigidbody::Changed() {
    if (world_) world_->BodyChanged(*this);
}

void Rigidbody::SetMass(float m) {
    // NaN compares false with everything, so m <= 0 alone would let it through.
    if (!std::isfinite(m) || m <= 0) {
        Log::ErrorF("Rigidbody on \"{0}\": refused mass {1}", gameObject().name(), m);
        return;
    }
    if (mass_ == m) return;
    mass_ = m;
    Changed();
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    velocity_ = angularVelocity_ = Vec3{};
    Changed();
}

void Rigidbody::SetUseGravity(bool g) {
    if (useGravity_ == g) return;
    useGravity_ = g;
    Changed();
}

void Rigidbody::SetDrag(float d) {
    // Negative drag clamps to 0 (-2 becomes 0), while a non-finite value keeps the old one.
    drag_ = std::isfinite(d) ? std::max(0.0f, d) : drag_;
    Changed();
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::isfinite(d) ? std::max(0.0f, d) : angularDrag_;
    Changed();
}

void Rigidbody::SetConstraints(int flags) {
    if (constraints_ == flags) return;
    // Replaces the whole set: freezing Y position plus all rotation takes 4 | 112 = 116.
    constraints_ = flags;
    Changed();
}

Vec3 Rigidbody::velocity() const { return world_ ? world_->BodyVelocity(*this) : velocity_; }

Vec3 Rigidbody::angularVelocity() const {
    return world_ ? world_->BodyAngularVelocity(*this) : angularVelocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
    if (!v.IsFinite()) {
        Log::ErrorF("Rigidbody on \"{0}\": refused a non-finite velocity", gameObject().name());
        return;
    }
    velocity_ = v;
    // The world takes both velocities together, so the current angular one is read back and passed
    // along unchanged.
    if (world_) world_->SetBodyVelocity(*this, v, angularVelocity());
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    if (!w.IsFinite()) {
        Log::ErrorF("Rigidbody on \"{0}\": refused a non-finite angular velocity",
                    gameObject().name());
        return;
    }
    angularVelocity_ = w;
    if (world_) world_->SetBodyVelocity(*this, velocity(), w);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    return world_ ? world_->BodyCenterOfMass(*this) : transform().position();
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
    // Spin adds w x r, with r measured from the centre of mass: 2 rad/s at 3 units perpendicular
    // to the axis adds 6 units/s.
    return velocity() + Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    // Unlike velocities, forces are not stored: while unregistered the call does nothing.
    if (world_) world_->ApplyToBody(*this, f, Vec3{}, false, false, mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
    if (world_) world_->ApplyToBody(*this, f, worldPoint, true, false, mode);
}

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    if (world_) world_->ApplyToBody(*this, t, Vec3{}, false, true, mode);
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddBody(*this); }

void Rigidbody::OnDisable() {
    if (world_) world_->RemoveBody(*this);
}

}  // namespace engine

/*
 * Keeps the settings of a collider, tells the physics world when they change and turns them into
 * world-space shapes. Enabling registers the collider, and disabling or destroying it takes it out
 * again; world_ is set in between, and while it is null the setters just store their value. A
 * changed setting marks the Bullet shape as stale, and the world rebuilds it at its next sync.
 * WorldGeometry reads the transform afresh on each call.
 */
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

Vec3 AbsScale(const Transform& t) {
    Vec3 s = t.lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

}  // namespace

Collider::Collider() = default;

Collider::~Collider() {
    // The world holds pointers to this object, so they must go before its memory does.
    if (world_) world_->RemoveCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
    // Setting the same value again must not cost a shape rebuild.
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider::SetMaterial(PhysicMaterial* m) {
    if (material_ == m) return;
    material_ = m;
    // Contacts read the material when they form; existing ones are dropped to re-form.
    if (world_) world_->ColliderMaterialChanged(*this);
}

void Collider::SetCenter(const Vec3& c) {
    if (center_ == c) return;
    center_ = c;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (world_) world_->ColliderChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Starts at the collider's own object, so a body there wins over one higher up. A disabled
    // body is passed over and the search goes on.
    for (const Transform* t = &transform(); t; t = t->parent()) {
        for (auto& c : t->gameObject().components()) {
            auto* rb = ComponentCast<Rigidbody>(c.get());
            if (rb && rb->IsAlive() && rb->isActiveAndEnabled()) return rb;
        }
    }
    return nullptr;
}

Vec3 Collider::GetPointVelocity(const Vec3& worldPoint) const {
    return world_ ? world_->ColliderPointVelocity(*this, worldPoint) : Vec3{};
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(*this); }

void Collider::OnDisable() {
    if (world_) world_->RemoveCollider(*this);
}

// ---- shapes ----

void BoxCollider::SetSize(const Vec3& s) {
    if (size_ == s) return;
    size_ = s;
    ShapeChanged();
}

ColliderGeometry BoxCollider::WorldGeometry() const {
    const Transform& t = transform();
    Vec3 s = AbsScale(t);
    // Absolute values keep a mirrored box positive: size 2 at scale -3 gives 2 * 3 * 0.5 = 3.
    Vec3 half{std::fabs(size_.x) * s.x * 0.5f, std::fabs(size_.y) * s.y * 0.5f,
              std::fabs(size_.z) * s.z * 0.5f};
    return ColliderGeometry::Box(t.TransformPoint(center()), half, t.rotation());
}

void SphereCollider::SetRadius(float r) {
    if (radius_ == r) return;
    radius_ = r;
    ShapeChanged();
}

ColliderGeometry SphereCollider::WorldGeometry() const {
    const Transform& t = transform();
    Vec3 s = AbsScale(t);
    // The largest factor keeps it a sphere: radius 0.5 at scale (1, 2, 3) gives 1.5.
    float k = std::max(s.x, std::max(s.y, s.z));
    return ColliderGeometry::Sphere(t.TransformPoint(center()), std::fabs(radius_) * k);
}

void CapsuleCollider::SetRadius(float r) {
    if (radius_ == r) return;
    radius_ = r;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    if (height_ == h) return;
    height_ = h;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // Clamped because the value indexes vectors in WorldGeometry; 5 becomes 2.
    axis = axis < 0 ? 0 : (axis > 2 ? 2 : axis);
    if (direction_ == axis) return;
    direction_ = axis;
    ShapeChanged();
}

ColliderGeometry CapsuleCollider::WorldGeometry() const {
    const Transform& t = transform();
    Vec3 s = AbsScale(t);
    const int d = direction_;
    const float along = s[d];
    const float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
    const float r = std::fabs(radius_) * across;
    // Half the inner segment: height 2 and radius 0.5 at scale 1 give 1 - 0.5 = 0.5. A height
    // below twice the radius gives 0, a sphere.
    const float half = std::max(0.0f, std::fabs(height_) * along * 0.5f - r);
    Vec3 axis{};
    axis[d] = 1.0f;
    Vec3 c = t.TransformPoint(center());
    Vec3 dir = t.rotation() * axis;
    ColliderGeometry g = ColliderGeometry::Capsule(c - dir * half, c + dir * half, r);
    g.rotation = t.rotation();
    return g;
}

}  // namespace engine

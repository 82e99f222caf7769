#pragma once
// Colliders: box, sphere and capsule shapes on scene objects. A collider with a Rigidbody on
// its object or a parent moves with that body; any other collider is static and follows its
// transform every physics step (a turning turntable carries its pins). A trigger collider
// has no physical response: it reports OnTriggerEnter once when an overlap begins, and rope
// contacts with it are reported but not resolved.
//
// While enabled, every collider has an index in the world's collider list
// (PhysicsWorld::colliders()); rope contact reports name colliders by that index.
#include <memory>

#include "engine/core/Reflection.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);

    // The material in use; null means PhysicMaterial::DefaultFriction and no bounce.
    PhysicMaterial* material() const { return material_; }
    void SetMaterial(PhysicMaterial* m);
    float friction() const {
        return material_ ? material_->friction : PhysicMaterial::DefaultFriction;
    }
    float bounciness() const { return material_ ? material_->bounciness : 0.0f; }

    // Centre of the shape in the object's local space. May change at run time.
    Vec3 center() const { return center_; }
    void SetCenter(const Vec3& c);

    // Index in the world's collider list; -1 while disabled.
    int index() const { return index_; }
    // The enabled Rigidbody on this object or its nearest parent that has one.
    Rigidbody* attachedRigidbody() const;
    // The shape in world space now, from the transform (scale included).
    virtual ColliderGeometry WorldGeometry() const = 0;
    // Velocity of the surface at a world point: the body's, or the transform's motion over
    // the last physics step for colliders without a body.
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;

    static void Reflect(TypeTable<Collider>& t) {
        t.Field("isTrigger", &Collider::isTrigger_);
        t.Field("material", &Collider::material_);
        t.Field("center", &Collider::center_);
    }

    void OnEnable() override;
    void OnDisable() override;
    unsigned UsedCallbacks() const override { return 0; }

protected:
    // Derived shapes call this when their size changes.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    bool isTrigger_ = false;
    PhysicMaterial* material_ = nullptr;
    Vec3 center_{};
    PhysicsWorld* world_ = nullptr;  // set while registered
    int index_ = -1;
    long long id_ = 0;  // unique per registration, for overlap bookkeeping
};

class BoxCollider final : public Collider {
public:
    // Full size along the local axes, before the transform's scale.
    Vec3 size() const { return size_; }
    void SetSize(const Vec3& s);
    ColliderGeometry WorldGeometry() const override;

    static void Reflect(TypeTable<BoxCollider>& t) {
        t.Base<Collider>();
        t.Field("size", &BoxCollider::size_);
    }

private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    ColliderGeometry WorldGeometry() const override;

    static void Reflect(TypeTable<SphereCollider>& t) {
        t.Base<Collider>();
        t.Field("radius", &SphereCollider::radius_);
    }

private:
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    // Total height including both caps (never less than twice the radius in effect).
    float height() const { return height_; }
    void SetHeight(float h);
    // Local axis of the capsule: 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void SetDirection(int axis);
    ColliderGeometry WorldGeometry() const override;

    static void Reflect(TypeTable<CapsuleCollider>& t) {
        t.Base<Collider>();
        t.Field("radius", &CapsuleCollider::radius_);
        t.Field("height", &CapsuleCollider::height_);
        t.Field("direction", &CapsuleCollider::direction_);
    }

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine

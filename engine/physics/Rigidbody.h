#pragma once
// A rigid body simulated by the physics world. Its shape is the union of the enabled,
// non-trigger colliders on its object and on children that have no Rigidbody of their own.
// Dynamic bodies write their pose back to the transform after every physics step; moving
// the transform of a dynamic body from code teleports it (its velocity is kept). Kinematic
// bodies follow their transform and push dynamic ones, but nothing pushes them.
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;

enum class ForceMode {
    Force,           // continuous, mass-dependent: applied over the next step
    Acceleration,    // continuous, ignores mass
    Impulse,         // instant, mass-dependent
    VelocityChange,  // instant, ignores mass
};

// Freeze flags, combinable with |.
enum RigidbodyConstraints : int {
    FreezeNone = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
};

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float m);  // values <= 0 or non-finite are refused (logged)
    bool isKinematic() const { return isKinematic_; }
    // Switchable at run time; turning dynamic starts from rest.
    void SetKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool g);
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    int constraints() const { return constraints_; }
    void SetConstraints(int flags);

    // Linear velocity (units/s) and angular velocity (radians/s, world axes).
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);
    Vec3 worldCenterOfMass() const;
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;

    // Forces and impulses act on dynamic bodies only; forces are cleared after each step.
    void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& f, const Vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& t, ForceMode mode = ForceMode::Force);

    static void Reflect(TypeTable<Rigidbody>& t) {
        t.Field("mass", &Rigidbody::mass_);
        t.Field("isKinematic", &Rigidbody::isKinematic_);
        t.Field("useGravity", &Rigidbody::useGravity_);
        t.Field("drag", &Rigidbody::drag_);
        t.Field("angularDrag", &Rigidbody::angularDrag_);
        t.Field("constraints", &Rigidbody::constraints_);
    }

    void OnEnable() override;
    void OnDisable() override;
    unsigned UsedCallbacks() const override { return 0; }

private:
    friend class PhysicsWorld;
    void Changed();
    float mass_ = 1.0f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    int constraints_ = FreezeNone;
    // Values kept while the body is not in the world yet.
    Vec3 velocity_{}, angularVelocity_{};
    PhysicsWorld* world_ = nullptr;  // set while registered
    void* body_ = nullptr;           // the world's record of this body
};

}  // namespace engine

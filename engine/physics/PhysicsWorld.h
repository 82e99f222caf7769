#pragma once
// The physics world: one Bullet world per engine World, stepped once per physics step
// (0.02 s, never substepped). Reached through PhysicsWorld::Get(), which also installs the
// trigger step. Per physics step:
//   100  PhysicsWorld: static and kinematic colliders take their transforms' poses, Bullet
//        steps once, dynamic bodies write their poses back, non-finite bodies are reset
//   200  the rope (engine/rope)
//   300  PhysicsTriggerStep: OnTriggerEnter for every overlap that began this step
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"

namespace engine {

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

class PhysicsWorld final : public System {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current world's physics (created, with its trigger step, on first use).
    static PhysicsWorld& Get();
    // The current world's physics if it exists.
    static PhysicsWorld* Find();

    int StepOrder() const override { return 100; }
    void PhysicsStep() override;
    void OnSceneUnload() override;

    Vec3 gravity() const { return gravity_; }
    void SetGravity(const Vec3& g);

    // The world's collider list. An enabled collider keeps its index until it is disabled;
    // free slots are null and are reused, lowest first.
    const std::vector<Collider*>& colliders() const { return colliders_; }
    // The collider at index, or null when the index is free or out of range.
    Collider* ColliderAt(int index) const;

    // Closest non-trigger hit along a ray (direction need not be unit length).
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit);

    long long stepCount() const { return steps_; }

    // Delivers the trigger enters found in this step's overlaps (the trigger step calls it).
    void DeliverTriggerEnters();

    // ---- used by Collider and Rigidbody ----
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderChanged(Collider& c);
    void ColliderMaterialChanged(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void BodyChanged(Rigidbody& b);
    // Body state, valid for registered bodies.
    Vec3 BodyVelocity(const Rigidbody& b) const;
    Vec3 BodyAngularVelocity(const Rigidbody& b) const;
    Vec3 BodyCenterOfMass(const Rigidbody& b) const;
    void SetBodyVelocity(Rigidbody& b, const Vec3& v, const Vec3& w);
    void ApplyToBody(Rigidbody& b, const Vec3& v, const Vec3& worldPoint, bool atPoint, bool torque,
                     ForceMode mode);
    Vec3 ColliderPointVelocity(const Collider& c, const Vec3& worldPoint) const;

    // Applies pending collider and body changes to the Bullet world now (the step does it
    // first; queries call it so they see this frame's changes).
    void SyncStructure();

private:
    struct Impl;
    void RebuildBody(struct BodyRec& b);
    void ResetBody(struct BodyRec& b, const char* when);
    void CollectOverlaps();
    Collider* ColliderOf(const void* bulletObject, int childIndex) const;
    std::unique_ptr<Impl> impl_;
    std::vector<Collider*> colliders_;
    Vec3 gravity_{0, -9.81f, 0};
    long long steps_ = 0;
    long long nextId_ = 0;
};

// Runs after the rope so trigger callbacks see the step's final state.
class PhysicsTriggerStep final : public System {
public:
    int StepOrder() const override { return 300; }
    void PhysicsStep() override;
};

}  // namespace engine

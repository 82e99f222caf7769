#pragma once
// The rope actor: one particle rope, simulated by the RopeSolver on this object or a parent.
// Its first particle is attached to `startAttachment` (the fixed "Start" object) and its
// last to `endAttachment` (the "End" object the player moves); attached particles follow
// those transforms every physics step, and the rope ignores colliders on those two objects
// and their children. The rope is laid out on first use: along `path` (world points) if it
// is given, else straight from the start attachment to the end attachment (without an end
// object: `length` along the object's right axis). A `length` longer than the path leaves
// the rope slack. Clearing an attachment, or destroying its object, lets that end go.
//
// Particle indices are the solver's: contact reports and elements() use the same numbers.
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/rope/RopeCollisionMaterial.h"
#include "engine/rope/RopeSimulation.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {

class RopeSolver;
class RopeCursor;

class Rope final : public Component {
public:
    // ---- length ----
    // The target length; after a cursor's ChangeLength it reads exactly the value applied.
    float restLength() const;
    // Sum of the distances between consecutive particles now (computed on each call).
    float CalculateLength() const;
    float minLength() const;
    float maxLength() const;

    // ---- particles and elements ----
    int activeParticleCount() const;
    int particleCapacity() const { return particleCapacity_; }
    // In order along the rope, from position 0 to position 1.
    const std::vector<RopeElement>& elements() const;
    Vec3 GetParticlePosition(int particle) const;
    // All cursors on this object, in attachment order.
    std::vector<RopeCursor*> cursors() const;

    // ---- attachments ----
    Transform* startAttachment() const { return startAttachment_; }
    Transform* endAttachment() const { return endAttachment_; }
    void SetStartAttachment(Transform* t) { startAttachment_ = t; }  // null: the start is free
    void SetEndAttachment(Transform* t) { endAttachment_ = t; }      // null: the end is free

    // ---- tearing ----
    // Marks the element for cutting between its two particles; returns false for a bad
    // index. The cut takes effect in RebuildConstraints; both pieces keep simulating.
    bool Tear(int element);
    void RebuildConstraints();
    int pieceCount() const;

    // ---- material and settings ----
    RopeCollisionMaterial* collisionMaterial() const { return collisionMaterial_; }
    void SetCollisionMaterial(RopeCollisionMaterial* m) { collisionMaterial_ = m; }
    float compliance() const { return compliance_; }
    void SetCompliance(float c);
    float particleRadius() const { return particleRadius_; }

    // The solver core (tests and tools; game code uses the operations above).
    RopeSimulation& simulation();
    const RopeSimulation& simulation() const;
    RopeSolver* solver() const;

    // Adds or removes rope at a position along the rope (see RopeCursor::ChangeLength).
    float ChangeLengthAt(float position, float newLength);

    static void Reflect(TypeTable<Rope>& t) {
        t.Field("startAttachment", &Rope::startAttachment_);
        t.Field("endAttachment", &Rope::endAttachment_);
        t.Field("path", &Rope::path_);
        t.Field("length", &Rope::length_);
        t.Field("resolution", &Rope::resolution_);
        t.Field("particleCapacity", &Rope::particleCapacity_);
        t.Field("particleRadius", &Rope::particleRadius_);
        t.Field("particleMass", &Rope::particleMass_);
        t.Field("compliance", &Rope::compliance_);
        t.Field("damping", &Rope::damping_);
        t.Field("collisionMaterial", &Rope::collisionMaterial_);
    }

    void Awake() override;
    unsigned UsedCallbacks() const override { return 0; }

    // Lays the rope out now if it has not been yet; false when it cannot be built (logged).
    bool EnsureBuilt() const;
    // Colliders on the attachment objects (or their children) do not touch the rope.
    bool IgnoresCollider(const Transform& colliderObject) const;

private:
    friend class RopeSolver;
    // The attachment if its object still lives; a destroyed object's attachment clears.
    const Transform* LiveAttachment(Transform*& t, WeakRef<GameObject>& watch) const;

    Transform* startAttachment_ = nullptr;
    Transform* endAttachment_ = nullptr;
    std::vector<Vec3> path_;   // world points; empty: start to end attachment
    float length_ = 0;         // initial rest length; 0: the path's length
    float resolution_ = 0.1f;  // element length the rope keeps close to
    int particleCapacity_ = 512;
    float particleRadius_ = 0.05f;
    float particleMass_ = 0.1f;
    float compliance_ = 0;  // stretch per unit tension (1/N); 0: inextensible
    float damping_ = 0;
    RopeCollisionMaterial* collisionMaterial_ = nullptr;

    // Watches the attachment objects, so a destroyed one is noticed, not dereferenced.
    mutable const Transform* startSeen_ = nullptr;
    mutable const Transform* endSeen_ = nullptr;
    WeakRef<GameObject> startWatch_, endWatch_;
    mutable RopeSimulation sim_{1};
    mutable bool built_ = false;
    mutable bool buildFailed_ = false;
};

}  // namespace engine

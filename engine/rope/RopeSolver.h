#pragma once
// The rope solver component: steps the rope actor on its object or its children every
// physics step (step order 200, after rigid bodies), couples it with the physics world's
// colliders and dynamic bodies, and raises one collision report per step.
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "engine/rope/RopeSimulation.h"
#include "engine/scene/Component.h"
#include "engine/scene/World.h"

namespace engine {

class Rope;
class Rigidbody;

class RopeSolver final : public Component {
public:
    // Raised once per simulation step with that step's contacts (particle index, index into
    // PhysicsWorld::colliders()), trigger contacts included. The list is only valid during
    // the call: copy what you keep. A handler may tear the rope or unsubscribe.
    Event<RopeSolver&, const std::vector<RopeContact>&> OnCollision;

    // The latest step's contacts.
    const std::vector<RopeContact>& contacts() const { return contacts_; }
    // The rope this solver steps (the first enabled Rope on this object or its children).
    Rope* rope() const;

    int substeps() const { return substeps_; }
    void SetSubsteps(int n);  // at least 1
    // On, the solver adds substeps beyond `substeps` while the rope's elements turn or
    // stretch fast for their length, and runs a step again when the rope snaps taut within
    // it (long ropes stay stable); off, every step runs exactly `substeps`, which recorded
    // replays depend on.
    bool adaptiveSubsteps() const { return adaptiveSubsteps_; }
    void SetAdaptiveSubsteps(bool on) { adaptiveSubsteps_ = on; }
    Vec3 gravity() const { return gravity_; }
    void SetGravity(const Vec3& g) { gravity_ = g; }

    // One simulation step of dt seconds followed by the collision report. The rope system
    // calls it every physics step.
    void Step(float dt);

    static void Reflect(TypeTable<RopeSolver>& t) {
        t.Field("substeps", &RopeSolver::substeps_);
        t.Field("adaptiveSubsteps", &RopeSolver::adaptiveSubsteps_);
        t.Field("gravity", &RopeSolver::gravity_);
    }

    void OnEnable() override;
    void OnDisable() override;
    unsigned UsedCallbacks() const override { return 0; }

private:
    int substeps_ = 20;
    bool adaptiveSubsteps_ = false;
    Vec3 gravity_{0, -9.81f, 0};
    std::vector<RopeContact> contacts_;
    std::vector<RopeShape> shapes_;
    std::vector<RopeImpulse> impulses_;
    std::vector<Rigidbody*> shapeBodies_;
};

// Steps every enabled RopeSolver in the order they were enabled.
class RopeSystem final : public System {
public:
    int StepOrder() const override { return 200; }
    void PhysicsStep() override;
    void Add(RopeSolver& s);
    void Remove(RopeSolver& s);

private:
    std::vector<RopeSolver*> solvers_;
};

}  // namespace engine

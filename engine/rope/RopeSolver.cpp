/*
 * Steps a rope simulation against the physics world and feeds its reaction back to the bodies.
 * RopeSystem holds the list of enabled solvers, which OnEnable and OnDisable maintain, and its
 * PhysicsStep calls Step on the active ones. Step copies the solver's and the rope's settings into
 * the simulation, updates the end attachments, gathers colliders as shapes, simulates, applies the
 * resulting impulses and raises OnCollision last.
 */
#include "engine/rope/RopeSolver.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/rope/Rope.h"

namespace engine {

Rope* RopeSolver::rope() const {
    for (Rope* r : gameObject().GetComponentsInChildren<Rope>())
        if (r->enabled()) return r;
    return nullptr;
}

void RopeSolver::SetSubsteps(int n) { substeps_ = std::max(1, n); }

void RopeSolver::OnEnable() { World::Current().GetSystem<RopeSystem>().Add(*this); }

void RopeSolver::OnDisable() {
    if (auto* s = World::Current().FindSystem<RopeSystem>()) s->Remove(*this);
}

namespace {

void SyncAttachment(RopeSimulation& sim, int particle, const Transform* t) {
    if (particle < 0) return;
    if (!t) {
        sim.Detach(particle);
        return;
    }
    // A particle that is already attached only has its target moved; Attach is for the first step
    // with a live transform or the first after a Detach.
    if (sim.IsAttached(particle))
        sim.SetAttachmentTarget(particle, t->position());
    else
        sim.Attach(particle, t->position());
}

}  // namespace

void RopeSolver::Step(float dt) {
    Rope* r = rope();
    // Without an enabled, built rope the step ends before any report, and contacts() keeps the
    // earlier list.
    if (!r || !r->EnsureBuilt()) return;
    RopeSimulation& sim = r->sim_;
    RopeSettings& st = sim.settings;
    st.substeps = std::max(1, substeps_);
    st.maxSubstepTravel = adaptiveSubsteps_ ? RopeSettings{}.maxSubstepTravel : 0.0f;
    st.gravity = gravity_;
    st.compliance = r->compliance_;
    st.damping = r->damping_;
    st.friction =
        r->collisionMaterial_ ? r->collisionMaterial_->friction : RopeCollisionMaterial{}.friction;

    SyncAttachment(sim, sim.firstParticle(),
                   r->LiveAttachment(r->startAttachment_, r->startWatch_));
    SyncAttachment(sim, sim.lastParticle(), r->LiveAttachment(r->endAttachment_, r->endWatch_));

    shapes_.clear();
    shapeBodies_.clear();
    if (PhysicsWorld* pw = PhysicsWorld::Find()) {
        for (Collider* c : pw->colliders()) {
            if (!c || !c->isActiveAndEnabled() || r->IgnoresCollider(c->transform())) continue;
            RopeShape s;
            s.geometry = c->WorldGeometry();
            // Skipped colliders make shape and collider indices differ: if collider 0 is ignored,
            // collider 1 becomes shape 0. Contacts report the collider index, impulses the shape
            // index.
            s.collider = c->index();
            s.trigger = c->isTrigger();
            s.friction = c->friction();
            Rigidbody* rb = c->isTrigger() ? nullptr : c->attachedRigidbody();
            if (rb) {
                s.linearVelocity = rb->velocity();
                s.angularVelocity = rb->angularVelocity();
                s.centerOfMass = rb->worldCenterOfMass();
                s.dynamic = !rb->isKinematic();
                s.mass = rb->mass();
            } else {
                s.linearVelocity = c->GetPointVelocity(s.geometry.center);
                s.centerOfMass = s.geometry.center;
            }
            shapes_.push_back(s);
            // Pushed together with shapes_ so that imp.shape indexes both lists. Triggers and
            // colliders with no body or a kinematic one get null and receive no impulse.
            shapeBodies_.push_back(s.dynamic ? rb : nullptr);
        }
    }
    sim.Step(dt, shapes_, contacts_, impulses_);
    for (const RopeImpulse& imp : impulses_) {
        Rigidbody* rb = shapeBodies_[static_cast<size_t>(imp.shape)];
        if (!rb) continue;
        rb->AddForce(imp.linear, ForceMode::Impulse);
        rb->AddTorque(imp.angular, ForceMode::Impulse);
    }
    OnCollision.Raise(*this, contacts_);
}

void RopeSystem::Add(RopeSolver& s) {
    if (std::find(solvers_.begin(), solvers_.end(), &s) == solvers_.end()) solvers_.push_back(&s);
}

void RopeSystem::Remove(RopeSolver& s) { std::erase(solvers_, &s); }

void RopeSystem::PhysicsStep() {
    // Weak references in a copy of the list let a collision handler enable, disable or destroy
    // solvers during the pass; one added now waits for the next step.
    std::vector<WeakRef<RopeSolver>> snapshot(solvers_.begin(), solvers_.end());
    for (auto& w : snapshot) {
        RopeSolver* s = w.Get();
        if (!s || !s->isActiveAndEnabled()) continue;
        SafeCall("rope step", [&] { s->Step(Time::FixedDeltaTime); });
    }
}

}  // namespace engine

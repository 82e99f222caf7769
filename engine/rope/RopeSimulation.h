#pragma once
// The rope solver core: one particle rope, independent of scene objects, so tests and
// benchmarks drive it directly. The Rope component owns one and feeds it the world.
//
// Particles live in fixed-capacity arrays; a particle index is stable while the particle is
// in use (the contact reports and the structural elements name particles by it). Elements
// are kept in order along the rope, from its start to its end; consecutive elements that
// share a particle form one piece, and a tear splits a piece in two.
//
// Each step runs at least `substeps` small XPBD steps, more while its elements turn or
// stretch fast for their length (RopeSettings). In each, every piece's distance constraints
// are solved together in one linear pass (a tridiagonal solve along the piece, by halving
// for pieces of 16 elements or more: ChainSolve.h), so a long rope under load stays close
// to its rest length; then particle-versus-collider contacts
// are projected, with friction. Contacts use the separating plane found at the start of the
// step, so a particle cannot cross a thin collider however far it moves within the step.
// Contacts are reported as they stand at the end of the step, one per particle and
// collider. Same inputs give bit-identical results (no fused multiply-add, no
// reassociation, so every machine and vector width agrees).
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/rope/ChainSolve.h"

namespace engine {

// One structural element: a distance constraint between consecutive particles.
struct RopeElement {
    int particle1 = -1;
    int particle2 = -1;
    float restLength = 0;
};

// A rope particle touching a collider at the end of a step.
struct RopeContact {
    int particle = -1;   // particle index
    int collider = -1;   // index into the world's collider list (RopeShape::collider)
    float distance = 0;  // surface gap: centre distance to the surface minus the radius
    Vec3 point;          // closest surface point
    Vec3 normal;         // outward surface normal
};

// A collider as the rope sees it for one step.
struct RopeShape {
    ColliderGeometry geometry;
    int collider = -1;      // reported in contacts
    bool trigger = false;   // reported, never resolved
    float friction = 0.6f;  // the collider's material; averaged with the rope's
    // Surface motion, for friction against moving colliders.
    Vec3 linearVelocity, angularVelocity, centerOfMass;
    // A dynamic body receives the contacts' reaction impulses (RopeImpulse); mass > 0.
    bool dynamic = false;
    float mass = 0;
};

// The reaction of one step's contacts on a dynamic shape: apply both to its body.
struct RopeImpulse {
    int shape = -1;  // index into the shapes passed to Step
    Vec3 linear;     // impulse through the centre of mass
    Vec3 angular;    // angular impulse about the centre of mass
};

struct RopeSettings {
    // The least substeps per step. The solver adds substeps while neighbouring particles
    // would move more than maxSubstepTravel element lengths relative to each other in one
    // (the rope's common motion costs nothing), and runs a step again from its start with
    // twice the substeps when the elements' mean strain grows by 0.2 % more than in the
    // step before (a slack rope snapping taut), while that helps; up to maxSubsteps. 0: exactly `substeps`, every
    // step. lastSubsteps() tells how many the latest step kept.
    int substeps = 20;
    float maxSubstepTravel = 0.2f;
    int maxSubsteps = 200;
    int iterations = 1;  // constraint passes per substep
    Vec3 gravity{0, -9.81f, 0};
    // Stretch per unit of tension (1/N), independent of the element length: 0 is as stiff as
    // the solver goes (it never drops below 1e-6, so a rope held taut between two ends that
    // are too far apart settles instead of jittering).
    float compliance = 0;
    float damping = 0;            // velocity damping, per second
    float friction = 0.3f;        // the rope's own material
    float contactOffset = 0.01f;  // gaps up to this are still reported as contacts
    // Largest velocity change one step of rope contacts gives a dynamic body, so a rope
    // that is pulled tight at once cannot fling what it is wrapped around.
    float maxBodySpeedChange = 5.0f;
};

class RopeSimulation {
public:
    explicit RopeSimulation(int capacity = 512);

    RopeSettings settings;

    // Lays out a rope of the given rest length along a polyline (at least two points),
    // with elements close to `resolution` long. A length of 0 takes the polyline's length.
    // Returns false (nothing built) on a degenerate path or bad values.
    bool Build(const std::vector<Vec3>& path, float length, float resolution, float particleMass,
               float particleRadius);
    bool built() const { return !elements_.empty(); }

    int capacity() const { return capacity_; }
    int activeParticleCount() const { return active_; }
    float resolution() const { return resolution_; }
    float particleRadius() const { return radius_; }
    bool IsParticleActive(int i) const { return i >= 0 && i < capacity_ && used_[i]; }

    const std::vector<RopeElement>& elements() const { return elements_; }
    // The rope's target length; after ChangeLength it reads exactly the value applied.
    float restLength() const { return restLength_; }
    // Sum of the distances between consecutive particles of every element, now.
    float MeasuredLength() const;
    // Shortest and longest rest lengths ChangeLength accepts.
    float minLength() const { return resolution_; }
    float maxLength() const { return resolution_ * static_cast<float>(capacity_ - 1); }

    Vec3 position(int i) const { return x_[i]; }
    Vec3 velocity(int i) const { return v_[i]; }
    float inverseMass(int i) const { return w_[i]; }
    void SetPosition(int i, const Vec3& p);  // teleports; the velocity is kept
    void SetVelocity(int i, const Vec3& v);
    void SetInverseMass(int i, float w);  // 0 = immovable

    // First particle of the first element and second particle of the last one.
    int firstParticle() const;
    int lastParticle() const;

    // Pins a particle to a target that moves smoothly over the next step (the rope's
    // attachments to its end objects). A non-finite target is refused (logged).
    void Attach(int particle, const Vec3& target);
    void SetAttachmentTarget(int particle, const Vec3& target);
    void Detach(int particle);
    bool IsAttached(int particle) const;

    // Adds or removes rope in the element at `position` along the rope (0 start, 1 end) so
    // that the rest length becomes newLength: elements there grow or shrink and particles
    // are inserted or removed next to them, keeping elements within 0.5 and 1.5 times the
    // resolution. Values outside [minLength, maxLength] are clamped (logged). Returns the
    // rest length now in effect.
    float ChangeLength(float position, float newLength);

    // Marks an element to be cut between its two particles; RebuildConstraints applies
    // the marked cuts (element indices stay valid until then). Returns false for a bad index.
    bool Tear(int element);
    void RebuildConstraints();
    // Number of separate pieces (1 for an intact rope).
    int pieceCount() const { return static_cast<int>(pieces_.size()); }

    // Advances one step of dt seconds against the given shapes. Contacts at the end of the
    // step (one per particle and collider) go to `contacts`, reactions on dynamic shapes to
    // `impulses`; both are cleared first.
    void Step(float dt, const std::vector<RopeShape>& shapes, std::vector<RopeContact>& contacts,
              std::vector<RopeImpulse>& impulses);

    // Particles found non-finite (and reset) over the rope's life; each case is logged once.
    int nonFiniteResets() const { return nonFiniteResets_; }
    int lastSubsteps() const { return lastSubsteps_; }
    // The same with the substeps of runs that were started over (see Step).
    int lastSubstepsRun() const { return lastSubstepsRun_; }

private:
    struct Piece {
        int first, count;  // a run of connected elements
    };
    // A particle and a shape that may touch this step, with the separating plane found at
    // the start of the step: n . x >= offset keeps the particle outside the shape.
    struct Candidate {
        int particle, shape;
        Vec3 normal, point, surfaceVelocity;
        float offset, friction, distance;
    };
    int Allocate();
    void Release(int i);
    void RebuildPieces();
    int ElementAt(float position) const;
    void SplitElement(int e, float firstLength);
    bool MergeElement(int& e);
    void ResetNonFinite(const char* when);
    void Pack();
    void Unpack(float dt);
    void PrepareElements(float h);
    void SolveDistances(bool accumulate);
    void SortContacts(const std::vector<RopeShape>& shapes);
    void SolveContacts(const std::vector<RopeShape>& shapes, float h);
    void Report(const std::vector<RopeShape>& shapes, std::vector<RopeContact>& contacts);
    void RunSubsteps(int S, float dt, const Vec3& g, const std::vector<RopeShape>& shapes);
    float MeanStrain() const;  // of the packed positions

    int capacity_;
    int active_ = 0;
    int inUse_ = 0;  // no particle at or above this index is in use
    float resolution_ = 0.1f;
    float radius_ = 0.05f;
    float mass_ = 0.1f;
    float restLength_ = 0;
    std::vector<Vec3> x_, v_, lastFinite_;
    std::vector<float> w_;
    std::vector<uint8_t> used_, attached_;
    std::vector<Vec3> attachFrom_, attachTo_;
    std::vector<RopeElement> elements_;
    std::vector<uint8_t> torn_;
    std::vector<Piece> pieces_;
    // Per-step scratch: particles packed in rope order (see Step).
    struct PackedPiece {
        int start, particles, firstElement;
    };
    std::vector<PackedPiece> packed_;
    bool layoutStale_ = true;  // packed_, slot_ and packedCount_ are to be rebuilt
    std::vector<OddEvenChainSolver> chainSolvers_;  // per packed piece, for the long ones
    int packedCount_ = 0;
    std::vector<int> slot_, packOf_, attachList_;
    // Views into scratch_, set by Pack at the start of every step (so a copied simulation
    // never reads another's).
    std::vector<float> scratch_;
    float *px_ = nullptr, *py_ = nullptr, *pz_ = nullptr, *qx_ = nullptr, *qy_ = nullptr,
          *qz_ = nullptr, *vx_ = nullptr, *vy_ = nullptr, *vz_ = nullptr, *pw_ = nullptr,
          *gm_ = nullptr;
    float *nx_ = nullptr, *ny_ = nullptr, *nz_ = nullptr, *erest_ = nullptr, *ealpha_ = nullptr,
          *ediag_ = nullptr, *ereach_ = nullptr, *esub_ = nullptr, *erhs_ = nullptr,
          *ecp_ = nullptr, *edp_ = nullptr, *elam_ = nullptr, *ebp_ = nullptr;
    std::vector<Candidate> candidates_, triggers_;  // packed particle, shape
    // Each particle's nearest static plane, solved for all particles in one vector loop;
    // the rest (dynamic shapes, second planes) go through `extra_`.
    float *cnx_ = nullptr, *cny_ = nullptr, *cnz_ = nullptr, *coff_ = nullptr, *cmu_ = nullptr,
          *cvx_ = nullptr, *cvy_ = nullptr, *cvz_ = nullptr;
    std::vector<int> primary_;  // candidate index per packed particle, -1: none
    std::vector<Candidate> extra_;
    bool anyPrimary_ = false;
    bool planesMove_ = false;  // some plane's surface velocity is not +0
    std::vector<Vec3> impulseLinear_, impulseAngular_;
    std::vector<Vec3> shapeMin_, shapeMax_;
    std::vector<uint8_t> shapeOk_;
    std::vector<size_t> nearShapes_;
    std::vector<float> reach_;         // per packed particle, this step
    std::vector<uint32_t> nearMask_;   // per packed particle: near shapes its reach meets
    // The last report's closest points: up to two shapes per particle, where it stood.
    std::vector<int> memoShape_;
    std::vector<SurfacePoint> memoPoint_;
    std::vector<Vec3> memoAt_;
    std::vector<ColliderGeometry> memoGeometry_;  // the shapes that report saw
    std::vector<uint8_t> memoValid_;              // per shape: unchanged since

    int nonFiniteResets_ = 0;
    int lastSubsteps_ = 0;
    int lastSubstepsRun_ = 0;
    int settledSubsteps_ = 0;
    float lastStrainGrowth_ = 0;  // of the elements' mean strain over the latest step
};

}  // namespace engine

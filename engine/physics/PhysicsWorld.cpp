/*
 * Mirrors the scene's colliders and rigid bodies into a Bullet world and steps it. Registering or
 * changing a component just sets flags; SyncStructure later compares each collider with the inputs
 * its Bullet shape was built from and rebuilds what differs. PhysicsStep then copies transforms
 * in, simulates, writes poses back and collects trigger overlaps, which a second step system
 * delivers as callbacks. Shapes owned by a body become children of its compound, while triggers
 * and static colliders get a Bullet object of their own.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

// Collision groups: triggers see everything, static colliders see all but each other.
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
// The first bit above Bullet's own filter groups. CollectOverlaps recognises triggers by it.
constexpr int kTriggerGroup = 64;
constexpr int kAll = btBroadphaseProxy::AllFilter | kTriggerGroup;

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
// Bullet's constructor takes the rotation first.
btTransform Pose(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

bool Finite(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    btQuaternion q = t.getRotation();
    return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) &&
           std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
           std::isfinite(q.w());
}
bool Finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Materials combine by averaging; Bullet would multiply.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
    // MakeShape stores the collider in the shape's user pointer. For a compound, Bullet passes the
    // child's wrapper, so this is the collider that was touched. Null, as on a retired shape,
    // falls back to the default surface.
    auto* a = static_cast<Collider*>(w0->getCollisionShape()->getUserPointer());
    auto* b = static_cast<Collider*>(w1->getCollisionShape()->getUserPointer());
    float fa = a ? a->friction() : PhysicMaterial::DefaultFriction;
    float fb = b ? b->friction() : PhysicMaterial::DefaultFriction;
    float ba = a ? a->bounciness() : 0.0f;
    float bb = b ? b->bounciness() : 0.0f;
    // Friction 0.6 against 0 gives 0.3, where a product would give 0.
    cp.m_combinedFriction = 0.5f * (fa + fb);
    cp.m_combinedRestitution = 0.5f * (ba + bb);
    return true;
}

// Unity-style drag (v /= 1 + drag dt) as Bullet's damping ((1 - d)^dt).
float DragToDamping(float drag) {
    const float dt = Time::FixedDeltaTime;
    // Solves (1 - d)^dt = 1 / (1 + drag * dt) for d. With dt = 0.02, drag 1 gives d = 1 -
    // 1.02^-50, about 0.63, and 0.37^0.02 is again 1 / 1.02. Zero drag gives zero.
    return Clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

// What a collider's Bullet shape was built from; a change rebuilds it.
struct ShapeKey {
    int kind = -1;
    Vec3 dims;
    float radius = 0, half = 0;
    int axis = 1;
    bool trigger = false;
    // Null for triggers and static colliders, whose localPos and localRot then keep their
    // defaults. Moving such a collider therefore does not change its key.
    Rigidbody* owner = nullptr;
    Vec3 localPos;
    Quat localRot;
    bool operator==(const ShapeKey&) const = default;
};

}  // namespace

// The world's record of one registered collider. Members are destroyed in reverse order, so the
// Bullet object goes before the shape it points to.
struct ColliderRec {
    Collider* collider = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // standalone colliders (static, triggers)
    ShapeKey key;
    // False until SyncStructure has made the shape, and again after a reported change.
    bool built = false;
    bool materialChanged = false;
};

// The world's record of one Rigidbody, reached from the component through body_. The Bullet body
// is declared after the shapes it may use, so it is destroyed before them.
struct BodyRec {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // a body without colliders
    std::unique_ptr<btRigidBody> body;
    std::vector<Collider*> members;                      // compound child order
    btTransform principal = btTransform::getIdentity();  // centre of mass in the object frame
    // Starts true so that the first sync creates the Bullet body; until then body is null.
    bool dirty = true;
    // The pose last seen on or written to the transform. A different pose at the next step means
    // that other code moved the object.
    Vec3 writtenPos;
    Quat writtenRot;
    // Where ResetBody puts the body back.
    btTransform lastFinite = btTransform::getIdentity();
};

// Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms, several
// megabytes touched at every world's creation; a stage has a few dozen bodies. Past the pools
// Bullet allocates from the heap, so the pools' size never changes what is simulated.
static btDefaultCollisionConstructionInfo CollisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

// Owns the Bullet side. The world keeps pointers to the four members above it, so it must be
// declared after them and be destroyed first.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config{CollisionPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<ColliderRec>> recs;  // by collider index
    std::vector<std::unique_ptr<BodyRec>> bodies;    // registration order
    // Shapes their collider has given up but a compound may still point to. They are freed at the
    // end of SyncStructure, once the bodies have been rebuilt.
    std::vector<std::unique_ptr<btCollisionShape>> retired;
    // Ids and not indices, because slots are reused: a new collider in an old slot must count as a
    // new overlap.
    std::set<std::pair<long long, long long>> overlaps;  // (trigger id, other id)
    struct Enter {
        // Weak, because either collider may be destroyed between detection and delivery.
        WeakRef<Collider> trigger, other;
    };
    std::vector<Enter> pending;

    BodyRec* Rec(const Rigidbody& rb) const { return static_cast<BodyRec*>(rb.body_); }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    // A Bullet global, shared by the worlds of the process. Bullet calls it for contacts where an
    // object has CF_CUSTOM_MATERIAL_CALLBACK set.
    gContactAddedCallback = &CombineMaterials;
    impl_->world.setGravity(ToBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    // Components may outlive the world at shutdown: let them forget it.
    for (Collider* c : colliders_)
        if (c) {
            c->world_ = nullptr;
            c->index_ = -1;
        }
    for (auto& b : impl_->bodies) {
        b->rb->world_ = nullptr;
        b->rb->body_ = nullptr;
        // Bullet's world must let go of the bodies before impl_ frees them; the same holds for the
        // objects below.
        if (b->body && b->body->isInWorld()) impl_->world.removeRigidBody(b->body.get());
    }
    for (auto& r : impl_->recs)
        if (r && r->object) impl_->world.removeCollisionObject(r->object.get());
}

PhysicsWorld& PhysicsWorld::Get() {
    World& w = World::Current();
    PhysicsWorld& p = w.GetSystem<PhysicsWorld>();
    // Asked for here so that it exists along with the physics world; without it overlaps would be
    // gathered but not delivered.
    w.GetSystem<PhysicsTriggerStep>();
    return p;
}

PhysicsWorld* PhysicsWorld::Find() { return World::Current().FindSystem<PhysicsWorld>(); }

void PhysicsWorld::SetGravity(const Vec3& g) {
    // A NaN would reach the velocity of falling bodies in the next step, so the old value is kept.
    if (!g.IsFinite()) {
        Log::Error("Physics: refused a non-finite gravity");
        return;
    }
    gravity_ = g;
    // Bullet also hands the new value to active bodies already in the world, except those flagged
    // BT_DISABLE_WORLD_GRAVITY.
    impl_->world.setGravity(ToBt(g));
}

Collider* PhysicsWorld::ColliderAt(int index) const {
    // Null comes back for an index out of range and also for a slot whose collider has left.
    if (index < 0 || index >= static_cast<int>(colliders_.size())) return nullptr;
    return colliders_[static_cast<size_t>(index)];
}

// ---- registration ----

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.world_ == this) return;
    // Takes the lowest free slot, so an index stays fixed while its collider is registered: with
    // slots A, null, C the new one gets 1.
    size_t slot = 0;
    while (slot < colliders_.size() && colliders_[slot]) ++slot;
    // Both lists grow together, since one index is used for both.
    if (slot == colliders_.size()) {
        colliders_.push_back(nullptr);
        impl_->recs.push_back(nullptr);
    }
    colliders_[slot] = &c;
    auto rec = std::make_unique<ColliderRec>();
    rec->collider = &c;
    // The record holds no Bullet shape yet; the next sync makes it.
    impl_->recs[slot] = std::move(rec);
    c.world_ = this;
    c.index_ = static_cast<int>(slot);
    // Unlike the index, the id is not reused, so a collider that was disabled and enabled again
    // can enter a trigger anew.
    c.id_ = ++nextId_;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (c.world_ != this || c.index_ < 0) return;
    auto idx = static_cast<size_t>(c.index_);
    std::unique_ptr<ColliderRec> rec = std::move(impl_->recs[idx]);
    if (rec) {
        if (rec->object) {
            // Bullet's world must drop the object before it is freed, and the object must go
            // before its shape.
            impl_->world.removeCollisionObject(rec->object.get());
            rec->object.reset();
        }
        if (rec->key.owner)
            if (BodyRec* b = impl_->Rec(*rec->key.owner)) b->dirty = true;
        if (rec->shape) {
            // A compound may still point at the shape until its body is rebuilt.
            rec->shape->setUserPointer(nullptr);
            impl_->retired.push_back(std::move(rec->shape));
        }
    }
    colliders_[idx] = nullptr;
    c.world_ = nullptr;
    c.index_ = -1;
}

void PhysicsWorld::ColliderChanged(Collider& c) {
    if (c.world_ != this || c.index_ < 0) return;
    // Just a flag, so several setter calls between two steps cost one rebuild.
    if (auto& rec = impl_->recs[static_cast<size_t>(c.index_)]) rec->built = false;
}

void PhysicsWorld::ColliderMaterialChanged(Collider& c) {
    if (c.world_ != this || c.index_ < 0) return;
    // CombineMaterials reads the material when a contact forms, so the shape can stay and
    // SyncStructure just drops the contacts.
    if (auto& rec = impl_->recs[static_cast<size_t>(c.index_)]) rec->materialChanged = true;
}

void PhysicsWorld::AddBody(Rigidbody& b) {
    if (b.world_ == this) return;
    auto rec = std::make_unique<BodyRec>();
    rec->rb = &b;
    // The record lives on the heap, so this pointer holds when the vector grows.
    b.body_ = rec.get();
    b.world_ = this;
    impl_->bodies.push_back(std::move(rec));
}

void PhysicsWorld::RemoveBody(Rigidbody& b) {
    if (b.world_ != this) return;
    BodyRec* rec = impl_->Rec(b);
    if (rec && rec->body) {
        // Saved in the component, so that a body enabled again goes on at the same speed:
        // RebuildBody starts from these values when there is no Bullet body.
        b.velocity_ = FromBt(rec->body->getLinearVelocity());
        b.angularVelocity_ = FromBt(rec->body->getAngularVelocity());
        // Must happen before the erase below frees the Bullet body.
        if (rec->body->isInWorld()) impl_->world.removeRigidBody(rec->body.get());
    }
    // Its colliders become static until they find another body.
    for (auto& r : impl_->recs)
        if (r && r->key.owner == &b) r->built = false;
    auto& v = impl_->bodies;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p->rb == &b; }), v.end());
    b.world_ = nullptr;
    b.body_ = nullptr;
}

void PhysicsWorld::BodyChanged(Rigidbody& b) {
    if (BodyRec* rec = b.world_ == this ? impl_->Rec(b) : nullptr) rec->dirty = true;
}

// ---- structure ----

namespace {

// Built from local values only (sizes, local poses, scales), never from world poses, so a
// moving body's key stays the same bit for bit and its shape is not rebuilt.
ShapeKey KeyFor(Collider& c, Rigidbody* owner) {
    ShapeKey k;
    k.trigger = c.isTrigger();
    // Part of the key, so gaining or losing a body rebuilds the shape.
    k.owner = owner;
    // The sizes below follow the same arithmetic as the WorldGeometry methods. Change them
    // together, or Bullet's shapes and the geometry queries will disagree.
    Vec3 s = c.transform().lossyScale();
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        k.kind = static_cast<int>(ColliderGeometry::Kind::Box);
        Vec3 z = box->size();
        k.dims = {std::fabs(z.x) * s.x * 0.5f, std::fabs(z.y) * s.y * 0.5f,
                  std::fabs(z.z) * s.z * 0.5f};
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        k.kind = static_cast<int>(ColliderGeometry::Kind::Sphere);
        k.radius = std::fabs(sphere->radius()) * std::max(s.x, std::max(s.y, s.z));
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
        k.kind = static_cast<int>(ColliderGeometry::Kind::Capsule);
        const int d = cap->direction();
        k.axis = d;
        k.radius = std::fabs(cap->radius()) * std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
        k.half = std::max(0.0f, std::fabs(cap->height()) * s[d] * 0.5f - k.radius);
    }
    if (owner) {
        // The shape's centre and rotation relative to the body's object, composed down the
        // local poses from the collider's object to the body's.
        Vec3 p = c.center();
        Quat r = Quat::Identity();
        const Transform* t = &c.transform();
        // Stops below the body's own object, whose pose is what moves during simulation.
        for (; t && t != &owner->transform(); t = t->parent()) {
            // One level up: scale, rotate, then shift. A centre at the origin of a child placed at
            // (2, 0, 0) becomes (2, 0, 0) in its parent.
            p = t->localRotation() * Scale(t->localScale(), p) + t->localPosition();
            r = t->localRotation() * r;
        }
        // A Bullet pose carries no scale, so the body's own is worked into the position: (2, 0, 0)
        // under scale 3 becomes (6, 0, 0).
        k.localPos = Scale(owner->transform().lossyScale(), p);
        k.localRot = r;
    }
    return k;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& k) {
    std::unique_ptr<btCollisionShape> s;
    switch (static_cast<ColliderGeometry::Kind>(k.kind)) {
        case ColliderGeometry::Kind::Box:
            s = std::make_unique<btBoxShape>(ToBt(k.dims));
            break;
        case ColliderGeometry::Kind::Sphere:
            // The lower limit gives Bullet a positive radius even for a collider of radius or
            // scale zero.
            s = std::make_unique<btSphereShape>(std::max(k.radius, 1e-4f));
            break;
        case ColliderGeometry::Kind::Capsule: {
            // Bullet measures a capsule's height between the cap centres, without the caps: total
            // height 2 with radius 0.5 has half = 0.5 and h = 1.
            float r = std::max(k.radius, 1e-4f), h = 2.0f * k.half;
            if (k.axis == 0)
                s = std::make_unique<btCapsuleShapeX>(r, h);
            else if (k.axis == 2)
                s = std::make_unique<btCapsuleShapeZ>(r, h);
            else
                s = std::make_unique<btCapsuleShape>(r, h);
            break;
        }
    }
    return s;
}

// Pose of a standalone collider's Bullet object: the shape's centre, the object's rotation.
btTransform StandalonePose(const Collider& c) {
    ColliderGeometry g = c.WorldGeometry();
    // The rotation comes from the transform because a sphere's geometry does not fill it in.
    return Pose(g.center, c.transform().rotation());
}

float ShapeVolume(const ShapeKey& k) {
    switch (static_cast<ColliderGeometry::Kind>(k.kind)) {
        case ColliderGeometry::Kind::Box:
            // The dims are half extents, so 2x * 2y * 2z makes 8xyz.
            return 8.0f * k.dims.x * k.dims.y * k.dims.z;
        case ColliderGeometry::Kind::Sphere:
            return 4.18879f * k.radius * k.radius * k.radius;
        case ColliderGeometry::Kind::Capsule:
            // The two caps make one sphere and the cylinder between them is 2 * half long: radius
            // 0.5 and half 0.5 give 0.524 + 0.785 = 1.309.
            return 4.18879f * k.radius * k.radius * k.radius +
                   Pi * k.radius * k.radius * 2 * k.half;
    }
    return 0;
}

}  // namespace

// Brings Bullet's objects in line with the components in two passes: colliders first, which marks
// the bodies whose shapes changed, then those bodies. An unchanged collider costs one key
// comparison, so this can run before each step and each ray cast.
void PhysicsWorld::SyncStructure() {
    Impl& m = *impl_;
    // Colliders: find each one's body and rebuild shapes whose inputs changed.
    for (auto& r : m.recs) {
        if (!r) continue;
        Collider& c = *r->collider;
        // A trigger stays out of the compound even under a body and follows its transform on its
        // own.
        Rigidbody* owner = c.isTrigger() ? nullptr : c.attachedRigidbody();
        // A body that is not registered here counts as none; the record lookups below rely on
        // that.
        if (owner && owner->world_ != this) owner = nullptr;
        // Computed afresh each time, since this also catches what no setter reports: a changed
        // scale, a new parent, or a body that was enabled further up.
        ShapeKey key = KeyFor(c, owner);
        if (r->built && key == r->key) {
            if (r->materialChanged) {
                btCollisionObject* o =
                    r->object ? r->object.get()
                              : (owner && m.Rec(*owner) ? m.Rec(*owner)->body.get() : nullptr);
                // Dropping the cached contacts makes them form again in the next step, which runs
                // CombineMaterials with the new material. For an owned collider the handle is the
                // body's, so contacts of its other shapes form again too.
                if (o && o->getBroadphaseHandle())
                    m.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
                        o->getBroadphaseHandle(), &m.dispatcher);
                r->materialChanged = false;
            }
            continue;
        }
        if (r->key.owner && r->key.owner != owner)
            if (BodyRec* b = m.Rec(*r->key.owner)) b->dirty = true;
        // The compound is made from these shapes, so a new shape calls for a new body in the
        // second pass.
        if (owner) m.Rec(*owner)->dirty = true;
        if (r->object) {
            m.world.removeCollisionObject(r->object.get());
            r->object.reset();
        }
        if (r->shape) {
            r->shape->setUserPointer(nullptr);
            m.retired.push_back(std::move(r->shape));
        }
        r->key = key;
        r->shape = MakeShape(key);
        r->shape->setUserPointer(&c);
        r->built = true;
        r->materialChanged = false;
        // An owned shape gets no object of its own; RebuildBody adds it to the compound.
        if (owner) continue;
        if (c.isTrigger()) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(r->shape.get());
            // Contact points are found but not solved, and the kinematic flag fits an object that
            // is moved by its transform.
            o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                 btCollisionObject::CF_KINEMATIC_OBJECT);
            o->setWorldTransform(StandalonePose(c));
            // Bullet skips pairs in which both objects sleep, so the trigger is kept awake to
            // notice things at rest.
            o->setActivationState(DISABLE_DEACTIVATION);
            o->setUserIndex(c.index());
            m.world.addCollisionObject(o.get(), kTriggerGroup, kAll);
            r->object = std::move(o);
        } else {
            // Static colliders are kinematic bodies so Bullet knows how fast they move.
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r->shape.get());
            // Mass 0 above means that no force or hit moves the object.
            info.m_startWorldTransform = StandalonePose(c);
            auto o = std::make_unique<btRigidBody>(info);
            o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                 btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            o->setActivationState(DISABLE_DEACTIVATION);
            o->setUserIndex(c.index());
            // The exclusive or clears the static bit, so members of this group, which also holds
            // the kinematic bodies, are not paired with each other.
            m.world.addRigidBody(o.get(), kStaticGroup, kAll ^ kStaticGroup);
            r->object = std::move(o);
        }
    }
    // Comes second because a compound needs the final shapes and keys of its colliders.
    for (auto& bp : m.bodies)
        if (bp->dirty) RebuildBody(*bp);
    m.retired.clear();
}

// Makes the Bullet body anew and carries its speeds over. Bullet wants a body's origin at the
// centre of mass and its axes along the principal axes of inertia. principal holds that frame
// relative to the scene object: multiplying an object pose by it gives the Bullet pose, and its
// inverse leads back.
void PhysicsWorld::RebuildBody(BodyRec& b) {
    Impl& m = *impl_;
    Rigidbody& rb = *b.rb;
    // Speeds from the component, for a first build or after RemoveBody; a live Bullet body
    // overrides them below.
    btVector3 lin = ToBt(rb.velocity_), ang = ToBt(rb.angularVelocity_);
    if (b.body) {
        lin = b.body->getLinearVelocity();
        ang = b.body->getAngularVelocity();
        if (b.body->isInWorld()) m.world.removeRigidBody(b.body.get());
        b.body.reset();
    }
    b.members.clear();
    // Walking the records by index gives the compound the same child order for the same
    // registrations.
    for (auto& r : m.recs)
        if (r && r->built && r->key.owner == &rb) b.members.push_back(r->collider);

    // Children in the object frame, then shifted to the centre of mass.
    btCompoundShape staging(false);
    std::vector<btScalar> masses;
    float volume = 0;
    for (Collider* c : b.members) {
        ColliderRec& r = *m.recs[static_cast<size_t>(c->index())];
        staging.addChildShape(Pose(r.key.localPos, r.key.localRot), r.shape.get());
        // Volume stands in for weight at equal density. The lower limit keeps the sum above zero,
        // as it is a divisor below.
        float v = std::max(ShapeVolume(r.key), 1e-9f);
        masses.push_back(v);
        volume += v;
    }
    btVector3 inertia(0, 0, 0);
    const float mass = rb.mass_;
    b.compound = std::make_unique<btCompoundShape>(false);
    btCollisionShape* shape = b.compound.get();
    if (b.members.empty()) {
        b.principal.setIdentity();
        // A Bullet body needs a shape. The flags below turn off contact response for this one.
        b.placeholder = std::make_unique<btSphereShape>(0.01f);
        shape = b.placeholder.get();
        float r = 0.5f;
        // The inertia of a solid sphere of radius 0.5, since that of the tiny placeholder would
        // let a small torque spin the body very fast. Mass 1 gives 0.4 * 0.25 = 0.1 per axis.
        inertia = btVector3(1, 1, 1) * (0.4f * mass * r * r);
    } else {
        // Shares the mass out by volume: volumes 1 and 3 with mass 8 get 2 and 6.
        for (auto& x : masses) x = x / volume * mass;
        staging.calculatePrincipalAxisTransform(masses.data(), b.principal, inertia);
        // Moves the children into the centre-of-mass frame: two equal spheres 2 apart end up 1
        // from the origin on opposite sides.
        for (int i = 0; i < staging.getNumChildShapes(); ++i)
            b.compound->addChildShape(b.principal.inverse() * staging.getChildTransform(i),
                                      staging.getChildShape(i));
    }
    const bool kinematic = rb.isKinematic_;
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : mass, nullptr, shape,
                                                  kinematic ? btVector3(0, 0, 0) : inertia);
    const Transform& t = rb.transform();
    info.m_startWorldTransform = Pose(t.position(), t.rotation()) * b.principal;
    info.m_linearDamping = DragToDamping(rb.drag_);
    info.m_angularDamping = DragToDamping(rb.angularDrag_);
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.members.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    // Bullet would otherwise put a slow body to sleep, and applyForce does not wake it.
    body.setActivationState(DISABLE_DEACTIVATION);
    const int k = rb.constraints_;
    // A factor of 0 blocks forces and impulses along that world axis, 1 lets them through.
    body.setLinearFactor(btVector3(k & FreezePositionX ? 0 : 1, k & FreezePositionY ? 0 : 1,
                                   k & FreezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(k & FreezeRotationX ? 0 : 1, k & FreezeRotationY ? 0 : 1,
                                    k & FreezeRotationZ ? 0 : 1));
    if (kinematic) {
        m.world.addRigidBody(&body, kStaticGroup, kAll ^ kStaticGroup);
    } else {
        m.world.addRigidBody(&body, kDynamicGroup, kAll);
        // Without this a body would stop in mid-flight whenever one of its colliders changed.
        body.setLinearVelocity(lin);
        body.setAngularVelocity(ang);
    }
    // Must come after addRigidBody, which has just given the body the world's gravity. The flag
    // keeps a later SetGravity from bringing it back.
    if (!rb.useGravity_) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    // Noted so that the next step does not take the current pose for a move made from code.
    b.writtenPos = t.position();
    b.writtenRot = t.rotation();
    b.lastFinite = body.getWorldTransform();
    b.dirty = false;
}

// ---- the step ----

void PhysicsWorld::PhysicsStep() {
    Impl& m = *impl_;
    // Comes first so that the loops below find a Bullet body in each record.
    SyncStructure();
    const float dt = Time::FixedDeltaTime;

    // Static and kinematic things follow their transforms.
    for (auto& r : m.recs)
        if (r && r->object) r->object->setWorldTransform(StandalonePose(*r->collider));
    for (auto& bp : m.bodies) {
        BodyRec& b = *bp;
        const Transform& t = b.rb->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (b.rb->isKinematic_) {
            b.body->setWorldTransform(Pose(p, q) * b.principal);
        } else if (!(p == b.writtenPos) || !(q == b.writtenRot)) {
            // Moved from code: teleport, keeping the velocity.
            btTransform pose = Pose(p, q) * b.principal;
            b.body->setWorldTransform(pose);
            // Bullet keeps this second pose as well, and it would otherwise still be at the old
            // place.
            b.body->setInterpolationWorldTransform(pose);
        }
        // Checked before stepping because the solver would spread a NaN to the bodies in contact.
        if (!Finite(b.body->getWorldTransform()) || !Finite(b.body->getLinearVelocity()) ||
            !Finite(b.body->getAngularVelocity()))
            ResetBody(b, "before the step");
    }

    // Zero sub-steps makes Bullet take a single step of exactly dt, with no time split or carried
    // over.
    m.world.stepSimulation(dt, 0);
    ++steps_;

    for (auto& bp : m.bodies) {
        BodyRec& b = *bp;
        // The transform drives a kinematic body, so nothing is written back.
        if (b.rb->isKinematic_) continue;
        btRigidBody& body = *b.body;
        if (!Finite(body.getWorldTransform()) || !Finite(body.getLinearVelocity()) ||
            !Finite(body.getAngularVelocity()))
            ResetBody(b, "in the step");
        // Taken after the check, so a pose that was just reset is stored and not the bad one.
        b.lastFinite = body.getWorldTransform();
        // From the centre-of-mass frame back to the object's origin.
        btTransform obj = body.getWorldTransform() * b.principal.inverse();
        Transform& t = b.rb->transform();
        t.SetPositionAndRotation(FromBt(obj.getOrigin()), FromBt(obj.getRotation()).Normalized());
        // Read back instead of kept from obj: setting a world pose under a parent can round, and
        // the exact comparison at the next step has to match what the getters return.
        b.writtenPos = t.position();
        b.writtenRot = t.rotation();
    }
    // Collects pairs and runs no callbacks here, since a callback may add or remove components
    // while records are in use.
    CollectOverlaps();
}

void PhysicsWorld::ResetBody(BodyRec& b, const char* when) {
    Log::ErrorF("Rigidbody on \"{0}\" became non-finite {1}; reset to its last finite state",
                b.rb->gameObject().name(), when);
    b.body->setWorldTransform(b.lastFinite);
    b.body->setInterpolationWorldTransform(b.lastFinite);
    // The speeds and forces may have caused the bad state; keeping them could bring it straight
    // back.
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    b.body->clearForces();
}

// Finds the collider behind a Bullet object. A compound needs the child index, a single shape
// ignores it. Null for a body's placeholder shape, for a retired shape and for a child index out
// of range.
Collider* PhysicsWorld::ColliderOf(const void* object, int childIndex) const {
    auto* o = static_cast<const btCollisionObject*>(object);
    const btCollisionShape* s = o->getCollisionShape();
    if (s && s->isCompound()) {
        auto* cs = static_cast<const btCompoundShape*>(s);
        if (childIndex < 0 || childIndex >= cs->getNumChildShapes()) return nullptr;
        s = cs->getChildShape(childIndex);
    }
    return s ? static_cast<Collider*>(s->getUserPointer()) : nullptr;
}

// Compares the trigger pairs that touch now with those of the step before and queues the ones that
// are new. The stored set is replaced as a whole, so a pair that parts and meets again counts as
// new.
void PhysicsWorld::CollectOverlaps() {
    Impl& m = *impl_;
    std::set<std::pair<long long, long long>> now;
    std::vector<std::pair<Collider*, Collider*>> begun;
    const int n = m.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* pm = m.dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* a = pm->getBody0();
        const btCollisionObject* b = pm->getBody1();
        bool ta = a->getBroadphaseHandle() &&
                  (a->getBroadphaseHandle()->m_collisionFilterGroup & kTriggerGroup);
        bool tb = b->getBroadphaseHandle() &&
                  (b->getBroadphaseHandle()->m_collisionFilterGroup & kTriggerGroup);
        if (!ta && !tb) continue;
        for (int j = 0; j < pm->getNumContacts(); ++j) {
            const btManifoldPoint& cp = pm->getContactPoint(j);
            // Bullet keeps contact points for shapes that are still slightly apart; a positive
            // distance is a gap.
            if (cp.getDistance() > 0) continue;
            Collider* ca = ColliderOf(a, cp.m_index0);
            Collider* cb = ColliderOf(b, cp.m_index1);
            if (!ca || !cb || ca == cb) continue;
            auto add = [&](Collider* trig, Collider* other) {
                auto key = std::make_pair(trig->id_, other->id_);
                // The insert drops repeats within this step, as one pair can have several contact
                // points. The lookup drops pairs that were already touching: (5, 9) found in both
                // steps is not queued again.
                if (now.insert(key).second && !m.overlaps.count(key))
                    begun.push_back({trig, other});
            };
            if (ta) add(ca, cb);
            if (tb) add(cb, ca);
        }
    }
    m.overlaps = std::move(now);
    // Deterministic delivery order: by the trigger's index, then the other's.
    std::sort(begun.begin(), begun.end(), [](auto& x, auto& y) {
        if (x.first->index() != y.first->index()) return x.first->index() < y.first->index();
        return x.second->index() < y.second->index();
    });
    for (auto& [t, o] : begun) m.pending.push_back({WeakRef<Collider>(t), WeakRef<Collider>(o)});
}

void PhysicsWorld::DeliverTriggerEnters() {
    // Works on its own list, because a callback may unload the scene, which clears the member. The
    // clear below leaves the moved-from vector surely empty.
    auto pending = std::move(impl_->pending);
    impl_->pending.clear();
    auto deliver = [](Collider* self, Collider* other) {
        // Snapshot: a callback may add or remove components.
        std::vector<WeakRef<Component>> targets;
        for (auto& c : self->gameObject().components()) targets.emplace_back(c.get());
        for (auto& w : targets) {
            Component* c = w.Get();
            // An earlier callback may have destroyed or disabled this component.
            if (!c || !c->isActiveAndEnabled()) continue;
            SafeCall("OnTriggerEnter", [&] { c->OnTriggerEnter(*other); });
        }
    };
    for (auto& e : pending) {
        Collider* t = e.trigger.Get();
        Collider* o = e.other.Get();
        // Drops the pair if either side was destroyed or disabled since it was found; leaving the
        // world resets world_.
        if (!t || !o || t->world_ != this || o->world_ != this) continue;
        deliver(t, o);
        // Looked up again because the callbacks just run may have removed either collider.
        t = e.trigger.Get();
        o = e.other.Get();
        if (!t || !o || t->world_ != this || o->world_ != this) continue;
        deliver(o, t);
    }
}

void PhysicsWorld::OnSceneUnload() {
    impl_->pending.clear();
    // With the set empty, a pair that survives the unload and still touches is reported again.
    impl_->overlaps.clear();
}

// Runs the callbacks as a step of its own, outside the simulation, and does nothing when the world
// has no physics.
void PhysicsTriggerStep::PhysicsStep() {
    if (PhysicsWorld* p = PhysicsWorld::Find()) p->DeliverTriggerEnters();
}

// ---- queries ----

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           RaycastHit& hit) {
    Vec3 dir = direction.Normalized();
    // A bad origin, a direction that normalises to zero, or a distance that is not positive and
    // finite counts as no hit.
    if (!origin.IsFinite() || !std::isfinite(maxDistance) || dir == Vec3{} || maxDistance <= 0)
        return false;
    // Takes in changes since the last step, so a collider added just now can be hit. One that
    // already had a Bullet object is tested where the last step left it.
    SyncStructure();
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        int child = -1;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            // For a compound Bullet passes the child's index in m_triangleIndex. It calls this for
            // hits nearer than the one before, so child ends up matching the closest object.
            child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
        }
    };
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
    Callback cb(from, to);
    // The ray counts as a dynamic object, and its mask leaves triggers out.
    cb.m_collisionFilterGroup = kDynamicGroup;
    cb.m_collisionFilterMask = kDynamicGroup | kStaticGroup;
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    hit.collider = ColliderOf(cb.m_collisionObject, cb.child);
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = FromBt(cb.m_hitNormalWorld).Normalized();
    // The fraction runs from 0 at the origin to 1 at the far end: 0.25 of a ray 20 long is 5.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit.collider != nullptr;
}

Vec3 PhysicsWorld::BodyVelocity(const Rigidbody& b) const {
    BodyRec* r = impl_->Rec(b);
    // Before the first sync there is no Bullet body, so the stored value answers.
    return r && r->body ? FromBt(r->body->getLinearVelocity()) : b.velocity_;
}

Vec3 PhysicsWorld::BodyAngularVelocity(const Rigidbody& b) const {
    BodyRec* r = impl_->Rec(b);
    return r && r->body ? FromBt(r->body->getAngularVelocity()) : b.angularVelocity_;
}

Vec3 PhysicsWorld::BodyCenterOfMass(const Rigidbody& b) const {
    BodyRec* r = impl_->Rec(b);
    const Transform& t = b.transform();
    if (!r || !r->body) return t.position();
    // Starts from the transform and not from Bullet's pose, so a move made since the last step is
    // already included.
    return FromBt((Pose(t.position(), t.rotation()) * r->principal).getOrigin());
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& b, const Vec3& v, const Vec3& w) {
    BodyRec* r = impl_->Rec(b);
    // A newly added body has no Bullet body before a sync, and the speeds would be dropped. The
    // record itself stays in place during the sync.
    if (r && r->dirty) SyncStructure();
    // A kinematic body takes its motion from its transform.
    if (!r || !r->body || b.isKinematic_) return;
    r->body->setLinearVelocity(ToBt(v));
    r->body->setAngularVelocity(ToBt(w));
}

void PhysicsWorld::ApplyToBody(Rigidbody& b, const Vec3& v, const Vec3& worldPoint, bool atPoint,
                               bool torque, ForceMode mode) {
    BodyRec* r = impl_->Rec(b);
    // A rebuild at the next step would lose forces gathered on the old Bullet body, so it is done
    // first.
    if (r && r->dirty) SyncStructure();
    if (!r || !r->body || b.isKinematic_) return;
    if (!v.IsFinite() || !worldPoint.IsFinite()) {
        Log::ErrorF("Rigidbody on \"{0}\": refused a non-finite force", b.gameObject().name());
        return;
    }
    btRigidBody& body = *r->body;
    const float mass = b.mass_;
    // Force and Acceleration are gathered and act during the next step, while Impulse and
    // VelocityChange alter the velocity at once. A torque ignores worldPoint.
    if (torque) {
        switch (mode) {
            case ForceMode::Force:
                body.applyTorque(ToBt(v));
                break;
            case ForceMode::Acceleration:
                // Torque is inertia times angular acceleration. Bullet stores the inverse tensor,
                // so it is inverted back.
                body.applyTorque(body.getInvInertiaTensorWorld().inverse() * ToBt(v));
                break;
            case ForceMode::Impulse:
                body.applyTorqueImpulse(ToBt(v));
                break;
            case ForceMode::VelocityChange:
                // Setting the velocity directly bypasses the angular factor, so it is applied here
                // to keep frozen axes still.
                body.setAngularVelocity(body.getAngularVelocity() +
                                        ToBt(v) * body.getAngularFactor());
                break;
        }
        return;
    }
    // The offset from the centre of mass gives the spin; zero means a push without any.
    btVector3 rel =
        atPoint ? ToBt(worldPoint) - body.getCenterOfMassPosition() : btVector3(0, 0, 0);
    btVector3 f = ToBt(v);
    switch (mode) {
        case ForceMode::Force:
            body.applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels Bullet's division: acceleration 3 on mass 4 is a
            // force of 12, and 12 / 4 = 3. VelocityChange does the same with an impulse.
            body.applyForce(f * mass, rel);
            break;
        case ForceMode::Impulse:
            body.applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            body.applyImpulse(f * mass, rel);
            break;
    }
}

Vec3 PhysicsWorld::ColliderPointVelocity(const Collider& c, const Vec3& worldPoint) const {
    if (c.index() < 0) return {};
    const auto& r = impl_->recs[static_cast<size_t>(c.index())];
    if (!r) return {};
    const btRigidBody* body = nullptr;
    // A static collider's object is a kinematic body whose speed Bullet derives from its last
    // move. A trigger is a plain collision object, for which upcast gives null and the result is
    // zero.
    if (r->object)
        body = btRigidBody::upcast(r->object.get());
    else if (r->key.owner)
        if (BodyRec* b = impl_->Rec(*r->key.owner)) body = b->body.get();
    if (!body) return {};
    // Adds the spin's share at the offset from the centre of mass: turning at 2 about z moves a
    // point 3 along x at 6 along y.
    return FromBt(
        body->getVelocityInLocalPoint(ToBt(worldPoint) - body->getCenterOfMassPosition()));
}

}  // namespace engine

// Rigid bodies and colliders in the engine loop: resting contact and write-back, colliders
// that follow their transforms, trigger enters, run-time switches, bad input, determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/physics/Physics.h"
#include "tests/support/EngineTest.h"

namespace engine {
namespace {

// Drives rigid bodies and colliders through engine frames that each last one fixed step, and
// judges them by transforms, ray casts, trigger callbacks and logged errors. The tests place
// objects with Object and Floor, advance the world with Steps, and ask HitAt where a collider is
// now. A changed transform or collider is given at least one step before it is queried, as the
// physics side catches up during a step. Tests that compare whole runs reset the process state
// first, so that each run starts from the same empty world.
class PhysicsTest : public testing::EngineTest {
protected:
    // A fixed step is 0.02 s, so Steps(20) simulates 0.4 s.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) World::Current().RunFrame(Time::FixedDeltaTime);
    }
    static GameObject* Object(const std::string& name, Vec3 pos, Transform* parent = nullptr) {
        GameObject* g = GameObject::Create(name, parent);
        g->transform().SetPosition(pos);
        return g;
    }
    // The box is 1 thick and centred at y = -0.5, so its top lies at y = 0 and a body's resting
    // height is simply half its own height.
    static BoxCollider* Floor(PhysicMaterial* m = nullptr) {
        auto* b = Object("Floor", {0, -0.5f, 0})->AddComponent<BoxCollider>();
        b->SetSize({40, 1, 40});
        b->SetMaterial(m);
        return b;
    }
    // True only when the ray, at most 100 units long, reports this very collider. Hitting another
    // collider counts as a miss, just like hitting nothing.
    static bool HitAt(Vec3 from, Vec3 dir, Collider* expected) {
        RaycastHit hit;
        return PhysicsWorld::Get().Raycast(from, dir, 100, hit) && hit.collider == expected;
    }
};

// restY is the height of the body's centre at rest on the floor's top at y = 0: 0.5 for the sphere
// and the box, 1.0 for the capsule, which stands upright and is 2 high.
struct RestCase {
    const char* shape;
    float restY;
};

class PhysicsRestTest : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(PhysicsRestTest, DynamicBodyFallsRestsOnTheFloorAndWritesItsPoseBack) {
    Floor();
    GameObject* g = Object("Body", {0, 3, 0});
    std::string shape = GetParam().shape;
    if (shape == "sphere") g->AddComponent<SphereCollider>();
    if (shape == "box") g->AddComponent<BoxCollider>();
    if (shape == "capsule") g->AddComponent<CapsuleCollider>();
    auto* rb = g->AddComponent<Rigidbody>();
    Steps(10);
    EXPECT_LT(g->transform().position().y, 3.0f);  // falling, seen through the transform
    // That makes 200 steps, or 4 s. Falling from 3 to 0.5 takes about 0.7 s, so the body has over
    // three seconds to settle.
    Steps(190);
    EXPECT_NEAR(g->transform().position().y, GetParam().restY, 0.05f);
    EXPECT_LT(rb->velocity().Magnitude(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PhysicsRestTest,
                         ::testing::Values(RestCase{"sphere", 0.5f}, RestCase{"box", 0.5f},
                                           RestCase{"capsule", 1.0f}));

TEST_F(PhysicsTest, StaticCollidersFollowTheirTransformsEveryStep) {
    // A turntable carrying a pin two units out on its x axis.
    GameObject* table = Object("Turntable", {0, 0, 0});
    GameObject* pin = Object("Pin", {2, 0, 0}, &table->transform());
    auto* pinCol = pin->AddComponent<BoxCollider>();
    pinCol->SetSize({0.5f, 0.5f, 0.5f});
    Steps(1);
    EXPECT_TRUE(HitAt({2, 5, 0}, {0, -1, 0}, pinCol));
    // Only the parent is turned. A quarter turn carries the pin from the x axis to the z axis,
    // about 2.83 units away, so its collider has to follow a transform that was never set
    // directly.
    table->transform().SetLocalEulerAngles({0, 90, 0});
    Vec3 moved = pin->transform().position();
    ASSERT_GT(Distance(moved, {2, 0, 0}), 1.0f);
    Steps(1);
    EXPECT_TRUE(HitAt(moved + Vec3{0, 5, 0}, {0, -1, 0}, pinCol));
    EXPECT_FALSE(HitAt({2, 5, 0}, {0, -1, 0}, pinCol));
    // The pin's surface moves with the turntable: about 2 * pi/2 / 0.02 units per second.
    EXPECT_GT(pinCol->GetPointVelocity(moved).Magnitude(), 100.0f);
    // The surface velocity describes the latest step alone, so one step without a move must bring
    // it back to zero.
    Steps(1);
    EXPECT_LT(pinCol->GetPointVelocity(moved).Magnitude(), 1e-3f);
}

TEST_F(PhysicsTest, CapsuleCentreCanChangeAtRunTime) {
    auto* cap = Object("Target", {0, 0, 0})->AddComponent<CapsuleCollider>();
    Steps(1);
    EXPECT_TRUE(HitAt({0, 5, 0}, {0, -1, 0}, cap));
    // The centre is an offset from the object, which itself stays at the origin, so only the
    // collider moves to z = 3. The vertical part does not matter to rays coming straight down.
    cap->SetCenter({0, 0.75f, 3});
    Steps(1);
    EXPECT_FALSE(HitAt({0, 5, 0}, {0, -1, 0}, cap));
    EXPECT_TRUE(HitAt({0, 5, 3}, {0, -1, 0}, cap));
}

// Records trigger enters on its object.
class TriggerLog : public Component {
public:
    // Names are kept in order of arrival and repeats are not merged, so an enter reported twice
    // shows up as a duplicate.
    std::vector<std::string> entered;
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name()); }
};

// Says what the moving object is. Static means it gets no Rigidbody at all, so enters between two
// bare colliders are covered too.
enum class OtherKind { Static, Kinematic, Dynamic };

class TriggerEnterTest : public PhysicsTest, public ::testing::WithParamInterface<OtherKind> {};

TEST_P(TriggerEnterTest, EnterIsReportedOnceWhenAnOverlapBegins) {
    GameObject* pin = Object("Pin", {0, 0, 0});
    auto* trig = pin->AddComponent<BoxCollider>();
    trig->SetTrigger(true);
    auto* pinLog = pin->AddComponent<TriggerLog>();
    GameObject* end = Object("End", {-3, 0, 0});
    end->AddComponent<SphereCollider>()->SetRadius(0.25f);
    auto* endLog = end->AddComponent<TriggerLog>();
    if (GetParam() != OtherKind::Static) {
        auto* rb = end->AddComponent<Rigidbody>();
        // With gravity on, the dynamic variant would sink about 0.2 units in ten steps and the
        // position check at the end would no longer be about pushing alone.
        rb->SetUseGravity(false);
        rb->SetKinematic(GetParam() == OtherKind::Kinematic);
    }
    // The centres are 3 apart while the box reaches 0.5 and the sphere 0.25, so nothing overlaps
    // yet.
    Steps(3);
    EXPECT_TRUE(pinLog->entered.empty());
    end->transform().SetPosition({0, 0, 0});
    // The overlap lasts for ten steps, yet each side must log a single enter.
    Steps(10);
    EXPECT_EQ(pinLog->entered, std::vector<std::string>{"End"});
    EXPECT_EQ(endLog->entered, std::vector<std::string>{"Pin"});
    // Moving out ends the overlap, so coming back counts as a new one and adds a second entry.
    end->transform().SetPosition({-3, 0, 0});
    Steps(3);
    // Slightly off centre, so that being pushed out of the box would show as a change in x.
    end->transform().SetPosition({0.2f, 0, 0});
    Steps(3);
    EXPECT_EQ(pinLog->entered, (std::vector<std::string>{"End", "End"}));
    // A trigger never pushes: the dynamic end stays where it was put.
    EXPECT_NEAR(end->transform().position().x, 0.2f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Others, TriggerEnterTest,
                         ::testing::Values(OtherKind::Static, OtherKind::Kinematic,
                                           OtherKind::Dynamic));

TEST_F(PhysicsTest, KinematicCanBeSwitchedAtRunTime) {
    GameObject* g = Object("Target", {0, 5, 0});
    g->AddComponent<CapsuleCollider>();
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    Steps(20);
    // Compared exactly, because a kinematic body must not be moved by gravity even slightly.
    EXPECT_EQ(g->transform().position().y, 5.0f);
    rb->SetKinematic(false);
    Steps(20);
    float y = g->transform().position().y;
    // The expected drop is 0.5 * 9.81 * 0.16 = 0.785, giving y of about 4.215. The tolerance
    // leaves room for motion computed in discrete steps, which differs a little from the exact
    // formula.
    EXPECT_NEAR(y, 5.0f - 0.5f * 9.81f * 0.4f * 0.4f, 0.1f);  // free fall for 0.4 s
    rb->SetKinematic(true);
    Steps(20);
    EXPECT_EQ(g->transform().position().y, y);
    // A kinematic body follows its transform and carries nothing of its old motion.
    g->transform().SetPosition({1, 2, 3});
    Steps(2);
    EXPECT_EQ(g->transform().position(), Vec3(1, 2, 3));
}

TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformPushesDynamicOnes) {
    Floor();
    GameObject* pusher = Object("Pusher", {-2, 0.5f, 0});
    pusher->AddComponent<BoxCollider>();
    pusher->AddComponent<Rigidbody>()->SetKinematic(true);
    GameObject* ball = Object("Ball", {0, 0.5f, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    // The pusher's face is at -1.5 and the ball's near side at -0.5. These steps show that the
    // ball stays still until it is touched.
    Steps(10);
    EXPECT_NEAR(ball->transform().position().x, 0.0f, 1e-3f);
    for (int i = 0; i < 60; ++i) {
        // Each step moves 2 * 0.02 = 0.04 units, so 60 steps carry the pusher 2.4 units, from x =
        // -2 to 0.4, and it meets the ball after about 25 of them.
        pusher->transform().Translate({2.0f * Time::FixedDeltaTime, 0, 0});
        Steps(1);
    }
    // The pusher's face ends at x = 0.9; the ball is ahead of it, not inside it.
    EXPECT_GT(ball->transform().position().x, 0.9f + 0.45f);
}

TEST_F(PhysicsTest, SwappingMaterialsChangesFrictionAtRunTime) {
    // The first argument is the friction. The colliders are handed pointers, so the materials live
    // outside the lambda and last through both runs.
    PhysicMaterial ice(0, 0), rubber(1, 0);
    auto slide = [&](bool swap) {
        // Without this the second run would share its world with the floor and crate of the first.
        testing::ResetProcessState();
        BoxCollider* floor = Floor(&ice);
        GameObject* g = Object("Crate", {0, 0.5f, 0});
        auto* box = g->AddComponent<BoxCollider>();
        box->SetMaterial(&ice);
        auto* rb = g->AddComponent<Rigidbody>();
        rb->SetVelocity({5, 0, 0});
        Steps(10);
        EXPECT_NEAR(rb->velocity().x, 5.0f, 0.05f);  // frictionless so far
        if (swap) {
            // Both sides are swapped, so the outcome does not hang on how the friction of two
            // different materials is combined.
            box->SetMaterial(&rubber);
            floor->SetMaterial(&rubber);
        }
        Steps(60);
        return rb->velocity().x;
    };
    EXPECT_NEAR(slide(false), 5.0f, 0.05f);
    // Friction 1 slows the crate by about 9.81 units per second squared, so 5 units per second are
    // gone after roughly 0.5 s, well within the 1.2 s of the last 60 steps.
    EXPECT_LT(slide(true), 0.1f);
}

TEST_F(PhysicsTest, NonFiniteBodyIsReportedAndResetToItsLastFiniteState) {
    GameObject* g = Object("Ball", {0, 3, 0});
    g->AddComponent<SphereCollider>();
    auto* rb = g->AddComponent<Rigidbody>();
    Steps(5);
    const Vec3 before = g->transform().position();
    rb->SetVelocity({std::nanf(""), 0, 0});  // refused
    rb->AddForce({std::nanf(""), 0, 0});     // refused
    EXPECT_EQ(Log::Count(LogLevel::Error), 2u);
    Log::ClearCapture();
    // Two finite forces whose sum overflows.
    rb->AddForce({3e38f, 0, 0});
    // A float ends near 3.4e38. Each force is finite and gets past the check on input, but their
    // sum of 6e38 is infinite, so the trouble first appears inside the step.
    rb->AddForce({3e38f, 0, 0});
    Steps(1);
    EXPECT_EQ(Log::Count(LogLevel::Error), 1u);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "\"Ball\" became non-finite"));
    EXPECT_EQ(g->transform().position(), before);
    // The ball was already falling, so the recovery returns the position but starts again from
    // rest.
    EXPECT_EQ(rb->velocity(), Vec3{});
    Log::ClearCapture();
    Steps(5);
    EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
    EXPECT_LT(g->transform().position().y, before.y);  // simulating again
}

TEST_F(PhysicsTest, ColliderIndicesStayPutAndFreedSlotsAreReused) {
    auto* a = Object("A", {0, 0, 0})->AddComponent<SphereCollider>();
    auto* b = Object("B", {5, 0, 0})->AddComponent<SphereCollider>();
    auto* c = Object("C", {10, 0, 0})->AddComponent<SphereCollider>();
    PhysicsWorld& w = PhysicsWorld::Get();
    EXPECT_EQ(a->index(), 0);
    EXPECT_EQ(b->index(), 1);
    EXPECT_EQ(c->index(), 2);
    // Deactivating the object gives up the collider's slot. The later collider keeps index 2
    // instead of moving down, so an index held elsewhere still means the same collider.
    b->gameObject().SetActive(false);
    EXPECT_EQ(b->index(), -1);
    EXPECT_EQ(w.ColliderAt(1), nullptr);
    EXPECT_EQ(w.ColliderAt(2), c);
    // An index outside the table, on either side, gives null just as a freed slot does.
    EXPECT_EQ(w.ColliderAt(99), nullptr);
    EXPECT_EQ(w.ColliderAt(-1), nullptr);
    auto* d = Object("D", {15, 0, 0})->AddComponent<BoxCollider>();
    // Slot 1 is the only free one, and it is reused even though the new collider has another
    // shape.
    EXPECT_EQ(d->index(), 1);
    EXPECT_EQ(w.ColliderAt(1), d);
    Steps(2);
    EXPECT_TRUE(HitAt({15, 5, 0}, {0, -1, 0}, d));
}

TEST_F(PhysicsTest, SameInputsGiveBitIdenticalPoses) {
    auto run = [&] {
        testing::ResetProcessState();
        Floor();
        std::vector<GameObject*> stack;
        for (int i = 0; i < 6; ++i) {
            // Each box is shifted and turned more than the one below, which makes the contacts
            // uneven, so that a change in the order of solving would be likely to show in the
            // poses.
            GameObject* g = Object("Box", {0.13f * i, 0.6f + 1.05f * i, -0.07f * i});
            g->transform().SetLocalEulerAngles({5.0f * i, 17.0f * i, 0});
            g->AddComponent<BoxCollider>();
            g->AddComponent<Rigidbody>();
            stack.push_back(g);
        }
        Steps(150);
        std::vector<float> out;
        for (GameObject* g : stack) {
            Vec3 p = g->transform().position();
            Quat q = g->transform().rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    };
    auto a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    // Compares the bytes, not the values: even 0 and -0 would count as different here.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
}

TEST_F(PhysicsTest, RegisteredTypesCanBeNamedByContent) {
    RegisterPhysicsTypes();
    for (const char* name : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider"})
        EXPECT_NE(ComponentRegistry::Find(name), nullptr) << name;
    GameObject* g = Object("Loaded", {0, 0, 0});
    // The cast gives null both when nothing was added and when the component has another type, so
    // one check covers both.
    auto* c = dynamic_cast<CapsuleCollider*>(g->AddComponentByName("CapsuleCollider"));
    ASSERT_NE(c, nullptr);
    Json j =
        Json::parse(R"({"isTrigger": true, "center": [0, 1, 0], "radius": 0.25, "height": 3})");
    ReadContext ctx;
    ReadReflected(TypeOf<CapsuleCollider>(), c, j, ctx);
    EXPECT_EQ(ctx.errors, 0);
    EXPECT_TRUE(c->isTrigger());
    EXPECT_EQ(c->center(), Vec3(0, 1, 0));
    // 0.25 and 3 have exact float forms, so plain equality holds after reading.
    EXPECT_EQ(c->radius(), 0.25f);
    EXPECT_EQ(c->height(), 3.0f);
}

}  // namespace
}  // namespace engine

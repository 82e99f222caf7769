// The rope in the engine loop: collision reports against the world's colliders, attachments,
// cursors, tearing from inside a report, two-way coupling with a body on the floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/physics/Physics.h"
#include "engine/rope/RopeModule.h"
#include "tests/support/EngineTest.h"

namespace engine {
namespace {

// Builds a rope between two holder objects and steps the world at the fixed rate. The tests then
// read particles through the rope's elements, where each element joins particle1 to particle2.
class RopeWorldTest : public testing::EngineTest {
protected:
    // Plain pointers to objects the world owns. A test that destroys one must not use that pointer
    // afterwards.
    struct Setup {
        RopeSolver* solver;
        Rope* rope;
        GameObject* start;
        GameObject* end;
    };
    // Each frame is exactly one fixed step long, so n frames give n physics steps and the tests
    // can count reports by step.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) World::Current().RunFrame(Time::FixedDeltaTime);
    }
    static GameObject* Object(const std::string& name, Vec3 pos, Transform* parent = nullptr) {
        GameObject* g = GameObject::Create(name, parent);
        g->transform().SetPosition(pos);
        return g;
    }
    // "Rope Solver" with a child "Rope" held by "Start" and "End"; fields as content sets them.
    static Setup MakeRope(Vec3 a, Vec3 b, const std::string& fields = "{}", bool gravity = true) {
        Setup s;
        GameObject* root = Object("Rope Solver", {});
        s.solver = root->AddComponent<RopeSolver>();
        // An empty vector is zero gravity, which leaves a straight rope straight.
        if (!gravity) s.solver->SetGravity({});
        s.start = Object("Start", a);
        s.end = Object("End", b);
        s.rope = Object("Rope", {}, &root->transform())->AddComponent<Rope>();
        ReadContext ctx;
        // Fields are read before the attachments are set, so the rope already has its length or
        // path when its ends are tied. A misspelt or invalid field that counts as an error fails
        // the test here.
        ReadReflected(TypeOf<Rope>(), s.rope, Json::parse(fields), ctx);
        EXPECT_EQ(ctx.errors, 0);
        s.rope->SetStartAttachment(&s.start->transform());
        s.rope->SetEndAttachment(&s.end->transform());
        return s;
    }
    // Returns the index of the closest particle, or -1 for a rope without elements. Only particle1
    // of each element is compared, so the very last particle of the rope is never returned.
    static int ParticleNear(const Rope& rope, Vec3 p) {
        int best = -1;
        float d = 1e9f;
        for (const RopeElement& e : rope.elements())
            if (Distance(rope.GetParticlePosition(e.particle1), p) < d) {
                d = Distance(rope.GetParticlePosition(e.particle1), p);
                best = e.particle1;
            }
        return best;
    }
};

TEST_F(RopeWorldTest, ReportNamesParticlesAndWorldCollidersIncludingTriggersOncePerStep) {
    // Unrelated colliders first, so collider indices are not trivially 0.
    Object("Far1", {50, 0, 0})->AddComponent<BoxCollider>();
    Object("Far2", {60, 0, 0})->AddComponent<BoxCollider>();
    Setup s = MakeRope({0, 0, 0}, {3, 0, 0}, "{}", false);
    // A collider on the end object itself never touches its own rope.
    s.end->AddComponent<SphereCollider>()->SetRadius(0.3f);
    // The peg's top is at -0.1 + 0.06 = -0.04, just below the rope's axis at y 0. The contact
    // therefore depends on the rope having thickness.
    auto* peg = Object("Peg", {1, -0.1f, 0})->AddComponent<SphereCollider>();
    peg->SetRadius(0.06f);
    auto* detector = Object("BindDetector", {2, 0, 0})->AddComponent<BoxCollider>();
    detector->SetSize({0.25f, 0.4f, 0.4f});
    detector->SetTrigger(true);
    // Looked up before stepping. The indices stay usable because this test neither tears the rope
    // nor changes its length.
    const int pegParticle = ParticleNear(*s.rope, {1, 0, 0});
    const int trigParticle = ParticleNear(*s.rope, {2, 0, 0});

    int reports = 0;
    std::vector<std::pair<int, Collider*>> last;
    EventToken token = s.solver->OnCollision.Subscribe(
        [&](RopeSolver& solver, const std::vector<RopeContact>& contacts) {
            EXPECT_EQ(&solver, s.solver);
            ++reports;
            // Each report replaces the one before, so the checks below see the contacts of the
            // last step only.
            last.clear();
            // A contact stores a collider index, which is turned into a pointer while the report
            // is being handled.
            for (const RopeContact& c : contacts)
                last.push_back({c.particle, PhysicsWorld::Get().ColliderAt(c.collider)});
        });
    Steps(5);
    EXPECT_EQ(reports, 5);
    auto has = [&](int particle, Collider* c) {
        return std::find(last.begin(), last.end(), std::make_pair(particle, c)) != last.end();
    };
    EXPECT_TRUE(has(pegParticle, peg));
    EXPECT_TRUE(has(trigParticle, detector));
    // Catches contacts with the far boxes and with the sphere on the rope's own end object,
    // neither of which may be reported.
    for (auto& [p, c] : last) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c == peg || c == detector) << c->gameObject().name();
    }
    s.solver->OnCollision.Unsubscribe(token);
    Steps(3);
    EXPECT_EQ(reports, 5);
}

TEST_F(RopeWorldTest, EndParticlesFollowTheirAttachmentTransforms) {
    // A length of 4 across a gap of 2 leaves slack, so the ends can be moved without stretching
    // the rope tight.
    Setup s = MakeRope({0, 2, 0}, {2, 2, 0}, R"({"length": 4})");
    Steps(1);
    EXPECT_EQ(s.rope->GetParticlePosition(s.rope->elements().front().particle1), Vec3(0, 2, 0));
    s.end->transform().SetPosition({1, 1, 1});
    s.start->transform().SetPosition({0, 3, 0});
    // One step must be enough for both held ends to reach their new places.
    Steps(1);
    EXPECT_EQ(s.rope->GetParticlePosition(s.rope->elements().back().particle2), Vec3(1, 1, 1));
    EXPECT_EQ(s.rope->GetParticlePosition(s.rope->elements().front().particle1), Vec3(0, 3, 0));
    // The slack middle sags below the line between the ends.
    Steps(50);
    // The ends are now at heights 3 and 1, so their midpoint is at 2 and a particle below 1.8
    // shows sag. Index 20 needs a rope of at least 21 elements.
    EXPECT_LT(s.rope->GetParticlePosition(s.rope->elements()[20].particle1).y, 1.8f);
}

TEST_F(RopeWorldTest, DestroyedEndObjectLetsTheRopeEndGo) {
    Setup s = MakeRope({0, 0, 0}, {2, 0, 0});
    Steps(2);
    // Saved first, so the same particle can be checked after its holder is gone.
    const int last = s.rope->elements().back().particle2;
    EXPECT_TRUE(s.rope->simulation().IsAttached(last));
    Destroy(s.end);
    Steps(20);  // the object's memory is gone after the first frame
    // The rope must drop its pointer to the destroyed transform, otherwise later steps would read
    // freed memory.
    EXPECT_EQ(s.rope->endAttachment(), nullptr);
    EXPECT_FALSE(s.rope->simulation().IsAttached(last));
    EXPECT_LT(s.rope->GetParticlePosition(last).y, -0.5f);  // hangs from the start now
    EXPECT_TRUE(s.rope->simulation().IsAttached(s.rope->elements().front().particle1));
}

TEST_F(RopeWorldTest, CursorsChangeTheLengthWhereTheySit) {
    Setup s = MakeRope({0, 0, 0}, {5, 0, 0});
    std::vector<RopeCursor*> cursors;
    for (int i = 0; i < 10; ++i) {
        auto* c = s.rope->gameObject().AddComponent<RopeCursor>();
        // Places the cursors from 1.0 down to 0.91, all in the last tenth of the rope.
        c->SetPosition(1.0f - i / 100.0f);
        cursors.push_back(c);
    }
    EXPECT_EQ(s.rope->cursors().size(), 10u);
    const float start = s.rope->restLength();
    const int particles = s.rope->activeParticleCount();
    for (int step = 0; step < 5; ++step) {
        for (RopeCursor* c : cursors) {
            // The length is read anew for each cursor, because the cursor before it has already
            // added its 0.02.
            const float wanted = s.rope->restLength() + 0.02f;
            EXPECT_EQ(c->ChangeLength(wanted), wanted);
            EXPECT_EQ(s.rope->restLength(), wanted);
        }
        Steps(1);
    }
    // Five steps with ten cursors adding 0.02 each make the rope 1 longer. The tolerance covers
    // the rounding of fifty additions.
    EXPECT_NEAR(s.rope->restLength(), start + 5 * 10 * 0.02f, 1e-4f);
    EXPECT_GT(s.rope->activeParticleCount(), particles);
    // Added near the end: the first half of the rope keeps its particles.
    EXPECT_EQ(s.rope->elements()[10].particle1, 10);
    // A cursor with no rope on its object reports it and changes nothing.
    auto* lonely = Object("Lonely", {})->AddComponent<RopeCursor>();
    // The return value is the resulting length, which is 0 when there is no rope.
    EXPECT_EQ(lonely->ChangeLength(3), 0.0f);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "no rope"));
}

TEST_F(RopeWorldTest, TearingFromInsideTheReportSplitsTheRopeAndStopsFurtherReports) {
    Setup s = MakeRope({0, 0, 0}, {3, 0, 0});
    // Built while both ends are still held, so the rope is laid out over the full 3 units before
    // its end is released.
    ASSERT_TRUE(s.rope->EnsureBuilt());
    s.rope->SetEndAttachment(nullptr);  // let go of the end: it hangs free
    Object("Blade", {1.5f, -0.3f, 0})->AddComponent<BoxCollider>()->SetSize({0.1f, 0.5f, 1});
    auto* slippery = new RopeCollisionMaterial(0.0f);
    // Resources takes ownership here. The raw pointer stays usable for the comparison below as
    // long as the asset remains loaded.
    Resources::Add("Test/Slippery", std::unique_ptr<Asset>(slippery));
    int reports = 0;
    // Declared before subscribing because the callback captures it by reference and needs the
    // value that Subscribe returns.
    EventToken token = 0;
    token = s.solver->OnCollision.Subscribe(
        [&](RopeSolver& solver, const std::vector<RopeContact>& contacts) {
            ++reports;
            // Steps without contacts are reported too, so the callback waits for the first real
            // touch.
            if (contacts.empty()) return;
            // Unsubscribes while the report is still being delivered, so the solver must cope with
            // its list of listeners changing during the call. The tear then happens only once.
            solver.OnCollision.Unsubscribe(token);
            s.rope->SetCollisionMaterial(slippery);
            s.rope->Tear(15);
            // Follows the tear within the same callback, so the next step works with constraints
            // that match the two pieces.
            s.rope->RebuildConstraints();
        });
    Steps(30);
    EXPECT_EQ(s.rope->pieceCount(), 2);
    EXPECT_EQ(s.rope->collisionMaterial(), slippery);
    // The count is taken after the tear, so ten more steps without an increase show that the
    // callback is really gone.
    const int r = reports;
    Steps(10);
    EXPECT_EQ(reports, r);
    // The cut-off end falls away under gravity.
    EXPECT_LT(s.rope->GetParticlePosition(s.rope->elements().back().particle2).y, -1.0f);
}

// A capsule on the floor inside a loop of rope whose ends are held: shortening the rope drags it.
TEST_F(RopeWorldTest, ShorteningRopeDragsTheBodyItIsWrappedAround) {
    // Runs the whole setup from scratch and, if given a trace, appends the final particle
    // positions and the body's centre of mass.
    auto scenario = [&](std::vector<float>* trace) {
        // Clears what the fixture or the earlier run left behind, so both runs start from the same
        // state.
        testing::ResetProcessState();
        // One unit thick and centred at -0.5, so the floor's top is at y 0.
        Object("Floor", {0, -0.5f, 0})->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
        GameObject* target = Object("Target", {0, 1, 0});
        auto* cap = target->AddComponent<CapsuleCollider>();
        auto* rb = target->AddComponent<Rigidbody>();
        // Both ends are held at x -4 and the path passes behind the body at x 0.75, so a shorter
        // rope can only pull it towards negative x.
        Setup s = MakeRope({-4, 0.3f, 0.8f}, {-4, 0.3f, -0.8f},
                           R"({"path": [[-4, 0.3, 0.8], [0, 0.3, 0.8], [0.75, 0.3, 0.45],
                                        [0.75, 0.3, -0.45], [0, 0.3, -0.8], [-4, 0.3, -0.8]]})");
        // Lets the body and rope settle, so the starting x does not include the first movements.
        Steps(25);
        const float x0 = rb->worldCenterOfMass().x;
        float worstInside = 0, fastest = 0;
        for (int i = 0; i < 80; ++i) {
            // Takes 0.04 off at the middle before each step, 3.2 over the 80 steps.
            s.rope->ChangeLengthAt(0.5f, s.rope->restLength() - 0.04f);
            Steps(1);
            ColliderGeometry g = cap->WorldGeometry();
            for (const RopeElement& e : s.rope->elements()) {
                if (s.rope->simulation().IsAttached(e.particle1)) continue;  // held, not free
                SurfacePoint sp = ClosestSurface(g, s.rope->GetParticlePosition(e.particle1));
                // The gap between the body and the rope's surface, negative when they overlap. For
                // example, a distance of 0.04 with a radius of 0.05 gives -0.01. The minimum
                // starts at 0, so it records overlap only.
                worstInside = std::min(worstInside, sp.distance - s.rope->particleRadius());
            }
            fastest = std::max(fastest, rb->velocity().Magnitude());
        }
        if (trace) {
            for (const RopeElement& e : s.rope->elements()) {
                Vec3 p = s.rope->GetParticlePosition(e.particle1);
                trace->insert(trace->end(), {p.x, p.y, p.z});
            }
            Vec3 c = rb->worldCenterOfMass();
            trace->insert(trace->end(), {c.x, c.y, c.z});
        }
        EXPECT_LT(rb->worldCenterOfMass().x, x0 - 0.5f);  // dragged towards the held ends
        EXPECT_GT(worstInside, -0.03f);                   // never pushed through
        EXPECT_LT(fastest, 8.0f);                         // and never flung
    };
    std::vector<float> a, b;
    scenario(&a);
    scenario(&b);
    // The byte comparison uses the first trace's size for both, so a shorter second trace has to
    // stop the test here.
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, not rounded values, so even the smallest difference between the two runs
    // fails.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));  // deterministic
}

TEST_F(RopeWorldTest, RegisteredTypesCanBeNamedByContent) {
    RegisterRopeTypes();
    for (const char* name : {"RopeSolver", "Rope", "RopeCursor", "ExtrudedRopeRenderer"})
        EXPECT_NE(ComponentRegistry::Find(name), nullptr) << name;
    Resources::SetOverride("Test/RopeMat", std::string(R"({"friction": 0.05})"));
    // The override must be set before this load, which then reads the friction from it.
    auto* m = Resources::Load<RopeCollisionMaterial>("Test/RopeMat");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->friction, 0.05f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {
// A rope longer than the gap between its ends starts slack at rest length, not compressed
// into the gap (a compressed start used to fling particles metres away).
TEST_F(RopeWorldTest, SlackRopeIsLaidOutAtItsRestLength) {
    Setup s = MakeRope({0, 0, 0}, {2, 0, 0}, R"({"length": 4})");
    // With gravity off, movement can only come from the way the rope was laid out, which is what
    // this test measures.
    s.rope->solver()->SetGravity({0, 0, 0});
    // Measured before any step, so it checks the initial layout alone.
    EXPECT_NEAR(s.rope->CalculateLength(), 4.0f, 0.05f);
    Steps(50);
    float farthest = 0;
    for (const RopeElement& e : s.rope->elements())
        farthest = std::max(farthest, s.rope->GetParticlePosition(e.particle1).Magnitude());
    // With length 4 and ends 2 apart, a point's distances to the two ends add up to at most 4 and
    // differ by at most 2. It can therefore be no more than 3 from the start at the origin, unless
    // the rope stretches or is flung.
    EXPECT_LT(farthest, 3.0f);
    // The length must also hold after the steps, with a wider tolerance for what the solver
    // leaves.
    EXPECT_NEAR(s.rope->CalculateLength(), 4.0f, 0.1f);
}
}  // namespace
}  // namespace engine

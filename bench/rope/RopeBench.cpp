// Rope step cost and accuracy: our XPBD solver against Bullet's soft-body rope on the same
// nodes, masses, gravity and step. One benchmark iteration is one 0.02 s step (runs of 501
// steps, started over as often as the timing needs); the counter `stretch` is the mean of
// (measured length / rest length - 1) over steps 100 to 500 of one further, untimed run. Scenarios,
// each for N = 120, 240, 480, first particle pinned:
//   hang     released horizontally
//   drag     the pinned end circles a 1-unit circle every 4 s; tip mass 100 particles
//   collide  falls onto 8 static spheres and the ground; contacts and report built
// Both sides make 20 constraint passes per step: ours 20 substeps of one pass, Bullet 20
// position iterations.
#include <BulletSoftBody/btDefaultSoftBodySolver.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/rope/RopeSimulation.h"

namespace {

using engine::Vec3;

enum class Scenario { Hang, Drag, Collide };
const char* Name(Scenario s) {
    return s == Scenario::Hang ? "hang" : (s == Scenario::Drag ? "drag" : "collide");
}

constexpr int kSteps = 501;
constexpr float kDt = 0.02f;
constexpr float kGravity = 9.81f;
constexpr float kSpacing = 0.05f;  // element rest length
constexpr float kMass = 0.01f;     // per particle
constexpr float kRadius = 0.025f;  // particle radius / soft-body margin
constexpr int kPasses = 20;

float RopeLength(int n) { return kSpacing * static_cast<float>(n - 1); }

Vec3 DragTarget(int step) {
    const float a = 2.0f * engine::Pi * (static_cast<float>(step) * kDt) / 4.0f;
    return {std::cos(a) - 1.0f, 0, std::sin(a)};
}

// The collide scenario's obstacles: 8 spheres under the rope, and the ground.
struct Obstacles {
    std::vector<Vec3> spheres;
    float sphereRadius = 0.5f;
    float groundTop = -3.0f;
};
Obstacles MakeObstacles(int n) {
    Obstacles o;
    const float L = RopeLength(n);
    for (int i = 0; i < 8; ++i)
        o.spheres.push_back(
            {L * (static_cast<float>(i) + 0.5f) / 8.0f, -1.5f, i % 2 ? 0.2f : -0.2f});
    return o;
}

void Ours(benchmark::State& state, Scenario sc, int n) {
    engine::RopeSimulation sim(2048);
    double stretchSum = 0;
    int stretchCount = 0;
    bool measuring = false;
    std::vector<engine::RopeShape> shapes;
    std::vector<engine::RopeContact> contacts;
    std::vector<engine::RopeImpulse> impulses;
    size_t contactTotal = 0;
    long long substepTotal = 0, stepTotal = 0;
    int step = 0;
    auto reset = [&] {
        const float L = RopeLength(n);
        sim.Build({{0, 0, 0}, {L, 0, 0}}, L, kSpacing, kMass, kRadius);
        sim.settings.substeps = kPasses;
        sim.settings.iterations = 1;
        sim.settings.gravity = {0, -kGravity, 0};
        sim.Attach(sim.firstParticle(), {0, 0, 0});
        if (sc == Scenario::Drag) sim.SetInverseMass(sim.lastParticle(), 1.0f / (100.0f * kMass));
        shapes.clear();
        if (sc == Scenario::Collide) {
            Obstacles o = MakeObstacles(n);
            for (size_t i = 0; i < o.spheres.size(); ++i) {
                engine::RopeShape s;
                s.geometry = engine::ColliderGeometry::Sphere(o.spheres[i], o.sphereRadius);
                s.collider = static_cast<int>(i);
                shapes.push_back(s);
            }
            engine::RopeShape g;
            g.geometry = engine::ColliderGeometry::Box({0, o.groundTop - 1, 0}, {100, 1, 100});
            g.collider = 8;
            shapes.push_back(g);
        }
        step = 0;
    };
    auto stepOnce = [&] {
        if (sc == Scenario::Drag)
            sim.SetAttachmentTarget(sim.firstParticle(), DragTarget(step + 1));
        sim.Step(kDt, shapes, contacts, impulses);
        contactTotal += contacts.size();
        substepTotal += sim.lastSubstepsRun();
        ++stepTotal;
        if (measuring && step >= 100) {
            stretchSum += sim.MeasuredLength() / sim.restLength() - 1.0f;
            ++stretchCount;
        }
        ++step;
    };
    // Timed: one step per iteration, the run starting over every 501 steps.
    reset();
    for (auto _ : state) {
        if (step == kSteps) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
        stepOnce();
    }
    // Untimed: one whole run for the accuracy figure.
    measuring = true;
    reset();
    while (step < kSteps) stepOnce();
    benchmark::DoNotOptimize(contactTotal);
    state.counters["stretch"] = stretchSum / stretchCount;
    state.counters["substeps"] = static_cast<double>(substepTotal) / static_cast<double>(stepTotal);
}

// Bullet's soft-body rope with the same nodes, masses, gravity and step.
struct BulletRope {
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDefaultSoftBodySolver softSolver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config, &softSolver};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btSoftBody* rope = nullptr;
    float rest = 0;

    BulletRope(Scenario sc, int n) {
        world.setGravity(btVector3(0, -kGravity, 0));
        btSoftBodyWorldInfo& info = world.getWorldInfo();
        info.m_gravity = btVector3(0, -kGravity, 0);  // soft bodies take gravity from here
        info.air_density = 0;
        info.water_density = 0;
        info.m_sparsesdf.Initialize();
        const float L = RopeLength(n);
        // CreateRope's res counts the nodes between the two ends.
        rope =
            btSoftBodyHelpers::CreateRope(info, btVector3(0, 0, 0), btVector3(L, 0, 0), n - 2, 0);
        rope->m_cfg.piterations = kPasses;
        rope->m_materials[0]->m_kLST = 1;
        rope->getCollisionShape()->setMargin(kRadius);
        for (int i = 0; i < rope->m_nodes.size(); ++i) rope->setMass(i, kMass);
        rope->setMass(0, 0);
        if (sc == Scenario::Drag) rope->setMass(rope->m_nodes.size() - 1, 100.0f * kMass);
        rope->setActivationState(DISABLE_DEACTIVATION);
        world.addSoftBody(rope);
        for (int i = 0; i < rope->m_links.size(); ++i) rest += rope->m_links[i].m_rl;
        if (sc == Scenario::Collide) {
            Obstacles o = MakeObstacles(n);
            for (const Vec3& c : o.spheres)
                AddStatic(std::make_unique<btSphereShape>(o.sphereRadius), c);
            AddStatic(std::make_unique<btBoxShape>(btVector3(100, 1, 100)),
                      {0, o.groundTop - 1, 0});
        }
    }
    ~BulletRope() {
        world.removeSoftBody(rope);
        delete rope;
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    void AddStatic(std::unique_ptr<btCollisionShape> s, const Vec3& at) {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, s.get());
        ci.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        world.addRigidBody(bodies.back().get());
        shapes.push_back(std::move(s));
    }
    void MovePinned(const Vec3& p) {
        btSoftBody::Node& node = rope->m_nodes[0];
        btVector3 to(p.x, p.y, p.z);
        node.m_v = (to - node.m_x) / kDt;
        node.m_q = node.m_x;
        node.m_x = to;
    }
    float Measured() const {
        float sum = 0;
        for (int i = 0; i < rope->m_links.size(); ++i) {
            const btSoftBody::Link& l = rope->m_links[i];
            sum += (l.m_n[0]->m_x - l.m_n[1]->m_x).length();
        }
        return sum;
    }
};

void Peer(benchmark::State& state, Scenario sc, int n) {
    auto rope = std::make_unique<BulletRope>(sc, n);
    double stretchSum = 0;
    int stretchCount = 0;
    bool measuring = false;
    std::vector<std::pair<int, const btCollisionObject*>> report;
    size_t contactTotal = 0;
    int step = 0;
    auto stepOnce = [&] {
        if (sc == Scenario::Drag) rope->MovePinned(DragTarget(step + 1));
        rope->world.stepSimulation(kDt, 0);
        // The same report ours builds: node index and collider per contact.
        report.clear();
        const btSoftBody::Node* first = &rope->rope->m_nodes[0];
        for (int i = 0; i < rope->rope->m_rcontacts.size(); ++i) {
            const btSoftBody::RContact& c = rope->rope->m_rcontacts[i];
            report.push_back({static_cast<int>(c.m_node - first), c.m_cti.m_colObj});
        }
        contactTotal += report.size();
        if (measuring && step >= 100) {
            stretchSum += rope->Measured() / rope->rest - 1.0f;
            ++stretchCount;
        }
        ++step;
    };
    for (auto _ : state) {
        if (step == kSteps) {
            state.PauseTiming();
            rope = std::make_unique<BulletRope>(sc, n);
            step = 0;
            state.ResumeTiming();
        }
        stepOnce();
    }
    measuring = true;
    rope = std::make_unique<BulletRope>(sc, n);
    step = 0;
    while (step < kSteps) stepOnce();
    benchmark::DoNotOptimize(contactTotal);
    state.counters["stretch"] = stretchSum / stretchCount;
}

}  // namespace

int main(int argc, char** argv) {
    for (Scenario sc : {Scenario::Hang, Scenario::Drag, Scenario::Collide}) {
        for (int n : {60, 120, 240, 480, 960, 1920}) {
            std::string suffix = std::string("/") + Name(sc) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("BM_RopeStep" + suffix).c_str(),
                                         [sc, n](benchmark::State& s) { Ours(s, sc, n); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_BulletSoftRopeStep" + suffix).c_str(),
                                         [sc, n](benchmark::State& s) { Peer(s, sc, n); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The rope solver core on its own: lengths and cursors, tearing, contacts, tunnelling,
// stretch, determinism and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/rope/RopeSimulation.h"

namespace engine {
namespace {

constexpr float kRes = 0.1f;

class RopeSimulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        Log::ClearCapture();
    }
    // A straight rope along +x from the origin, first particle attached.
    static RopeSimulation Straight(float length, bool attachStart = true, int capacity = 512) {
        RopeSimulation s(capacity);
        EXPECT_TRUE(s.Build({{0, 0, 0}, {length, 0, 0}}, 0, kRes, 0.1f, 0.05f));
        if (attachStart) s.Attach(s.firstParticle(), {0, 0, 0});
        return s;
    }
    static void Run(RopeSimulation& s, int steps, const std::vector<RopeShape>& shapes = {}) {
        std::vector<RopeContact> c;
        std::vector<RopeImpulse> imp;
        for (int i = 0; i < steps; ++i) s.Step(0.02f, shapes, c, imp);
    }
    // Elements are in order and consecutive ones share a particle (one piece).
    static void ExpectContinuous(const RopeSimulation& s) {
        const auto& e = s.elements();
        for (size_t i = 1; i < e.size(); ++i) EXPECT_EQ(e[i].particle1, e[i - 1].particle2) << i;
        EXPECT_EQ(s.pieceCount(), 1);
    }
    static float LongestElement(const RopeSimulation& s, bool measured) {
        float m = 0;
        for (const RopeElement& e : s.elements())
            m = std::max(m, measured ? Distance(s.position(e.particle1), s.position(e.particle2))
                                     : e.restLength);
        return m;
    }
};

TEST_F(RopeSimulationTest, BuildLaysOutElementsAtTheResolution) {
    RopeSimulation s = Straight(3.0f);
    EXPECT_EQ(s.activeParticleCount(), 31);
    EXPECT_EQ(s.elements().size(), 30u);
    EXPECT_FLOAT_EQ(s.restLength(), 3.0f);
    EXPECT_NEAR(s.MeasuredLength(), 3.0f, 1e-5f);
    EXPECT_EQ(s.firstParticle(), s.elements().front().particle1);
    EXPECT_EQ(s.lastParticle(), s.elements().back().particle2);
}

struct LengthCase {
    float position;
    float delta;
};

class RopeLengthTest : public RopeSimulationTest,
                       public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RopeLengthTest, RestLengthIsExactlyTheRequestAndTheRopeStaysContinuous) {
    const LengthCase c = GetParam();
    RopeSimulation s = Straight(3.0f);
    const int before = s.activeParticleCount();
    const float target = 3.0f + c.delta;
    EXPECT_EQ(s.ChangeLength(c.position, target), target);
    EXPECT_EQ(s.restLength(), target);
    float sum = 0;
    for (const RopeElement& e : s.elements()) sum += e.restLength;
    EXPECT_NEAR(sum, target, 1e-4f);
    ExpectContinuous(s);
    EXPECT_LE(LongestElement(s, false), 1.5f * kRes + 1e-5f);
    // Particles come and go once the change exceeds what one element absorbs.
    if (c.delta >= kRes) {
        EXPECT_GT(s.activeParticleCount(), before);
    } else if (c.delta <= -kRes) {
        EXPECT_LT(s.activeParticleCount(), before);
    }
    // Inserted and removed particles keep the drawn rope whole once it has moved (a large
    // removal at once leaves a gap the rope needs a while to close).
    Run(s, 10);
    if (std::fabs(c.delta) <= 0.5f) {
        EXPECT_LE(LongestElement(s, true), 2.0f * kRes);
    }
    ExpectContinuous(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, RopeLengthTest,
                         ::testing::Values(LengthCase{1.0f, 0.02f}, LengthCase{1.0f, 0.5f},
                                           LengthCase{0.0f, 0.3f}, LengthCase{0.5f, 2.0f},
                                           LengthCase{1.0f, -0.1f}, LengthCase{0.5f, -1.5f},
                                           LengthCase{0.0f, -0.45f}, LengthCase{0.99f, -2.5f}));

// Each cursor in index order gets R + d, reading R again before each call.
TEST_F(RopeSimulationTest, ApplyingAtEveryCursorChangesTheLengthByNTimesD) {
    const int kCursors = 100;
    for (float d : {0.02f, -0.01f}) {
        RopeSimulation s = Straight(5.0f);
        const float start = s.restLength();
        const int particles = s.activeParticleCount();
        for (int i = 0; i < kCursors; ++i) {
            const float position = 1.0f - static_cast<float>(i) / 100.0f;
            const float wanted = s.restLength() + d;
            EXPECT_EQ(s.ChangeLength(position, wanted), wanted);
        }
        EXPECT_NEAR(s.restLength(), start + kCursors * d, 1e-4f) << d;
        EXPECT_EQ(s.activeParticleCount() > particles, d > 0) << d;
        ExpectContinuous(s);
        EXPECT_LE(LongestElement(s, false), 1.5f * kRes + 1e-5f);
    }
}

TEST_F(RopeSimulationTest, LengthRequestsOutsideTheLimitsAreClampedAndLogged) {
    struct Case {
        float request;
        float expected;
    };
    RopeSimulation probe = Straight(2.0f, true, 64);
    const Case cases[] = {
        {-5.0f, probe.minLength()}, {0.0f, probe.minLength()}, {1000.0f, probe.maxLength()}};
    for (const Case& c : cases) {
        Log::ClearCapture();
        RopeSimulation s = Straight(2.0f, true, 64);
        EXPECT_EQ(s.ChangeLength(0.5f, c.request), c.expected) << c.request;
        EXPECT_EQ(s.restLength(), c.expected);
        EXPECT_TRUE(Log::Contains(LogLevel::Warning, "clamped")) << c.request;
        EXPECT_LE(s.activeParticleCount(), 64);
        ExpectContinuous(s);
        Run(s, 5);
    }
    RopeSimulation s = Straight(2.0f);
    EXPECT_EQ(s.ChangeLength(0.5f, std::nanf("")), 2.0f);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "non-finite length"));
}

TEST_F(RopeSimulationTest, TearTakesEffectOnRebuildAndTheFreePieceFalls) {
    RopeSimulation s = Straight(2.0f);  // attached at the start only
    const int cut = 10;
    const RopeElement torn = s.elements()[cut];
    ASSERT_TRUE(s.Tear(cut));
    EXPECT_FALSE(s.Tear(-1));
    EXPECT_FALSE(s.Tear(1000));
    EXPECT_EQ(s.pieceCount(), 1);  // nothing happens before the rebuild
    s.RebuildConstraints();
    EXPECT_EQ(s.pieceCount(), 2);
    EXPECT_EQ(s.elements().size(), 19u);
    EXPECT_EQ(s.activeParticleCount(), 21);
    for (const RopeElement& e : s.elements())
        EXPECT_FALSE(e.particle1 == torn.particle1 && e.particle2 == torn.particle2);
    Run(s, 25);  // 0.5 s
    // The end piece has nothing holding it: it drops freely, about g t^2 / 2.
    const float endY = s.position(s.lastParticle()).y;
    EXPECT_NEAR(endY, -0.5f * 9.81f * 0.25f, 0.1f);
    // The two particles of the cut element drift apart; the start stays held.
    EXPECT_GT(Distance(s.position(torn.particle1), s.position(torn.particle2)), 3 * kRes);
    EXPECT_EQ(s.position(s.firstParticle()), Vec3(0, 0, 0));
}

TEST_F(RopeSimulationTest, ContactsNameParticleAndColliderAndTriggersDoNotPush) {
    auto run = [](bool withTrigger, std::vector<RopeContact>& contacts) {
        RopeSimulation s = Straight(2.0f);
        s.Attach(s.lastParticle(), {2, 0, 0});
        s.settings.gravity = {};
        std::vector<RopeShape> shapes(1);
        // A small solid sphere under particle 5 (x = 0.5), overlapping it by 0.01.
        shapes[0].geometry = ColliderGeometry::Sphere({0.5f, -0.1f, 0}, 0.06f);
        shapes[0].collider = 7;
        if (withTrigger) {
            // A trigger box around particles 14 to 16.
            shapes.emplace_back();
            shapes[1].geometry = ColliderGeometry::Box({1.5f, 0, 0}, {0.12f, 0.2f, 0.2f});
            shapes[1].collider = 3;
            shapes[1].trigger = true;
        }
        std::vector<RopeImpulse> imp;
        s.Step(0.02f, shapes, contacts, imp);
        EXPECT_TRUE(imp.empty());  // static shapes get no impulses
        return s;
    };
    std::vector<RopeContact> contacts, plain;
    RopeSimulation s = run(true, contacts);
    std::vector<std::pair<int, int>> got;
    for (const RopeContact& c : contacts) got.push_back({c.particle, c.collider});
    const std::vector<std::pair<int, int>> want = {{5, 7}, {14, 3}, {15, 3}, {16, 3}};
    EXPECT_EQ(got, want);
    // The solid sphere pushed particle 5 out of it...
    EXPECT_GT(Distance(s.position(5), {0.5f, -0.1f, 0}), 0.06f + 0.05f - 1e-4f);
    // ...while the trigger changed nothing: the same step without it gives the same rope.
    RopeSimulation t = run(false, plain);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(s.position(i), t.position(i)) << i;
}

// A step reuses the closest points the previous step's report found where nothing moved;
// that must never show. After a change between steps (or none), one step of a rope lying on
// a floor and a sphere gives the same bits as a fresh rope put in the same state.
TEST_F(RopeSimulationTest, ReusedClosestPointsNeverChangeAStep) {
    struct Case {
        const char* name;
        Vec3 floorMove, particleMove;
    };
    for (const Case& c : {Case{"nothing moved", {}, {}}, Case{"floor raised", {0, 0.01f, 0}, {}},
                          Case{"particle pushed in", {}, {0.02f, -0.01f, 0}}}) {
        SCOPED_TRACE(c.name);
        RopeSimulation s = Straight(2.0f, false);
        s.settings.maxSubstepTravel = 0;
        std::vector<RopeShape> shapes(2);
        shapes[0].geometry = ColliderGeometry::Box({1, -0.6f, 0}, {3, 0.5f, 3});
        shapes[0].collider = 0;
        shapes[1].geometry = ColliderGeometry::Sphere({1.2f, -0.18f, 0}, 0.1f);
        shapes[1].collider = 1;
        std::vector<RopeContact> contacts, fresh;
        std::vector<RopeImpulse> imp;
        for (int i = 0; i < 30; ++i) s.Step(0.02f, shapes, contacts, imp);
        shapes[0].geometry.center += c.floorMove;
        s.SetPosition(12, s.position(12) + c.particleMove);  // on the sphere
        RopeSimulation t = Straight(2.0f, false);
        t.settings = s.settings;
        for (int i = 0; i < s.capacity(); ++i)
            if (s.IsParticleActive(i)) {
                t.SetPosition(i, s.position(i));
                t.SetVelocity(i, s.velocity(i));
            }
        s.Step(0.02f, shapes, contacts, imp);
        t.Step(0.02f, shapes, fresh, imp);
        if (c.floorMove == Vec3{}) {
            ASSERT_FALSE(contacts.empty());  // (a raised floor throws the rope up)
        }
        ASSERT_EQ(contacts.size(), fresh.size());
        for (size_t k = 0; k < contacts.size(); ++k) {
            EXPECT_EQ(contacts[k].particle, fresh[k].particle);
            EXPECT_EQ(contacts[k].distance, fresh[k].distance);
        }
        for (int i = 0; i < s.capacity(); ++i)
            if (s.IsParticleActive(i)) {
                const Vec3 a = s.position(i), b = t.position(i);
                EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(Vec3))) << i;
                EXPECT_GE(s.position(i).y, -0.1f + c.floorMove.y + 0.05f - 2e-3f) << i;
            }
    }
}

// The end sweeps past a thin blade at 30 units/s; the rope must wrap its edge, never cross it.
TEST_F(RopeSimulationTest, FastDraggedEndDoesNotCarryTheRopeThroughAThinBlade) {
    struct Config {
        int substeps;
        float resolution, compliance;
    };
    // Stiff ropes at two substep counts, and the game's own settings.
    for (const Config& cfg : {Config{20, kRes, 0}, Config{40, kRes, 0}, Config{20, 0.08f, 0.01f}}) {
        const int substeps = cfg.substeps;
        RopeSimulation s(512);
        // An L from the start round the blade's upper end to the far side, with slack.
        ASSERT_TRUE(s.Build({{0, 0, 0}, {0, 0, 2}, {4, 0, 2}}, 0, cfg.resolution, 0.1f, 0.05f));
        s.settings.gravity = {};
        s.settings.substeps = substeps;
        s.settings.compliance = cfg.compliance;
        s.Attach(s.firstParticle(), {0, 0, 0});
        s.Attach(s.lastParticle(), {4, 0, 2});
        // The blade: 0.1 thick across x = 2, from z = -1 to z = 1.
        std::vector<RopeShape> shapes(1);
        shapes[0].geometry = ColliderGeometry::Box({2, 0, 0}, {0.05f, 1.0f, 1.0f});
        shapes[0].collider = 0;
        std::vector<RopeContact> contacts;
        std::vector<RopeImpulse> imp;
        const Vec3 from{4, 0, 2}, to{3, 0, -1.5f};
        const float travel = Distance(from, to);
        bool touched = false;
        for (int step = 0; step < 60; ++step) {
            const float t = std::min(1.0f, 30.0f * 0.02f * static_cast<float>(step + 1) / travel);
            s.SetAttachmentTarget(s.lastParticle(), Lerp(from, to, t));
            s.Step(0.02f, shapes, contacts, imp);
            touched = touched || !contacts.empty();
            for (const RopeElement& e : s.elements()) {
                Vec3 a = s.position(e.particle1), b = s.position(e.particle2);
                // No particle inside the blade...
                EXPECT_FALSE(std::fabs(a.x - 2) < 0.05f && std::fabs(a.z) < 1.0f)
                    << "substeps " << substeps << " step " << step;
                // ...and no element crossing its plane through it (beside it is fine).
                if ((a.x - 2) * (b.x - 2) < 0) {
                    float k = (2 - a.x) / (b.x - a.x);
                    EXPECT_GT(std::fabs(a.z + (b.z - a.z) * k), 0.95f)
                        << "substeps " << substeps << " step " << step;
                }
            }
        }
        EXPECT_TRUE(touched);
        // The rope ends up wrapped round the edge: the end is on the far side, below it.
        EXPECT_LT(s.position(s.lastParticle()).z, -1.0f);
    }
}

// A short free rope on a 20 degree slope: friction from the rope's and the collider's
// materials (averaged) decides whether it slides.
TEST_F(RopeSimulationTest, FrictionFromTheMaterialsDecidesWhetherTheRopeSlides) {
    struct Case {
        float rope, collider;
        bool slides;
    };
    const Case cases[] = {{0, 0, true}, {0.1f, 0.1f, true}, {1, 1, false}, {0, 2, false}};
    const Quat tilt = Quat::Euler(0, 0, 20);
    for (const Case& c : cases) {
        RopeSimulation s(64);
        // Along the slope's fall line, resting on its top face.
        const Vec3 up = tilt * Vec3::Up(), down = tilt * Vec3::Right() * -1.0f;
        const Vec3 a = up * (0.5f + 0.05f);
        ASSERT_TRUE(s.Build({a, a + tilt * Vec3::Right()}, 0, kRes, 0.1f, 0.05f));
        s.settings.friction = c.rope;
        std::vector<RopeShape> shapes(1);
        shapes[0].geometry = ColliderGeometry::Box({0, 0, 0}, {5, 0.5f, 5}, tilt);
        shapes[0].friction = c.collider;
        const Vec3 start = s.position(0);
        Run(s, 50, shapes);
        const float slid = Dot(s.position(0) - start, down);
        if (c.slides) {
            EXPECT_GT(slid, 0.5f) << c.rope << " " << c.collider;
        } else {
            EXPECT_LT(std::fabs(slid), 0.02f) << c.rope << " " << c.collider;
        }
        // Either way it stays on the surface.
        EXPECT_NEAR(Dot(s.position(0), up), 0.55f, 0.01f);
    }
}

// Both ends held apart beyond the rest length: a compliant rope stretches, evenly.
TEST_F(RopeSimulationTest, CompliantRopeSpreadsStretchEvenly) {
    for (float stretch : {0.17f, 0.4f}) {
        RopeSimulation s(512);
        ASSERT_TRUE(s.Build({{0, 0, 0}, {3, 0, 0}}, 3.0f, kRes, 0.1f, 0.05f));
        s.settings.compliance = 0.01f;
        s.settings.damping = 2.0f;
        s.settings.gravity = {};
        s.Attach(s.firstParticle(), {0, 0, 0});
        s.Attach(s.lastParticle(), {3.0f * (1 + stretch), 0, 0});
        Run(s, 400);
        const float mean = s.MeasuredLength() / s.restLength() - 1;
        EXPECT_GT(mean, stretch - 0.01f);
        for (const RopeElement& e : s.elements()) {
            float el =
                Distance(s.position(e.particle1), s.position(e.particle2)) / e.restLength - 1;
            EXPECT_NEAR(el, mean, 0.01f);
        }
    }
}

// A long rope released sideways falls fast for its element length: with the substeps fixed
// at the least count its linear solves overshoot and it stretches far; the solver must add
// substeps and hold it near its rest length, and still run exactly the least count while
// the rope is slow.
TEST_F(RopeSimulationTest, LongRopeFallingFastGetsMoreSubstepsAndKeepsItsLength) {
    struct Case {
        const char* name;
        float maxSubstepTravel;
        bool holds;
    };
    for (const Case& c : {Case{"adaptive", RopeSettings{}.maxSubstepTravel, true}, Case{"fixed", 0.0f, false}}) {
        SCOPED_TRACE(c.name);
        RopeSimulation s(2048);
        ASSERT_TRUE(s.Build({{0, 0, 0}, {95.95f, 0, 0}}, 0, 0.05f, 0.01f, 0.025f));
        s.Attach(s.firstParticle(), {0, 0, 0});
        ASSERT_EQ(s.activeParticleCount(), 1920);
        s.settings.maxSubstepTravel = c.maxSubstepTravel;
        Run(s, 1);
        EXPECT_EQ(s.lastSubsteps(), s.settings.substeps) << "at rest the least count is enough";
        float worst = 0;
        int most = 0;
        for (int i = 0; i < 200; ++i) {
            Run(s, 1);
            worst = std::max(worst, s.MeasuredLength() / s.restLength() - 1.0f);
            most = std::max(most, s.lastSubsteps());
        }
        if (c.holds) {
            EXPECT_LT(worst, 0.01f);
            EXPECT_GT(most, s.settings.substeps);
            EXPECT_LE(most, s.settings.maxSubsteps);
        } else {
            EXPECT_GT(worst, 0.01f) << "the case is hard enough to need the extra substeps";
            EXPECT_EQ(most, s.settings.substeps);
        }
    }
}

// The linearised solve is exact for the rope's common motion, so a long rope that falls or
// is carried whole, however fast, runs exactly the least count and keeps its length.
TEST_F(RopeSimulationTest, RopeMovingWholeRunsTheLeastSubsteps) {
    struct Case {
        const char* name;
        Vec3 gravity, velocity;
        bool attached;
    };
    for (const Case& c : {Case{"falling", {0, -9.81f, 0}, {}, false},
                          Case{"carried", {}, {30, 0, 20}, true}}) {
        SCOPED_TRACE(c.name);
        RopeSimulation s(2048);
        ASSERT_TRUE(s.Build({{0, 0, 0}, {95.95f, 0, 0}}, 0, 0.05f, 0.01f, 0.025f));
        s.settings.gravity = c.gravity;
        for (int i = 0; i < s.capacity(); ++i)
            if (s.IsParticleActive(i)) s.SetVelocity(i, c.velocity);
        const int first = s.firstParticle();
        if (c.attached) s.Attach(first, {0, 0, 0});
        int most = 0;
        float worst = 0;
        for (int i = 1; i <= 100; ++i) {
            if (c.attached) s.SetAttachmentTarget(first, c.velocity * (0.02f * static_cast<float>(i)));
            Run(s, 1);
            most = std::max(most, s.lastSubsteps());
            worst = std::max(worst, std::fabs(s.MeasuredLength() / s.restLength() - 1.0f));
        }
        EXPECT_EQ(most, s.settings.substeps);
        EXPECT_LT(worst, 1e-4f);
        EXPECT_GT(s.velocity(s.lastParticle()).Magnitude(), 9.0f) << "it moved fast";
    }
}

// A heavy end thrown out along a rope folded back on itself: the rope snaps taut within a
// step, again and again. With the least substeps such steps leave the rope far too long;
// the solver must take more, and run a step again when the motion at its start did not
// foresee the snap.
TEST_F(RopeSimulationTest, RopeSnappingTautWithinAStepIsRunAgain) {
    struct Case {
        const char* name;
        float maxSubstepTravel;
        bool holds;
    };
    for (const Case& c : {Case{"adaptive", RopeSettings{}.maxSubstepTravel, true}, Case{"fixed", 0.0f, false}}) {
        SCOPED_TRACE(c.name);
        RopeSimulation s(512);
        ASSERT_TRUE(s.Build({{0, 0, 0}, {1.5f, 0, 0}, {0, 0.05f, 0}}, 0, 0.05f, 0.01f, 0.025f));
        s.settings.gravity = {};
        s.settings.maxSubstepTravel = c.maxSubstepTravel;
        s.Attach(s.firstParticle(), {0, 0, 0});
        const int tip = s.lastParticle();
        s.SetInverseMass(tip, 1.0f);
        s.SetVelocity(tip, {-40, 0, 0});
        float worst = 0;
        int most = 0, again = 0;
        for (int i = 0; i < 60; ++i) {
            Run(s, 1);
            worst = std::max(worst, s.MeasuredLength() / s.restLength() - 1.0f);
            most = std::max(most, s.lastSubsteps());
            again += s.lastSubstepsRun() > s.lastSubsteps();
        }
        if (c.holds) {
            EXPECT_LT(worst, 0.01f);
            EXPECT_GT(most, s.settings.substeps);
            EXPECT_GT(again, 0);
        } else {
            EXPECT_EQ(again, 0);
            EXPECT_GT(worst, 0.01f) << "the case is hard enough to need the extra substeps";
        }
    }
}

// Both ends held farther apart than the rope is long (jumped there at once, or pulled
// apart steadily): the rope must lie straight between them, stretched evenly, however long
// that goes on. With the least substeps its zero-compliance solve diverges; the solver must
// find the substeps that hold it (the stretch grows as the ends make it, no faster).
TEST_F(RopeSimulationTest, RopeHeldApartBeyondItsLengthStaysStraightBetweenItsEnds) {
    struct Case {
        const char* name;
        float jump, pull;  // beyond the length at once; per step
        float maxSubstepTravel;
        bool holds;
    };
    const float adaptive = RopeSettings{}.maxSubstepTravel;
    for (const Case& c : {Case{"held", 0.15f, 0, adaptive, true}, Case{"pulled", 0, 0.05f, adaptive, true},
                          Case{"held, fixed count", 0.15f, 0, 0.0f, false}}) {
        SCOPED_TRACE(c.name);
        RopeSimulation s = Straight(3.0f);
        s.settings.gravity = {};
        s.settings.maxSubstepTravel = c.maxSubstepTravel;
        const int last = s.lastParticle();
        s.Attach(last, {3, 0, 0});
        float worst = 0;
        for (int i = 1; i <= 40; ++i) {
            const float span = 3.0f + c.jump + c.pull * static_cast<float>(i);
            s.SetAttachmentTarget(last, {span, 0, 0});
            Run(s, 1);
            worst = std::max(worst, std::fabs(s.MeasuredLength() - span) / s.restLength());
        }
        if (c.holds)
            EXPECT_LT(worst, 0.01f);
        else
            EXPECT_GT(worst, 0.5f) << "the case is hard enough to need the extra substeps";
    }
}

// A rope dragged over a sphere onto a floor while its length changes; the positions of
// its active particles at the end. The long one (more than 128 elements) is solved by
// halving. A travel of 0 runs exactly the least substeps, as the game's ropes do.
std::vector<Vec3> DeterminismRun(float length = 4.0f,
                                 float maxSubstepTravel = RopeSettings{}.maxSubstepTravel) {
    struct Access : RopeSimulationTest {
        using RopeSimulationTest::Straight;
    };
    RopeSimulation s = Access::Straight(length);
    s.settings.maxSubstepTravel = maxSubstepTravel;
    std::vector<RopeShape> shapes(2);
    shapes[0].geometry = ColliderGeometry::Sphere({2, -1.5f, 0.1f}, 0.6f);
    shapes[0].collider = 0;
    shapes[1].geometry = ColliderGeometry::Box({0, -3, 0}, {10, 0.5f, 10});
    shapes[1].collider = 1;
    std::vector<RopeContact> c;
    std::vector<RopeImpulse> imp;
    for (int i = 0; i < 150; ++i) {
        s.SetAttachmentTarget(s.firstParticle(), {std::sin(i * 0.05f), 0, 0});
        if (i % 10 == 0) s.ChangeLength(0.5f, s.restLength() + (i < 80 ? 0.3f : -0.2f));
        s.Step(0.02f, shapes, c, imp);
    }
    std::vector<Vec3> out;
    for (int i = 0; i < s.capacity(); ++i)
        if (s.IsParticleActive(i)) out.push_back(s.position(i));
    return out;
}

TEST_F(RopeSimulationTest, SameInputsGiveBitIdenticalPositions) {
    for (float length : {4.0f, 16.0f}) {
        auto a = DeterminismRun(length), b = DeterminismRun(length);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3))) << length;
    }
}

// Pinned, as the solver's results must not drift between builds, machines or vector
// widths. A change to the solver that moves any particle by one bit changes this hash:
// update it only for an intended change of the rope's motion.
TEST_F(RopeSimulationTest, APinnedRunKeepsItsHash) {
    struct Case {
        float length, maxSubstepTravel;
        size_t particles;
        uint64_t hash;
    };
    const float adaptive = RopeSettings{}.maxSubstepTravel;
    for (const Case& c : {Case{4.0f, 0.0f, 51u, 0xa8c43c6f10da0a8eull},
                          Case{16.0f, 0.0f, 171u, 0xd556d4dca2c91e0eull},
                          Case{4.0f, adaptive, 51u, 0x9311ffced8db2b58ull},
                          Case{16.0f, adaptive, 171u, 0x80d751a7a1b7c6b4ull}}) {
        std::vector<Vec3> p = DeterminismRun(c.length, c.maxSubstepTravel);
        uint64_t hash = 14695981039346656037ull;  // FNV-1a over the positions' bytes
        const auto* bytes = reinterpret_cast<const unsigned char*>(p.data());
        for (size_t i = 0; i < p.size() * sizeof(Vec3); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
        EXPECT_EQ(p.size(), c.particles);
        EXPECT_EQ(hash, c.hash) << c.length << " " << c.maxSubstepTravel << " " << std::hex << hash;
    }
}

TEST_F(RopeSimulationTest, NonFiniteStateIsResetOnceAndNeverSpreads) {
    RopeSimulation s = Straight(2.0f);
    Run(s, 5);
    std::vector<Vec3> before;
    for (int i = 0; i < s.capacity(); ++i)
        if (s.IsParticleActive(i)) before.push_back(s.position(i));
    // Refused outright.
    s.SetPosition(3, {std::nanf(""), 0, 0});
    s.SetVelocity(3, {0, INFINITY, 0});
    s.SetAttachmentTarget(s.firstParticle(), {0, std::nanf(""), 0});
    EXPECT_EQ(Log::Count(LogLevel::Error), 3u);
    EXPECT_EQ(s.position(3), before[3]);
    // Finite but absurd values overflow inside the step.
    s.SetPosition(7, {3.4e38f, 0, 0});
    s.SetVelocity(7, {1e38f, 0, 0});
    Log::ClearCapture();
    Run(s, 1);
    EXPECT_EQ(Log::Count(LogLevel::Error), 1u);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "non-finite"));
    EXPECT_GT(s.nonFiniteResets(), 0);
    for (int i = 0; i < s.capacity(); ++i)
        if (s.IsParticleActive(i)) {
            EXPECT_TRUE(s.position(i).IsFinite()) << i;
            EXPECT_TRUE(s.velocity(i).IsFinite()) << i;
        }

    Log::ClearCapture();
    Run(s, 5);
    EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace engine

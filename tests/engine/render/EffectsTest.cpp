/*
 * Runs particle systems and an animator through their lifetimes and checks the state left behind.
 * Some tests advance time through the host's frames, others call Simulate directly to control each
 * step. Render types are registered in SetUp, after the base fixture is ready.
 */
#include "engine/content/Resources.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTypes.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {
namespace {

class Effects : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterRenderTypes();
    }
};

TEST_F(Effects, PlayEmitsABurstThatFallsFadesAndEnds) {
    auto* ps = GameObject::Create("Blood")->AddComponent<ParticleSystem>();
    ps->burstCount = 30;
    // Equal bounds pin every lifetime to 0.5 s, so all 30 particles are alive at 0.2 s, which
    // makes the two velocity sums comparable, and all are gone by 1.2 s.
    ps->startLifetimeMin = ps->startLifetimeMax = 0.5f;
    EXPECT_TRUE(ps->isStopped());
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 30);
    EXPECT_TRUE(ps->isPlaying());
    float y0 = 0;
    for (const Particle& p : ps->particles()) y0 += p.velocity.y;
    host->RunSeconds(0.2);
    float y1 = 0;
    for (const Particle& p : ps->particles()) y1 += p.velocity.y;
    EXPECT_LT(y1, y0) << "gravity pulls them down";
    host->RunSeconds(1.0);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(Effects, ParticlesRespectTheCapAndRepeatWithTheSeed) {
    auto run = [&](int seed) {
        auto* ps = GameObject::Create("P")->AddComponent<ParticleSystem>();
        ps->seed = seed;
        // The seed is set before this call and before Play, so the burst draws from it.
        ps->Awake();
        ps->maxParticles = 10;
        ps->burstCount = 25;
        ps->Play();
        EXPECT_EQ(ps->particleCount(), 10);
        ps->Simulate(0.1f);
        std::vector<float> xs;
        for (const Particle& p : ps->particles()) xs.push_back(p.position.x);
        return xs;
    };
    // Each run builds a new emitter, and the positions must match exactly, not just closely.
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST_F(Effects, LoopingEmitterKeepsEmittingUntilStopped) {
    auto* ps = GameObject::Create("P")->AddComponent<ParticleSystem>();
    ps->loop = true;
    ps->duration = 0.1f;
    ps->burstCount = 2;
    ps->startLifetimeMin = ps->startLifetimeMax = 10;
    ps->Play();
    // Ten steps of 0.05 s cover 0.5 s, or five durations of 0.1 s: 2 + 5 * 2 = 12. The 10 s
    // lifetime keeps any particle from expiring and lowering the count.
    for (int i = 0; i < 10; ++i) ps->Simulate(0.05f);
    EXPECT_EQ(ps->particleCount(), 12);  // the first burst and five more
    ps->Stop(true);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(Effects, AnimatorPlaysNamedStatesAndHoldsTheLastPose) {
    Resources::SetOverride("Anim/Enemy", R"({"type": "AnimatorController", "defaultState": "Idle", "states": [
      {"name": "Idle", "length": 1, "loop": true, "tracks": [
        {"path": "Body", "property": "position", "smooth": false, "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [0, 1, 0]}]}]},
      {"name": "Tied", "length": 0.5, "loop": false, "tracks": [
        {"path": "Body", "property": "scale", "smooth": false, "keys": [{"t": 0, "v": [1, 1, 1]}, {"t": 0.5, "v": [2, 0.5, 2]}]},
        {"path": "Eyes", "property": "active", "keys": [{"t": 0, "v": [0, 0, 0]}]}]}]})");
    GameObject* enemy = GameObject::Create("Enemy");
    GameObject* body = GameObject::Create("Body", &enemy->transform());
    GameObject* eyes = GameObject::Create("Eyes", &enemy->transform());
    auto* anim = enemy->AddComponent<Animator>();
    anim->controller = Resources::Load<AnimatorController>("Anim/Enemy");
    ASSERT_NE(anim->controller, nullptr);
    host->RunFrame();
    EXPECT_EQ(anim->currentState(), "Idle");
    host->RunSeconds(0.25);
    // Unsmoothed keys from 0 to 1 over one second make y equal to the elapsed time. The extra
    // frame is the RunFrame that started Idle.
    EXPECT_NEAR(body->transform().localPosition().y, 0.25f + static_cast<float>(host->frameDelta()), 0.02f);
    EXPECT_TRUE(anim->Play("Tied"));
    EXPECT_TRUE(anim->IsInState("Tied"));
    // No frame has run since Play, so Play itself must apply the first pose of the new state.
    EXPECT_FALSE(eyes->activeSelf());
    host->RunSeconds(2);
    EXPECT_NEAR(body->transform().localScale().x, 2, 1e-4f) << "holds the last key";
    EXPECT_NEAR(anim->normalizedTime(), 1, 1e-4f);
    // An unknown state is refused with a warning and leaves the current state in place.
    EXPECT_FALSE(anim->Play("Dance"));
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "has no state \"Dance\""));
    EXPECT_TRUE(anim->IsInState("Tied"));
}

}  // namespace
}  // namespace engine::testing

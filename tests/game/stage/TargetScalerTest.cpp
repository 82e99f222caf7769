// A target's timeline: release, hold again, the rest test with its thresholds, the squeeze,
// the kill with its jump, and giving up the stage.
#include <gtest/gtest.h>

#include "engine/physics/Physics.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "game/stage/StageRun.h"
#include "game/stage/TargetScaler.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vec3;

// Steps a TargetScaler through its timeline on a hand-built stage and checks what is left in the
// rigidbody, the colliders, the two scaled parts and the StageRun. The run keeps the count
// (tyingTime) and the outcome, and the target acts by them in its own step, so a test picks a
// moment by bringing the run's count there. Tests about rest and death call Release first, and the
// times given to StepAt must rise within a test.
class TargetScalerTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        GameObject* stage = GameObject::Create("Stage");
        stage->SetTag("Stage");
        run = stage->AddComponent<StageRun>();  // no rope: the test reports to the run itself
        enemy = GameObject::Create("Enemy", &stage->transform());
        enemy->SetTag("Enemy");
        enemy->transform().SetPosition({0, 14.45f, 0});
        rig = enemy->AddComponent<engine::Rigidbody>();
        rig->SetKinematic(true);
        rig->SetUseGravity(false);
        rig->SetConstraints(engine::FreezePosition | engine::FreezeRotation);
        enemy->AddComponent<engine::CapsuleCollider>()->SetCenter({0, 0.75f, 0});
        enemy->AddComponent<engine::Animator>();
        GameObject* root = GameObject::Create("root", &enemy->transform());
        rootCol = root->AddComponent<engine::CapsuleCollider>();
        rootCol->SetMaterial(&feet);
        range = GameObject::Create("TyingRange", &enemy->transform());
        blood = GameObject::Create("BloodParticle", &enemy->transform())->AddComponent<engine::ParticleSystem>();
        lower = &GameObject::Create("Lower", &enemy->transform())->transform();
        upper = &GameObject::Create("Upper", &enemy->transform())->transform();
        // Added once its children are in the tree. Only lower, upper and noFricMat are handed
        // over; the range, the blood and the root collider are tied to it by the tree alone.
        target = enemy->AddComponent<TargetScaler>();
        target->lower = lower;
        target->upper = upper;
        target->noFricMat = &slippery;
        Steps(1);
        ASSERT_EQ(run->outcome(), StageOutcome::Undecided);
    }
    // One step at plain-pin time T with the given bind count, the target moved by d first.
    // The run counts up to T - 1 here and to T in the step, before the target's turn.
    void StepAt(int T, int bind, float d = 0) {
        if (!run->isTying() || !run->lastTying()) run->EndFixed(true);
        // T must be above the count already reached, as the step below adds one more. A failing
        // ASSERT_LT leaves this helper only; the calling test runs on, marked as failed.
        ASSERT_LT(run->tyingTime(), T);
        while (run->tyingTime() < T - 1) run->FixedUpdate();
        // The loop moved just the run, so the target skips the steps between: going from 21 to 60
        // gives it a single step of its own, at 60. Bind count and position are set first so that
        // this step sees both.
        target->bind = bind;
        enemy->transform().Translate({d, 0, 0});
        Steps(1);
    }
    void Release() {
        StepAt(21, 0);
        ASSERT_FALSE(range->activeSelf());
    }

    // Kept in the fixture because the collider and the target are given their addresses, and the
    // tests compare those addresses, not the friction values.
    engine::PhysicMaterial feet{0.9f, 0}, slippery{0, 0};
    StageRun* run = nullptr;
    GameObject* enemy = nullptr;
    engine::Rigidbody* rig = nullptr;
    engine::CapsuleCollider* rootCol = nullptr;
    GameObject* range = nullptr;
    engine::ParticleSystem* blood = nullptr;
    engine::Transform* lower = nullptr;
    engine::Transform* upper = nullptr;
    TargetScaler* target = nullptr;
};

TEST_F(TargetScalerTest, PlainPinReleasesAfterStepTwentyTurntableAtOnce) {
    // 20 and 21 bracket the limit: a plain pin still holds at a count of 20 and lets go at 21,
    // which is why Release uses 21.
    StepAt(20, 0);
    EXPECT_TRUE(range->activeSelf());
    EXPECT_TRUE(rig->isKinematic());
    StepAt(21, 0);
    EXPECT_FALSE(range->activeSelf());
    EXPECT_FALSE(rig->isKinematic());
    // The turntable lets the end go: held again.
    run->EndReleased();
    Steps(1);
    EXPECT_TRUE(range->activeSelf());
    EXPECT_TRUE(rig->isKinematic());
}

TEST_F(TargetScalerTest, TurntablePinReleasesAtOnce) {
    run->EndFixed(false);
    Steps(1);
    // The count stays at 0 with this kind of pin, so the release cannot have come from waiting.
    EXPECT_EQ(run->tyingTime(), 0);
    EXPECT_FALSE(range->activeSelf());
    EXPECT_FALSE(rig->isKinematic());
}

TEST_F(TargetScalerTest, CutRopeFreezesTheTargetWhereItIs) {
    Release();
    run->RopeTorn();
    Steps(1);
    EXPECT_TRUE(rig->isKinematic());
    // Kinematic again, but the range stays off: this tells a frozen target from one that is held.
    EXPECT_FALSE(range->activeSelf());
}

TEST_F(TargetScalerTest, FrictionlessWhileDraggedThenOwnMaterialOnceDead) {
    StepAt(25, 0);
    EXPECT_EQ(rootCol->material(), &feet);
    StepAt(26, 0);
    EXPECT_EQ(rootCol->material(), &slippery);
    StepAt(60, 0);
    // Setting the flag by hand leaves out the squeeze and the jump, so only the change of material
    // after death is tested.
    target->isDead = true;
    StepAt(70, 0);
    EXPECT_EQ(rootCol->material(), &slippery);
    StepAt(71, 0);
    EXPECT_EQ(rootCol->material(), &feet);
}

struct RestCase {
    float moved;
    bool atRest;
};
class RestThresholdTest : public TargetScalerTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestThresholdTest, SqueezeStartsOnlyWhenMovedLessThanTheThreshold) {
    Release();
    StepAt(60, 8);  // records the position; no rest test before 61
    EXPECT_FLOAT_EQ(lower->localScale().y, 1);
    // The target starts at x = 0 and has not moved since the position was recorded, so the
    // distance tested is exactly the moved parameter.
    StepAt(61, 8, GetParam().moved);
    if (GetParam().atRest) {
        EXPECT_FLOAT_EQ(lower->localScale().y, 0.99f);
        EXPECT_FLOAT_EQ(lower->localScale().z, 0.99f);
        EXPECT_FLOAT_EQ(lower->localScale().x, 1);
        EXPECT_FLOAT_EQ(upper->localScale().y, 1.01f);
    } else {
        EXPECT_FLOAT_EQ(lower->localScale().y, 1);
    }
}

// 0.0129 and 0.013 bracket the limit and show that it is strict: a move of exactly 0.013 already
// counts as movement.
INSTANTIATE_TEST_SUITE_P(Distances, RestThresholdTest,
                         ::testing::Values(RestCase{0, true}, RestCase{0.0129f, true}, RestCase{0.013f, false},
                                           RestCase{0.5f, false}));

TEST_F(TargetScalerTest, LooseTargetFailsTheStageFromStepOneHundredTwentyOne) {
    Release();
    // Seven is one bind short of the eight that squeeze in the other tests. Each count from 60 on
    // gets a target step, so a failure that came too early would show.
    for (int T = 60; T <= 120; ++T) StepAt(T, 7);
    EXPECT_EQ(run->outcome(), StageOutcome::Undecided);
    EXPECT_FLOAT_EQ(lower->localScale().y, 1);
    StepAt(121, 7);
    EXPECT_EQ(run->outcome(), StageOutcome::Failed);
    EXPECT_EQ(run->failReason(), FailReason::TiedTooLoosely);
}

TEST_F(TargetScalerTest, SqueezeSeventeenStepsThenDieAndJump) {
    Release();
    StepAt(60, 8);
    int T = 61;
    // Counts 61 to 77. Seventeen fits a factor of 0.99 per step: 16 steps give about 0.851, still
    // above 0.85, and 17 give about 0.843. The kill comes one step later, at 78.
    for (int i = 0; i < 17; ++i) StepAt(T++, 8);
    EXPECT_LE(lower->localScale().y, 0.85f);
    EXPECT_FALSE(target->isDead);
    int knocked = 0;
    // Adds one only if the run reports this very target; another target would leave the count at
    // 0.
    run->OnTargetKnockedOut.Subscribe([&](TargetScaler& t) { knocked += &t == target; });
    StepAt(T++, 8);
    EXPECT_TRUE(target->isDead);
    EXPECT_EQ(knocked, 1);
    // The kill sets fixed scales; it does not carry on from the roughly 0.84 that the squeeze had
    // reached.
    EXPECT_EQ(lower->localScale(), (Vec3{1, 0.5f, 0.5f}));
    EXPECT_EQ(upper->localScale(), (Vec3{1, 2, 2}));
    EXPECT_EQ(enemy->GetComponent<engine::CapsuleCollider>()->center(), (Vec3{0, 0.75f, -0.05f}));
    EXPECT_TRUE(blood->isPlaying());
    EXPECT_TRUE(target->isJumping);
    EXPECT_TRUE(rig->isKinematic());
    EXPECT_NEAR(enemy->transform().position().y, 14.45f + 0.08f, 1e-5f);  // jumped this step
    StepAt(T++, 8);
    EXPECT_NEAR(enemy->transform().position().y, 14.45f + 0.08f + 0.072f, 1e-5f);
    // Up and back down: ends on the first step below 14.43, then turns dynamic.
    int guard = 0;
    while (target->isJumping && guard++ < 100) StepAt(T++, 8);
    EXPECT_FALSE(target->isJumping);
    EXPECT_LT(enemy->transform().localPosition().y, 14.43f);
    EXPECT_FALSE(rig->isKinematic());
    while (T <= 101) StepAt(T++, 8);
    EXPECT_TRUE(rig->isKinematic());  // dead targets freeze from 101 on
    // The stage is cleared by its run in the frame's update.
    EXPECT_EQ(run->outcome(), StageOutcome::Cleared);
    // Still one after the further steps up to 101: a dead target is not reported again.
    EXPECT_EQ(knocked, 1);
}

TEST_F(TargetScalerTest, DeathBelowTheJumpHeightDoesNotJump) {
    enemy->transform().SetPosition({0, 14.42f, 0});
    Release();
    StepAt(61, 0);  // records where it rests
    // 0.8 is already under the 0.85 of the squeeze test, so the next step at rest with eight binds
    // kills without seventeen steps of squeezing.
    lower->SetLocalScale({1, 0.8f, 0.8f});  // already squeezed
    StepAt(62, 8);
    EXPECT_TRUE(target->isDead);
    EXPECT_FALSE(target->isJumping);
    // With no jump to carry out, the body is dynamic in the very step of the kill.
    EXPECT_FALSE(rig->isKinematic());
    EXPECT_FLOAT_EQ(enemy->transform().position().y, 14.42f);
}

TEST_F(TargetScalerTest, PlayingBloodDelaysTheKill) {
    Release();
    StepAt(60, 8);
    lower->SetLocalScale({1, 0.8f, 0.8f});
    blood->Play();
    StepAt(61, 8);
    EXPECT_FALSE(target->isDead);
    EXPECT_FLOAT_EQ(lower->localScale().y, 0.8f);  // neither squeezed further nor killed
    blood->Stop(true);
    StepAt(62, 8);
    EXPECT_TRUE(target->isDead);
}

TEST_F(TargetScalerTest, DecidedStageStopsDeathAndFailureButKeepsTrackingPosition) {
    Release();
    StepAt(60, 8);
    run->TargetGaveUp(*target);
    // The target has not moved since 60, so eight binds would squeeze it here if the stage were
    // still open; three binds at 131 would likewise count as too loose.
    StepAt(130, 8);
    StepAt(131, 3);
    EXPECT_FLOAT_EQ(lower->localScale().y, 1);
    EXPECT_EQ(target->prevPos, enemy->transform().position());
    // Without this move prevPos would match even if it were no longer updated, since the target
    // has stood still so far.
    enemy->transform().Translate({1, 0, 0});
    StepAt(132, 3);
    EXPECT_EQ(target->prevPos, enemy->transform().position());
}

}  // namespace
}  // namespace game

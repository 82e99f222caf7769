// The rope manager's length control, thinning, texture stretch and collision handling,
// against the real rope engine on a hand-built stage, and the stage run's step count.
#include <gtest/gtest.h>

#include "engine/physics/Physics.h"
#include "engine/rope/RopeModule.h"
#include "game/rope/Blade.h"
#include "game/rope/PointerFeed.h"
#include "game/rope/RopeManager.h"
#include "game/stage/StageRun.h"
#include "game/stage/TargetScaler.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

using engine::GameObject;

class RopeManagerTest : public testing::GameTest {
protected:
    // A stage with a rope of `cursors` cursors from (0, 1, 0) to (endX, 1, 0) of rest `length`.
    // Without a run the rope stands outside any stage.
    // `dragged`: the end carries the player's drag controller.
    void Make(int cursors, float endX, float length, bool withTarget = true, bool withRun = true, bool dragged = false) {
        std::string cs;
        for (int i = 0; i < cursors; ++i)
            cs += R"(, {"type": "RopeCursor", "position": )" + engine::ToText(1.0f - static_cast<float>(i) / 100) + "}";
        std::string t = std::string(R"({"name": "Stage", "tag": "Stage", "components": [)") +
                        (withRun ? R"({"type": "StageRun"})" : "") + R"(], "children": [
            {"name": "RopeFloor", "components": [{"type": "BoxCollider", "size": [200, 1, 20], "center": [0, -0.5, 0]},
                {"type": "RopeFloor"}]},
            {"name": "Rope Solver", "components": [{"type": "RopeSolver", "gravity": [0, 0, 0]},
                {"type": "RopeManager", "rope": "Rope Solver/Rope", "mat": "TestRope/Torn"}], "children": [
                {"name": "Start", "position": [0, 1, 0]},
                {"name": "End", "position": [)" + engine::ToText(endX) + R"(, 1, 0])" +
                        (dragged ? R"(, "components": [{"type": "ManualRopeController"}])" : "") + R"(},
                {"name": "Rope", "components": [{"type": "Rope", "startAttachment": "Rope Solver/Start",
                    "endAttachment": "Rope Solver/End", "length": )" + engine::ToText(length) + R"(, "resolution": 0.1},
                    {"type": "ExtrudedRopeRenderer"})" + cs + R"(]}]})";
        if (withTarget)
            t += R"(, {"name": "Enemy", "tag": "Enemy", "position": [0, 0, 5], "components": [{"type": "TargetScaler"}],
                      "children": [{"name": "BindDetector", "components": [{"type": "CapsuleCollider", "isTrigger": true}]}]},
                     {"name": "Blade", "position": [0, 0, -5], "components": [{"type": "BoxCollider"}]},
                     {"name": "Saw", "position": [0, 0, -9], "components": [{"type": "BoxCollider"}, {"type": "Blade"}]})";
        t += "]}";
        engine::Resources::Add<engine::RopeCollisionMaterial>("TestRope/Torn", std::make_unique<engine::RopeCollisionMaterial>(0.9f));
        stage = Build(t);
        ASSERT_NE(stage, nullptr);
        Steps(1);
        manager = stage->GetComponentInChildren<RopeManager>();
        ASSERT_NE(manager, nullptr);
        run = stage->GetComponent<StageRun>();
        rope = manager->rope;
        ASSERT_NE(rope, nullptr);
        ASSERT_EQ(static_cast<int>(manager->cursors.size()), cursors);
    }
    int ColliderOf(const char* name) {
        GameObject* g = stage->transform().Find(name) ? &stage->transform().Find(name)->gameObject() : nullptr;
        if (!g) g = GameObject::Find(name);
        return g->GetComponent<engine::Collider>()->index();
    }
    // A particle that is the first particle of structural element i.
    int ParticleOfElement(int i) { return rope->elements().at(static_cast<size_t>(i)).particle1; }
    void Report(std::vector<engine::RopeContact> c) { manager->OnCollision(c); }
    engine::RopeContact Contact(int particle, const char* collider) { return {particle, ColliderOf(collider)}; }

    // Counts steps at the pin up to T, as the run does once per physics step.
    void CountTo(int T) {
        while (run->tyingTime() < T) run->FixedUpdate();
    }
    TargetScaler* Target() const { return run->targets().at(0); }

    GameObject* stage = nullptr;
    StageRun* run = nullptr;
    RopeManager* manager = nullptr;
    engine::Rope* rope = nullptr;
};

TEST_F(RopeManagerTest, CursorsAreOrderedFromTheEnd) {
    Make(4, 3, 0);
    ASSERT_EQ(manager->cursors.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(manager->cursors[i]->position(), 1.0f - static_cast<float>(i) / 100, 1e-6f);
    EXPECT_FLOAT_EQ(manager->initLength, rope->restLength());
    ASSERT_EQ(run->targets().size(), 1u);
    EXPECT_NE(run->targets()[0], nullptr);
}

TEST_F(RopeManagerTest, StretchedFreeRopeGrowsByTheCursorCountUntilFourHundredEightyParticles) {
    Make(3, 100, 47, false);
    // Bring the rope to exactly 479 active particles.
    int guard = 0;
    while (rope->activeParticleCount() != 479 && guard++ < 2000) {
        float step = rope->activeParticleCount() < 479 ? 0.01f : -0.01f;
        manager->cursors[0]->ChangeLength(rope->restLength() + step);
    }
    ASSERT_EQ(rope->activeParticleCount(), 479);
    ASSERT_GT(rope->CalculateLength(), rope->restLength() * 1.17f);
    float before = rope->restLength();
    manager->FixedUpdate();
    EXPECT_NEAR(rope->restLength(), before + 3 * 0.02f, 1e-4f);
    while (rope->activeParticleCount() < 480 && guard++ < 4000) manager->cursors[0]->ChangeLength(rope->restLength() + 0.005f);
    ASSERT_EQ(rope->activeParticleCount(), 480);
    before = rope->restLength();
    manager->FixedUpdate();
    EXPECT_FLOAT_EQ(rope->restLength(), before);
}

TEST_F(RopeManagerTest, SlackRopeLongerThanItsStartGivesLengthBack) {
    Make(2, 2, 0, false);  // laid out straight: measured as long as its rest length
    manager->cursors[0]->ChangeLength(manager->initLength + 1.0f);
    ASSERT_LT(rope->CalculateLength(), rope->restLength() * 1.1f);
    float before = rope->restLength();
    manager->FixedUpdate();
    EXPECT_NEAR(rope->restLength(), before - 2 * 0.1f, 1e-4f);
    // Not longer than the start plus 0.8: kept.
    manager->cursors[0]->ChangeLength(manager->initLength + 0.8f);
    before = rope->restLength();
    manager->FixedUpdate();
    EXPECT_FLOAT_EQ(rope->restLength(), before);
}

// How far a rope let go of reels in on the real stage: tests/game/app/PlayerDragTest.cpp.
TEST_F(RopeManagerTest, ARopeLetGoOfNeverReelsInBelowItsStartNorGrows) {
    auto press = [] { PointerFeed::SetOverride(PointerSample{{100, 100}, true}); };
    auto letGo = [] { PointerFeed::SetOverride(PointerSample{{100, 100}, false}); };
    // Laid slack, 3 between ends 2 apart: it keeps the length it started with.
    Make(2, 2, 3, false, true, true);
    press();
    Steps(1);
    letGo();
    Steps(30);
    EXPECT_FLOAT_EQ(rope->restLength(), 3);
    // Stretched after it was let go of (something moved the end away): it does not grow,
    // as a dragged rope would.
    TearDown();
    SetUp();
    Make(2, 2, 0, false, true, true);
    rope->SetCompliance(0.01f);  // as the game's rope: stretches rather than snapping back
    press();
    Steps(1);
    letGo();
    Steps(1);
    for (int i = 1; i <= 40; ++i) {
        stage->transform().Find("Rope Solver/End")->SetPosition({2 + 0.05f * static_cast<float>(i), 1, 0});
        Steps(1);
    }
    ASSERT_GT(rope->CalculateLength(), rope->restLength() * RopeManager::GrowStretchRatio);
    EXPECT_FLOAT_EQ(rope->restLength(), manager->initLength);
}

TEST_F(RopeManagerTest, FixedRopeTightensAndASingleCursorGetsTwoCalls) {
    Make(1, 2, 0, false);
    manager->cursors[0]->ChangeLength(manager->initLength + 3.0f);
    run->EndFixed(true);
    float before = rope->restLength();
    manager->FixedUpdate();
    EXPECT_NEAR(rope->restLength(), before - 2 * 0.12f, 1e-4f);
    // Not longer than the start plus 1.6: no more tightening.
    manager->cursors[0]->ChangeLength(manager->initLength + 1.6f);
    before = rope->restLength();
    manager->FixedUpdate();
    EXPECT_FLOAT_EQ(rope->restLength(), before);
}

TEST_F(RopeManagerTest, TheRunCountsStepsOnlyAtAPlainPinAndNeverBack) {
    Make(1, 2, 0, false);
    run->FixedUpdate();
    EXPECT_EQ(run->tyingTime(), 0);  // free end
    run->EndFixed(false);            // a turntable pin: the clock does not run
    run->FixedUpdate();
    EXPECT_EQ(run->tyingTime(), 0);
    run->EndFixed(true);
    run->FixedUpdate();
    run->FixedUpdate();
    EXPECT_EQ(run->tyingTime(), 2);
    run->EndReleased();
    run->FixedUpdate();
    EXPECT_EQ(run->tyingTime(), 2);
}

TEST_F(RopeManagerTest, ThinsOnlyFromStepSixtyOneToEightyFour) {
    Make(1, 2, 0, false);
    run->EndFixed(true);
    auto thinsAt = [&](int T) {
        manager->ext->SetThicknessScale(1.0f);
        CountTo(T);
        manager->FixedUpdate();
        return manager->ext->thicknessScale() < 1.0f;
    };
    EXPECT_FALSE(thinsAt(60));
    EXPECT_TRUE(thinsAt(61));
    // Stops at 0.7 or less, and goes on after the end is let go while the clock is in range.
    CountTo(70);
    run->EndReleased();
    manager->ext->SetThicknessScale(0.71f);
    manager->FixedUpdate();
    EXPECT_FLOAT_EQ(manager->ext->thicknessScale(), 0.71f - 0.023f);
    manager->FixedUpdate();
    EXPECT_FLOAT_EQ(manager->ext->thicknessScale(), 0.71f - 0.023f);
    run->EndFixed(true);
    EXPECT_TRUE(thinsAt(84));
    EXPECT_FALSE(thinsAt(85));
}

TEST_F(RopeManagerTest, TextureStretchFollowsTheMeasuredLengthEvenWhenTorn) {
    Make(1, 3, 0, false);
    run->RopeTorn();
    manager->FixedUpdate();
    EXPECT_NEAR(manager->ext->textureScale().y, rope->CalculateLength() / manager->initLength, 1e-5f);
}

TEST_F(RopeManagerTest, BladeOnTwoReportsThenNoneDoesNotCut) {
    Make(1, 3, 0);
    int p = ParticleOfElement(10);
    Report({Contact(p, "Blade")});
    Report({Contact(p, "Blade")});
    EXPECT_EQ(manager->TearResistLimit, 2);
    Report({});
    EXPECT_EQ(manager->TearResistLimit, 0);
    Report({Contact(p, "Blade")});
    Report({Contact(p, "Blade")});
    manager->FixedUpdate();
    EXPECT_FALSE(run->isTorn());
}

TEST_F(RopeManagerTest, ThirdConsecutiveBladeReportCutsTheRope) {
    Make(1, 3, 0);
    engine::RopeSolver* solver = manager->solver;
    size_t handlers = solver->OnCollision.Count();
    int p = ParticleOfElement(10);
    int torn = 0;
    run->OnRopeTorn.Subscribe([&] { ++torn; });
    for (int i = 0; i < 3; ++i) Report({Contact(p, "Blade")});
    // Noted in the report, applied at the start of the next step.
    EXPECT_EQ(manager->pendingCut(), 10);
    EXPECT_FALSE(run->isTorn());
    EXPECT_EQ(rope->pieceCount(), 1);
    EXPECT_TRUE(stage->transform().Find("RopeFloor")->gameObject().activeSelf());
    Report({Contact(p, "Blade")});  // a report before the step cannot cut twice
    manager->FixedUpdate();
    EXPECT_TRUE(run->isTorn());
    EXPECT_EQ(torn, 1);
    EXPECT_EQ(manager->pendingCut(), -1);
    EXPECT_EQ(rope->pieceCount(), 2);
    EXPECT_FALSE(stage->transform().Find("RopeFloor")->gameObject().activeSelf());
    EXPECT_EQ(rope->collisionMaterial(), engine::Resources::Load<engine::RopeCollisionMaterial>("TestRope/Torn"));
    EXPECT_EQ(solver->OnCollision.Count(), handlers - 1);
    // Reports after the cut are ignored.
    Target()->bind = 5;
    Report({Contact(p, "BindDetector")});
    EXPECT_EQ(Target()->bind, 5);
}

TEST_F(RopeManagerTest, ABladeComponentCutsWhateverItsObjectIsCalled) {
    Make(1, 3, 0);
    int p = ParticleOfElement(10);
    for (int i = 0; i < 3; ++i) Report({Contact(p, "Saw")});
    manager->FixedUpdate();
    EXPECT_TRUE(run->isTorn());
}

TEST_F(RopeManagerTest, ACutInTheSolversOwnReportTakesEffectInTheNextStep) {
    Make(1, 3, 0);
    // A blade lying across the rope's middle, touched by the real solver every step.
    GameObject* saw = GameObject::Create("Saw", &stage->transform());
    saw->transform().SetPosition({1.5f, 1, 0});
    saw->AddComponent<engine::BoxCollider>()->SetSize({0.3f, 2, 2});
    saw->AddComponent<Blade>();
    int piecesWhenFound = 0;
    manager->solver->OnCollision.Subscribe([&](engine::RopeSolver&, const std::vector<engine::RopeContact>&) {
        if (manager->pendingCut() >= 0) piecesWhenFound = rope->pieceCount();
    });
    for (int i = 0; i < 10 && !run->isTorn(); ++i) Steps(1);
    ASSERT_TRUE(run->isTorn());
    EXPECT_EQ(rope->pieceCount(), 2);
    EXPECT_EQ(piecesWhenFound, 1);  // whole while the solver reported; cut between two steps
    EXPECT_FALSE(stage->transform().Find("RopeFloor")->gameObject().activeSelf());
    Steps(1);
    EXPECT_EQ(run->outcome(), StageOutcome::Failed);
    EXPECT_EQ(run->failReason(), FailReason::CutByBlade);
}

TEST_F(RopeManagerTest, BladeAtEitherEndNeverCutsAndTheCountKeepsRising) {
    Make(1, 3, 0);
    int n = rope->activeParticleCount();
    const int elements[] = {0, 1, n - 2, n - 1};
    for (int e : elements) {
        if (e >= static_cast<int>(rope->elements().size())) continue;
        manager->TearResistLimit = 0;
        int p = ParticleOfElement(e);
        for (int i = 0; i < 4; ++i) Report({Contact(p, "Blade")});
        EXPECT_EQ(manager->pendingCut(), -1) << e;
        EXPECT_EQ(manager->TearResistLimit, 4) << e;
    }
}

TEST_F(RopeManagerTest, BindContactsAfterABladeContactAreNotCounted) {
    Make(1, 3, 0);
    int p = ParticleOfElement(5);
    Report({Contact(p, "BindDetector"), Contact(p + 1, "BindDetector"), Contact(p, "Blade"), Contact(p + 2, "BindDetector")});
    EXPECT_EQ(Target()->bind, 2);
    EXPECT_EQ(manager->TearResistLimit, 1);
    Report({Contact(p, "BindDetector")});
    EXPECT_EQ(Target()->bind, 1);
    EXPECT_EQ(manager->TearResistLimit, 0);
    Report({});
    EXPECT_EQ(Target()->bind, 0);
}

TEST_F(RopeManagerTest, ClearedStageIgnoresReports) {
    Make(1, 3, 0);
    Target()->isDead = true;
    run->TargetKnockedOut(*Target());
    Steps(1);
    ASSERT_EQ(run->outcome(), StageOutcome::Cleared);
    int p = ParticleOfElement(10);
    for (int i = 0; i < 5; ++i) Report({Contact(p, "Blade")});
    manager->FixedUpdate();
    EXPECT_FALSE(run->isTorn());
    EXPECT_EQ(manager->TearResistLimit, 0);
}

TEST_F(RopeManagerTest, RopeWithoutTargetsOnlyWatchesBlades) {
    Make(1, 3, 0, false, false);  // outside a stage: a stage without targets clears at once
    GameObject* blade = GameObject::Create("SawBlade", &stage->transform());
    blade->AddComponent<engine::BoxCollider>();
    int p = ParticleOfElement(10);
    int index = blade->GetComponent<engine::Collider>()->index();
    ASSERT_GE(index, 0);
    for (int i = 0; i < 3; ++i) Report({{p, index}});
    manager->FixedUpdate();
    EXPECT_TRUE(manager->isTorn());
}

}  // namespace
}  // namespace game

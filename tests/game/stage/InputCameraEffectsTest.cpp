// The drag, the pins it hands the end to, the swinging pin, the blinking sprite, the camera glide and the frame-rate text.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/stage/CameraController.h"
#include "game/rope/ManualRopeController.h"
#include "game/stage/PinMotion.h"
#include "game/rope/RopeFixing.h"
#include "game/rope/PointerFeed.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "game/screens/SpriteFlasher.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vec3;

class InputTest : public testing::GameTest {
protected:
    ManualRopeController* MakeEnd(int screenWidth) {
        engine::Screen::SetSize(screenWidth, screenWidth * 16 / 9);
        GameObject* stage = GameObject::Create("Stage");
        run = stage->AddComponent<StageRun>();
        GameObject* solver = GameObject::Create("Rope Solver", &stage->transform());
        end = GameObject::Create("End", &solver->transform());
        end->transform().SetPosition({0, 14.8f, 0});
        return end->AddComponent<ManualRopeController>();
    }
    void Hold(float x, float y) { PointerFeed::SetOverride(PointerSample{{x, y}, true}); }
    void Release() { PointerFeed::SetOverride(PointerSample{{0, 0}, false}); }
    Vec3 Pos() const { return end->transform().position(); }

    StageRun* run = nullptr;
    GameObject* end = nullptr;
};

struct DragCase {
    int width;
    float dx, dy;
    Vec3 moved;
};
class DragScaleTest : public InputTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragScaleTest, SwipeMovesTheEndByTheScreenIndependentScale) {
    const DragCase& c = GetParam();
    MakeEnd(c.width);
    Steps(1);
    Hold(300, 400);
    Steps(1);  // the first held step only records the pointer
    EXPECT_EQ(Pos(), (Vec3{0, 14.8f, 0}));
    Hold(300 + c.dx, 400 + c.dy);
    Steps(1);
    EXPECT_NEAR(Pos().x, c.moved.x, 1e-5f);
    EXPECT_FLOAT_EQ(Pos().y, 14.8f);  // height never changes
    EXPECT_NEAR(Pos().z, c.moved.z, 1e-5f);
    Steps(3);  // held still: no further movement
    EXPECT_NEAR(Pos().x, c.moved.x, 1e-5f);
    EXPECT_NEAR(Pos().z, c.moved.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Widths, DragScaleTest,
                         ::testing::Values(DragCase{1080, 100, 0, {0.5f, 0, 0}}, DragCase{540, 100, 0, {1.0f, 0, 0}},
                                           DragCase{540, 0, 100, {0, 0, 1.3f}},
                                           DragCase{1080, -1080, 0, {-5.4f, 0, 0}}));

TEST_F(InputTest, ReleaseAndFixedEndStopTheDragAndTheFirstFreeStepOnlyRecords) {
    MakeEnd(1080);
    Steps(1);
    Hold(100, 100);
    Steps(1);
    run->EndFixed(true);  // fixed at a pin while the finger stays down
    Hold(300, 100);
    Steps(2);
    EXPECT_FLOAT_EQ(Pos().x, 0);
    run->EndReleased();  // a turntable let it go
    Hold(500, 100);
    Steps(1);
    EXPECT_FLOAT_EQ(Pos().x, 0);  // records only
    Hold(600, 100);
    Steps(1);
    EXPECT_NEAR(Pos().x, 0.5f, 1e-5f);
    Release();
    Steps(1);
    Hold(800, 100);
    Steps(1);
    EXPECT_NEAR(Pos().x, 0.5f, 1e-5f);  // a new drag starts by recording again
    run->RopeTorn();
    Hold(1000, 100);
    Steps(1);
    EXPECT_NEAR(Pos().x, 0.5f, 1e-5f);
}

// Where the drag's controller hands the end to a pin: a step that jumped across the pin,
// and an end let go of within reach of it. Pins at the end's height, 1080 px wide screen:
// a pixel moves the end 0.005 across and 0.0065 forward.
class PinReachTest : public InputTest {
protected:
    void Make(std::vector<Vec3> at) {
        MakeEnd(1080);
        end->AddComponent<engine::SphereCollider>()->SetRadius(0.12f);
        for (Vec3 p : at) {
            GameObject* pin = GameObject::Create("Pin", &run->transform());
            pin->transform().SetPosition(p);
            pins.push_back(pin->AddComponent<RopeFixing>());
            auto* trigger = pin->AddComponent<engine::SphereCollider>();
            trigger->SetRadius(0.45f);
            trigger->SetTrigger(true);
        }
        Steps(1);
        Hold(300, 400);
        Steps(1);
    }
    // Drags the end (which started at x 0, z 0) to (x, z) in one step.
    void DragTo(float x, float z) {
        Hold(300 + x / 0.005f, 400 + z / 0.0065f);
        Steps(1);
    }
    bool Snapped(int pin) const {
        Vec3 p = pins.at(static_cast<size_t>(pin))->transform().position();
        return std::fabs(Pos().x - p.x) < 1e-5f && std::fabs(Pos().z - p.z) < 1e-5f;
    }
    std::vector<RopeFixing*> pins;
};

struct SweepCase {
    float side;  // how far beside the pin's centre the step passes
    bool caught;
};
class PinSweepTest : public PinReachTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(PinSweepTest, AStepThatJumpsAcrossThePinIsCaughtWhereItPassedTouching) {
    Make({{0, 14.8f, 3}});
    const float side = GetParam().side;
    DragTo(side, 2.2f);  // 0.8 short of the pin: out of its trigger
    ASSERT_FALSE(run->isTying());
    DragTo(side, 3.8f);  // 0.8 past it in the same step: its trigger never saw the end
    EXPECT_EQ(run->isTying(), GetParam().caught) << side;
    EXPECT_EQ(Snapped(0), GetParam().caught);
    EXPECT_FLOAT_EQ(Pos().y, 14.8f);
}

// Touching is both spheres' radii, 0.45 + 0.12.
INSTANTIATE_TEST_SUITE_P(Sides, PinSweepTest,
                         ::testing::Values(SweepCase{0, true}, SweepCase{0.5f, true}, SweepCase{0.6f, false},
                                           SweepCase{-0.3f, true}));

struct ReleaseCase {
    float x, z;  // where the end is let go of
    int pin;     // which pin takes it, -1: none
};
class PinReleaseTest : public PinReachTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(PinReleaseTest, AnEndLetGoOfWithinReachGoesToTheNearestPin) {
    Make({{0, 14.8f, 3}, {2.1f, 14.8f, 3}});
    const ReleaseCase& c = GetParam();
    DragTo(c.x, c.z);
    Steps(5);  // held there: only letting go hands it over
    ASSERT_FALSE(run->isTying());
    Release();
    Steps(1);
    EXPECT_EQ(run->isTying(), c.pin >= 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Snapped(i), i == c.pin) << "pin " << i;
}

INSTANTIATE_TEST_SUITE_P(Places, PinReleaseTest,
                         ::testing::Values(ReleaseCase{0, 2.1f, 0}, ReleaseCase{0, 1.95f, 0}, ReleaseCase{0, 1.85f, -1},
                                           ReleaseCase{1.2f, 3, 1}, ReleaseCase{1.0f, 3, 0},
                                           ReleaseCase{-1.2f, 3, -1}));

TEST_F(PinReachTest, NoPinTakesAnEndLetGoOfAfterTheRopeIsCut) {
    Make({{0, 14.8f, 3}});
    DragTo(0, 2.2f);
    run->RopeTorn();
    Release();
    Steps(1);
    EXPECT_FALSE(run->isTying());
}

TEST_F(InputTest, AProcessResetTakesTheOverrideAwayAfterTheLivePointerWasRead) {
    PointerFeed::Current();  // the live pointer keeps its own state
    Hold(10, 20);
    engine::ResetProcessState();
    EXPECT_FALSE(PointerFeed::HasOverride());
}

class PinMotionTest : public testing::GameTest {};

TEST_F(PinMotionTest, SwingsAlongLocalXAndYAndStopsWhereItIs) {
    GameObject* g = GameObject::Create("Mover");
    g->transform().SetLocalPosition({1, 2, 3});
    auto* m = g->AddComponent<PinMotion>();
    m->moveX = 2;
    m->moveZ = 0.5f;
    m->cycleTime = 4;
    host->SetFrameDelta(0.25);
    host->RunFrames(1);  // elapsed 0: sin 0
    EXPECT_NEAR(g->transform().localPosition().x, 1, 1e-5f);
    host->RunFrames(4);  // elapsed 1 s at the start of the fifth frame: a quarter period
    EXPECT_NEAR(g->transform().localPosition().x, 3, 1e-4f);
    EXPECT_NEAR(g->transform().localPosition().y, 2.5f, 1e-4f);
    EXPECT_FLOAT_EQ(g->transform().localPosition().z, 3);
    m->isMoving = false;
    Vec3 stopped = g->transform().localPosition();
    host->RunFrames(3);
    EXPECT_EQ(g->transform().localPosition(), stopped);
}

TEST_F(PinMotionTest, ZeroCycleTimeNeverMoves) {
    GameObject* g = GameObject::Create("Mover");
    g->transform().SetLocalPosition({1, 2, 3});
    auto* m = g->AddComponent<PinMotion>();
    m->moveX = 2;
    m->cycleTime = 0;
    host->RunFrames(30);
    EXPECT_EQ(g->transform().localPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(m->elapsed, 0);
}

TEST_F(PinMotionTest, ElapsedWrapsByOnePeriod) {
    GameObject* g = GameObject::Create("Mover");
    auto* m = g->AddComponent<PinMotion>();
    m->cycleTime = 1;
    host->SetFrameDelta(0.3);
    host->RunFrames(4);  // 1.2 s: wrapped once
    EXPECT_NEAR(m->elapsed, 0.2f, 1e-5f);
}

class SpriteFlasherTest : public testing::GameTest {};

TEST_F(SpriteFlasherTest, SpeedOneFadesOutInFiftyStepsThenShowsFully) {
    GameObject* g = GameObject::Create("Ring");
    auto* sprite = g->AddComponent<engine::SpriteRenderer>();
    sprite->color = {0.2f, 0.4f, 0.6f, 1};
    g->AddComponent<SpriteFlasher>();
    Steps(49);
    EXPECT_GT(sprite->color.a, 0);
    Steps(1);
    EXPECT_LE(sprite->color.a, 0);
    Steps(1);
    EXPECT_FLOAT_EQ(sprite->color.a, 1);
    EXPECT_FLOAT_EQ(sprite->color.r, 0.2f);  // colour channels untouched
    Steps(1);
    EXPECT_NEAR(sprite->color.a, 0.98f, 1e-6f);
}

TEST_F(SpriteFlasherTest, SlowerSpeedTakesLonger) {
    GameObject* g = GameObject::Create("Ring");
    auto* sprite = g->AddComponent<engine::SpriteRenderer>();
    g->AddComponent<SpriteFlasher>()->speed = 2;
    Steps(99);
    EXPECT_GT(sprite->color.a, 0);
    Steps(1);
    EXPECT_LE(sprite->color.a, 0);
}

class CameraTest : public testing::GameTest {
protected:
    void Make(Vec3 camEuler, Vec3 cam2Euler) {
        AddTemplate("CameraStages/Plain", R"({"name": "Plain", "components": [{"type": "StageRun"}]})");
        stages = GameObject::Create("StageManager")->AddComponent<StageManager>();
        stages->listStage = {engine::Resources::Load<engine::Template>("CameraStages/Plain")};
        GameObject* c2 = GameObject::Create("cam2");
        c2->transform().SetPosition({1, 20, -2});
        c2->transform().SetLocalEulerAngles(cam2Euler);
        auto* cam2 = c2->AddComponent<engine::Camera>();
        cam2->fieldOfView = 40;
        cam = GameObject::Create("Main Camera");
        cam->transform().SetPosition({0, 24, -6});
        cam->transform().SetLocalEulerAngles(camEuler);
        cam->AddComponent<engine::Camera>()->fieldOfView = 50;
        controller = cam->AddComponent<CameraController>();
        controller->cam2 = cam2;
        controller->stages = stages;
    }
    StageRun* Run() const { return stages->run(); }
    StageManager* stages = nullptr;
    GameObject* cam = nullptr;
    CameraController* controller = nullptr;
};

TEST_F(CameraTest, RotationDifferencesTakeTheShortWay) {
    Make({10, 350, 0}, {30, 10, 0});
    Steps(1);
    EXPECT_NEAR(controller->camRot.x, 20, 1e-3f);
    EXPECT_NEAR(controller->camRot.y, 20, 1e-3f);  // 10 - 350 = -340, read as +20
    EXPECT_NEAR(controller->camFoV, -10, 1e-5f);
}

TEST_F(CameraTest, GlidesTwentyStepsAtAPlainPinThenShakesOnceAtStepThirtyOne) {
    Make({60, 0, 0}, {65, 0, 0});
    Steps(5);
    EXPECT_EQ(cam->transform().position(), (Vec3{0, 24, -6}));  // waits while the end is free
    Run()->EndFixed(false);  // a turntable pin: no glide
    Steps(3);
    EXPECT_EQ(controller->count, 0);
    Run()->EndFixed(true);
    Steps(20);
    Vec3 p = cam->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-4f);
    EXPECT_NEAR(p.y, 20, 1e-4f);
    EXPECT_NEAR(p.z, -2, 1e-4f);
    EXPECT_NEAR(cam->GetComponent<engine::Camera>()->fieldOfView, 40, 1e-4f);
    EXPECT_NEAR(cam->transform().localEulerAngles().x, 65, 1e-3f);
    Steps(10);  // count 30: holding
    EXPECT_EQ(controller->count, 30);
    EXPECT_NEAR(cam->transform().position().x, 1, 1e-4f);
    Steps(1);  // count 31: the shake starts and moves the camera diagonally
    Steps(5);
    Vec3 s = cam->transform().position();
    EXPECT_GT(std::fabs(s.x - 1), 1e-3f);
    EXPECT_NEAR(s.x - 1, s.y - 20, 1e-4f);
    Steps(60);  // past one second: back in the close-up pose
    EXPECT_NEAR(cam->transform().position().x, 1, 1e-4f);
    EXPECT_NEAR(cam->transform().position().y, 20, 1e-4f);
}

TEST_F(CameraTest, ARebuiltStageSendsTheCameraBackToItsStartingPose) {
    Make({60, 0, 0}, {65, 0, 0});
    Steps(1);
    Run()->EndFixed(true);
    Steps(10);
    stages->ResetStage();
    StageRun* fresh = Run();
    Steps(2);
    EXPECT_EQ(controller->run.Get(), fresh);
    EXPECT_NEAR(cam->transform().position().y, 24, 1e-4f);
    EXPECT_NEAR(cam->GetComponent<engine::Camera>()->fieldOfView, 50, 1e-4f);
    EXPECT_EQ(controller->count, 0);
}

class FPSMonitorTest : public testing::GameTest {};

TEST_F(FPSMonitorTest, ShowsFramesOverHalfASecondOfRealTime) {
    GameObject* g = GameObject::Create("FPS");
    auto* text = g->AddComponent<engine::Text>();
    auto* fps = g->AddComponent<FPSMonitor>();
    host->SetFrameDelta(0.025);
    host->RunFrames(25);
    EXPECT_NEAR(fps->fps, 40, 2.5f);
    EXPECT_FALSE(text->text.empty());
    EXPECT_EQ(text->text, engine::ToText(fps->fps));
}

}  // namespace
}  // namespace game

// Pins: which entries fix the end, the snap, moving pins stopping, and the turntable's turn,
// release and sinking.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/rope/RopeModule.h"
#include "game/stage/PinMotion.h"
#include "game/rope/RopeFixing.h"
#include "game/rope/RopeManager.h"
#include "game/stage/StageRun.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vec3;

TEST(TurnStep, TakesTheShorterWay) {
    struct Case {
        float a, b, step;
    };
    // The size of a step is 2% of the plain difference a - b, and only its sign follows the
    // shorter way. 10 from 0 gives 0.2. For -170 from 175 the difference is -345, so the sign
    // flips and the step is +6.9, not 2% of the 15 degrees left. A difference of exactly 180
    // either way keeps its sign.
    const Case cases[] = {{170, -10, 3.6f}, {-170, 175, 6.9f}, {10, 0, 0.2f}, {0, 10, -0.2f}, {-90, 90, -3.6f}, {179, -179, -7.16f}};
    for (const Case& c : cases) EXPECT_NEAR(RopeFixing::TurnStep(c.a, c.b), c.step, 1e-4f) << c.a << " from " << c.b;
}

// Builds one stage holding each kind of pin and hands the rope's end to a pin directly, so a test
// chooses which pin catches and when, without steering the end there through physics.
class RopeFixingTest : public testing::GameTest {
protected:
    // A stage whose rope runs from start to end; a plain pin, a swinging pin and a turntable.
    void Make(Vec3 start, Vec3 end, float length = 0) {
        // With length 0 the key is left out of the JSON altogether, so the rope falls back on its
        // own default.
        std::string len = length > 0 ? R"(, "length": )" + engine::ToText(length) : std::string();
        auto v = [](Vec3 p) { return "[" + engine::ToText(p.x) + ", " + engine::ToText(p.y) + ", " + engine::ToText(p.z) + "]"; };
        // Gravity is zero so that the rope's heading comes from where its ends are placed and not
        // from sagging. Both the plain pin and the one under Mover are called "Pin"; the lookups
        // below tell them apart by path.
        stage = Build(R"({"name": "Stage", "tag": "Stage", "components": [{"type": "StageRun"}], "children": [
            {"name": "Rope Solver", "components": [{"type": "RopeSolver", "gravity": [0, 0, 0]},
                {"type": "RopeManager", "rope": "Rope Solver/Rope"}], "children": [
                {"name": "Start", "position": )" + v(start) + R"(},
                {"name": "End", "position": )" + v(end) + R"(, "components": [{"type": "SphereCollider", "radius": 0.1}]},
                {"name": "Rope", "components": [{"type": "Rope", "startAttachment": "Rope Solver/Start",
                    "endAttachment": "Rope Solver/End", "resolution": 0.1)" + len + R"(}, {"type": "RopeCursor"}]}]},
            {"name": "Pin", "position": [20, 0, 20], "components": [{"type": "RopeFixing"},
                {"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]},
            {"name": "Mover", "position": [-20, 0, 20], "components": [{"type": "PinMotion", "moveX": 1}], "children": [
                {"name": "Pin", "components": [{"type": "RopeFixing"}, {"type": "SphereCollider", "isTrigger": true}]}]},
            {"name": "Turntable", "position": [3, 0, -1], "children": [{"name": "PinBase", "position": [0, 0, 1], "children": [
                {"name": "RotatePin", "components": [{"type": "RopeFixing"}, {"type": "SphereCollider", "isTrigger": true}]}]}]},
            {"name": "Spinner", "position": [-3, 0, -1], "children": [{"name": "Base", "children": [
                {"name": "Hook", "components": [{"type": "RopeFixing", "turntable": "Spinner"},
                    {"type": "SphereCollider", "isTrigger": true}]}]}]},
            {"name": "Other", "components": [{"type": "SphereCollider"}]}]})");
        ASSERT_NE(stage, nullptr);
        Steps(1);
        manager = stage->GetComponentInChildren<RopeManager>();
        run = stage->GetComponent<StageRun>();
        endObject = &stage->transform().Find("Rope Solver/End")->gameObject();
        plain = stage->transform().Find("Pin")->gameObject().GetComponent<RopeFixing>();
        moving = stage->transform().Find("Mover/Pin")->gameObject().GetComponent<RopeFixing>();
        turn = stage->transform().Find("Turntable/PinBase/RotatePin")->gameObject().GetComponent<RopeFixing>();
        table = stage->transform().Find("Turntable");
        ASSERT_TRUE(manager && plain && moving && turn && table);
    }
    // Calls the trigger handler itself, so the two objects need not overlap. The object passed in
    // must carry a collider, as the pointer is used unchecked.
    void Enter(RopeFixing* pin, GameObject* g) { pin->OnTriggerEnter(*g->GetComponent<engine::Collider>()); }

    GameObject* stage = nullptr;
    RopeManager* manager = nullptr;
    StageRun* run = nullptr;
    GameObject* endObject = nullptr;
    RopeFixing *plain = nullptr, *moving = nullptr, *turn = nullptr;
    engine::Transform* table = nullptr;
};

TEST_F(RopeFixingTest, PlainPinSnapsTheEndAndFixesItOnce) {
    Make({0, 1, 0}, {0, 1, 2});
    // "Other" has a sphere collider just as the end has, so it is turned away for not being the
    // rope's end.
    Enter(plain, &stage->transform().Find("Other")->gameObject());
    EXPECT_FALSE(run->isTying());  // only the rope's end is caught
    Enter(plain, endObject);
    EXPECT_TRUE(run->isTying());
    // lastTying tells the kinds of pin apart: true after a plain pin, false after a turntable pin,
    // although isTying is true for both.
    EXPECT_TRUE(run->lastTying());
    EXPECT_EQ(endObject->transform().position(), (Vec3{20, 1, 20}));  // keeps its height
    // Fixed already: another pin does nothing.
    Enter(moving, endObject);
    // A pin that caught would have stopped its mover, so this shows the second entry was dropped
    // before it had any effect.
    EXPECT_TRUE(stage->transform().Find("Mover")->gameObject().GetComponent<PinMotion>()->isMoving);
    EXPECT_EQ(endObject->transform().position(), (Vec3{20, 1, 20}));
}

TEST_F(RopeFixingTest, MovingPinStopsWhenItCatches) {
    Make({0, 1, 0}, {0, 1, 2});
    Enter(moving, endObject);
    EXPECT_FALSE(stage->transform().Find("Mover")->gameObject().GetComponent<PinMotion>()->isMoving);
    EXPECT_TRUE(run->isTying());
}

TEST_F(RopeFixingTest, ShortRopeTurnsTheTurntableTowardsHeadingZero) {
    Make({0, 1, 0}, {1.1f, 1, 0});  // 12 particles
    // With fewer than 13 active particles the heading is reported as 0, whichever way the rope
    // lies; the next check relies on that.
    ASSERT_LT(manager->rope->activeParticleCount(), 13);
    EXPECT_EQ(RopeFixing::RopeHeading(*manager->rope), 0);
    table->SetLocalEulerAngles({0, 30, 0});
    Enter(turn, endObject);
    EXPECT_TRUE(run->isTying());
    EXPECT_FALSE(run->lastTying());
    EXPECT_EQ(turn->rotating, RopeFixing::Turning);
    // The end becomes a child of the pin, so the turning table carries it round.
    EXPECT_EQ(endObject->transform().parent(), &turn->transform());
    Steps(1);
    // One step from 30 towards heading 0 is 2% of -30, that is -0.6, which leaves 29.4.
    EXPECT_NEAR(table->localEulerAngles().y, 30 - 0.6f, 1e-3f);
}

TEST_F(RopeFixingTest, TurntableTurnsToTheRopeHeadingThenLetsGoAndSinks) {
    Make({0, 1, 0}, {3, 1, 0});  // along +x: the first elements point back along -x
    ASSERT_GE(manager->rope->activeParticleCount(), 13);
    EXPECT_NEAR(RopeFixing::RopeHeading(*manager->rope), -90, 0.5f);
    Enter(turn, endObject);
    // Each step closes only 2% of the gap, so the turn slows as it nears its goal. From 0 to a
    // heading that stayed at -90, coming within 3 degrees would take about 169 steps; the guard
    // ends the loop if the pin never lets go.
    int guard = 0;
    float a = 0;
    while (turn->rotating == RopeFixing::Turning && guard++ < 2000) {
        // Must be read before the step: the turn moves the rope's end, so a heading taken
        // afterwards is not the one the pin compared with.
        a = RopeFixing::RopeHeading(*manager->rope);  // what the pin sees in this step
        Steps(1);
    }
    ASSERT_EQ(turn->rotating, RopeFixing::Done);
    float b = table->localEulerAngles().y;
    // Brings an angle read back as 0 to 360 into the range of the heading, so 272 becomes -88 and
    // can be compared with a.
    if (b > 180) b -= 360;
    EXPECT_LT(std::fabs(a - b), 3.0f);
    EXPECT_GT(std::fabs(b), 10.0f);  // it did turn
    EXPECT_FALSE(run->isTying());
    // The end is handed to the stage itself, not back to the Rope Solver it started under.
    EXPECT_EQ(endObject->transform().parent(), &stage->transform());
    float y0 = turn->transform().parent()->localPosition().y;
    Steps(1);
    EXPECT_FLOAT_EQ(turn->transform().parent()->localPosition().y, y0 - 1);
    // Together with the step before, 31 steps at 1 unit each would go well past -18, so this
    // checks that the sinking stops there.
    Steps(30);
    EXPECT_FLOAT_EQ(turn->transform().parent()->localPosition().y, -18);  // stops at -18
    Enter(turn, endObject);  // the same pin never catches again
    EXPECT_FALSE(run->isTying());
}

TEST_F(RopeFixingTest, AnAuthoredTurntableMakesATurntablePinWhateverItsName) {
    Make({0, 1, 0}, {3, 1, 0});
    // Neither the hook nor its parents share a name with the other turntable, so only the
    // "turntable" field can make it one.
    auto* hook = stage->transform().Find("Spinner/Base/Hook")->gameObject().GetComponent<RopeFixing>();
    Enter(hook, endObject);
    EXPECT_EQ(hook->rotating, RopeFixing::Turning);
    EXPECT_FALSE(run->lastTying());
    EXPECT_EQ(hook->rotTable, stage->transform().Find("Spinner"));
}

// The authored pin catches the end wherever the end's handle is drawn over its ring: the
// ring hangs at the height the end travels at, and the end is caught as soon as its handle
// touches the ring.
struct CatchCase {
    // Measured in ring radii from the ring's centre: 1 is the ring's edge.
    float distance;
    bool caught;
};
class PinCatchTest : public testing::GameTest, public ::testing::WithParamInterface<CatchCase> {};

// Here the catch comes from real physics steps, with the end moved into place and no direct call
// to the handler.
TEST_P(PinCatchTest, TheAuthoredPinCatchesTheEndOverItsRing) {
    auto* rig = engine::Resources::Load<engine::Template>("Templates/RopeRig");
    ASSERT_NE(rig, nullptr);
    GameObject* stage = Build(R"({"name": "Stage", "components": [{"type": "StageRun"}], "children": [
        {"template": "Templates/Pin", "position": [0, 14.45, 0]},
        {"template": "Templates/RopeRig"}]})");
    ASSERT_NE(stage, nullptr);
    auto* pin = stage->transform().Find("Pin");
    auto* ring = stage->transform().Find("Pin/Target");
    auto* end = stage->transform().Find("Rope Solver/End");
    ASSERT_TRUE(pin && ring && end);
    // The ring sprite is one unit across at scale 1.
    const float ringRadius = ring->localScale().x * 0.5f;
    // The heights must agree, or the sideways offset below would not be the whole distance between
    // ring and end.
    EXPECT_NEAR(ring->position().y, end->position().y, 1e-4f);
    const float d = GetParam().distance * ringRadius;
    // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the end lies exactly d
    // from the centre, off both axes.
    end->SetPosition({d * 0.6f, end->position().y, d * 0.8f});
    Steps(2);
    EXPECT_EQ(stage->GetComponent<StageRun>()->isTying(), GetParam().caught) << d;
}

// The last two cases bracket the reach: the end has a size of its own, so it is still caught at
// 1.2 radii, but no longer at 1.4.
INSTANTIATE_TEST_SUITE_P(Distances, PinCatchTest,
                         ::testing::Values(CatchCase{0, true}, CatchCase{0.6f, true}, CatchCase{0.97f, true},
                                           CatchCase{1.2f, true}, CatchCase{1.4f, false}));

}  // namespace
}  // namespace game

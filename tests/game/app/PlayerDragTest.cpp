// Stage 1 dragged as a player drags it: the clearing drag let go of short of the pin, and
// a quick sideways flick let go of.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/rope/RopeModule.h"
#include "game/app/GameApp.h"
#include "game/app/Replay.h"
#include "game/rope/RopeManager.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

using testing::ReplayDir;

class PlayerDragTest : public testing::GameTest {
protected:
    static StageRun* Run() {
        auto* m = engine::GameObject::FindObjectOfType<StageManager>();
        return m ? m->run() : nullptr;
    }
};

struct ShortCase {
    float shortBy;  // world units the drag stops before the pin's centre
    StageOutcome outcome;
};
class ShortOfThePinTest : public PlayerDragTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortOfThePinTest, AnEndLetGoOfWithinReachOfThePinIsHooked) {
    std::string error;
    auto replay = LoadReplayFile(ReplayDir() / "stage01.json", &error);
    ASSERT_TRUE(replay) << error;
    // The replay (540 px wide) ends its straight run up to the pin at y 600; a pixel up
    // moves the end 0.013 forward. Its last samples are that run.
    ASSERT_EQ(replay->width, 540);
    ASSERT_FLOAT_EQ(replay->samples.back().position.y, 600);
    const float stopAt = 600 - GetParam().shortBy / 0.013f;
    while (replay->samples.back().position.y > stopAt) replay->samples.pop_back();
    ReplayOutcome r = PlayReplayHeadless(*host, *replay, 1);
    EXPECT_EQ(r.state, static_cast<int>(GetParam().outcome)) << "stopped " << GetParam().shortBy << " short";
    if (GetParam().outcome == StageOutcome::Undecided) {
        ASSERT_NE(Run(), nullptr);
        EXPECT_FALSE(Run()->isTying());
    }
}

// 0.3 short the trigger took it while it moved; 0.7 (some 45 px on screen) it is taken
// when let go of; 1.3 is out of reach.
INSTANTIATE_TEST_SUITE_P(Distances, ShortOfThePinTest,
                         ::testing::Values(ShortCase{0.3f, StageOutcome::Cleared}, ShortCase{0.7f, StageOutcome::Cleared},
                                           ShortCase{1.3f, StageOutcome::Undecided}));

TEST_F(PlayerDragTest, AFlungRopeLetGoOfReelsInItsSlackAndLiesStraight) {
    // A sideways flick as played with a mouse: pressed, six moves of about 42 px within
    // 18 steps, let go of at once.
    Replay flick;
    flick.level = 1;
    flick.width = 540;
    flick.height = 960;
    auto add = [&flick](float x, int steps) {
        for (int i = 0; i < steps; ++i) flick.samples.push_back({{x, 360}, true});
    };
    add(270, 5);
    const std::pair<float, int> moves[] = {{311, 4}, {353, 5}, {395, 1}, {436, 4}, {478, 3}, {520, 2}};
    for (auto [x, steps] : moves) add(x, steps);
    ReplayOutcome r = PlayReplayHeadless(*host, flick, 1);
    ASSERT_EQ(r.state, static_cast<int>(StageOutcome::Undecided));
    auto* manager = engine::GameObject::FindObjectOfType<RopeManager>();
    ASSERT_TRUE(manager && manager->rope);
    engine::Rope& rope = *manager->rope;
    const float chord = engine::Distance(rope.startAttachment()->position(), rope.endAttachment()->position());
    EXPECT_LE(rope.restLength(), std::max(manager->initLength, chord) + 0.01f);
    EXPECT_LT(rope.CalculateLength(), chord * 1.05f);
}

}  // namespace
}  // namespace game

// The authored stages played from their committed replays, headless, from a fresh data
// folder: each clearing replay clears its stage, each failing replay fails its stage, and
// "next" after a clear stores the level and the records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "framework/stage/StageScoreManager.h"
#include "game/app/GameApp.h"
#include "game/app/Replay.h"
#include "game/screens/ResultDisplay.h"
#include "game/stage/StageRun.h"
#include "game/stage/StageManager.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

using testing::ReplayDir;

// Every replay in the folder: "stageNN.json" clears the level it names, "fail_*.json"
// fails it. A level past the last stage plays a repeated layout with the same replay.
struct ReplayCase {
    std::string file;
    int level;  // 0: the level written in the replay
    int outcome;
};
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.file << " at level " << c.level; }

std::vector<ReplayCase> ReplayCases() {
    std::vector<ReplayCase> cases;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ReplayDir(), ec)) {
        std::string f = e.path().filename().string();
        if (e.path().extension() != ".json") continue;
        cases.push_back({f, 0, f.rfind("fail_", 0) == 0 ? 2 : 1});
    }
    std::sort(cases.begin(), cases.end(), [](const ReplayCase& a, const ReplayCase& b) { return a.file < b.file; });
    cases.push_back({"stage02.json", 13, 1});  // level 13 plays stage 2
    return cases;
}

class StageReplayTest : public testing::GameTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(StageReplayTest, PlaysToItsOutcome) {
    const ReplayCase& c = GetParam();
    std::string error;
    auto replay = LoadReplayFile(ReplayDir() / c.file, &error);
    ASSERT_TRUE(replay) << error;
    ASSERT_GT(replay->level, 0) << "a committed replay names its level";
    int level = c.level > 0 ? c.level : replay->level;
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Level"));  // a fresh data folder
    ReplayOutcome r = PlayReplayHeadless(*host, *replay, level);
    EXPECT_EQ(r.level, level);
    EXPECT_EQ(r.state, c.outcome) << ResultLine(r);
    EXPECT_LT(r.steps, static_cast<int>(replay->samples.size()) + 1000);
    EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Error, "lacks the object"));
}

TEST(StageReplayFolder, HoldsAClearingReplayForEveryStageFile) {
    auto cases = ReplayCases();
    std::error_code ec;
    int stages = 0;
    for (const auto& e : std::filesystem::directory_iterator(ReplayDir().parent_path() / "Resources" / "Stages", ec)) {
        std::string f = e.path().filename().string();  // StageNN.json
        if (f.rfind("Stage", 0) != 0) continue;
        ++stages;
        std::string replay = "stage" + f.substr(5);
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const ReplayCase& c) { return c.file == replay; }))
            << f << " has no " << replay;
    }
    EXPECT_GE(stages, 12);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageReplayTest, ::testing::ValuesIn(ReplayCases()));

class NextAfterClearTest : public testing::GameTest {};

TEST_F(NextAfterClearTest, StoresTheLevelAndTheRecords) {
    std::string error;
    auto replay = LoadReplayFile(ReplayDir() / "stage01.json", &error);
    ASSERT_TRUE(replay) << error;
    ReplayOutcome r = PlayReplayHeadless(*host, *replay, 0);  // no level given: the stored one, 1
    ASSERT_EQ(r.level, 1);
    ASSERT_EQ(r.state, 1);
    auto* display = engine::GameObject::FindObjectOfType<ResultDisplay>();
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->panelShown());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Level"));  // only "next" stores it
    // Press the button where it is drawn: the authored listener reaches the overlay.
    engine::GameObject* next = FindDescendant(display->transform(), "NextButton");
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(next->activeInHierarchy());
    host->Click(engine::testing::ScreenCentreOf(next));
    EXPECT_FALSE(next->activeInHierarchy());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Level"), 2);
    auto& scores = zk::StageScoreManager::Default();
    auto one = scores.GetScoreSet(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->playCount, 1);
    EXPECT_EQ(one->clearCount, 1);
    EXPECT_EQ(one->lastContinueCount, 0);
    EXPECT_FALSE(one->isStartStageCalled);
    auto two = scores.GetScoreSet(2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->playCount, 1);
    EXPECT_TRUE(two->isStartStageCalled);
    EXPECT_EQ(scores.MaxClearStageID(), 1);
    EXPECT_EQ(scores.LastPlayStageID(), 2);
    // The next stage is built and in play.
    auto* sm = engine::GameObject::FindObjectOfType<StageManager>();
    EXPECT_EQ(sm->current, 2);
    EXPECT_EQ(engine::GameObject::FindGameObjectsWithTag("Stage").size(), 1u);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

class RetryAfterFailTest : public testing::GameTest {};

TEST_F(RetryAfterFailTest, RetryButtonRebuildsTheLevelAndCountsTheRestart) {
    std::string error;
    auto replay = LoadReplayFile(ReplayDir() / "fail_loose.json", &error);
    ASSERT_TRUE(replay) << error;
    ReplayOutcome r = PlayReplayHeadless(*host, *replay, 1);
    ASSERT_EQ(r.state, 2);
    auto* display = engine::GameObject::FindObjectOfType<ResultDisplay>();
    engine::GameObject* retry = FindDescendant(display->transform(), "RetryButton");
    ASSERT_TRUE(retry && retry->activeInHierarchy());
    EXPECT_FALSE(FindDescendant(display->transform(), "NextButton")->activeInHierarchy());
    host->Click(engine::testing::ScreenCentreOf(retry));
    auto* sm = engine::GameObject::FindObjectOfType<StageManager>();
    EXPECT_EQ(sm->current, 1);
    EXPECT_EQ(sm->resetCount, 1);
    EXPECT_FALSE(retry->activeInHierarchy());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Level"));
    auto one = zk::StageScoreManager::Default().GetScoreSet(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->playCount, 2);  // the failed play and the restart
    EXPECT_EQ(one->clearCount, 0);
    EXPECT_EQ(sm->run()->outcome(), StageOutcome::Undecided);
}

}  // namespace
}  // namespace game

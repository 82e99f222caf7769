// Stage flow: level-to-template mapping, the stored level, restarts and continue counts,
// the clear and failure decisions with their events, the level label and the result
// panel's countdown.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "framework/stage/StageScoreManager.h"
#include "framework/user/UserDataManager.h"
#include <climits>

#include "game/screens/ResultDisplay.h"
#include "game/rope/RopeManager.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "game/stage/TargetScaler.h"
#include "tests/game/GameTestSupport.h"

namespace game {
namespace {

using engine::GameObject;

// Plays small JSON stages through the stage manager and result display, reporting deaths and cuts
// straight to the current run instead of simulating the rope. The run's outcome then shows in the
// stored records, the hint and the panel's countdown. LoadScene() builds the first stage, so a
// stored level or an extra template must be in place before it is called. Retry, restart and next
// replace the stage, so runs and targets have to be fetched again afterwards.
class StageFlowTest : public testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Each template carries its number in its name, its hint and a marker child: number 5
        // gives "Stage5", "Hint 5" and "Marker5". BuiltTemplate() relies on the marker, the hint
        // tests on the hint.
        for (int i = 1; i <= 12; ++i) {
            std::string n = std::to_string(i);
            AddTemplate("TestStages/Stage" + n,
                        R"({"name": "Stage)" + n + R"(", "tag": "Stage",
                            "components": [{"type": "StageRun", "hint": "Hint )" + n + R"("}],
                            "children": [{"name": "Rope Solver", "components": [{"type": "RopeManager"}],
                                          "children": [{"name": "Start"}, {"name": "End"}]},
                                         {"name": "Enemy", "tag": "Enemy", "components": [{"type": "TargetScaler"}]},
                                         {"name": "Marker)" + n + R"("}]})");
        }
        // Has the rope objects a stage needs but no enemy, so nothing stands between its start and
        // a clear.
        AddTemplate("TestStages/Empty", R"({"name": "Empty", "tag": "Stage",
            "components": [{"type": "StageRun"}],
            "children": [{"name": "Rope Solver", "components": [{"type": "RopeManager"}],
                          "children": [{"name": "Start"}, {"name": "End"}]}]})");
    }
    // The scene: a stage manager with the twelve templates and the result overlay.
    void LoadScene(const std::string& slotOverride = "") {
        std::string slots;
        for (int i = 1; i <= 12; ++i) {
            std::string path = "TestStages/Stage" + std::to_string(i);
            // The override takes the first slot, the one a launch without a stored level plays;
            // slots 2 to 12 keep their numbered templates.
            if (!slotOverride.empty() && i == 1) path = slotOverride;
            slots += (i > 1 ? ", \"" : "\"") + path + "\"";
        }
        // The panel and its children start inactive, so whatever a test later finds shown was
        // switched on by the result display.
        std::string scene = R"({"objects": [
            {"name": "StageManager", "components": [{"type": "StageManager", "stages": [)" + slots +
                            R"(], "levelLabel": "Label", "hintLabel": "Hint", "hintPlate": "HintPlate"}]},
            {"name": "Label", "components": [{"type": "Text"}]},
            {"name": "Hint", "components": [{"type": "Text"}]},
            {"name": "HintPlate", "active": false},
            {"name": "Result", "components": [{"type": "ResultDisplay", "stage": "StageManager",
                "panel": "Result/Panel", "clearText": "Result/Panel/ClearText", "failText": "Result/Panel/FailText",
                "nextButton": "Result/Panel/NextButton", "retryButton": "Result/Panel/RetryButton"}], "children": [
                {"name": "Panel", "active": false, "children": [
                    {"name": "ClearText", "active": false},
                    {"name": "FailText", "active": false, "components": [{"type": "Text"}]},
                    {"name": "NextButton", "active": false},
                    {"name": "RetryButton", "active": false}]}]}]})";
        auto j = engine::ParseJson(scene);
        ASSERT_TRUE(j);
        // A template that lacks rope objects still passes here; that defect is reported in the
        // log, where the tests look for it.
        ASSERT_EQ(engine::BuildScene(*j, "test scene"), 0);
        // This is the first frame of the stage, so a stage without targets is already decided when
        // LoadScene() returns.
        Steps(1);
        manager = GameObject::Find("StageManager")->GetComponent<StageManager>();
        display = GameObject::Find("Result")->GetComponent<ResultDisplay>();
    }
    // Which template the stage in the scene came from.
    int BuiltTemplate() const {
        auto stages = GameObject::FindGameObjectsWithTag("Stage");
        // Two stages at once give -2 and no stage gives 0, so a leftover or missing stage can
        // never pass for a template number from 1 to 12.
        if (stages.size() != 1) return -static_cast<int>(stages.size());
        for (int i = 1; i <= 12; ++i)
            if (stages[0]->transform().Find("Marker" + std::to_string(i))) return i;
        return 0;
    }
    // Asks the manager on each call, because a rebuild replaces the run.
    StageRun* Result() const { return manager->run(); }
    TargetScaler* Target() const {
        GameObject* s = GameObject::FindWithTag("Enemy");
        // Null when the stage has no enemy.
        return s ? s->GetComponent<TargetScaler>() : nullptr;
    }
    // What a target's death does to the stage, without the squeeze that leads to it.
    void KnockOut(TargetScaler* t) {
        // The flag is set before the report, so whoever handles the report already sees a dead
        // target.
        t->isDead = true;
        Result()->TargetKnockedOut(*t);
    }
    std::string Label() const { return GameObject::Find("Label")->GetComponent<engine::Text>()->text; }
    // The hint's text, with "(plate)" after it while its plate shows.
    std::string Hint() const {
        std::string text = GameObject::Find("Hint")->GetComponent<engine::Text>()->text;
        // An empty result means no text and no visible plate: with the plate showing, empty text
        // would read " (plate)". A missing plate counts as hidden.
        return manager->hintPlate && manager->hintPlate->activeSelf() ? text + " (plate)" : text;
    }
    bool Shown(const char* n) const {
        // An object counts as shown only while its parents are active too, so a button inside a
        // closed panel is hidden whatever its own flag says. An unknown name also reads as hidden.
        auto* g = FindDescendant(display->transform(), n);
        return g && g->activeInHierarchy();
    }
    // Returns a copy, so ask again after a further outcome to see the new counts.
    std::optional<zk::ScoreSet> Record(int stage) { return zk::StageScoreManager::Default().GetScoreSet(stage); }

    StageManager* manager = nullptr;
    ResultDisplay* display = nullptr;
};

TEST_F(StageFlowTest, LevelToTemplateIndex) {
    LoadScene();
    // Levels below 1 use index 0 and levels 1 to 12 their own number less one. From 13 on, the
    // eleven templates after the first repeat: 1 + (level - 13) % 11. Level 23 gives 1 + 10 = 11,
    // level 24 gives 1 + 0 = 1, and level 34 gives 1 + 21 % 11 = 11.
    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {1, 0}, {2, 1}, {12, 11}, {13, 1},
                                         {22, 10}, {23, 11}, {24, 1}, {34, 11}, {35, 1}};
    for (auto [level, index] : cases) EXPECT_EQ(manager->LevelToStageDataIndex(level), index) << level;
}

TEST_F(StageFlowTest, FirstLaunchPlaysLevelOneAndStoresNothing) {
    LoadScene();
    EXPECT_EQ(manager->current, 1);
    EXPECT_EQ(BuiltTemplate(), 1);
    // Starting a level stores nothing; the key first appears when the player moves on to the next
    // one.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Level"));
}

// The templates are numbered from 1 like the markers, one more than the index the manager works
// with.
struct StoredLevelCase {
    int stored, templ, nextStored, nextTempl;
};
class StoredLevelTest : public StageFlowTest, public ::testing::WithParamInterface<StoredLevelCase> {};

TEST_P(StoredLevelTest, StoredLevelPicksTemplateAndNextStoresTheFollowingLevel) {
    const auto& c = GetParam();
    // Stored before the scene loads, since the manager picks its first stage from it.
    engine::PlayerPrefs::SetInt("Level", c.stored);
    LoadScene();
    EXPECT_EQ(BuiltTemplate(), c.templ);
    manager->NextStage();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Level"), c.nextStored);
    EXPECT_EQ(BuiltTemplate(), c.nextTempl);  // also proves the old stage is gone at once
    engine::PlayerPrefs::Reset();             // the stored value survives a restart
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Level"), c.nextStored);
}

// A stored 0 plays as level 1, so the next level is 2. The step from 12 to 13 skips the first
// template, and the step from 23 to 24 starts the repeat over.
INSTANTIATE_TEST_SUITE_P(Levels, StoredLevelTest,
                         ::testing::Values(StoredLevelCase{0, 1, 2, 2}, StoredLevelCase{12, 12, 13, 2},
                                           StoredLevelCase{21, 10, 22, 11},
                                           StoredLevelCase{22, 11, 23, 12},
                                           StoredLevelCase{23, 12, 24, 2}));

TEST_F(StageFlowTest, RetryTwiceThenClearCarriesContinueCountTwoAndNextResetsIt) {
    engine::PlayerPrefs::SetInt("Level", 5);
    LoadScene();
    // Each retry rebuilds the same level and adds one to resetCount, which the clear then records
    // as its continue count.
    display->RetryOnClick();
    display->RetryOnClick();
    EXPECT_EQ(manager->resetCount, 2);
    EXPECT_EQ(BuiltTemplate(), 5);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Level"), 5);  // a restart stores nothing
    // The target is looked up after the retries, because the earlier ones went away with their
    // stages.
    KnockOut(Target());
    // A knock-out does not decide the stage by itself; the run tests for a clear in the next
    // frame.
    Steps(1);
    ASSERT_EQ(Result()->outcome(), StageOutcome::Cleared);
    auto r = Record(5);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->clearCount, 1);
    EXPECT_EQ(r->lastContinueCount, 2);
    EXPECT_EQ(r->playCount, 3);  // the launch start and two restarts
    display->NextOnClick();
    EXPECT_EQ(manager->resetCount, 0);
    EXPECT_EQ(manager->current, 6);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Level"), 6);
    Steps(1);
    KnockOut(Target());
    Steps(1);
    ASSERT_TRUE(Record(6));
    // Zero shows that the two retries of level 5 were not carried over to level 6.
    EXPECT_EQ(Record(6)->lastContinueCount, 0);
    EXPECT_EQ(zk::StageScoreManager::Default().MaxClearStageID(), 6);
}

// The restart button during play rebuilds the level at once and records the abandoned
// attempt as a failed game; once the stage is decided it does nothing (the panel decides).
TEST_F(StageFlowTest, RestartDuringPlayCountsAFailureAndDoesNothingOnceDecided) {
    engine::PlayerPrefs::SetInt("Level", 4);
    LoadScene();
    auto& user = zk::UserDataManager::Instance();
    // The games are compared with this starting value, so the test does not depend on what the
    // total was before.
    const int games = user.GetTotalGames();
    display->RestartOnClick();
    ASSERT_NE(Result(), nullptr);
    EXPECT_EQ(Result()->outcome(), StageOutcome::Undecided);
    display->RestartOnClick();
    EXPECT_EQ(BuiltTemplate(), 4);
    EXPECT_EQ(manager->resetCount, 2);
    EXPECT_EQ(user.GetTotalGames(), games + 2) << "each abandoned attempt is a game lost";
    ASSERT_TRUE(Record(4));
    EXPECT_EQ(Record(4)->playCount, 3);
    EXPECT_EQ(Record(4)->clearCount, 0);
    KnockOut(Target());
    Steps(1);
    ASSERT_EQ(Result()->outcome(), StageOutcome::Cleared);
    // Kept for comparison: the same run after the click means that no stage was rebuilt.
    StageRun* cleared = Result();
    // Read after the clear, so that a game counted for the clear itself is not blamed on the
    // restart button.
    const int afterClear = user.GetTotalGames();
    display->RestartOnClick();
    EXPECT_EQ(Result(), cleared);
    EXPECT_EQ(user.GetTotalGames(), afterClear);
    EXPECT_EQ(Record(4)->clearCount, 1);
}

TEST_F(StageFlowTest, StageWithoutTargetsIsClearedInItsFirstFrame) {
    LoadScene("TestStages/Empty");
    EXPECT_TRUE(Result()->targets().empty());
    // No further step is needed, as the one inside LoadScene() has already decided it.
    EXPECT_EQ(Result()->outcome(), StageOutcome::Cleared);
}

TEST_F(StageFlowTest, TornInTheFrameAllTargetsDiedCountsAsFailed) {
    engine::PlayerPrefs::SetInt("Level", 3);
    LoadScene();
    TargetScaler* target = Target();
    Steps(3);
    ASSERT_EQ(Result()->outcome(), StageOutcome::Undecided);
    // Both in one physics step, before the frame's result test.
    KnockOut(target);
    // Neither report decides the stage at once, so the next frame finds both a dead target and a
    // torn rope, and the cut takes precedence over the clear.
    Result()->RopeTorn();
    Steps(1);
    EXPECT_EQ(Result()->outcome(), StageOutcome::Failed);
    EXPECT_EQ(Result()->failReason(), FailReason::CutByBlade);
    auto r = Record(3);
    ASSERT_TRUE(r);
    // The record exists because the attempt was started, but it holds no clear.
    EXPECT_EQ(r->clearCount, 0);
}

TEST_F(StageFlowTest, LivingTargetKeepsTheStageInPlay) {
    LoadScene();
    TargetScaler* alive = Target();
    Steps(3);
    ASSERT_EQ(Result()->targets().size(), 1u);
    EXPECT_EQ(Result()->outcome(), StageOutcome::Undecided);
    KnockOut(alive);
    Steps(1);
    EXPECT_EQ(Result()->outcome(), StageOutcome::Cleared);
}

TEST_F(StageFlowTest, PanelShowsOnTheFortyFirstStepAfterTheOutcome) {
    LoadScene();
    Steps(5);
    EXPECT_EQ(display->delay, 40);  // nothing counts while in play
    Result()->RopeTorn();
    Steps(1);  // decided in this frame's update, after its physics step
    ASSERT_EQ(Result()->outcome(), StageOutcome::Failed);
    // The deciding step left the delay at 40, since the outcome came after that step's physics.
    // Forty more steps bring it to 0 with the panel still closed; the next one opens it and leaves
    // -1.
    Steps(40);
    EXPECT_EQ(display->delay, 0);
    EXPECT_FALSE(Shown("Panel"));
    Steps(1);
    EXPECT_EQ(display->delay, -1);
    EXPECT_TRUE(Shown("Panel"));
    EXPECT_TRUE(Shown("RetryButton"));
    EXPECT_FALSE(Shown("NextButton"));
    EXPECT_FALSE(Shown("ClearText"));
    EXPECT_TRUE(Shown("FailText"));
    EXPECT_EQ(display->failText->text, "Cut by a blade");
    // The panel and button must be hidden within the click itself, as no step runs before the
    // checks.
    display->RetryOnClick();
    EXPECT_FALSE(Shown("Panel"));
    EXPECT_FALSE(Shown("RetryButton"));
    EXPECT_EQ(display->delay, 40);  // re-armed for the rebuilt stage
}

// The stage's hint shows while it is in play, goes with the outcome (the result panel takes
// its place) and comes back with the rebuilt stage.
TEST_F(StageFlowTest, HintShowsInPlayOnly) {
    LoadScene();
    EXPECT_EQ(Hint(), "Hint 1 (plate)");
    Result()->RopeTorn();
    Steps(1);
    // The plate has to go together with the text, or this would read " (plate)".
    EXPECT_EQ(Hint(), "");
    display->RetryOnClick();
    EXPECT_EQ(Hint(), "Hint 1 (plate)");
    KnockOut(Target());
    // One step decides the stage and 41 more open the panel, so the hint is checked with the
    // result already on screen.
    Steps(42);
    EXPECT_EQ(Hint(), "");
    display->NextOnClick();
    EXPECT_EQ(Hint(), "Hint 2 (plate)");
}

// A stage without a hint shows no empty plate.
TEST_F(StageFlowTest, AStageWithoutAHintHasNoPlate) {
    // The enemy keeps this stage in play. Without it the stage would be cleared in its first
    // frame, and the hint would be gone for that reason instead.
    AddTemplate("TestStages/NoHint", R"({"name": "NoHint", "tag": "Stage", "components": [{"type": "StageRun"}],
        "children": [{"name": "Rope Solver", "components": [{"type": "RopeManager"}],
                      "children": [{"name": "Start"}, {"name": "End"}]},
                     {"name": "Enemy", "tag": "Enemy", "components": [{"type": "TargetScaler"}]}]})");
    LoadScene("TestStages/NoHint");
    ASSERT_FALSE(Result()->decided());
    // Hint() treats an unlinked plate as hidden, so without this check a broken link in the scene
    // would pass unnoticed.
    ASSERT_NE(manager->hintPlate, nullptr);
    EXPECT_EQ(Hint(), "");
    display->NextOnClick();
    Steps(1);
    // The plate must come back for a stage that has a hint, even though the stage before left it
    // hidden.
    EXPECT_EQ(Hint(), "Hint 2 (plate)");
}

TEST_F(StageFlowTest, ClearShowsNextAndNextHidesThePanel) {
    LoadScene();
    KnockOut(Target());
    // The 42 steps are the deciding one plus the 41 of the countdown.
    Steps(42);
    EXPECT_TRUE(Shown("ClearText"));
    EXPECT_TRUE(Shown("NextButton"));
    EXPECT_FALSE(Shown("RetryButton"));
    display->NextOnClick();
    EXPECT_FALSE(Shown("Panel"));
    EXPECT_FALSE(Shown("NextButton"));
    EXPECT_EQ(BuiltTemplate(), 2);
}

TEST_F(StageFlowTest, TemplateWithoutRopeSolverIsReportedAndTheGameRuns) {
    AddTemplate("TestStages/Broken", R"({"name": "Broken", "tag": "Stage",
                                         "components": [{"type": "StageRun"}]})");
    LoadScene("TestStages/Broken");
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error,
                                      "Stage template \"TestStages/Broken\" lacks the object \"Rope Solver\""));
    // Fifty steps are also longer than the 42 that a decided stage needs to bring up its panel.
    Steps(50);  // the game keeps running on the broken stage
    display->RetryOnClick();
    // The retry must remove the broken stage before building it again; a leftover would make two.
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Stage").size(), 1u);
}

TEST_F(StageFlowTest, TemplateWithoutEndIsReportedByName) {
    // Only the end is absent here, so the report has to name that child and stay silent about the
    // start.
    AddTemplate("TestStages/NoEnd", R"({"name": "NoEnd", "tag": "Stage",
        "children": [{"name": "Rope Solver", "children": [{"name": "Start"}]}]})");
    LoadScene("TestStages/NoEnd");
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error,
                                      "Stage template \"TestStages/NoEnd\" lacks the object \"Rope Solver/End\""));
    EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Error, "lacks the object \"Rope Solver/Start\""));
}

TEST_F(StageFlowTest, TheRunRaisesEachEventOnceAndTheRecordsFollowTheOutcome) {
    engine::PlayerPrefs::SetInt("Level", 4);
    LoadScene();
    int knocked = 0, torn = 0, outcomes = 0;
    StageOutcome seen = StageOutcome::Undecided;
    FailReason why = FailReason::None;
    // The subscriptions belong to this run alone; a rebuilt stage would have a new run without
    // them, so the test never retries.
    Result()->OnTargetKnockedOut.Subscribe([&](TargetScaler&) { ++knocked; });
    Result()->OnRopeTorn.Subscribe([&] { ++torn; });
    Result()->OnOutcome.Subscribe([&](StageOutcome o, FailReason r) {
        ++outcomes;
        seen = o;
        why = r;
    });
    EXPECT_EQ(Result()->phase(), StagePhase::Dragging);
    Result()->EndFixed(true);
    EXPECT_EQ(Result()->phase(), StagePhase::Tying);
    Steps(3);
    // Tying time counts physics steps from the moment the end was fixed: three steps, three
    // counts.
    EXPECT_EQ(Result()->tyingTime(), 3);
    // Giving up decides the stage within the call, unlike a knock-out or a cut, which wait for the
    // frame's result test.
    Result()->TargetGaveUp(*Target());
    EXPECT_EQ(outcomes, 1);  // at once, not at the next frame
    EXPECT_EQ(seen, StageOutcome::Failed);
    EXPECT_EQ(why, FailReason::TiedTooLoosely);
    EXPECT_EQ(Result()->phase(), StagePhase::Failed);
    // Later reports cannot decide it again.
    Result()->RopeTorn();
    // The second cut of the same rope must not raise the event again.
    Result()->RopeTorn();
    KnockOut(Target());
    Steps(2);
    EXPECT_EQ(outcomes, 1);
    EXPECT_EQ(torn, 1);
    // A knock-out is still announced after the stage is lost, but the outcome stays as it was.
    EXPECT_EQ(knocked, 1);
    EXPECT_EQ(Result()->outcome(), StageOutcome::Failed);
    auto r = Record(4);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->clearCount, 0);
    EXPECT_EQ(r->playCount, 1);
    // With the two steps above, 42 have passed since the outcome, enough for the panel to open.
    // The text gives the first reason, not the later cut.
    Steps(40);
    EXPECT_EQ(display->failText->text, "Tied too loosely");
}

TEST_F(StageFlowTest, EachBuildIsAnnouncedWithItsRun) {
    LoadScene();
    std::vector<StageRun*> built;
    // Subscribed after the first stage was built, so the retry and the next stage make up the two
    // announcements counted below.
    manager->OnStageBuilt.Subscribe([&](StageRun& r) {
        built.push_back(&r);
        EXPECT_EQ(r.targets().size(), 1u);  // complete already: skins and feedback can use them
    });
    display->RetryOnClick();
    KnockOut(Target());
    Steps(42);
    display->NextOnClick();
    ASSERT_EQ(built.size(), 2u);
    // The first pointer belongs to a stage that has since been replaced, so just the last one is
    // compared, and neither is followed.
    EXPECT_EQ(built.back(), manager->run());
    EXPECT_EQ(manager->current, 2);
}

struct LabelCase {
    int level;
    const char* label;
};
class LevelLabelTest : public StageFlowTest, public ::testing::WithParamInterface<LabelCase> {};

// The label names the player's level, not the stage layout that level repeats.
TEST_P(LevelLabelTest, ShowsThePlayersLevel) {
    engine::PlayerPrefs::SetInt("Level", GetParam().level);
    LoadScene();
    EXPECT_EQ(Label(), GetParam().label);
}

// A stored 0 is shown as level 1. Level 13 plays the second template but keeps its own number, and
// 99999 shows that large levels are not cut down.
INSTANTIATE_TEST_SUITE_P(Levels, LevelLabelTest,
                         ::testing::Values(LabelCase{0, "LEVEL 1"}, LabelCase{12, "LEVEL 12"},
                                           LabelCase{13, "LEVEL 13"}, LabelCase{99999, "LEVEL 99999"}));

TEST_F(StageFlowTest, NextAtTheLargestLevelStaysThere) {
    // Starts one below the limit, so the first call reaches INT_MAX and the second would overflow
    // a signed int if the level were simply raised.
    engine::PlayerPrefs::SetInt("Level", INT_MAX - 1);
    LoadScene();
    manager->NextStage();
    EXPECT_EQ(manager->current, INT_MAX);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Level"), INT_MAX);
    manager->NextStage();
    EXPECT_EQ(manager->current, INT_MAX);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Level"), INT_MAX);
    EXPECT_EQ(Label(), "LEVEL 2147483647");
    // The repeat still holds at the limit: (2147483647 - 13) % 11 is 10, which gives index 11 and
    // so template 12. The 1 is added because markers count from 1.
    EXPECT_EQ(BuiltTemplate(), manager->LevelToStageDataIndex(INT_MAX) + 1);
}

}  // namespace
}  // namespace game

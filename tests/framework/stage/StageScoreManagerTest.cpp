/*
 * Reports starts, failures and clears to stage score managers and checks the stored records, the
 * analytics events and the user's totals that result. A report updates the stage's record in a
 * store shared by a hundred stages and, unless the manager was made without cooperation, also
 * sends events and changes UserDataManager. Events are read back from the captured log, so a test
 * that wants only the later ones clears the capture first. Restart stands for a new process: what
 * is read after it has to come from saved data.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include "engine/core/Files.h"
#include "framework/stage/StageScoreManager.h"
#include "framework/storage/IOUtility.h"
#include "framework/user/UserDataManager.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "tests/support/EngineTest.h"

namespace {

using zk::StageScoreManager;

class StageScoreTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        sims = std::make_unique<platform::SimulatedAnalytics>();
    }
    // Drops the registered instances and the preferences held in memory, but deletes no saved
    // files. Tests call Default() again afterwards, since a manager reference from before the
    // reset must not be used.
    void Restart() {
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        sims = std::make_unique<platform::SimulatedAnalytics>();
    }
    // The analytics events sent, as the log adapter wrote them.
    std::vector<std::string> Events() {
        // The prefix "AnalyticsEvent:" is 15 characters long, so substr(15) leaves the event name
        // and its parameters. Other log lines are passed over.
        std::vector<std::string> out;
        for (auto& e : engine::Log::Captured())
            if (e.text.rfind("AnalyticsEvent:", 0) == 0) out.push_back(e.text.substr(15));
        return out;
    }
    // Counts an event with or without parameters. The comma keeps longer names out: "stage_end"
    // matches "stage_end, level_name=..." but would not match "stage_end_x".
    size_t Count(const std::string& event) {
        size_t n = 0;
        for (auto& e : Events())
            if (e == event || e.rfind(event + ",", 0) == 0) ++n;
        return n;
    }
    std::unique_ptr<platform::SimulatedAnalytics> sims;
};

TEST_F(StageScoreTest, StoresPerHundredStagesAndNames) {
    auto& m = StageScoreManager::Default();
    EXPECT_EQ(m.Name(), "Normal");
    // Stages 99 and 100 lie on either side of a store boundary: the first goes to Til0, the second
    // to Til100.
    m.Success(99, 10, 0);
    m.Success(100, 20, 0);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "ObjectStorage" / "Normal.Normal.Til0"));
    EXPECT_TRUE(std::filesystem::exists(dataDir / "ObjectStorage" / "Normal.Normal.Til100"));
    EXPECT_TRUE(std::filesystem::exists(dataDir / "ObjectStorage" / "Normal.MetaData"));
    EXPECT_EQ(&m.GetStore(99), &zk::KeyValueStore::Get("Normal.Normal.Til0"));
    // The number in the key is the first stage of the hundred, so 199 gives 100. A negative stage
    // falls into the first store.
    EXPECT_EQ(m.ToKVSKey(199), "Normal.Til100");
    EXPECT_EQ(m.ToKVSKey(-5), "Normal.Til0");
    // Stage numbers are padded to six digits, and longer ones are kept whole.
    EXPECT_EQ(m.GetStageName(7), "Normal:000007");
    EXPECT_EQ(m.GetStageName(1234567), "Normal:1234567");
    // Compares the saved text exactly, because field names and their order are the stored format.
    // The record's key is the plain stage number.
    EXPECT_EQ(zk::KeyValueStore::Get("Normal.Normal.Til0").GetString("99", ""),
              "{\"playCount\":1,\"clearCount\":1,\"lastScore\":10,\"lastContinueCount\":0,"
              "\"totalScore\":10,"
              "\"totalContinueCount\":0,\"bestScore\":10,\"isStartStageCalled\":false}");
}

TEST_F(StageScoreTest, FirstClearCarriesTheFailuresBeforeIt) {
    auto& m = StageScoreManager::Default();
    m.StartStage(3);
    m.Fail(3);
    m.StartStage(3);
    m.Fail(3);
    m.StartStage(3);
    // Drops the events of the starts and failures, so that the list below holds just what the
    // clear sends.
    engine::Log::ClearCapture();
    EXPECT_TRUE(m.Success(3, 500, 1));
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "stage_first_end, level_name=Normal:000003, failure_count=2",
                            "stage_end, level_name=Normal:000003, success=True",
                            "post_score, level_name=Normal:000003, score=500, continue_count=1"}));
    auto s = m.GetScoreSet(3);
    ASSERT_TRUE(s);
    // Three starts make three plays. The failures and the clear each end a play already counted,
    // so they add none.
    EXPECT_EQ(s->playCount, 3);
    EXPECT_EQ(s->clearCount, 1);
    EXPECT_EQ(s->AverageScore(), 500.0);
    // Later clears send no first-clear event.
    engine::Log::ClearCapture();
    m.Success(3, 100, 0);
    EXPECT_EQ(Count("stage_first_end"), 0u);
}

TEST_F(StageScoreTest, StartEvents) {
    auto& m = StageScoreManager::Default();
    m.StartStage(1);
    m.StartStage(1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"stage_first_start, level_name=Normal:000001",
                                                  "stage_start, level_name=Normal:000001",
                                                  "stage_start, level_name=Normal:000001"}));
    EXPECT_EQ(m.LastPlayStageID(), 1);
}

// A sequence of reports for one stage and the counts expected after it. Every sequence ends in a
// failure or a clear, which is why the start mark can be expected to be down in all cases.
struct PlayCase {
    const char* what;
    std::vector<char> reports;  // s = start, f = fail, c = clear
    int playCount;
    int clearCount;
    int totalGames;
};

TEST_F(StageScoreTest, PlayCounting) {
    // A start counts as a play at once, and a report without a start counts as its own play. Total
    // games count finished ones only: start, restart, clear gives 2 plays but 1 game, while fail,
    // clear, clear gives 3 of each.
    const std::vector<PlayCase> cases = {
        {"start then clear", {'s', 'c'}, 1, 1, 1},
        {"clear without start", {'c'}, 1, 1, 1},
        {"start, restart, clear", {'s', 's', 'c'}, 2, 1, 1},
        {"fail without start", {'f'}, 1, 0, 1},
        {"start then fail", {'s', 'f'}, 1, 0, 1},
        {"fail, clear, clear", {'f', 'c', 'c'}, 3, 2, 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses stage 5, so both memory and saved data must be emptied, or the counts of
        // one case would add to the next.
        Restart();
        zk::ObjectStorage::Default().RemoveAll();
        zk::EncryptedPrefs::DeleteAll();
        auto& m = StageScoreManager::Default();
        for (char r : c.reports) {
            if (r == 's')
                m.StartStage(5);
            else if (r == 'f')
                m.Fail(5);
            else
                m.Success(5, 1, 0);
        }
        auto s = m.GetScoreSet(5);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->playCount, c.playCount);
        EXPECT_EQ(s->clearCount, c.clearCount);
        EXPECT_FALSE(s->isStartStageCalled);
        EXPECT_EQ(zk::UserDataManager::Instance().GetTotalGames(), c.totalGames);
    }
}

TEST_F(StageScoreTest, StartMarkSurvivesARestart) {
    StageScoreManager::Default().StartStage(8);
    Restart();
    auto& m = StageScoreManager::Default();
    EXPECT_TRUE(m.GetScoreSet(8)->isStartStageCalled);
    m.Success(8, 3, 0);
    // If the mark had been lost, the clear would count as a play of its own and give 2.
    EXPECT_EQ(m.GetScoreSet(8)->playCount, 1);
}

TEST_F(StageScoreTest, ContinuesReachTheUserData) {
    auto& m = StageScoreManager::Default();
    m.Success(1, 10, 0);
    EXPECT_EQ(zk::UserDataManager::Instance().GetTotalContinues(), 0);
    m.Success(1, 10, 2);
    EXPECT_EQ(zk::UserDataManager::Instance().GetTotalContinues(), 2);
    auto s = m.GetScoreSet(1);
    EXPECT_EQ(s->totalContinueCount, 2);
    EXPECT_EQ(s->lastContinueCount, 2);
}

TEST_F(StageScoreTest, BestScoresAndMetaValues) {
    auto& m = StageScoreManager::Default();
    // With no record, the caller's default comes back.
    EXPECT_EQ(m.GetBestScore(42, -1), -1);
    EXPECT_FALSE(m.HasScoreSet(42));
    m.StartStage(42);
    EXPECT_TRUE(m.Success(42, 30, 0));  // beats the 0 of the start record
    EXPECT_FALSE(m.Success(42, 20, 0));
    EXPECT_TRUE(m.Success(42, 31, 0));
    EXPECT_EQ(m.GetBestScore(42, -1), 31);
    EXPECT_FALSE(m.Success(50, 5, 0));  // a first record without a start: not reported as best
    EXPECT_EQ(m.GetBestScore(50, -1), 5);
    m.Success(10, 1, 0);
    // The highest cleared stage stays at 50 when stage 10 is cleared after it, while the last
    // cleared stage follows the order of play.
    EXPECT_EQ(m.MaxClearStageID(), 50);
    EXPECT_EQ(m.LastClearStageID(), 10);
    // A failure moves the last played stage but not the last cleared one.
    m.Fail(60);
    EXPECT_EQ(m.LastPlayStageID(), 60);
    EXPECT_EQ(m.LastClearStageID(), 10);
}

TEST_F(StageScoreTest, TenthGameSendsPlay10TimesOnce) {
    auto& m = StageScoreManager::Default();
    // Every third game fails, and failures count as games too. The capture is never cleared, so
    // the count covers the whole run: 0 up to game 9, then 1 from game 10 to the end.
    for (int i = 1; i <= 12; ++i) {
        if (i % 3 == 0)
            m.Fail(i);
        else
            m.Success(i, i, 0);
        EXPECT_EQ(Count("play_10_times"), i >= 10 ? 1u : 0u) << i;
    }
    EXPECT_EQ(zk::UserDataManager::Instance().GetTotalGames(), 12);
}

TEST_F(StageScoreTest, WithoutCooperationOnlyRecordsChange) {
    // Records and the highest cleared stage are kept as usual, but no events are sent and the
    // user's total of games stays 0.
    auto solo = zk::StageScoreManagers::CreateForNoCoorperation("Solo");
    solo->StartStage(2);
    solo->Fail(2);
    solo->Success(2, 9, 1);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(zk::UserDataManager::Instance().GetTotalGames(), 0);
    EXPECT_EQ(solo->GetScoreSet(2)->clearCount, 1);
    EXPECT_EQ(solo->MaxClearStageID(), 2);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "ObjectStorage" / "Solo.Solo.Til0"));
}

TEST_F(StageScoreTest, LowerIsBetterSeedsTheFirstClear) {
    auto timed = zk::StageScoreManagers::CreateLowerIsBetter("Timed");
    timed->StartStage(1);
    // The start has already stored a record with best score 0, which no time could beat if lower
    // wins. The first clear must therefore set the best to 30, after which 40 fails and 20
    // improves it.
    EXPECT_TRUE(timed->Success(1, 30, 0));
    EXPECT_FALSE(timed->Success(1, 40, 0));
    EXPECT_TRUE(timed->Success(1, 20, 0));
    EXPECT_EQ(timed->GetBestScore(1, 0), 20);
    EXPECT_EQ(zk::StageScoreManagers::CreateForHardMode()->Name(), "Hard");
    EXPECT_EQ(zk::StageScoreManagers::CreateForEasyMode()->Name(), "Easy");
}

// A small type of the test's own. Reflect names the field for saving and loading, and that name
// appears in the stored JSON.
struct Extra {
    int stars = 0;
    static void Reflect(engine::TypeTable<Extra>& t) { t.Field("stars", &Extra::stars); }
};

TEST_F(StageScoreTest, StageDataBesideTheRecords) {
    auto& m = StageScoreManager::Default();
    EXPECT_FALSE(m.LoadStageData<Extra>(7));
    m.SaveStageData(7, Extra{3});
    // Extra data lies in the same store as the stage's record, under the stage number with ".Data"
    // added, so the two do not overwrite each other.
    EXPECT_EQ(m.GetStore(7).GetString("7.Data", ""), "{\"stars\":3}");
    EXPECT_EQ(m.LoadStageData<Extra>(7)->stars, 3);
    m.DeleteStageData(7);
    EXPECT_FALSE(m.LoadStageData<Extra>(7));
}

// A full disk or a read-only data folder: the stage flow goes on from memory, each file's
// failure is logged once, and the first save after the fault stores everything played.
TEST_F(StageScoreTest, FailingSavesKeepTheGamePlayable) {
    auto& m = StageScoreManager::Default();
    m.StartStage(1);
    ASSERT_TRUE(m.Success(1, 10, 0));
    int err = ENOSPC;
    // Makes each file open fail with ENOSPC and lets other operations through. The hook refers to
    // the local err, so it has to be removed before the test returns.
    engine::SetFileFaultHook([&](engine::FileOp op, const std::filesystem::path&) {
        return op == engine::FileOp::Open ? err : 0;
    });
    engine::Log::ClearCapture();
    for (int round = 0; round < 3; ++round) {
        // Scores 20, 21 and 22 are played while nothing can be saved, so the record checked after
        // the loop comes from memory.
        ASSERT_NO_THROW(m.StartStage(2));
        ASSERT_NO_THROW(m.Success(2, 20 + round, 0));
    }
    EXPECT_EQ(m.GetScoreSet(2)->clearCount, 3);
    EXPECT_EQ(m.MaxClearStageID(), 2);
    // One error per file that could not be saved, however many saves failed.
    size_t errors = engine::Log::Count(engine::LogLevel::Error);
    EXPECT_GE(errors, 1u);
    EXPECT_LE(errors, 3u);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "No space left on device"));

    engine::SetFileFaultHook({});
    // This start is the first save after the fault. It must also write what was held back for
    // stage 2, and the restart that follows proves that it reached the disk.
    m.StartStage(3);
    Restart();
    auto& again = StageScoreManager::Default();
    EXPECT_EQ(again.GetScoreSet(1)->clearCount, 1);
    EXPECT_EQ(again.GetScoreSet(2)->clearCount, 3);
    // The best of the three rounds played during the fault, 20 + 2.
    EXPECT_EQ(again.GetScoreSet(2)->bestScore, 22);
    EXPECT_EQ(again.LastPlayStageID(), 3);
    EXPECT_EQ(again.MaxClearStageID(), 2);
}

// Counts and totals read from a file may already be at the top of their type: they stay
// there (a wrapped count would turn negative).
TEST_F(StageScoreTest, StoredCountsAtTheirLimitSaturate) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
    auto& m = StageScoreManager::Default();
    zk::ScoreSet full;
    full.playCount = full.clearCount = kMax;
    full.totalContinueCount = kMax;
    // One below the limit, so adding the score of 100 would overflow. The total has to stop at the
    // maximum instead.
    full.totalScore = kMax64 - 1;
    full.bestScore = 5;
    // Writes the record under the key the manager itself uses for stage 4, as if it had been
    // loaded from a file.
    m.GetStore(4).Set("4", full);
    m.StartStage(4);
    m.Fail(4);
    m.StartStage(4);
    m.Success(4, 100, 3);
    auto s = m.GetScoreSet(4);
    EXPECT_EQ(s->playCount, kMax);
    EXPECT_EQ(s->clearCount, kMax);
    EXPECT_EQ(s->totalContinueCount, kMax);
    EXPECT_EQ(s->totalScore, kMax64);
    // Fields that are not at their limit still update: 100 replaces the stored best of 5.
    EXPECT_EQ(s->bestScore, 100);
}

}  // namespace

// The real game binary plays stage replays on one data folder and is killed with SIGKILL at
// random moments. After every kill the records must decode cleanly, never go backwards, and
// no corrupt copy may appear; every fifth run is let finish and must add its clear.
// ZK_KILL_TRIALS sets the number of trials (CI runs the default; a release runs 1,000).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "framework/stage/StageScoreManager.h"
#include "framework/user/UserDataManager.h"
#include "tests/app/GameProcess.h"
#include "tests/support/EngineTest.h"

namespace fs = std::filesystem;

namespace {

// Sized 13 so that stage numbers 1 to 12 index the arrays directly; slot 0 stays unused. The zeros
// matter: a default Records is the baseline for the first trial, and a stage with no score set
// reads as 0.
struct Records {
    int plays[13] = {}, clears[13] = {};
    int totalGames = 0;
};

class KillTrialTest : public engine::testing::EngineTest {
protected:
    // What a fresh start reads from the folder the game wrote.
    Records ReadBack() {
        // Managers and preferences live on in this test process between trials, so they are reset
        // before the path is set and before either manager is asked. Otherwise the counts could
        // come from memory and not from the folder.
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        engine::Application::SetPersistentDataPath(gameDir.string());
        Records r;
        auto& m = zk::StageScoreManager::Default();
        for (int s = 1; s <= 12; ++s) {
            // A stage without a set keeps its 0. If an earlier trial had counted plays there, the
            // comparison with the last records then fails, so a vanished set is caught as well as
            // a lowered count.
            if (auto set = m.GetScoreSet(s)) {
                r.plays[s] = set->playCount;
                r.clears[s] = set->clearCount;
            }
        }
        auto& u = zk::UserDataManager::Instance();
        u.Init();
        r.totalGames = u.GetTotalGames();
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        return r;
    }
    // Starts the game on a replay; returns its pid.
    pid_t Launch(int level) {
        char replay[64];
        std::snprintf(replay, sizeof replay, "%s/stage%02d.json", ZK_REPLAY_DIR, level);
        return engine::testing::LaunchGame({"--headless", "--data-dir", gameDir.string(), "--level",
                                            std::to_string(level), "--replay", replay},
                                           "/dev/null");
    }
    // Lists what recovery from damage would leave behind: names containing ".corrupt-" at any
    // depth, and entries directly inside a folder named Recovered. An empty list is the passing
    // result, and the full paths show up in the failure message.
    std::vector<std::string> Unexpected() {
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(gameDir)) {
            std::string n = e.path().filename().string();
            if (n.find(".corrupt-") != std::string::npos || e.path().parent_path().filename() == "Recovered")
                out.push_back(e.path().string());
        }
        return out;
    }
    // The test body must set this before it calls Launch, ReadBack or Unexpected, which all work
    // on it.
    fs::path gameDir;
};

TEST_F(KillTrialTest, KilledGameNeverLosesOrTearsItsRecords) {
    gameDir = dataDir / "game";
    int trials = 50;
    // Text that is not a number gives 0 from atoi, which is raised to 1, so at least one trial
    // runs.
    if (const char* n = std::getenv("ZK_KILL_TRIALS")) trials = std::max(1, std::atoi(n));
    // The fixed seed repeats the same delays, from 0 to 150 ms, in every run; where in the game's
    // work a kill lands still depends on the machine's speed.
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> delayUs(0, 150000);
    Records last;
    int killedMidRun = 0, finished = 0;
    for (int trial = 0; trial < trials; ++trial) {
        // Trials 4, 9, 14 and so on finish, on levels 5, 10, 3 and onwards. As 5 and 12 share no
        // factor, the finishing runs move through all twelve levels in 60 trials; the default 50
        // finish ten different ones.
        const int level = 1 + trial % 12;
        const bool letFinish = trial % 5 == 4;
        pid_t pid = Launch(level);
        ASSERT_GT(pid, 0);
        int status = 0;
        if (letFinish) {
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << "trial " << trial;
            ASSERT_EQ(WEXITSTATUS(status), 0) << "trial " << trial << ": the replay must clear";
            ++finished;
        } else {
            ::usleep(static_cast<useconds_t>(delayUs(rng)));
            ::kill(pid, SIGKILL);
            // Reaping the child first means that it has stopped writing before ReadBack opens its
            // files. A game that exited before the signal came is not counted as killed, but its
            // records are checked all the same.
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            if (WIFSIGNALED(status)) ++killedMidRun;
        }
        // Cleared just before the read, so the two counts below cover what this trial's ReadBack
        // logged.
        engine::Log::ClearCapture();
        Records now = ReadBack();
        EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u) << "trial " << trial;
        EXPECT_EQ(engine::Log::Count(engine::LogLevel::Warning), 0u) << "trial " << trial;
        EXPECT_EQ(Unexpected(), std::vector<std::string>{}) << "trial " << trial;
        for (int s = 1; s <= 12; ++s) {
            // Equal counts are allowed because a killed run may have saved nothing yet.
            EXPECT_GE(now.plays[s], last.plays[s]) << "trial " << trial << " stage " << s;
            EXPECT_GE(now.clears[s], last.clears[s]) << "trial " << trial << " stage " << s;
        }
        EXPECT_GE(now.totalGames, last.totalGames) << "trial " << trial;
        if (letFinish) {
            EXPECT_GT(now.clears[level], last.clears[level]) << "trial " << trial;
        }
        // The EXPECT checks above do not leave the test, so this line does. It keeps bad records
        // from becoming the next baseline, and means the closing summary is reached only with no
        // failures.
        ASSERT_FALSE(HasFailure()) << "stopping at trial " << trial;
        last = now;
    }
    std::printf("kill trials: %d, killed while running: %d, finished: %d, failures: 0\n", trials,
                killedMidRun, finished);
}

}  // namespace

/*
 * Drives the achievement managers through their public calls and watches three results: the state
 * of the returned achievements, the JSON text in the manager's key-value store, and the analytics
 * lines in the log. A manager key selects the store, and group and achievement key together select
 * the entry inside it. Achievements are made again after Restart(), which stands for a new run,
 * and must then take their achieved and locked state from the store. Ordered managers add a lock
 * that opens when the predecessor is achieved.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/achievements/AchievementSystem.h"
#include "framework/storage/KeyValueStore.h"
#include "tests/framework/achievements/AchievementFixture.h"

namespace {

namespace as = zk::AchievementSystem;

class AchievementSystemTest : public zk::testing::AchievementFixture {
protected:
    // The store's file, whatever the storage names it: the only file of the folder.
    std::vector<std::filesystem::path> StoreFiles() {
        // With the error_code overload a folder that does not exist yet gives an empty result
        // instead of an exception, so tests can ask before the first write.
        std::vector<std::filesystem::path> out;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(dataDir / "ObjectStorage", ec))
            if (e.path().filename().string().find("Plumvex") != std::string::npos) out.push_back(e.path());
        return out;
    }
    std::string StoredText(const std::string& key, const std::string& storeKey = "__Default") {
        // A missing entry reads as "", which the tests use to mean that nothing is stored under
        // that key.
        return zk::KeyValueStore::Get(std::string(as::AchievementManager::StorePrefix) + storeKey).GetString(key, "");
    }
};

TEST_F(AchievementSystemTest, StoreKeysAndReportedIdsByGroup) {
    struct Case {
        const char* group;
        const char* storeKey;
        const char* event;
    };
    // The store key is group, underscore, key. With an empty group the entry keeps the leading
    // underscore, "_clear10", but the reported id drops it and is "clear10".
    const std::vector<Case> cases = {
        {"Default", "Default_clear10",
         "AnalyticsEvent:unlock_achievement, achievement_group=Default, achievement_id=Default_clear10"},
        {"", "_clear10", "AnalyticsEvent:unlock_achievement, achievement_group=, achievement_id=clear10"},
        {"Stages", "Stages_clear10",
         "AnalyticsEvent:unlock_achievement, achievement_group=Stages, achievement_id=Stages_clear10"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.group);
        // The three cases share the store of the manager without a key, so the group alone keeps
        // their equal keys "clear10" apart.
        auto m = as::AchievementManager::Get();
        auto a = m->MakeNewAchievement("clear10", "Clear 10", [] { return true; }, c.group);
        EXPECT_EQ(StoredText(c.storeKey), "");
        // True means that this very call achieved it, not that it is achieved; the second call
        // below returns false for the same achievement.
        EXPECT_TRUE(a->TryAchieving());
        EXPECT_EQ(StoredText(c.storeKey), R"({"isAchieved":true})");
        EXPECT_EQ(LogCount(c.event), 1);
        EXPECT_FALSE(a->TryAchieving());  // achieved: nothing more is sent
        EXPECT_EQ(LogCount(c.event), 1);
    }
}

TEST_F(AchievementSystemTest, AnOrderedChainIsAchievedInOneWalkWithOneWrite) {
    auto m = as::OrderedAchievementManager::Get("chain");
    std::vector<std::shared_ptr<as::Achievement>> chain;
    for (const char* k : {"a", "b", "c"}) chain.push_back(m->MakeNewAchievement(k, k, [] { return true; }));
    // One entry is added per listener call, so comparing with {0} proves both that the listener
    // ran once and that it saw no file.
    std::vector<size_t> filesDuringWalk;
    // The listener sits on the last link because a and b are achieved by then; a write per
    // achievement would already have left a file.
    chain[2]->AddListenerOnAchieved([&](as::Achievement& self) {
        EXPECT_EQ(self.Key(), "c");
        filesDuringWalk.push_back(StoreFiles().size());
    });
    EXPECT_TRUE(StoreFiles().empty());
    m->CheckAllAchievement();
    for (auto& a : chain) EXPECT_TRUE(a->IsAchieved()) << a->Key();
    EXPECT_EQ(filesDuringWalk, std::vector<size_t>{0});  // nothing written before the end
    EXPECT_EQ(StoreFiles().size(), 1u);
    EXPECT_EQ(StoredText("OrderedDefault_c", "chain"), R"({"isAchieved":true,"isLocked":false})");
    EXPECT_EQ(LogCount("achievement_group=OrderedDefault, achievement_id=OrderedDefault_b"), 1);
}

// The next achievement of a chain must stay open across a restart once its predecessor is
// achieved; otherwise nothing can ever open it again.
TEST_F(AchievementSystemTest, AChainResumesAfterARestart) {
    // Lives outside the block because the conditions capture it by reference, and its change to
    // true is what lets b succeed in the second run.
    bool bReady = false;
    {
        auto m = as::OrderedAchievementManager::Get();
        auto a = m->MakeNewAchievement("a", "first", [] { return true; });
        auto b = m->MakeNewAchievement("b", "second", [&] { return bReady; });
        // MakeNewAchievement hands out the base type. The cast is unchecked and holds only for
        // achievements made by an ordered manager.
        EXPECT_TRUE(static_cast<as::OrderedAchievement&>(*b).IsLocked());
        m->CheckAllAchievement();
        EXPECT_TRUE(a->IsAchieved());
        EXPECT_FALSE(b->IsAchieved());
        // b is written although it is not achieved: its open lock is the fact that the next run
        // needs.
        EXPECT_EQ(StoredText("OrderedDefault_b"), R"({"isAchieved":false,"isLocked":false})");
    }
    Restart();
    bReady = true;
    auto m = as::OrderedAchievementManager::Get();
    auto a = m->MakeNewAchievement("a", "first", [] { return true; });
    auto b = m->MakeNewAchievement("b", "second", [&] { return bReady; });
    // c has no entry from the first run. It starts behind b and is opened by the walk that
    // achieves b, while its own condition keeps it unachieved.
    auto c = m->MakeNewAchievement("c", "third", [] { return false; });
    EXPECT_TRUE(a->IsAchieved());
    m->CheckAllAchievement();
    EXPECT_TRUE(b->IsAchieved());
    EXPECT_FALSE(c->IsAchieved());
    EXPECT_FALSE(static_cast<as::OrderedAchievement&>(*c).IsLocked());
    EXPECT_EQ(LogCount("achievement_id=OrderedDefault_a"), 0);  // read back, not reported again

    // A link added to the chain after its predecessor was achieved in an earlier run opens
    // at once, and stays open.
    as::OrderedAchievementManager::Get("grown")->MakeNewAchievement("a", "", [] { return true; })->TryAchieving();
    // Run 0 finds no entry for "added" and must open it from the stored state of "a"; run 1 finds
    // the entry that run 0 left.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Restart();
        auto grown = as::OrderedAchievementManager::Get("grown");
        grown->MakeNewAchievement("a", "", [] { return true; });
        auto added = grown->MakeNewAchievement("added", "", [] { return false; });
        EXPECT_FALSE(static_cast<as::OrderedAchievement&>(*added).IsLocked());
        EXPECT_EQ(StoredText("OrderedDefault_added", "grown"), R"({"isAchieved":false,"isLocked":false})");
    }
}

TEST_F(AchievementSystemTest, ReadBackTakesTheNewCallsDataAndResetForgets) {
    {
        auto m = as::AchievementManager::Get("k");
        m->MakeNewAchievement("x", "old", [] { return true; });
        m->MakeNewAchievement("y", "never", [] { return false; });
        m->CheckAllAchievement();
    }
    Restart();
    auto m = as::AchievementManager::Get("k");
    int calls = 0;
    // The condition would return true if it were called, so the count in calls is what shows that
    // the achieved state came from the store.
    auto x = m->MakeNewAchievement("x", "new text", [&] { return ++calls > 0; }, "Default");
    auto y = m->MakeNewAchievement("y", "never", [] { return false; });
    x->RegisterRatioTextFunc([] { return "1/1"; }).RegisterRatioFunc([] { return 0.5f; });
    EXPECT_TRUE(x->IsAchieved());
    EXPECT_EQ(x->Description(), "new text");
    EXPECT_EQ(x->GroupName(), "Default");
    EXPECT_EQ(x->RatioText(), "1/1");
    EXPECT_FLOAT_EQ(x->Ratio(), 0.5f);
    EXPECT_EQ(y->RatioText(), "");  // nothing registered
    EXPECT_FLOAT_EQ(y->Ratio(), 0.0f);
    m->CheckAllAchievement();
    EXPECT_EQ(calls, 0);  // an achieved one is not tested again
    EXPECT_EQ(LogCount("achievement_id=Default_x"), 0);
    // Leaving out x still leaves y, which is not achieved. Leaving out y leaves only x, which is.
    // A manager with no achievements counts as complete.
    EXPECT_FALSE(m->IsAchievedAllExceptFor(x.get()));
    EXPECT_TRUE(m->IsAchievedAllExceptFor(y.get()));
    EXPECT_TRUE(as::AchievementManager::Get("empty")->IsAchievedAllExceptFor(nullptr));

    m->Reset();
    EXPECT_TRUE(x->IsAchieved());  // memory is untouched
    // The condition is false, so an achieved result here could only come from stored data. The
    // same check after Restart() shows that the removal also reached the disk.
    EXPECT_FALSE(as::AchievementManager::Get("k")->MakeNewAchievement("x", "", [] { return false; })->IsAchieved());
    Restart();
    EXPECT_FALSE(as::AchievementManager::Get("k")->MakeNewAchievement("x", "", [] { return false; })->IsAchieved());
}

// Both managers use the same achievement key, so a reset that went by achievement key instead of
// manager key would clear "two" as well.
TEST_F(AchievementSystemTest, ResetAllEmptiesOnlyThatKeysStore) {
    as::AchievementManager::Get("one")->MakeNewAchievement("x", "", [] { return true; })->TryAchieving();
    as::AchievementManager::Get("two")->MakeNewAchievement("x", "", [] { return true; })->TryAchieving();
    as::AchievementManager::ResetAllAchievement("one");
    Restart();
    EXPECT_FALSE(as::AchievementManager::Get("one")->MakeNewAchievement("x", "", [] { return false; })->IsAchieved());
    EXPECT_TRUE(as::AchievementManager::Get("two")->MakeNewAchievement("x", "", [] { return false; })->IsAchieved());
}

}  // namespace

/*
 * Runs the achievement manager together with the player record, coins and encrypted preferences,
 * and checks what it unlocks, stores and reports. The tests of unlocks write their list as an
 * asset before the manager is first asked for, then change the player's record, which makes the
 * manager check the list, save new keys and then report them by event and analytics line. Restart
 * stands for a new launch: singletons are reset and the preferences are read back from disk, so
 * what still holds afterwards was really saved. The managers are fetched again after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Files.h"
#include "framework/achievements/AchievementManager.h"
#include "framework/achievements/InGameItemLogger.h"
#include "framework/storage/IOUtility.h"
#include "framework/user/UserDataManager.h"
#include "tests/framework/achievements/AchievementFixture.h"

namespace {

using zk::Achievement;
using zk::AchievementManager;
using zk::UserDataManager;
using Type = zk::Achievement::AchievementType;
using Op = zk::Calculator::CompareOperation;

class AchievementManagerTest : public zk::testing::AchievementFixture {
protected:
    void Configure(const std::string& list) {
        Asset("Settings/AchievementManager", "{\"achievements\":[" + list + "]}");
    }
    static constexpr const char* TenGames = R"({"achievementType":2,"compare":4,"value":10})";
    static constexpr const char* GoldRope =
        R"({"type":"PayCoinAchievement","itemName":"GoldRope","paramName":"default","value":100})";
};

TEST_F(AchievementManagerTest, TheTenthPlayUnlocksOnceWithOneEvent) {
    Configure(TenGames);
    auto& m = AchievementManager::Instance();
    int raised = 0;
    std::vector<std::string> unlocked;
    m.OnAchievementUnlocked.Subscribe([&](const std::vector<Achievement*>& list) {
        ++raised;
        for (auto* a : list) unlocked.push_back(a->GetKey(false));
    });
    auto& u = UserDataManager::Instance();
    for (int i = 0; i < 9; ++i) u.IncrementGamePlayCount(1);
    EXPECT_FALSE(m.Achievements()[0]->IsUnlocked());
    EXPECT_TRUE(unlocked.empty());
    u.IncrementGamePlayCount(1);
    EXPECT_TRUE(m.Achievements()[0]->IsUnlocked());
    EXPECT_EQ(unlocked, std::vector<std::string>{"TotalGames_GTE_10"});
    for (int i = 0; i < 3; ++i) u.IncrementGamePlayCount(1);
    EXPECT_EQ(LogCount("AnalyticsEvent:unlock_achievement, achievement_id=TotalGames_GTE_10"), 1);
    // 9 + 1 + 3 = 13 calls of IncrementGamePlayCount, each with one check.
    EXPECT_EQ(raised, 13);  // every check raises, also with nothing unlocked
    EXPECT_EQ(Stored("AchievementDataKey"), R"({"UnlockedAchievementKeys":["TotalGames_GTE_10"]})");
    // After this the unlocked state can come only from the stored key or from the play count, both
    // read back from the file.
    Restart();
    EXPECT_TRUE(AchievementManager::Instance().Achievements()[0]->IsUnlocked());
}

// The record is written once per check, however many achievements that check unlocks, and
// it is on disk by the time the unlock is reported. The start checks login and game
// achievements together: one write.
TEST_F(AchievementManagerTest, UnlocksAreWrittenOncePerCheckBeforeTheyAreReported) {
    // Four entries have a target of 0 and so are met by an empty record, since 0 >= 0; only the
    // one for 10 games stays open.
    Configure(R"({"achievementType":12,"compare":4,"value":0},
                 {"achievementType":2,"compare":4,"value":0},
                 {"achievementType":22,"compare":4,"value":0},
                 {"achievementType":2,"compare":4,"value":10},
                 {"achievementType":32,"compare":4,"value":0,"isUsedSpecialDescription":true})");
    int writes = 0;
    // A save ends with a rename onto the preferences file, so counting those renames counts
    // finished saves. Returning 0 lets the file operation go ahead.
    engine::SetFileFaultHook([&](engine::FileOp op, const std::filesystem::path& f) {
        if (op == engine::FileOp::Rename && f == engine::PlayerPrefs::FilePath()) ++writes;
        return 0;
    });
    // What the preferences file holds, read from disk, for the achievement record.
    auto onDisk = [this](const std::string& record) {
        // The search is for the encrypted text, which works because equal input encrypts to equal
        // output under the same password and salt. A file that cannot be read counts as not
        // holding the record.
        auto text = engine::ReadFile(engine::PlayerPrefs::FilePath());
        return text && text->find(Reader().EncryptString(record)) != std::string::npos;
    };
    auto& u = UserDataManager::Instance();  // writes the player's own record first
    // Cleared here so that the count below covers only the manager's start.
    writes = 0;
    auto& m = AchievementManager::Instance();
    EXPECT_EQ(writes, 1) << "login and game achievements met at the start";
    EXPECT_TRUE(onDisk(R"({"UnlockedAchievementKeys":["TotalLoginDays_GTE_0","TotalGames_GTE_0","TotalScore_GTE_0","TotalContinueTimes_GTE_0"]})"));

    // Empty lists are skipped, since checks without an unlock raise the event too. One true
    // therefore means one report, made when all five keys were already on disk.
    std::vector<bool> storedWhenReported;
    m.OnAchievementUnlocked.Subscribe([&](const std::vector<Achievement*>& list) {
        if (!list.empty())
            storedWhenReported.push_back(onDisk(R"({"UnlockedAchievementKeys":["TotalLoginDays_GTE_0","TotalGames_GTE_0","TotalScore_GTE_0","TotalContinueTimes_GTE_0","TotalGames_GTE_10"]})"));
    });
    writes = 0;
    // 1 of 10 plays: one save for the count, and no second one as the stored keys have not
    // changed.
    u.IncrementGamePlayCount(1);
    EXPECT_EQ(writes, 1) << "the play count only";
    writes = 0;
    u.IncrementGamePlayCount(9);
    EXPECT_EQ(writes, 2) << "the play count, then the unlock";
    EXPECT_EQ(storedWhenReported, std::vector<bool>{true});
    writes = 0;
    m.CheckAllAchievements();
    EXPECT_EQ(writes, 0) << "nothing new";
}

TEST_F(AchievementManagerTest, EqualAchievementsShareOneStoredKey) {
    Configure(std::string(TenGames) + "," + TenGames + R"(,{"achievementType":2,"compare":4,"value":11})");
    auto& m = AchievementManager::Instance();
    auto* a = dynamic_cast<Achievement*>(m.Achievements()[0].get());
    auto* b = dynamic_cast<Achievement*>(m.Achievements()[1].get());
    auto* c = dynamic_cast<Achievement*>(m.Achievements()[2].get());
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(a->Hash(), b->Hash());
    EXPECT_FALSE(*a == *c);
    // Ten plays meet both entries for 10 but not the one for 11, and the two share a single key in
    // the record.
    UserDataManager::Instance().IncrementGamePlayCount(10);
    EXPECT_EQ(Stored("AchievementDataKey"), R"({"UnlockedAchievementKeys":["TotalGames_GTE_10"]})");
    Restart();
    auto& again = AchievementManager::Instance();
    EXPECT_TRUE(again.Achievements()[0]->IsUnlocked());
    EXPECT_TRUE(again.Achievements()[1]->IsUnlocked());
    EXPECT_FALSE(again.Achievements()[2]->IsUnlocked());
    EXPECT_TRUE(again.IsUnlocked(again.Achievements()[1].get()));
    // A null achievement counts as unlocked.
    EXPECT_TRUE(again.IsUnlocked(nullptr));
}

TEST_F(AchievementManagerTest, ShopItemAtOneCoinShortAndAtThePrice) {
    struct Case {
        int balance;
        bool bought;
        int64_t left;
    };
    // The price is 100. A balance of 99 buys nothing and stays at 99; 100 buys the item and leaves
    // 0.
    for (Case c : {Case{99, false, 99}, Case{100, true, 0}}) {
        SCOPED_TRACE(c.balance);
        Restart();
        // The balance and the unlock of the round before are on disk, so a restart alone would
        // carry them into this one. The restart also empties the log capture, which keeps the
        // count of events per round.
        zk::EncryptedPrefs::DeleteAll();
        Configure(GoldRope);
        auto& u = UserDataManager::Instance();
        u.EarnVirtualCoin(u.GetVirtualCoin("default"), c.balance);
        auto& m = AchievementManager::Instance();
        EXPECT_FALSE(m.TryPurchaseAchievement("NoSuchItem"));
        EXPECT_EQ(m.TryPurchaseAchievement("GoldRope"), c.bought);
        EXPECT_EQ(u.GetVirtualCoin("default").Current(), c.left);
        EXPECT_EQ(m.Achievements()[0]->IsUnlocked(), c.bought);
        const bool stored = Stored("AchievementDataKey").find("ShopItem_GoldRope_default_100") != std::string::npos;
        EXPECT_EQ(stored, c.bought);
        EXPECT_EQ(LogCount("achievement_id=ShopItem_GoldRope_default_100"), c.bought ? 1 : 0);
        // The checks never unlock a shop item, whatever the balance.
        m.CheckAllAchievements();
        Restart();
        // Both halves of a purchase have to survive together: the unlocked key and the coins
        // taken.
        EXPECT_EQ(AchievementManager::Instance().Achievements()[0]->IsUnlocked(), c.bought);
        EXPECT_EQ(UserDataManager::Instance().GetVirtualCoin("default").Current(), c.left);
        // An unlocked item is not for sale again.
        EXPECT_FALSE(AchievementManager::Instance().TryPurchaseAchievement(c.bought ? "GoldRope" : "none"));
    }
}

TEST_F(AchievementManagerTest, ItemGainsAndUsesAreReportedWithTheirSign) {
    auto& log = zk::InGameItemLogger::Instance();
    log.ConsumeVirtualCoin(5);
    log.GetVirtualCoin("gems", 3);
    log.GetSkin("Rope/RopeGold");
    log.ConsumeItem("potion", "heal", -2);  // a negative use is a gain
    log.GetItem("potion", "none", 0);       // nothing
    // The two lists work per direction: ticket is left out of gains but its use is still logged,
    // and key is the other way round.
    log.LogOmmitTypeForGet().insert("ticket");
    log.LogOmmitTypeForConsume().insert("key");
    log.GetItem("ticket", "t", 1);
    log.ConsumeItem("ticket", "t", 1);
    log.GetItem("key", "k", 1);
    log.ConsumeItem("key", "k", 1);
    std::vector<std::string> lines;
    for (auto& e : engine::Log::Captured())
        if (e.text.rfind("AnalyticsEvent:", 0) == 0) lines.push_back(e.text);
    // Nine calls leave six lines: the gain of 0, the ticket gain and the key use are missing.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "AnalyticsEvent:virtualcoin_consume, virtualcoin_id=default, quantity=-5",
                         "AnalyticsEvent:virtualcoin_get, virtualcoin_id=gems, quantity=3",
                         "AnalyticsEvent:skin_get, skin_id=Rope/RopeGold, quantity=1",
                         "AnalyticsEvent:potion_get, potion_id=heal, quantity=2",
                         "AnalyticsEvent:ticket_consume, ticket_id=t, quantity=-1",
                         "AnalyticsEvent:key_get, key_id=k, quantity=1",
                     }));
}

TEST_F(AchievementManagerTest, CoinsEarnedAndSpentReachTheItemLog) {
    Configure(GoldRope);
    AchievementManager::Instance();
    auto& u = UserDataManager::Instance();
    // The gain of 120 covers the price of 100; each movement is logged with its own amount, 120
    // and -100, not with the balance.
    u.EarnVirtualCoin(u.GetVirtualCoin("default"), 120);
    AchievementManager::Instance().TryPurchaseAchievement("GoldRope");
    EXPECT_EQ(LogCount("AnalyticsEvent:virtualcoin_get, virtualcoin_id=default, quantity=120"), 1);
    EXPECT_EQ(LogCount("AnalyticsEvent:virtualcoin_consume, virtualcoin_id=default, quantity=-100"), 1);
}

TEST_F(AchievementManagerTest, LoginAndCounterAchievements) {
    Configure(R"({"achievementType":12,"compare":4,"value":2},
                 {"achievementType":13,"compare":4,"value":2},
                 {"achievementType":102,"paramName":"Stars","compare":4,"value":5},
                 {"achievementType":101,"paramName":"Stars","compare":4,"value":4},
                 {"achievementType":102,"paramName":"Coins","compare":4,"value":1})");
    UserDataManager::Instance().Login();
    auto& m = AchievementManager::Instance();
    const auto& list = m.Achievements();
    EXPECT_FALSE(list[0]->IsUnlocked());
    // A full day puts the second login on the next date, which raises both the total and the
    // unbroken run to 2. The clock keeps this advance through the restart.
    engine::Clock::Advance(std::chrono::hours(24));
    Restart();
    UserDataManager::Instance().Login();
    EXPECT_TRUE(AchievementManager::Instance().Achievements()[0]->IsUnlocked());
    EXPECT_TRUE(AchievementManager::Instance().Achievements()[1]->IsUnlocked());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The two values set total and best apart: 3 + 2 = 5 reaches the total's target of 5, while
    // the best stays at 3 and misses 4.
    UserDataManager::Instance().RegisterParameter("Stars", 3, zk::BestIs::Highest);
    UserDataManager::Instance().RegisterParameter("Stars", 2, zk::BestIs::Highest);
#pragma GCC diagnostic pop
    const auto& again = AchievementManager::Instance().Achievements();
    EXPECT_TRUE(again[2]->IsUnlocked());   // total 5 of Stars
    EXPECT_FALSE(again[3]->IsUnlocked());  // best 3 of Stars
    EXPECT_FALSE(again[4]->IsUnlocked());  // another counter's name
    EXPECT_EQ(again[2]->GetKey(false), "TotalExtensionParam_Stars_GTE_5");
}

// Every record change that can meet a game achievement asks for the check: scores (best
// and total), continues from a score or on their own.
TEST_F(AchievementManagerTest, ScoresAndContinuesUnlockOnTheChangeThatMeetsThem) {
    Configure(R"({"achievementType":21,"compare":4,"value":50},
                 {"achievementType":22,"compare":4,"value":80},
                 {"achievementType":32,"compare":4,"value":3})");
    auto& u = UserDataManager::Instance();
    const auto& list = AchievementManager::Instance().Achievements();
    // One digit per entry in list order, so 110 means best and total score are unlocked and
    // continues are not.
    auto unlocked = [&] {
        std::string out;
        for (auto& a : list) out += a->IsUnlocked() ? '1' : '0';
        return out;
    };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Best 40 of 50, total 40 of 80 and 2 of 3 continues: none of the three targets is met yet.
    u.RegisterScore(40, 2);
    EXPECT_EQ(unlocked(), "000");
    u.RegisterScore(50, 0);  // best 50; total 90
    EXPECT_EQ(unlocked(), "110");
#pragma GCC diagnostic pop
    u.IncrementContinueCount(1);  // 3 continues
    EXPECT_EQ(unlocked(), "111");
    EXPECT_EQ(LogCount("achievement_id=TotalContinueTimes_GTE_3"), 1);
}

TEST_F(AchievementManagerTest, KeysDescriptionsAndRatios) {
    struct Case {
        const char* json;
        const char* key;
        const char* description;
    };
    // The key is built from type, parameter name, comparison and value unless the entry brings its
    // own. The comparison does not show in the description: GT 3 still reads as 3 days. The codes
    // 0, 2, 4 and 5 come out as EQ, GT, GTE and LTE.
    const std::vector<Case> cases = {
        {R"({"achievementType":2,"compare":4,"value":10})", "TotalGames_GTE_10", "Play 10 times"},
        {R"({"achievementType":13,"compare":2,"value":3})", "ContinuousLoginDays_GT_3", "Play 3 consecutive days"},
        {R"({"achievementType":21,"compare":0,"value":50})", "BestScore_EQ_50", "Score 50 points in a game"},
        {R"({"achievementType":101,"paramName":"Gems","compare":5,"value":4})", "BestExtensionParam_Gems_LTE_4",
         "Complete 4 Gems in a game"},
        {R"({"achievementType":32,"compare":4,"value":1,"isUsedSpecialDescription":true,"howToUnlockText":"Try again"})",
         "TotalContinueTimes_GTE_1", "Try again"},
        {R"({"achievementType":2,"compare":4,"value":5,"key":"Authored"})", "Authored", "Play 5 times"},
        {R"({"type":"PayCoinAchievement","itemName":"Hat","paramName":"gold","value":30})", "ShopItem_Hat_gold_30", "30"},
        {R"({"type":"AchievementWrapper","key":"later","value":3,"paramName":"boxes"})", "later", "3 boxes in a game"},
    };
    std::string list;
    for (auto& c : cases) list += (list.empty() ? "" : ",") + std::string(c.json);
    Configure(list);
    const auto& all = AchievementManager::Instance().Achievements();
    // Entries keep their order, so case i belongs to achievement i; a dropped entry would make the
    // indexes below run wrong.
    ASSERT_EQ(all.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].json);
        EXPECT_EQ(all[i]->GetKey(false), cases[i].key);
        EXPECT_EQ(all[i]->GetDescription(), cases[i].description);
    }
    auto* authored = dynamic_cast<Achievement*>(all[5].get());
    EXPECT_EQ(authored->GetKey(true), "TotalGames_GTE_5");  // a refresh rebuilds the key
    UserDataManager::Instance().IncrementGamePlayCount(2);
    EXPECT_FLOAT_EQ(all[0]->GetRatio(), 0.2f);
    EXPECT_EQ(all[0]->GetRatioText(), "2/10");
    EXPECT_EQ(all[6]->GetRatioText(), "0/30");
    EXPECT_FLOAT_EQ(all[7]->GetRatio(), 0.0f);  // a wrapper with nothing connected
}

// A target of 0 would divide by zero; it counts as reached.
TEST_F(AchievementManagerTest, ATargetOfZeroGivesAFullGauge) {
    Configure(R"({"achievementType":32,"compare":4,"value":0},
                 {"type":"PayCoinAchievement","itemName":"Free","paramName":"default","value":0})");
    auto& m = AchievementManager::Instance();
    for (auto& a : m.Achievements()) {
        // In floating point 0 / 0 is not a number and n / 0 is infinite, and a gauge could use
        // neither.
        float r = a->GetRatio();
        EXPECT_TRUE(std::isfinite(r));
        EXPECT_FLOAT_EQ(r, 1.0f);
    }
    // A free shop item still needs a positive spend: buying it fails, as spending 0 does.
    EXPECT_FALSE(m.TryPurchaseAchievement("Free"));
}

TEST_F(AchievementManagerTest, ResetDataLocksAllAndTheNextCheckReportsAgain) {
    Configure(TenGames);
    auto& m = AchievementManager::Instance();
    UserDataManager::Instance().IncrementGamePlayCount(10);
    // The reset touches the unlocks and not the play count, which stays at 10, so the next check
    // finds the target met again.
    m.ResetData();
    EXPECT_FALSE(m.Achievements()[0]->IsUnlocked());
    EXPECT_FALSE(zk::EncryptedPrefs::HasEncryptedKey("AchievementDataKey"));  // nothing saved yet
    // A development command: the next check unlocks and reports what is already met.
    m.CheckGameAchievements();
    EXPECT_TRUE(m.Achievements()[0]->IsUnlocked());
    // One report from the tenth play and one from the check after the reset.
    EXPECT_EQ(LogCount("achievement_id=TotalGames_GTE_10"), 2);
    // The reset is on disk as well: the next launch starts from no stored keys.
    m.ResetData();
    // The restart empties the log capture, so the single line counted below was written by the new
    // launch.
    Restart();
    EXPECT_TRUE(AchievementManager::Instance().Achievements()[0]->IsUnlocked());
    EXPECT_EQ(LogCount("achievement_id=TotalGames_GTE_10"), 1);  // unlocked again by Init
}

TEST_F(AchievementManagerTest, BadStoredRecordsAndAuthoredEntries) {
    // The three records fail at different steps: at decoding, at reading a string where an array
    // of keys belongs, and at parsing the decrypted text.
    const std::vector<std::pair<const char*, std::string>> stored = {
        {"not Base64", "%%%%"},
        {"not the record", Reader().EncryptString(R"({"UnlockedAchievementKeys":"TotalGames_GTE_10"})")},
        {"not JSON", Reader().EncryptString("[[[")},
    };
    for (auto& [what, text] : stored) {
        SCOPED_TRACE(what);
        Restart();
        zk::EncryptedPrefs::DeleteAll();
        // Removed each round so that finding the folder later proves this round's bad record led
        // to it.
        std::filesystem::remove_all(dataDir / "Recovered");
        Configure(TenGames);
        StoreRaw("AchievementDataKey", text);
        // The record is read when the manager starts, so the damaged text needs a second restart
        // after it is stored.
        Restart();
        auto& m = AchievementManager::Instance();
        EXPECT_FALSE(m.Achievements()[0]->IsUnlocked());
        EXPECT_TRUE(std::filesystem::exists(dataDir / "Recovered"));
        // A damaged record does not block later unlocks: the count starts from 0 and ten plays
        // meet the target.
        UserDataManager::Instance().IncrementGamePlayCount(10);
        EXPECT_TRUE(m.Achievements()[0]->IsUnlocked());
    }
    // An entry of an unknown class, or with a field that cannot be read (kept at 0 it would
    // unlock at once), is reported with the file and path and left out.
    struct Bad {
        const char* entry;
        const char* error;
    };
    const std::vector<Bad> bad = {
        {R"({"type":"Trophy","value":3})", "achievements[0].type: unknown achievement class \"Trophy\""},
        {R"({"achievementType":2,"compare":4,"value":"ten"})", "achievements[0].value: "},
        {R"({"type":"PayCoinAchievement","itemName":"Hat","paramName":"default","value":[5]})",
         "achievements[0].value: "},
    };
    for (auto& b : bad) {
        SCOPED_TRACE(b.entry);
        Restart();
        engine::Log::ClearCapture();
        // The bad entry stands first, so its error names index 0, and the good one after it shows
        // that the rest of the list is still read.
        Configure(std::string(b.entry) + "," + TenGames);
        auto& m = AchievementManager::Instance();
        ASSERT_EQ(m.Achievements().size(), 1u);
        EXPECT_EQ(m.Achievements()[0]->GetKey(false), "TotalGames_GTE_10");
        EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, std::string("AchievementManager.json: ") + b.error));
    }
}

}  // namespace

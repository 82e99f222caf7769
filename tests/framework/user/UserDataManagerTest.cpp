/*
 * Checks the player's stored record: install time, login days, play and continue counts, best and
 * total values, virtual coins, and recovery from a record that cannot be read. The manager keeps
 * the record in memory and writes it as encrypted JSON to the preferences; StoredJson reads it
 * back from there without going through the manager. Tests set a fake clock, act on the manager
 * and call Restart to see what was really stored. Achievement hooks and the captured log show what
 * the manager reports to the outside.
 */
#include <gtest/gtest.h>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/IOUtility.h"
#include "framework/user/AchievementHooks.h"
#include "framework/user/UserDataManager.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::LocalDate;
using zk::UserDataManager;

class UserDataTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        sims = std::make_unique<platform::SimulatedAnalytics>();
    }
    void At(const LocalDate& d) { engine::Clock::SetFake(engine::Clock::FromLocal(d)); }
    // Acts as closing and reopening the game: singletons and loaded preferences are dropped, so
    // the next Instance() reads the stored record. Fetch the manager again afterwards instead of
    // using an earlier reference.
    void Restart() {
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        sims = std::make_unique<platform::SimulatedAnalytics>();
    }
    zk::Enc Reader() {
        const auto& s = zk::BuildSettings::Instance();
        return zk::Enc(s.prefsPassword, s.prefsSalt);
    }
    // The key is encrypted too, so the lookup works only because encrypting the same name gives
    // the same text each time. Returns an empty string when nothing is stored.
    std::string StoredJson() {
        auto raw = engine::PlayerPrefs::GetString(Reader().EncryptString("UserData"), "");
        return raw.empty() ? "" : Reader().DecryptString(raw);
    }
    std::unique_ptr<platform::SimulatedAnalytics> sims;
};

TEST_F(UserDataTest, FirstLaunchFixesTheInstallTime) {
    // The clock is set before the first Instance(), because creating the manager stamps the
    // install time. The record is also saved at that point, before Login is called.
    At({2026, 1, 15, 12, 0, 0});
    auto& u = UserDataManager::Instance();
    EXPECT_EQ(u.Data().FirstLoginDate(), (LocalDate{2026, 1, 15, 12, 0, 0}));
    EXPECT_NE(StoredJson(), "");
    EXPECT_TRUE(u.Login());
    EXPECT_EQ(u.GetTotalLoginDays(), 1);
    EXPECT_EQ(u.GetContinuousLoginDays(), 1);
    EXPECT_EQ(u.GetTimeSpanFromInstall().count(), 0);
    engine::Clock::Advance(std::chrono::seconds(90));
    EXPECT_EQ(u.GetTimeSpanFromInstall(), std::chrono::milliseconds(90000));
    // The install time survives restarts.
    Restart();
    EXPECT_EQ(UserDataManager::Instance().Data().FirstLoginDate(),
              (LocalDate{2026, 1, 15, 12, 0, 0}));
}

TEST_F(UserDataTest, StoredRecordHasTheElevenMembersInOrder) {
    auto& u = UserDataManager::Instance();
    u.GetVirtualCoin("gold");
    // Earning coins saves the record. Login is not called in this test, which is why the last
    // login is still the minimum date.
    u.EarnVirtualCoin(u.GetVirtualCoin("gold"), 3);
    auto j = engine::ParseJson(StoredJson());
    ASSERT_TRUE(j);
    std::vector<std::string> names;
    for (auto it = j->begin(); it != j->end(); ++it) names.push_back(it.key());
    EXPECT_EQ(names,
              (std::vector<std::string>{"TotalGames", "TotalLoginDays", "ContinuousLoginDays",
                                        "firstLongDateString", "lastLongDateString", "BestScore",
                                        "TotalScore", "TotalContinues", "ExtensionValueKeys",
                                        "ExtensionValues", "VirtualCoins"}));
    EXPECT_EQ(engine::DumpJson((*j)["VirtualCoins"]),
              "[{\"key\":\"gold\",\"accumulation\":3,\"current\":3}]");
    EXPECT_EQ((*j)["lastLongDateString"], "01/01/0001 00:00:00");
    EXPECT_EQ((*j)["firstLongDateString"], "01/15/2026 12:00:00");
}

// Two logins at local times; newDay is what the second Login returns, and the counts are those
// after it.
struct LoginCase {
    const char* what;
    LocalDate first, second;
    bool newDay;
    int totalDays, continuousDays;
};

// Days are counted by calendar date, not by hours passed. From 23:59:00 to 00:00:59 is 119 seconds
// but a new day; from noon on the 15th to 09:00 on the 17th is only 45 hours, yet it skips a date,
// so the continuous count goes back to 1.
TEST_F(UserDataTest, LoginDayCounting) {
    const std::vector<LoginCase> cases = {
        {"same day", {2026, 1, 15, 0, 1, 0}, {2026, 1, 15, 23, 59, 59}, false, 1, 1},
        {"one minute past midnight", {2026, 1, 15, 23, 59, 0}, {2026, 1, 16, 0, 0, 59}, true, 2, 2},
        {"across a month and year", {2026, 12, 31, 22, 0, 0}, {2027, 1, 1, 7, 0, 0}, true, 2, 2},
        {"two days later", {2026, 1, 15, 12, 0, 0}, {2026, 1, 17, 9, 0, 0}, true, 2, 1},
        {"clock set back", {2026, 1, 15, 12, 0, 0}, {2026, 1, 13, 12, 0, 0}, false, 1, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        // Without this the last login of the previous case would still be stored and would change
        // the first login of this one.
        zk::EncryptedPrefs::DeleteAll();
        At(c.first);
        EXPECT_TRUE(UserDataManager::Instance().Login());
        Restart();
        At(c.second);
        auto& u = UserDataManager::Instance();
        EXPECT_EQ(u.Login(), c.newDay);
        EXPECT_EQ(u.GetTotalLoginDays(), c.totalDays);
        EXPECT_EQ(u.GetContinuousLoginDays(), c.continuousDays);
        EXPECT_EQ(u.Data().LastLoginDate(), c.second);  // always moves to now
    }
}

TEST_F(UserDataTest, PlayCountsAndRestarts) {
    auto& u = UserDataManager::Instance();
    EXPECT_EQ(u.IncrementGamePlayCount(2), 2);
    EXPECT_EQ(u.GetCurrentGames(), 2);
    // With the file gone, a save would create it again, so its absence shows that adding 0 does
    // not save.
    std::filesystem::remove(engine::PlayerPrefs::FilePath());
    EXPECT_EQ(u.IncrementGamePlayCount(0), 2);
    EXPECT_FALSE(std::filesystem::exists(engine::PlayerPrefs::FilePath()));  // nothing saved
    try {
        u.IncrementGamePlayCount(-1);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Must greater than 0");
    }
    EXPECT_THROW(u.IncrementContinueCount(-2), std::invalid_argument);
    EXPECT_EQ(u.GetTotalGames(), 2);
    u.IncrementContinueCount(0);
    EXPECT_EQ(u.GetTotalContinues(), 0);
    // The file was deleted above, so the 2 total games read after the restart must have been
    // written again since. Current games belong to the session and begin at 0.
    u.IncrementContinueCount(3);
    Restart();
    auto& again = UserDataManager::Instance();
    EXPECT_EQ(again.GetCurrentGames(), 0);
    EXPECT_EQ(again.GetTotalGames(), 2);
    EXPECT_EQ(again.GetTotalContinues(), 3);
    again.IncrementGamePlayCount(1);
    EXPECT_EQ(again.GetCurrentGames(), 1);
    EXPECT_EQ(again.GetTotalGames(), 3);
}

// Accumulation counts what was earned, Current what is left: earning 5 and spending 5 leaves 5 and
// 0. The refused calls, spending 6 out of 5, spending 0 and earning -3, raise no change event and
// log nothing, so two of each remain. A spend is logged as a negative gain.
TEST_F(UserDataTest, VirtualCoins) {
    std::vector<std::pair<std::string, int64_t>> logged;
    zk::AchievementHooks::Current().LogItemGain = [&](const std::string& k, int64_t v) {
        logged.emplace_back(k, v);
    };
    auto& u = UserDataManager::Instance();
    zk::VirtualCoin gold = u.GetVirtualCoin("gold");
    EXPECT_EQ(u.Data().VirtualCoins.size(), 1u);
    EXPECT_EQ(StoredJson().find("gold"), std::string::npos);  // stored only with the next save
    int changed = 0;
    gold.OnChanged().Subscribe([&] { ++changed; });
    u.EarnVirtualCoin(gold, 5);
    EXPECT_NE(StoredJson().find("\"current\":5"), std::string::npos);
    EXPECT_TRUE(u.GetVirtualCoin("gold").SameCoin(gold));
    u.GetVirtualCoin("gems");  // another kind does not invalidate the first
    EXPECT_FALSE(u.SpendVirtualCoin(gold, 6));
    EXPECT_FALSE(u.SpendVirtualCoin(gold, 0));
    EXPECT_TRUE(u.SpendVirtualCoin(gold, 5));
    EXPECT_EQ(gold.Current(), 0);
    EXPECT_EQ(gold.Accumulation(), 5);
    u.EarnVirtualCoin(gold, -3);
    EXPECT_EQ(gold.Accumulation(), 5);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(logged, (std::vector<std::pair<std::string, int64_t>>{{"gold", 5}, {"gold", -5}}));
    Restart();
    auto coin = UserDataManager::Instance().GetVirtualCoin("gold");
    EXPECT_EQ(coin.Accumulation(), 5);
    EXPECT_EQ(coin.Current(), 0);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// With Least a smaller value is better, and the first value counts as a best. The total takes in
// each value, best or not: 30 + 40 + 20 = 90.
TEST_F(UserDataTest, ObsoleteRegisterParameterWithLeast) {
    auto& u = UserDataManager::Instance();
    EXPECT_TRUE(u.RegisterParameter("Combo", 30, zk::BestIs::Least));
    EXPECT_FALSE(u.RegisterParameter("Combo", 40, zk::BestIs::Least));
    EXPECT_EQ(u.GetTotalValue("Combo"), 70);
    EXPECT_TRUE(u.RegisterParameter("Combo", 20, zk::BestIs::Least));
    EXPECT_EQ(u.GetBestValue("Combo"), 20);
    EXPECT_EQ(u.GetTotalValue("Combo"), 90);
    EXPECT_EQ(u.GetTotalValue("none"), 0);
    EXPECT_EQ(u.ExtensionValueKeys(), std::vector<std::string>{"Combo"});
    EXPECT_EQ(u.BestExtensionValue(), std::vector<int>{20});
    EXPECT_EQ(u.TotalExtensionValue(), std::vector<int>{90});
    EXPECT_TRUE(
        engine::Log::Contains(engine::LogLevel::Info, "AnalyticsEvent:post_ext_combo, value=40"));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info,
                                      "AnalyticsEvent:post_ext_combo_best, value=20"));
    // 40 was no best, so it has its plain event but no best event.
    EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Info,
                                       "AnalyticsEvent:post_ext_combo_best, value=40"));
}

TEST_F(UserDataTest, ObsoleteRegisterScore) {
    auto& u = UserDataManager::Instance();
    // A negative continue count is taken as 0, both in the event and in the total.
    EXPECT_TRUE(u.RegisterScore(15, -2));
    EXPECT_TRUE(engine::Log::Contains(
        engine::LogLevel::Info,
        "AnalyticsEvent:post_score, score=15, score_group=11~20, continue_count=0"));
    EXPECT_TRUE(
        engine::Log::Contains(engine::LogLevel::Info, "AnalyticsEvent:post_best_score, score=15"));
    EXPECT_TRUE(u.RegisterScore(60, 0));
    EXPECT_FALSE(u.RegisterScore(5, 2));
    EXPECT_EQ(u.GetBestScore(), 60);
    EXPECT_EQ(u.GetTotalScore(), 80);
    EXPECT_EQ(u.GetTotalContinues(), 2);
    EXPECT_EQ(u.GetTotalGames(), 3);
}
#pragma GCC diagnostic pop

TEST_F(UserDataTest, ScoreGroups) {
    auto& u = UserDataManager::Instance();
    // Upper bounds are inclusive: 10 stays in the first group and 11 opens the next. A score below
    // 0 falls into the first group, one above the last bound into an open group.
    const std::vector<std::pair<int, std::string>> cases = {
        {10, "0~10"}, {11, "11~20"}, {50, "41~50"}, {51, "51~"}, {-3, "0~10"}, {0, "0~10"}};
    for (auto& [score, group] : cases) EXPECT_EQ(u.ScoreGroupName(score), group) << score;
    Restart();
    // The bounds are given out of order, yet 25 gives 21~30, so they are sorted before use. The
    // override is set before the manager is created again.
    engine::Resources::SetOverride("Settings/UserDataManager",
                                   std::string("{\"scoreGroups\":[30,10,20]}"));
    EXPECT_EQ(UserDataManager::Instance().ScoreGroupName(25), "21~30");
    EXPECT_EQ(UserDataManager::Instance().ScoreGroupName(31), "31~");
    engine::Resources::SetOverride("Settings/UserDataManager", std::nullopt);
}

TEST_F(UserDataTest, AchievementChecksAreCalledWhenPresent) {
    int login = 0, game = 0;
    auto& u = UserDataManager::Instance();
    u.Login();
    u.IncrementGamePlayCount(1);  // nothing installed: skipped
    zk::AchievementHooks::Current().CheckLoginAchievements = [&] { ++login; };
    zk::AchievementHooks::Current().CheckGameAchievements = [&] { ++game; };
    // The clock has not moved, so this is no new login day, yet the login check still runs. The
    // three increments below, one of them by 0, lead to two game checks.
    u.Login();
    u.IncrementGamePlayCount(1);
    u.IncrementGamePlayCount(0);
    u.IncrementContinueCount(2);
    EXPECT_EQ(login, 1);
    EXPECT_EQ(game, 2);
}

TEST_F(UserDataTest, ResetDataForgetsTheRecord) {
    auto& u = UserDataManager::Instance();
    u.IncrementGamePlayCount(4);
    u.ResetData();
    EXPECT_EQ(u.GetTotalGames(), 0);
    EXPECT_FALSE(zk::EncryptedPrefs::HasEncryptedKey("UserData"));
    // The install time is now the minimum date: the span is local now minus that date
    // (0001-01-01 to 2026-01-15 12:00 is 739630 days and 12 hours), not 0.
    EXPECT_EQ(u.GetTimeSpanFromInstall(),
              std::chrono::hours(739630LL * 24 + 12));
}

// An unreadable record at start-up must not make the game unplayable.
TEST_F(UserDataTest, UnreadableRecordAtStartUpIsKeptAsideAndReplaced) {
    zk::Enc other("SomeOtherPassword1234567", zk::BuildSettings::Instance().prefsSalt);
    std::string good = Reader().EncryptString("{\"TotalGames\":9}");
    // The last three decrypt and parse but hold a date that cannot be used. One bad date is enough
    // to set the whole record aside: the 9 games are not taken over there either.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"truncated", good.substr(0, good.size() - 5)},
        {"not Base64", "!!!! not base64 !!!!"},
        {"another password", other.EncryptString("{\"TotalGames\":9}")},
        {"unreadable date",
         Reader().EncryptString("{\"TotalGames\":9,\"firstLongDateString\":\"yesterday\"}")},
        // Dates the clock cannot hold (its time points end in 2262).
        {"install date in the year 9026",
         Reader().EncryptString("{\"TotalGames\":9,\"firstLongDateString\":\"01/01/9026 00:00:00\"}")},
        {"last login in the year 1500",
         Reader().EncryptString("{\"TotalGames\":9,\"lastLongDateString\":\"12/31/1500 23:59:59\"}")},
    };
    for (auto& [what, stored] : cases) {
        SCOPED_TRACE(what);
        Restart();
        // With the folder gone, the next kept copy is number 1 again, the name read below.
        std::filesystem::remove_all(dataDir / "Recovered");
        engine::PlayerPrefs::SetString(Reader().EncryptString("UserData"), stored);
        // The planted text must reach the file, because Restart drops the loaded preferences and
        // the new manager has to find it there.
        engine::PlayerPrefs::Save();
        Restart();
        // Otherwise an error logged for the previous case could satisfy the check below.
        engine::Log::ClearCapture();
        auto& u = UserDataManager::Instance();
        EXPECT_TRUE(
            engine::Log::Contains(engine::LogLevel::Error, "Unreadable record \"UserData\""));
        EXPECT_EQ(u.GetTotalGames(), 0);
        EXPECT_TRUE(u.Login());
        auto kept = engine::ReadFile(dataDir / "Recovered" / "UserData-1.txt");
        ASSERT_TRUE(kept);
        // The copy is the stored text unchanged, not a decrypted form of it.
        EXPECT_EQ(*kept, stored);
        // The fresh record is stored and reads back on the next launch.
        u.IncrementGamePlayCount(1);
        Restart();
        EXPECT_EQ(UserDataManager::Instance().GetTotalGames(), 1);
    }
}

}  // namespace

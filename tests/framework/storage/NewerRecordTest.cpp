// Records written by a newer version: members this version does not know survive its save
// unchanged; a record that holds none of its type's members is another record, set aside.
#include <gtest/gtest.h>

#include <functional>

#include "RecordsTestBase.h"
#include "engine/core/Files.h"
#include "framework/achievements/AchievementManager.h"
#include "framework/consent/ConsentManager.h"
#include "framework/skins/Skin.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/IOUtility.h"
#include "framework/rating/RateData.h"
#include "framework/user/UserData.h"

namespace {

using engine::PlayerPrefs;
using zk::EncryptedPrefs;

// Loads and saves one record the way its service does.
template <class T>
bool LoadAndSave(const std::string& key) {
    auto loaded = EncryptedPrefs::LoadEncryptedObjectOrSetAside<T>(key);
    if (!loaded) return false;
    EncryptedPrefs::SaveEncryptedObject(key, *loaded);
    return true;
}

struct RecordCase {
    const char* key;
    std::string known;  // the record's own members, as this version writes them
    std::function<bool(const std::string&)> loadAndSave;
};

class NewerRecordTest : public zk::testing::RecordsTest {
protected:
    static std::vector<RecordCase> Cases() {
        return {
            {"UserData", R"("TotalGames":7,"TotalLoginDays":2)", LoadAndSave<zk::UserData>},
            {"AchievementDataKey", R"("UnlockedAchievementKeys":["a","b"])", LoadAndSave<zk::AchievementData>},
            {"SkinDataKey", R"("Selected":["Rope/Red"],"Used":["Rope/Red"])", LoadAndSave<zk::SkinData>},
            {"consent", R"("IsSensitiveRegionForQuarvelin":1,"ConsentToQuarvelin":-1)",
             LoadAndSave<zk::ConsentData>},
            {"RateData", R"("State":1,"RateScore":5,"CountToShow":1,"changedStateDateTime":"12/01/2026 10:00:00")",
             LoadAndSave<zk::RateData>},
        };
    }
    static std::string Stored(const std::string& key) { return EncryptedPrefs::LoadEncryptedString(key, ""); }
};

TEST_F(NewerRecordTest, MembersThisVersionDoesNotKnowAreWrittenBackUnchanged) {
    const std::string future =
        R"("FutureField":{"nested":[1,2.5,"x",null],"deep":{"a":true}},"FutureCount":12345678901234)";
    for (const RecordCase& c : Cases()) {
        SCOPED_TRACE(c.key);
        EncryptedPrefs::SaveEncryptedString(c.key, "{" + c.known + "," + future + "}");
        Restart();
        ASSERT_TRUE(c.loadAndSave(c.key));
        auto saved = engine::ParseJson(Stored(c.key));
        ASSERT_TRUE(saved.has_value());
        auto expected = engine::ParseJson("{" + future + "}");
        EXPECT_EQ((*saved)["FutureField"], (*expected)["FutureField"]);
        EXPECT_EQ((*saved)["FutureCount"], (*expected)["FutureCount"]);
        // And again after one more start: still there.
        Restart();
        ASSERT_TRUE(c.loadAndSave(c.key));
        EXPECT_NE(Stored(c.key).find(R"("FutureField":{"nested":[1,2.5,"x",null],"deep":{"a":true}})"),
                  std::string::npos);
        EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Error, "Unreadable record"));
    }
}

// Another record under this key (the rating answer stored as the user record), an empty
// object, or a value that is not an object at all: set aside and said so, not read as a
// default record.
TEST_F(NewerRecordTest, ARecordWithNoneOfItsMembersIsSetAside) {
    const char* others[] = {R"({"State":1,"RateScore":5})", "{}", "[]", "7", "null", R"("text")"};
    for (const RecordCase& c : Cases()) {
        for (const char* other : others) {
            // The rating record's own members are not another record for it.
            if (std::string(c.key) == "RateData" && other[0] == '{' && other[1] == '"') continue;
            SCOPED_TRACE(std::string(c.key) + " holding " + other);
            engine::Log::ClearCapture();
            std::filesystem::remove_all(dataDir / "Recovered");
            EncryptedPrefs::SaveEncryptedString(c.key, other);
            Restart();
            EXPECT_FALSE(c.loadAndSave(c.key));
            EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Unreadable record \"" + std::string(c.key)));
            EXPECT_TRUE(std::filesystem::exists(dataDir / "Recovered" / (std::string(c.key) + "-1.txt")));
            // The entry itself is left as it was until a fresh record is saved over it.
            EXPECT_EQ(Stored(c.key), other);
        }
    }
}

// An unreadable record is copied aside once, not again at every start that finds it.
TEST_F(NewerRecordTest, AnUnreadableRecordIsCopiedAsideOnce) {
    EncryptedPrefs::SaveEncryptedString("AchievementDataKey", R"({"UnlockedAchievementKeys":"not a list"})");
    for (int start = 0; start < 3; ++start) {
        Restart();
        EXPECT_FALSE(LoadAndSave<zk::AchievementData>("AchievementDataKey"));
    }
    EXPECT_TRUE(std::filesystem::exists(dataDir / "Recovered" / "AchievementDataKey-1.txt"));
    EXPECT_FALSE(std::filesystem::exists(dataDir / "Recovered" / "AchievementDataKey-2.txt"));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "is already kept in"));
    // A different unreadable value is a new copy.
    EncryptedPrefs::SaveEncryptedString("AchievementDataKey", "[1]");
    Restart();
    EXPECT_FALSE(LoadAndSave<zk::AchievementData>("AchievementDataKey"));
    EXPECT_TRUE(std::filesystem::exists(dataDir / "Recovered" / "AchievementDataKey-2.txt"));
}

// The vibration switch is a "1" or a "0"; anything else is set aside and the default used.
TEST_F(NewerRecordTest, AVibrationSwitchThatIsNeitherOnNorOffIsSetAside) {
    const char* bad[] = {"2", "true", "yes", " 1", "1\n", "{}", "-0"};
    for (const char* v : bad) {
        SCOPED_TRACE(v);
        engine::Log::ClearCapture();
        std::filesystem::remove_all(dataDir / "Recovered");
        EncryptedPrefs::SaveEncryptedString("Vibration", v);
        Restart();
        EXPECT_TRUE(EncryptedPrefs::LoadEncryptedBoolOrSetAside("Vibration", true));
        EXPECT_FALSE(EncryptedPrefs::LoadEncryptedBoolOrSetAside("Vibration", false));
        EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Unreadable record \"Vibration\""));
        EXPECT_TRUE(std::filesystem::exists(dataDir / "Recovered" / "Vibration-1.txt"));
    }
    PlayerPrefs::SetString(EncryptedPrefs::StoredKeyOf("Vibration"), "#### not base64 ####");
    engine::Log::ClearCapture();
    EXPECT_TRUE(EncryptedPrefs::LoadEncryptedBoolOrSetAside("Vibration", true));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Unreadable record \"Vibration\""));
    for (bool on : {true, false}) {
        EncryptedPrefs::SaveEncryptedBool("Vibration", on);
        Restart();
        EXPECT_EQ(EncryptedPrefs::LoadEncryptedBoolOrSetAside("Vibration", !on), on);
    }
}

}  // namespace

/*
 * Drives the preferences store through its static interface: values are set, saved and read back
 * after the in-memory state is dropped, so a value that returns must have come from disk. Other
 * tests feed it text that is not a number, files that do not load and a data folder that cannot be
 * written. The store finds its file through the persistent data path, which the failed-save test
 * redirects and then points back.
 */
#include "engine/core/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "tests/support/EngineTest.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class PlayerPrefsTest : public testing::EngineTest {
protected:
    // What a freshly started process reads back.
    static void Restart() { PlayerPrefs::Reset(); }
};

TEST_F(PlayerPrefsTest, SavedValuesReadBackAfterARestartAndUnsavedOnesDoNot) {
    PlayerPrefs::SetString("name", "Ada \"quoted\" \xC3\xA9");
    PlayerPrefs::SetInt("level", -12);
    PlayerPrefs::SetFloat("volume", 0.1f);
    PlayerPrefs::SetString("empty", "");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetInt("unsaved", 3);
    Restart();
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Ada \"quoted\" \xC3\xA9");
    EXPECT_EQ(PlayerPrefs::GetInt("level"), -12);
    // Compared exactly: the stored text must carry enough digits for 0.1f to come back as the same
    // float.
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.1f);
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
}

TEST_F(PlayerPrefsTest, TypedGettersFallBackToTheDefaultOnTextTheyCannotRead) {
    struct Case {
        const char* stored;
        int asInt;
        float asFloat;
    };
    // A getter takes the text only when all of it reads as its type: "1.5" gives the int default 7
    // but the float 1.5, and "99999999999" overflows an int yet fits a float.
    const Case cases[] = {
        {"", 7, 2.5f},        {"12", 12, 12.0f},   {"12abc", 7, 2.5f},
        {" 12", 7, 2.5f},     {"1.5", 7, 1.5f},    {"99999999999", 7, 99999999999.0f},
        {"-0", 0, -0.0f},     {"abc", 7, 2.5f},
    };
    for (const Case& c : cases) {
        PlayerPrefs::SetString("k", c.stored);
        EXPECT_EQ(PlayerPrefs::GetInt("k", 7), c.asInt) << '"' << c.stored << '"';
        EXPECT_EQ(PlayerPrefs::GetFloat("k", 2.5f), c.asFloat) << '"' << c.stored << '"';
    }
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
}

TEST_F(PlayerPrefsTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    const char* files[] = {"{ not json", "[\"an array\"]", "{\"level\": 3}"};
    int n = 0;
    for (const char* text : files) {
        ++n;
        ASSERT_TRUE(WriteFileAtomic(PlayerPrefs::FilePath(), text));
        Restart();
        // The file is loaded by the first access after the reset, so emptying the capture here
        // leaves the HasKey below to account for the one error.
        Log::ClearCapture();
        EXPECT_FALSE(PlayerPrefs::HasKey("level")) << text;
        EXPECT_EQ(Log::Count(LogLevel::Error), 1u) << text;
        // Earlier copies stay in the folder, so round 3 finds numbers 1 and 2 taken and must use
        // ".corrupt-3".
        fs::path aside = PlayerPrefs::FilePath() + ".corrupt-" + std::to_string(n);
        EXPECT_EQ(ReadFile(aside).value_or("(missing)"), text);
        // The next save writes a good file; the kept copy stays.
        PlayerPrefs::SetInt("level", n);
        ASSERT_TRUE(PlayerPrefs::Save());
        Restart();
        EXPECT_EQ(PlayerPrefs::GetInt("level"), n);
        EXPECT_TRUE(fs::exists(aside));
        PlayerPrefs::DeleteAll();
        ASSERT_TRUE(PlayerPrefs::Save());
    }
}

TEST_F(PlayerPrefsTest, AFailedSaveReportsFalseAndKeepsTheValuesForTheNextSave) {
    // A data folder inside a file: nothing can be written there.
    ASSERT_TRUE(WriteFileAtomic(dataDir / "blocker", "a file"));
    Application::SetPersistentDataPath((dataDir / "blocker" / "data").string());
    Restart();
    PlayerPrefs::SetInt("level", 5);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_GE(Log::Count(LogLevel::Error), 1u);
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 5);
    Application::SetPersistentDataPath(dataDir.string());
    // Nothing is set between the two saves, so a store that took the failed one as done would have
    // nothing left to write here.
    ASSERT_TRUE(PlayerPrefs::Save());
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 5);
    for (auto& e : fs::directory_iterator(dataDir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace engine

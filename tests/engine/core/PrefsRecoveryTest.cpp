// A preferences file with a few bad entries, or something that is not a file at all: the
// good entries stay, only the bad ones are set aside (and named), nothing stored is lost.
#include <sys/stat.h>

#include <fstream>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "tests/support/EngineTest.h"

namespace fs = std::filesystem;

namespace {

using engine::Log;
using engine::LogLevel;
using engine::PlayerPrefs;

class PrefsRecoveryTest : public engine::testing::EngineTest {
protected:
    void WriteRaw(const std::string& bytes) {
        std::ofstream(PlayerPrefs::FilePath(), std::ios::binary) << bytes;
    }
};

TEST_F(PrefsRecoveryTest, OnlyBadEntriesAreSetAside) {
    struct Case {
        const char* what;
        std::string badEntry;  // one member, spliced between two good ones
        const char* badKeyShown;
    } cases[] = {
        {"number", R"("Count": 12)", "\"Count\""},
        {"object", R"("Deep": {"a": "b"})", "\"Deep\""},
        {"invalid UTF-8 in a value", "\"Name\": \"a\xff\xfe" "b\"", "\"Name\""},
        {"raw NUL in a value", std::string("\"Nul\": \"a\0b\"", 12), "\"Nul\""},
        {"invalid UTF-8 in a key", "\"K\xc3\": \"v\"", "\"K"},
        {"overlong encoding", "\"Over\": \"\xc0\xaf\"", "\"Over\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::Reset();
        for (auto& e : fs::directory_iterator(dataDir)) fs::remove_all(e.path());
        Log::ClearCapture();
        std::string original = "{\"Level\": \"7\", " + c.badEntry + ", \"Records\": \"kept\"}";
        WriteRaw(original);
        EXPECT_EQ(PlayerPrefs::GetInt("Level"), 7);
        EXPECT_EQ(PlayerPrefs::GetString("Records"), "kept");
        EXPECT_EQ(PlayerPrefs::Keys().size(), 2u);
        EXPECT_EQ(Log::Count(LogLevel::Error), 1u);
        EXPECT_TRUE(Log::Contains(LogLevel::Error, "1 unreadable entry set aside"));
        EXPECT_TRUE(Log::Contains(LogLevel::Error, c.badKeyShown));
        // The file as read is kept byte for byte; the store itself is not moved away.
        auto copy = engine::ReadFile(PlayerPrefs::FilePath() + ".corrupt-1");
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(*copy, original);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Reset();
        Log::ClearCapture();
        EXPECT_EQ(PlayerPrefs::GetInt("Level"), 7);
        EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
    }
}

TEST_F(PrefsRecoveryTest, TextsWrittenByTheStoreReadBackWhole) {
    // Escaped control characters and every plane of Unicode are valid texts, not bad bytes.
    const std::string tricky = std::string("nul\0tab\tnl\n", 11) + "\xef\xbf\xbd \xf0\x9f\x8e\x89 \xe2\x82\xac";
    PlayerPrefs::SetString("Tricky", tricky);
    PlayerPrefs::SetString(tricky, "as key");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Reset();
    EXPECT_EQ(PlayerPrefs::GetString("Tricky"), tricky);
    EXPECT_EQ(PlayerPrefs::GetString(tricky), "as key");
    EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

TEST_F(PrefsRecoveryTest, SomethingThatIsNotAFileIsMovedAsideWithoutHanging) {
    const fs::path file = PlayerPrefs::FilePath();
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"folder", [&] { fs::create_directory(file); }},
        {"larger than the limit",
         [&] { WriteRaw("{\"a\": \"" + std::string(engine::kRecordFileLimit, 'x') + "\"}"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::Reset();
        for (auto& e : fs::directory_iterator(dataDir)) fs::remove_all(e.path());
        Log::ClearCapture();
        c.make();
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        EXPECT_TRUE(Log::Contains(LogLevel::Error, "unreadable"));
        EXPECT_TRUE(fs::exists(fs::symlink_status(file.string() + ".corrupt-1")));
        PlayerPrefs::SetInt("Level", 2);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Reset();
        EXPECT_EQ(PlayerPrefs::GetInt("Level"), 2);
    }
}

TEST_F(PrefsRecoveryTest, RepeatedKeysKeepTheFirstPlaceAndTheLastValue) {
    // Below the size where objects get a key index, past it, and past several of its growths.
    for (int members : {3, 40, 1000}) {
        std::string text = "{";
        for (int i = 0; i < members; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
        text += "\"k" + std::to_string(members / 2) + "\": {\"k1\": 1, \"k1\": 2}, ";
        text += "\"k1\": \"again\"}";
        auto j = engine::ParseJson(text);
        ASSERT_TRUE(j.has_value());
        // The same document the library's own (slower) parser builds.
        EXPECT_EQ(*j, engine::Json::parse(text)) << members;
        EXPECT_EQ(j->size(), static_cast<size_t>(members));
        EXPECT_EQ(j->begin().key(), "k0");
        EXPECT_EQ(std::next(j->begin()).key(), "k1");
        EXPECT_EQ((*j)["k1"], "again");
        EXPECT_EQ((*j)["k" + std::to_string(members - 1)], members - 1);
    }
}

}  // namespace

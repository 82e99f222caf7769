/*
 * Tests the encrypted preferences against the plain store beneath them. Values saved through
 * EncryptedPrefs are fetched from PlayerPrefs and decrypted with a separately built Enc, so a
 * mistake shared by saving and loading still shows. Names are encrypted as well as values, so a
 * raw lookup starts by encrypting the name. The fixture gives each case an empty data folder, and
 * Restart drops what is in memory, so a value read after it came from disk. The later cases cover
 * text that cannot be decrypted or parsed and a missing settings asset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include "RecordsTestBase.h"
#include "engine/content/Resources.h"
#include "engine/core/Files.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/IOUtility.h"
#include "framework/storage/ObjectStorage.h"

namespace {

using engine::PlayerPrefs;
using zk::EncryptedPrefs;

// The field names registered here are the JSON member names that ObjectsAsCompactJson compares as
// exact text.
struct Sample {
    int Best = 0;
    std::string Name;
    static void Reflect(engine::TypeTable<Sample>& t) {
        t.Field("Best", &Sample::Best);
        t.Field("Name", &Sample::Name);
    }
};

class EncryptedPrefsTest : public zk::testing::RecordsTest {
protected:
    // An independent cipher built from the same build settings: what any reader would use.
    zk::Enc Reader() const {
        const auto& s = zk::BuildSettings::Instance();
        return zk::Enc(s.prefsPassword, s.prefsSalt);
    }
    // Returns the stored cipher text, or "" when there is no entry. The two cannot be confused,
    // since even an empty value encrypts to 24 characters.
    std::string RawValue(const std::string& key) {
        return PlayerPrefs::GetString(Reader().EncryptString(key), "");
    }
};

TEST_F(EncryptedPrefsTest, BuildSettingsHaveTheDocumentedShapes) {
    const auto& s = zk::BuildSettings::Instance();
    EXPECT_EQ(s.prefsPassword.size(), 24u);
    EXPECT_EQ(s.prefsSalt.size(), 24u);
    EXPECT_EQ(s.objectStoragePassword.size(), 20u);
}

TEST_F(EncryptedPrefsTest, IntRoundTripAndMissingDefault) {
    EncryptedPrefs::SaveEncryptedInt("count", -5);
    EXPECT_EQ(EncryptedPrefs::LoadEncryptedInt("count", 0), -5);
    // The count shows that a plain load with a default adds no entry, unlike the LoadAndSave
    // calls.
    size_t before = PlayerPrefs::Keys().size();
    EXPECT_EQ(EncryptedPrefs::LoadEncryptedInt("never", 7), 7);
    EXPECT_EQ(PlayerPrefs::Keys().size(), before);
    EXPECT_FALSE(EncryptedPrefs::HasEncryptedKey("never"));
}

TEST_F(EncryptedPrefsTest, LoadAndSaveIntStoresTheDefault) {
    EXPECT_EQ(EncryptedPrefs::LoadAndSaveEncryptedInt("fresh", 7), 7);
    std::string raw = RawValue("fresh");
    // Decrypting the "" of an absent entry would throw, so the test stops here with a clearer
    // failure.
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(Reader().DecryptString(raw), "7");
    // Persisted to disk, not only in memory.
    Restart();
    // The default differs from the stored 7, so a lost entry cannot pass unnoticed.
    EXPECT_EQ(EncryptedPrefs::LoadEncryptedInt("fresh", 0), 7);
}

TEST_F(EncryptedPrefsTest, BoolIsTrueOnlyForOne) {
    EncryptedPrefs::SaveEncryptedBool("flag", true);
    EXPECT_EQ(Reader().DecryptString(RawValue("flag")), "1");
    EXPECT_TRUE(EncryptedPrefs::LoadEncryptedBool("flag", false));
    EncryptedPrefs::SaveEncryptedString("flag", "true");
    // With true as the default, false can only come from the stored text: it is present but not
    // "1".
    EXPECT_FALSE(EncryptedPrefs::LoadEncryptedBool("flag", true));
    EncryptedPrefs::SaveEncryptedString("flag", "");
    // Empty text counts as no value for a bool, although the string loader returns it as stored.
    EXPECT_TRUE(EncryptedPrefs::LoadEncryptedBool("flag", true));
    EXPECT_TRUE(EncryptedPrefs::LoadEncryptedBool("missing", true));
    EXPECT_FALSE(EncryptedPrefs::LoadAndSaveEncryptedBool("missing2", false));
    EXPECT_EQ(Reader().DecryptString(RawValue("missing2")), "0");
}

TEST_F(EncryptedPrefsTest, StoredEmptyTextIsNotTheDefault) {
    EncryptedPrefs::SaveEncryptedString("empty", "");
    // Empty text still encrypts to one block of padding, 16 bytes or 24 Base64 characters, which
    // is how it stays distinct from an absent entry.
    EXPECT_EQ(RawValue("empty").size(), 24u);
    EXPECT_EQ(EncryptedPrefs::LoadEncryptedString("empty", "fallback"), "");
    EXPECT_EQ(EncryptedPrefs::LoadEncryptedString("absent", "fallback"), "fallback");
}

TEST_F(EncryptedPrefsTest, LoadAndSaveStringKeepsEmptyOut) {
    EXPECT_EQ(EncryptedPrefs::LoadAndSaveEncryptedString("s", ""), "");
    EXPECT_FALSE(EncryptedPrefs::HasEncryptedKey("s"));
    // An empty default is returned without being stored, so the next call still finds no entry and
    // can store its own default.
    EXPECT_TRUE(PlayerPrefs::Keys().empty());
    EXPECT_EQ(EncryptedPrefs::LoadAndSaveEncryptedString("s", "x"), "x");
    EXPECT_EQ(Reader().DecryptString(RawValue("s")), "x");
}

TEST_F(EncryptedPrefsTest, KeysAreEncryptedDeterministically) {
    EncryptedPrefs::SetEncryptedString(std::string(15, 'k'), "a");
    EncryptedPrefs::SetEncryptedString(std::string(16, 'k'), "b");
    // The same name encrypts to the same stored key, so this replaces "a" and two entries remain,
    // not three.
    EncryptedPrefs::SetEncryptedString(std::string(15, 'k'), "c");
    auto keys = PlayerPrefs::Keys();
    ASSERT_EQ(keys.size(), 2u);
    std::vector<size_t> lengths = {keys[0].size(), keys[1].size()};
    // Sorting keeps the check independent of the order in which Keys() lists the entries.
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(lengths, (std::vector<size_t>{24, 44}));
    EXPECT_EQ(EncryptedPrefs::LoadEncryptedString(std::string(15, 'k'), ""), "c");
    EXPECT_EQ(EncryptedPrefs::StoredKeyOf("UserData"), Reader().EncryptString("UserData"));
}

TEST_F(EncryptedPrefsTest, NothingReadableOnDisk) {
    // Save and not Set, because the file itself is searched right afterwards.
    EncryptedPrefs::SaveEncryptedString("UserData", "secret-value-123");
    auto text = engine::ReadFile(PlayerPrefs::FilePath());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("UserData"), std::string::npos);
    EXPECT_EQ(text->find("secret-value-123"), std::string::npos);
    EXPECT_EQ(text->find(zk::BuildSettings::Instance().prefsPassword), std::string::npos);
}

TEST_F(EncryptedPrefsTest, FloatTextForms) {
    // Texts carry at most seven significant digits. 1234567 just fits and stays plain, while
    // 123456789 is rounded and takes the exponent form, with at least two exponent digits.
    const std::vector<std::pair<float, std::string>> cases = {
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {1234567.0f, "1234567"},
        {123456789.0f, "1.234568E+08"},
        {1e-5f, "1E-05"},
        {0.0f, "0"},
        {3.14159265f, "3.141593"},
    };
    for (auto& [v, text] : cases) {
        EncryptedPrefs::SetEncryptedFloat("f", v);
        EXPECT_EQ(Reader().DecryptString(RawValue("f")), text);
        float back = EncryptedPrefs::LoadEncryptedFloat("f", 99.0f);
        // The tolerance is relative because the text drops digits: 123456789.0f is held as
        // 123456792 and comes back as 123456800, off by 8 where about 123 is allowed. For 0 the
        // match must be exact.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-6f) << text;
    }
    // A default is handed back as it is, without a trip through the seven-digit text.
    EXPECT_EQ(EncryptedPrefs::LoadEncryptedFloat("none", 0.123456789f), 0.123456789f);
}

TEST_F(EncryptedPrefsTest, NumberParsingFallsBackToTheDefault) {
    // Surrounding spaces and a sign are accepted. Trailing letters, group commas, hex, empty text
    // and 2147483648, one more than an int can hold, give the default 9.
    const std::vector<std::pair<std::string, int>> ints = {
        {" 42 ", 42},      {"-0", 0}, {"+8", 8},    {"4x", 9},
        {"2147483648", 9}, {"", 9},   {"1,000", 9}, {"0x10", 9},
    };
    for (auto& [text, expected] : ints) {
        EncryptedPrefs::SetEncryptedString("i", text);
        EXPECT_EQ(EncryptedPrefs::LoadEncryptedInt("i", 9), expected) << text;
    }
    // Unlike ints, floats accept group commas and exponents. "inf" and hex floats, which strtof
    // would read, give the default.
    const std::vector<std::pair<std::string, float>> floats = {
        {"1,234.5", 1234.5f}, {" 2.5E+02 ", 250.0f}, {"abc", 9.0f},
        {"inf", 9.0f},        {"0x1p3", 9.0f},       {".5", 0.5f},
    };
    for (auto& [text, expected] : floats) {
        EncryptedPrefs::SetEncryptedString("f", text);
        EXPECT_EQ(EncryptedPrefs::LoadEncryptedFloat("f", 9.0f), expected) << text;
    }
}

TEST_F(EncryptedPrefsTest, ObjectsAsCompactJson) {
    EXPECT_FALSE(EncryptedPrefs::LoadEncryptedObject<Sample>("rec"));
    EncryptedPrefs::SaveEncryptedObject("rec", Sample{3, "a\"b"});
    EXPECT_EQ(Reader().DecryptString(RawValue("rec")), "{\"Best\":3,\"Name\":\"a\\\"b\"}");
    auto back = EncryptedPrefs::LoadEncryptedObject<Sample>("rec");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Best, 3);
    EXPECT_EQ(back->Name, "a\"b");
    // Empty text reads as no record, but text that is present and malformed throws;
    // LoadEncryptedObjectOrSetAside is the variant that logs and returns nothing instead.
    EncryptedPrefs::SaveEncryptedString("rec", "");
    EXPECT_FALSE(EncryptedPrefs::LoadEncryptedObject<Sample>("rec"));
    EncryptedPrefs::SaveEncryptedString("rec", "{not json");
    EXPECT_THROW(EncryptedPrefs::LoadEncryptedObject<Sample>("rec"), zk::RecordFormatError);
}

TEST_F(EncryptedPrefsTest, NonBase64ValueRaisesAndStaysUnchanged) {
    std::string storedKey = Reader().EncryptString("bad");
    // Written directly to PlayerPrefs, since the EncryptedPrefs setters would encrypt this text
    // into a readable value.
    PlayerPrefs::SetString(storedKey, "%%% not base64 %%%");
    EXPECT_THROW(EncryptedPrefs::LoadEncryptedString("bad", "d"), zk::DecryptError);
    // The default covers a missing entry or text that is not a number, not a value that fails to
    // decrypt.
    EXPECT_THROW(EncryptedPrefs::LoadEncryptedInt("bad", 1), zk::DecryptError);
    EXPECT_EQ(PlayerPrefs::GetString(storedKey, ""), "%%% not base64 %%%");
}

TEST_F(EncryptedPrefsTest, DeleteKeyAndDeleteAll) {
    EncryptedPrefs::SetEncryptedInt("a", 1);
    // A plain entry in the same store: deleting one encrypted key must leave it alone, while
    // DeleteAll clears the whole store, this entry included.
    PlayerPrefs::SetInt("Level", 4);
    EncryptedPrefs::DeleteEncryptedKey("a");
    EXPECT_FALSE(EncryptedPrefs::HasEncryptedKey("a"));
    EXPECT_TRUE(PlayerPrefs::HasKey("Level"));
    EncryptedPrefs::SetEncryptedInt("b", 2);
    EncryptedPrefs::DeleteAll();
    EXPECT_FALSE(EncryptedPrefs::HasEncryptedKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Level"));
}

// A record that cannot be read at start-up is kept aside and the caller starts afresh.
TEST_F(EncryptedPrefsTest, UnreadableRecordIsSetAside) {
    zk::Enc other("AnotherPassword012345678", "2dX82g7BbQWTBKk5h0MweGXm");
    std::string good = Reader().EncryptString("{\"Best\":5,\"Name\":\"x\"}");
    // The first three fail while decrypting and the last only when its text is parsed, so both
    // stages are covered. The truncated one keeps 38 of 44 characters, which is not a whole number
    // of Base64 groups.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"truncated", good.substr(0, good.size() - 6)},
        {"not Base64", "#### definitely not base64 ####"},
        {"another password", other.EncryptString("{\"Best\":5,\"Name\":\"x\"}")},
        {"not JSON", Reader().EncryptString("{\"Best\":")},
    };
    // The Recovered folder is not emptied between cases, so the four different values are kept as
    // Rec-1.txt to Rec-4.txt and n follows that numbering.
    int n = 0;
    for (auto& [what, stored] : bad) {
        ++n;
        // Without this, the message logged for an earlier case would satisfy the check below.
        engine::Log::ClearCapture();
        std::string storedKey = Reader().EncryptString("Rec");
        PlayerPrefs::SetString(storedKey, stored);
        auto loaded = EncryptedPrefs::LoadEncryptedObjectOrSetAside<Sample>("Rec");
        EXPECT_FALSE(loaded) << what;
        EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Unreadable record \"Rec\""))
            << what;
        auto kept = engine::ReadFile(dataDir / "Recovered" / ("Rec-" + std::to_string(n) + ".txt"));
        ASSERT_TRUE(kept) << what;
        EXPECT_EQ(*kept, stored) << what;
        // Setting aside copies the value and does not remove it; the entry stays until a new
        // record is saved over it.
        EXPECT_EQ(PlayerPrefs::GetString(storedKey, ""), stored) << what;
    }
    EncryptedPrefs::SaveEncryptedObject("Rec", Sample{1, "y"});
    auto fine = EncryptedPrefs::LoadEncryptedObjectOrSetAside<Sample>("Rec");
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->Best, 1);
}

}  // namespace

namespace {

// Without the build settings there are no keys: the failure names the asset, not a key length.
TEST_F(EncryptedPrefsTest, AMissingBuildSettingsAssetIsNamedAsSuch) {
    // The nullopt override makes the asset count as absent.
    engine::Resources::SetOverride("Settings/BuildSettings", std::nullopt);
    // Covers both users of the settings: the preferences cipher and the ObjectStorage constructor.
    for (const auto& attempt : std::vector<std::function<void()>>{
             [] { zk::EncryptedPrefs::SetEncryptedString("k", "v"); },
             [] { zk::ObjectStorage storage("Scores"); }}) {
        // Enc reports a short salt as std::invalid_argument, which is not a runtime_error, so that
        // error would escape this catch and fail the test as well.
        try {
            attempt();
            ADD_FAILURE() << "no error without Settings/BuildSettings";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Settings/BuildSettings"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("is missing"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("salt"), std::string::npos) << e.what();
        }
    }
}

}  // namespace

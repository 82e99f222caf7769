/*
 * Covers the key-value store and the store built on it that replaces a value only when a checker
 * allows it. Values of different types are kept as text in two parallel JSON lists, which are
 * encrypted and written as one file per store, and the tests read that file directly to see when
 * and what was saved. Stores from KeyValueStore::Get are shared and save on each change, while
 * those constructed directly are saved by hand. A closing table runs the checkers alone, without a
 * store.
 */
#include <gtest/gtest.h>

#include "RecordsTestBase.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "framework/storage/AutoOverwriteValueStore.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/KeyValueStore.h"

namespace {

namespace fs = std::filesystem;
using zk::KeyValueStore;

// The comparison operator is needed by EXPECT_EQ. The member defaults are what a read of a missing
// key must return.
struct Item {
    int id = 0;
    std::string label;
    bool operator==(const Item&) const = default;
    static void Reflect(engine::TypeTable<Item>& t) {
        t.Field("id", &Item::id);
        t.Field("label", &Item::label);
    }
};

class KeyValueStoreTest : public zk::testing::RecordsTest {
protected:
    fs::path FileOf(const std::string& key) { return dataDir / "ObjectStorage" / key; }
    // The directory name serves as the salt. The file must exist, decrypt and parse, because
    // neither result is checked before it is dereferenced.
    engine::Json FileJson(const std::string& key) {
        zk::Enc reader(zk::BuildSettings::Instance().objectStoragePassword, "ObjectStorage");
        return *engine::ParseJson(reader.DecryptString(*engine::ReadFile(FileOf(key))));
    }
    fs::file_time_type Stamp(const std::string& key) { return fs::last_write_time(FileOf(key)); }
};

TEST_F(KeyValueStoreTest, FileIsJsonWithKeysAndValues) {
    auto& kvs = KeyValueStore::Get("Fresh");
    EXPECT_TRUE(kvs.Keys().empty());
    // Asking for a store must not create its file; the first Set does.
    EXPECT_FALSE(fs::exists(FileOf("Fresh")));
    // No Save call is needed, as a store from Get writes itself after a change. The number is
    // stored as the text "5".
    kvs.Set("a", 5);
    engine::Json j = FileJson("Fresh");
    EXPECT_EQ(engine::DumpJson(j), "{\"keys\":[\"a\"],\"values\":[\"5\"]}");
    // A bool is written with a capital letter, as "True", and readers ignore case.
    kvs.Set("b", true);
    kvs.Set("c", 0.1f);
    kvs.Set("d", std::string("text"));
    // A string literal must be stored as text and not slip into the bool overload through pointer
    // conversion.
    kvs.Set("e", "literal");
    EXPECT_EQ(engine::DumpJson(FileJson("Fresh")),
              "{\"keys\":[\"a\",\"b\",\"c\",\"d\",\"e\"],\"values\":[\"5\",\"True\",\"0.1\","
              "\"text\",\"literal\"]}");
}

TEST_F(KeyValueStoreTest, RepositoryLoadsOnceAndSurvivesRestart) {
    auto& kvs = KeyValueStore::Get("Persist");
    // The same object must come back. Two copies with one name would overwrite each other's file.
    EXPECT_EQ(&kvs, &KeyValueStore::Get("Persist"));
    kvs.Set("n", 41);
    kvs.Set("n", 42);
    Restart();
    auto& again = KeyValueStore::Get("Persist");
    EXPECT_EQ(again.GetInt("n", 0), 42);
    EXPECT_TRUE(again.AutoSave);
    // Filling the store from its file must not count as a change.
    EXPECT_FALSE(again.IsDirty());
}

TEST_F(KeyValueStoreTest, RecordValuesAsNestedJsonText) {
    auto& kvs = KeyValueStore::Get("Records");
    kvs.Set("item", Item{3, "rope"});
    // A record is one text value holding its own JSON, so it reads back as a string or as a
    // record, but not as an int.
    EXPECT_EQ(kvs.GetString("item", ""), "{\"id\":3,\"label\":\"rope\"}");
    EXPECT_EQ(kvs.Get<Item>("item"), (Item{3, "rope"}));
    EXPECT_EQ(kvs.GetInt("item", -1), -1);
    EXPECT_EQ(kvs.Get<Item>("missing"), Item{});
}

TEST_F(KeyValueStoreTest, TypedGetsParseOrGiveDefaults) {
    auto& kvs = KeyValueStore::Get("Typed");
    kvs.Set("word", std::string("abc"));
    kvs.Set("num", std::string(" 12 "));
    kvs.Set("flag", std::string(" tRuE "));
    // Above the 32-bit range, so it must read back as int64_t while a read as int gives 0.
    kvs.Set("big", int64_t{9000000000});
    // Needs 17 significant digits. With 15 it would be stored as 0.3 and come back as a different
    // double.
    kvs.Set("d", 0.30000000000000004);
    engine::Log::ClearCapture();
    // Get has no default argument, so text that does not parse gives zero and logs an error.
    // GetInt returns the caller's default instead.
    EXPECT_EQ(kvs.Get<int>("word"), 0);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "\"abc\" is not a valid int"));
    EXPECT_EQ(kvs.Get<int>("num"), 12);
    EXPECT_EQ(kvs.GetInt("word", 8), 8);
    EXPECT_TRUE(kvs.GetBool("flag", false));
    EXPECT_TRUE(kvs.Get<bool>("flag"));
    EXPECT_FALSE(kvs.GetBool("word", false));
    EXPECT_EQ(kvs.Get<int64_t>("big"), 9000000000);
    EXPECT_EQ(kvs.Get<int>("big"), 0);                     // does not fit
    EXPECT_EQ(kvs.Get<double>("d"), 0.30000000000000004);  // no digits lost
    EXPECT_EQ(kvs.GetFloat("word", 1.5f), 1.5f);
    EXPECT_EQ(kvs.Get<std::string>("word"), "abc");
    EXPECT_EQ(kvs.Get<int>("nothing"), 0);
    engine::Log::ClearCapture();
    // Storing this type works, but reading it back does not: the result is zero and the error
    // names the type.
    kvs.Set("u", static_cast<unsigned short>(3));
    EXPECT_EQ(kvs.Get<unsigned short>("u"), 0);
    EXPECT_TRUE(engine::Log::Contains(
        engine::LogLevel::Error,
        "Unsupported primitive type:" + engine::TypeNameOf<unsigned short>()));
}

TEST_F(KeyValueStoreTest, RemoveOfMissingKeyWritesNothing) {
    auto& kvs = KeyValueStore::Get("Rm");
    EXPECT_FALSE(kvs.Remove("x"));
    // A removal that changes nothing must not trigger the automatic save, so no file appears.
    EXPECT_FALSE(fs::exists(FileOf("Rm")));
    kvs.Set("x", 1);
    EXPECT_TRUE(kvs.Remove("x"));
    // Removing the last key leaves a file with two empty lists, whereas RemoveAll deletes the
    // file.
    EXPECT_EQ(engine::DumpJson(FileJson("Rm")), "{\"keys\":[],\"values\":[]}");
}

TEST_F(KeyValueStoreTest, UnsavedChangesAreLostByLoad) {
    // Constructed directly, so Set only marks the store dirty and nothing reaches the file until
    // Save.
    KeyValueStore kvs("Manual", zk::ObjectStorage::Default());
    kvs.Set("kept", 1);
    kvs.Save();
    kvs.Set("lost", 2);
    EXPECT_TRUE(kvs.IsDirty());
    // Load replaces the contents in memory with the file's. "lost" was never saved and disappears,
    // with a log line as the only trace.
    kvs.Load();
    EXPECT_TRUE(engine::Log::Contains("KVS:Manual is marked dirty"));
    EXPECT_FALSE(kvs.HasKey("lost"));
    EXPECT_EQ(kvs.GetInt("kept", 0), 1);
    EXPECT_FALSE(kvs.IsDirty());
}

TEST_F(KeyValueStoreTest, MultiKeysScopeSavesOnce) {
    // The scope must behave alike in both modes: it holds back automatic saves, saves at its end
    // even when AutoSave is off, and then restores the flag.
    for (bool autoSave : {true, false}) {
        SCOPED_TRACE(autoSave);
        std::string name = autoSave ? "ScopeAuto" : "ScopeManual";
        KeyValueStore kvs(name, zk::ObjectStorage::Default());
        kvs.AutoSave = autoSave;
        int writesInScope = 0;
        kvs.SetMultiKeysScope([&] {
            kvs.Set("a", 1);
            kvs.Set("b", 2);
            kvs.Set("c", 3);
            // The name is new to the test, so a file existing at this point would mean that one of
            // the three Set calls had written it.
            writesInScope = fs::exists(FileOf(name)) ? 1 : 0;
        });
        EXPECT_EQ(writesInScope, 0);
        EXPECT_EQ(kvs.AutoSave, autoSave);
        EXPECT_FALSE(kvs.IsDirty());
        EXPECT_EQ(FileJson(name)["keys"].size(), 3u);
    }
}

TEST_F(KeyValueStoreTest, RemoveAllDeletesTheFile) {
    auto& kvs = KeyValueStore::Get("Gone");
    kvs.Set("a", 1);
    kvs.RemoveAll();
    EXPECT_TRUE(engine::Log::Contains("Remove all keys of KVS:Gone"));
    EXPECT_FALSE(fs::exists(FileOf("Gone")));
    EXPECT_FALSE(kvs.HasKey("a"));
}

// A store file that cannot be read starts the store empty, and is moved aside first so the
// next automatic save cannot destroy it.
TEST_F(KeyValueStoreTest, CorruptFileIsKeptAside) {
    KeyValueStore::Get("Broken").Set("score", 77);
    std::string good = *engine::ReadFile(FileOf("Broken"));
    // Ten characters are not a multiple of four, so the file already fails as Base64.
    ASSERT_TRUE(engine::WriteFileAtomic(FileOf("Broken"), good.substr(0, 10)));
    // Get would otherwise return the store still held in memory and never read the damaged file.
    Restart();
    auto& kvs = KeyValueStore::Get("Broken");
    EXPECT_TRUE(
        engine::Log::Contains(engine::LogLevel::Warning, "Fail to parse json for key:Broken"));
    EXPECT_FALSE(kvs.HasKey("score"));
    // This Set saves automatically under the original name. The damaged text survives only because
    // it was moved to Broken.corrupt-1 beforehand.
    kvs.Set("score", 1);
    auto kept = engine::ReadFile(FileOf("Broken.corrupt-1"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, good.substr(0, 10));
}

TEST_F(KeyValueStoreTest, UnpairedListsAreDroppedNotMisaligned) {
    zk::ObjectStorage plain("PlainKVSDir", nullptr);
    plain.EncryptData = false;
    // Two keys but one value: "a" pairs with "1", and "b" has no partner and is dropped. The
    // storage is unencrypted so the text can be written by hand.
    ASSERT_TRUE(engine::WriteFileAtomic(fs::path(plain.GetPath("S")),
                                        "{\"keys\":[\"a\",\"b\"],\"values\":[\"1\"]}"));
    KeyValueStore kvs("S", plain);
    kvs.Load();
    EXPECT_EQ(kvs.GetInt("a", 0), 1);
    EXPECT_FALSE(kvs.HasKey("b"));
}

TEST_F(KeyValueStoreTest, AutoOverwriteDefaults) {
    auto& s = zk::AutoOverwriteValueStore::Default();
    // The first value for a key is accepted. After that the default for an int keeps the larger
    // one, so 7 is refused after 10 and 12 is taken.
    EXPECT_TRUE(s.Set("best", 10));
    EXPECT_FALSE(s.Set("best", 7));
    EXPECT_EQ(s.Get<int>("best"), 10);
    EXPECT_TRUE(s.Set("best", 12));
    EXPECT_EQ(KeyValueStore::Get("DefaultKVS").GetInt("best", 0), 12);
    EXPECT_TRUE(s.Set("name", "a"));
    // Strings have no larger or smaller here; the default replaces them only when the text
    // differs.
    EXPECT_FALSE(s.Set("name", "a"));
    EXPECT_TRUE(s.Set("name", "b"));
    EXPECT_TRUE(s.Set("ratio", 0.5));
    // Comparisons with NaN are false, so it never counts as greater and 0.5 stays.
    EXPECT_FALSE(s.Set("ratio", std::nan("")));
    EXPECT_TRUE(fs::exists(FileOf("DefaultKVS")));
    Restart();
    EXPECT_EQ(zk::AutoOverwriteValueStore::Default().Get<int>("best"), 12);
}

TEST_F(KeyValueStoreTest, AutoOverwriteTypeMismatch) {
    auto& s = zk::AutoOverwriteValueStore::Default();
    // Caught by hand because the message is compared too, character for character.
    try {
        s.Set("flag", true);
        FAIL() << "no checker for bool";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "OverwriterChcker's type and passed value type aren't match'");
    }
    // The checker is bound to this key and to int32_t. It replaces the default rule for ints, and
    // a 64-bit value for the same key throws even though 3 would fit.
    s.RegisterChecker<int32_t>("lowest", zk::OverwriteCheckers::IntLess);
    EXPECT_THROW(s.Set("lowest", int64_t{3}), std::invalid_argument);
    EXPECT_TRUE(s.Set("lowest", 5));
    EXPECT_TRUE(s.Set("lowest", 3));
    EXPECT_FALSE(s.Set("lowest", 4));
    EXPECT_EQ(s.Get<int>("lowest"), 3);
    // The Set that threw must not have stored its value.
    EXPECT_FALSE(s.Store().HasKey("flag"));
}

TEST_F(KeyValueStoreTest, AutoOverwriteLogsOnlyWhenVerbose) {
    auto& s = zk::AutoOverwriteValueStore::Default();
    s.Set("v", 1);
    s.Set("v", 2);
    EXPECT_FALSE(engine::Log::Contains("value for v"));
    // LogLevel() gives a reference to the shared level, so the assignment takes effect for later
    // calls on the existing store.
    zk::StorageLogLevel::LogLevel() = zk::LogLevel::Vorbose;
    s.Set("w", 1);
    s.Set("w", 2);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "Save value for w to 1"));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "Update value for w to 2"));
}

struct CheckerCase {
    const char* name;
    bool (*run)();
};

TEST(OverwriteCheckers, Table) {
    using C = zk::OverwriteCheckers;
    const float nanf = std::nanf("");
    // The stored value comes first and the new one second, so IntGreater(1, 2) asks whether 2 may
    // replace 1. Adding 1e-9f to 1.0f rounds back to 1.0f, as floats near 1 lie about 1e-7 apart.
    // For doubles a tolerance applies: 1e-9 counts as the same, 1e-7 as different.
    const std::vector<std::tuple<const char*, bool, bool>> cases = {
        {"IntGreater 1<2", C::IntGreater->NeedOverwrite(1, 2), true},
        {"IntGreater 2<2", C::IntGreater->NeedOverwrite(2, 2), false},
        {"IntLess 2>1", C::IntLess->NeedOverwrite(2, 1), true},
        {"IntLess 1>2", C::IntLess->NeedOverwrite(1, 2), false},
        {"IntNotSame", C::IntNotSame->NeedOverwrite(1, 1), false},
        {"LongGreater", C::LongGreater->NeedOverwrite(1, int64_t{1} << 40), true},
        {"LongLess", C::LongLess->NeedOverwrite(int64_t{1} << 40, 1), true},
        {"LongNotSame", C::LongNotSame->NeedOverwrite(5, 6), true},
        {"FloatGreater NaN", C::FloatGreater->NeedOverwrite(1.0f, nanf), false},
        {"FloatLess NaN", C::FloatLess->NeedOverwrite(1.0f, nanf), false},
        {"FloatGreater stored NaN", C::FloatGreater->NeedOverwrite(nanf, 1.0f), false},
        {"FloatNotSame tiny", C::FloatNotSame->NeedOverwrite(1.0f, 1.0f + 1e-9f), false},
        {"FloatNotSame", C::FloatNotSame->NeedOverwrite(1.0f, 1.5f), true},
        {"DoubleNotSame 1e-9", C::DoubleNotSame->NeedOverwrite(0.0, 1e-9), false},
        {"DoubleNotSame 1e-7", C::DoubleNotSame->NeedOverwrite(0.0, 1e-7), true},
        {"DoubleGreater", C::DoubleGreater->NeedOverwrite(0.5, 0.25), false},
        {"DoubleLess", C::DoubleLess->NeedOverwrite(0.5, 0.25), true},
        {"StringNotSame", C::StringNotSame->NeedOverwrite("a", "A"), true},
        {"StringNotSame same", C::StringNotSame->NeedOverwrite("a", "a"), false},
    };
    for (auto& [name, got, expected] : cases) EXPECT_EQ(got, expected) << name;
    // A custom rule gets both values and may ignore the stored one: 4 is even and accepted, 5 is
    // not.
    zk::WithFuncOverwriteChcker<int> even([](const int&, const int& p) { return p % 2 == 0; });
    EXPECT_TRUE(even.NeedOverwrite(1, 4));
    EXPECT_FALSE(even.NeedOverwrite(1, 5));
}

}  // namespace

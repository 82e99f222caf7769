/*
 * Tests the storage that keeps one object per file, named by an explicit key or by the object's
 * type. Objects are saved as JSON, encrypted by default with the directory name as salt, and the
 * tests decrypt or plant files directly to check both directions. Reading is forgiving, since a
 * missing or damaged file counts as not found and is left in place, while keys that would leave
 * the directory throw. Key-value stores share the default directory, which matters when everything
 * in it is removed.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "RecordsTestBase.h"
#include "engine/core/Files.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/KeyValueStore.h"
#include "framework/storage/ObjectStorage.h"
#include "framework/storage/StorageableObject.h"
#include "framework/storage/ValueHolder.h"

namespace {

namespace fs = std::filesystem;
using zk::ObjectStorage;

// The defaults are not zero or empty, and the tests use other values, so a field that was not
// loaded stands out.
struct Rec {
    int a = 1;
    std::string b = "x";
    static void Reflect(engine::TypeTable<Rec>& t) {
        t.Field("a", &Rec::a);
        t.Field("b", &Rec::b);
    }
};

// Passing the struct to its own base gives each type a separate base class, through which Save and
// Load can find the file of that type.
struct Options : zk::StorageableObject<Options> {
    int volume = 5;
    static void Reflect(engine::TypeTable<Options>& t) { t.Field("volume", &Options::volume); }
};
struct Progress : zk::StorageableObject<Progress> {
    int stage = 0;
    static void Reflect(engine::TypeTable<Progress>& t) { t.Field("stage", &Progress::stage); }
};

class ObjectStorageTest : public zk::testing::RecordsTest {
protected:
    fs::path FileOf(const std::string& key) { return dataDir / "ObjectStorage" / key; }
    // The directory is used twice, as part of the path and as the salt, so both must name the
    // storage that wrote the file. The file must exist, as the read is not checked.
    std::string Decrypted(const std::string& key, const std::string& dir = "ObjectStorage") {
        zk::Enc reader(zk::BuildSettings::Instance().objectStoragePassword, dir);
        return reader.DecryptString(*engine::ReadFile(dataDir / dir / key));
    }
};

TEST_F(ObjectStorageTest, SavesEncryptedCompactJsonUnderTheKey) {
    ObjectStorage::Default().Save("rec", Rec{7, "seven"});
    ASSERT_TRUE(fs::exists(FileOf("rec")));
    EXPECT_EQ(Decrypted("rec"), "{\"a\":7,\"b\":\"seven\"}");
    auto back = ObjectStorage::Default().Load<Rec>("rec");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->a, 7);
    EXPECT_EQ(back->b, "seven");
}

TEST_F(ObjectStorageTest, OverwriteKeepsFieldsTheFileDoesNotMention) {
    ObjectStorage plain("PlainStore", nullptr);
    plain.EncryptData = false;
    // The file leaves out "a". Overwrite fills an existing object, so 42 must stay, where a newly
    // created object would have shown the default 1.
    ASSERT_TRUE(engine::WriteFileAtomic(fs::path(plain.GetPath("rec")), "{\"b\":\"from file\"}"));
    Rec r{42, "mine"};
    EXPECT_TRUE(plain.Overwrite("rec", r));
    EXPECT_EQ(r.a, 42);
    EXPECT_EQ(r.b, "from file");
}

TEST_F(ObjectStorageTest, MissingFileIsNotFoundAndLoggedOnlyWhenVerbose) {
    Rec r{3, "k"};
    EXPECT_FALSE(ObjectStorage::Default().Overwrite("none", r));
    EXPECT_EQ(r.a, 3);
    EXPECT_FALSE(ObjectStorage::Default().Load<Rec>("none"));
    EXPECT_FALSE(engine::Log::Contains("Key:none not found"));
    // A missing file is an ordinary case, for instance on a first start, and is logged only at
    // this level.
    zk::StorageLogLevel::LogLevel() = zk::LogLevel::Vorbose;
    EXPECT_FALSE(ObjectStorage::Default().Load<Rec>("none"));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Info, "Key:none not found"));
}

// Corrupt or undecryptable files read as not found, are logged and stay on disk as they were.
TEST_F(ObjectStorageTest, CorruptFilesReadAsNotFoundAndAreKept) {
    auto& s = ObjectStorage::Default();
    s.Save("rec", Rec{9, "nine"});
    std::string good = *engine::ReadFile(FileOf("rec"));
    // The cases fail at Base64, at JSON or at the type of a member. Half of the 44 characters is
    // 22, not a multiple of four. In the last case "b" is valid, which shows whether a failed read
    // applies part of the file.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"not Base64", "{\"a\":1}"},
        {"empty", ""},
        {"valid cipher, not JSON",
         zk::Enc(zk::BuildSettings::Instance().objectStoragePassword, "ObjectStorage")
             .EncryptString("{\"a\":")},
        {"wrong member type",
         zk::Enc(zk::BuildSettings::Instance().objectStoragePassword, "ObjectStorage")
             .EncryptString("{\"a\":\"text\",\"b\":\"changed\"}")},
    };
    for (auto& [what, content] : bad) {
        engine::Log::ClearCapture();
        ASSERT_TRUE(engine::WriteFileAtomic(FileOf("rec"), content));
        Rec r{1, "untouched"};
        EXPECT_FALSE(s.Overwrite("rec", r)) << what;
        // The object must be left as it was, even where only one member of the file was wrong.
        EXPECT_EQ(r.b, "untouched") << what;
        EXPECT_FALSE(s.Load<Rec>("rec")) << what;
        // The same message covers each cause, including text that failed before any JSON was seen.
        EXPECT_TRUE(
            engine::Log::Contains(engine::LogLevel::Warning, "Fail to parse json for key:rec"))
            << what;
        EXPECT_EQ(*engine::ReadFile(FileOf("rec")), content) << what;
    }
}

TEST_F(ObjectStorageTest, EncryptedAndPlainStoragesCannotReadEachOther) {
    // Both storages use one directory and differ only in EncryptData, so the failed reads come
    // from the file format and not from the path.
    ObjectStorage enc("SharedDir", nullptr);
    ObjectStorage plain("SharedDir", nullptr);
    plain.EncryptData = false;
    enc.Save("e", Rec{1, "enc"});
    plain.Save("p", Rec{2, "plain"});
    EXPECT_FALSE(plain.Load<Rec>("e"));
    EXPECT_FALSE(enc.Load<Rec>("p"));
    EXPECT_TRUE(enc.Load<Rec>("e"));
    EXPECT_TRUE(plain.Load<Rec>("p"));
    // The directory name is the salt: another directory's files do not decrypt.
    ObjectStorage other("OtherDirX", nullptr);
    // copy_file does not create directories, so OtherDirX must already exist here. The bytes are
    // the same as those read above; only the salt differs.
    fs::copy_file(dataDir / "SharedDir" / "e", fs::path(other.GetPath("e")));
    EXPECT_FALSE(other.Load<Rec>("e"));
}

TEST_F(ObjectStorageTest, DirectoryNameIsTheSaltAndNeedsEightBytes) {
    // "Short" has five bytes, and the cipher refuses a salt under eight. The error comes at
    // construction, before any file is touched.
    EXPECT_THROW(ObjectStorage("Short", nullptr), std::invalid_argument);
}

TEST_F(ObjectStorageTest, KeysCannotLeaveTheDirectory) {
    for (const char* key : {"../escape", "a/b", "", "..", "."})
        EXPECT_THROW(ObjectStorage::Default().Save(key, Rec{}), std::invalid_argument) << key;
    // The key "../escape" would have been written here, one level above the storage directory.
    EXPECT_FALSE(fs::exists(dataDir / "escape"));
}

TEST_F(ObjectStorageTest, RemoveAndRemoveAll) {
    auto& s = ObjectStorage::Default();
    EXPECT_FALSE(s.Remove("nothing"));
    s.Save("one", Rec{});
    s.Save("two", Rec{});
    // This store keeps its file in the same directory. Removing one key spares it, but RemoveAll
    // deletes it along with the objects.
    zk::KeyValueStore::Get("SomeKVS").Set("k", 1);
    EXPECT_TRUE(s.Remove("one"));
    EXPECT_FALSE(fs::exists(FileOf("one")));
    EXPECT_TRUE(fs::exists(FileOf("SomeKVS")));
    EXPECT_TRUE(s.RemoveAll());
    EXPECT_TRUE(engine::Log::Contains(
        engine::LogLevel::Info, "Remove all object in " + (dataDir / "ObjectStorage").string()));
    // Only the contents go; the directory itself stays for the next save.
    EXPECT_TRUE(fs::is_directory(dataDir / "ObjectStorage"));
    EXPECT_TRUE(fs::is_empty(dataDir / "ObjectStorage"));
    // Gone behind this instance's back after it was ensured: false.
    fs::remove_all(dataDir / "ObjectStorage");
    EXPECT_FALSE(s.RemoveAll());
}

TEST_F(ObjectStorageTest, KeyByTypeUsesTheQualifiedName) {
    auto& s = ObjectStorage::Default();
    s.Save(zk::ValueHolder<int>(12));
    // The key is the type name with its namespace and template argument, used unchanged as the
    // file name. Renaming the type would therefore lose sight of files already saved.
    EXPECT_TRUE(fs::exists(FileOf("zk::ValueHolder<int>")));
    EXPECT_EQ(Decrypted("zk::ValueHolder<int>"), "{\"value\":12}");
    auto back = s.Load<zk::ValueHolder<int>>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value, 12);
    EXPECT_TRUE(s.Remove<zk::ValueHolder<int>>());
}

TEST_F(ObjectStorageTest, StorageableObjectsKeepOneFileEach) {
    Options o;
    o.volume = 9;
    o.Save();
    Progress p;
    p.stage = 4;
    p.Save();
    // A fresh object starts at volume 5, so the 9 can only come from the file. Were both types to
    // share one file, the later save of Progress would have replaced it.
    Options o2;
    EXPECT_TRUE(o2.Load());
    EXPECT_EQ(o2.volume, 9);
    Progress p2;
    EXPECT_TRUE(p2.Load());
    EXPECT_EQ(p2.stage, 4);
}

TEST_F(ObjectStorageTest, PersistentDataPathIsCachedForTheProcess) {
    const std::string first = zk::PersistentDataPath::Instance().Path();
    EXPECT_EQ(first, dataDir.string());
    // A change after the first read must have no effect, so files can't end up split between two
    // directories within one run.
    engine::Application::SetPersistentDataPath("/somewhere/else");
    EXPECT_EQ(zk::PersistentDataPath::Instance().Path(), first);
    // Puts the real directory back, so that code running after this check doesn't see the made-up
    // path.
    engine::Application::SetPersistentDataPath(dataDir.string());
}

}  // namespace

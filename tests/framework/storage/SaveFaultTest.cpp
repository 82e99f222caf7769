// Every store over a data folder whose writes fail (a full disk, an I/O error, a read-only
// folder): the error is reported, what was stored before still loads after a restart, no
// temporary file stays, and the next save after the fault writes again.
#include <cerrno>
#include <cstring>

#include "RecordsTestBase.h"
#include "engine/core/Files.h"
#include "framework/storage/IOUtility.h"
#include "framework/storage/KeyValueStore.h"
#include "framework/storage/ObjectStorage.h"
#include "framework/storage/ValueHolder.h"

namespace fs = std::filesystem;

namespace {

using engine::FileOp;
using zk::EncryptedPrefs;

enum class Store { Prefs, KeyValue, Object };

struct Case {
    Store store;
    FileOp op;
    int err;
};

class SaveFaultTest : public zk::testing::RecordsTest, public ::testing::WithParamInterface<Case> {
protected:
    // Saves v through the store under test; false when the store reports a failure.
    bool SaveValue(Store s, int v) {
        switch (s) {
            case Store::Prefs:
                EncryptedPrefs::SetEncryptedInt("counter", v);
                return EncryptedPrefs::Save();
            case Store::KeyValue: {
                auto& kvs = zk::KeyValueStore::Get("FaultKVS");
                kvs.Set("counter", v);
                return !kvs.IsDirty();
            }
            case Store::Object:
                try {
                    zk::ObjectStorage::Default().Save("fault-record", zk::ValueHolder<int>(v));
                    return true;
                } catch (const std::runtime_error&) {
                    return false;
                }
        }
        return false;
    }
    int LoadValue(Store s) {
        switch (s) {
            case Store::Prefs: return EncryptedPrefs::LoadEncryptedInt("counter", 0);
            case Store::KeyValue: return zk::KeyValueStore::Get("FaultKVS").GetInt("counter", 0);
            case Store::Object: {
                auto h = zk::ObjectStorage::Default().Load<zk::ValueHolder<int>>("fault-record");
                return h ? h->value : 0;
            }
        }
        return 0;
    }
    int TempFiles() {
        int n = 0;
        for (auto& e : fs::recursive_directory_iterator(dataDir))
            if (engine::IsTempFileName(e.path().filename().string())) ++n;
        return n;
    }
};

TEST_P(SaveFaultTest, PreviousVersionSurvivesAPersistentFault) {
    const Case c = GetParam();
    ASSERT_TRUE(SaveValue(c.store, 1));
    engine::SetFileFaultHook([&](FileOp op, const fs::path&) { return op == c.op ? c.err : 0; });
    engine::Log::ClearCapture();
    EXPECT_FALSE(SaveValue(c.store, 2));
    EXPECT_FALSE(SaveValue(c.store, 3));
    // Stores that hold their values go on from memory; a bare object file is read again.
    if (c.store != Store::Object) {
        EXPECT_EQ(LoadValue(c.store), 3);
    }
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, std::strerror(c.err)));
    EXPECT_EQ(TempFiles(), 0);

    engine::SetFileFaultHook({});
    Restart();
    // A failed folder fsync happens after the new content is in place.
    EXPECT_EQ(LoadValue(c.store), c.op == FileOp::DirFsync ? 3 : 1);
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 1u) << "the old file must read cleanly";

    ASSERT_TRUE(SaveValue(c.store, 4));
    Restart();
    EXPECT_EQ(LoadValue(c.store), 4);
}

std::vector<Case> Cases() {
    std::vector<Case> v;
    for (Store s : {Store::Prefs, Store::KeyValue, Store::Object})
        for (FileOp op : {FileOp::Open, FileOp::Write, FileOp::Fsync, FileOp::Rename, FileOp::DirFsync})
            for (int err : {ENOSPC, EIO, EROFS}) v.push_back({s, op, err});
    return v;
}
std::string CaseName(const ::testing::TestParamInfo<Case>& i) {
    static const char* const kStore[] = {"Prefs", "KeyValue", "Object"};
    std::string n = engine::FileOpName(i.param.op);
    n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
    return std::string(kStore[static_cast<int>(i.param.store)]) + "_" + n + "_" +
           std::to_string(i.param.err);
}
INSTANTIATE_TEST_SUITE_P(EachStoreAndStep, SaveFaultTest, ::testing::ValuesIn(Cases()), CaseName);

class StoreSafetyTest : public zk::testing::RecordsTest {};

// A store left dirty by a failed save writes everything it holds at the next change, also
// the changes made while saving failed.
TEST_F(StoreSafetyTest, KeyValueStoreRetriesWithEverythingItHolds) {
    auto& kvs = zk::KeyValueStore::Get("RetryKVS");
    kvs.Set("a", 1);
    engine::SetFileFaultHook([](FileOp op, const fs::path&) { return op == FileOp::Open ? ENOSPC : 0; });
    kvs.Set("b", 2);
    kvs.Set("b", 2);  // unchanged, but the store is still unsaved: it tries again
    EXPECT_TRUE(kvs.IsDirty());
    engine::SetFileFaultHook({});
    kvs.Set("c", 3);
    EXPECT_FALSE(kvs.IsDirty());
    Restart();
    auto& again = zk::KeyValueStore::Get("RetryKVS");
    EXPECT_EQ(again.GetInt("a", 0), 1);
    EXPECT_EQ(again.GetInt("b", 0), 2);
    EXPECT_EQ(again.GetInt("c", 0), 3);
}

TEST_F(StoreSafetyTest, StorageFolderNamesCannotLeaveTheDataFolder) {
    for (const char* bad : {"../outside", "..", ".", "", "a/b/c/d/e", std::string("nul\0in", 6).c_str()})
        EXPECT_THROW(zk::ObjectStorage{bad}, std::invalid_argument) << bad;
    EXPECT_FALSE(fs::exists(dataDir.parent_path() / "outside"));
    EXPECT_NO_THROW(zk::ObjectStorage{"Plain.Folder-Name"});
}

}  // namespace

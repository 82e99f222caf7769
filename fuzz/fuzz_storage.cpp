// Stored records: the first input byte picks the store, the rest is the stored text.
//   0 ObjectStorage file, plain JSON          1 ObjectStorage file, raw (encrypted store)
//   2 ObjectStorage file, the rest encrypted  3 KeyValueStore file, plain JSON
//   4 KeyValueStore file, the rest encrypted  5 EncryptedPrefs entry, raw stored text
//   6 EncryptedPrefs entry, the rest encrypted
// Reading must not crash or raise anything but the documented errors; a store that loads
// survives a save and a reload unchanged; an unreadable file is kept, never overwritten.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/PlayerPrefs.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/Enc.h"
#include "framework/storage/IOUtility.h"
#include "framework/storage/KeyValueStore.h"
#include "framework/storage/ObjectStorage.h"
#include "fuzz/FuzzSupport.h"

using namespace engine;

namespace {

// Writes fuzzed text where a store expects its data, reads it back through that store's own
// interface and aborts through Fail when a rule is broken. The selector byte leads to one of three
// cases: object files, key-value files or preferences entries. Each case first checks what happens
// to unreadable input, then saves what did load and compares it with a second load. The encrypted
// variants run the text through the matching cipher first, so it gets past decryption and reaches
// the parser.
struct Item {
    int Best = 0;
    int Total = 0;
    static void Reflect(TypeTable<Item>& t) {
        t.Field("Best", &Item::Best);
        t.Field("Total", &Item::Total);
    }
};
struct Record {
    std::string name = "n";
    int launches = 1;
    long long installed = 0;
    float rate = 0.5f;
    bool agreed = false;
    std::vector<Item> stages;
    std::map<std::string, int> counts;
    static void Reflect(TypeTable<Record>& t) {
        t.Field("name", &Record::name);
        t.Field("launches", &Record::launches);
        t.Field("installed", &Record::installed);
        t.Field("rate", &Record::rate);
        t.Field("agreed", &Record::agreed);
        t.Field("stages", &Record::stages);
        t.Field("counts", &Record::counts);
    }
};

// Dir is both the storage directory and an input to StorageCipher, so the files and the cipher
// stay matched only while both use this constant.
constexpr const char* Dir = "FuzzStorage";
constexpr const char* Key = "FuzzKey";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz_storage: %s: %s\n", what, detail.c_str());
    abort();
}

// A file that cannot be opened reads as an empty string, with no error.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps the fuzzed bytes as they are on every platform. The stream closes on return,
// so the text is in the file before a store opens it.
void WriteAll(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The object-storage cipher for Dir, the same the store derives.
const zk::Enc& StorageCipher() {
    static const zk::Enc e(zk::BuildSettings::Instance().objectStoragePassword, Dir);
    return e;
}

// True when some file under dir holds exactly text (the original or a set-aside copy).
bool Kept(const std::filesystem::path& dir, const std::string& text) {
    // Looks only at direct children of dir, so a set-aside copy has to lie beside the original,
    // under whatever name.
    for (auto& f : std::filesystem::directory_iterator(dir))
        if (f.is_regular_file() && ReadAll(f.path()) == text) return true;
    return false;
}

void ObjectStorageCase(bool encrypted, const std::string& stored) {
    zk::ObjectStorage storage(Dir);
    storage.EncryptData = encrypted;
    storage.FlushToDisk = false;
    std::string path = storage.GetPath(Key);
    WriteAll(path, stored);
    Record r;
    auto result = storage.Read(Key, r);
    // Every result other than Ok falls under the same rule: the exact stored bytes must still be
    // in some file of the directory.
    if (result != zk::ObjectStorage::ReadResult::Ok) {
        if (!Kept(std::filesystem::path(path).parent_path(), stored))
            Fail("unreadable object file lost", stored);
        return;
    }
    // Taken before the save, as the reference for the reload. Comparing JSON text covers every
    // field in Record's Reflect table and needs no equality operator.
    std::string json = ToJson(r);
    storage.Save(Key, r);
    auto back = storage.Load<Record>(Key);
    if (!back) Fail("saved record does not load", json);
    if (ToJson(*back) != json) Fail("record changed on save and load", json);
}

void KeyValueCase(bool encrypted, const std::string& stored) {
    zk::ObjectStorage storage(Dir);
    storage.EncryptData = encrypted;
    storage.FlushToDisk = false;
    std::string path = storage.GetPath(Key);
    WriteAll(path, stored);
    // Uses the same key and storage as the path written above, so Load reads exactly that file.
    zk::KeyValueStore kvs(Key, storage);
    kvs.Load();
    std::map<std::string, std::string> seen;
    for (const std::string& k : kvs.Keys()) {
        // Only the string form is remembered for the later comparison. The typed reads that follow
        // ignore their results: a value of the wrong type may give anything except a crash or an
        // exception.
        seen[k] = kvs.GetString(k, "");
        (void)kvs.GetInt(k, 3);
        (void)kvs.GetFloat(k, 3.5f);
        (void)kvs.GetBool(k, true);
        (void)kvs.Get<int64_t>(k);
        (void)kvs.Get<double>(k);
        (void)kvs.Get<Record>(k);
    }
    // No keys is the only sign of a failed load here. A valid but empty store also comes this way
    // and must pass as well. The check has to precede Save, which writes to the same file.
    if (kvs.Keys().empty() && !Kept(std::filesystem::path(path).parent_path(), stored))
        Fail("unreadable key-value file lost", stored);
    kvs.Set("fuzz.added", 5);
    // Assignment rather than insertion, since the input may already hold this key and Set replaces
    // it. The integer 5 is expected to read back as the string "5".
    seen["fuzz.added"] = "5";
    kvs.Save();
    // A second store object, so the entries compared come from the file and not from the memory of
    // kvs.
    zk::KeyValueStore again(Key, storage);
    again.Load();
    std::map<std::string, std::string> reloaded;
    for (const std::string& k : again.Keys()) reloaded[k] = again.GetString(k, "");
    if (reloaded != seen) Fail("key-value store changed on save and load", stored);
}

void PrefsCase(const std::string& storedValue) {
    using zk::EncryptedPrefs;
    const std::string key = "UserData";
    // Stores the value under the entry's real key, below the encryption layer, so the loads meet
    // it exactly as given.
    PlayerPrefs::SetString(EncryptedPrefs::StoredKeyOf(key), storedValue);
    auto expectSame = [&] {
        if (PlayerPrefs::GetString(EncryptedPrefs::StoredKeyOf(key)) != storedValue)
            Fail("a failed load changed the entry", storedValue);
    };
    try {
        (void)EncryptedPrefs::LoadEncryptedString(key, "d");
    } catch (const zk::DecryptError&) {
        expectSame();
    }
    // The three loads share one try block, so a throw from the int load skips the float and bool
    // loads.
    try {
        (void)EncryptedPrefs::LoadEncryptedInt(key, 4);
        (void)EncryptedPrefs::LoadEncryptedFloat(key, 4.5f);
        (void)EncryptedPrefs::LoadEncryptedBool(key, true);
    } catch (const zk::DecryptError&) {
        expectSame();
    }
    // An object load may also raise RecordFormatError, for text that decrypts but is not a record.
    // Any other exception escapes and ends the run as a crash.
    try {
        (void)EncryptedPrefs::LoadEncryptedObject<Record>(key);
    } catch (const zk::DecryptError&) {
        expectSame();
    } catch (const zk::RecordFormatError&) {
        expectSame();
    }
    // Comes last because it may move the entry away, which would make expectSame fail. It stands
    // outside any try block: bad input must give an empty result here, not an exception.
    auto r = EncryptedPrefs::LoadEncryptedObjectOrSetAside<Record>(key);
    if (r) {
        EncryptedPrefs::SaveEncryptedObject(key, *r);
        // The saved entry has to survive Reset, since the load that follows treats a missing
        // record as a failure.
        PlayerPrefs::Reset();
        auto back = EncryptedPrefs::LoadEncryptedObject<Record>(key);
        if (!back || ToJson(*back) != ToJson(*r)) Fail("prefs record changed on a round trip", storedValue);
    }
}

const zk::Enc& PrefsCipher() {
    // Built once and reused for later inputs. It takes its own password and salt, so text from
    // StorageCipher is no substitute here.
    static const zk::Enc e(zk::BuildSettings::Instance().prefsPassword,
                           zk::BuildSettings::Instance().prefsSalt);
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The selector needs one byte, and size - 1 below would wrap around for an empty input.
    if (size == 0) return 0;
    fuzz::FreshInput();
    std::string rest = fuzz::Text(data + 1, size - 1);
    // The remainder gives every byte value a case: 7 selects case 0 and 13 selects case 6.
    switch (data[0] % 7) {
        case 0: ObjectStorageCase(false, rest); break;
        case 1: ObjectStorageCase(true, rest); break;
        case 2: ObjectStorageCase(true, StorageCipher().EncryptString(rest)); break;
        case 3: KeyValueCase(false, rest); break;
        case 4: KeyValueCase(true, StorageCipher().EncryptString(rest)); break;
        case 5: PrefsCase(rest); break;
        case 6: PrefsCase(PrefsCipher().EncryptString(rest)); break;
    }
    return 0;
}

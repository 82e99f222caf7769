/*
 * Keeps game records in PlayerPrefs with both their names and their values encrypted, and reads
 * packaged resource files as bytes. Typed values are turned into text, encrypted and stored under
 * the encrypted key; loading reverses this and falls back to the caller's default. The Set methods
 * only change PlayerPrefs, while the Save variants also call Save. Record members unknown to this
 * version are held in memory beside the store, and values that cannot be read can be copied to a
 * recovery folder.
 */
#include "framework/storage/IOUtility.h"

#include <map>
#include <memory>
#include <mutex>

#include "engine/content/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/ProcessInstance.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/TextForm.h"

namespace zk {

// The cipher is built on first need from the build settings. Without the settings asset ForKeys
// throws, so an encrypted read or write fails instead of using empty keys.
const Enc& IOUtility::EncryptedPrefs::enc() {
    return engine::ProcessInstance<Enc, IOUtility::EncryptedPrefs>::Get([] {
        const auto& s = BuildSettings::ForKeys("encrypted records");
        return std::make_unique<Enc>(s.prefsPassword, s.prefsSalt);
    });
}

namespace {
// Per record key, the members of the stored record this version does not know.
struct UnknownMembers {
    // Guards byKey; both functions that hand members in and out lock it, as does DeleteAll.
    std::mutex m;
    std::map<std::string, engine::Json> byKey;
};
UnknownMembers& Unknown() {
    return engine::ProcessInstance<UnknownMembers, IOUtility::EncryptedPrefs>::Get(
        [] { return std::make_unique<UnknownMembers>(); });
}
}  // namespace

// Replaces whatever was kept for the key rather than merging with it; an empty set drops the
// entry.
void IOUtility::EncryptedPrefs::KeepUnknownMembers(const std::string& key, engine::Json members) {
    auto& u = Unknown();
    std::lock_guard<std::mutex> l(u.m);
    if (members.empty())
        u.byKey.erase(key);
    else
        u.byKey[key] = std::move(members);
}

// Adds the kept members to a record about to be written, so that they survive a load and save by
// this version. A member already in the record wins: with a=1 and b=2 kept, a record with b=3
// gains a=1 and keeps its b. A record that is not an object is left alone.
void IOUtility::EncryptedPrefs::AddUnknownMembers(const std::string& key, engine::Json& record) {
    auto& u = Unknown();
    std::lock_guard<std::mutex> l(u.m);
    auto it = u.byKey.find(key);
    if (it == u.byKey.end() || !record.is_object()) return;
    for (auto m = it->second.begin(); m != it->second.end(); ++m)
        if (!record.contains(m.key())) engine::AppendMember(record, m.key(), m.value());
}

std::string IOUtility::EncryptedPrefs::StoredKeyOf(const std::string& key) {
    // Works as a lookup name because equal texts always encrypt to equal texts under the one
    // cipher.
    return enc().EncryptString(key);
}

void IOUtility::EncryptedPrefs::SetEncryptedString(const std::string& key,
                                                   const std::string& value) {
    const Enc& e = enc();
    engine::PlayerPrefs::SetString(e.EncryptString(key), e.EncryptString(value));
}
void IOUtility::EncryptedPrefs::SetEncryptedInt(const std::string& key, int value) {
    SetEncryptedString(key, TextForm::FromInt(value));
}
void IOUtility::EncryptedPrefs::SetEncryptedFloat(const std::string& key, float value) {
    SetEncryptedString(key, TextForm::FromFloat7(value));
}
void IOUtility::EncryptedPrefs::SetEncryptedBool(const std::string& key, bool value) {
    SetEncryptedString(key, value ? TrueString : FalseString);
}

// The SaveEncrypted methods return nothing, so a caller that needs this result uses a Set method
// followed by Save.
bool IOUtility::EncryptedPrefs::Save() { return engine::PlayerPrefs::Save(); }

void IOUtility::EncryptedPrefs::SaveEncryptedString(const std::string& key,
                                                    const std::string& value) {
    SetEncryptedString(key, value);
    Save();
}
void IOUtility::EncryptedPrefs::SaveEncryptedInt(const std::string& key, int value) {
    SetEncryptedInt(key, value);
    Save();
}
void IOUtility::EncryptedPrefs::SaveEncryptedFloat(const std::string& key, float value) {
    SetEncryptedFloat(key, value);
    Save();
}
void IOUtility::EncryptedPrefs::SaveEncryptedBool(const std::string& key, bool value) {
    SetEncryptedBool(key, value);
    Save();
}

std::string IOUtility::EncryptedPrefs::LoadEncryptedString(const std::string& key,
                                                           const std::string& defaultValue) {
    const Enc& e = enc();
    std::string stored = engine::PlayerPrefs::GetString(e.EncryptString(key), "");
    // An encrypted value is never empty, not even for an empty text, so this means that nothing is
    // stored. A stored empty text is decrypted and returned as empty, not replaced by the default.
    if (stored.empty()) return defaultValue;
    // Throws DecryptError for a damaged value; the typed loaders below let it through, except
    // LoadEncryptedBoolOrSetAside.
    return e.DecryptString(stored);
}

int IOUtility::EncryptedPrefs::LoadEncryptedInt(const std::string& key, int defaultValue) {
    // The default takes the same path through text as a stored value. Text that does not parse
    // also ends in the default, without an error.
    auto v = TextForm::ParseInt32(LoadEncryptedString(key, TextForm::FromInt(defaultValue)));
    return v ? *v : defaultValue;
}

float IOUtility::EncryptedPrefs::LoadEncryptedFloat(const std::string& key, float defaultValue) {
    // The default is returned as given, not as its 7-digit text read back.
    std::string text = LoadEncryptedString(key, "");
    if (text.empty()) return defaultValue;
    auto v = TextForm::ParseFloat(text);
    return v ? *v : defaultValue;
}

bool IOUtility::EncryptedPrefs::LoadEncryptedBool(const std::string& key, bool defaultValue) {
    std::string text = LoadEncryptedString(key, defaultValue ? TrueString : FalseString);
    // A stored empty text counts as unset. Other text that is not TrueString reads as false here,
    // whereas LoadEncryptedBoolOrSetAside sets it aside.
    if (text.empty()) return defaultValue;
    return text == TrueString;
}

// Makes the value in use the stored one: an absent or unparsable record is overwritten with the
// default.
int IOUtility::EncryptedPrefs::LoadAndSaveEncryptedInt(const std::string& key, int defaultValue) {
    int v = LoadEncryptedInt(key, defaultValue);
    SaveEncryptedInt(key, v);
    return v;
}
float IOUtility::EncryptedPrefs::LoadAndSaveEncryptedFloat(const std::string& key,
                                                           float defaultValue) {
    float v = LoadEncryptedFloat(key, defaultValue);
    SaveEncryptedFloat(key, v);
    // Returns the value as loaded, which for a default can be more precise than the text just
    // stored.
    return v;
}
bool IOUtility::EncryptedPrefs::LoadAndSaveEncryptedBool(const std::string& key,
                                                         bool defaultValue) {
    bool v = LoadEncryptedBool(key, defaultValue);
    SaveEncryptedBool(key, v);
    return v;
}
std::string IOUtility::EncryptedPrefs::LoadAndSaveEncryptedString(const std::string& key,
                                                                  const std::string& defaultValue) {
    std::string v = LoadEncryptedString(key, defaultValue);
    // An empty result is not written, so an absent key with an empty default stays absent.
    if (!v.empty()) SaveEncryptedString(key, v);
    return v;
}

bool IOUtility::EncryptedPrefs::LoadEncryptedBoolOrSetAside(const std::string& key, bool defaultValue) {
    std::string text;
    try {
        // Loaded with an empty default so that an absent record can be told from a stored false
        // and is not reported as unreadable.
        text = LoadEncryptedString(key, "");
    } catch (const std::exception& e) {
        SetAsideUnreadable(key, e.what());
        return defaultValue;
    }
    if (text.empty()) return defaultValue;
    if (text == TrueString || text == FalseString) return text == TrueString;
    SetAsideUnreadable(key, "the stored value is neither \"1\" nor \"0\"");
    return defaultValue;
}

void IOUtility::EncryptedPrefs::DeleteEncryptedKey(const std::string& key) {
    // Forgotten together with the record; otherwise a new record under the same key would take
    // over the old one's unknown members.
    KeepUnknownMembers(key, engine::Json::object());
    engine::PlayerPrefs::DeleteKey(enc().EncryptString(key));
}
bool IOUtility::EncryptedPrefs::HasEncryptedKey(const std::string& key) {
    return engine::PlayerPrefs::HasKey(enc().EncryptString(key));
}
// The inner block releases the lock before PlayerPrefs is called, so the two are not held
// together.
void IOUtility::EncryptedPrefs::DeleteAll() {
    {
        auto& u = Unknown();
        std::lock_guard<std::mutex> l(u.m);
        u.byKey.clear();
    }
    engine::PlayerPrefs::DeleteAll();
}

// Copies the stored text to the first usable numbered file and returns its path, or nothing if no
// copy could be made. The record itself stays in PlayerPrefs until the caller overwrites or
// deletes it.
std::optional<std::filesystem::path> IOUtility::EncryptedPrefs::SetAsideUnreadable(
    const std::string& key, const std::string& reason) {
    std::string stored = engine::PlayerPrefs::GetString(enc().EncryptString(key), "");
    namespace fs = std::filesystem;
    fs::path dir = fs::path(engine::Application::persistentDataPath()) / RecoveredFolderName;
    std::error_code ec;
    // A link in the folder's place is set aside: the copy is not written through it.
    engine::EnsureOwnFolder(dir);
    for (int n = 1; n < 10000; ++n) {
        fs::path p = dir / (key + "-" + std::to_string(n) + ".txt");
        // symlink_status looks at the link itself, so a link with a missing target still counts as
        // a taken name.
        if (fs::exists(fs::symlink_status(p, ec))) {
            // Kept once: the same stored value found again at a later start is not copied again.
            auto kept = engine::ReadStoredFile(p);
            // Another value, or a file that cannot be read, holds this number, so the next one is
            // tried: with different text in "-1.txt" the copy goes to "-2.txt".
            if (!kept || *kept != stored) continue;
            engine::Log::ErrorF(
                "Unreadable record \"{0}\" ({1}); its stored value is already kept in {2} and a "
                "fresh record is used",
                key, reason, p.string());
            return p;
        }
        // The text is kept exactly as stored (still encrypted), so nothing secret is exposed.
        if (!engine::WriteFileAtomic(p, stored)) break;
        engine::Log::ErrorF(
            "Unreadable record \"{0}\" ({1}); its stored value is kept in {2} and a fresh record "
            "is used",
            key, reason, p.string());
        return p;
    }
    // Reached when a write failed or all 9999 names were taken.
    engine::Log::ErrorF(
        "Unreadable record \"{0}\" ({1}); it could not be kept aside, a fresh record is used", key,
        reason);
    return std::nullopt;
}

std::optional<std::vector<unsigned char>> IOUtility::PackagedResources::LoadBytes(
    const std::string& resourcesPath) {
    std::filesystem::path p(resourcesPath);
    // Only the last extension is split off: "Data/levels.json" is loaded as "Data/levels" with
    // ".json", and "Data/levels" with ".txt".
    std::string ext = p.extension().string();
    std::string bare = (p.parent_path() / p.stem()).generic_string();
    auto text = engine::Resources::LoadText(bare, ext.empty() ? ".txt" : ext);
    // A resource that did not load gives nullopt, while an empty one gives an empty vector.
    if (!text) return std::nullopt;
    return std::vector<unsigned char>(text->begin(), text->end());
}

}  // namespace zk

/*
 * Keeps text entries in memory and mirrors them to one storage file. Changes pass through SetText
 * or Remove, which mark the store dirty and, under AutoSave, call Save at once. Saving has
 * ObjectStorage call OnBeforeSerialize, which flattens the map into two parallel lists; loading
 * fills those lists and OnAfterDeserialize rebuilds the map. keyValues and order must hold the
 * same keys, since the map alone has no stable order.
 */
#include "framework/storage/KeyValueStore.h"

#include <algorithm>

#include "engine/core/Files.h"
#include "engine/core/ProcessInstance.h"

namespace zk {

KeyValueStore& KeyValueStoreRepository::Get(const std::string& key) {
    auto it = keyValueStores.find(key);
    if (it != keyValueStores.end()) return *it->second;
    auto store = std::make_unique<KeyValueStore>(key, objectStorage);
    store->AutoSave = true;
    store->Load();
    // Cached only after Load returns, so a name that GetPath rejects throws and leaves no entry
    // behind.
    return *keyValueStores.emplace(key, std::move(store)).first->second;
}

KeyValueStoreRepository& KeyValueStore::Repo() {
    return engine::ProcessInstance<KeyValueStoreRepository>::Get(
        [] { return std::make_unique<KeyValueStoreRepository>(ObjectStorage::Default()); });
}

void KeyValueStore::SetText(const std::string& k, std::string text) {
    auto it = keyValues.find(k);
    if (it == keyValues.end()) {
        keyValues.emplace(k, std::move(text));
        order.push_back(k);
    } else if (it->second == text) {
        // Unchanged: nothing to write (a store left dirty by a failed save still retries).
        if (AutoSave && isDirty) Save();
        return;
    } else {
        // The key keeps its old place in order; only new keys are appended.
        it->second = std::move(text);
    }
    isDirty = true;
    if (AutoSave) Save();
}

int KeyValueStore::GetInt(const std::string& k, int defaultValue) const {
    auto it = keyValues.find(k);
    if (it == keyValues.end()) return defaultValue;
    // Text that does not parse gives the default without a log entry, unlike Get<T>.
    auto v = TextForm::ParseInt32(it->second);
    return v ? *v : defaultValue;
}

float KeyValueStore::GetFloat(const std::string& k, float defaultValue) const {
    auto it = keyValues.find(k);
    if (it == keyValues.end()) return defaultValue;
    auto v = TextForm::ParseFloat(it->second);
    return v ? *v : defaultValue;
}

bool KeyValueStore::GetBool(const std::string& k, bool defaultValue) const {
    auto it = keyValues.find(k);
    if (it == keyValues.end()) return defaultValue;
    auto v = TextForm::ParseBoolWord(it->second);
    return v ? *v : defaultValue;
}

std::string KeyValueStore::GetString(const std::string& k, const std::string& defaultValue) const {
    auto it = keyValues.find(k);
    return it == keyValues.end() ? defaultValue : it->second;
}

bool KeyValueStore::Remove(const std::string& k) {
    if (keyValues.erase(k) == 0) return false;
    // Erasing end() would be undefined, so this relies on order listing every key of the map.
    order.erase(std::find(order.begin(), order.end(), k));
    isDirty = true;
    if (AutoSave) Save();
    return true;
}

void KeyValueStore::SetMultiKeysScope(const std::function<void()>& scope) {
    bool wasAuto = AutoSave;
    AutoSave = false;
    // The destructor puts AutoSave back even if scope throws. The final Save is then skipped and
    // the changes stay dirty in memory.
    struct Restore {
        KeyValueStore& s;
        bool on;
        ~Restore() { s.AutoSave = on; }
    } restore{*this, wasAuto};
    if (scope) scope();
    Save();
}

void KeyValueStore::Save() {
    if (!isDirty) return;
    // A rejected key raises std::invalid_argument, which is not a runtime_error and so reaches the
    // caller.
    try {
        storage->Save(key, *this);
    } catch (const std::runtime_error&) {
        // The writer has logged the file and the reason. The store goes on from memory and
        // stays dirty, so the next change or Save writes it again.
        return;
    }
    isDirty = false;
}

void KeyValueStore::Load() {
    if (isDirty) engine::Log::WarningF("KVS:{0} is marked dirty", key);
    if (storage->Read(key, *this) == ObjectStorage::ReadResult::Corrupt) {
        auto aside = engine::MoveAside(storage->GetPath(key));
        engine::Log::ErrorF("KVS:{0} could not be read; the file is kept as {1}", key,
                            aside ? aside->string() : std::string("(could not be moved)"));
    }
    isDirty = false;
}

void KeyValueStore::RemoveAll() {
    engine::Log::Info("Remove all keys of KVS:" + key);
    keyValues.clear();
    order.clear();
    // Deletes the file immediately, whatever AutoSave says, instead of writing an empty store.
    storage->Remove(key);
    isDirty = false;
}

void KeyValueStore::OnBeforeSerialize() {
    keys = order;
    values.clear();
    values.reserve(order.size());
    for (auto& k : order) values.push_back(keyValues.at(k));
}

void KeyValueStore::OnAfterDeserialize() {
    keyValues.clear();
    order.clear();
    if (keys.size() != values.size())
        engine::Log::WarningF("KVS:{0} has {1} keys but {2} values; the unpaired ones are dropped",
                              key, keys.size(), values.size());
    size_t n = std::min(keys.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
        // A repeated key keeps its first position but takes its last value: keys a, b, a with
        // values 1, 2, 3 give a=3, b=2 in the order a, b.
        if (keyValues.emplace(keys[i], values[i]).second)
            order.push_back(keys[i]);
        else
            keyValues[keys[i]] = values[i];
    }
    keys.clear();
    values.clear();
}

}  // namespace zk

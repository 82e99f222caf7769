#pragma once
// A named map from text keys to text values, kept as one ObjectStorage file: the JSON
// object {"keys":[...],"values":[...]}. Stores from the repository save on every change.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "framework/storage/ObjectStorage.h"
#include "framework/storage/TextForm.h"

namespace zk {

class KeyValueStore;

class IKeyValueStoreRepository {
public:
    virtual ~IKeyValueStoreRepository() = default;
    virtual KeyValueStore& Get(const std::string& key) = 0;
};

class KeyValueStoreRepository final : public IKeyValueStoreRepository {
public:
    // objectStorage is not owned and must outlive the repository.
    explicit KeyValueStoreRepository(ObjectStorage& objectStorage) : objectStorage(objectStorage) {}
    // The one store of that name: made, loaded from its file and cached on first request.
    // References stay valid for the repository's life.
    KeyValueStore& Get(const std::string& key) override;

private:
    ObjectStorage& objectStorage;
    std::map<std::string, std::unique_ptr<KeyValueStore>> keyValueStores;
};

class KeyValueStore {
public:
    KeyValueStore(std::string key, ObjectStorage& storage)
        : key(std::move(key)), storage(&storage) {}
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The shared repository over ObjectStorage::Default(), made on first use.
    static KeyValueStoreRepository& Repo();
    static KeyValueStore& Get(const std::string& key) { return Repo().Get(key); }

    bool AutoSave = false;
    const std::string& Name() const { return key; }
    bool IsDirty() const { return isDirty; }

    template <class T>
    void Set(const std::string& k, const T& value) {
        SetText(k, TextForm::From(value));
    }
    void Set(const std::string& k, const char* value) { SetText(k, value ? value : ""); }

    int GetInt(const std::string& k, int defaultValue) const;
    float GetFloat(const std::string& k, float defaultValue) const;
    bool GetBool(const std::string& k, bool defaultValue) const;
    std::string GetString(const std::string& k, const std::string& defaultValue) const;

    // The default of T (0, false, an empty or default record) for a missing key or a
    // value that does not read as T (then logged as an error).
    template <class T>
    T Get(const std::string& k) const {
        auto it = keyValues.find(k);
        if (it == keyValues.end()) return T{};
        const std::string& text = it->second;
        if constexpr (std::is_same_v<T, std::string>) {
            return text;
        } else if constexpr (std::is_same_v<T, bool>) {
            if (auto v = TextForm::ParseBoolWord(text)) return *v;
            return Unparsable<T>(k, text);
        } else if constexpr (std::is_same_v<T, int32_t>) {
            if (auto v = TextForm::ParseInt32(text)) return *v;
            return Unparsable<T>(k, text);
        } else if constexpr (std::is_same_v<T, int64_t>) {
            if (auto v = TextForm::ParseInt64(text)) return *v;
            return Unparsable<T>(k, text);
        } else if constexpr (std::is_same_v<T, float>) {
            if (auto v = TextForm::ParseFloat(text)) return *v;
            return Unparsable<T>(k, text);
        } else if constexpr (std::is_same_v<T, double>) {
            if (auto v = TextForm::ParseDouble(text)) return *v;
            return Unparsable<T>(k, text);
        } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
            engine::Log::Error("Unsupported primitive type:" + engine::TypeNameOf<T>());
            return T{};
        } else {
            T value{};
            engine::ReadContext ctx;
            ctx.quiet = true;
            if (!engine::FromJson(text, value, &ctx)) return Unparsable<T>(k, text);
            return value;
        }
    }

    bool HasKey(const std::string& k) const { return keyValues.count(k) != 0; }
    // In insertion order.
    const std::vector<std::string>& Keys() const { return order; }
    bool Remove(const std::string& k);

    // Runs several changes with one save at the end; AutoSave is as before afterwards.
    void SetMultiKeysScope(const std::function<void()>& scope);
    // Writes the store when it changed. A failed write (logged once by the writer) leaves it
    // dirty in memory; the next change or Save tries again.
    void Save();
    // Reloads from the file (unsaved changes are discarded). A file that cannot be read is
    // moved aside ("<name>.corrupt-N") so the next save cannot overwrite it.
    void Load();
    void RemoveAll();

    // The serialised form, rebuilt around each save and load.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    void OnBeforeSerialize();
    void OnAfterDeserialize();
    static void Reflect(engine::TypeTable<KeyValueStore>& t) {
        t.Field("keys", &KeyValueStore::keys);
        t.Field("values", &KeyValueStore::values);
    }

private:
    template <class T>
    T Unparsable(const std::string& k, const std::string& text) const {
        engine::Log::ErrorF("KVS:{0} key:{1}: \"{2}\" is not a valid {3}", key, k, text,
                            engine::TypeNameOf<T>());
        return T{};
    }
    void SetText(const std::string& k, std::string text);

    std::unordered_map<std::string, std::string> keyValues;
    std::vector<std::string> order;  // enumeration order of keyValues
    bool isDirty = false;
    std::string key;
    ObjectStorage* storage;
};

}  // namespace zk

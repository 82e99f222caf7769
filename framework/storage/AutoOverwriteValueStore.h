#pragma once
// A key-value store front that writes a value only when a per-key or per-type rule says it
// should replace the stored one (for example: keep the maximum).
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>

#include "engine/core/Log.h"
#include "framework/storage/KeyValueStore.h"
#include "framework/storage/OverwriteChecker.h"
#include "framework/storage/StorageLogLevel.h"

namespace zk {

class AutoOverwriteValueStore {
public:
    // keyValueStore is not owned and must outlive this object.
    explicit AutoOverwriteValueStore(KeyValueStore& keyValueStore);
    // Over the store "DefaultKVS" of the shared repository, made on first use.
    static AutoOverwriteValueStore& Default();

    // Throws std::invalid_argument when there is no checker for T (none registered for the
    // key and no default for T, or one of another type registered for the key).
    template <class T>
    bool Set(const std::string& key, const T& v) {
        auto it = overwriteCheckers.find(key);
        if (it != overwriteCheckers.end())
            return Set(key, v,
                       it->second.type == std::type_index(typeid(T))
                           ? static_cast<const OverwriteChecker<T>*>(it->second.checker.get())
                           : nullptr);
        return Set(key, v, GetDefaultChecker<T>().get());
    }
    bool Set(const std::string& key, const char* v) { return Set(key, std::string(v ? v : "")); }

    template <class T>
    bool Set(const std::string& key, const T& v, const OverwriteChecker<T>* checker) {
        if (!checker)
            throw std::invalid_argument(
                "OverwriterChcker's type and passed value type aren't match'");
        if (keyValueStore.HasKey(key)) {
            T stored = keyValueStore.Get<T>(key);
            if (!checker->NeedOverwrite(stored, v)) return false;
            if (StorageLogLevel::IsVorbose())
                engine::Log::InfoF("Update value for {0} to {1}", key, v);
        } else if (StorageLogLevel::IsVorbose()) {
            engine::Log::InfoF("Save value for {0} to {1}", key, v);
        }
        keyValueStore.Set<T>(key, v);
        keyValueStore.Save();
        return true;
    }

    template <class T>
    T Get(const std::string& key) const {
        return keyValueStore.Get<T>(key);
    }

    template <class T>
    void RegisterChecker(const std::string& key, CheckerPtr<T> checker) {
        overwriteCheckers[key] = Erased{std::type_index(typeid(T)), std::move(checker)};
    }
    template <class T>
    void SetDefaultChecker(CheckerPtr<T> checker) {
        defaultChckers[std::type_index(typeid(T))] = std::move(checker);
    }
    template <class T>
    CheckerPtr<T> GetDefaultChecker() const {
        auto it = defaultChckers.find(std::type_index(typeid(T)));
        if (it == defaultChckers.end()) return nullptr;
        return std::static_pointer_cast<const OverwriteChecker<T>>(it->second);
    }

    bool Remove(const std::string& key) { return keyValueStore.Remove(key); }
    void RemoveAll() { keyValueStore.RemoveAll(); }
    KeyValueStore& Store() { return keyValueStore; }

private:
    struct Erased {
        std::type_index type = std::type_index(typeid(void));
        std::shared_ptr<const void> checker;
    };
    std::map<std::string, Erased> overwriteCheckers;
    std::map<std::type_index, std::shared_ptr<const void>> defaultChckers;
    KeyValueStore& keyValueStore;
};

}  // namespace zk

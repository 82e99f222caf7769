#pragma once
// One serialisable object per file: "<base folder>/<dir>/<key>", the compact JSON of the
// object, encrypted by default with a cipher of the object-storage password salted with
// the directory name. Every save replaces the file atomically, so a kill at any moment
// leaves either the old or the new content.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "framework/storage/Enc.h"
#include "framework/storage/StorageLogLevel.h"

namespace zk {

class DataPath {
public:
    virtual ~DataPath() = default;
    virtual const std::string& Path() const = 0;
};

// The platform's persistent data folder, read on first use and kept for the process.
class PersistentDataPath final : public DataPath {
public:
    static PersistentDataPath& Instance();
    const std::string& Path() const override;

private:
    mutable std::optional<std::string> path;
};

// Records may hook their (de)serialisation, as KeyValueStore does.
template <class T>
concept HasBeforeSerialize = requires(T& t) {
    t.OnBeforeSerialize();
};
template <class T>
concept HasAfterDeserialize = requires(T& t) {
    t.OnAfterDeserialize();
};

class ObjectStorage {
public:
    static constexpr const char* DefaultDirName = "ObjectStorage";
    // Made on first use over DefaultDirName and PersistentDataPath::Instance().
    static ObjectStorage& Default();

    // dataPath is not owned and must outlive the storage; nullptr means the persistent data
    // folder. Throws std::invalid_argument for a dir of fewer than 8 UTF-8 bytes.
    explicit ObjectStorage(std::string dir, const zk::DataPath* dataPath = nullptr);

    bool EncryptData = true;
    // Each save is flushed to disk before it replaces the file (crash-safe). Off only for
    // measurements and throw-away stores.
    bool FlushToDisk = true;

    const std::string& Dir();
    const std::string& DataPath() const;
    // Ensures the directory (once per instance) and returns "<base>/<dir>/<key>".
    // Throws std::invalid_argument for a key that is not a plain file name.
    std::string GetPath(const std::string& key);

    // Throws std::runtime_error when the file cannot be written; the old file then stays.
    template <class T>
    void Save(const std::string& key, const T& obj) {
        if constexpr (HasBeforeSerialize<T>) const_cast<T&>(obj).OnBeforeSerialize();
        SaveText(key, engine::ToJson(obj));
    }
    // Fields present in the file replace obj's; others keep their values. False when
    // there is no file or it cannot be read (logged; the file stays unchanged).
    template <class T>
    bool Overwrite(const std::string& key, T& obj) {
        return Read(key, obj) == ReadResult::Ok;
    }
    template <class T>
    std::optional<T> Load(const std::string& key) {
        T obj{};
        if (Read(key, obj) != ReadResult::Ok) return std::nullopt;
        return obj;
    }
    bool Remove(const std::string& key);
    bool RemoveAll();

    // Key by type: the full, namespace-qualified name of T.
    template <class T>
    void Save(const T& obj) {
        Save(engine::QualifiedTypeNameOf<T>(), obj);
    }
    template <class T>
    std::optional<T> Load() {
        return Load<T>(engine::QualifiedTypeNameOf<T>());
    }
    template <class T>
    bool Overwrite(T& obj) {
        return Overwrite(engine::QualifiedTypeNameOf<T>(), obj);
    }
    template <class T>
    bool Remove() {
        return Remove(engine::QualifiedTypeNameOf<T>());
    }

    enum class ReadResult { Ok, NotFound, Corrupt };
    // Overwrite with the reason a read failed.
    template <class T>
    ReadResult Read(const std::string& key, T& obj) {
        std::string json;
        ReadResult r = ReadText(key, json);
        if (r != ReadResult::Ok) return r;
        std::string err;
        auto j = engine::ParseJson(json, &err);
        bool ok = j.has_value();
        if (ok) {
            engine::ReadContext ctx;
            ctx.quiet = true;
            if constexpr (std::is_copy_assignable_v<T>) {
                // Read into a copy so a half-read file changes nothing.
                T copy = obj;
                ok = engine::FromJsonValue(*j, copy, &ctx);
                if (ok) obj = std::move(copy);
            } else {
                ok = engine::FromJsonValue(*j, obj, &ctx);
            }
            if (!ok) err = "members of the wrong type";
        }
        if (!ok) {
            ParseFailed(key, "JSON error: " + err);
            return ReadResult::Corrupt;
        }
        if constexpr (HasAfterDeserialize<T>) obj.OnAfterDeserialize();
        return ReadResult::Ok;
    }

private:
    void EnsureDir();
    void SaveText(const std::string& key, const std::string& json);
    ReadResult ReadText(const std::string& key, std::string& json);
    void ParseFailed(const std::string& key, const std::string& error);

    std::unique_ptr<Enc> enc;
    std::string dir;
    const zk::DataPath* dataPath;
    bool isInitDir = false;
};

}  // namespace zk

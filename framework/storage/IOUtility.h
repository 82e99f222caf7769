#pragma once
// IOUtility::EncryptedPrefs: typed values in the local preferences store, with both the key
// and the value encrypted, so neither record names nor contents appear in plain text.
// Callers always pass the plain logical key.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "framework/storage/Enc.h"

namespace zk {

// A stored record that decrypts but is not the JSON of the requested type.
class RecordFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IOUtility {
public:
    class EncryptedPrefs {
    public:
        static constexpr const char* TrueString = "1";
        static constexpr const char* FalseString = "0";

        static void SetEncryptedString(const std::string& key, const std::string& value);
        static void SetEncryptedInt(const std::string& key, int value);
        static void SetEncryptedFloat(const std::string& key, float value);
        static void SetEncryptedBool(const std::string& key, bool value);
        // Members of the record last loaded under key that T does not know (a newer
        // version's) are written back unchanged, after T's own.
        template <class T>
        static void SetEncryptedObject(const std::string& key, const T& value) {
            engine::Json j = engine::ToJsonValue(value);
            AddUnknownMembers(key, j);
            SetEncryptedString(key, engine::DumpJson(j));
        }

        static void SaveEncryptedString(const std::string& key, const std::string& value);
        static void SaveEncryptedInt(const std::string& key, int value);
        static void SaveEncryptedFloat(const std::string& key, float value);
        static void SaveEncryptedBool(const std::string& key, bool value);
        template <class T>
        static void SaveEncryptedObject(const std::string& key, const T& value) {
            SetEncryptedObject(key, value);
            Save();
        }
        // Persists the preferences store; false (logged) when the file could not be written.
        static bool Save();

        // Loads throw DecryptError when the stored value is not Base64 or does not decrypt
        // with this build's password and salt; the entry stays unchanged.
        static std::string LoadEncryptedString(const std::string& key,
                                               const std::string& defaultValue);
        static int LoadEncryptedInt(const std::string& key, int defaultValue);
        static float LoadEncryptedFloat(const std::string& key, float defaultValue);
        static bool LoadEncryptedBool(const std::string& key, bool defaultValue);
        // Nothing for a missing or empty entry; throws RecordFormatError when the JSON does
        // not read as T: not an object, a member of the wrong type, or none of T's members at
        // all (another record stored under this key). Members T does not know are kept for
        // SetEncryptedObject.
        template <class T>
        static std::optional<T> LoadEncryptedObject(const std::string& key) {
            std::string json = LoadEncryptedString(key, "");
            if (json.empty()) return std::nullopt;
            auto j = engine::ParseJson(json);
            if (!j || !j->is_object())
                throw RecordFormatError("the stored record is not a JSON object of " +
                                        engine::TypeNameOf<T>());
            const engine::TypeInfo& type = engine::TypeOf<T>();
            engine::Json unknown = engine::Json::object();
            bool known = false;
            for (auto it = j->begin(); it != j->end(); ++it) {
                if (type.Find(it.key()))
                    known = true;
                else
                    engine::AppendMember(unknown, it.key(), it.value());
            }
            if (!known && !type.fields.empty())
                throw RecordFormatError("the stored record holds none of the members of " +
                                        engine::TypeNameOf<T>());
            T value{};
            engine::ReadContext ctx;
            ctx.quiet = true;
            if (!engine::FromJsonValue(*j, value, &ctx))
                throw RecordFormatError("the stored record is not valid JSON of " +
                                        engine::TypeNameOf<T>());
            KeepUnknownMembers(key, std::move(unknown));
            return value;
        }

        // For records a service loads at start-up: an entry that cannot be read is logged as
        // an error, its stored text is copied aside (RecoveredPathFor) so a person can still
        // recover it, and nothing is returned so the caller starts a fresh record.
        template <class T>
        static std::optional<T> LoadEncryptedObjectOrSetAside(const std::string& key) {
            try {
                return LoadEncryptedObject<T>(key);
            } catch (const std::exception& e) {
                SetAsideUnreadable(key, e.what());
                return std::nullopt;
            }
        }

        // A true/false record loaded at start-up: a stored value that does not decrypt or is
        // neither TrueString nor FalseString is set aside (SetAsideUnreadable) and the
        // default used.
        static bool LoadEncryptedBoolOrSetAside(const std::string& key, bool defaultValue);

        static int LoadAndSaveEncryptedInt(const std::string& key, int defaultValue);
        static float LoadAndSaveEncryptedFloat(const std::string& key, float defaultValue);
        static bool LoadAndSaveEncryptedBool(const std::string& key, bool defaultValue);
        static std::string LoadAndSaveEncryptedString(const std::string& key,
                                                      const std::string& defaultValue);

        static void DeleteEncryptedKey(const std::string& key);
        static bool HasEncryptedKey(const std::string& key);
        // Removes every entry of the store, also those not written through this class.
        static void DeleteAll();

        // The stored (encrypted) key of a logical key.
        static std::string StoredKeyOf(const std::string& key);
        // Copies the stored text of an unreadable entry to a new file under
        // "<data folder>/Recovered/" and logs an error naming it. Returns the file.
        static constexpr const char* RecoveredFolderName = "Recovered";
        static std::optional<std::filesystem::path> SetAsideUnreadable(const std::string& key,
                                                                       const std::string& reason);

    private:
        static const Enc& enc();
        static void KeepUnknownMembers(const std::string& key, engine::Json members);
        static void AddUnknownMembers(const std::string& key, engine::Json& record);
    };

    class PackagedResources {
    public:
        // The raw bytes of the packaged text resource at the path with its file extension
        // dropped; nothing when there is none.
        static std::optional<std::vector<unsigned char>> LoadBytes(
            const std::string& resourcesPath);
    };
};

using EncryptedPrefs = IOUtility::EncryptedPrefs;

}  // namespace zk

#pragma once
// Content by resource path: "Settings/AdManager" is content/Resources/Settings/AdManager.json.
// Assets load once and stay cached until reset. A missing asset is not an error: the
// caller gets nothing and decides. Malformed content is an error naming file and reason.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Json.h"
#include "engine/core/Reflection.h"

namespace engine {

class Resources {
public:
    // The content folders (each holding Resources/), searched in order for every file: a
    // game's own first, then the framework's, which the game's lies over. Until set, the
    // colon-separated list in $ZK_CONTENT_DIR; with neither, nothing can be read (an error,
    // logged once). There is no built-in default.
    static std::vector<std::filesystem::path> ContentRoots();
    static void SetContentRoots(std::vector<std::filesystem::path> roots);
    // The first of them (empty when there is none), and setting it as the only one.
    static std::filesystem::path ContentRoot();
    static void SetContentRoot(std::filesystem::path root);
    // Tests: serve this JSON text for a path instead of the file (empty text: absent).
    static void SetOverride(const std::string& path, std::optional<std::string> jsonText);

    // Full file path for a resource path and extension (".json", ".png", ".ttf"; "" when the
    // path has its own): in the first content folder that has it, else in the first one.
    static std::filesystem::path FileFor(const std::string& path, const std::string& ext = ".json");
    static bool Exists(const std::string& path, const std::string& ext = ".json");
    // The resource's JSON; nothing when absent; errors (logged with the file) when malformed.
    static std::optional<Json> LoadJson(const std::string& path);
    static std::optional<std::string> LoadText(const std::string& path, const std::string& ext);
    // What make builds from a content file (a parse, a decoded image), kept for the rest of
    // the process while the file is the same one with the same size and times: content does not
    // change while the game runs, yet it is read again at every rebuild and fresh start.
    // When the file cannot be looked at, or make gives nothing, nothing is kept.
    template <class T>
    static std::shared_ptr<const T> FromFile(const std::string& file, const std::function<std::shared_ptr<const T>()>& make) {
        return std::static_pointer_cast<const T>(
            FromFileErased(file, std::type_index(typeid(T)), [&]() -> std::shared_ptr<const void> { return make(); }));
    }
    // Drops what FromFile kept for a file, for callers that read many files once each.
    static void ForgetFile(const std::string& file);

    // Registers how an asset type is built from its JSON (reflected types need nothing more:
    // the default loader constructs T and reads its fields). Kind is the JSON's "type" value.
    template <class T>
    static void RegisterAssetType(std::function<std::unique_ptr<T>(const Json&, ReadContext&)> loader = {}) {
        Loader l;
        if (loader) {
            l = [loader](const Json& j, ReadContext& c) -> std::unique_ptr<Asset> { return loader(j, c); };
        } else {
            l = [](const Json& j, ReadContext& c) -> std::unique_ptr<Asset> {
                auto a = std::make_unique<T>();
                ReadReflected(TypeOf<T>(), a.get(), j, c);
                return a;
            };
        }
        AddLoader(std::type_index(typeid(T)), TypeNameOf<T>(), std::move(l));
    }

    // The asset of type T at path, cached; nothing when absent or of another type.
    template <class T>
    static T* Load(const std::string& path) {
        return dynamic_cast<T*>(LoadAsset(path, std::type_index(typeid(T)), TypeNameOf<T>()));
    }
    // Adds an asset built in code under a path (generated meshes, tests).
    template <class T>
    static T* Add(const std::string& path, std::unique_ptr<T> a) {
        T* raw = a.get();
        AddAsset(path, TypeNameOf<T>(), std::move(a));
        return raw;
    }
    static void UnloadAll();

    using Loader = std::function<std::unique_ptr<Asset>(const Json&, ReadContext&)>;

private:
    static void AddLoader(std::type_index t, std::string kind, Loader l);
    static void AddAsset(const std::string& path, const std::string& kind, std::unique_ptr<Asset> a);
    static Asset* LoadAsset(const std::string& path, std::type_index t, const std::string& kind);
    static std::shared_ptr<const void> FromFileErased(const std::string& file, std::type_index t,
                                                      const std::function<std::shared_ptr<const void>()>& make);
};

template <class T>
T* LoadAssetAs(const std::string& path) {
    return Resources::Load<T>(path);
}

}  // namespace engine

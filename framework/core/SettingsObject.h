#pragma once
// A settings asset that exists once per type: the authored values of one service, read from
// content/Resources/Settings/<TypeName>.json through the type's reflection table.
//
//   class AdManager : public zk::SettingsObject<AdManager> {
//   public:
//       static void Reflect(engine::TypeTable<AdManager>& t) { t.Field("bannerPosition", ...); }
//       void Init() override { if (IsInitialized()) return; SetIsInitialized(true); ... }
//   };
//   zk::AdManager::Instance().ShowInterstitial(...);
//
// A missing asset is no error: a default-valued instance serves, and Exists() reports false
// so optional services can be skipped. The instance lives until the process state is reset.
#include <memory>
#include <string>

#include "engine/content/Resources.h"
#include "engine/core/Reflection.h"
#include "engine/core/ProcessInstance.h"
#include "framework/core/IInitializable.h"

namespace zk {

template <class T>
class SettingsObject : public IInitializable {
public:
    static constexpr const char* SettingsDirectory = "Settings";

    // The one instance: loaded (or created empty) and initialised on first access.
    // Init() may itself reach Instance(); it then sees the instance being initialised.
    static T& Instance() {
        if (T* live = Slot::Find()) return *live;
        T& made = Slot::Install(Load());
        made.Init();
        return made;
    }

    // The instance if one was made; never makes one (for tools that only look).
    static T* FindInstance() { return Slot::Find(); }

    // Whether the settings asset exists; never creates one.
    static bool Exists() { return engine::Resources::Exists(GetResourcesPath()); }

    // A fresh copy: the asset's values, or defaults when there is no asset. Not cached.
    static std::unique_ptr<T> Load() {
        if (auto loaded = LoadFromResources()) return loaded;
        return Create();
    }

    bool IsInitialized() const override { return isInitialized; }

protected:
    SettingsObject() = default;
    void SetIsInitialized(bool value) { isInitialized = value; }

private:
    // Nothing when the asset is absent or names another type in its "type" member.
    // Fields of the wrong type are logged with the file and keep their defaults.
    static std::unique_ptr<T> LoadFromResources() {
        const std::string path = GetResourcesPath();
        auto json = engine::Resources::LoadJson(path);
        if (!json) return nullptr;
        if (json->is_object()) {
            auto kind = json->find("type");
            if (kind != json->end() && kind->is_string() && kind->template get<std::string>() != engine::TypeNameOf<T>())
                return nullptr;
        }
        auto settings = Create();
        engine::ReadContext context;
        context.file = engine::Resources::FileFor(path).string();
        context.warnUnknownFields = true;
        engine::ReadReflected(engine::TypeOf<T>(), settings.get(), *json, context);
        return settings;
    }
    static std::string GetResourcesPath() { return std::string(SettingsDirectory) + "/" + engine::TypeNameOf<T>(); }
    static std::unique_ptr<T> Create() { return std::unique_ptr<T>(new T()); }

    using Slot = engine::ProcessInstance<T, SettingsObject<T>>;
    bool isInitialized = false;  // never read from the asset
};

}  // namespace zk

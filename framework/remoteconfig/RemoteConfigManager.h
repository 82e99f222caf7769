#pragma once
// The framework's one access point to remote configuration: defaults registered by
// bindings, fetches with a cache age and a time limit, activation, typed getters, and the
// A/B-test fetch that runs at most once per process (started by the consent flow).
//
//   auto& rc = zk::RemoteConfigManager::Instance();
//   rc.FetchAsyncAndActivateFetched([](bool changed) { ... });   // main thread, later
//   int lives = rc.GetInt("lives", 3);
//   rc.AddFetchedForABTestEventListener([] { ... }, [](zk::RemoteConfigManager::Error e) { ... });
//
// Every fetch given a callback reports exactly one Error, on the main thread, on a later
// update (SensitiveRegion alone is reported inside the call). The time limit counts from
// the request on a clock that runs while the game is paused, and covers the wait for the
// analytics start-up as well as the download; an answer after it is ignored.
//
// The settings asset (Settings/RemoteConfigManager) holds the authored values, among them
// the configuration address the desktop service fetches ("configUrl"; the command line's
// --remote-config-url wins). Main thread only.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/content/Resources.h"
#include "engine/core/Event.h"
#include "engine/core/LifeGuard.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "framework/core/SerializableTimeSpan.h"
#include "framework/core/SettingsObject.h"
#include "framework/remoteconfig/RemoteConfigBinding.h"
#include "framework/remoteconfig/RemoteConfigJson.h"
#include "platform/remoteconfig/RemoteConfig.h"

namespace engine {
class World;
}

namespace zk {

// The cached member lists of one component type: its table's fields and properties.
struct RemoteConfigMemberInfoPackage {
    std::vector<const engine::FieldInfo*> fieldInfo;
    std::vector<const engine::FieldInfo*> propertyInfo;
};

class RemoteConfigManager : public SettingsObject<RemoteConfigManager> {
public:
    enum class Error { None = 0, Timeout = 1, Canceled = 2, Faulted = 3, SensitiveRegion = 4 };
    enum class FetchStateForABTest { Idle = 0, Fetching = 1, Fetched = 2, Error = 3 };
    using FetchedEventHandler = std::function<void(Error)>;
    using Fetched = std::function<void(Error)>;
    using Activated = std::function<void(bool)>;

    static const SerializableTimeSpan DefaultCacheExpiration;  // 12 hours
    static const SerializableTimeSpan DefaultTimeout;          // 30 seconds

    // Why the active values are what they are, and how the last fetch ended.
    struct ValuesReport {
        enum class LastFetch { NotYet, Fetched, FromCache, NoAddress, TimedOut, Offline, Rejected, Failed, Canceled, SensitiveRegion };
        platform::FetchOrigin active = platform::FetchOrigin::NoAddress;  // NoAddress: defaults
        std::chrono::milliseconds activeAge{0};                            // age of the active document
        LastFetch lastFetch = LastFetch::NotYet;
        std::string reason;                                                // for Rejected and Failed
        size_t overridden = 0;                                             // by the development override file
        // "cached values, 2h 5min old; last fetch: answered from the cache", ...
        std::string Describe() const;
    };

    // ---- authored ----
    SerializableTimeSpan cacheExpiration = DefaultCacheExpiration;
    SerializableTimeSpan timeout = DefaultTimeout;
    bool isABTesting = false;
    bool usesInGoogleSensitiveRegion = true;
    std::string configUrl;  // empty: defaults only

    static void Reflect(engine::TypeTable<RemoteConfigManager>& t);

    bool IsABTesting() const { return isABTesting; }
    void Init() override;

    void FetchAsync(Fetched fetched);
    void FetchAsync(TimeSpan cacheExpiration, Fetched fetched);
    void FetchAsync(TimeSpan cacheExpiration, TimeSpan timeout, Fetched fetched);
    void FetchAsyncAndActivateFetched(Activated activated);
    void FetchAsyncAndActivateFetched(TimeSpan cacheExpiration, Activated activated);
    void FetchAsyncAndActivateFetched(TimeSpan cacheExpiration, TimeSpan timeout, Activated activated);
    // Activates fetched values and refreshes every binding; whether anything was activated.
    bool ActivateFetched();

    void FetchAsyncAndActivateForABTest();
    // Runs the A/B fetch when the consent flow allows it and the game has remote-config
    // settings. Subscribes once per process state.
    static void FollowConsent();
    void FetchAsyncAndActivateForABTest(TimeSpan cacheExpiration);
    // Both callbacks required. After the A/B-test fetch has ended, the matching one runs on
    // the next update; before, when it ends. Never called while isABTesting is off.
    void AddFetchedForABTestEventListener(std::function<void()> onSuccess, std::function<void(Error)> onFailure);
    FetchStateForABTest GetFetchStateForABTest() const { return fetchStateForABTest; }

    bool GetBool(const std::string& key, bool defaultValue);
    int GetInt(const std::string& key, int defaultValue);  // the low 32 bits of the integer
    int64_t GetLong(const std::string& key, int64_t defaultValue);
    float GetFloat(const std::string& key, float defaultValue);
    double GetDouble(const std::string& key, double defaultValue);
    std::string GetString(const std::string& key, const std::string& defaultValue);
    // The asset whose resource path is the key's text; defaultValue when empty or not loadable.
    template <class T>
    T* GetResource(const std::string& key, T* defaultValue);
    // A new T read from the key's JSON text; defaultValue when empty, null or unreadable.
    template <class T>
    std::shared_ptr<T> GetJson(const std::string& key, std::shared_ptr<T> defaultValue = nullptr);
    bool ContainsKey(const std::string& key);

    // onGetToken(success, token) on the main thread; may be empty.
    void GetFirebaseToken(std::function<void(bool, std::string)> onGetToken);

    void RegisterRemoteConfigValuesInCurrentScene();

    ValuesReport Report() const;
    TimeSpan GetCacheExpiration() const;

    // Read-only views for tools and tests.
    const RemoteConfigDefaults& Defaults() const { return defaults; }
    const std::map<std::string, std::unique_ptr<RemoteConfigBinding>>& Bindings() const { return remoteConfigBindings; }
    size_t CachedMemberTypes() const { return remoteConfigMemberInfoPerType.size(); }

    ~RemoteConfigManager() override;

private:
    friend class SettingsObject<RemoteConfigManager>;
    RemoteConfigManager();

    struct Request;
    void SetForDebug();
    void SetDefaults();
    void RegisterRemoteConfigValuesInScene(engine::World& scene);
    void Fetch(TimeSpan cacheExpiration, Fetched fetched, TimeSpan timeout);
    void StartServiceFetch(std::shared_ptr<Request> request, TimeSpan cacheExpiration);
    static engine::Routine WaitAndFetch(RemoteConfigManager* self, std::shared_ptr<Request> request, TimeSpan cacheExpiration);
    static engine::Routine Deadline(std::shared_ptr<Request> request, double seconds);
    void Deliver(const std::shared_ptr<Request>& request, Error error);
    void AddFetchedForABTest(FetchedEventHandler handler) { onFetchedForABTest.Subscribe(std::move(handler)); }

    RemoteConfigDefaults defaults;
    std::map<std::string, std::unique_ptr<RemoteConfigBinding>> remoteConfigBindings;
    std::map<std::type_index, RemoteConfigMemberInfoPackage> remoteConfigMemberInfoPerType;
    engine::Event<Error> onFetchedForABTest;
    Error errorOnFetchedForABTest = Error::None;
    FetchStateForABTest fetchStateForABTest = FetchStateForABTest::Idle;
    ValuesReport::LastFetch lastFetch = ValuesReport::LastFetch::NotYet;
    std::string lastFetchReason;
    engine::Subscription quit;
    // Work queued for later (fetch ends, deadlines) is guarded: after a reset it finds the
    // manager gone instead of dangling.
    engine::LifeGuard life;
};

const char* ToString(RemoteConfigManager::Error e);

template <class T>
T* RemoteConfigManager::GetResource(const std::string& key, T* defaultValue) {
    std::string path = GetString(key, "");
    if (path.empty()) return defaultValue;
    T* asset = engine::LoadAssetAs<T>(path);
    return asset ? asset : defaultValue;
}

template <class T>
std::shared_ptr<T> RemoteConfigManager::GetJson(const std::string& key, std::shared_ptr<T> defaultValue) {
    static_assert(std::is_base_of_v<RemoteConfigJson, T>, "GetJson reads RemoteConfigJson records");
    std::string text = GetString(key, "");
    if (text.empty()) return defaultValue;
    std::string syntax;
    auto j = engine::ParseJson(text, &syntax);
    if (!j) {
        engine::Log::Warning("RemoteConfig: \"" + key + "\" is not JSON: " + syntax);
        return defaultValue;
    }
    if (j->is_null()) return defaultValue;
    std::shared_ptr<T> result(new T());
    engine::ReadContext context;
    context.file = "remote config \"" + key + "\"";
    if (!engine::FromJsonValue(*j, *result, &context)) return defaultValue;
    static_cast<RemoteConfigJson&>(*result).SetSource(text, key);
    return result;
}

}  // namespace zk

#pragma once
// The remote-config service as the framework uses it: defaults, a fetch with a cache age
// that ends completed, cancelled or faulted, activation, typed readings of a value, the
// known keys and a developer-mode setting. Values are kept as text, as the service stores
// them; each reading is derived from that text (RemoteConfigValue::FromText).
//
// Three value sets: defaults (SetDefaults), fetched (the last fetch's document, not yet in
// use) and active (what readings return). ActivateFetched swaps fetched into active at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Json.h"

namespace platform {

using RemoteConfigDefault = std::variant<bool, double, int64_t, std::string>;
using RemoteConfigDefaults = std::map<std::string, RemoteConfigDefault>;

// The text a default is stored as: "true"/"false", the shortest text that reads back as
// the same double, the integer's digits, or the text itself.
std::string DefaultToText(const RemoteConfigDefault& value);

enum class ValueSource { Static, Default, Remote };

struct RemoteConfigValue {
    bool BooleanValue = false;
    int64_t LongValue = 0;
    double DoubleValue = 0;
    std::string StringValue;
    ValueSource Source = ValueSource::Static;

    // Boolean: "1", "true", "t", "yes", "y", "on" (any case) are true, all else false.
    // Integer and double: the whole text must read as one, else 0. Static: an unknown key.
    static RemoteConfigValue FromText(const std::string& text, ValueSource source);
};

enum class TaskStatus { RanToCompletion, Canceled, Faulted };
const char* ToString(TaskStatus s);

// Where a fetch's values came from, or why it brought none.
enum class FetchOrigin {
    Server,     // a document just downloaded and accepted
    Cache,      // the cached document, younger than the requested cache age
    NoAddress,  // no address configured: defaults only
    Offline,    // no network: no request made
    Rejected,   // the server answered with something unusable (see detail)
    Network,    // the request failed (see detail)
    Canceled
};
const char* ToString(FetchOrigin o);

struct FetchResult {
    TaskStatus status = TaskStatus::RanToCompletion;
    FetchOrigin origin = FetchOrigin::NoAddress;
    std::string detail;                          // the reason, for Rejected and Network
    std::chrono::milliseconds cacheAge{0};       // age of the values at fetch time (Cache)
};

// What the active values are made of.
struct ActiveValuesInfo {
    FetchOrigin origin = FetchOrigin::NoAddress;  // NoAddress: defaults only, nothing activated
    engine::SystemTime fetchTime{};               // when the active document was downloaded
    size_t overridden = 0;                        // values the development override file sets
};

struct RemoteConfigSettings {
    bool IsDeveloperMode = false;
};

class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;
    virtual void SetDefaults(const RemoteConfigDefaults& defaults) = 0;
    // done runs once, maybe later and on another thread. A cache younger than
    // cacheExpiration answers without a request.
    virtual void FetchAsync(std::chrono::milliseconds cacheExpiration,
                            std::function<void(FetchResult)> done) = 0;
    // Whether a fetched set not yet active became active.
    virtual bool ActivateFetched() = 0;
    virtual RemoteConfigValue GetValue(const std::string& key) const = 0;
    // Defaults and active values together, sorted.
    virtual std::vector<std::string> Keys() const = 0;
    virtual RemoteConfigSettings Settings() const = 0;
    virtual void SetSettings(const RemoteConfigSettings& settings) = 0;
    virtual ActiveValuesInfo ActiveInfo() const = 0;
};

// The value sets every implementation keeps; thread-safe, since fetches end on other threads.
class RemoteConfigStore {
public:
    void SetDefaults(const RemoteConfigDefaults& defaults);
    // Replaces the fetched set; it becomes active at the next Activate.
    void SetFetched(std::map<std::string, std::string> values, FetchOrigin origin, engine::SystemTime fetchTime);
    bool Activate();
    // Values that win over every other source (the development override file).
    void SetOverrides(std::map<std::string, std::string> values);
    RemoteConfigValue Get(const std::string& key) const;
    std::vector<std::string> Keys() const;
    ActiveValuesInfo ActiveInfo() const;

private:
    struct Set {
        std::map<std::string, std::string> values;
        FetchOrigin origin = FetchOrigin::NoAddress;
        engine::SystemTime fetchTime{};
    };
    mutable std::mutex mutex_;
    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> overrides_;
    std::optional<Set> fetched_;  // nothing: no set waiting for activation
    Set active_;
};

// Reads a downloaded document: a JSON object whose values are texts, numbers or booleans,
// at most maxBytes long. Returns the values as text, or nothing with the reason in error.
std::optional<std::map<std::string, std::string>> ParseRemoteConfigDocument(const std::string& body,
                                                                              size_t maxBytes,
                                                                              std::string* error);

// The service behind remote configuration and the instance token. Desktop by default
// (HttpRemoteConfig over the settings' address); tests install simulations.
class IFirebaseInstanceId {
public:
    virtual ~IFirebaseInstanceId() = default;
    // done(status, token) runs once. Returns false when no request could be made.
    virtual bool GetTokenAsync(std::function<void(TaskStatus, std::string)> done) = 0;
};

class RemoteConfigSdks {
public:
    static IRemoteConfig& RemoteConfig();
    static IFirebaseInstanceId& InstanceId();
    static void SetRemoteConfig(std::shared_ptr<IRemoteConfig> service);
    static void SetInstanceId(std::shared_ptr<IFirebaseInstanceId> service);
    // The address the desktop service fetches, read at every fetch: the command line's
    // (SetAddressOverride) when given, else the settings asset's (SetAddress). Empty: no
    // request, defaults only.
    static void SetAddress(std::string url);
    static void SetAddressOverride(std::string url);
    static std::string Address();
};

}  // namespace platform

/*
 * Keeps the remote-config values as text, turns them into typed readings, checks downloaded
 * documents and holds the places where services and addresses are installed. A set travels from
 * ParseRemoteConfigDocument through SetFetched, where it waits, to Activate, after which Get can
 * see it. Defaults and overrides go straight into use when set. Each store method takes the
 * store's single mutex, so a reader sees either the old active set or the new one, not a mix. The
 * addresses have a mutex of their own.
 */
#include "platform/remoteconfig/RemoteConfig.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/ProcessInstance.h"
#include "platform/remoteconfig/DesktopRemoteConfig.h"

namespace platform {

// The double goes through std::to_chars without a precision, which gives the shortest exact form
// regardless of locale: 0.1 becomes "0.1" and 2.0 becomes "2", which FromText can then also read
// as an integer. The 64 characters are ample for that form.
std::string DefaultToText(const RemoteConfigDefault& value) {
    if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        std::array<char, 64> buf{};
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), *d);
        return std::string(buf.data(), r.ptr);
    }
    return std::get<std::string>(value);
}

// Fills all readings at once, each tried on its own. "1" gives true, 1 and 1.0; "42" gives false,
// 42 and 42.0; "3.5" gives false, 0 and 3.5, because the integer parse stops at the point.
RemoteConfigValue RemoteConfigValue::FromText(const std::string& text, ValueSource source) {
    RemoteConfigValue v;
    v.Source = source;
    v.StringValue = text;
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::set<std::string> truths = {"1", "true", "t", "yes", "y", "on"};
    v.BooleanValue = truths.count(lower) > 0;
    const char* b = text.data();
    const char* e = b + text.size();
    int64_t l = 0;
    auto li = std::from_chars(b, e, l);
    // Both conditions matter: ec catches text that is no number or is out of range, and ptr
    // catches leftovers as in "12px". std::from_chars also refuses leading spaces and a plus sign,
    // so " 5" and "+5" read as 0.
    if (li.ec == std::errc() && li.ptr == e) v.LongValue = l;
    double d = 0;
    auto di = std::from_chars(b, e, d);
    if (di.ec == std::errc() && di.ptr == e) v.DoubleValue = d;
    return v;
}

const char* ToString(TaskStatus s) {
    switch (s) {
        case TaskStatus::RanToCompletion: return "RanToCompletion";
        case TaskStatus::Canceled: return "Canceled";
        case TaskStatus::Faulted: return "Faulted";
    }
    return "Faulted";
}

const char* ToString(FetchOrigin o) {
    switch (o) {
        case FetchOrigin::Server: return "Server";
        case FetchOrigin::Cache: return "Cache";
        case FetchOrigin::NoAddress: return "NoAddress";
        case FetchOrigin::Offline: return "Offline";
        case FetchOrigin::Rejected: return "Rejected";
        case FetchOrigin::Network: return "Network";
        case FetchOrigin::Canceled: return "Canceled";
    }
    return "Rejected";
}

// ---- the value sets ----

void RemoteConfigStore::SetDefaults(const RemoteConfigDefaults& defaults) {
    std::map<std::string, std::string> texts;
    for (auto& [k, v] : defaults) texts[k] = DefaultToText(v);
    std::lock_guard<std::mutex> lock(mutex_);
    defaults_ = std::move(texts);
}

void RemoteConfigStore::SetFetched(std::map<std::string, std::string> values, FetchOrigin origin,
                                   engine::SystemTime fetchTime) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The set already active, answered again from the cache, is nothing new to activate.
    if (active_.origin != FetchOrigin::NoAddress && active_.fetchTime == fetchTime &&
        active_.values == values) {
        // Also drops any other set that was waiting, since this answer is the latest. A set
        // fetched at 10:00 and activated, then answered from the cache at 10:05, still carries
        // 10:00, so Activate returns false. The same values downloaded anew carry a later time and
        // do wait for activation.
        fetched_.reset();
        return;
    }
    fetched_ = Set{std::move(values), origin, fetchTime};
}

bool RemoteConfigStore::Activate() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fetched_) return false;
    active_ = std::move(*fetched_);
    // Moving out of an optional leaves it engaged, so without the reset the next Activate would
    // install an emptied set.
    fetched_.reset();
    return true;
}

void RemoteConfigStore::SetOverrides(std::map<std::string, std::string> values) {
    std::lock_guard<std::mutex> lock(mutex_);
    overrides_ = std::move(values);
}

// The first set holding the key wins: overrides, active, then defaults. An override reports Remote
// as its source, so callers cannot tell it from a fetched value. An unknown key reads as empty
// text, false and zeros.
RemoteConfigValue RemoteConfigStore::Get(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = overrides_.find(key); it != overrides_.end())
        return RemoteConfigValue::FromText(it->second, ValueSource::Remote);
    if (auto it = active_.values.find(key); it != active_.values.end())
        return RemoteConfigValue::FromText(it->second, ValueSource::Remote);
    if (auto it = defaults_.find(key); it != defaults_.end())
        return RemoteConfigValue::FromText(it->second, ValueSource::Default);
    return RemoteConfigValue::FromText("", ValueSource::Static);
}

// A fetched set still waiting is left out, as Get would not find its keys. The std::set both sorts
// and removes keys that occur in several sources.
std::vector<std::string> RemoteConfigStore::Keys() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<std::string> keys;
    for (auto* m : {&defaults_, &active_.values, &overrides_})
        for (auto& [k, v] : *m) keys.insert(k);
    return {keys.begin(), keys.end()};
}

ActiveValuesInfo RemoteConfigStore::ActiveInfo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {active_.origin, active_.fetchTime, overrides_.size()};
}

// The size is checked before parsing, so an oversized body costs no parse. One null, array or
// nested object refuses the whole document: {"a": 1, "b": null} yields nothing, not just "a". An
// empty object is accepted as a set of no values. error may be null, and is left untouched on
// success.
std::optional<std::map<std::string, std::string>> ParseRemoteConfigDocument(const std::string& body,
                                                                              size_t maxBytes,
                                                                              std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::map<std::string, std::string>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (body.size() > maxBytes)
        return fail("document larger than " + std::to_string(maxBytes) + " bytes");
    std::string syntax;
    auto j = engine::ParseJson(body, &syntax);
    if (!j) return fail("not JSON: " + syntax);
    if (!j->is_object()) return fail("not a JSON object but " + engine::JsonTypeName(*j));
    std::map<std::string, std::string> values;
    for (auto it = j->begin(); it != j->end(); ++it) {
        const engine::Json& v = it.value();
        if (v.is_string()) values[it.key()] = v.get<std::string>();
        else if (v.is_boolean()) values[it.key()] = v.get<bool>() ? "true" : "false";
        else if (v.is_number()) values[it.key()] = engine::DumpJson(v);
        else return fail("value of " + engine::Log::Quote(it.key(), 64) + " is " + engine::JsonTypeName(v) +
                         ", expected a text, a number or a boolean");
    }
    return values;
}

// ---- where the services are installed ----

namespace {
struct Addresses {
    std::mutex mutex;
    std::string address;
    std::string addressOverride;
};
Addresses& S() { return engine::ProcessInstance<Addresses, RemoteConfigSdks>::Get(); }
}  // namespace

IRemoteConfig& RemoteConfigSdks::RemoteConfig() {
    return engine::Installed<IRemoteConfig>::Get([] { return std::make_shared<DesktopRemoteConfig>(); });
}

IFirebaseInstanceId& RemoteConfigSdks::InstanceId() {
    return engine::Installed<IFirebaseInstanceId>::Get([] { return std::make_shared<DesktopInstanceId>(); });
}

void RemoteConfigSdks::SetRemoteConfig(std::shared_ptr<IRemoteConfig> service) {
    engine::Installed<IRemoteConfig>::Install(std::move(service));
}

void RemoteConfigSdks::SetInstanceId(std::shared_ptr<IFirebaseInstanceId> service) {
    engine::Installed<IFirebaseInstanceId>::Install(std::move(service));
}

void RemoteConfigSdks::SetAddress(std::string url) {
    Addresses& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.address = std::move(url);
}

void RemoteConfigSdks::SetAddressOverride(std::string url) {
    Addresses& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.addressOverride = std::move(url);
}

// Returns a copy made under the lock. Setting the override to an empty text brings the normal
// address back.
std::string RemoteConfigSdks::Address() {
    Addresses& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.addressOverride.empty() ? s.address : s.addressOverride;
}

}  // namespace platform

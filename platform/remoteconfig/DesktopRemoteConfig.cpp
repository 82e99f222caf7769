/*
 * Fetches a JSON document of settings over HTTPS, keeps the last accepted one in memory and on
 * disk, and offers it to the value store for a later activation. FetchAsync tries the cache first,
 * then checks the address and the network, then joins or starts a download; Accept judges the
 * answer before the waiting callers are told. One mutex guards the cache, the settings and the
 * running download, while the store locks itself. Fetched values are not read until
 * ActivateFetched swaps them in. A separate small class makes and keeps the random instance token.
 */
#include "platform/remoteconfig/DesktopRemoteConfig.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "platform/http/HttpClient.h"

namespace platform {

namespace {

struct CacheEntry {
    std::map<std::string, std::string> values;
    engine::SystemTime fetchTime{};
};

// Nothing, with why left empty, when there is no cache; nothing with the reason in why
// when one stands there and cannot be used.
std::optional<CacheEntry> ReadCache(const std::filesystem::path& path, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<CacheEntry> {
        *why = std::move(reason);
        return std::nullopt;
    };
    std::string unreadable;
    bool missing = false;
    auto text = engine::ReadStoredFile(path, engine::kRecordFileLimit, &unreadable, &missing);
    if (!text) return missing ? std::nullopt : fail(unreadable);
    std::string syntax;
    auto j = engine::ParseJson(*text, &syntax);
    if (!j) return fail("not JSON: " + syntax);
    if (!j->is_object()) return fail("not a JSON object");
    auto ft = j->find("fetchTime");
    auto vs = j->find("values");
    if (ft == j->end() || !ft->is_string()) return fail("no fetchTime text");
    if (vs == j->end() || !vs->is_object()) return fail("no values object");
    auto when = engine::Clock::ParseText(ft->get<std::string>());
    if (!when) return fail("fetchTime " + engine::Log::Quote(ft->get<std::string>(), 64) + " is not a time");
    CacheEntry e;
    e.fetchTime = *when;
    for (auto it = vs->begin(); it != vs->end(); ++it) {
        if (!it.value().is_string()) return fail("value of " + engine::Log::Quote(it.key(), 64) + " is not a text");
        e.values[it.key()] = it.value().get<std::string>();
    }
    return e;
}

// Writes the shape ReadCache checks for, such as {"fetchTime": "...", "values": {"a": "1"}}; a
// change to one needs the same change in the other.
std::string CacheText(const CacheEntry& e) {
    engine::Json j = engine::Json::object();
    j["fetchTime"] = engine::Clock::ToText(e.fetchTime);
    // Set even when there are no values, since ReadCache refuses a file without a values object.
    j["values"] = engine::Json::object();
    for (auto& [k, v] : e.values) j["values"][k] = v;
    return engine::DumpJson(j);
}

}  // namespace

// Held both by Shared, so that later callers can join, and by the HTTP callback, so that it lasts
// until its callers are told. The url is fixed before the object is shared; waiting is touched
// only under Shared::mutex once it is.
struct DesktopRemoteConfig::Download {
    std::string url;
    std::vector<std::function<void(FetchResult)>> waiting;  // told once it ends
};

struct DesktopRemoteConfig::Shared {
    RemoteConfigStore store;
    std::mutex mutex;  // guards cache, settings and download
    std::optional<CacheEntry> cache;
    RemoteConfigSettings settings;
    std::shared_ptr<Download> download;  // the one running, if any
};

std::filesystem::path DesktopRemoteConfig::CachePath() {
    return std::filesystem::path(engine::Application::persistentDataPath()) / CacheFileName;
}
std::filesystem::path DesktopRemoteConfig::OverridesPath() {
    return std::filesystem::path(engine::Application::persistentDataPath()) / OverridesFileName;
}

// The cache read here is only remembered. Its values reach the store when a FetchAsync finds them
// young enough, so until then readings come from overrides and defaults.
DesktopRemoteConfig::DesktopRemoteConfig() : shared_(std::make_shared<Shared>()) {
    const auto path = CachePath();
    std::string why;
    shared_->cache = ReadCache(path, &why);
    // An empty why means there was simply no file, the normal first start, and nothing is set
    // aside.
    if (!shared_->cache && !why.empty()) engine::SetAside(path, why, "fetching without a cache");
    LoadOverrides();
}

DesktopRemoteConfig::~DesktopRemoteConfig() = default;

// Replaces the whole override set each time. A file that has gone missing or bad clears the
// earlier overrides, so deleting the file takes effect at the next activation without a restart.
void DesktopRemoteConfig::LoadOverrides() {
    if (!engine::Application::isDevelopmentBuild()) return;
    // The developer's own file: refused when unusable, but left where it is.
    std::string why;
    bool missing = false;
    auto text = engine::ReadStoredFile(OverridesPath(), engine::kRecordFileLimit, &why, &missing);
    if (!text) {
        if (!missing) engine::Log::Error(OverridesPath().string() + ": " + why + "; overrides ignored");
        shared_->store.SetOverrides({});
        return;
    }
    auto values = ParseRemoteConfigDocument(*text, MaxDocumentBytes, &why);
    if (!values) {
        engine::Log::Error(OverridesPath().string() + ": " + why + "; overrides ignored");
        shared_->store.SetOverrides({});
        return;
    }
    engine::Log::Warning(std::string(OverridesFileName) + ": " + std::to_string(values->size()) +
                         " remote config values overridden");
    shared_->store.SetOverrides(std::move(*values));
}

void DesktopRemoteConfig::SetDefaults(const RemoteConfigDefaults& defaults) { shared_->store.SetDefaults(defaults); }

void DesktopRemoteConfig::FetchAsync(std::chrono::milliseconds cacheExpiration,
                                     std::function<void(FetchResult)> done) {
    auto report = [&done](FetchResult r) {
        if (done) done(std::move(r));
    };
    // Taken once, before any request: it measures the cache's age and later becomes the fetch time
    // of a downloaded document, whose age therefore counts from the asking, not from the arrival.
    const engine::SystemTime now = engine::Clock::Now();
    std::optional<FetchResult> cached;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // An expiration of zero or less skips the cache and forces a request.
        if (shared_->cache && cacheExpiration.count() > 0) {
            auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - shared_->cache->fetchTime);
            // A negative age means the clock was set back since the fetch, so the cache is not
            // used. With a limit of 3600000 ms, a document fetched 30 minutes ago has age 1800000
            // and is answered from here; one fetched 61 minutes ago has age 3660000 and is
            // requested again.
            if (age.count() >= 0 && age <= cacheExpiration) {
                // Passes the original fetch time, not now, so that the store can recognise a set
                // that is already active. The store's own mutex is taken inside this one; keep
                // that order, never the reverse.
                shared_->store.SetFetched(shared_->cache->values, FetchOrigin::Cache, shared_->cache->fetchTime);
                cached = FetchResult{TaskStatus::RanToCompletion, FetchOrigin::Cache, "", age};
            }
        }
    }
    if (cached) {  // told outside the lock: the callback may ask this service again
        report(*cached);
        return;
    }
    const std::string url = RemoteConfigSdks::Address();
    if (url.empty()) {
        report({TaskStatus::RanToCompletion, FetchOrigin::NoAddress, "no configuration address", {}});
        return;
    }
    if (url.rfind("https://", 0) != 0) {
        report({TaskStatus::Faulted, FetchOrigin::Network, "only https addresses are fetched", {}});
        return;
    }
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
        report({TaskStatus::Faulted, FetchOrigin::Offline, "the internet is not reachable", {}});
        return;
    }
    // Callers asking at the same time (the start-up fetches) share one download.
    std::shared_ptr<Download> download;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // Only a download of the same address is joined. If the address changed meanwhile, a new
        // download takes the slot, and the older one still answers its own callers through its
        // callback.
        if (shared_->download && shared_->download->url == url) {
            shared_->download->waiting.push_back(std::move(done));
            return;
        }
        download = std::make_shared<Download>();
        download->url = url;
        download->waiting.push_back(std::move(done));
        shared_->download = download;
    }
    HttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = requestTimeout;
    request.maxBodyBytes = MaxDocumentBytes;
    const auto cachePath = CachePath();
    // The callback captures this copy and not the service object, which may be destroyed before
    // the answer comes.
    std::shared_ptr<Shared> shared = shared_;
    HttpClient::Get(std::move(request), [shared, download, now, cachePath](HttpResponse res) {
        const FetchResult result = Accept(*shared, std::move(res), now, cachePath);
        std::vector<std::function<void(FetchResult)>> waiting;
        {
            // Taking the list and freeing the slot happen under one lock. Otherwise a caller could
            // join after the list was taken and never be told.
            std::lock_guard<std::mutex> lock(shared->mutex);
            waiting.swap(download->waiting);
            // The slot may already hold a newer download for another address, which must stay
            // registered.
            if (shared->download == download) shared->download.reset();
        }
        // Runs after the lock is released, because a callback may call FetchAsync or Settings,
        // which take the same mutex.
        for (auto& done : waiting)
            if (done) done(result);
    });
}

// Checks run from transport to content: request error, status, final address, then the document
// itself. Each failure returns before the cache or the store is touched, which is what keeps the
// earlier values intact.
FetchResult DesktopRemoteConfig::Accept(Shared& shared, HttpResponse res, engine::SystemTime now,
                                        const std::filesystem::path& cachePath) {
    if (res.error == HttpError::Cancelled) return {TaskStatus::Canceled, FetchOrigin::Canceled, res.errorText, {}};
    if (res.error == HttpError::TooLarge)
        return {TaskStatus::Faulted, FetchOrigin::Rejected,
                "document larger than " + std::to_string(MaxDocumentBytes) + " bytes", {}};
    if (res.error != HttpError::None) return {TaskStatus::Faulted, FetchOrigin::Network, res.Describe(), {}};
    if (!res.Succeeded()) return {TaskStatus::Faulted, FetchOrigin::Network, "server answered " + res.Describe(), {}};
    // The client refuses a redirect to plain HTTP already; the final address is checked here
    // too, since an accepted document is cached and drives the game for hours.
    if (res.effectiveUrl.rfind("https://", 0) != 0)
        return {TaskStatus::Faulted, FetchOrigin::Rejected, "the answer did not come from an https address", {}};
    std::string why;
    auto values = ParseRemoteConfigDocument(res.body, MaxDocumentBytes, &why);
    if (!values) return {TaskStatus::Faulted, FetchOrigin::Rejected, why, {}};
    // Copies the values, since the same set is moved into the store further down.
    CacheEntry entry{*values, now};
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.cache = entry;
    }
    // Written outside the lock, so other callers do not wait for the disk. A failed write does not
    // fail the fetch: the document is still cached in memory and handed to the store.
    if (!engine::WriteFileAtomic(cachePath, CacheText(entry)))
        engine::Log::Warning(std::string(CacheFileName) + ": not written; the next start fetches again");
    shared.store.SetFetched(std::move(*values), FetchOrigin::Server, now);
    return {TaskStatus::RanToCompletion, FetchOrigin::Server, "", {}};
}

// Overrides are read again first, so they apply together with the new set. The result speaks only
// of the fetched set: changed overrides alone still return false.
bool DesktopRemoteConfig::ActivateFetched() {
    LoadOverrides();
    return shared_->store.Activate();
}

RemoteConfigValue DesktopRemoteConfig::GetValue(const std::string& key) const { return shared_->store.Get(key); }
std::vector<std::string> DesktopRemoteConfig::Keys() const { return shared_->store.Keys(); }

RemoteConfigSettings DesktopRemoteConfig::Settings() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->settings;
}
void DesktopRemoteConfig::SetSettings(const RemoteConfigSettings& settings) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->settings = settings;
}

ActiveValuesInfo DesktopRemoteConfig::ActiveInfo() const { return shared_->store.ActiveInfo(); }

// Finishes before it returns: done is called on the caller's thread in every path. A stored token
// is used only if it is exactly 32 hex digits; even a trailing line break makes it 33 characters,
// and a new token is then made and replaces it.
bool DesktopInstanceId::GetTokenAsync(std::function<void(TaskStatus, std::string)> done) {
    const auto path = std::filesystem::path(engine::Application::persistentDataPath()) / FileName;
    auto valid = [](const std::string& s) {
        return s.size() == 32 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
    };
    std::string token;
    if (auto text = engine::ReadStoredFile(path); text && valid(*text)) {
        token = *text;
    } else {
        unsigned char bytes[16];
        if (RAND_bytes(bytes, sizeof bytes) != 1) {
            if (done) done(TaskStatus::Faulted, "");
            return true;
        }
        static const char* hex = "0123456789abcdef";
        for (unsigned char b : bytes) {
            // High half first, so 16 bytes give 32 digits: the byte 0xA7 gives 10 and 7, written
            // "a7".
            token += hex[b >> 4];
            token += hex[b & 15];
        }
        // A token that could not be stored is reported as a failure and not handed out, since the
        // next call would make a different one.
        if (!engine::WriteFileAtomic(path, token)) {
            if (done) done(TaskStatus::Faulted, "");
            return true;
        }
    }
    if (done) done(TaskStatus::RanToCompletion, token);
    return true;
}

}  // namespace platform

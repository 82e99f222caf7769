#pragma once
// The desktop remote-config client: an HTTPS GET of one JSON object of key-value pairs from
// RemoteConfigSdks::Address(), through the one HTTP client (TLS verified).
//
// Files in the data folder:
//   remote-config-cache.json      the last accepted document and its fetch time, replaced
//                                 atomically; a fetch whose cache age allows it is answered
//                                 from here without a request, also after a restart. A file
//                                 that cannot be read is set aside (.corrupt-N) and ignored.
//   remote-config-overrides.json  development builds only: a JSON object of key-value pairs
//                                 that win over defaults and fetched values. Read at start
//                                 and at every activation; a bad file is logged and ignored.
//   remote-config-instance-id     the instance token, a random identifier made once.
//
// A rejected document (not JSON, not an object, over 1 MiB, a value that is not a text,
// number or boolean) ends the fetch as faulted with the reason; nothing already fetched,
// cached or active changes. Only https addresses are fetched, and only an answer whose
// final address (after redirects) is https is accepted; fetches asked for while a
// download of the same address runs share its outcome.
#include <filesystem>
#include <memory>

#include "platform/remoteconfig/RemoteConfig.h"

namespace platform {

struct HttpResponse;

class DesktopRemoteConfig final : public IRemoteConfig {
public:
    static constexpr const char* CacheFileName = "remote-config-cache.json";
    static constexpr const char* OverridesFileName = "remote-config-overrides.json";
    static constexpr size_t MaxDocumentBytes = 1 << 20;

    DesktopRemoteConfig();
    ~DesktopRemoteConfig() override;

    void SetDefaults(const RemoteConfigDefaults& defaults) override;
    void FetchAsync(std::chrono::milliseconds cacheExpiration, std::function<void(FetchResult)> done) override;
    bool ActivateFetched() override;
    RemoteConfigValue GetValue(const std::string& key) const override;
    std::vector<std::string> Keys() const override;
    RemoteConfigSettings Settings() const override;
    void SetSettings(const RemoteConfigSettings& settings) override;
    ActiveValuesInfo ActiveInfo() const override;

    // Time limit of the request itself; the caller's own deadline is usually shorter.
    std::chrono::milliseconds requestTimeout{60000};

    static std::filesystem::path CachePath();
    static std::filesystem::path OverridesPath();

private:
    struct Shared;
    struct Download;
    // The outcome of a finished download; an accepted document is cached and fetched.
    static FetchResult Accept(Shared& shared, HttpResponse res, engine::SystemTime now,
                              const std::filesystem::path& cachePath);
    void LoadOverrides();
    std::shared_ptr<Shared> shared_;  // outlives this object while a request runs
};

// The instance token: a random identifier kept in the data folder, made on first request.
class DesktopInstanceId final : public IFirebaseInstanceId {
public:
    static constexpr const char* FileName = "remote-config-instance-id";
    bool GetTokenAsync(std::function<void(TaskStatus, std::string)> done) override;
};

}  // namespace platform

#pragma once
// Scriptable stand-ins for the remote-config service and the instance token, for tests:
// a fetch can answer at once, on its own thread, or when the test says so, and end
// completed, cancelled or faulted with whatever values the test serves. Its threads end in
// the shutdown sequence; a fetch on another thread asked for after it answers at once.
#include <atomic>
#include <thread>

#include "engine/core/Shutdown.h"
#include "platform/remoteconfig/RemoteConfig.h"

namespace platform {

class SimulatedRemoteConfig final : public IRemoteConfig {
public:
    enum class Mode { Immediate, Manual, OnOtherThread };
    ~SimulatedRemoteConfig() override;

    void SetDefaults(const RemoteConfigDefaults& defaults) override;
    void FetchAsync(std::chrono::milliseconds cacheExpiration, std::function<void(FetchResult)> done) override;
    bool ActivateFetched() override;
    RemoteConfigValue GetValue(const std::string& key) const override { return store.Get(key); }
    std::vector<std::string> Keys() const override { return store.Keys(); }
    RemoteConfigSettings Settings() const override { return settings; }
    void SetSettings(const RemoteConfigSettings& s) override { settings = s; }
    ActiveValuesInfo ActiveInfo() const override { return store.ActiveInfo(); }

    // ---- simulation controls ----
    Mode mode = Mode::Immediate;
    FetchResult result{TaskStatus::RanToCompletion, FetchOrigin::Server, "", {}};
    std::map<std::string, std::string> serverValues;  // fetched when result completes
    RemoteConfigSettings settings;
    // Answers the pending Manual fetches in order; returns how many.
    int CompletePending();
    size_t Pending() const;
    // Waits until every answer sent from another thread has been delivered.
    void JoinThreads();

    std::vector<std::chrono::milliseconds> fetches;  // cache expiration of each request
    std::vector<RemoteConfigDefaults> defaultsSet;   // every SetDefaults call
    int activations = 0;
    RemoteConfigStore store;

private:
    void Answer(const std::function<void(FetchResult)>& done);
    mutable std::mutex mutex_;
    std::vector<std::function<void(FetchResult)>> pending_;
    std::vector<std::thread> threads_;
    // Last: destroyed first, while the threads it joins are still listed.
    engine::Shutdown::Hook shutdown_{engine::ShutdownStage::Services, "remote-config simulation",
                                     [this] { JoinThreads(); }};
};

class SimulatedInstanceId final : public IFirebaseInstanceId {
public:
    bool GetTokenAsync(std::function<void(TaskStatus, std::string)> done) override {
        if (!makesTask) return false;
        if (done) done(status, token);
        return true;
    }
    bool makesTask = true;
    TaskStatus status = TaskStatus::RanToCompletion;
    std::string token = "sim-token";
};

}  // namespace platform

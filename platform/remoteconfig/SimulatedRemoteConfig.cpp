/*
 * Stands in for the real service in tests: it records calls and answers fetches with the
 * configured result at once, on request, or from another thread. Values go through a real
 * RemoteConfigStore, so activation and lookup follow the same rules.
 */
#include "platform/remoteconfig/SimulatedRemoteConfig.h"

#include "engine/core/Clock.h"

namespace platform {

// Threads use this object's members, so they are joined before those are destroyed.
SimulatedRemoteConfig::~SimulatedRemoteConfig() { JoinThreads(); }

void SimulatedRemoteConfig::JoinThreads() {
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void SimulatedRemoteConfig::SetDefaults(const RemoteConfigDefaults& defaults) {
    defaultsSet.push_back(defaults);
    store.SetDefaults(defaults);
}

void SimulatedRemoteConfig::Answer(const std::function<void(FetchResult)>& done) {
    // Only a completed fetch from the server delivers values; other results leave the store alone.
    if (result.status == TaskStatus::RanToCompletion && result.origin == FetchOrigin::Server)
        store.SetFetched(serverValues, FetchOrigin::Server, engine::Clock::Now());
    if (done) done(result);
}

void SimulatedRemoteConfig::FetchAsync(std::chrono::milliseconds cacheExpiration,
                                       std::function<void(FetchResult)> done) {
    fetches.push_back(cacheExpiration);
    switch (mode) {
        case Mode::Immediate: Answer(done); break;
        case Mode::Manual: {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(std::move(done));
            break;
        }
        case Mode::OnOtherThread:
            if (engine::Shutdown::Closed())
                Answer(done);
            else
                threads_.emplace_back([this, done] { Answer(done); });
            break;
    }
}

int SimulatedRemoteConfig::CompletePending() {
    std::vector<std::function<void(FetchResult)>> now;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now.swap(pending_);
    }
    // Runs outside the lock so a callback may fetch again. With two pending, one of which asks
    // again, this returns 2 and leaves 1 pending.
    for (auto& d : now) Answer(d);
    return static_cast<int>(now.size());
}

size_t SimulatedRemoteConfig::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

bool SimulatedRemoteConfig::ActivateFetched() {
    ++activations;
    return store.Activate();
}

}  // namespace platform

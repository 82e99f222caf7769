/*
 * Serves advertising identifier requests in two ways: the desktop service calls back inside
 * Request itself, while the simulated one queues callbacks until Answer takes them.
 */
#include "platform/advertising/AdvertisingIdentifier.h"

#include <thread>

#include "engine/core/Log.h"
#include "engine/core/ProcessInstance.h"

namespace platform {

void DesktopAdvertisingIdentifier::Request(Callback done) {
    static std::once_flag told;
    std::call_once(told, [] { engine::Log::Info("advertising identifier: not available on this platform"); });
    if (done) done(AdvertisingIdAnswer{});
}

void SimulatedAdvertisingIdentifier::Request(Callback done) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done) waiting_.push_back(std::move(done));
}

size_t SimulatedAdvertisingIdentifier::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
}

void SimulatedAdvertisingIdentifier::Answer(const AdvertisingIdAnswer& answer, bool fromOwnThread) {
    std::vector<Callback> calls;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping the list out under the lock lets the callbacks run without it, so one that
        // calls Request again does not deadlock; its new request waits for the next Answer.
        calls.swap(waiting_);
    }
    auto run = [&] {
        for (auto& c : calls) c(answer);
    };
    // The lambda refers to calls and answer by reference; join keeps both alive until the thread
    // is finished with them.
    if (fromOwnThread) std::thread(run).join();
    else run();
}

IAdvertisingIdentifier& AdvertisingSdks::Get() {
    return engine::Installed<IAdvertisingIdentifier>::Get(
        [] { return std::make_shared<DesktopAdvertisingIdentifier>(); });
}

void AdvertisingSdks::Set(std::shared_ptr<IAdvertisingIdentifier> service) {
    engine::Installed<IAdvertisingIdentifier>::Install(std::move(service));
}

}  // namespace platform

#include "engine/core/ProcessInstance.h"
#include "platform/ads/MaxSdk.h"
#include "platform/ads/SimulatedMaxSdk.h"

namespace platform {

namespace {
struct Installed {
    std::mutex mutex;
    std::shared_ptr<IMaxSdk> max;
};
Installed& S() { return engine::ProcessInstance<Installed, AdsSdks>::Get(); }
}  // namespace

std::shared_ptr<IMaxSdk> AdsSdks::MaxShared() {
    Installed& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.max) s.max = std::make_shared<SimulatedMaxSdk>(SimulatedMaxSdk::ClockMode::Real);
    return s.max;
}

IMaxSdk& AdsSdks::Max() { return *MaxShared(); }

void AdsSdks::SetMax(std::shared_ptr<IMaxSdk> sdk) {
    std::shared_ptr<IMaxSdk> old;
    Installed& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    old = std::move(s.max);
    s.max = std::move(sdk);
}

}  // namespace platform

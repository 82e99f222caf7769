#include <mutex>

#include "engine/core/Reset.h"

#include "platform/ads/MaxSdk.h"
#include "platform/ads/SimulatedMaxSdk.h"

namespace platform {

namespace {
std::mutex& M() {
    static std::mutex m;
    return m;
}
std::shared_ptr<IMaxSdk>& Slot() {
    static std::shared_ptr<IMaxSdk> s;
    return s;
}
void RegisterReset() {
    engine::ResetRegistry::Add("platform::AdsSdks", [] {
        std::shared_ptr<IMaxSdk> old;
        std::lock_guard<std::mutex> lock(M());
        old.swap(Slot());
    });
}
}  // namespace

std::shared_ptr<IMaxSdk> AdsSdks::MaxShared() {
    RegisterReset();
    std::lock_guard<std::mutex> lock(M());
    if (!Slot()) Slot() = std::make_shared<SimulatedMaxSdk>(SimulatedMaxSdk::ClockMode::Real);
    return Slot();
}

IMaxSdk& AdsSdks::Max() { return *MaxShared(); }

void AdsSdks::SetMax(std::shared_ptr<IMaxSdk> sdk) {
    RegisterReset();
    std::shared_ptr<IMaxSdk> old;
    {
        std::lock_guard<std::mutex> lock(M());
        old = std::move(Slot());
        Slot() = std::move(sdk);
    }
}

}  // namespace platform

/*
 * Gives access to the shared MAX SDK, with a real-clock simulation as the default; Max() returns a
 * bare reference that does not extend its lifetime.
 */
#include "engine/core/ProcessInstance.h"
#include "platform/ads/MaxSdk.h"
#include "platform/ads/SimulatedMaxSdk.h"

namespace platform {

std::shared_ptr<IMaxSdk> AdsSdks::MaxShared() {
    return engine::Installed<IMaxSdk>::Shared(
        [] { return std::make_shared<SimulatedMaxSdk>(SimulatedMaxSdk::ClockMode::Real); });
}

IMaxSdk& AdsSdks::Max() { return *MaxShared(); }

void AdsSdks::SetMax(std::shared_ptr<IMaxSdk> sdk) { engine::Installed<IMaxSdk>::Install(std::move(sdk)); }

}  // namespace platform

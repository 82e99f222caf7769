/*
 * Passes both calls on to engine::Installed<IVibrator>: System gives it a factory for a
 * DesktopVibrator, SetSystem the vibrator to hold instead.
 */
#include "platform/vibration/Vibrators.h"

#include "engine/core/ProcessInstance.h"
#include "platform/vibration/DesktopVibrator.h"

namespace platform {

IVibrator& Vibrators::System() {
    return engine::Installed<IVibrator>::Get([] { return std::make_shared<DesktopVibrator>(); });
}

void Vibrators::SetSystem(std::shared_ptr<IVibrator> vibrator) {
    engine::Installed<IVibrator>::Install(std::move(vibrator));
}

}  // namespace platform

/*
 * Both functions go through engine::Installed for IVibrator, so SetSystem replaces what System
 * hands out; the lambda supplies the desktop default.
 */
#include "platform/vibration/VibrationSdks.h"

#include "engine/core/ProcessInstance.h"
#include "platform/vibration/DesktopVibrator.h"

namespace platform {

IVibrator& VibrationSdks::System() {
    return engine::Installed<IVibrator>::Get([] { return std::make_shared<DesktopVibrator>(); });
}

void VibrationSdks::SetSystem(std::shared_ptr<IVibrator> vibrator) {
    engine::Installed<IVibrator>::Install(std::move(vibrator));
}

}  // namespace platform

#include "platform/vibration/Vibrators.h"

#include "engine/core/ProcessInstance.h"
#include "platform/vibration/DesktopVibrator.h"

namespace platform {

namespace {
std::shared_ptr<IVibrator>& Installed() {
    return engine::ProcessInstance<std::shared_ptr<IVibrator>, Vibrators>::Get();
}
}  // namespace

IVibrator& Vibrators::System() {
    if (!Installed()) Installed() = std::make_shared<DesktopVibrator>();
    return *Installed();
}

void Vibrators::SetSystem(std::shared_ptr<IVibrator> vibrator) { Installed() = std::move(vibrator); }

}  // namespace platform

#pragma once
// Where the framework finds the device's vibrator. By default the desktop stand-in;
// tests install a SimulatedVibrator.
#include <memory>

#include "platform/vibration/Vibrator.h"

namespace platform {

class VibrationSdks {
public:
    static IVibrator& System();
    static void SetSystem(std::shared_ptr<IVibrator> vibrator);
};

}  // namespace platform

/*
 * Forwards each call unchanged to the vibrator service that VibrationSdks::System() returns;
 * whether a vibration is enabled or allowed is decided beforehand, in VibrationManager.
 */
#include "framework/vibration/AndroidHapticFeedback.h"

#include "platform/vibration/VibrationSdks.h"

namespace zk {

void AndroidHapticFeedback::Vibrate() { platform::VibrationSdks::System().Vibrate(); }
void AndroidHapticFeedback::Vibrate(int64_t milliseconds) {
    platform::VibrationSdks::System().Vibrate(milliseconds);
}
void AndroidHapticFeedback::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    platform::VibrationSdks::System().Vibrate(pattern, repeat);
}
void AndroidHapticFeedback::Cancel() { platform::VibrationSdks::System().Cancel(); }

}  // namespace zk

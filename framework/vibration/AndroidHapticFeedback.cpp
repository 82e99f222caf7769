/*
 * Each call asks platform::Vibrators for the service again and forwards its arguments unchanged,
 * so no service reference or vibration state is kept here between calls.
 */
#include "framework/vibration/AndroidHapticFeedback.h"

#include "platform/vibration/Vibrators.h"

namespace zk {

void AndroidHapticFeedback::Vibrate() { platform::Vibrators::System().Vibrate(); }
void AndroidHapticFeedback::Vibrate(int64_t milliseconds) {
    platform::Vibrators::System().Vibrate(milliseconds);
}
void AndroidHapticFeedback::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    platform::Vibrators::System().Vibrate(pattern, repeat);
}
void AndroidHapticFeedback::Cancel() { platform::Vibrators::System().Cancel(); }

}  // namespace zk

#pragma once
// The phone's vibrator service, called directly: the default buzz, a buzz of a duration,
// an on/off pattern (wait, on, off, on, ... in milliseconds; repeat -1 plays it once), and
// cancel. The service is the one platform::VibrationSdks installs.
#include <cstdint>
#include <vector>

namespace zk {

class AndroidHapticFeedback {
public:
    static void Vibrate();
    static void Vibrate(int64_t milliseconds);
    static void Vibrate(const std::vector<int64_t>& pattern, int repeat);
    static void Cancel();
};

}  // namespace zk

/*
 * Turns each vibrator call into a VibratorCall and appends it to one mutex-guarded list, so calls
 * from several threads are kept whole, in the order they took the lock.
 */
#include "platform/vibration/Vibrator.h"

namespace platform {

void RecordingVibrator::Vibrate() { Record({"vibrate", {}, 0, false}); }
void RecordingVibrator::Vibrate(int64_t milliseconds) { Record({"vibrate", {milliseconds}, 0, false}); }
void RecordingVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    Record({"vibrate", pattern, repeat, true});
}
void RecordingVibrator::Cancel() { Record({"cancel", {}, 0, false}); }
void RecordingVibrator::EngineVibrate() { Record({"engineVibrate", {}, 0, false}); }

// Returns a copy made under the lock, so the caller can walk it while other threads record.
std::vector<VibratorCall> RecordingVibrator::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}
void RecordingVibrator::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}
void RecordingVibrator::Record(VibratorCall call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
}

}  // namespace platform

/*
 * Records calls instead of vibrating: each override here packs its arguments into a VibratorCall,
 * and Record appends it under the mutex. The isPattern flag keeps a one-entry pattern {400}
 * distinct from a plain duration of 400.
 */
#include "platform/vibration/Vibrator.h"

namespace platform {

void SimulatedVibrator::Vibrate() { Record({"vibrate", {}, 0, false}); }
void SimulatedVibrator::Vibrate(int64_t milliseconds) { Record({"vibrate", {milliseconds}, 0, false}); }
void SimulatedVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    Record({"vibrate", pattern, repeat, true});
}
void SimulatedVibrator::Cancel() { Record({"cancel", {}, 0, false}); }
void SimulatedVibrator::EngineVibrate() { Record({"engineVibrate", {}, 0, false}); }

std::vector<VibratorCall> SimulatedVibrator::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so later calls cannot change it.
    return calls_;
}
void SimulatedVibrator::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}
void SimulatedVibrator::Record(VibratorCall call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
}

}  // namespace platform

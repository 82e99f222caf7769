#pragma once
// The phone's vibrator as the Android system service "vibrator" offers it: the default
// buzz, one buzz of a duration, an on/off pattern, cancel; and the engine's own plain
// device vibration. Durations and pattern entries are milliseconds.
//
// Implemented here: the desktop stand-in (DesktopVibrator.h), which drives an SDL game
// controller's rumble when one is connected and otherwise logs once that the device cannot
// vibrate; and SimulatedVibrator, the simulation tests install through VibrationSdks.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class IVibrator {
public:
    virtual ~IVibrator() = default;
    // Whether anything can vibrate now.
    virtual bool HasVibrator() = 0;
    virtual void Vibrate() = 0;
    virtual void Vibrate(int64_t milliseconds) = 0;
    // pattern: wait, on, off, on, ... ; repeat: the index to loop from, -1 plays it once.
    virtual void Vibrate(const std::vector<int64_t>& pattern, int repeat) = 0;
    virtual void Cancel() = 0;
    virtual void EngineVibrate() = 0;
};

// One call as the vibrator received it.
struct VibratorCall {
    std::string operation;           // "vibrate", "cancel", "engineVibrate"
    std::vector<int64_t> arguments;  // the duration, or the pattern; empty for the others
    int repeat = 0;                  // pattern calls only
    bool isPattern = false;
    bool operator==(const VibratorCall&) const = default;
};

// Keeps every call; may be called from any thread.
class SimulatedVibrator final : public IVibrator {
public:
    bool hasVibrator = true;

    bool HasVibrator() override { return hasVibrator; }
    void Vibrate() override;
    void Vibrate(int64_t milliseconds) override;
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
    void Cancel() override;
    void EngineVibrate() override;

    std::vector<VibratorCall> Calls() const;
    void Clear();

private:
    void Record(VibratorCall call);
    mutable std::mutex mutex_;
    std::vector<VibratorCall> calls_;
};

}  // namespace platform

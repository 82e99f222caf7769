#pragma once
// The desktop's vibrator: a PC cannot vibrate, but an SDL game controller with rumble can.
// While one is connected, every call drives its motors for the same durations (patterns
// play their on and off spans in turn on a worker thread; the plain default and the
// engine's vibration last DefaultMilliseconds). Without one, the first call logs that the
// device cannot vibrate and the calls do nothing. A headless run, on a virtual clock far
// faster than real time, makes one that looks for no controller (and never starts SDL).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Shutdown.h"
#include "platform/vibration/Vibrator.h"

struct _SDL_GameController;

namespace platform {

class DesktopVibrator final : public IVibrator {
public:
    static constexpr int64_t DefaultMilliseconds = 400;
    // Both motors at this share of full strength.
    static constexpr float Strength = 0.75f;
    static constexpr const char* CannotVibrateLog =
        "Vibration: this device cannot vibrate (no game controller with rumble is connected)";

    static constexpr const char* HeadlessLog = "Vibration: a headless run vibrates nothing";
    enum class Controllers { Use, None };

    explicit DesktopVibrator(Controllers controllers = Controllers::Use) : controllers_(controllers) {}
    ~DesktopVibrator() override;
    DesktopVibrator(const DesktopVibrator&) = delete;
    DesktopVibrator& operator=(const DesktopVibrator&) = delete;

    bool HasVibrator() override;
    void Vibrate() override { Vibrate(DefaultMilliseconds); }
    void Vibrate(int64_t milliseconds) override;
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
    void Cancel() override;
    void EngineVibrate() override { Vibrate(DefaultMilliseconds); }

private:
    // The connected controller with rumble, opened on demand; null when there is none.
    _SDL_GameController* Controller();
    void Rumble(int64_t milliseconds);
    void StopPattern();
    void PlayPattern(std::vector<int64_t> pattern, int repeat);

    // On the way out: the pattern stops and no later one starts a thread.
    void Close();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::mutex workerMutex_;  // starting and joining the worker, from the caller or the shutdown sequence
    std::thread worker_;
    bool stop_ = false, closed_ = false;
    const Controllers controllers_;
    bool sdlReady_ = false, sdlTried_ = false, loggedCannot_ = false;
    _SDL_GameController* controller_ = nullptr;
    // Last: destroyed first, while what Close uses is still there.
    engine::Shutdown::Hook shutdown_{engine::ShutdownStage::Services, "vibration pattern", [this] { Close(); }};
};

}  // namespace platform

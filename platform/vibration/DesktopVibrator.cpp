/*
 * Turns vibration calls into rumble on an SDL game controller. A single duration is sent from the
 * calling thread, while a pattern is played by a worker thread that sleeps between spans. New
 * vibrations, Cancel and the destructor first go through StopPattern, which raises stop_, wakes
 * the worker and joins it. mutex_ guards the controller and the flags, and workerMutex_ guards the
 * thread handle.
 */
#include "platform/vibration/DesktopVibrator.h"


#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/sdl/Sdl.h"

namespace platform {

namespace {
// 0.75 of 65535 is 49151 after the cast drops the fraction.
Uint16 MotorStrength() { return static_cast<Uint16>(DesktopVibrator::Strength * 0xFFFF); }
// Clamping comes before the cast, so -5 becomes 0 instead of wrapping to a huge unsigned duration,
// and 90000 becomes 60000.
Uint32 ClampMs(int64_t ms) { return static_cast<Uint32>(std::clamp<int64_t>(ms, 0, 60'000)); }

// Starting SDL's controller support reads its whole table of controller mappings (about a
// millisecond). It is started once, when a vibrator first needs it, and stays up for the
// rest of the process: every vibrator after (one per fresh process state) finds it ready.
bool ControllersStarted() {
    const engine::SdlLibrary& sdl = engine::Sdl();
    if (!sdl.error.empty()) return false;
    return sdl.SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0 || sdl.SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}
}  // namespace

DesktopVibrator::~DesktopVibrator() {
    StopPattern();
    std::lock_guard<std::mutex> lock(mutex_);
    if (controller_) engine::Sdl().SDL_GameControllerClose(controller_);
}

// Needs mutex_ held. An open controller is reused while attached; once unplugged it is closed and
// the list is searched again.
_SDL_GameController* DesktopVibrator::Controller() {
    if (controllers_ == Controllers::None) return nullptr;
    if (!sdlTried_) {
        // Set before the attempt, so a failed start is remembered and not retried by this
        // vibrator.
        sdlTried_ = true;
        sdlReady_ = ControllersStarted();
    }
    if (!sdlReady_) return nullptr;
    if (controller_ && engine::Sdl().SDL_GameControllerGetAttached(controller_)) return controller_;
    if (controller_) {
        engine::Sdl().SDL_GameControllerClose(controller_);
        controller_ = nullptr;
    }
    for (int i = 0; i < engine::Sdl().SDL_NumJoysticks(); ++i) {
        if (!engine::Sdl().SDL_IsGameController(i)) continue;
        SDL_GameController* c = engine::Sdl().SDL_GameControllerOpen(i);
        if (!c) continue;
        if (engine::Sdl().SDL_GameControllerHasRumble(c)) {
            controller_ = c;
            engine::Log::Info(std::string("Vibration: rumbling the game controller \"") +
                              (engine::Sdl().SDL_GameControllerName(c) ? engine::Sdl().SDL_GameControllerName(c) : "?") + "\"");
            return controller_;
        }
        engine::Sdl().SDL_GameControllerClose(c);
    }
    return nullptr;
}

bool DesktopVibrator::HasVibrator() {
    std::lock_guard<std::mutex> lock(mutex_);
    return Controller() != nullptr;
}

void DesktopVibrator::Rumble(int64_t milliseconds) {
    // Called with mutex_ held.
    SDL_GameController* c = Controller();
    if (!c) {
        if (!loggedCannot_) engine::Log::Info(controllers_ == Controllers::None ? HeadlessLog : CannotVibrateLog);
        loggedCannot_ = true;
        return;
    }
    engine::Sdl().SDL_GameControllerRumble(c, MotorStrength(), MotorStrength(), ClampMs(milliseconds));
}

void DesktopVibrator::Vibrate(int64_t milliseconds) {
    // Comes before the lock because StopPattern takes mutex_ itself, and the mutex is not
    // recursive.
    StopPattern();
    std::lock_guard<std::mutex> lock(mutex_);
    Rumble(milliseconds);
}

void DesktopVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    StopPattern();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Controller()) {
            Rumble(0);  // logs once
            return;
        }
    }
    if (pattern.empty()) return;
    if (repeat >= static_cast<int>(pattern.size())) repeat = -1;
    // A loop without any time in it would spin.
    if (repeat >= 0) {
        // With pattern {0, 200, 0, 0} and repeat 2 the looped part sums to 0, so the pattern plays
        // once.
        int64_t loop = 0;
        for (size_t i = static_cast<size_t>(repeat); i < pattern.size(); ++i) loop += std::max<int64_t>(pattern[i], 0);
        if (loop == 0) repeat = -1;
    }
    // Held until worker_ is assigned, so a Close that arrives after the closed_ check waits here
    // and then joins the new thread.
    std::lock_guard<std::mutex> starting(workerMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_ || engine::Shutdown::Closed()) return;
        stop_ = false;
    }
    worker_ = std::thread([this, pattern, repeat] { PlayPattern(pattern, repeat); });
}

void DesktopVibrator::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    Cancel();
}

void DesktopVibrator::Cancel() {
    StopPattern();
    std::lock_guard<std::mutex> lock(mutex_);
    // Uses controller_ directly, so cancelling never starts SDL or searches for a controller.
    if (controller_) engine::Sdl().SDL_GameControllerRumble(controller_, 0, 0, 0);
}

void DesktopVibrator::StopPattern() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // mutex_ is already released here: the worker must retake it to leave its wait, so joining
    // with it held would deadlock.
    std::lock_guard<std::mutex> joining(workerMutex_);
    if (worker_.joinable()) worker_.join();
}

// Holds mutex_ except while waiting, as Rumble requires. Pattern {0, 200, 100, 300} with repeat 2
// buzzes 200, pauses 100, buzzes 300, then returns to index 2 and goes on from the 100 pause.
void DesktopVibrator::PlayPattern(std::vector<int64_t> pattern, int repeat) {
    std::unique_lock<std::mutex> lock(mutex_);
    size_t i = 0;
    while (!stop_) {
        if (i >= pattern.size()) {
            if (repeat < 0) break;
            i = static_cast<size_t>(repeat);
        }
        int64_t span = std::max<int64_t>(pattern[i], 0);
        // Even entries wait, odd ones vibrate.
        if (i % 2 == 1) Rumble(span);
        // The predicate keeps a spurious wake from shortening a span, while stop_ ends it early.
        wake_.wait_for(lock, std::chrono::milliseconds(span), [this] { return stop_; });
        ++i;
    }
}

}  // namespace platform

/*
 * Keeps the clock values in one state that the getters read, and turns frame deltas into whole
 * physics steps. While inFixed is set, time and deltaTime answer with the physics values instead.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {

Time::State& Time::Mutable() {
    static State s;
    return s;
}
void Time::Reset() { Mutable() = State{}; }

double Time::time() { return Mutable().inFixed ? Mutable().fixedTime : Mutable().time; }
float Time::deltaTime() {
    return Mutable().inFixed ? FixedDeltaTime : Mutable().deltaTime;
}
float Time::unscaledDeltaTime() { return Mutable().unscaledDeltaTime; }
double Time::unscaledTime() { return Mutable().unscaledTime; }
double Time::realtimeSinceStartup() {
    return Mutable().realClock ? Mutable().realClock() : Mutable().unscaledTime;
}
double Time::fixedTime() { return Mutable().fixedTime; }
float Time::timeScale() { return Mutable().timeScale; }
void Time::SetTimeScale(float s) { Mutable().timeScale = std::max(0.0f, s); }
long long Time::frameCount() { return Mutable().frameCount; }
long long Time::fixedStepCount() { return Mutable().fixedStepCount; }
bool Time::inFixedTimeStep() { return Mutable().inFixed; }

int FixedStepper::Advance(double scaledDelta) {
    if (scaledDelta > 0) acc_ += scaledDelta;
    // A small tolerance keeps 60 fps from alternating 1 and 2 steps through rounding.
    const double eps = 1e-9;
    // With a step of 0.02, a delta of 0.05 on an empty accumulator gives 2 steps and leaves about
    // 0.01 for the next call.
    int n = static_cast<int>((acc_ + eps) / step_);
    if (n > maxSteps_) {
        n = maxSteps_;
        // With a limit of 8, a delta of 1 second would need 50 steps: 8 are returned and the rest
        // is dropped.
        acc_ = 0;
        return n;
    }
    acc_ -= n * step_;
    // The tolerance can grant a step that was not quite reached, which leaves a tiny negative
    // remainder.
    if (acc_ < 0) acc_ = 0;
    return n;
}

}  // namespace engine

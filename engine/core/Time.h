#pragma once
// Frame and physics time. Read anywhere; only the loop writes it.
namespace engine {

class Time {
public:
    static constexpr float FixedDeltaTime = 0.02f;

    // Scaled game time at the start of the frame (during a physics step: physics time).
    static double time();
    // Frame delta (scaled); during a physics step, the fixed step.
    static float deltaTime();
    static float unscaledDeltaTime();
    static double unscaledTime();           // real time since start-up, at the frame start
    static double realtimeSinceStartup();   // the host's clock now
    static double fixedTime();              // physics time: steps taken * 0.02
    static float fixedDeltaTime() { return FixedDeltaTime; }
    static float timeScale();
    static void SetTimeScale(float s);      // negative values clamp to 0
    static long long frameCount();
    static long long fixedStepCount();
    static bool inFixedTimeStep();

    // ---- written by the loop and hosts ----
    struct State {
        double time = 0, unscaledTime = 0, fixedTime = 0;
        float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
        long long frameCount = 0, fixedStepCount = 0;
        bool inFixed = false;
        double (*realClock)() = nullptr;  // the host's clock; null: unscaledTime
    };
    static State& Mutable();
    static void Reset();
};

// The fixed-step accumulator: a pure function of the deltas it is given. Steps at most
// maxSteps per frame so a long stall cannot spiral (the remainder is dropped).
class FixedStepper {
public:
    explicit FixedStepper(double step = Time::FixedDeltaTime, int maxSteps = 8)
        : step_(step), maxSteps_(maxSteps) {}
    // Adds a (scaled) frame delta and returns the number of steps to take now.
    int Advance(double scaledDelta);
    double accumulated() const { return acc_; }
    void Reset() { acc_ = 0; }

private:
    double step_;
    int maxSteps_;
    double acc_ = 0;
};

}  // namespace engine

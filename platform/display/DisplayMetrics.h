#pragma once
// The platform's display metrics (Android's DisplayMetrics of the default display, read
// through the current activity's window manager). The desktop has no source: callers fall
// back to the engine's screen. Tests install a simulation.
#include <memory>

namespace platform {

struct DisplayMetrics {
    float density = 1;      // physical pixels per density-independent unit
    int heightPixels = 0;
    int widthPixels = 0;
};

class IDisplayMetricsSource {
public:
    virtual ~IDisplayMetricsSource() = default;
    // False when the platform cannot answer (no activity, no display).
    virtual bool GetMetrics(DisplayMetrics& out) = 0;
};

// A scriptable source: answers with `metrics`, or fails when `available` is false.
class SimulatedDisplayMetrics : public IDisplayMetricsSource {
public:
    DisplayMetrics metrics;
    bool available = true;
    int calls = 0;
    bool GetMetrics(DisplayMetrics& out) override {
        ++calls;
        if (!available) return false;
        out = metrics;
        return true;
    }
};

// The process's source (none by default, and after a reset).
class DisplaySdks {
public:
    static void Set(std::shared_ptr<IDisplayMetricsSource> source);
    static IDisplayMetricsSource* Get();
};

}  // namespace platform

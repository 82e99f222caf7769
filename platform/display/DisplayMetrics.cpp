#include "platform/display/DisplayMetrics.h"

#include <mutex>

#include "engine/core/Reset.h"

namespace platform {

namespace {
std::mutex m;
std::shared_ptr<IDisplayMetricsSource>& Source() {
    static std::shared_ptr<IDisplayMetricsSource> s;
    return s;
}
}  // namespace

void DisplayMetricsProvider::Set(std::shared_ptr<IDisplayMetricsSource> source) {
    std::lock_guard<std::mutex> l(m);
    Source() = std::move(source);
    engine::ResetRegistry::Add("platform.DisplayMetricsProvider", [] {
        std::lock_guard<std::mutex> lk(m);
        Source().reset();
    });
}

IDisplayMetricsSource* DisplayMetricsProvider::Get() {
    std::lock_guard<std::mutex> l(m);
    return Source().get();
}

}  // namespace platform

#include "platform/display/DisplayMetrics.h"

#include <mutex>

#include "engine/core/ProcessInstance.h"

namespace platform {

namespace {
std::mutex m;
std::shared_ptr<IDisplayMetricsSource>& Source() {
    return engine::ProcessInstance<std::shared_ptr<IDisplayMetricsSource>, DisplayMetricsProvider>::Get();
}
}  // namespace

void DisplayMetricsProvider::Set(std::shared_ptr<IDisplayMetricsSource> source) {
    std::lock_guard<std::mutex> l(m);
    Source() = std::move(source);
}

IDisplayMetricsSource* DisplayMetricsProvider::Get() {
    std::lock_guard<std::mutex> l(m);
    return Source().get();
}

}  // namespace platform

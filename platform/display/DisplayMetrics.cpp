/*
 * Keeps the process-wide display metrics source; Get returns a plain pointer that does not own it
 * and may be null.
 */
#include "platform/display/DisplayMetrics.h"

#include "engine/core/ProcessInstance.h"

namespace platform {

void DisplayMetricsProvider::Set(std::shared_ptr<IDisplayMetricsSource> source) {
    engine::Installed<IDisplayMetricsSource>::Install(std::move(source));
}

IDisplayMetricsSource* DisplayMetricsProvider::Get() { return engine::Installed<IDisplayMetricsSource>::Find().get(); }

}  // namespace platform

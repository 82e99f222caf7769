/*
 * Installs and looks up the process-wide display metrics source; the raw pointer handed out
 * carries no ownership.
 */
#include "platform/display/DisplayMetrics.h"

#include "engine/core/ProcessInstance.h"

namespace platform {

void DisplaySdks::Set(std::shared_ptr<IDisplayMetricsSource> source) {
    engine::Installed<IDisplayMetricsSource>::Install(std::move(source));
}

IDisplayMetricsSource* DisplaySdks::Get() { return engine::Installed<IDisplayMetricsSource>::Find().get(); }

}  // namespace platform

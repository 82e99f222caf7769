#include "framework/ui/DisplayMetricsUtil.h"

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessInstance.h"
#include "engine/core/Screen.h"
#include "platform/display/DisplayMetrics.h"

namespace zk {

namespace {
struct Metrics {
    float density = 1;
    int heightPixel = 0;
    int widthPixels = 0;
};
using MetricsSlot = engine::ProcessInstance<Metrics, DisplayMetricsUtil>;
}  // namespace

bool DisplayMetricsUtil::IsInited() { return MetricsSlot::Exists(); }

void DisplayMetricsUtil::Init() {
    if (MetricsSlot::Exists()) return;
    Metrics m;
    bool fromPlatform = false;
    if (engine::Application::platform() == engine::RuntimePlatform::Android && !engine::Application::isEditor()) {
        platform::DisplayMetrics pm;
        platform::IDisplayMetricsSource* src = platform::DisplaySdks::Get();
        bool answered = src && src->GetMetrics(pm);
        if (answered && pm.density > 0) {
            m.density = pm.density;
            m.heightPixel = pm.heightPixels;
            m.widthPixels = pm.widthPixels;
            fromPlatform = true;
        } else {
            // Without a usable answer the screen's own figures are the best there is (a
            // density of 0 would make every conversion divide by zero).
            engine::Log::Warning(answered ? "DisplayMetricsUtil: the platform reports no density; using the screen"
                                          : "DisplayMetricsUtil: no display metrics from the platform; using the screen");
        }
    }
    if (!fromPlatform) {
        float dpi = engine::Screen::dpi();
        m.density = dpi == 0 ? 1.0f : dpi / 160.0f;
        m.heightPixel = engine::Screen::height();
        m.widthPixels = engine::Screen::width();
    }
    MetricsSlot::Install(std::make_unique<Metrics>(m));
}

float DisplayMetricsUtil::Density() {
    Init();
    return MetricsSlot::Get().density;
}
int DisplayMetricsUtil::HeightPixel() {
    Init();
    return MetricsSlot::Get().heightPixel;
}
int DisplayMetricsUtil::WidthPixels() {
    Init();
    return MetricsSlot::Get().widthPixels;
}
float DisplayMetricsUtil::DpToPx(int dp) { return DpToPx(static_cast<float>(dp)); }
float DisplayMetricsUtil::DpToPx(float dp) {
    Init();
    // Diff is added after scaling, and PxToDp takes it off before dividing, so the two undo each
    // other: at density 2, 10 dp becomes 20 + Diff pixels, and that gives 10 again.
    return dp * MetricsSlot::Get().density + Diff;
}
float DisplayMetricsUtil::PxToDp(int px) { return PxToDp(static_cast<float>(px)); }
float DisplayMetricsUtil::PxToDp(float px) {
    Init();
    return (px - Diff) / MetricsSlot::Get().density;
}

}  // namespace zk

#include "framework/ui/DisplayMetricsUtil.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/core/Screen.h"
#include "platform/display/DisplayMetrics.h"

namespace zk {

void DisplayMetricsUtil::Init() {
    if (inited) return;
    engine::ResetRegistry::Add("zk.DisplayMetricsUtil", [] {
        inited = false;
        density = 1;
        heightPixel = widthPixels = 0;
    });
    bool fromPlatform = false;
    if (engine::Application::platform() == engine::RuntimePlatform::Android && !engine::Application::isEditor()) {
        platform::DisplayMetrics m;
        platform::IDisplayMetricsSource* src = platform::DisplayMetricsProvider::Get();
        bool answered = src && src->GetMetrics(m);
        if (answered && m.density > 0) {
            density = m.density;
            heightPixel = m.heightPixels;
            widthPixels = m.widthPixels;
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
        density = dpi == 0 ? 1.0f : dpi / 160.0f;
        heightPixel = engine::Screen::height();
        widthPixels = engine::Screen::width();
    }
    inited = true;
}

float DisplayMetricsUtil::Density() {
    Init();
    return density;
}
int DisplayMetricsUtil::HeightPixel() {
    Init();
    return heightPixel;
}
int DisplayMetricsUtil::WidthPixels() {
    Init();
    return widthPixels;
}
float DisplayMetricsUtil::DpToPx(int dp) { return DpToPx(static_cast<float>(dp)); }
float DisplayMetricsUtil::DpToPx(float dp) {
    Init();
    return dp * density + Diff;
}
float DisplayMetricsUtil::PxToDp(int px) { return PxToDp(static_cast<float>(px)); }
float DisplayMetricsUtil::PxToDp(float px) {
    Init();
    return (px - Diff) / density;
}

}  // namespace zk

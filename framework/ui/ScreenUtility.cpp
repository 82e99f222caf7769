/*
 * Classifies the screen by its current pixel width and height, and derives safe rectangles from
 * the same values. GetSafestArea builds on GetSafeArea, which passes on the platform's rectangle
 * unless the editor simulation applies. Nothing is cached here, so a call after a rotation works
 * from the size the engine reports then.
 */
#include "framework/ui/ScreenUtility.h"

#include "engine/core/Application.h"
#include "engine/core/Screen.h"

namespace zk {

namespace {
bool Is(int w, int h) {
    int sw = engine::Screen::width(), sh = engine::Screen::height();
    return (sw == w && sh == h) || (sw == h && sh == w);
}
}  // namespace

ScreenUtility::ScreenFormat ScreenUtility::GetScreenFormat() {
    int w = engine::Screen::width(), h = engine::Screen::height();
    if (w < h) return ScreenFormat::Portrait;
    if (w > h) return ScreenFormat::Landscape;
    return ScreenFormat::Square;
}

bool ScreenUtility::IsIPhoneXRResolution() { return Is(IPhoneXRWidth, IPhoneXRHeight); }
bool ScreenUtility::IsIPhoneXResolution() { return Is(IPhoneXWidth, IPhoneXHeight); }
bool ScreenUtility::IsIPhoneXSMaxResolution() { return Is(IPhoneXSMaxWidth, IPhoneXSMaxHeight); }
bool ScreenUtility::IsHigherIPhoneXResolution() {
    return IsIPhoneXRResolution() || IsIPhoneXResolution() || IsIPhoneXSMaxResolution();
}

engine::Rect ScreenUtility::GetScreenArea() {
    return {0, 0, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

engine::Rect ScreenUtility::GetSafeArea(bool simulates) {
    if (!(engine::Application::isEditor() && simulates && IsHigherIPhoneXResolution())) return engine::Screen::safeArea();
    float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // At 1125 by 2436 this leaves 102 pixels free below and 132 above; other sizes scale in
    // proportion.
    if (IsPortrait()) return {0, h * 102 / 2436, w, h * 2202 / 2436};
    return {w * 132 / 2436, h * 63 / 1125, w * 2172 / 2436, h * 1062 / 1125};
}

engine::Rect ScreenUtility::GetSafestArea(bool simulates) {
    engine::Rect s = GetSafeArea(simulates), full = GetScreenArea();
    float left = s.x, right = full.width - s.xMax(), bottom = s.y, top = full.height - s.yMax();
    // For that portrait example the vertical insets 102 and 132 both become 132, giving a height
    // of 2436 - 264 = 2172. The floor of 0 below covers doubled insets larger than the screen.
    float ix = std::max(left, right), iy = std::max(bottom, top);
    return {ix, iy, std::max(0.0f, full.width - 2 * ix), std::max(0.0f, full.height - 2 * iy)};
}

}  // namespace zk

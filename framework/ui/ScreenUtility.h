#pragma once
// Screen format (portrait, square, landscape), the notched iPhone resolutions, and the
// safe area, simulated in the editor for those resolutions.
#include "engine/core/Math.h"

namespace zk {

class ScreenUtility {
public:
    enum class ScreenFormat : int { Portrait = 0, Square = 1, Landscape = 2 };

    static constexpr int IPhoneXRWidth = 828, IPhoneXRHeight = 1792;
    static constexpr int IPhoneXWidth = 1125, IPhoneXHeight = 2436;
    static constexpr int IPhoneXSMaxWidth = 1242, IPhoneXSMaxHeight = 2688;

    static ScreenFormat GetScreenFormat();
    static bool IsPortrait() { return GetScreenFormat() == ScreenFormat::Portrait; }
    static bool IsSquare() { return GetScreenFormat() == ScreenFormat::Square; }
    static bool IsLandscape() { return GetScreenFormat() == ScreenFormat::Landscape; }

    // The screen is exactly that model's resolution, in either orientation.
    static bool IsIPhoneXRResolution();
    static bool IsIPhoneXResolution();
    static bool IsIPhoneXSMaxResolution();
    static bool IsHigherIPhoneXResolution();

    static engine::Rect GetScreenArea();
    // The platform's safe area in pixels; in the editor with simulates and a notched
    // resolution, the simulated one.
    static engine::Rect GetSafeArea(bool simulates = true);
    // A rectangle centred on the screen inside the safe area: each pair of opposite
    // insets is made equal to the larger of the two.
    static engine::Rect GetSafestArea(bool simulates = true);
};

}  // namespace zk

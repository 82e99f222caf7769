#pragma once
// Screen size, density, safe area and orientation flags; the host sets them.
#include "engine/core/Math.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Screen {
public:
    static int width();
    static int height();
    static float dpi();           // 0 when unknown
    static Rect safeArea();       // pixels; the whole screen unless set
    static ScreenOrientation orientation();
    static bool autorotateToPortrait();
    static bool autorotateToPortraitUpsideDown();
    static bool autorotateToLandscapeLeft();
    static bool autorotateToLandscapeRight();

    static void SetSize(int w, int h);
    static void SetDpi(float d);
    static void SetSafeArea(Rect r);  // cleared by SetSize
    static void SetOrientation(ScreenOrientation o);
    static void SetAutorotate(bool portrait, bool upsideDown, bool landscapeLeft, bool landscapeRight);
    static void Reset();
};

}  // namespace engine
